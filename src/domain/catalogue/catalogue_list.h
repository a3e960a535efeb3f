#pragma once

#include "domain/catalogue/catalogue_item.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace velora {

using CatalogueItemPtr = std::shared_ptr<const CatalogueItem>;

// The folded texts a search scans, laid end to end so that a search is one
// pass over each: every item's search index followed by kIndexEnd, and every
// item's alias keys, each key preceded by kKeyMark. Item i's part of a text
// runs from its start to the next item's (the start lists hold one entry more
// than there are items).
struct CatalogueSearchText {
    static constexpr char16_t kIndexEnd = u'\0';
    static constexpr char16_t kKeyMark = u'\x01';

    QString index;
    std::vector<qsizetype> indexStarts{0};
    QString keys;
    std::vector<qsizetype> keyStarts{0};
    // False once an item's own text holds one of the separators: a search
    // then tests item by item.
    bool separable = true;

    // Appends one item's texts, folded now or taken from another prepared text.
    void append(const CatalogueItem& item);
    void append(const CatalogueSearchText& from, std::size_t item) { append(from, item, 1); }
    // Appends the texts of `count` items of another text from `first` on.
    void append(const CatalogueSearchText& from, std::size_t first, std::size_t count);
    std::size_t size() const { return indexStarts.size() - 1; }
};

// An immutable list of catalogue items that shares its items: copying the list
// copies one pointer, and a list made from most of another's items (the live
// catalogue after a sale, a search result) holds the same items, not copies.
// The items are held in segments of a few hundred, so that a list made from
// another with a few items changed shares every segment it does not change
// (a sale copies one segment, not the whole list). Two lists are equal when
// they hold equal items in the same order; shared items compare by address
// first.
class CatalogueList {
public:
    // A run of items, never empty in a list, never changed once shared.
    struct Segment {
        std::vector<CatalogueItemPtr> items;
    };
    using SegmentPtr = std::shared_ptr<const Segment>;
    // The items of a segment a list cuts from a longer run.
    static constexpr std::size_t kSegmentSize = 512;

private:
    struct State;

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CatalogueItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const CatalogueItem*;
        using reference = const CatalogueItem&;

        const_iterator() = default;
        const_iterator(const State* state, qsizetype index) : m_state(state) { seek(index); }
        reference operator*() const { return *shared(); }
        pointer operator->() const { return shared().get(); }
        reference operator[](difference_type n) const { return *(*this + n); }
        // The shared pointer of the item.
        const CatalogueItemPtr& shared() const {
            return m_state->segments[m_segment]->items[static_cast<std::size_t>(m_offset)];
        }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator& operator--();
        const_iterator operator--(int) {
            const_iterator was = *this;
            --*this;
            return was;
        }
        const_iterator& operator+=(difference_type n) {
            seek(m_index + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            seek(m_index - n);
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.m_index - b.m_index;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.m_index == b.m_index;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.m_index <=> b.m_index;
        }

    private:
        void seek(qsizetype index);

        const State* m_state = nullptr;
        qsizetype m_index = 0;
        std::size_t m_segment = 0;
        qsizetype m_offset = 0;
    };
    using value_type = CatalogueItem;
    using size_type = qsizetype;

    CatalogueList() = default;
    CatalogueList(std::initializer_list<CatalogueItem> items);
    // Takes the items over (one allocation per item).
    CatalogueList(const QList<CatalogueItem>& items);  // NOLINT: converts like a list
    explicit CatalogueList(std::vector<CatalogueItemPtr> items);
    // Items with their search text already prepared (aligned with the items).
    CatalogueList(std::vector<CatalogueItemPtr> items, CatalogueSearchText text);
    // Segments (empty ones are left out), with the prepared text of another
    // list that holds the same texts in the same places (shared, not copied),
    // or none.
    CatalogueList(std::vector<SegmentPtr> segments,
                  std::shared_ptr<const CatalogueSearchText> text);

    qsizetype size() const { return m_state ? m_state->starts.back() : 0; }
    bool isEmpty() const { return size() == 0; }
    const CatalogueItem& operator[](qsizetype i) const { return *shared(i); }
    const CatalogueItem& at(qsizetype i) const { return (*this)[i]; }
    const CatalogueItem& first() const { return (*this)[0]; }
    const CatalogueItem& front() const { return first(); }
    // A copy of the item at i, or a default item outside the list.
    CatalogueItem value(qsizetype i) const {
        return i >= 0 && i < size() ? (*this)[i] : CatalogueItem{};
    }
    const CatalogueItemPtr& shared(qsizetype i) const;
    const std::vector<SegmentPtr>& segments() const {
        static const std::vector<SegmentPtr> none;
        return m_state ? m_state->segments : none;
    }
    // Calls f(index, shared pointer) for every item in order.
    template <class F>
    void forEachShared(F&& f) const {
        std::size_t index = 0;
        for (const SegmentPtr& segment : segments()) {
            for (const CatalogueItemPtr& item : segment->items)
                f(index++, item);
        }
    }

    const_iterator begin() const { return const_iterator(m_state.get(), 0); }
    const_iterator end() const { return const_iterator(m_state.get(), size()); }

    // A copy of every item.
    QList<CatalogueItem> toList() const;

    // The folded texts of the items, prepared on the first call (on any
    // thread, once per list: the items never change) and shared by every copy
    // of the list.
    const CatalogueSearchText& searchText() const;
    // The same, as a pointer that a list of the same texts may share.
    std::shared_ptr<const CatalogueSearchText> sharedSearchText() const;

    friend bool operator==(const CatalogueList& a, const CatalogueList& b);

private:
    struct State {
        std::vector<SegmentPtr> segments;
        // Where each segment begins, and the size of the list last.
        std::vector<qsizetype> starts{0};
        mutable std::once_flag prepared;
        mutable std::shared_ptr<const CatalogueSearchText> text;
    };

    std::shared_ptr<const State> m_state;
};

}  // namespace velora
