/*
 * Registers a global test environment that creates the QApplication before the tests run and
 * destroys it after them, with an Arabic locale.
 */
#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/theme/app_theme.h"

namespace {
// One right-to-left application with the kit's theme, as the program runs.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QApplication keeps referring to argc and argv, so they are static and outlive SetUp.
        static int argc = 1;
        static char name[] = "test_app_kit_auth";
        static char* argv[] = {name, nullptr};
        QStandardPaths::setTestModeEnabled(true);
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
        m_app = std::make_unique<QApplication>(argc, argv);
        QApplication::setLayoutDirection(Qt::RightToLeft);
        velora::AppTheme::light().install(*m_app);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
