/*
 * Arranges stat cards in a form that follows the layout width: separate cards on wide pages, one
 * shared panel of cells on narrow ones. Each layout change reruns rebuild(), which picks the
 * columns, refills the grid and switches the cards' form. Painting then draws the panel and its
 * dividers from the positions the layout gave the cells, beneath the cards, which as cells draw no
 * box of their own.
 */
#include "kit/page/stat_grid.h"

#include <QGridLayout>
#include <QPainter>

#include "kit/page/layout_watch_p.h"
#include "kit/page/page_paint_p.h"
#include "kit/page/stat_card.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

const QColor& kStripLine = Roles::stripLine;
const QColor& kRowLine = Roles::stripRowLine;
constexpr qreal kStripRadius = 24;

QList<BoxShadow> stripShadow() {
    return {BoxShadow{Roles::stripShadow, QPointF(0, 4), 14, 0}};
}

}  // namespace

int StatGrid::gridColumns(qreal width, int cards) {
    if (width > 1180) {
        return 4;
    }
    // At least 1 even without cards, since rebuild() divides by the column count.
    return cards >= 4 ? 2 : std::max(1, cards);
}

int StatGrid::stripColumns(int cards) {
    return cards < 4 ? std::max(1, cards) : 2;
}

StatGrid::StatGrid(QList<StatCard*> cards, QWidget* parent)
    : QWidget(parent), m_cards(std::move(cards)) {
    setObjectName(QStringLiteral("statGrid"));
    m_grid = new QGridLayout(this);
    for (StatCard* c : m_cards) {
        c->setParent(this);
        // Ignored widths let the equal column stretches split the row evenly, whatever the cards'
        // hints.
        c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { rebuild(layout); });
    rebuild(m_watch->layout());
}

void StatGrid::rebuild(const PosLayout& layout) {
    const qreal w = layout.width();
    m_strip = w <= 640;
    const int n = static_cast<int>(m_cards.size());
    m_columns = m_strip ? stripColumns(n) : gridColumns(w, n);
    // takeAt() hands over the layout item, not the card, so deleting it leaves the card alive to
    // be added again.
    while (m_grid->count() > 0) {
        delete m_grid->takeAt(0);
    }
    // The grid keeps the stretch of columns no longer used; going from 4 columns to 2 without
    // zeroing the rest would leave empty ones taking width.
    for (int c = 0; c < 8; ++c) {
        m_grid->setColumnStretch(c, c < m_columns ? 1 : 0);
    }
    const qreal room = dp(shadowExtent(stripShadow().first()));
    if (m_strip) {
        m_grid->setSpacing(0);
        // Room for the shadow at the sides; the strip's 14 below holds it.
        m_grid->setContentsMargins(static_cast<int>(room), dpi(6), static_cast<int>(room),
                                   dpi(6 + 14));
    } else {
        const int g = dpi(w > 900 ? 12 : 9);
        m_grid->setSpacing(g);
        m_grid->setContentsMargins(0, 0, 0, dpi(18));
    }
    for (int i = 0; i < n; ++i) {
        m_cards[i]->setCell(m_strip);
        m_grid->addWidget(m_cards[i], i / m_columns, i % m_columns);
    }
    update();
}

void StatGrid::paintEvent(QPaintEvent*) {
    if (!m_strip || m_cards.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMargins m = m_grid->contentsMargins();
    // Of the 20 bottom margin, 14 stays outside the panel for the shadow and 6 inside it.
    const QRectF frame = QRectF(rect()).adjusted(m.left(), 0, -m.right(), -dp(14));
    paintShadows(painter, frame, dp(kStripRadius), stripShadow());
    paintRoundedBox(painter, frame, dp(kStripRadius), T::white, kStripLine);
    for (int i = 0; i < m_cards.size(); ++i) {
        const QRect cell = m_cards[i]->geometry();
        const int col = i % m_columns;
        // Between two filled neighbours of a row: the next cell holds a card.
        if (col < m_columns - 1 && i + 1 < m_cards.size()) {
            // QRect::right() is left + width - 1, so a cell at 20 that is 100 wide ends at 120
            // after the + 1.
            const qreal x = layoutDirection() == Qt::RightToLeft ? cell.left() : cell.right() + 1;
            painter.fillRect(QRectF(x, cell.top() + dp(16), 1, cell.height() - 2 * dp(16)),
                             kStripLine);
        }
        if (i >= m_columns) {
            painter.fillRect(QRectF(cell.left(), cell.top(), cell.width(), 1), kRowLine);
        }
    }
}

}  // namespace velora
