#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace velora {

class HoverButton;

// The detail view that slides over a list on a phone: a top bar with the back
// button, the title (mono, left to right) and an optional subtitle, and the
// body in a scroll view below.
//
// States: entering (slides in from one width to the left over 260 ms) ->
// shown -> closing (slides back out over 230 ms) -> closed. Back while
// closing does nothing, so a double back calls `onBack` once; `onBack` runs
// when the slide-out has finished, and only if the view is still shown
// (a view removed or hidden meanwhile never calls it).
class PageMobileView : public QWidget {
    Q_OBJECT
public:
    PageMobileView(QString title, QString subtitle, std::function<void()> onBack, QWidget* body,
                   QWidget* parent = nullptr);

    bool isClosing() const { return m_closing; }
    // The slide's offset from the view's place, in device-independent pixels
    // (negative: to the left).
    qreal slideOffset() const;
    HoverButton* backButton() const { return m_back; }
    QWidget* body() const { return m_body; }
    // Jumps a running slide to its end.
    void settle();
    // What the back button does.
    void back();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    std::function<void()> m_onBack;
    QWidget* m_sheet;
    HoverButton* m_back;
    QWidget* m_body;
    QVariantAnimation m_slide;
    bool m_closing = false;
    bool m_started = false;
};

}  // namespace velora
