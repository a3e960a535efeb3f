#pragma once

#include "domain/session/posting_gate.h"

#include <QWidget>

namespace velora {

class ProviderContainer;

// Stands in for a posting page while nothing can be posted: one view per
// case of the gate, and for a missing shift the form that opens one. Built
// anew whenever the shell's gate changes.
class GateScreen : public QWidget {
public:
    GateScreen(ProviderContainer& container, const PostingGate& gate, QWidget* parent = nullptr);
};

}  // namespace velora
