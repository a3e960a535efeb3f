#pragma once

namespace velora {

// Fills the screen registry and the opener seams, which join the areas that
// open one another's screens: the gate's home is the shell, the shell hosts
// the catalogue, kits and staff pages, the settings page the account section
// and the printer card, the users page the account page, the catalogue opens
// the product form and the form the product sheet and the pack correction. Called once before the
// first window is built; calling it again changes nothing.
void installFeatureLinks();

}  // namespace velora
