#pragma once

#include <QWidget>

#include "kit/catalogue/picker_item.h"

namespace velora {

// A picker item's stock: the count in bold figures over the level's word, on
// the level's colours; at least 46 wide when compact, 52 otherwise.
class StockChip : public QWidget {
    Q_OBJECT
public:
    StockChip(const PickerItem& item, bool compact, QWidget* parent = nullptr);
    QString count() const { return m_count; }
    QString word() const { return m_word; }
    StockLevel level() const { return m_level; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_count;
    QString m_word;
    StockLevel m_level;
    bool m_compact;
};

}  // namespace velora
