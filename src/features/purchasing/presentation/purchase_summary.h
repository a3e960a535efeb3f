#pragma once

#include "features/purchasing/application/purchase_summary_view.h"

#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velora {

class HoverButton;
class Ic;
class ModalNote;
class PageButton;
class ProviderContainer;
class PurchaseSummaryViewHolder;
class TextBlock;

// The card beside (or under) the purchase lines: the supplier and paper
// fields, the folding figures, the amount left on credit, the flags, the
// total, the first problem, the post button and the way to empty the list
// (asked first).
class PurchaseSummary : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseSummary(ProviderContainer& container, QWidget* parent = nullptr);

    PurchaseSummaryViewHolder* view() const { return m_view; }

private:
    void show(const PurchaseSummaryView& view);
    void askToClear();

    ProviderContainer& m_container;
    PurchaseSummaryViewHolder* m_view;
    TextBlock* m_city;
    HoverButton* m_foldHeader;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rows;
    // The figures and flags shown, and each figure's value: an edit that
    // changes only values sets those texts and builds nothing.
    QList<PurchaseSummaryRow> m_shownRows;
    QList<TextBlock*> m_rowValues;
    std::optional<QList<PurchaseSummaryFlag>> m_shownFlags;
    QWidget* m_credit;
    TextBlock* m_creditValue;
    QVBoxLayout* m_flags;
    TextBlock* m_total;
    QWidget* m_problemBox;
    TextBlock* m_problem;
    ModalNote* m_rightsNote;
    HoverButton* m_post;
    PageButton* m_clear;
};

// The note above the purchase lines for a person who may not receive
// deliveries; hidden otherwise.
class PurchaseRightsNote : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseRightsNote(ProviderContainer& container, QWidget* parent = nullptr);

private:
    PurchaseSummaryViewHolder* m_view;
};

}  // namespace velora
