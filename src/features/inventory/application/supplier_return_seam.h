#pragma once

#include "domain/session/posting_gate.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QObject;

namespace velora {

class ProviderContainer;

// The way from a stock screen to the supplier return dialog, which lives in
// the purchasing area: the root installs the opener. The run opens the
// dialog over `context`, posts what was chosen and answers an error or a
// message, or neither when the dialog was dismissed.
namespace supplier_return_seam {

struct Outcome {
    std::optional<QString> error;
    std::optional<QString> message;
};

struct Request {
    PostingContext posting;
    // Only batches that expire soon or have expired are offered.
    bool expiringOnly = false;
};

using Runner =
    std::function<QCoro::Task<Outcome>(QObject* context, ProviderContainer&, Request request)>;

// Replaces the runner; none takes it away again (tests).
void install(Runner runner);
bool installed();
// Runs the installed runner; none installed answers neither text.
QCoro::Task<Outcome> run(QObject* context, ProviderContainer& container, Request request);

}  // namespace supplier_return_seam

}  // namespace velora
