#include "domain/catalogue/catalogue_list.h"

namespace velora {

namespace {

std::vector<CatalogueItemPtr> shareAll(auto begin, auto end) {
    std::vector<CatalogueItemPtr> out;
    out.reserve(static_cast<std::size_t>(std::distance(begin, end)));
    for (auto it = begin; it != end; ++it)
        out.push_back(std::make_shared<const CatalogueItem>(*it));
    return out;
}

}  // namespace

CatalogueList::CatalogueList(std::initializer_list<CatalogueItem> items)
    : CatalogueList(shareAll(items.begin(), items.end())) {}

CatalogueList::CatalogueList(const QList<CatalogueItem>& items)
    : CatalogueList(shareAll(items.begin(), items.end())) {}

CatalogueList::CatalogueList(std::vector<CatalogueItemPtr> items) {
    if (!items.empty())
        m_items = std::make_shared<const std::vector<CatalogueItemPtr>>(std::move(items));
}

const std::vector<CatalogueItemPtr>& CatalogueList::items() const {
    static const std::vector<CatalogueItemPtr> none;
    return m_items ? *m_items : none;
}

QList<CatalogueItem> CatalogueList::toList() const {
    QList<CatalogueItem> out;
    out.reserve(size());
    for (const CatalogueItem& item : *this)
        out.append(item);
    return out;
}

bool operator==(const CatalogueList& a, const CatalogueList& b) {
    if (a.m_items == b.m_items)
        return true;
    const auto& x = a.items();
    const auto& y = b.items();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i] && !(*x[i] == *y[i]))
            return false;
    }
    return true;
}

}  // namespace velora
