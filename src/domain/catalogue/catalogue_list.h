#pragma once

#include "domain/catalogue/catalogue_item.h"

#include <QList>

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace velora {

using CatalogueItemPtr = std::shared_ptr<const CatalogueItem>;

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

    qsizetype size() const { return m_items ? static_cast<qsizetype>(m_items->size()) : 0; }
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

    friend bool operator==(const CatalogueList& a, const CatalogueList& b);

private:
    const std::vector<CatalogueItemPtr>& items() const;

    std::shared_ptr<const std::vector<CatalogueItemPtr>> m_items;
};

}  // namespace velora
