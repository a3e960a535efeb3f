#pragma once

#include <QPointer>
#include <QWidget>

#include "kit/layout/pos_layout.h"
#include "kit/page/page_fab.h"

class QScrollArea;
class QVBoxLayout;

namespace velora {

class LayoutWatch;

// The scrolling body of a page: its sections in one column as wide as the
// body, inside a vertical scroll view with the layout's page padding and the
// theme's thin scroll bar. The FAB is used only on a phone, 16 from the left
// and the bottom edge above the scroll view, and then the bottom padding is 96.
//
// With a pinned bar (the long-list form), the bar stands above the scroll
// view in a box exactly 69 high and the top padding is 12.
class PageBody : public QWidget {
    Q_OBJECT
public:
    explicit PageBody(QWidget* parent = nullptr);

    void addSection(QWidget* section);
    // The body takes the button over; null removes it.
    void setFab(PageFab* fab);
    // The body takes the bar over; null removes it.
    void setPinned(QWidget* pinned);

    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* content() const { return m_content; }
    QWidget* pinnedBox() const { return m_pinnedBox; }
    PageFab* fab() const { return m_fab; }
    bool showsFab() const;
    // The padding in use, in logical pixels.
    QMarginsF padding() const;
    PosLayout layout() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();

    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_column;
    QWidget* m_pinnedBox;
    QPointer<QWidget> m_pinned;
    QPointer<PageFab> m_fab;
    LayoutWatch* m_watch;
};

// The long-list page body: a PageBody with a pinned bar kept at the top.
class PageSliverBody : public PageBody {
    Q_OBJECT
public:
    explicit PageSliverBody(QWidget* pinned = nullptr, QWidget* parent = nullptr);
};

}  // namespace velora
