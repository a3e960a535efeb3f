/*
 * Turns stock positions, monthly flow and the registered product count into the texts, tones and
 * totals of the stock value page. StockValueViewHolder reads its three providers, unwraps what has
 * loaded and hands it with its input to `of`, which computes the totals over the whole stock and
 * then has idleOf filter and sort the idle rows. Nothing is updated piecemeal: a provider change
 * or a new threshold, sort or search goes through refresh, which rebuilds the whole view. The
 * functions in stock_value_view keep no state between calls, so the same arguments lead to the
 * same view. A failed first read is known only to the holder, which writes it over the finished
 * view.
 */
#include "features/reports/application/stock_value_view.h"

#include "core/providers/provider_container.h"
#include "data/reports/stock_value_providers.h"
#include "domain/common/iqd.h"
#include "domain/reports/report_math.h"

#include <algorithm>
#include <cmath>

namespace velora {

namespace stock_value_view {

namespace {

const QString kStockValueViewDinar = QStringLiteral("د.ع");

QString stockValueDays(std::int64_t days) {
    return Iqd::format(days) + QStringLiteral(" يوم");
}

// The switch has no default, so a compiler can warn when IdleAction gains a value. `watch` breaks
// out to the return below, which also gives the function a result for a value outside the enum.
Tone stockValueActionTone(IdleAction action) {
    switch (action) {
        case IdleAction::discard:
        case IdleAction::returnToSupplier:
        case IdleAction::discountNow:
            return Tone::danger;
        case IdleAction::discount:
            return Tone::warn;
        case IdleAction::display:
            return Tone::accent;
        case IdleAction::watch:
            break;
    }
    return Tone::muted;
}

// Builds the texts of one row from one position. Fields not set here keep the defaults of
// IdleRowView, so a product without an expiry has an empty expiryLine in the muted tone.
IdleRowView stockValueRow(const StockPosition& p) {
    IdleRowView r;
    r.productId = p.productId;
    r.name = p.name;
    r.form = p.dosageForm;
    // With a pack the quantity is worded by the pack; without one it is the bare number and the
    // word for units. The supplier part is appended in both cases, because the parentheses close
    // before it.
    r.stock = (p.pack ? p.pack->formatStock(p.qty) : Iqd::format(p.qty) + QStringLiteral(" وحدة")) +
              QStringLiteral(" · ") + p.supplierName.value_or(QStringLiteral("—"));
    // This tests whether a last sale exists, not its value: a product sold today has 0 days and
    // takes the other branch.
    if (!p.daysSinceSale) {
        r.reasonChip = QStringLiteral("لم تُبع أبداً");
        r.reasonTone = Tone::warn;
        r.reasonLine = p.daysHeld ? QStringLiteral("في المخزن منذ ") + stockValueDays(*p.daysHeld)
                                  : QStringLiteral("لا تاريخ استلام");
    } else {
        r.reasonChip = QStringLiteral("توقفت منذ ") + stockValueDays(*p.daysSinceSale);
        // The tone turns at 90 days whatever threshold the user chose: 89 days stays muted, 90
        // warns.
        r.reasonTone = *p.daysSinceSale >= 90 ? Tone::warn : Tone::muted;
        r.reasonLine = QStringLiteral("مبيع ") + Iqd::format(p.windowDays) +
                       QStringLiteral(" يوم: ") + Iqd::format(p.soldWindow);
    }
    // Three cases in a fixed order: no expiry, already past, still ahead. The first test must stay
    // first, since the later ones dereference the optional. Day 0 counts as still ahead, because
    // only negative values read as expired.
    if (!p.daysToExpiry) {
        r.expiry = QStringLiteral("—");
        r.expiryTone = Tone::muted;
    } else if (*p.daysToExpiry < 0) {
        r.expiry = QStringLiteral("منتهية");
        r.expiryTone = Tone::danger;
        // The count is negative after expiry, so it is negated for display: -5 reads as 5 days
        // ago.
        r.expiryLine = QStringLiteral("منذ ") + stockValueDays(-*p.daysToExpiry);
        r.expiryLineTone = Tone::danger;
    } else {
        const bool early = p.expiresBeforeItSells();
        r.expiry = stockValueDays(*p.daysToExpiry);
        r.expiryTone = early ? Tone::danger : Tone::plain;
        if (early) {
            r.expiryLine = QStringLiteral("تنتهي قبل البيع");
            r.expiryLineTone = Tone::danger;
        } else {
            // Without a sale in the window this reads 0 days, as it always has.
            r.expiryLine =
                QStringLiteral("تنفد خلال ") + stockValueDays(p.daysToClear().value_or(0));
        }
    }
    r.value = Iqd::format(p.atCost);
    r.action = idle_action::label(p.action());
    r.actionTone = stockValueActionTone(p.action());
    return r;
}

}  // namespace

// The list is built once, on the first call, and callers share it by reference; it lives until the
// program ends.
const QList<StockValueSort>& sorts() {
    static const QList<StockValueSort> all{StockValueSort::capital, StockValueSort::reason,
                                           StockValueSort::expiry, StockValueSort::action,
                                           StockValueSort::name};
    return all;
}

QString sortLabel(StockValueSort sort) {
    switch (sort) {
        case StockValueSort::capital:
            return QStringLiteral("ترتيب: القيمة");
        case StockValueSort::reason:
            return QStringLiteral("ترتيب: سبب الركود");
        case StockValueSort::expiry:
            return QStringLiteral("ترتيب: الصلاحية");
        case StockValueSort::action:
            return QStringLiteral("ترتيب: الإجراء");
        case StockValueSort::name:
            break;
    }
    return QStringLiteral("ترتيب: الاسم");
}

// The wording follows Arabic number grammar: one and two have their own forms, 3 to 10 take the
// plural noun, and from 11 the noun is singular. 10 therefore ends in "أشهر" and 11 in "شهراً".
QString monthsLabel(int months) {
    if (months < 1)
        return QStringLiteral("لا توجد بيانات");
    if (months == 1)
        return QStringLiteral("الشهر الماضي");
    if (months == 2)
        return QStringLiteral("آخر شهرين");
    if (months <= 10)
        return QStringLiteral("آخر ") + QString::number(months) + QStringLiteral(" أشهر");
    return QStringLiteral("آخر ") + QString::number(months) + QStringLiteral(" شهراً");
}

// Months count from 1 while the list counts from 0, so 12 reads index 11. Anything outside 1 to 12
// gives an empty string instead of an access past the list.
QString monthName(int month) {
    static const QStringList names{
        QStringLiteral("كانون٢"), QStringLiteral("شباط"),   QStringLiteral("آذار"),
        QStringLiteral("نيسان"),  QStringLiteral("أيار"),   QStringLiteral("حزيران"),
        QStringLiteral("تموز"),   QStringLiteral("آب"),     QStringLiteral("أيلول"),
        QStringLiteral("تشرين١"), QStringLiteral("تشرين٢"), QStringLiteral("كانون١")};
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

// Filters first and sorts the survivors, leaving the caller's list untouched. A search of blanks
// trims to nothing and so keeps every idle position.
QList<StockPosition> idleOf(const QList<StockPosition>& positions, const StockValueInput& input) {
    const QString query = input.search.trimmed().toLower();
    QList<StockPosition> out;
    for (const StockPosition& p : positions) {
        if (p.isIdle(input.threshold) && (query.isEmpty() || p.name.toLower().contains(query)))
            out.append(p);
    }
    // Sorts ascending by whatever the key function returns; descending orders negate their key.
    // The sort is stable, so positions with equal keys stay in the order they had in `positions`.
    auto by = [&out](auto key) {
        std::stable_sort(
            out.begin(), out.end(),
            [&key](const StockPosition& a, const StockPosition& b) { return key(a) < key(b); });
    };
    switch (input.sort) {
        // Negated to put the greatest cost first: 500 and 200 become -500 and -200, and -500 sorts
        // ahead.
        case StockValueSort::capital:
            by([](const StockPosition& p) { return -p.atCost; });
            break;
        // A product never sold takes kNoDays, which once negated is far below a real count, so it
        // leads the list; then come the longest without a sale.
        case StockValueSort::reason:
            by([](const StockPosition& p) { return -p.daysSinceSale.value_or(kNoDays); });
            break;
        // Ascending without negation: expired stock at -5 comes before 10 days left, and a product
        // without an expiry goes last through kNoDays.
        case StockValueSort::expiry:
            by([](const StockPosition& p) { return p.daysToExpiry.value_or(kNoDays); });
            break;
        // The order is that of the enumerators in IdleAction, so rearranging that enum also
        // rearranges this table.
        case StockValueSort::action:
            by([](const StockPosition& p) { return static_cast<int>(p.action()); });
            break;
        // QString's own comparison goes by character codes: it heeds case and does not follow a
        // language's collation rules.
        case StockValueSort::name:
            by([](const StockPosition& p) { return p.name; });
            break;
    }
    return out;
}

// Computes the whole view in one pass from its arguments. The totals come first, since the summary
// lines and the idle count line are worded from them.
StockValueView of(const std::optional<QList<StockPosition>>& loaded,
                  const QList<StockFlowMonth>& flow, std::optional<std::int64_t> registered,
                  const StockValueInput& input) {
    // While nothing has loaded the list is empty and the sums are zero; `loaded` itself is
    // consulted again at the end to tell loading from a truly empty stock.
    const QList<StockPosition> positions = loaded.value_or(QList<StockPosition>{});
    StockValueView v;
    std::int64_t units = 0;
    // idleCapital is summed here, before the search is applied, so typing in the search field does
    // not change it.
    for (const StockPosition& p : positions) {
        v.atCost += p.atCost;
        v.atSale += p.atSale;
        units += p.qty;
        if (p.isIdle(input.threshold))
            v.idleCapital += p.atCost;
    }
    v.latent = v.atSale - v.atCost;
    v.units = Iqd::format(units) + QStringLiteral(" وحدة");
    v.costText = Iqd::format(v.atCost);
    v.saleText = Iqd::format(v.atSale);
    v.latentText = Iqd::format(v.latent);

    std::int64_t bought = 0;
    std::int64_t sold = 0;
    std::int64_t revenue = 0;
    // Adds up the months for the summary while making one bucket for each, in the order received.
    for (const StockFlowMonth& m : flow) {
        bought += m.buy;
        sold += m.sell;
        revenue += m.revenue;
        StockFlowBucket b{monthName(m.month), m.buy, m.sell, {}, Tone::muted};
        // The month without movement has to be tested first: 0 and 0 would otherwise fall through
        // to the last branch and be tagged as more sold.
        if (m.buy == 0 && m.sell == 0) {
            b.tag = QStringLiteral("لا حركة");
        } else if (m.sell < m.buy) {
            b.tag = QStringLiteral("شراء أكثر");
            b.tagTone = Tone::warn;
        } else {
            b.tag = QStringLiteral("بيع أكثر");
            b.tagTone = Tone::ok;
        }
        v.flow.append(b);
    }
    // Must be set before the summary, which puts this label into its purchases and sales lines.
    v.monthsLabel = monthsLabel(static_cast<int>(flow.size()));

    const auto n = static_cast<std::int64_t>(positions.size());
    // The zero test prevents a division by zero on an empty stock. llround takes halves away from
    // zero: a cost of 1001 over 2 products is 500.5 and shows 501.
    const std::int64_t average =
        n == 0 ? 0 : std::llround(static_cast<double>(v.atCost) / static_cast<double>(n));
    const double idleShare = reports::marginOf(v.idleCapital, v.atCost).value_or(0.0);
    const QString threshold = QString::number(input.threshold);
    // The values fill StockValueLine by position: label, value, note, valueNote, valueTone,
    // valueNoteTone. The first four are all strings, so reordering them in the struct would swap
    // texts without a compile error.
    v.summary = {{QStringLiteral("عدد المواد بمخزون"),
                  Iqd::format(n),
                  registered ? QStringLiteral("من أصل ") + Iqd::format(*registered) +
                                   QStringLiteral(" مادة مسجّلة")
                             : QString(),
                  {},
                  Tone::plain,
                  Tone::muted},
                 {QStringLiteral("متوسط قيمة المادة"),
                  Iqd::format(average),
                  QStringLiteral("بالكلفة"),
                  {},
                  Tone::plain,
                  Tone::muted},
                 {QStringLiteral("رأس مال راكد"), Iqd::format(v.idleCapital),
                  QStringLiteral("بلا حركة منذ ") + threshold + QStringLiteral(" يوماً أو أكثر"),
                  reports::percentNumberText(idleShare) + QStringLiteral("% من المخزون"),
                  Tone::plain, Tone::warn},
                 {QStringLiteral("سحوبات ") + v.monthsLabel,
                  Iqd::format(bought),
                  QStringLiteral("بالكلفة"),
                  {},
                  Tone::plain,
                  Tone::muted},
                 {QStringLiteral("مبيعات ") + v.monthsLabel,
                  Iqd::format(sold),
                  QStringLiteral("بالكلفة · إيرادها ") + Iqd::format(revenue),
                  {},
                  Tone::ok,
                  Tone::muted}};

    for (const StockPosition& p : idleOf(positions, input))
        v.idle.append(stockValueRow(p));
    // The number counts the rows left after the search, while the capital covers the idle stock as
    // a whole: with 5 idle products and 2 matching, it says 2 beside the cost of all 5.
    v.idleCount = Iqd::format(static_cast<std::int64_t>(v.idle.size())) +
                  QStringLiteral(" مادة · ") + Iqd::format(v.idleCapital) + QLatin1Char(' ') +
                  kStockValueViewDinar + QStringLiteral(" مجمّدة");
    // Loading is decided by the missing list, not by missing rows, since both cases have none. The
    // `failed` stage is never set here; refresh does that.
    if (!loaded) {
        v.idleStage = StockValueView::IdleStage::loading;
    } else if (!v.idle.isEmpty()) {
        v.idleStage = StockValueView::IdleStage::table;
    } else {
        v.idleStage = StockValueView::IdleStage::empty;
        if (positions.isEmpty()) {
            v.emptyTitle = QStringLiteral("لا يوجد مخزون بعد");
            v.emptyText = QStringLiteral("ستظهر القيمة هنا بعد أول قائمة شراء");
        } else {
            v.emptyTitle = QStringLiteral("لا توجد مواد راكدة");
            v.emptyText =
                QStringLiteral("كل ما في المخزون تحرّك خلال ") + threshold + QStringLiteral(" يوماً");
        }
    }
    return v;
}

}  // namespace stock_value_view

// The listeners ignore the value they are given, because refresh reads all three providers itself.
StockValueViewHolder::StockValueViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<StockValueView>(StockValueView{}, parent), m_container(container) {
    container.listen(stockPositionsProvider, this, [this](const auto&) { refresh(); });
    container.listen(stockFlowProvider, this, [this](const auto&) { refresh(); });
    container.listen(registeredProductsProvider, this, [this](const auto&) { refresh(); });
    // Fills the state from what the providers hold now; without it the default view would stand
    // until a listener fires.
    refresh();
}

void StockValueViewHolder::refresh() {
    const auto positions = m_container.read(stockPositionsProvider);
    const auto flow = m_container.read(stockFlowProvider);
    const auto registered = m_container.read(registeredProductsProvider);
    // The positions count as loaded once they have a value; a later reload
    // keeps showing the last one.
    std::optional<QList<StockPosition>> loaded;
    if (positions.hasValue())
        loaded = *positions.valueOrNull();
    std::optional<std::int64_t> count;
    if (registered.hasValue())
        count = *registered.valueOrNull();
    // An unread flow is passed as an empty list, so the flow card gets no buckets and the label
    // for no data. The positions and the count go in as optionals, because `of` words their
    // absence differently from zero.
    StockValueView view = stock_value_view::of(loaded, flow.valueOr({}), count, m_input);
    // A read that failed before its first value says so in the idle card
    // rather than showing an empty warehouse.
    if (!loaded && positions.hasError()) {
        // Replaces the loading stage `of` chose for the missing list, so this has to run after it
        // and before setState.
        view.idleStage = StockValueView::IdleStage::failed;
        view.emptyTitle = QStringLiteral("تعذّرت قراءة المخزون");
        view.emptyText = QStringLiteral("أعد فتح الصفحة بعد قليل");
    }
    setState(std::move(view));
}

// The input is stored before refresh, which reads m_input. The value is taken as given; limiting
// it to the offered choices is up to the caller.
void StockValueViewHolder::setThreshold(std::int64_t days) {
    m_input.threshold = days;
    refresh();
}

void StockValueViewHolder::setSort(StockValueSort sort) {
    m_input.sort = sort;
    refresh();
}

// Keeps the text as typed, so input() returns it unchanged; idleOf trims and lower-cases its own
// copy.
void StockValueViewHolder::setSearch(const QString& text) {
    m_input.search = text;
    refresh();
}

}  // namespace velora
