#pragma once

#include <QWidget>

namespace velora {

// The small red "!" circle that marks a tile or rail item needing
// attention: #C0392B with a 2-wide white border, "!" in white sans 10.54,
// weight 800. The part that shows it places it at its corner.
class AlertBadge : public QWidget {
    Q_OBJECT
public:
    explicit AlertBadge(qreal size = 17, QWidget* parent = nullptr);

    qreal diameter() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};

}  // namespace velora
