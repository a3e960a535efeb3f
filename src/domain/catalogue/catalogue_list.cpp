/*
 * Builds and walks the shared, immutable list of catalogue items and prepares the folded text that
 * searches scan. The constructors that take items cut them into segments and end in the one that
 * takes segments, which records where each segment begins. Iterators use those starts to turn an
 * index into a segment and an offset. The search text is either handed over at construction or
 * folded on the first request, once for all copies of the list, since they share one state.
 */
#include "domain/catalogue/catalogue_list.h"

#include <algorithm>
#include <iterator>

namespace velora {

namespace {

// Each item is copied once into an allocation of its own; from then on lists pass only pointers to
// it.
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

namespace {

// Cuts a run of items into segments of the usual size.
std::vector<CatalogueList::SegmentPtr> cut(std::vector<CatalogueItemPtr> items) {
    std::vector<CatalogueList::SegmentPtr> segments;
    // A run that fits one segment is taken over whole, and an empty run gives no segment at all.
    if (items.size() <= CatalogueList::kSegmentSize) {
        if (!items.empty())
            segments.push_back(std::make_shared<const CatalogueList::Segment>(
                CatalogueList::Segment{std::move(items)}));
        return segments;
    }
    segments.reserve(items.size() / CatalogueList::kSegmentSize + 1);
    // 1200 items give the ranges 0 to 512, 512 to 1024 and 1024 to 1200.
    for (std::size_t from = 0; from < items.size(); from += CatalogueList::kSegmentSize) {
        const std::size_t to = std::min(items.size(), from + CatalogueList::kSegmentSize);
        CatalogueList::Segment segment;
        segment.items.assign(
            std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(from)),
            std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(to)));
        segments.push_back(std::make_shared<const CatalogueList::Segment>(std::move(segment)));
    }
    return segments;
}

}  // namespace

CatalogueList::CatalogueList(std::vector<CatalogueItemPtr> items)
    : CatalogueList(cut(std::move(items)), nullptr) {}

CatalogueList::CatalogueList(std::vector<CatalogueItemPtr> items, CatalogueSearchText text)
    : CatalogueList(cut(std::move(items)),
                    std::make_shared<const CatalogueSearchText>(std::move(text))) {}

// All construction from items ends here. The state is filled while still private to this call and
// is const once it is stored in m_state.
CatalogueList::CatalogueList(std::vector<SegmentPtr> segments,
                             std::shared_ptr<const CatalogueSearchText> text) {
    auto state = std::make_shared<State>();
    state->segments.reserve(segments.size());
    state->starts.reserve(segments.size() + 1);
    for (SegmentPtr& segment : segments) {
        // Empty segments must go: the iterator steps from one segment straight to the first or
        // last item of the next and would read outside an empty one.
        if (!segment || segment->items.empty())
            continue;
        // Segments of 512, 512 and 176 items give the starts 0, 512, 1024 and 1200, so the last
        // entry is the size of the list.
        state->starts.push_back(state->starts.back() +
                                static_cast<qsizetype>(segment->items.size()));
        state->segments.push_back(std::move(segment));
    }
    // An empty list keeps a null state, which size(), segments(), seek() and the search text test
    // for.
    if (state->segments.empty())
        return;
    // A text for another number of items is dropped, and one is folded on demand instead. Only the
    // count is compared, so the caller must see to it that the texts stand in the order of the
    // items.
    if (text && text->size() == static_cast<std::size_t>(state->starts.back()))
        state->text = std::move(text);
    m_state = std::move(state);
}

// Finds the segment by binary search. The index must lie inside the list; value() is the accessor
// that checks it.
const CatalogueItemPtr& CatalogueList::shared(qsizetype i) const {
    return (begin() + i).shared();
}

