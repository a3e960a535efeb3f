/*
 * Installs the light application theme, with the kit's centred line box set on it beforehand, then
 * the tool tips.
 */
#include "app/kit/style/kit_theme.h"

#include "app/kit/overlay/kit_tool_tip.h"
#include "app/kit/text/shaped_text.h"
#include "app/theme/app_theme.h"

namespace velora {

void installKitTheme(QApplication& app) {
    AppTheme theme = AppTheme::light();
    theme.fieldLineBox = &ShapedText::centredLineBox;
    theme.install(app);
    KitToolTip::install(app);
}

}  // namespace velora
