/*
 * Paints a full page with a soft glow at its top and lays out one centred card on it. The
 * constructor builds the widget tree once and leaves most sizes to applyScale, which runs again on
 * each resize and display scale change. The card's painted box is smaller than its widget, so the
 * insets in Card::paintEvent and the margins in applyScale must be changed together.
 */
#include "features/gate/presentation/blocking_card.h"

#include "app/kit/auth/auth_scaffold.h"
#include "app/kit/ic.h"
#include "app/kit/scale_hook.h"
#include "app/kit/text_block.h"
#include "app/theme/app_text.h"
#include "app/theme/display_scale.h"
#include "app/theme/shadow_painter.h"
#include "app/theme/tokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora::gate {

namespace {

constexpr qreal kCardWidth = 420;
constexpr qreal kTextWidth = 330;

QColor tileFill(BlockingTone tone) {
    switch (tone) {
        case BlockingTone::info:
            return T::hoverTint;
        case BlockingTone::blocked:
            return T::orangeSoft;
        case BlockingTone::danger:
            return T::noteDangerFill;
    }
    // Reached only by a value outside the enumerators, which then gets the info colours, as in
    // tileInk.
    return T::hoverTint;
}

QColor tileInk(BlockingTone tone) {
    switch (tone) {
        case BlockingTone::info:
            return T::brand;
        case BlockingTone::blocked:
            return T::orangeDeep;
        case BlockingTone::danger:
            return T::danger;
    }
    return T::brand;
}

class Tile : public QWidget {
public:
    Tile(PosIcon icon, BlockingTone tone, QWidget* parent)
        : QWidget(parent), m_fill(tileFill(tone)) {
        setObjectName(QStringLiteral("blockingCardTile"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Ic(icon, 28, tileInk(tone), this), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), dp(18), dp(18));
        painter.fillPath(path, m_fill);
    }

private:
    QColor m_fill;
};

}  // namespace

class BlockingCard::Card : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("blockingCardBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal inset = dp(26);
        // Leaves the shadow more room below than above: with an inset of 26 the box starts 13 from
        // the top and ends 39 from the bottom.
        const QRectF box = QRectF(rect()).adjusted(inset, inset / 2, -inset, -inset * 1.5);
        paintShadows(painter, box, dp(22), T::lift(T::shadowBase, 34, 0x17, 12));
        QPainterPath path;
        // Half a pixel in, because the one-pixel border is centred on the path and would otherwise
        // spread over two pixel rows.
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), dp(22), dp(22));
        painter.fillPath(path, T::white);
        painter.setPen(QPen(T::line, 1));
        painter.drawPath(path);
    }
};

BlockingCard::BlockingCard(QString title, QString text, PosIcon icon, BlockingTone tone,
                           QWidget* action, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_text(std::move(text)) {
    setObjectName(QStringLiteral("blockingCard"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content fills the viewport when there is room, which lets the stretches centre the card,
    // and scrolls once the card is taller than the page.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);

    m_scrollContent = new QWidget;
    m_scrollContent->setAutoFillBackground(false);
    auto* page = new QVBoxLayout(m_scrollContent);
    page->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_card = new Card(m_scrollContent);
    row->addWidget(m_card);
    row->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);
    scroll->setWidget(m_scrollContent);

    auto* column = new QVBoxLayout(m_card);
    column->setSpacing(0);
    m_tile = new Tile(icon, tone, m_card);
    column->addWidget(m_tile, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    // Reads m_title because the title parameter was moved from in the initialiser list; the same
    // holds for m_text below.
    auto* heading =
        new TextBlock(m_title, AppText::sans(18).withWeight(800).withColor(T::ink), m_card);
    heading->setObjectName(QStringLiteral("blockingCardTitle"));
    heading->setAlign(TextBlock::Align::center);
    column->addWidget(heading);
    column->addSpacing(8);
    auto* body =
        new TextBlock(m_text, AppText::sans(13).withColor(T::muted).withLineHeight(1.7), m_card);
    body->setObjectName(QStringLiteral("blockingCardText"));
    body->setAlign(TextBlock::Align::center);
    m_textBlock = body;
    column->addWidget(body, 0, Qt::AlignHCenter);
    if (action) {
        column->addSpacing(18);
        // The card becomes the action's parent and so deletes it with itself.
        action->setParent(m_card);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    onDisplayScale(this, [this] { applyScale(); });
}

void BlockingCard::applyScale() {
    // Dividing by dp(1) turns the height back into unscaled units: 900 pixels at a dp(1) of 1.5
    // count as 600.
    const bool compact = AuthScaffold::isCompact(AuthScaffold::tier(height() / dp(1)));
    const int margin = dpi(compact ? 14 : 24);
    m_scrollContent->layout()->setContentsMargins(margin, margin, margin, margin);
    // The painted card sits inside the widget with room for its shadow.
    const int inset = dpi(26);
    // The padding is added to the painted box's own insets: at scale 1 the sides get 26 + 28 = 54,
    // the top 13 + 30 = 43 and the bottom 39 + 26 = 65.
    m_card->layout()->setContentsMargins(inset + dpi(28), inset / 2 + dpi(30), inset + dpi(28),
                                         inset * 3 / 2 + dpi(26));
    const int tile = dpi(compact ? 54 : 64);
    m_tile->setFixedSize(tile, tile);
    // At scale 1 a wide page gives 420 + 52 = 472; a page 400 wide with a margin of 24 gives 352,
    // and the text then gets 352 - 108 = 244 instead of 330.
    const int card = std::min(dpi(kCardWidth) + 2 * inset, std::max(0, width() - 2 * margin));
    m_card->setFixedWidth(card);
    m_textBlock->setFixedWidth(std::min(dpi(kTextWidth), card - 2 * (inset + dpi(28))));
}

void BlockingCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyScale();
}

void BlockingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), T::page);
    const QPointF centre(width() / 2.0, -dp(120));
    // The centre lies above the top edge, so only the lower part of the glow shows: at scale 1 a
    // page 1000 wide has a radius of 550, which ends 430 below the top.
    const qreal radius = std::max<qreal>(width() * 0.55, dp(420));
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, T::withAlpha(T::hoverTint, 0xFF));
    glow.setColorAt(0.45, T::withAlpha(T::hoverTint, 0x99));
    glow.setColorAt(1, T::withAlpha(T::hoverTint, 0));
    painter.fillRect(rect(), glow);
}

}  // namespace velora::gate
