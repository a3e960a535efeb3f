#pragma once

#include <QStyledItemDelegate>

#include "kit/page/page_table_columns.h"

namespace velora {

class MaterialsModel;

// Paints a whole row of the materials list: one line of cells by the head's
// columns on wide layouts, a stacked card on phones.
class MaterialsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MaterialsDelegate(QObject* parent = nullptr);

    static PageTableColumns columns();
    void setPhone(bool phone) { m_phone = phone; }
    bool isPhone() const { return m_phone; }
    int rowHeight() const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    bool m_phone = false;
};

}  // namespace velora
