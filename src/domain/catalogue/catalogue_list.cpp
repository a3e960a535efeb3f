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
            state->text = std::make_shared<const CatalogueSearchText>(std::move(text));
        m_state = std::move(state);
    }
}

CatalogueList::CatalogueList(std::vector<CatalogueItemPtr> items,
                             std::shared_ptr<const CatalogueSearchText> text) {
    if (!items.empty()) {
        auto state = std::make_shared<State>();
        state->items = std::move(items);
        if (text && text->size() == state->items.size())
            state->text = std::move(text);
        m_state = std::move(state);
    }
}

const CatalogueSearchText& CatalogueList::searchText() const {
    static const CatalogueSearchText none;
    if (!m_state)
        return none;
    return *sharedSearchText();
}

std::shared_ptr<const CatalogueSearchText> CatalogueList::sharedSearchText() const {
    if (!m_state)
        return std::make_shared<const CatalogueSearchText>();
    const State& state = *m_state;
    std::call_once(state.prepared, [&state] {
        if (state.text)
            return;
        auto text = std::make_shared<CatalogueSearchText>();
        // Room for typical names up front, so that the texts seldom move.
        text->index.reserve(static_cast<qsizetype>(state.items.size()) * 40);
        text->indexStarts.reserve(state.items.size() + 1);
        text->keyStarts.reserve(state.items.size() + 1);
        for (const CatalogueItemPtr& item : state.items)
            text->append(*item);
        state.text = std::move(text);
    });
    return state.text;
}

namespace {

// Lower-cases text[from..] in place as QString::toLower would, for the
// characters that need no table: ASCII and the Arabic block (which has no
// case). False, with the text unchanged past the ASCII letters already done,
// when another character comes up; `nul` tells whether a U+0000 was seen.
bool lowerPlainTail(QString& text, qsizetype from, bool& nul) {
    char16_t* at = reinterpret_cast<char16_t*>(text.data()) + from;
    char16_t* const end = reinterpret_cast<char16_t*>(text.data()) + text.size();
    for (; at != end; ++at) {
        const char16_t c = *at;
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                *at = static_cast<char16_t>(c + (u'a' - u'A'));
            else if (c == u'\0')
                nul = true;
        } else if (c < 0x0600 || c > 0x06FF) {
            return false;
        }
    }
    return true;
}

}  // namespace

void CatalogueSearchText::append(const CatalogueItem& item) {
    // What item.searchIndex() gives, folded straight into the text.
    const qsizetype from = index.size();
    index += item.name;
    index += QLatin1Char(' ');
    if (item.nameAr)
        index += *item.nameAr;
    index += QLatin1Char(' ');
    if (item.genericName)
        index += *item.genericName;
    index += QLatin1Char(' ');
    if (item.strength)
        index += *item.strength;
    bool nul = false;
    if (!lowerPlainTail(index, from, nul)) {
        // Lower-casing is per character: folding the item's whole part again
        // gives what folding its parts one by one would.
        const QString folded = QStringView(index).sliced(from).toString().toLower();
        index.truncate(from);
        index += folded;
        nul = folded.contains(QChar(kIndexEnd));
    }
    separable = separable && !nul;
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
