/*
 * Starts the test program with the themed Qt test setup and a PharmacyApplication in place of a
 * plain QCoreApplication.
 */
#include "app/startup/startup.h"
#include "support/qt_app.h"

// The program's own application object.
VELORA_QT_TEST_APP("test_app_root", velora::testing::QtApp::Themed,
                   [](int& argc, char** argv) -> std::unique_ptr<QCoreApplication> {
                       return std::make_unique<velora::startup::PharmacyApplication>(argc, argv);
                   })
