/*
 * Stacks an icon tile, a title and, when given, a message and a button in one centred column. The
 * parts are created without a parent, and the column hands them to the block as they are added.
 * Everything is built once in the constructor, and the sizes are converted to pixels there.
 */
#include "kit/page/page_empty.h"

#include <QPainter>
#include <QVBoxLayout>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/text/text_block.h"

namespace velora {

namespace {

// The 64 tile holding the icon.
class EmptyTile : public QWidget {
public:
    explicit EmptyTile(PosIcon icon) : m_icon(icon) {
        setObjectName(QStringLiteral("pageEmptyTile"));
        // The size is fixed when the tile is made, while the radius and the icon's side are
        // converted at each paint.
        setFixedSize(dpSize(64, 64));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintRoundedBox(painter, QRectF(rect()), dp(18), T::hoverTint);
        const qreal side = dp(26);
        Ic::paint(painter,
                  QRectF(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side)),
                  m_icon, T::brand);
    }

private:
    PosIcon m_icon;
};

}  // namespace

PageEmpty::PageEmpty(PosIcon icon, QString title, QString message,
                     std::optional<PageButtonOptions> action, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pageEmpty"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(dpMargins(20, 56, 20, 56));
    column->setSpacing(0);
    // The alignment keeps the tile at its own size in the middle of the column. The texts below
    // are added without one, so they get the full width and centre their lines themselves.
    column->addWidget(new EmptyTile(icon), 0, Qt::AlignHCenter);
    column->addSpacing(dpi(14));
    auto* t = new TextBlock(std::move(title), AppText::sans(15).withWeight(700));
    t->setObjectName(QStringLiteral("pageEmptyTitle"));
    t->setAlign(TextBlock::Align::center);
    column->addWidget(t);
    // The gap belongs to the message, so an empty message leaves no space behind. The button's gap
    // below works the same way.
    if (!message.isEmpty()) {
        column->addSpacing(dpi(4));
        auto* m = new TextBlock(std::move(message), AppText::sans(13).withColor(T::muted));
        m->setObjectName(QStringLiteral("pageEmptyMessage"));
        m->setAlign(TextBlock::Align::center);
        column->addWidget(m);
    }
    if (action) {
        column->addSpacing(dpi(20));
        column->addWidget(new PageButton(*action), 0, Qt::AlignHCenter);
    }
}

}  // namespace velora
