/*
 * Defines the navigation providers and the step that ties them together: activeDestinationProvider
 * reads atHomeProvider on creation, so choosing a destination can also close the launcher.
 */
#include "features/navigation/application/navigation_providers.h"

#include "data/boot/boot_providers.h"

namespace velora {

QString toString(ProductView view) {
    return view == ProductView::grid ? QStringLiteral("ProductView.grid")
                                     : QStringLiteral("ProductView.list");
}

// The destination is set first, so whatever reacts to the launcher closing already finds the new
// one. The pointer becomes null if the launcher state is destroyed, and then only the destination
// changes.
void ActiveDestination::select(Destination destination) {
    setState(destination);
    if (m_atHome) {
        m_atHome->leaveLauncher();
    }
}

const StateHolderProvider<AtHome> atHomeProvider{
    QStringLiteral("atHomeProvider"),
    [](Ref& ref) { return std::make_unique<AtHome>(!ref.read(bootHomeSkipProvider)); }};

const StateHolderProvider<ActiveDestination> activeDestinationProvider{
    QStringLiteral("activeDestinationProvider"),
    [](Ref& ref) { return std::make_unique<ActiveDestination>(ref.read(atHomeProvider)); }};

const StateHolderProvider<CartSheetOpen> cartSheetOpenProvider{
    QStringLiteral("cartSheetOpenProvider"),
    [](Ref&) { return std::make_unique<CartSheetOpen>(); }};

const StateHolderProvider<ProductViewMode> productViewModeProvider{
    QStringLiteral("productViewModeProvider"),
    [](Ref&) { return std::make_unique<ProductViewMode>(ProductView::grid); }};

}  // namespace velora
