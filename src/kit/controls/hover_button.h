#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace velora {

// The one clickable surface of the interface. It tracks two flags, hovered
// and pressed (both false at rest), and hands them with their 150 ms tweens
// to the drawing code: either a subclass's paintButton() or a painter
// function. Without an action it is inert: plain arrow cursor, no tooltip,
// the drawing sees hovered = pressed = false, and taps are ignored.
//
// States: rest -> (pointer enters) hovered -> (button down, only while
// enabled) hovered+pressed -> (button up inside) tap, hovered. Dragging out
// of the surface while held cancels the tap: pressed drops at once and the
// release runs nothing. Leaving clears both flags. A change of flags asked for
// while the surface is painting is applied after that paint, and not at all
// if the surface is gone by then.
//
// Keyboard: an enabled surface takes the focus by Tab only (never by a click,
// so a click on a pad key or an eye button leaves the focus where it is),
// unless it is told to take none at all (setTakesFocus(false)), which holds
// through every later change of its action,
// shows a brand focus ring while it has it, and runs its action on Space,
// Enter and Return. A surface marked default is the one its dialog presses on
// Enter when the focused part does not take the key itself.
class HoverButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTweenMs = 150;

    // What the drawing code is given. `hover` and `press` run from 0 to 1
    // over the tween; the flags are the settled truth.
    struct Look {
        bool enabled = false;
        bool hovered = false;
        bool pressed = false;
        qreal hover = 0;
        qreal press = 0;
    };
    using Painter = std::function<void(QPainter&, const QRectF&, const Look&)>;

    explicit HoverButton(QWidget* parent = nullptr);
    HoverButton(std::function<void()> onTap, QWidget* parent = nullptr);

    // A part that keeps an action of its own (a busy button) takes it here.
    virtual void setOnTap(std::function<void()> onTap);
    bool isActive() const { return static_cast<bool>(m_onTap); }

    void setPainter(Painter painter);
    // Shown only while the surface is enabled.
    void setTip(const QString& text);
    QString tip() const { return m_tip; }
    // The cursor over the surface while it is enabled (pointing hand unless
    // set otherwise).
    void setHoverCursor(Qt::CursorShape shape);
    // Whether Tab reaches the surface while it is enabled (it does unless
    // told otherwise). Its focus policy follows from this and the action:
    // set it here, since a new action sets the policy again.
    void setTakesFocus(bool takes);
    bool takesFocus() const { return m_takesFocus; }

    // Runs the action as a tap does (nothing when inert).
    void activate();
    void setDefault(bool isDefault) { m_default = isDefault; }
    bool isDefault() const { return m_default; }
    // The corner radius of the focus ring (logical pixels).
    void setFocusRadius(qreal radius);
    // Whether the focus ring shows now.
    bool showsFocusRing() const { return hasFocus() && isActive(); }

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    Look look() const;

    // Jumps running tweens to their end (screen tests and snapshots).
    void settle();

signals:
    void tapped();
    // The flags changed (one repaint follows).
    void flagsChanged(bool hovered, bool pressed);

protected:
    virtual void paintButton(QPainter& painter, const Look& look);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void set(std::optional<bool> hovered, std::optional<bool> pressed);
    void apply(bool hovered, bool pressed);
    void refreshEnabled();
    void tween(QVariantAnimation& animation, bool on);

    std::function<void()> m_onTap;
    Painter m_painter;
    QString m_tip;
    Qt::CursorShape m_cursor = Qt::PointingHandCursor;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_cancelled = false;
    bool m_painting = false;
    bool m_default = false;
    bool m_takesFocus = true;
    qreal m_focusRadius = 10;
    QVariantAnimation m_hoverTween;
    QVariantAnimation m_pressTween;
};

}  // namespace velora
