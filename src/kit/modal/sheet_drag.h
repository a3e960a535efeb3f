#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantAnimation>

#include <functional>

class QWidget;

namespace velora {

// Drag-down-to-close for a sheet. The owner gives its grab area (typically
// the handle strip) to handle(); vertical drags that start there move the
// sheet by offset() (logical pixels, never below 0), which the owner applies
// when it places the sheet. Drags that start anywhere else do nothing.
//
// States: resting (offset 0) -> dragging (offset follows the pointer) ->
// on release either the owner is asked to close (a downward release velocity
// above 700 logical pixels per second, or an offset above 120) or not; then
// returning (220 ms ease-out back to 0) -> resting. A new drag during the
// return stops it where it is and continues from there. With
// snapBackOnClose (the default) the sheet returns to rest also after asking
// to close, so one that stays on screen, or comes back later, is at rest;
// without it the offset is left for the owner, who snaps back when its close
// is refused.
class SheetDrag : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kCloseVelocity = 700;
    static constexpr qreal kCloseOffset = 120;
    static constexpr int kReturnMs = 220;

    explicit SheetDrag(QObject* parent = nullptr);

    void setOnClose(std::function<void()> onClose);
    void setSnapBackOnClose(bool snapBack) { m_snapBackOnClose = snapBack; }
    // A disabled drag lets every press through and never moves.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

    // Makes `grabArea` draggable over its whole rectangle (parts inside it
    // that do not take the press included) and returns it.
    QWidget* handle(QWidget* grabArea);

    qreal offset() const { return m_offset; }
    bool isDragging() const { return m_dragging; }
    bool isReturning() const;
    // The return animation (tests drive it with setCurrentTime).
    QVariantAnimation* returnAnimation() { return &m_back; }

    // The two handlers, in logical pixels: a drag's vertical movement, and
    // its release with the downward velocity in logical pixels per second.
    void dragUpdate(qreal dy);
    void dragEnd(qreal velocity);
    // Returns the sheet to rest from wherever it is.
    void snapBack();

signals:
    void offsetChanged(qreal offset);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setOffset(qreal offset);
    qreal releaseVelocity(qint64 at, qreal y) const;

    struct Sample {
        qint64 time;
        qreal y;
    };

    std::function<void()> m_onClose;
    bool m_snapBackOnClose = true;
    bool m_enabled = true;
    qreal m_offset = 0;
    bool m_dragging = false;
    bool m_pressed = false;
    qreal m_lastY = 0;
    QList<Sample> m_samples;
    QVariantAnimation m_back;
    QList<QPointer<QWidget>> m_areas;
};

}  // namespace velora
