#pragma once

#include <QScrollArea>

namespace velora {

// A list that is as tall as its rows up to `cap` logical pixels and scrolls
// beyond: transparent, without a frame or a sideways bar, and out of the Tab
// chain (Tab walks its rows).
class CappedScrollArea : public QScrollArea {
public:
    CappedScrollArea(const QString& objectName, int cap, QWidget* parent = nullptr);

    // Takes `rows` and follows its height.
    void setRows(QWidget* rows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_cap;
};

}  // namespace velora
