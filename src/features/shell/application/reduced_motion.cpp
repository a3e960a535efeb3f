/*
 * Keeps one process-wide optional setting; while it holds no value, reduced motion reads as false.
 */
#include "features/shell/application/reduced_motion.h"

namespace velora {

namespace {
std::optional<bool> g_reducedMotion;
}  // namespace

bool reducedMotion() {
    return g_reducedMotion.value_or(false);
}

void setReducedMotion(std::optional<bool> value) {
    g_reducedMotion = value;
}

}  // namespace velora
