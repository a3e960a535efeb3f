#pragma once

#include "core/providers/async_value.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "data/printing/print_result.h"
#include "data/shifts/day_summary.h"
#include "kit/theme/tone.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// How the summary is framed, from the window's width.
enum class DaySummaryLayout { wide, framed, narrow };

enum class DaySummaryGlyph { wallet, cart, arrowDown, star, box, calendar, print };

struct DaySummaryChip {
    QString text;
    Tone tone = Tone::muted;
    bool up = false;
    friend bool operator==(const DaySummaryChip&, const DaySummaryChip&) = default;
};

struct DaySummaryRow {
    QString title;
    QString subtitle;
    QString value;
    Tone valueTone = Tone::plain;
    std::optional<int> rank;  // the best sellers' badge, from 1
    friend bool operator==(const DaySummaryRow&, const DaySummaryRow&) = default;
};

struct DaySummaryBars {
    QList<std::int64_t> values;  // negatives drawn as 0
    std::optional<int> highlighted;
    bool ok = false;     // the bars in the ok tone (profit) instead of the brand's
    QStringList labels;  // under the chart, in the chart's order
    QList<int> labelAt;  // the bar each label stands under, by its index in `values`
    bool rightToLeft = false;
    friend bool operator==(const DaySummaryBars&, const DaySummaryBars&) = default;
};

// An item of the card before tomorrow's opening, with the sheet it opens.
struct DaySummaryTodo {
    int count = 0;
    QString title;
    QString subtitle;
    QString sheetTitle;
    QList<DaySummaryRow> sheet;
    friend bool operator==(const DaySummaryTodo&, const DaySummaryTodo&) = default;
};

// One of the eight cards.
struct DaySummaryCard {
    bool dark = false;
    bool solo = false;
    QString kick;
    DaySummaryGlyph glyph = DaySummaryGlyph::wallet;
    Tone kickTone = Tone::accent;
    QString headline;                 // a name or a sentence in large type instead of a figure
    std::optional<std::int64_t> big;  // the large figure
    QString bigPrefix;                // "+" or "−"; empty: "−" for a negative figure
    Tone bigTone = Tone::plain;
    QString unit;
    std::optional<DaySummaryChip> chip;
    QString lead;
    QList<DaySummaryRow> rows;
    std::optional<DaySummaryBars> bars;
    QList<std::pair<QString, QString>> tiles;  // label, grouped amount
    QList<DaySummaryTodo> todos;
    friend bool operator==(const DaySummaryCard&, const DaySummaryCard&) = default;
};

struct DaySummaryView {
    enum class Stage { loading, cards, notSealed, failed };
    Stage stage = Stage::loading;
    QString message;  // the not-sealed or failure text
    int index = 0;
    QString dayLabel;
    QList<DaySummaryCard> cards;  // eight while the stage is cards
    // The closing card's figures sentence and the print offer.
    QString closingSentence;
    bool printOffered = false;
    QString printRefusal;  // shown in place of the print button without the right
    friend bool operator==(const DaySummaryView&, const DaySummaryView&) = default;
};

namespace day_summary_view {

inline constexpr int kCards = 8;

DaySummaryLayout layoutFor(int windowWidth);
// "الخميس" …, Monday first.
QString weekday(const QDate& date);
// "الخميس 5 حزيران 2025".
QString dayLabel(const QDate& date);
// The local time on the 12-hour clock: "1:40 م", "12:05 ص".
QString clock(const QDateTime& at);
// "12 ص", "1 م".
QString hour(int hourOfDay);
// The large figure as shown: the prefix, or "−" below 0, then the grouped
// magnitude.
QString bigText(std::int64_t amount, const QString& prefix);

// The eight cards of a summary; `wide` picks the texts of the wide layout.
QList<DaySummaryCard> cardsOf(const DaySummary& summary, bool wide);
// The closing card's sentence: net sales and profit, each isolated
// left to right.
QString closingSentence(const DaySummary& summary);

// What a key does on card `current`: the card to go to, or none when the key
// is not handled (Escape is handled by the screen). Arrow Left and Right
// page only in the wide layout.
std::optional<int> cardForKey(int key, int current, bool wide);

DaySummaryView of(const AsyncValue<std::optional<DaySummary>>& summary, bool mayPrintZ, int index,
                  bool wide);

}  // namespace day_summary_view

// The day summary's state: it keeps the summary of one date loaded (and
// released with it), the right to print the Z and the current card, and
// prints the Z.
class DaySummaryViewHolder : public StateHolder<DaySummaryView> {
    Q_OBJECT
public:
    DaySummaryViewHolder(ProviderContainer& container, QString businessDate,
                         QObject* parent = nullptr);

    void setWide(bool wide);
    // Clamped to the eight cards.
    void go(int index);
    // Prints the summary's Z report; only with the printZ right.
    QCoro::Task<PrintResult> printZ();

private:
    void refresh();

    ProviderContainer& m_container;
    QString m_date;
    int m_index = 0;
    bool m_wide = true;
};

}  // namespace velora
