#pragma once

// The one Qt application of a test program. A screen suite registers it once,
// in any of its files:
//   VELORA_QT_TEST_APP("test_kit");
// and gets what the program runs with: widgets, ar-IQ, right to left, the
// bundled fonts and the kit's theme. Suites that need less say so:
//   VELORA_QT_TEST_APP("test_core_providers", velora::testing::QtApp::Bare);
//   VELORA_QT_TEST_APP("test_data_printing", velora::testing::QtApp::FontsOnly);

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

namespace velora::testing {

enum class QtApp {
    Themed,     // QApplication as the program sets it up
    Bare,       // QApplication, nothing else (timers, deferred deletes, widgets)
    FontsOnly,  // QGuiApplication with the bundled fonts (printing)
    Core,       // QCoreApplication: timers, coroutines, sockets
};

class QtAppEnvironment : public ::testing::Environment {
public:
    // Makes the application object; by default the one its kind names.
    // argc and argv outlive it.
    using Factory = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;

    explicit QtAppEnvironment(std::string name, QtApp kind = QtApp::Themed, Factory make = {});
    void SetUp() override;
    void TearDown() override;

private:
    std::string m_name;
    QtApp m_kind;
    Factory m_make;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<QCoreApplication> m_app;
};

// A plain QCoreApplication for suites with no environment of their own
// (database and provider fixtures call it before their first event loop).
void ensureCoreApp();

}  // namespace velora::testing

#define VELORA_QT_TEST_APP(...)                                                                    \
    namespace {                                                                                    \
    [[maybe_unused]] const auto* const veloraQtTestApp =                                           \
        ::testing::AddGlobalTestEnvironment(new ::velora::testing::QtAppEnvironment(__VA_ARGS__)); \
    }
