#pragma once

#include "features/navigation/presentation/product_form_seam.h"

class QWidget;

namespace velora {

class ProviderContainer;

// The product form's sub-sheet in which a locked pack is corrected: what
// happened, the new pack, what each holding counts afterwards (for a pack
// entered wrongly), the proposed prices; the correction itself runs on the
// backend. The sheet never closes itself: `onCorrected` gets the success
// message and `onBack` closes it.
QWidget* buildPackCorrectionSheet(ProviderContainer& container,
                                  product_form_seam::PackCorrectionRequest request);

}  // namespace velora
