#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

namespace velora {

// A bordered, rounded box of rows (normally ModalListRows), one under the
// other.
class ModalList : public QWidget {
    Q_OBJECT
public:
    explicit ModalList(QList<QWidget*> rows, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velora
