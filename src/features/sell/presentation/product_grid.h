#pragma once

#include "domain/catalogue/catalogue_list.h"
#include "features/sell/application/sell_page_view.h"
#include "features/sell/presentation/product_card.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QHash>
#include <QMarginsF>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <functional>

namespace velora {

// The products of the sell page by index into the visible list, with the
// ids of the active bill. Rows cost nothing until the view paints them.
class ProductGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kIdRole = Qt::UserRole + 1;

    explicit ProductGridModel(QObject* parent = nullptr);

    // A new list resets the rows; the same list with another bill only
    // repaints.
    void setContent(const CatalogueList& items, const QSet<QString>& inBill);
    const CatalogueList& items() const { return m_items; }
    const CatalogueItem& itemAt(int row) const { return m_items[row]; }
    bool inBill(int row) const { return m_inBill.contains(m_items[row].id); }
    // The row of a product, -1 when it is not shown.
    int rowOf(const QString& productId) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    CatalogueList m_items;
    QSet<QString> m_inBill;
    mutable QHash<QString, int> m_rows;  // built on first use after a reset
};

// Paints one product in the form the view asks for.
class ProductCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Fed by the view before each paint.
    struct Paint {
        ProductCardForm form = ProductCardForm::tile;
        ProductCardMetrics metrics;
        QDate today;
        bool hovered = false;
        bool pressed = false;
        qreal lift = 0;
    };

    explicit ProductCardDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void setPaint(const Paint& paint) { m_paint = paint; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    Paint m_paint;
};

// The lazy grid (or list) of the sell page: tiles laid out by the
// minimum-extent rule, rows 8 apart, inside the layout's content padding.
// Only what is in view is painted; tiles are found again by product id when
// the list changes (the current tile and the hovered one keep their
// product). Enter, Return and Space on the current tile and a click tap it;
// the arrows move by tile.
class ProductGridView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit ProductGridView(QWidget* parent = nullptr);

    void setContent(const CatalogueList& items, const QSet<QString>& inBill);
    // Grid or list, with the form of the rows and the grid's measures.
    void setShape(bool grid, ProductCardForm rowForm, const ProductGridMetrics& metrics,
                  const QMarginsF& padding);
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    void setOnTap(std::function<void(const CatalogueItem&)> onTap) { m_onTap = std::move(onTap); }

    ProductGridModel* productModel() const { return m_model; }
    ProductCardForm form() const { return m_grid ? ProductCardForm::tile : m_rowForm; }
    int columns() const;
    // The hover text under a viewport point (a badge's), empty elsewhere.
    QString tipAt(const QPoint& point) const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    MinExtentGridDelegate grid() const;
    QRectF itemRect(int row) const;
    qreal contentWidth() const;
    qreal contentHeight() const;
    // From the top of one line of tiles (or one row) to the next.
    qreal lineStride() const;
    void setHovered(int row);
    void tap(int row);
    ProductCardMetrics cardMetrics() const;

    ProductGridModel* m_model;
    ProductCardDelegate* m_delegate;
    bool m_grid = true;
    ProductCardForm m_rowForm = ProductCardForm::row;
    ProductGridMetrics m_metrics;
    QMarginsF m_padding;
    std::function<QDate()> m_today;
    std::function<void(const CatalogueItem&)> m_onTap;
    QString m_hoveredId;
    int m_pressedRow = -1;
    QVariantAnimation m_lift;
};

}  // namespace velora
