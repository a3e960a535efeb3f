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
    if (!items.empty()) {
        auto state = std::make_shared<State>();
        state->items = std::move(items);
        m_state = std::move(state);
    }
}

CatalogueList::CatalogueList(std::vector<CatalogueItemPtr> items, CatalogueSearchText text) {
    if (!items.empty()) {
        auto state = std::make_shared<State>();
        state->items = std::move(items);
        if (text.size() == state->items.size())
            state->text = std::move(text);
        m_state = std::move(state);
    }
}

const CatalogueSearchText& CatalogueList::searchText() const {
    static const CatalogueSearchText none;
    if (!m_state)
        return none;
    const State& state = *m_state;
    std::call_once(state.prepared, [&state] {
        if (state.text)
            return;
        CatalogueSearchText text;
        text.indexStarts.reserve(state.items.size() + 1);
        text.keyStarts.reserve(state.items.size() + 1);
        for (const CatalogueItemPtr& item : state.items)
            text.append(*item);
        state.text = std::move(text);
    });
    return *state.text;
}

void CatalogueSearchText::append(const CatalogueItem& item) {
    const QString folded = item.searchIndex();
    separable = separable && !folded.contains(QChar(kIndexEnd));
    index += folded;
    index += QChar(kIndexEnd);
    indexStarts.push_back(index.size());
    for (const QString& key : item.aliasKeys) {
        separable = separable && !key.contains(QChar(kKeyMark));
        keys += QChar(kKeyMark);
        keys += key;
    }
    keyStarts.push_back(keys.size());
}

void CatalogueSearchText::append(const CatalogueSearchText& from, std::size_t first,
                                 std::size_t count) {
    if (count == 0)
        return;
    separable = separable && from.separable;
    const auto copy = [first, count](QString& to, std::vector<qsizetype>& toStarts,
                                     const QString& text, const std::vector<qsizetype>& starts) {
        const qsizetype begin = starts[first];
        const qsizetype shift = to.size() - begin;
        to += QStringView(text).sliced(begin, starts[first + count] - begin);
        for (std::size_t i = first + 1; i <= first + count; ++i)
            toStarts.push_back(starts[i] + shift);
    };
    copy(index, indexStarts, from.index, from.indexStarts);
    copy(keys, keyStarts, from.keys, from.keyStarts);
}

QList<CatalogueItem> CatalogueList::toList() const {
    QList<CatalogueItem> out;
    out.reserve(size());
    for (const CatalogueItem& item : *this)
        out.append(item);
    return out;
}

bool operator==(const CatalogueList& a, const CatalogueList& b) {
    if (a.m_state == b.m_state)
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
