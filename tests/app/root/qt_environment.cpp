#include "app/kit/kit_tool_tip.h"
#include "app/startup/startup.h"
#include "app/theme/app_theme.h"

#include <gtest/gtest.h>
#include <QLocale>
#include <QStandardPaths>

namespace {
// The program's own application object, right to left, with the theme.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_app_root";
        static char* argv[] = {name, nullptr};
        QStandardPaths::setTestModeEnabled(true);
        m_app = std::make_unique<velora::startup::PharmacyApplication>(argc, argv);
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Iraq));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        velora::AppTheme::light().install(*m_app);
        velora::KitToolTip::install(*m_app);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
