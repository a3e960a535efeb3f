#include "support/qt_app.h"

// Timers, coroutines and the standard paths in test mode, for every case of
// the program.
VELORA_QT_TEST_APP("test_data_purchasing", velora::testing::QtApp::Core)
