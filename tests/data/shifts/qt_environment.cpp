#include "support/qt_app.h"

// Timers, coroutines and the standard paths in test mode, for every case of
// the program.
VELORA_QT_TEST_APP("test_data_shifts", velora::testing::QtApp::Core)
