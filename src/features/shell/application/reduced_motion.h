#pragma once

#include <optional>

namespace velora {

// Whether the platform asks for reduced motion (then arranged items show an
// outline instead of wiggling). Linux desktops give Qt no such setting, so
// it reads false there unless a test or a platform layer sets it.
bool reducedMotion();
void setReducedMotion(std::optional<bool> value);

}  // namespace velora
