#include "support/qt_app.h"

#include "kit/theme/app_fonts.h"
#include "kit/theme/kit_theme.h"

#include <QApplication>
#include <QLocale>

// The kinds with a GUI, in the screen support library: they need the kit (its
// theme and fonts) and Qt Widgets.

namespace velora::testing {

namespace {

std::unique_ptr<QCoreApplication> qtAppWidgets(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

}  // namespace

QtAppEnvironment::QtAppEnvironment(std::string name, QtApp::ThemedKind, Factory make)
    : QtAppEnvironment(std::move(name), make ? std::move(make) : Factory(qtAppWidgets), [] {
          QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
          QApplication::setLayoutDirection(Qt::RightToLeft);
          installKitTheme(*qApp);
      }) {}

QtAppEnvironment::QtAppEnvironment(std::string name, QtApp::BareKind)
    : QtAppEnvironment(std::move(name), Factory(qtAppWidgets), {}) {}

QtAppEnvironment::QtAppEnvironment(std::string name, QtApp::FontsOnlyKind)
    : QtAppEnvironment(
          std::move(name),
          [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
              return std::make_unique<QGuiApplication>(argc, argv);
          },
          [] { ASSERT_TRUE(app_fonts::registerAppFonts()); }) {}

}  // namespace velora::testing
