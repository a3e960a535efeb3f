#pragma once

#include "data/printing/print_result.h"

#include <qcoro/qcorotask.h>
#include <functional>

namespace velora {

// A print started by hand: what a print button's press runs.
using PrintAction = std::function<QCoro::Task<PrintResult>()>;

}  // namespace velora