void CatalogueList::const_iterator::seek(qsizetype index) {
    m_index = index;
    if (!m_state) {
        m_segment = 0;
        m_offset = 0;
        return;
    }
    const auto& starts = m_state->starts;
    // The last segment that begins at or before the index; the end is one
    // past the last segment.
    const auto after = std::upper_bound(starts.begin(), starts.end(), index);
    // With starts 0, 512, 1024 and 1200, index 600 finds 1024 at place 2, so it lies in segment 1
    // at offset 88.
    m_segment = static_cast<std::size_t>(after - starts.begin()) - 1;
    // Reached by the end index, and by a negative one, whose segment number wraps round to a huge
    // value.
    if (m_segment >= m_state->segments.size()) {
        m_segment = m_state->segments.size();
        m_offset = 0;
        return;
    }
    m_offset = index - starts[m_segment];
}

// Steps without the binary search of seek(). Past the last item it arrives at the segment count
// with offset 0, the same position that seek() gives the end. It must not be called on the end
// itself.
CatalogueList::const_iterator& CatalogueList::const_iterator::operator++() {
    ++m_index;
    if (++m_offset == static_cast<qsizetype>(m_state->segments[m_segment]->items.size())) {
        ++m_segment;
        m_offset = 0;
    }
    return *this;
}

CatalogueList::const_iterator& CatalogueList::const_iterator::operator--() {
    --m_index;
    // From the end this steps back to the last item of the last segment, which exists because no
    // segment is empty.
    if (m_offset == 0) {
        --m_segment;
        m_offset = static_cast<qsizetype>(m_state->segments[m_segment]->items.size()) - 1;
    } else {
        --m_offset;
    }
    return *this;
}

// The reference stays good as long as some copy of the list holds the state, which owns the text.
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
    // Threads that arrive together wait for the first one to finish. The text is set only at
    // construction or inside this call, so reading it afterwards needs no lock.
    std::call_once(state.prepared, [&state] {
        if (state.text)
            return;
        auto text = std::make_shared<CatalogueSearchText>();
        // Room for typical names up front, so that the texts seldom move.
        text->index.reserve(state.starts.back() * 40);
        const auto count = static_cast<std::size_t>(state.starts.back());
        text->indexStarts.reserve(count + 1);
        text->keyStarts.reserve(count + 1);
        for (const SegmentPtr& segment : state.segments) {
            for (const CatalogueItemPtr& item : segment->items)
                text->append(*item);
        }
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
    // The non-const data() makes the buffer this string's own before it is changed in place.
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
        // Looked for again because the scan may have stopped before it reached a U+0000.
        nul = folded.contains(QChar(kIndexEnd));
    }
    separable = separable && !nul;
    index += QChar(kIndexEnd);
    // A lone name "Abc" becomes "abc", three spaces and the end mark, 7 characters, so the first
    // item ends at 7.
    indexStarts.push_back(index.size());
    for (const QString& key : item.aliasKeys) {
        separable = separable && !key.contains(QChar(kKeyMark));
        // The mark stands before each key, so a search for the mark and a text finds only keys
        // that begin with it. An item without keys adds nothing and repeats the previous start.
        keys += QChar(kKeyMark);
        keys += key;
    }
    keyStarts.push_back(keys.size());
}

// Copies the texts of a run of items without folding them again. The range must lie within `from`,
// whose start lists are read up to first + count.
void CatalogueSearchText::append(const CatalogueSearchText& from, std::size_t first,
                                 std::size_t count) {
    if (count == 0)
        return;
    separable = separable && from.separable;
    const auto copy = [first, count](QString& to, std::vector<qsizetype>& toStarts,
                                     const QString& text, const std::vector<qsizetype>& starts) {
        const qsizetype begin = starts[first];
        // The distance each start moves: a run that began at 100 and is added to a text of 250
        // characters moves by 150, so an item end at 130 becomes 280.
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
    // Copies of one list share their state and are equal without a walk, as are two empty lists,
    // whose states are both null.
    if (a.m_state == b.m_state)
        return true;
    if (a.size() != b.size())
        return false;
    // One end test serves both iterators because the sizes are equal. The lists may be cut into
    // segments differently, since items are compared by position.
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (x.shared() != y.shared() && !(*x == *y))
            return false;
    }
    return true;
}

}  // namespace velora
