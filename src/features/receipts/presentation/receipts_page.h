#pragma once

#include <QWidget>

namespace velora {

class ProviderContainer;

// The receipts destination: the totals of every posted document, the filter
// bar, the table of the visible documents and the slip of the shown one.
QWidget* buildReceiptsPage(ProviderContainer& container, QWidget* parent = nullptr);

}  // namespace velora
