/*
 * Shows the toolTip() text of widgets in one shared popup in place of Qt's own. install() puts a
 * filter on the application; on a ToolTip event the filter looks up the text and calls showText(),
 * which fills, sizes, places and shows the popup, and on input or on leaving the owner it calls
 * hideText(). The popup is made for the first text and then hidden and reused, so it holds the
 * text and owner of the last showText().
 */
#include "kit/overlay/kit_tool_tip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

// A QPointer, so that after the popup is deleted this reads null and the next showText() makes a
// new one.
QPointer<KitToolTip>& popup() {
    static QPointer<KitToolTip> tip;
    return tip;
}

TextStyle tipStyle() {
    return AppText::sans(12).withColor(T::white);
}

constexpr qreal kToolTipPadX = 10;
constexpr qreal kToolTipPadY = 6;

}  // namespace

class KitToolTipFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::ToolTip: {
                auto* widget = qobject_cast<QWidget*>(watched);
                if (!widget) {
                    return false;
                }
                auto* help = static_cast<QHelpEvent*>(event);
                // The nearest widget up the tree that has a tooltip.
                QWidget* owner = widget;
                // The search ends at the window: a dialog without a tooltip must not show that of
                // its parent widget.
                while (owner && owner->toolTip().isEmpty()) {
                    if (owner->isWindow()) {
                        owner = nullptr;
                        break;
                    }
                    owner = owner->parentWidget();
                }
                if (owner) {
                    KitToolTip::showText(help->globalPos(), owner->toolTip(), owner);
                } else {
                    KitToolTip::hideText();
                }
                // Consumed even when no tooltip was found, which keeps Qt's default handling from
                // running as well.
                return true;
            }
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::KeyPress:
                // A Leave counts only from the widget the tip explains; a press, wheel or key
                // hides it wherever it goes. The event still reaches its target.
                if (KitToolTip* tip = popup();
                    tip && tip->isVisible() &&
                    (event->type() != QEvent::Leave || watched == tip->m_owner.data())) {
                    KitToolTip::hideText();
                }
                return false;
            default:
                return false;
        }
    }
};

KitToolTip::KitToolTip() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("kitToolTip"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void KitToolTip::install(QApplication& app) {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    app.installEventFilter(new KitToolTipFilter(&app));
}

KitToolTip* KitToolTip::current() {
    KitToolTip* tip = popup();
    return tip && tip->isVisible() ? tip : nullptr;
}

void KitToolTip::showText(const QPoint& globalPos, const QString& text, QWidget* owner) {
    if (text.isEmpty()) {
        hideText();
        return;
    }
    if (!popup()) {
        popup() = new KitToolTip();
    }
    KitToolTip* tip = popup();
    tip->m_text = text;
    tip->m_owner = owner;
    // Mirrored as the part it explains is.
    tip->setLayoutDirection(owner ? owner->layoutDirection() : QApplication::layoutDirection());
    // The size comes from the text and direction set above, and the placing below needs the size.
    tip->resize(tip->sizeHint());
    QPoint pos = globalPos + QPoint(dpi(2), dpi(18));
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // Centred on the pointer, then kept on the screen: with area 0 to 1919, a tip 200 wide and
        // pos.x() 1902, 1802 is cut to 1719. The std::max keeps the upper bound from falling below
        // the lower one, which std::clamp does not allow, when the tip is wider than the screen.
        pos.setX(std::clamp(pos.x() - tip->width() / 2, area.left(),
                            std::max(area.left(), area.right() - tip->width())));
        if (pos.y() + tip->height() > area.bottom()) {
            pos.setY(globalPos.y() - dpi(8) - tip->height());
        }
    }
    tip->move(pos);
    tip->show();
    // show() does nothing on a tip already visible, so new text needs its own repaint.
    tip->update();
}

void KitToolTip::hideText() {
    if (KitToolTip* tip = popup()) {
        tip->hide();
    }
}

ShapedText KitToolTip::shaped() const {
    ShapedTextOptions options;
    options.direction = layoutDirection();
    return ShapedText::shape(m_text, tipStyle(), options);
}

QRect KitToolTip::textRect() const {
    return rect().adjusted(dpi(kToolTipPadX), dpi(kToolTipPadY), -dpi(kToolTipPadX),
                           -dpi(kToolTipPadY));
}

// Rounded up so that a fraction of a pixel is not cut off; textRect() takes the same padding away
// again.
QSize KitToolTip::sizeHint() const {
    const QSizeF text = shaped().size();
    return QSize(static_cast<int>(std::ceil(text.width())) + dpi(kToolTipPadX) * 2,
                 static_cast<int>(std::ceil(text.height())) + dpi(kToolTipPadY) * 2);
}

void KitToolTip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), dp(9), dp(9));
    p.fillPath(path, T::ink);
    shaped().draw(p, QRectF(textRect()), Qt::AlignCenter);
}

}  // namespace velora
