#include "support/qt_app.h"

// Apart from qt_app.cpp, so that a suite of the lower layers that only needs
// this does not link the kit.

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
