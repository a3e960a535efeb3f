#include "support/qt_app.h"

// Apart from the environment (qt_app.cpp), so that a fixture that only needs
// an application object pulls in nothing more.

namespace velora::testing {

void ensureCoreApp() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "velora_test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

}  // namespace velora::testing
