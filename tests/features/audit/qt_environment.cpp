/*
 * Sets up the Qt test application for the audit tests.
 */
#include "support/qt_app.h"

VELORA_QT_TEST_APP("test_features_audit")
