#pragma once

#include "core/providers/provider_subscription.h"

#include <QWidget>

class QVBoxLayout;

namespace velora {

class ProviderContainer;
class TextBlock;

// The cart beside the sell page (and in the phone's cart sheet): the active
// bill's lines with their totals, and the bill's total. Checkout and line
// editing belong to the point of sale and are not here yet.
class CartPanel : public QWidget {
    Q_OBJECT
public:
    explicit CartPanel(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void refresh();

    ProviderContainer& m_container;
    QVBoxLayout* m_lines;
    TextBlock* m_total;
};

}  // namespace velora
