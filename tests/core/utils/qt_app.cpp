#include "support/qt_app.h"

// One QCoreApplication for the whole test program: the tests of timers,
// coroutines and Qt's message handler need it.
VELORA_QT_TEST_APP("test_core_utils", velora::testing::QtApp::Core)
