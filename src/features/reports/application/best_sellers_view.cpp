/*
 * Turns the product profits of the chosen days into the ranked table, the four stat figures and
 * the loading, failure or empty state shown in their place. The functions in best_sellers hold no
 * state: of() ranks the list, totals it and then filters it into rows. The holder feeds them, with
 * refresh() reading the provider, remembering the last list it got and publishing a new view. A
 * change of metric or search only recomputes, while a change of days drops the remembered list and
 * subscribes again.
 */
#include "features/reports/application/best_sellers_view.h"

#include "core/providers/provider_container.h"
#include "data/reports/reports_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/iqd.h"
#include "domain/common/round_div.h"

#include <algorithm>

namespace velora {

namespace best_sellers {

namespace {

QString bestSellersQuantity(const ProductProfit& p, std::int64_t pieces) {
    return p.pack ? p.pack->formatShort(pieces) : Iqd::format(pieces);
}

}  // namespace

// Each metric value is computed once and sorted beside its pointer. The result points into
// `products`, so that vector must outlive it and stay unchanged.
std::vector<const ProductProfit*> ranking(const std::vector<ProductProfit>& products,
                                          BestsellerMetric metric) {
    std::vector<std::pair<std::int64_t, const ProductProfit*>> keyed;
    keyed.reserve(products.size());
    for (const ProductProfit& p : products)
        keyed.emplace_back(p.metricValue(metric), &p);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<const ProductProfit*> out;
    out.reserve(keyed.size());
    for (const auto& k : keyed)
        out.push_back(k.second);
    return out;
}

// The ten are the first in the order given, so under another metric than revenue they need not be
// the ten highest earners. Revenue of 300 in the first ten out of 400 overall gives 75.
std::optional<std::int64_t> topTenShare(const std::vector<const ProductProfit*>& ranked) {
    std::int64_t revenue = 0;
    std::int64_t top = 0;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        revenue += ranked[i]->revenue;
        if (i < 10)
            top += ranked[i]->revenue;
    }
    if (revenue == 0)
        return std::nullopt;
    return roundDiv(top * 100, revenue);
}

// A value of 30 against a leader of 40 gives 75. The clamp matters for a loss, whose negative
// value becomes 0.
int shareOf(std::int64_t value, std::int64_t leader) {
    if (leader <= 0)
        return 0;
    return static_cast<int>(std::clamp<std::int64_t>(roundDiv(value * 100, leader), 0, 100));
}

BestSellersView of(const BestSellersSources& sources, const BestSellersInput& input) {
    BestSellersView v;
    v.days = input.days;
    v.metric = input.metric;
    v.search = input.search;
    // A named empty list lets `all` bind by reference in both cases, so the products aren't copied
    // and the ranking's pointers stay valid to the end of the function.
    static const std::vector<ProductProfit> kNone;
    const std::vector<ProductProfit>& all = sources.products ? *sources.products : kNone;
    v.loading = !sources.products && !sources.failed;
    if (!sources.products && sources.failed)
        v.failure = QStringLiteral("تعذّرت قراءة المبيعات");

    const std::vector<const ProductProfit*> ranked = ranking(all, input.metric);
    std::int64_t strips = 0;
    std::int64_t revenue = 0;
    std::int64_t profit = 0;
    // Totals run over the whole list, before the search is applied, so typing in the search leaves
    // the stats as they are.
    for (const ProductProfit& p : all) {
        strips += p.stripsSold();
        revenue += p.revenue;
        profit += p.revenue - p.cost;
    }
    const std::optional<std::int64_t> share = topTenShare(ranked);
    const QString dinar = QStringLiteral("د.ع");
    v.stats = {
        {QStringLiteral("وحدات مبيعة"), Iqd::format(strips), QString(), Tone::accent, PosIcon::box},
        {QStringLiteral("إجمالي الإيراد"), Iqd::format(revenue), dinar, Tone::plain, PosIcon::sell},
        {QStringLiteral("صافي الربح"), Iqd::format(profit), dinar, Tone::ok, PosIcon::percent},
        {QStringLiteral("حصة أعلى ١٠ مواد"), share ? QString::number(*share) : QStringLiteral("—"),
         share ? QStringLiteral("%") : QString(), Tone::plain, PosIcon::star}};

    const std::int64_t leader = ranked.empty() ? 0 : ranked.front()->metricValue(input.metric);
    const QString needle = input.search.trimmed().toLower();
    const FormCatalogue& catalogue = dosage_form::catalogue();
    // The rank comes from the place in the full ranking, not among the matches: a product in fifth
    // place still shows 5 when it is the only one found.
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const ProductProfit& p = *ranked[i];
        if (!needle.isEmpty() && !p.name.toLower().contains(needle))
            continue;
        BestSellerRow row;
        row.rank = static_cast<int>(i) + 1;
        if (i < 3)
            row.medal = static_cast<int>(i);
        row.name = p.name;
        row.form = p.dosageForm;
        row.detail = catalogue.entryOf(p.dosageForm).label() + QStringLiteral(" · مخزون ") +
                     bestSellersQuantity(p, p.qtyOnHand);
        row.share = shareOf(p.metricValue(input.metric), leader);
        row.units = bestSellersQuantity(p, p.units);
        row.revenue = Iqd::format(p.revenue);
        row.profit = Iqd::format(p.revenue - p.cost);
        row.profitTone = p.revenue - p.cost < 0 ? Tone::danger : Tone::ok;
        v.rows.append(row);
    }
    // No sales at all and a search without matches get different texts, and neither appears while
    // loading or after a failure.
    if (!v.loading && !v.failure && v.rows.isEmpty()) {
        v.empty = all.empty()
                      ? ReportEmptyView{PosIcon::star, QStringLiteral("لا توجد مبيعات بعد"),
                                        QStringLiteral(
                                            "يُبنى الترتيب من الفواتير المرحّلة خلال الفترة المحددة")}
                      : ReportEmptyView{PosIcon::search, QStringLiteral("لا توجد مادة مطابقة"),
                                        QStringLiteral("جرّب تعديل البحث")};
    }
    return v;
}

}  // namespace best_sellers

BestSellersViewHolder::BestSellersViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<BestSellersView>(BestSellersView{}, parent), m_container(container) {
    follow();
}

void BestSellersViewHolder::follow() {
    // The old list belongs to other days. Left in place, it would be shown under the new choice
    // until the new list arrived.
    m_last.reset();
    m_products = m_container.listen(productProfitsProvider(m_input.days),
                                    [this](const auto&) { refresh(); });
    refresh();
}

void BestSellersViewHolder::refresh() {
    BestSellersSources s;
    const auto products = m_container.read(productProfitsProvider(m_input.days));
    // A read without a value leaves the earlier list standing, so an error after a first success
    // keeps the rows on the page.
    if (const auto* list = products.valueOrNull())
        m_last = *list;
    s.products = m_last;
    s.failed = !m_last && products.hasError();
    setState(best_sellers::of(s, m_input));
}

// Choosing the same days again must stop here, since follow() would discard the list already held.
void BestSellersViewHolder::setDays(int days) {
    if (days == m_input.days)
        return;
    m_input.days = days;
    follow();
}

void BestSellersViewHolder::setMetric(BestsellerMetric metric) {
    m_input.metric = metric;
    refresh();
}

void BestSellersViewHolder::setSearch(const QString& text) {
    m_input.search = text;
    refresh();
}

}  // namespace velora
