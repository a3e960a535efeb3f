#include <QGuiApplication>
#include <QLocale>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "app/theme/app_fonts.h"

namespace {
// A GUI application (fonts need one) with the program's bundled fonts, as the
// program prints.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_data_documents";
        static char* argv[] = {name, nullptr};
        QStandardPaths::setTestModeEnabled(true);
        m_app = std::make_unique<QGuiApplication>(argc, argv);
        ASSERT_TRUE(velora::app_fonts::registerAppFonts());
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace
