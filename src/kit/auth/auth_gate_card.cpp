/*
 * Builds a white message card and a full page that centres such a card in a scroll area. The page
 * turns its own size into a compact flag and a width limit and passes both down; the card answers
 * by recomputing its margins, tile size and fixed widths in one place. Painting uses the same
 * shadow inset as the margins, so the two must change together. A change of display scale runs the
 * same sizing again on both levels.
 */
#include "kit/auth/auth_gate_card.h"
#include "kit/layout/clear_scroll_area.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/auth/auth_button.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

// Room for the shadow around the painted card: half at the top, one and a
// half at the bottom, where the shadow falls.
constexpr qreal kInset = 26;
// Paddings between the painted card's edge and its column; apply adds them to the shadow inset.
constexpr qreal kPadSide = 28;
constexpr qreal kPadTop = 30;
constexpr qreal kPadBottom = 26;

class Tile : public QWidget {
public:
    Tile(PosIcon icon, Tone tone, QWidget* parent)
        : QWidget(parent), m_fill(GateCard::tileFill(tone)) {
        setObjectName(QStringLiteral("gateCardTile"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* ic = new Ic(icon, 28, GateCard::tileInk(tone), this);
        ic->setObjectName(QStringLiteral("gateCardIcon"));
        layout->addWidget(ic, 0, Qt::AlignCenter);
    }

protected:
    // The corners are scaled at paint time, so a new display scale leaves no stored radius to
    // update.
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

QColor GateCard::tileFill(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return T::hoverTint;
        case Tone::warn:
            return T::orangeSoft;
        case Tone::danger:
            return T::noteDangerFill;
        // These tones share the accent's tint. tileInk groups the tones the same way, so a tone
        // moved in one switch has to move in the other, or its icon would stand on another tone's
        // fill.
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return T::hoverTint;
}

QColor GateCard::tileInk(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return T::brand;
        case Tone::warn:
            return T::orangeDeep;
        case Tone::danger:
            return T::danger;
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return T::brand;
}

GateCard::GateCard(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("gateCard"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    m_tile = new Tile(m_options.icon, m_options.tone, this);
    column->addWidget(m_tile, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* heading =
        new TextBlock(m_options.title, AppText::sans(18).withWeight(800).withColor(T::ink), this);
    heading->setObjectName(QStringLiteral("gateCardTitle"));
    heading->setAlign(TextBlock::Align::center);
    column->addWidget(heading);
    column->addSpacing(8);
    m_textBlock = new TextBlock(m_options.text,
                                AppText::sans(13).withColor(T::muted).withLineHeight(1.7), this);
    m_textBlock->setObjectName(QStringLiteral("gateCardText"));
    m_textBlock->setAlign(TextBlock::Align::center);
    column->addWidget(m_textBlock, 0, Qt::AlignHCenter);
    // Without a button its gap is left out too, and m_button stays null, which apply checks before
    // it sets a width.
    if (m_options.primary) {
        column->addSpacing(20);
        m_options.primary->setParent(this);
        m_button = m_options.primary;
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    if (m_options.extra) {
        column->addSpacing(18);
        m_options.extra->setParent(this);
        column->addWidget(m_options.extra, 0, Qt::AlignHCenter);
    }
    // Hooked up after the children are made, because apply uses the tile, the text block and the
    // button.
    onDisplayScale(this, [this] { apply(); });
}

void GateCard::setCompact(bool compact) {
    if (m_compact != compact) {
        m_compact = compact;
        apply();
    }
}

// The page calls this on each of its resizes, so an unchanged limit returns before any sizing is
// done.
void GateCard::setAvailableWidth(int width) {
    if (m_available != width) {
        m_available = width;
        apply();
    }
}

void GateCard::apply() {
    const int inset = dpi(kInset);
    // At a scale of 1 the inset is 26, which gives 26 + 28 = 54 at the sides, 13 + 30 = 43 at the
    // top and 39 + 26 = 65 at the bottom.
    layout()->setContentsMargins(inset + dpi(kPadSide), inset / 2 + dpi(kPadTop),
                                 inset + dpi(kPadSide), inset * 3 / 2 + dpi(kPadBottom));
    const int tile = dpi(m_compact ? 54 : 64);
    m_tile->setFixedSize(tile, tile);
    int card = dpi(kWidth) + 2 * inset;
    // A limit of 0 counts as none, and the widget keeps its full 420 + 52 = 472. With 372
    // available at a scale of 1, inner is 372 - 108 = 264, so the text narrows from 330 to 264
    // while the button keeps its 240.
    if (m_available > 0) {
        card = std::min(card, m_available);
    }
    setFixedWidth(card);
    const int inner = std::max(0, card - 2 * (inset + dpi(kPadSide)));
    m_textBlock->setFixedWidth(std::min(dpi(kTextWidth), inner));
    if (m_button) {
        m_button->setFixedWidth(std::min(dpi(kButtonWidth), inner));
    }
}

// Takes off the inset in the same shares as apply. At a scale of 1 a widget 472 wide gives a card
// from x 26 to 446, the 420 of kWidth.
QRectF GateCard::cardRect() const {
    const qreal inset = dp(kInset);
    return QRectF(rect()).adjusted(inset, inset / 2, -inset, -inset * 1.5);
}

void GateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = cardRect();
    paintShadows(painter, box, dp(22), T::lift(T::shadowBase, 34, 0x17, 12));
    QPainterPath path;
    // Moved in by half a pixel, so the one pixel border falls on whole pixels instead of being
    // smeared over two.
    path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), dp(22), dp(22));
    painter.fillPath(path, T::white);
    painter.setPen(QPen(T::line, 1));
    painter.drawPath(path);
}

AuthGateCard::AuthGateCard(QString title, QString text, PosIcon icon, Tone tone, QWidget* action,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("authGateCard"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = clearScrollArea(this, QStringLiteral("authGateScroll"));
    outer->addWidget(scroll);

    // Made without a parent; setWidget below hands it to the scroll area, which owns it from then
    // on.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("authGateContent"));
    auto* page = new QVBoxLayout(m_content);
    page->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    GateCard::Options options;
    options.title = std::move(title);
    options.text = std::move(text);
    options.icon = icon;
    options.tone = tone;
    options.extra = action;
    m_card = new GateCard(std::move(options), m_content);
    row->addWidget(m_card);
    row->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);
    scroll->setWidget(m_content);
    // setWidget turns the content's background filling on, which would lay
    // the window colour over the page; the page shows through.
    m_content->setAutoFillBackground(false);
    onDisplayScale(this, [this] { apply(); });
}

void AuthGateCard::apply() {
    // The tier is judged in logical pixels: a page 800 high at a scale of 1.25 counts as 640,
    // which is Tier::compact.
    const bool compact = AuthScaffold::isCompact(AuthScaffold::tier(height() / dp(1)));
    const int margin = dpi(compact ? 14 : 24);
    m_content->layout()->setContentsMargins(margin, margin, margin, margin);
    m_card->setCompact(compact);
    // What is left between the two margins: a page 400 wide with margins of 14 offers the card
    // 372, its shadow room included.
    m_card->setAvailableWidth(std::max(0, width() - 2 * margin));
}

void AuthGateCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    apply();
}

void AuthGateCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    AuthScaffold::paintPage(painter, rect());
}

}  // namespace velora
