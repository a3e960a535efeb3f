#pragma once

#include <QColor>
#include <QWidget>

namespace velora {

// One row of a ModalList: `leading`, the title over the subtitle, and the
// value in the figures font at the end; a hairline above it unless first.
class ModalListRow : public QWidget {
    Q_OBJECT
public:
    ModalListRow(QString title, QString subtitle, QString value, QWidget* leading,
                 QColor valueColor, bool first = false, QWidget* parent = nullptr);

    bool isFirst() const { return m_first; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_first;
};

}  // namespace velora
