#include "support/qt_app.h"

#include <QStandardPaths>

// The environment itself and the Core kind, which need Qt Core alone; the
// kinds with a GUI are made in qt_app_screens.cpp.

namespace velora::testing {

QtAppEnvironment::QtAppEnvironment(std::string name, Factory make, Prepare prepare)
    : m_name(std::move(name)), m_make(std::move(make)), m_prepare(std::move(prepare)) {}

QtAppEnvironment::QtAppEnvironment(std::string name, QtApp::CoreKind)
    : QtAppEnvironment(std::move(name),
                       [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
                           return std::make_unique<QCoreApplication>(argc, argv);
                       },
                       {}) {}

void QtAppEnvironment::SetUp() {
    m_argv[0] = m_name.data();
    QStandardPaths::setTestModeEnabled(true);
    m_app = m_make(m_argc, m_argv);
    if (m_prepare)
        m_prepare();
}

void QtAppEnvironment::TearDown() {
    m_app.reset();
}

}  // namespace velora::testing
