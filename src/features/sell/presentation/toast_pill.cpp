/*
 * Draws a toast that slides in from above its host's top edge, and keeps it at the right height.
 * ToastRest writes the place below a bar into a property of the host; the pill reads it, adds the
 * offset its ToastStack gives, and animates to the sum. Slide, fade and move each drive their own
 * value, and place() turns slide and move into a geometry. The pill reports its height back to the
 * stack, so the toasts of one host share the room. Positions in the property and the stack are
 * unscaled; dp() turns them into pixels.
 */
#include "features/sell/presentation/toast_pill_p.h"

#include "kit/icon/ic.h"
#include "kit/layout/paint_direction.h"
#include "kit/overlay/toast_stack.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velora {

namespace {

constexpr qreal kToastPillCircle = 24;
constexpr qreal kToastPillPadX = 14;
constexpr qreal kToastPillPadY = 10;
constexpr qreal kToastPillShadow = 14;

QEasingCurve toastPillCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 0.61), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// Follows the bar and writes where the toasts rest onto the host.
class ToastRest : public QObject {
public:
    // The host owns this object and outlives its use; the bar may go earlier, hence the QPointer.
    // The first update covers a bar that is already laid out and sends no further event.
    ToastRest(QWidget* host, QWidget* bar) : QObject(host), m_host(host), m_bar(bar) {
        host->installEventFilter(this);
        bar->installEventFilter(this);
        update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::LayoutRequest:
                if (watched == m_bar || watched == m_host)
                    update();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void update() {
        // mapTo needs the host to be an ancestor of the bar. Otherwise the property keeps its last
        // value. With dp(1) at 1.5, a bar ending at pixel 84 gives 84 / 1.5 + 10 = 66.
        if (!m_bar || !m_host->isAncestorOf(m_bar))
            return;
        // 10 below the bar, or the usual place while the bar is hidden.
        const QVariant top =
            m_bar->isVisibleTo(m_host)
                ? QVariant(m_bar->mapTo(m_host, QPoint(0, m_bar->height())).y() / dp(1) + 10)
                : QVariant(ToastPill::kTop);
        if (m_host->property(kToastTopProperty) != top)
            m_host->setProperty(kToastTopProperty, top);
    }

    QWidget* m_host;
    QPointer<QWidget> m_bar;
};

}  // namespace

void restToastsBelow(QWidget* host, QWidget* bar) {
    if (host && bar)
        new ToastRest(host, bar);
}

ToastPill::ToastPill(qreal maxWidth, int detailLines, int rank, QWidget* parent)
    : QWidget(parent), m_maxWidth(maxWidth), m_rank(rank) {
    // A hidden or leaving pill lets clicks through to what lies beneath; setShown() switches this.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("إخفاء"));
    m_title = new TextBlock(QString(), AppText::sans(13).withWeight(700).withColor(T::white), this);
    m_title->setObjectName(QStringLiteral("toastTitle"));
    m_title->setSingleLine(true);
    m_detail =
        new TextBlock(QString(), AppText::sans(12).withColor(T::withAlpha(T::white, 0xB3)), this);
    m_detail->setObjectName(QStringLiteral("toastDetail"));
    m_detail->setMaxLines(detailLines);
    // Clicks on the texts must land on the pill itself, which handles the tap.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_detail->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(2));
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    auto* row = new QHBoxLayout(this);
    // A widget cannot paint outside its own rectangle, so the shadow's room is part of it on all
    // four sides. Geometry and height sums below take this pad off or add it back.
    const int pad = dpi(kToastPillShadow);
    // The wider margin holds the circle at the start (mirrored right to left).
    row->setContentsMargins(pad + dpi(kToastPillPadX) + dpi(kToastPillCircle) + dpi(10),
                            pad + dpi(kToastPillPadY), pad + dpi(kToastPillPadX),
                            pad + dpi(kToastPillPadY));
    row->addLayout(texts, 1);
    // Margins are not mirrored by the layout: the circle's side is the start.
    if (isRightToLeft()) {
        // At a scale of 1 the margins are 62 on the circle's side and 28 on the other; right to
        // left they swap to 28 and 62.
        const QMargins m = row->contentsMargins();
        row->setContentsMargins(m.right(), m.top(), m.left(), m.bottom());
    }

    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(300);
    m_slide->setEasingCurve(toastPillCurve());
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        place();
    });
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(150);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toReal();
        update();
    });
    // The fade in finishes here too, so only a pill that is meant to be gone is hidden.
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    m_move = new QVariantAnimation(this);
    m_move->setDuration(150);
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_shownTop = v.toReal();
        place();
    });
    if (parent) {
        parent->installEventFilter(this);
        connect(ToastStack::of(parent), &ToastStack::changed, this, [this] { moveToRest(); });
    }
    moveToRest();
    hide();
}

