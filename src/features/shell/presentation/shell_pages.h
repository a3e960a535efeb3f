#pragma once

#include "domain/navigation/destination.h"
#include "domain/session/posting_gate.h"

class QWidget;

namespace velora {

class ProviderContainer;

// Whether the gate lets a document be posted now.
bool postingPossible(const PostingGate& gate);

// The page of a destination: its PageDenied when the person lacks the
// permission, the gate screen where posting is needed and not possible, else
// the destination's page, from the screen registry for the pages of other
// areas (a destination without one opens a plain page naming it).
QWidget* buildPage(ProviderContainer& container, Destination destination, const PostingGate& gate);

// What the home's page for a destination depends on: whether it is denied,
// and for the posting pages which case of the gate stands.
struct PageKey {
    Destination destination = Destination::sell;
    bool denied = false;
    int gateCase = -1;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};
PageKey pageKeyOf(ProviderContainer& container, Destination destination, const PostingGate& gate);

}  // namespace velora
