#pragma once

#include "domain/navigation/destination.h"

#include <QWidget>

namespace velora {

// The page of a destination whose screens are not built yet: its header and
// a note naming it. Replaced by the real page as each area lands.
class PlainPage : public QWidget {
    Q_OBJECT
public:
    explicit PlainPage(Destination destination, QWidget* parent = nullptr);
    // A screen without a destination of its own (the simple sell screens).
    PlainPage(Destination destination, QString title, QWidget* parent = nullptr);

    Destination destination() const { return m_destination; }

private:
    Destination m_destination;
};

}  // namespace velora
