#pragma once

// The one Qt application of a test program. A screen suite registers it once,
// in any of its files:
//   VELORA_QT_TEST_APP("test_kit");
// and gets what the program runs with: widgets, ar-IQ, right to left, the
// bundled fonts and the kit's theme. Suites that need less say so:
//   VELORA_QT_TEST_APP("test_core_providers", velora::testing::QtApp::Bare);
//   VELORA_QT_TEST_APP("test_data_printing", velora::testing::QtApp::FontsOnly);
//
// Each kind is a type of its own, made by the support library that has what it
// needs: the core one (velora_test_support) makes the Core application, the
// screen one (velora_test_support_screens) the other three. A suite of the
// lower layers therefore links no widgets, and one that asks for a kind its
// program does not link fails to link rather than to run.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <string>

namespace velora::testing {

namespace QtApp {
struct ThemedKind {};     // QApplication as the program sets it up
struct BareKind {};       // QApplication, nothing else (timers, deferred deletes, widgets)
struct FontsOnlyKind {};  // QGuiApplication with the bundled fonts (printing)
struct CoreKind {};       // QCoreApplication: timers, coroutines, sockets
inline constexpr ThemedKind Themed{};
inline constexpr BareKind Bare{};
inline constexpr FontsOnlyKind FontsOnly{};
inline constexpr CoreKind Core{};
}  // namespace QtApp

class QtAppEnvironment : public ::testing::Environment {
public:
    // Makes the application object; by default the one its kind names.
    // argc and argv outlive it.
    using Factory = std::function<std::unique_ptr<QCoreApplication>(int& argc, char** argv)>;

    // The screen support's kinds.
    explicit QtAppEnvironment(std::string name, QtApp::ThemedKind = QtApp::Themed,
                              Factory make = {});
    QtAppEnvironment(std::string name, QtApp::BareKind);
    QtAppEnvironment(std::string name, QtApp::FontsOnlyKind);
    // The core support's kind.
    QtAppEnvironment(std::string name, QtApp::CoreKind);

    void SetUp() override;
    void TearDown() override;

private:
    // What a kind does once its application object is made (the theme, the
    // fonts); nothing when empty.
    using Prepare = std::function<void()>;
    QtAppEnvironment(std::string name, Factory make, Prepare prepare);

    std::string m_name;
    Factory m_make;
    Prepare m_prepare;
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
