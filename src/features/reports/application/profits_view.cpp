/*
 * Builds the profits page's state from a product list, a daily trend and the user's choices. The
 * pure function of() does the computing: it totals the products, compares two trend windows, fills
 * the analysis cards and formats the table rows that tableList() filters and sorts.
 * ProfitsViewHolder supplies its input; provider callbacks and setters end in refresh(), which
 * reads the providers, remembers the last good values and publishes a whole new view. Changing the
 * days goes through follow() first, since the product provider depends on them.
 */
#include "features/reports/application/profits_view.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/reports/reports_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/iqd.h"
#include "domain/common/round_div.h"
#include "domain/reports/report_math.h"

#include <algorithm>

namespace velora {

namespace profits {

namespace {

// The sort key of a margin: a product without one after every other.
double profitsMarginKey(const ProductProfit& p) {
    return p.marginPercent().value_or(-1000000000.0);
}

}  // namespace

std::vector<const ProductProfit*> tableList(const std::vector<ProductProfit>& products,
                                            const ProfitsInput& input) {
    // Trimming makes a search of blanks count as no search, and lowering both sides makes the
    // match ignore case.
    const QString needle = input.search.trimmed().toLower();
    std::vector<const ProductProfit*> out;
    for (const ProductProfit& p : products) {
        if (!needle.isEmpty() && !p.name.toLower().contains(needle))
            continue;
        if (input.tier && p.tier() != *input.tier)
            continue;
        out.push_back(&p);
    }
    // Sorts from the largest key down. The sort is stable, so products with equal keys keep the
    // order of the incoming list.
    auto by = [&out](auto key) {
        std::stable_sort(
            out.begin(), out.end(),
            [&key](const ProductProfit* a, const ProductProfit* b) { return key(*a) > key(*b); });
    };
    switch (input.sort) {
        case ProfitSort::profit:
            by([](const ProductProfit& p) { return p.revenue - p.cost; });
            break;
        case ProfitSort::margin:
            by(profitsMarginKey);
            break;
        case ProfitSort::revenue:
            by([](const ProductProfit& p) { return p.revenue; });
            break;
        case ProfitSort::sold:
            by([](const ProductProfit& p) { return p.stripsSold(); });
            break;
        // The one ascending order; QString's less-than compares character codes, not the rules of
        // a locale.
        case ProfitSort::name:
            std::stable_sort(
                out.begin(), out.end(),
                [](const ProductProfit* a, const ProductProfit* b) { return a->name < b->name; });
            break;
    }
    return out;
}

// The scale is linear up to 50: a margin of 25 gives 0.5 and one of 60 is held at 1. A negative
// margin and a missing one both give 0.
double meterOf(const std::optional<double>& margin) {
    return margin ? std::clamp(*margin / 50.0, 0.0, 1.0) : 0.0;
}

ProfitsView of(const ProfitsSources& sources, const ProfitsInput& input) {
    ProfitsView v;
    v.days = input.days;
    v.sort = input.sort;
    v.tier = input.tier;
    v.search = input.search;
    // A static empty list lets the reference below bind to a real vector in both cases, without
    // copying the products or referring to a temporary.
    static const std::vector<ProductProfit> kNone;
    const std::vector<ProductProfit>& all = sources.products ? *sources.products : kNone;
    // A list in hand rules out both loading and failure, so earlier figures stay on the page when
    // a later read goes wrong.
    v.loading = !sources.products && !sources.failed;
    if (!sources.products && sources.failed)
        v.failure = QStringLiteral("تعذّرت قراءة المبيعات");

    std::int64_t revenue = 0;
    std::int64_t cost = 0;
    for (const ProductProfit& p : all) {
        revenue += p.revenue;
        cost += p.cost;
    }
    const std::int64_t profit = revenue - cost;
    const std::optional<double> margin = reports::marginOf(profit, revenue);

    // The trend: the chosen days against as many before them, by text date.
    const QString currentStart = sources.today.addDays(-input.days).toString(Qt::ISODate);
    // ISO dates sort as text in calendar order, which the string comparisons below rely on. With
    // 30 days and today 2025-03-31, the current window starts at 2025-03-01 and the previous one
    // at 2025-01-30, ending the day before the current one starts. Older days count in neither.
    const QString previousStart = sources.today.addDays(-2 * input.days).toString(Qt::ISODate);
    std::int64_t current = 0;
    std::int64_t previous = 0;
    for (const DailySales& day : sources.trend) {
        if (day.businessDate >= currentStart) {
            current += day.revenue - day.cost;
            v.trend.append({day.businessDate, day.revenue - day.cost});
        } else if (day.businessDate >= previousStart) {
            previous += day.revenue - day.cost;
        }
    }
    v.caption = QStringLiteral("ربح آخر ") + QString::number(input.days) + QStringLiteral(" يوم");
    // The headline profit comes from the daily trend, whereas the cards below use the product
    // totals.
    v.profit = Iqd::format(current);
    // A change is given only against a positive earlier profit: zero cannot be divided by, and a
    // negative base would turn the sign of the result round.
    if (previous > 0) {
        // Whole tenths of a percent avoid floating point: 1150 after 1000 gives 150, written
        // "15.0%". The text uses the magnitude because a negative number would put a minus in both
        // the quotient and the remainder; the direction travels in the flag beside it.
        const std::int64_t tenths = roundDiv((current - previous) * 1000, previous);
        const std::int64_t magnitude = tenths < 0 ? -tenths : tenths;
        v.delta = SalesDelta{tenths, tenths >= 0,
                             QString::number(magnitude / 10) + QLatin1Char('.') +
                                 QString::number(magnitude % 10) + QLatin1Char('%')};
    }

    v.composition = profit_cards::composition(revenue, cost);
    v.bands = profit_cards::marginBands(all, margin);
    v.concentration = profit_cards::concentration(all, profit);
    v.decisions = profit_cards::decisions(all);

    v.overallMark = meterOf(margin);
    const FormCatalogue& catalogue = dosage_form::catalogue();
    // Search and tier narrow only the rows; the cards above were made from the whole list and do
    // not move with the filters.
    for (const ProductProfit* p : tableList(all, input)) {
        ProfitRow row;
        row.name = p->name;
        row.form = p->dosageForm;
        row.formLabel = catalogue.entryOf(p->dosageForm).label();
        row.unitCost = Iqd::format(p->unitCostIqd());
        row.unitPrice = Iqd::format(p->unitPriceIqd());
        const std::int64_t unitProfit = p->unitPriceIqd() - p->unitCostIqd();
        row.unitProfit = Iqd::format(unitProfit);
        row.unitProfitNegative = unitProfit < 0;
        row.sold = profit_cards::quantityText(*p, p->units);
        row.profit = Iqd::format(p->revenue - p->cost);
        row.margin = reports::marginLabel(p->marginPercent());
        row.tier = p->tier();
        row.meter = meterOf(p->marginPercent());
        v.rows.append(row);
    }
    // No rows can mean no products at all or filters that exclude all of them, and the two cases
    // get different texts. While loading or after a failure neither is shown.
    if (!v.loading && !v.failure && v.rows.isEmpty()) {
        v.empty = all.empty()
                      ? ReportEmptyView{PosIcon::percent, QStringLiteral("لا توجد مبيعات بعد"),
                                        QStringLiteral("يُحسب الهامش من الفواتير المرحّلة — لم "
                                                       "تُسجَّل مبيعات خلال آخر ") +
                                            QString::number(input.days) + QStringLiteral(" يوماً")}
                      : ReportEmptyView{PosIcon::percent, QStringLiteral("لا توجد نتائج"),
                                        QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر")};
    }
    return v;
}

}  // namespace profits

ProfitsViewHolder::ProfitsViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<ProfitsView>(ProfitsView{}, parent), m_container(container) {
    container.listen(profitTrendProvider, this, [this](const auto&) { refresh(); });
    follow();
}

void ProfitsViewHolder::follow() {
    // Forgets the previous period's list first; otherwise refresh() would show it under the new
    // number of days until the new list arrives.
    m_last.reset();
    m_products = m_container.listen(productProfitsProvider(m_input.days),
                                    [this](const auto&) { refresh(); });
    refresh();
}

void ProfitsViewHolder::refresh() {
    ProfitsSources s;
    const auto products = m_container.read(productProfitsProvider(m_input.days));
    // Only a present value replaces the remembered list, so a read without one leaves the earlier
    // list standing. An error therefore counts as failed only when no list has been held since the
    // last follow().
    if (const auto* list = products.valueOrNull())
        m_last = *list;
    s.products = m_last;
    s.failed = !m_last && products.hasError();
    const auto trend = m_container.read(profitTrendProvider);
    if (const auto* list = trend.valueOrNull())
        m_trend = *list;
    if (m_trend)
        s.trend = *m_trend;
    s.today = m_container.read(clockProvider)->now().date();
    setState(profits::of(s, m_input));
}

void ProfitsViewHolder::setDays(int days) {
    // Choosing the same days again must not reach follow(), which would drop the list in hand.
    if (days == m_input.days)
        return;
    m_input.days = days;
    follow();
}

void ProfitsViewHolder::setSort(ProfitSort sort) {
    // Sorting, like the tier and the search, works on the list already held, so the subscription
    // stays as it is.
    m_input.sort = sort;
    refresh();
}

void ProfitsViewHolder::setTier(std::optional<MarginTier> tier) {
    m_input.tier = tier;
    refresh();
}

void ProfitsViewHolder::setSearch(const QString& text) {
    m_input.search = text;
    refresh();
}

}  // namespace velora
