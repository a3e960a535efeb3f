/*
 * Shows a message card at the bottom of a host widget, with a close button and, given a label, an
 * action button. textWidth() works out what the buttons leave, and the text is shaped at that same
 * width for measuring, painting and shownText(), so the three agree on its lines. place() sizes
 * and positions the card; startTimer() is a separate call that schedules its end. The close
 * button, Escape, the timer and the action all end in dismiss(), which does its work once.
 */
#include "kit/overlay/floating_message.h"
#include "kit/layout/paint_direction.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/utils/clock.h"
#include "data/printing/doc_rasteriser.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

constexpr qreal kFloatingMessagePadH = 16;
constexpr qreal kFloatingMessagePadV = 13;
constexpr qreal kFloatingMessageGap = 10;
constexpr qreal kClose = 24;
constexpr qreal kFloatingMessageBottom = 24;
constexpr qreal kFloatingMessageRadius = 12;

TextStyle textStyle() {
    return AppText::sans(14).withColor(T::white).withWeight(600);
}

TextStyle floatingMessageActionStyle() {
    return AppText::sans(14).withColor(T::white).withWeight(800);
}

// The room between two lines of the message: the ink of one line's tails
// and of the next line's shadda and hamza never meet across it.
constexpr qreal kFloatingMessageLeading = 0.3;

// The message's style with its line pitch taken from the real extent of the
// style's Arabic ink (marks over the line, tails under it) and a leading on
// top, never from a fixed ratio of the font's height, which the Arabic ink
// outgrows: two lines at that pitch touch.
TextStyle spacedTextStyle() {
    const TextStyle style = textStyle();
    // The clear room is taken off to leave the ink alone. For size 14 at scale 1, ink of 21 gives
    // 21 / 14 + 0.3 = 1.8, while ink of 16 gives about 1.44 and is raised to 1.5.
    const qreal ink = ShapedText::lineHeight(style) - 2 * ShapedText::kClear;
    const qreal size = dp(style.size);
    return style.withLineHeight(std::max<qreal>(1.5, ink / size + kFloatingMessageLeading));
}

// The message shaped at `width`: its lines as far apart as the Arabic ink
// needs, with a clear leading between them.
ShapedText shapedOf(const FloatingMessageOptions& options, qreal width) {
    ShapedTextOptions shape;
    shape.width = width;
    shape.maxLines = options.maxLines;
    // Follows the text and not the page, so a Latin message on an Arabic page still reads left to
    // right. An empty text counts as right to left.
    shape.direction =
        DocRasteriser::directionOf(options.text) == DocRasteriser::Direction::rightToLeft ||
                options.text.isEmpty()
            ? Qt::RightToLeft
            : Qt::LeftToRight;
    return ShapedText::shape(options.text, spacedTextStyle(), shape);
}

}  // namespace

FloatingMessage::FloatingMessage(FloatingMessageOptions options, QWidget* host)
    : QWidget(host), m_options(std::move(options)) {
    setObjectName(QStringLiteral("floatingMessage"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    if (!m_options.actionLabel.isEmpty()) {
        m_action = new HoverButton([this] { act(); }, this);
        m_action->setObjectName(QStringLiteral("floatingMessageAction"));
        m_action->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            if (look.hover > 0) {
                p.setPen(Qt::NoPen);
                p.setBrush(T::withAlpha(T::white, static_cast<int>(40 * look.hover)));
                p.drawRoundedRect(r, dp(7), dp(7));
            }
            ShapedTextOptions shape;
            shape.direction = layoutDirection();
            ShapedText::shape(m_options.actionLabel, floatingMessageActionStyle(), shape)
                .draw(p, r, Qt::AlignCenter);
        });
    }
    m_close = new HoverButton([this] { dismiss(); }, this);
    m_close->setObjectName(QStringLiteral("floatingMessageClose"));
    m_close->setTip(QStringLiteral("إغلاق"));
    m_close->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const qreal side = dp(16);
        const QRectF icon(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        Ic::paint(p, icon, PosIcon::close, T::withAlpha(T::white, look.hovered ? 255 : 190));
    });
}

FloatingMessage::~FloatingMessage() = default;

