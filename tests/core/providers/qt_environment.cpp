#include "support/qt_app.h"

// Widgets, timers and deferred deletes need one application object.
VELORA_QT_TEST_APP("test_core_providers", velora::testing::QtApp::Bare)
