#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/stocktake_line.h"
#include "domain/inventory/stocktake_session.h"
#include "kit/theme/tone.h"

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QString>

#include <compare>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

namespace velora {

struct StocktakeLinesKey;

struct InventoryScanEvent;
struct PostingContext;

// Which loaded lines the count list shows.
enum class StocktakeFilter { all, pending, done, varying };

// The footer's state: shown, playing its closing motion, or folded into the
// progress bubble.
enum class StocktakeDock { open, closing, closed };

// The running figures of the lines a read loaded.
struct StocktakeTally {
    std::int64_t lines = 0;
    std::int64_t varying = 0;
    std::int64_t counted = 0;
    std::int64_t netPieces = 0;
    std::int64_t netIqd = 0;
    double progress = 0;  // counted ÷ lines, 0 without lines

    friend bool operator==(const StocktakeTally&, const StocktakeTally&) = default;
};

struct StocktakeFigure {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    friend bool operator==(const StocktakeFigure&, const StocktakeFigure&) = default;
};

struct StocktakeChip {
    StocktakeFilter filter = StocktakeFilter::all;
    QString label;
    std::int64_t count = 0;
    bool selected = false;
    friend bool operator==(const StocktakeChip&, const StocktakeChip&) = default;
};

// A signed difference as the rows and the earlier counts show it.
struct StocktakeVariance {
    QString text;  // "مطابق", "+1 شريط", "−1,000", or "—"
    Tone tone = Tone::plain;
    friend bool operator==(const StocktakeVariance&, const StocktakeVariance&) = default;
};

// One batch of the count list.
struct StocktakeRowView {
    StocktakeLine line;  // what a typed count is weighed against
    QString batchId;
    QString productName;
    DosageForm form = DosageForm::tablet;
    QString batchLine;  // "دفعة " + number (+ " · " + expiry month)
    QString expected;
    QString boxText;    // the stored count in the box's unit; "" while uncounted
    QString unitLabel;  // the strip's name; "" without a pack
    bool counted = false;
    StocktakeVariance difference;
    StocktakeVariance value;
    bool countable = false;  // a posting context records what is typed
    bool clearable = false;  // with a posting context, on a counted line
    bool shaded = false;
    bool first = false;
    friend bool operator==(const StocktakeRowView&, const StocktakeRowView&) = default;
};

// The rows of the count list. Each row is held once and shared between the
// lists made from one another, so that a list that differs from the one
// before by one row copies the rows' handles, not the rows.
class StocktakeRows {
    using Held = std::shared_ptr<const StocktakeRowView>;

public:
    using value_type = StocktakeRowView;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = StocktakeRowView;
        using difference_type = qsizetype;
        using pointer = const StocktakeRowView*;
        using reference = const StocktakeRowView&;

