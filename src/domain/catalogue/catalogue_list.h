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
// Two lists are equal when they hold equal items in the same order; shared
// items compare by address first.
class CatalogueList {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = CatalogueItem;
        using difference_type = std::ptrdiff_t;
        using pointer = const CatalogueItem*;
        using reference = const CatalogueItem&;

        const_iterator() = default;
        explicit const_iterator(std::vector<CatalogueItemPtr>::const_iterator it) : m_it(it) {}
        reference operator*() const { return **m_it; }
        pointer operator->() const { return m_it->get(); }
        reference operator[](difference_type n) const { return *m_it[n]; }
        const_iterator& operator++() {
            ++m_it;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_it++); }
        const_iterator& operator--() {
            --m_it;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_it--); }
        const_iterator& operator+=(difference_type n) {
            m_it += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            m_it -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
        friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
        friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.m_it - b.m_it;
        }
        friend bool operator==(const const_iterator&, const const_iterator&) = default;
        friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

    private:
        std::vector<CatalogueItemPtr>::const_iterator m_it;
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
    // Items with the prepared text of another list that holds the same texts
    // in the same places (shared, not copied).
    CatalogueList(std::vector<CatalogueItemPtr> items,
                  std::shared_ptr<const CatalogueSearchText> text);

    qsizetype size() const { return static_cast<qsizetype>(items().size()); }
    bool isEmpty() const { return size() == 0; }
    const CatalogueItem& operator[](qsizetype i) const {
        return *items()[static_cast<std::size_t>(i)];
    }
    const CatalogueItem& at(qsizetype i) const { return (*this)[i]; }
    const CatalogueItem& first() const { return (*this)[0]; }
    const CatalogueItem& front() const { return first(); }
    // A copy of the item at i, or a default item outside the list.
    CatalogueItem value(qsizetype i) const {
        return i >= 0 && i < size() ? (*this)[i] : CatalogueItem{};
    }
    const CatalogueItemPtr& shared(qsizetype i) const {
        return items()[static_cast<std::size_t>(i)];
    }
    const std::vector<CatalogueItemPtr>& pointers() const { return items(); }

    const_iterator begin() const { return const_iterator(items().begin()); }
    const_iterator end() const { return const_iterator(items().end()); }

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
        std::vector<CatalogueItemPtr> items;
        mutable std::once_flag prepared;
        mutable std::shared_ptr<const CatalogueSearchText> text;
    };
    const std::vector<CatalogueItemPtr>& items() const {
        static const std::vector<CatalogueItemPtr> none;
        return m_state ? m_state->items : none;
    }

    std::shared_ptr<const State> m_state;
};

}  // namespace velora