// New text can change the height, so the pill is placed again, which also reports the new height
// while it is shown. An empty detail is hidden and takes no row.
void ToastPill::setContent(PosIcon icon, const QColor& circle, const QString& title,
                           const QString& detail) {
    m_icon = icon;
    m_circle = circle;
    m_title->setText(title);
    m_detail->setText(detail);
    m_detail->setVisible(!detail.isEmpty());
    place();
    update();
}

qreal ToastPill::restingTop() const {
    QWidget* host = parentWidget();
    if (!host)
        return kTop;
    const QVariant below = host->property(kToastTopProperty);
    return (below.isValid() ? below.toReal() : kTop) + ToastStack::of(host)->offsetOf(this);
}

// The stack gets the visible pill without its shadow: 84 pixels high with a pad of 14 counts as 56
// at a scale of 1.
void ToastPill::report() {
    if (QWidget* host = parentWidget()) {
        const int pad = dpi(kToastPillShadow);
        ToastStack::of(host)->setShown(this, m_rank, m_shown, (height() - 2 * pad) / dp(1));
    }
}

void ToastPill::moveToRest() {
    const qreal to = restingTop();
    // A change that leaves this pill's place as it was ends here, so a running move is not
    // restarted.
    if (qFuzzyCompare(to, m_target))
        return;
    m_target = to;
    m_move->stop();
    if (!m_shown) {
        // Hidden: it is simply there when it comes.
        m_shownTop = to;
        place();
        return;
    }
    // Starts from where the pill is now, so a new target during a move causes no jump.
    m_move->setStartValue(m_shownTop);
    m_move->setEndValue(to);
    m_move->start();
}

void ToastPill::setShown(bool shown) {
    if (shown == m_shown)
        return;
    m_shown = shown;
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    if (shown) {
        show();
        raise();
    }
    // Reported before the animations run: a leaving pill gives up its place in the stack at once,
    // while it still fades.
    report();
    for (auto* animation : {m_slide, m_fade}) {
        animation->stop();
        // Starting from the current values lets a reversal halfway turn round smoothly. On
        // leaving, the fade ends after 150 ms and hides the pill while the slide still runs to 0.
        animation->setStartValue(animation == m_slide ? m_progress : m_opacity);
        animation->setEndValue(shown ? 1.0 : 0.0);
        animation->start();
    }
}

void ToastPill::place() {
    QWidget* host = parentWidget();
    if (!host)
        return;
    const int pad = dpi(kToastPillShadow);
    // Both limits are for the visible pill, with the shadow added on. At a scale of 1 and a
    // maximum of 360, a host 400 wide gives min(396, 388) = 388, so 360 visible.
    const int width = std::min(host->width() - 2 * dpi(16) + 2 * pad, dpi(m_maxWidth) + 2 * pad);
    const int height = layout() ? layout()->heightForWidth(width) : sizeHint().height();
    const qreal rest = dp(m_shownTop) - pad;
    // At progress 0 the pill lies fully above the host. With height 84 and pad 14 this is -1.6 *
    // 56 - 14 = -103.6, which leaves its visible bottom edge at -33.6.
    const qreal above = -1.6 * (height - 2 * pad) - pad;
    const int y = qRound(above + (rest - above) * m_progress);
    setGeometry((host->width() - width) / 2, y, width, std::max(height, 0));
    // Comes after setGeometry() because report() reads the height just set.
    if (m_shown)
        report();
}

bool ToastPill::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        // A resize changes the width and centring, and through wrapping perhaps the height. A
        // property change only moves the resting place, so it is animated.
        if (event->type() == QEvent::Resize)
            place();
        else if (event->type() == QEvent::DynamicPropertyChange &&
                 static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() ==
                     kToastTopProperty)
            moveToRest();
    }
    return QWidget::eventFilter(watched, event);
}

void ToastPill::mouseReleaseEvent(QMouseEvent* event) {
    if (m_shown && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void ToastPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const int pad = dpi(kToastPillShadow);
    const QRectF pill = QRectF(rect()).adjusted(pad, pad, -pad, -pad);
    const qreal radius = dp(16);
    paintShadows(p, pill, radius, T::lift(T::black, dp(12), 0x40, dp(4)));
    paintRoundedBox(p, pill, radius, Roles::ink.base);
    const PaintDirection dir(this);
    const qreal side = dp(kToastPillCircle);
    const QRectF band =
        dir.atStart(pill.adjusted(dp(kToastPillPadX), 0, -dp(kToastPillPadX), 0), side);
    // The circle hangs from the top padding instead of being centred, so it stays beside the title
    // when the detail takes several lines.
    const QRectF circle(band.x(), pill.top() + dp(kToastPillPadY), side, side);
    p.setPen(Qt::NoPen);
    p.setBrush(m_circle);
    p.drawEllipse(circle);
    Ic::paint(p, circle.adjusted(dp(5), dp(5), -dp(5), -dp(5)), m_icon, T::white);
}

}  // namespace velora
