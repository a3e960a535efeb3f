#include "app/startup/startup.h"
#include "core/utils/async.h"

int main(int argc, char** argv) {
    velora::startup::PharmacyApplication app(argc, argv);
    velora::startup::prepare();
    velora::startup::Running running;
    auto launch = velora::startup::launch(&running);
    velora::runUnawaited(std::move(launch));
    // `running` goes before `app`: the window and the client end first.
    return QApplication::exec();
}
