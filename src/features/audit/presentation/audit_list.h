#pragma once

#include "features/audit/application/audit_page_view.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace velora {

// The audit's list: day heads, event rows, failed-PIN runs and price sittings
// with their lines, painted as they come into sight (a month may hold tens of
// thousands of events, so no widget is made per row). The keyboard moves
// through the clickable items with the arrows (Tab enters and leaves the
// list) and Enter or Space taps the current one; the pointer taps and hovers.
class AuditList : public QWidget {
    Q_OBJECT
public:
    explicit AuditList(QWidget* parent = nullptr);

    void setItems(std::vector<AuditListItem> items);
    const std::vector<AuditListItem>& items() const { return m_items; }
    // Told the item tapped (a row, a run, a sitting's header or a line).
    void setOnTap(std::function<void(const AuditListItem&)> onTap) { m_onTap = std::move(onTap); }

    // The item the keyboard is on, if any.
    int current() const { return m_current; }
    void setCurrent(int index);
    // The item's place in the list (logical pixels scaled).
    QRect itemRect(int index) const;
    // Taps the item as a click does.
    void tap(int index);

    QSize sizeHint() const override;

signals:
    // The keyboard moved to the item at `rect` (to be scrolled into sight).
    void currentMoved(const QRect& rect);

public:
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void measure();
    int itemAt(const QPoint& point) const;
    bool clickable(int index) const;
    void step(int delta);
    bool shortScreen() const;
    bool phone() const;

    std::vector<AuditListItem> m_items;
    // The top of each item and the list's height, in device-independent
    // pixels, for the width last measured.
    std::vector<int> m_tops;
    std::vector<int> m_heights;
    int m_total = 0;
    int m_hovered = -1;
    int m_pressed = -1;
    int m_current = -1;
    std::function<void(const AuditListItem&)> m_onTap;
};

}  // namespace velora
