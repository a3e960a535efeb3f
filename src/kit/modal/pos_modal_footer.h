#pragma once

#include <QList>
#include <QWidget>

namespace velora {

class FlowLayout;
class PosModalButton;

// The fixed footer of a dialog: the buttons in a wrap from the start edge
// (the right in the right-to-left interface, in the order given), 9 apart,
// and an optional trailing part at the far end. It paints its own
// background, rounded to the card's lower corners, and the lifted shadows of
// its buttons.
class PosModalFooter : public QWidget {
    Q_OBJECT
public:
    explicit PosModalFooter(QList<QWidget*> buttons, QWidget* trailing = nullptr,
                            QWidget* parent = nullptr);

    QList<QWidget*> buttons() const { return m_buttons; }
    QWidget* trailing() const { return m_trailing; }
    // The card's corner radius at the footer's lower corners (logical).
    void setBottomRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QWidget*> m_buttons;
    QWidget* m_trailing;
    QWidget* m_wrap;
    FlowLayout* m_flow;
    qreal m_bottomRadius = 0;
};

}  // namespace velora
