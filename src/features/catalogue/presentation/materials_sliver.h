#pragma once

#include <QMargins>
#include <QPointer>
#include <QWidget>

class QModelIndex;
class QScrollBar;
class QStackedWidget;

namespace velora {

class PageTable;

// The scrolling body of the materials page: the header blocks (the lead)
// and then the table, scrolled as one by a single bar at the end edge. The
// rows stay in the table's one item view: once the lead has scrolled away,
// the rest of the offset scrolls the view itself, so a catalogue of any size
// still costs one view and no widget per row. Below the table, the loading
// and empty blocks of the same stack take their own height.
//
// The wheel anywhere over the body, and the keyboard in the list (the
// current row is kept in sight below the lead), move the one offset.
class MaterialsSliver : public QWidget {
    Q_OBJECT
public:
    MaterialsSliver(QStackedWidget* body, PageTable* table, QWidget* parent = nullptr);

    // Takes the lead over (null removes it); the offset is kept, clamped.
    void setLead(QWidget* lead);
    QWidget* lead() const { return m_lead; }
    void setPadding(QMargins padding);
    void setGap(int gap);

    QScrollBar* scrollBar() const { return m_bar; }
    // Pixels scrolled from the top, lead and rows together.
    int offset() const;
    void setOffset(int offset);
    // The offset at which the lead has gone and the table's top is at the top.
    int leadExtent() const;
    void relayout();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int leadHeight(int width) const;
    int bodyContentHeight(int width) const;
    bool showsTable() const;
    void onListScrolled(int value);
    void keepInSight(const QModelIndex& index);
    void keepWidgetInSight(QWidget* widget);

    QStackedWidget* m_body;
    PageTable* m_table;
    QPointer<QWidget> m_lead;
    QScrollBar* m_bar;
    QMargins m_padding;
    int m_gap = 0;
    int m_extent = 0;
    bool m_inLayout = false;
    bool m_syncing = false;
};

}  // namespace velora
