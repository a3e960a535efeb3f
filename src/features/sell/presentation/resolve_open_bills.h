#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

namespace velora {

class ProviderContainer;

// Asked before a shift is closed or a business day is sealed. True: the
// caller may go on (no open bill holds lines, or the person discarded them
// all). False: the person went back to the bills (the first pending one is
// active and the sell screen shows); the caller stops.
QCoro::Task<bool> resolveOpenBills(QWidget* context, ProviderContainer& container);

}  // namespace velora
