#include "support/qt_app.h"

// Fonts need a GUI application; the bundled fonts, as the program prints.
VELORA_QT_TEST_APP("test_data_reports", velora::testing::QtApp::FontsOnly)
