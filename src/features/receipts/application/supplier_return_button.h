#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace velora {

class ProviderContainer;

// What a purchase slip's "إرجاع للمذخر" reports: a text, on the warning
// orange or on the plain background.
struct SupplierReturnNotice {
    QString text;
    bool warning = false;
};

// The slip's "إرجاع للمذخر": with a posting context the supplier return
// dialog over `context` (all returnable stock, no purchase preselected),
// then its error (warning) or its message, if any; without one the gate's
// reason (warning). `show` runs only while `context` lives.
void returnToSupplierFromSlip(QWidget* context, ProviderContainer& container,
                              std::function<void(SupplierReturnNotice)> show);

}  // namespace velora