qreal FloatingMessage::textWidth() const {
    // At scale 1 a width of 400 leaves 400 - 32 - 24 - 10 = 334; an action label 50 wide takes 50
    // + 16 + 10 more, leaving 258. The 16 must match the one in layoutParts().
    qreal w =
        dp(m_options.width) - 2 * dp(kFloatingMessagePadH) - dp(kClose) - dp(kFloatingMessageGap);
    if (m_action) {
        w -= ShapedText::naturalWidth(m_options.actionLabel, floatingMessageActionStyle()) +
             dp(16) + dp(kFloatingMessageGap);
    }
    // A long action label could use up the room, so shaping gets at least 40.
    return std::max<qreal>(w, dp(40));
}

QString FloatingMessage::shownText() const {
    const ShapedText text = shapedOf(m_options, textWidth());
    if (!text.isElided()) {
        return m_options.text;
    }
    QString shown;
    for (const ShapedText::Line& line : text.lines()) {
        shown += line.text;
    }
    return shown;
}

QSize FloatingMessage::sizeHint() const {
    const ShapedText text = shapedOf(m_options, textWidth());
    // A short text is held to the close button's height: at scale 1, 22 gives 24 + 26 = 50, and
    // 50.4 gives 76.4, which is rounded up to 77.
    const qreal h = std::max<qreal>(text.height(), dp(kClose)) + 2 * dp(kFloatingMessagePadV);
    return QSize(dpi(m_options.width), static_cast<int>(std::ceil(h)));
}

void FloatingMessage::layoutParts() {
    const QRect r = rect();
    const PaintDirection dir(this);
    // Reading order: text, then the action, then the close button at the
    // trailing end.
    const int close = dpi(kClose);
    const int pad = dpi(kFloatingMessagePadH);
    const int y = (r.height() - close) / 2;
    const QRectF inner = QRectF(r).adjusted(pad, 0, -pad, 0);
    m_close->setGeometry(int(dir.atEnd(inner, close).left()), y, close, close);
    if (m_action) {
        const int w = static_cast<int>(std::ceil(
            ShapedText::naturalWidth(m_options.actionLabel, floatingMessageActionStyle()) +
            dp(16)));
        const int h = dpi(30);
        const int x =
            int(dir.atEnd(dir.beforeEnd(inner, close + dpi(kFloatingMessageGap)), w).left());
        m_action->setGeometry(x, (r.height() - h) / 2, w, h);
    }
}

void FloatingMessage::place() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    const QSize size = sizeHint();
    // At scale 1 a narrow host keeps 8 free at each side: 300 gives a card of 284 at x 8. A host
    // of 800 by 600 gets a 400 by 50 card at (200, 526).
    const int width = std::min(size.width(), host->width() - dpi(16));
    setGeometry((host->width() - width) / 2,
                host->height() - size.height() - dpi(kFloatingMessageBottom), width, size.height());
    // Called outright because setGeometry() sends no resize event when the size stays the same,
    // and puts it off while the card is hidden.
    layoutParts();
    raise();
}

void FloatingMessage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutParts();
}

void FloatingMessage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(m_options.warning ? T::orange : T::ink);
    p.drawRoundedRect(card, dp(kFloatingMessageRadius), dp(kFloatingMessageRadius));

    const ShapedText text = shapedOf(m_options, textWidth());
    const qreal x =
        PaintDirection(this)
            .atStart(card.adjusted(dp(kFloatingMessagePadH), 0, -dp(kFloatingMessagePadH), 0),
                     textWidth())
            .left();
    const qreal y = (card.height() - text.height()) / 2;
    text.draw(p, QRectF(x, y, textWidth(), text.height()), Qt::AlignLeading);
}

void FloatingMessage::keyPressEvent(QKeyEvent* event) {
    // The card takes no focus by click or Tab; Qt passes up to it the key presses that a focused
    // child ignores.
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FloatingMessage::startTimer(Clock& c) {
    if (staysUntilActedOn()) {
        return;
    }
    // Keeping the handle lets dismiss() drop the timer when the card goes early.
    m_timer = c.callAfter(m_options.durationMs, this, [this] { dismiss(); });
}

void FloatingMessage::dismiss() {
    if (m_dismissed) {
        return;
    }
    // Set before the signal, so a slot that calls dismiss() again returns at once.
    m_dismissed = true;
    m_timer.reset();
    hide();
    emit dismissed();
    // The call may come from the close button's own tap handler; deleting the card now would
    // destroy that button while it runs.
    deleteLater();
}

void FloatingMessage::act() {
    if (m_dismissed) {
        return;
    }
    // Copied before dismiss(), whose slots may delete the card; after that call no member is read.
    // The action runs with the card already hidden.
    const auto action = m_options.action;
    dismiss();
    if (action) {
        action();
    }
}

}  // namespace velora
