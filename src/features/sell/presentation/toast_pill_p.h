#pragma once

#include "kit/icon/pos_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velora {

class TextBlock;

// The property of a sell screen that holds, in logical pixels, where its
// toasts rest: just below its search bar, so that they never cover the search
// field. Without it they rest 24 pixels below the top.
inline constexpr char kToastTopProperty[] = "toastTop";

// Keeps `host`'s toasts resting just below `bar` (a part of `host`): sets the
// property above whenever the bar moves, changes size, shows or hides.
void restToastsBelow(QWidget* host, QWidget* bar);

// The dark pill the sell screens' toasts float at the top centre of their
// parent: a coloured circle with a white icon, a bold title and a second
// line. Shown, it slides in from above and fades in; hidden, it slides and
// fades out and then lets every press through to the screen below. It stands
// in its parent's toast stack (kit/overlay/toast_stack.h) at `rank`: below
// the shown toasts of a lower rank, moving there over 150 ms.
class ToastPill : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kTop = 24;

    ToastPill(qreal maxWidth, int detailLines, int rank, QWidget* parent);

    void setContent(PosIcon icon, const QColor& circle, const QString& title,
                    const QString& detail);
    // Where it rests now, from the top of its parent, in logical pixels:
    // the toasts' place (kTop, or below the search bar) and below the
    // toasts standing above it.
    qreal restingTop() const;
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    void setOnTap(std::function<void()> onTap) { m_onTap = std::move(onTap); }
    // How far in it is: 0 hidden above, 1 resting.
    qreal progress() const { return m_progress; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    void moveToRest();
    // Tells the stack whether it shows and how tall it is.
    void report();

    qreal m_maxWidth;
    int m_rank;
    PosIcon m_icon = PosIcon::alert;
    QColor m_circle;
    TextBlock* m_title;
    TextBlock* m_detail;
    bool m_shown = false;
    qreal m_progress = 0;
    qreal m_opacity = 0;
    qreal m_shownTop = 24;
    qreal m_target = 24;
    QVariantAnimation* m_slide;
    QVariantAnimation* m_fade;
    QVariantAnimation* m_move;
    std::function<void()> m_onTap;
};

}  // namespace velora
