#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "kit/layout/pos_layout.h"

class QLayout;

namespace velora {

class LayoutWatch;

// The white bar of a list page's search field and filters. The controls flow
// from the start edge and wrap onto further lines (12 apart on wide layouts,
// 9 on a phone, each line centred vertically); with `singleRow` they stay on
// one line and the first control takes the width the others leave.
class FilterBar : public QWidget {
    Q_OBJECT
public:
    explicit FilterBar(QList<QWidget*> controls, bool singleRow = false, QWidget* parent = nullptr);

    qreal gap() const;
    // The number of lines at the current width.
    int lineCount() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(const PosLayout& layout);

    QList<QPointer<QWidget>> m_controls;
    bool m_singleRow;
    LayoutWatch* m_watch;
};

}  // namespace velora
