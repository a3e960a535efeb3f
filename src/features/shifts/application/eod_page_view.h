#pragma once

#include "core/providers/state_holder.h"
#include "data/documents/open_terminal.h"
#include "data/documents/z_report.h"
#include "data/shifts/day_status.h"
#include "domain/session/day_closure_failure.h"
#include "features/shifts/application/eod.h"
#include "kit/theme/tone.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// One labelled amount of a card.
struct EodFigure {
    QString label;
    QString amount;
    Tone tone = Tone::plain;
    bool strong = false;
    friend bool operator==(const EodFigure&, const EodFigure&) = default;
};

// A tile of the day's movement: a caption over a large figure.
struct EodTile {
    QString caption;
    QString figure;
    bool danger = false;  // drawn in red (there were returns)
    friend bool operator==(const EodTile&, const EodTile&) = default;
};

// A row of the review checklist.
struct EodCheck {
    QString label;
    QString value;
    bool inOrder = false;
    friend bool operator==(const EodCheck&, const EodCheck&) = default;
};

// Another terminal's drawer still open.
struct EodOpenDrawer {
    QString terminalCode;
    QString shiftNo;
    QString openedBy;
    std::optional<QString> lastHeard;  // "آخر ما وصل " + the clock
    friend bool operator==(const EodOpenDrawer&, const EodOpenDrawer&) = default;
};

// How the close button looks.
enum class EodCloseFace { plain, forced, busy };

// What the end-of-day page shows, decided from the providers and what the
// person typed. The page lays it out and nothing else.
struct EodPageView {
    enum class Mode { pastReport, closed, loading, failed, noReport, body };
    Mode mode = Mode::loading;
    QString pastDate;                     // pastReport
    std::optional<ZReport> closedReport;  // closed
    bool closedIsFresh = false;           // sealed just now on this page

    // The hero and the head of the body.
    std::optional<QString> summaryDate;  // "ملخص اليوم" opens this date
    bool pastDaysShown = false;
    QString datePill;
    int step = 1;

    // The two cards beside every step.
    QList<EodFigure> financials;
    QString movementTrailing;
    QList<EodTile> tiles;

    // Step 1.
    QList<EodCheck> checklist;
    QList<EodOpenDrawer> otherDrawers;
    QString drawersHeading;
    QString drawersAdvice;

    // Step 2.
    QList<EodFigure> expected;  // the last one is the expected total
    bool hasShift = false;
    std::optional<QString> countNote;  // in place of the count
    QString countHint;
    std::optional<std::int64_t> diff;  // the banner: counted − balance
    QString diffText;
    bool reasonShown = false;
    bool carryShown = false;
    bool carryTooLarge = false;
    std::optional<QString> carryError;  // the float does not read as a number
    std::optional<QString> dropAmount;  // the drop row, while the float fits
    bool nextEnabled = false;

    // Step 3.
    QList<EodFigure> summary;
    std::optional<QString> movedWarning;  // the balance moved since the count
    std::optional<QString> failure;
    std::optional<QString> sealNote;      // in place of the warning and the button
    std::optional<QString> finalWarning;  // the paragraph under "هذا الإجراء نهائي"
    std::optional<QString> closeNote;     // other drawers open, no force
    bool forceShown = false;
    bool forceTicked = false;
    bool closeShown = false;
    bool closeEnabled = false;
    EodCloseFace closeFace = EodCloseFace::plain;
    QString closeLabel;

    friend bool operator==(const EodPageView&, const EodPageView&) = default;
};

// Everything the page is made of, read from the providers.
struct EodPageSources {
    std::optional<QString> viewedDate;
    EodState eod = EodIdle{};
    std::optional<ZReport> frozen;
    std::optional<ZReport> live;
    bool liveLoading = false;  // computed for the first time
    bool liveFailed = false;
    QList<OpenTerminal> openDrawers;
    QMap<QString, QDateTime> lastHeard;
    std::optional<std::int64_t> balance;  // none while it loads
    std::optional<DayClosureFailure> refusal;
    bool owner = false;
    std::optional<QString> openShiftId;
    bool sealsHere = true;
    PastDaysPlan pastDays;
    std::optional<QString> latestSealed;
    bool tradedSince = false;
    QDateTime now;  // local
};

// What the person did on the page. Nothing of it is stored.
struct EodPageInput {
    int step = 1;
    QString counted;
    QString carry;
    QString reason;
    bool forceTicked = false;
    QString forceReason;
    // The drawer balance when the count was last typed.
    std::optional<std::int64_t> balanceAtCount;
};

namespace eod_page_view {

// A big figure: "−" (U+2212) and the absolute value when negative, isolated
// left to right (figureText); "—" for an amount out of range.
QString signedAmount(std::optional<std::int64_t> amount);
// Tiles per row and their width for an available width, 11 px apart.
int tilesPerRow(int width);
int tileWidth(int width);
// Net sales over invoices, halves away from zero; 0 without invoices.
std::int64_t averageInvoice(const ZReport& report);
// "HH:mm", preceded by "MM-dd " when the date is not `now`'s.
QString clockText(const QDateTime& at, const QDateTime& now);

EodPageView of(const EodPageSources& sources, const EodPageInput& input);

// What the close passes on, from the same rules as the view.
EodCloseRequest requestOf(const EodPageSources& sources, const EodPageInput& input);

}  // namespace eod_page_view

// The page's state: it listens to the providers, keeps what was typed and
// holds the actions.
class EodPageHolder : public StateHolder<EodPageView> {
    Q_OBJECT
public:
    explicit EodPageHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setStep(int step);
    void setCounted(const QString& text);
    void setCarry(const QString& text);
    void setReason(const QString& text);
    void setForceTicked(bool ticked);
    void setForceReason(const QString& text);
    const EodPageInput& input() const { return m_input; }

    // Seals the date with what was typed (the open bills already settled);
    // does nothing while the view does not allow it. The Z prints once when
    // a printer is set and the person holds printZ.
    QCoro::Task<> seal();
    // The seal once the open bills are settled: `settled` answers whether
    // to go on (the bills discarded), else nothing is sealed.
    void sealWhenSettled(QCoro::Task<bool> settled);

    // Back to the page after the closed view's "تم".
    void done();

private:
    EodPageSources read();
    void refresh();

    ProviderContainer& m_container;
    EodPageInput m_input;
};

}  // namespace velora
