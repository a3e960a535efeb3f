#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "domain/catalogue/catalogue_list.h"
#include "features/catalogue/application/materials_sources.h"
#include "features/catalogue/application/materials_view.h"

namespace velora {

// The rows of the materials page: the visible catalogue items, by index into
// the list it was given. Cells are computed when the view asks for them, so
// a catalogue of any size costs one index per row, not one widget.
class MaterialsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { glyph, name, qty, status, price, value, recent, columnCount_ };

    explicit MaterialsModel(QObject* parent = nullptr);

    void setContent(CatalogueList items, std::vector<int> rows);
    void setRecent(RecentMovement movement);

    const CatalogueList& items() const { return m_items; }
    const std::vector<int>& rows() const { return m_rows; }
    const CatalogueItem& itemAt(int row) const { return m_items[m_rows[std::size_t(row)]]; }
    MovementTotals recentOf(const QString& productId) const;
    // "—" without movement, else empty (the cell is drawn with arrows).
    QString recentText(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    CatalogueList m_items;
    std::vector<int> m_rows;
    RecentMovement m_recent;
};

}  // namespace velora
