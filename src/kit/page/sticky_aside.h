#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <optional>

namespace velora {

// A main column and a narrower side column next to each other (the side
// column at the left in the right-to-left interface). While the page around
// it scrolls, the side column slides down to stay at the top of the page's
// viewport (`topOffset` below its edge) until its bottom meets the main
// column's bottom. Following the scroll only moves the side column; nothing
// is laid out again. It does not switch layouts by width itself.
class StickyAside : public QWidget {
    Q_OBJECT
public:
    StickyAside(QWidget* main, QWidget* aside, qreal asideWidth, qreal gap = 16,
                qreal topOffset = 0, QWidget* parent = nullptr);

    QWidget* mainColumn() const { return m_main; }
    QWidget* asideColumn() const { return m_aside; }
    // How far the side column is drawn below its place, and how far it may
    // go (the main column's height minus its own, at least 0).
    int shift() const { return m_shift; }
    int travel() const;
    // The page scroll area it follows (none until found).
    QScrollArea* page() const { return m_page; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Widths {
        int main;
        int aside;
    };
    Widths widthsFor(int width) const;
    static int heightOf(const QWidget* w, int width);
    void findPage();
    void follow();
    void place();

    QWidget* m_main;
    QWidget* m_aside;
    qreal m_asideWidth;
    qreal m_gap;
    qreal m_topOffset;
    QPointer<QScrollArea> m_page;
    int m_shift = 0;
};

// A scroll area with its own scrollbar inside a page that scrolls too. It
// stops hard at both ends; a wheel turned on past its end moves the page
// instead, and one turned away from its ends never does. Touch drags scroll it
// kinetically: a drag pushed on past its end moves the page by the same
// distance at once, and a fling that meets its end (or a drag let go at its
// end towards it) carries on in the page at the speed it had.
class InnerScroll : public QScrollArea {
    Q_OBJECT
public:
    explicit InnerScroll(QWidget* content, QWidget* parent = nullptr);

    // The enclosing page scroll area, or null.
    QAbstractScrollArea* page() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    // The page's offset when the current drag began; none without a page.
    std::optional<int> m_pageBase;
};

}  // namespace velora
