#pragma once

#include "features/reports/application/profit_cards.h"

#include <QColor>

class QWidget;

namespace velora {

// The analysis cards of the profits page, built from their views. The
// decisions card stands its two columns side by side when `sideBySide`.
QWidget* compositionCard(const CompositionCard& card);
QWidget* marginBandsCard(const MarginBandsCard& card);
QWidget* concentrationCard(const ConcentrationCard& card);
QWidget* decisionsCard(const DecisionsCard& card, bool sideBySide);

// The ink and the ground of a margin tier.
QColor tierInk(MarginTier tier);
QColor tierGround(MarginTier tier);

}  // namespace velora
