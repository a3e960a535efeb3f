#include "support/qt_app.h"

#include "kit/style/kit_theme.h"
#include "kit/theme/app_fonts.h"

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

namespace velora::testing {

QtAppEnvironment::QtAppEnvironment(std::string name, QtApp kind, Factory make)
    : m_name(std::move(name)), m_kind(kind), m_make(std::move(make)) {}

void QtAppEnvironment::SetUp() {
    m_argv[0] = m_name.data();
    QStandardPaths::setTestModeEnabled(true);
    if (m_make) {
        m_app = m_make(m_argc, m_argv);
    } else if (m_kind == QtApp::FontsOnly) {
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    } else if (m_kind == QtApp::Core) {
        m_app = std::make_unique<QCoreApplication>(m_argc, m_argv);
    } else {
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    switch (m_kind) {
        case QtApp::Themed:
            QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
            QApplication::setLayoutDirection(Qt::RightToLeft);
            installKitTheme(*qApp);
            break;
        case QtApp::FontsOnly:
            ASSERT_TRUE(app_fonts::registerAppFonts());
            break;
        case QtApp::Bare:
        case QtApp::Core:
            break;
    }
}

void QtAppEnvironment::TearDown() {
    m_app.reset();
}

}  // namespace velora::testing
