/*
 * Builds the light theme, sets its line-box function before installing it on the application, then
 * installs the tooltip.
 */
#include "kit/theme/kit_theme.h"

#include "kit/overlay/kit_tool_tip.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_theme.h"

namespace velora {

void installKitTheme(QApplication& app) {
    AppTheme theme = AppTheme::light();
    theme.fieldLineBox = &ShapedText::centredLineBox;
    theme.install(app);
    KitToolTip::install(app);
}

}  // namespace velora
