#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "kit/layout/pos_layout.h"

class QGridLayout;

namespace velora {

class LayoutWatch;
class StatCard;

// The headline figures of a page. Wider than 640: separate cards, 4 to a row
// above 1180, else 2 when there are 4 cards or more and one per card for 1 to
// 3; gaps 12 above 900, else 9; 18 below. At 640 or less: a strip, one white
// rounded panel of compact cells (one per card below 4 cards, else 2 to a
// row) divided by thin lines, 14 below.
class StatGrid : public QWidget {
    Q_OBJECT
public:
    explicit StatGrid(QList<StatCard*> cards, QWidget* parent = nullptr);

    static int gridColumns(qreal width, int cards);
    static int stripColumns(int cards);
    bool isStrip() const { return m_strip; }
    int columns() const { return m_columns; }
    const QList<StatCard*>& cards() const { return m_cards; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(const PosLayout& layout);

    QList<StatCard*> m_cards;
    QGridLayout* m_grid;
    LayoutWatch* m_watch;
    bool m_strip = false;
    int m_columns = 1;
};

}  // namespace velora
