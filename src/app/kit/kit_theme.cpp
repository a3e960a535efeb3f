/*
 * Installs the light theme and the kit's tool tips; the line box hook is set before the theme is
 * installed.
 */
#include "app/kit/kit_theme.h"

#include "app/kit/kit_tool_tip.h"
#include "app/kit/shaped_text.h"
#include "app/theme/app_theme.h"

namespace velora {

void installKitTheme(QApplication& app) {
    AppTheme theme = AppTheme::light();
    theme.fieldLineBox = &ShapedText::centredLineBox;
    theme.install(app);
    KitToolTip::install(app);
}

}  // namespace velora