        const_iterator() = default;
        explicit const_iterator(QList<Held>::const_iterator at) : m_at(at) {}
        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        reference operator[](difference_type n) const { return *m_at[n]; }
        const_iterator& operator++() {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator& operator--() {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator& operator+=(difference_type n) {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.m_at - b.m_at;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_at == b.m_at;
        }
        friend std::strong_ordering operator<=>(const const_iterator& a, const const_iterator& b) {
            return (a.m_at - b.m_at) <=> 0;
        }

    private:
        QList<Held>::const_iterator m_at;
    };

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const StocktakeRowView& operator[](qsizetype i) const { return *m_rows[i]; }
    const StocktakeRowView& at(qsizetype i) const { return *m_rows.at(i); }
    const StocktakeRowView& front() const { return *m_rows.constFirst(); }
    const StocktakeRowView& back() const { return *m_rows.constLast(); }
    const_iterator begin() const { return const_iterator(m_rows.cbegin()); }
    const_iterator end() const { return const_iterator(m_rows.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void reserve(qsizetype n) { m_rows.reserve(n); }
    void append(StocktakeRowView row) {
        m_rows.append(std::make_shared<const StocktakeRowView>(std::move(row)));
    }
    // Whether row `i` is the very row `other` holds there (not a copy).
    bool shares(const StocktakeRows& other, qsizetype i) const {
        return m_rows.at(i) == other.m_rows.at(i);
    }
    // The row `i` of `other`, shared.
    void appendFrom(const StocktakeRows& other, qsizetype i) { m_rows.append(other.m_rows.at(i)); }
    void replace(qsizetype i, StocktakeRowView row) {
        m_rows.replace(i, std::make_shared<const StocktakeRowView>(std::move(row)));
    }

    friend bool operator==(const StocktakeRows& a, const StocktakeRows& b) {
        if (a.m_rows.size() != b.m_rows.size())
            return false;
        for (qsizetype i = 0; i < a.m_rows.size(); ++i) {
            const Held& x = a.m_rows.at(i);
            const Held& y = b.m_rows.at(i);
            if (x != y && *x != *y)
                return false;
        }
        return true;
    }

private:
    QList<Held> m_rows;
};

struct StocktakeEmptyNote {
    QString title;
    QString message;
    friend bool operator==(const StocktakeEmptyNote&, const StocktakeEmptyNote&) = default;
};

struct StocktakeFooterView {
    QString countedLine;  // "عُدّ 3 من 5 مادة"
    QString netLine;      // "+10 وحدة · +1,000 د.ع"
    double progress = 0;  // 0..1
    bool postEnabled = false;
    friend bool operator==(const StocktakeFooterView&, const StocktakeFooterView&) = default;
};

struct StocktakeBubbleView {
    QString counted;
    QString lines;
    double progress = 0;
    friend bool operator==(const StocktakeBubbleView&, const StocktakeBubbleView&) = default;
};

// One earlier count.
struct StocktakePastRowView {
    QString id;
    QString docNo;
    QString date;   // day/month/year
    QString scope;  // "كل المخزن"
    QString lines;  // "12 سطراً · 2 بفروقات"
    StocktakeVariance value;
    QString starter;  // the name, or "—"
    friend bool operator==(const StocktakePastRowView&, const StocktakePastRowView&) = default;
};

struct StocktakeMessage {
    QString text;
    Tone tone = Tone::warn;  // ok or warn
    friend bool operator==(const StocktakeMessage&, const StocktakeMessage&) = default;
};

struct StocktakeFocusRequest {
    QString batchId;
    std::int64_t serial = 0;
    friend bool operator==(const StocktakeFocusRequest&, const StocktakeFocusRequest&) = default;
};

struct StocktakeCategoryChoice {
    QString id;
    QString name;
    friend bool operator==(const StocktakeCategoryChoice&,
                           const StocktakeCategoryChoice&) = default;
};

// What the post dialog shows.
struct StocktakePostView {
    QString title;     // "ترحيل الجرد"
    QString subtitle;  // number + " · " + varying + " سطراً فيه فرق"
    QString counted;   // "5 من 7"
    QString varying;
    QString netPieces;
    QString netValue;
    Tone valueTone = Tone::plain;
    std::optional<QString> uncountedNote;
    friend bool operator==(const StocktakePostView&, const StocktakePostView&) = default;
};

// Everything the stock count page shows.
struct StocktakeView {
    enum class Stage { loading, noCount, counting };
    Stage stage = Stage::loading;
    bool newCountShown = false;  // "جرد جديد" in the head
    bool startEnabled = false;
    std::optional<StocktakeMessage> message;
    bool busy = false;

    // The register.
    QList<StocktakePastRowView> past;
    QList<StocktakeCategoryChoice> categories;  // for the start dialog

    // The counting view.
    QString countId;
    QString docNo;
    QList<StocktakeFigure> figures;
    QString search;
    StocktakeFilter filter = StocktakeFilter::all;
    QList<StocktakeChip> chips;
    std::optional<StocktakeEmptyNote> empty;
    StocktakeRows rows;
    bool linesLoading = false;
    StocktakeTally tally;
    StocktakeFooterView footer;
    StocktakeBubbleView bubble;
    StocktakeDock dock = StocktakeDock::open;
    bool dockGrowsIn = false;
    std::optional<StocktakeFocusRequest> focus;
    // The post dialog, once its tally is read; the page opens it.
    std::optional<StocktakePostView> postConfirm;

    friend bool operator==(const StocktakeView&, const StocktakeView&) = default;
};

// What the view is made of, read from the providers.
struct StocktakeSources {
    bool openLoaded = false;
    std::optional<StocktakeSession> open;
    QList<StocktakeSession> sessions;
    bool hasContext = false;
    bool mayCount = false;
    std::optional<QList<StocktakeCategoryChoice>> categories;  // none while loading
    std::optional<QList<StocktakeLine>> lines;                 // none while loading
};

// What the person has chosen on the page.
struct StocktakeInput {
    QString search;
    StocktakeFilter filter = StocktakeFilter::all;
    std::optional<QString> scope;
    std::optional<StocktakeMessage> message;
    std::optional<StocktakeFocusRequest> focus;
    StocktakeDock dock = StocktakeDock::open;
    bool dockGrowsIn = false;
    bool busy = false;
    std::optional<StocktakePostView> postConfirm;
};

// What a typed count comes to.
struct StocktakeCommit {
    enum class Kind { nothing, invalid, send };
    Kind kind = Kind::nothing;
    std::int64_t pieces = 0;
    friend bool operator==(const StocktakeCommit&, const StocktakeCommit&) = default;
};

// The start dialog's state and what it shows.
struct StocktakeStartView {
    bool whole = true;
    bool categoryShown = false;
    QList<StocktakeCategoryChoice> chips;
    std::optional<QString> picked;
    std::optional<QString> emptyText;  // "لا توجد تصنيفات."
    bool startEnabled = true;
    friend bool operator==(const StocktakeStartView&, const StocktakeStartView&) = default;
};

// The start dialog's answer: the category, none for the whole warehouse.
struct StocktakeStartChoice {
    std::optional<QString> categoryId;
};

namespace stocktake_view {

// `previous`: the rows shown before, whose row views are taken again where
// the same line stands at the same place (a refresh after one count lays
// out one row view, not every one).
StocktakeView of(const StocktakeSources& sources, const StocktakeInput& input,
                 const StocktakeRows* previous = nullptr);
// `shown`, made by `of` from lines that differed from the sources' lines only
// at `index`, where the line was `before`, brought up to the sources and
// input with that one row and the figures made again: what `of` gives for
// them. None when the change is more than that row (the line enters or
// leaves the filter, the filter or the gate changed, or a figure stands at
// its bound); `of` is asked then.
std::optional<StocktakeView> withLine(const StocktakeView& shown, const StocktakeSources& sources,
                                      const StocktakeInput& input, qsizetype index,
                                      const StocktakeLine& before);

StocktakeTally tallyOf(const QList<StocktakeLine>& lines);
// "+" or "−" (U+2212) before the grouped magnitude; no sign at 0; isolated
// left to right (figureText).
QString signedFigure(std::int64_t value);
// A difference: "مطابق" at 0; pieces through the pack's delta label when
// there is a pack, else signed digits. Coloured: ok above 0, danger below.
StocktakeVariance variance(std::optional<std::int64_t> pieces,
                           const std::optional<PackConfig>& pack, std::optional<std::int64_t> iqd,
                           bool coloured);
// "03/2026".
QString month(const QDateTime& date);
// A stored "YYYY-MM-DD" as "D/M/YYYY"; any other text as stored.
QString businessDate(const QString& stored);
// The scope's label: the category's name, else "كل المخزن".
QString scopeLabel(const std::optional<QString>& scope,
                   const std::optional<QList<StocktakeCategoryChoice>>& categories);
// What the row does with the box's text: nothing for an empty text, text
// that does not read as a whole number of 0 or more, or the pieces already
// stored or last sent; invalid when the pieces do not fit 64 bits.
StocktakeCommit commitOf(const StocktakeLine& line, const QString& text,
                         std::optional<std::int64_t> lastSent);
// The pieces a typed number stands for, none when they do not fit 64 bits.
std::optional<std::int64_t> piecesFor(const StocktakeLine& line, std::int64_t typed);
// The line a scan lands on: the batch with the scanned number, else the first
// uncounted, else the first; none without lines.
std::optional<QString> landingOf(const QList<StocktakeLine>& lines,
                                 const std::optional<QString>& batchCode);
StocktakePostView postOf(const QString& docNo, const StocktakeTally& tally);
StocktakeStartView startOf(const QList<StocktakeCategoryChoice>& categories, bool whole,
                           const std::optional<QString>& picked);
// The post's message for n movements written.
QString postedMessage(int movements);

}  // namespace stocktake_view

// The stock count page's state: it listens to the open count, its lines,
// the earlier counts, the gate, the right and the categories, keeps the
// search, filter, scope, message, scan and dock, and holds every action.
class StocktakeViewHolder : public StateHolder<StocktakeView> {
    Q_OBJECT
public:
    explicit StocktakeViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setSearch(const QString& text);
    void setFilter(StocktakeFilter filter);
    void hideMessage();
    // The start dialog's answer.
    void start(StocktakeStartChoice choice);
    // A row's typed count, already in pieces.
    void count(const QString& batchId, std::int64_t pieces);
    void clearCount(const QString& batchId);
    // "حفظ ومتابعة لاحقاً": the focus leaves the boxes (they commit), then the note.
    void keep();
    // "ترحيل الجرد": reads the tally the dialog confirms, then asks the page to open it.
    void requestPost();
    // The post dialog's answer.
    void answerPost(bool confirmed);
    void minimise();
    void dockClosed();
    void openDock();

signals:
    // The page takes the keyboard focus away from whatever holds it, so that
    // a box being edited commits first.
    void blurRequested();

private:
    StocktakeSources read();
    void refresh();
    void followLines();
    void followSessions(bool countOpen);
    void scanned(const InventoryScanEvent& event);
    void land();
    void fail(const QString& message);
    // Runs one write on a batch's line: a refusal or failure is shown; once
    // done, that line is read again and put in place in the list shown (the
    // whole list is read again when it cannot be).
    void writeLine(const StocktakeLinesKey& key, const QString& batchId,
                   std::function<QCoro::Task<>()> write);
    // The loaded lines of the current key with the lines read since put in place.
    QList<StocktakeLine> shownLines(const QList<StocktakeLine>& loaded);
    // Puts a batch's line, read after the write numbered `serial`, in place;
    // false when the list shown cannot take it. Where the state was made
    // from the list just before, the next refresh lays out that one row.
    bool putLine(const StocktakeLinesKey& key, const QString& batchId, std::int64_t serial,
                 const std::optional<StocktakeLine>& line);

    ProviderContainer& m_container;
    StocktakeInput m_input;
    std::optional<QString> m_linesKeyCount;
    std::optional<QString> m_linesKeyScope;
    QString m_linesKeyQuery;
    bool m_linesListened = false;
    ProviderSubscription m_lines;
    // The list as the provider last loaded it, and as shown: with the lines
    // read after each count or clear put in place.
    std::optional<QList<StocktakeLine>> m_linesLoaded;
    QList<StocktakeLine> m_linesShown;
    bool m_linesPatched = false;
    // Each change of the list shown counts up; the state was made from the
    // list as it stood at `m_stateLines`. A line put in place in that list
    // since: its index and the line it took the place of.
    std::int64_t m_linesVersion = 0;
    std::int64_t m_stateLines = -1;
    struct LinePatch {
        qsizetype index = 0;
        StocktakeLine before;
        std::int64_t version = 0;
    };
    std::optional<LinePatch> m_patch;
    // The writes in call order, and the newest write whose line was put in
    // place for each batch.
    std::int64_t m_writes = 0;
    QHash<QString, std::int64_t> m_linePlaced;
    std::optional<QString> m_lastOpenId;
    ProviderSubscription m_sessions;
    QList<StocktakeSession> m_sessionsLast;
    // A scan waiting for its lines: (batch code, query).
    std::optional<std::pair<std::optional<QString>, QString>> m_pendingScan;
    std::int64_t m_serial = 0;
};

}  // namespace velora
