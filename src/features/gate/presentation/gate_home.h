#pragma once

#include <QWidget>

#include <functional>

namespace velora {

class ProviderContainer;

// The home the gate shows once the session is ready: the one place where the
// gate hands over to the shell. Until the shell's home lands it is a plain
// page naming the open pharmacy. Like every home it sets the process-wide
// grouping of amounts (Iqd::groupThousands) from the pharmacy's setting each
// time the pharmacy row is read.
QWidget* makeGateHome(ProviderContainer& container);

}  // namespace velora
