/*
 * Serves the materials table from a catalogue list, the row numbers to show from it, and recent
 * movement looked up by product id. New content resets the whole model, while new movement
 * repaints just its own column. The texts from data() mirror what the delegate paints from the
 * items themselves.
 */
#include "features/catalogue/presentation/materials_model.h"

#include "domain/catalogue/form_catalogue.h"
#include "domain/common/iqd.h"

namespace velora {

MaterialsModel::MaterialsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Items and rows are swapped inside one reset, so a row number is not read against the wrong list.
// Each number must be a valid position in the items, as itemAt doesn't check.
void MaterialsModel::setContent(CatalogueList items, std::vector<int> rows) {
    beginResetModel();
    m_items = std::move(items);
    m_rows = std::move(rows);
    endResetModel();
}

void MaterialsModel::setRecent(RecentMovement movement) {
    m_recent = std::move(movement);
    // With no rows the last index would be row -1, so nothing is announced.
    if (!m_rows.empty())
        emit dataChanged(index(0, static_cast<int>(recent)),
                         index(rowCount() - 1, static_cast<int>(recent)));
}

MovementTotals MaterialsModel::recentOf(const QString& productId) const {
    return m_recent.value(productId);
}

QString MaterialsModel::recentText(int row) const {
    const MovementTotals t = recentOf(itemAt(row).id);
    return t.inUnits == 0 && t.outUnits == 0 ? QStringLiteral("—") : QString();
}

int MaterialsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no cell has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MaterialsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant MaterialsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole)
        return {};
    const CatalogueItem& item = itemAt(index.row());
    switch (index.column()) {
        case name:
            return item.name;
        case qty:
            return item.pack().formatShort(item.qtyOnHand);
        case status:
            return stock_level::label(item.stockLevel);
        case price:
            return Iqd::format(item.defaultPriceIqd);
        case value:
            return Iqd::format(stockValueOf(item));
        case recent: {
            const MovementTotals t = recentOf(item.id);
            if (t.inUnits == 0 && t.outUnits == 0)
                return QStringLiteral("—");
            // Both figures are filled in by one arg() call.
            return QStringLiteral("↑%1 ↓%2").arg(Iqd::format(t.inUnits), Iqd::format(t.outUnits));
        }
        default:
            break;
    }
    return {};
}

}  // namespace velora
