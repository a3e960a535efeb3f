#pragma once

#include <QWidget>

namespace velora {

// The prescription and controlled pills of a product, prescription first, 4
// apart and wrapping; nothing (no size at all) when neither applies. Each
// pill explains itself on hover and does nothing when clicked.
class DispenseBadges : public QWidget {
    Q_OBJECT
public:
    DispenseBadges(bool requiresPrescription, bool isControlled, QWidget* parent = nullptr);
    // The pills shown, in order.
    QList<QWidget*> pills() const;
};

}  // namespace velora
