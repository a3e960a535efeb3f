#pragma once

#include <QWidget>

#include <functional>

namespace velora {

class OverlayRoute;
class ProviderContainer;

// The short search names of generic names: lists the generic names of active
// products with their counts and aliases, searchable, and lets a person who
// may manage products add and remove aliases in place. Read-only otherwise.
OverlayRoute* showGenericAliasManager(QWidget* context, ProviderContainer& container,
                                      std::function<void()> onClosed = {});

}  // namespace velora
