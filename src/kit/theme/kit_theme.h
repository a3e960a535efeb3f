#pragma once

class QApplication;

namespace velora {

// Installs the application's theme with the kit's text measure behind the
// inputs' line height, and the kit's tooltip. Start-up and every screen test call this one.
void installKitTheme(QApplication& app);

}  // namespace velora
