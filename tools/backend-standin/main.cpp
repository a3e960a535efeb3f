// The backend stand-in as a program of its own, for a whole session on one
// machine:
//   velora-backend-standin [--port N] [--anon-key KEY] [--data FILE] [--high-xids]
//                          [--no-control]
// The key may also come from VELORA_STANDIN_ANON_KEY; without one any key is
// accepted. --data keeps everything in a SQLite file across restarts;
// --high-xids starts transaction ids above 2^63. Faults are scripted through
// the loopback control endpoint (POST /standin/v1/faults, see
// backend_standin.h) unless --no-control.
#include "backend_standin.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    int port = 54321;
    velora::standin::BackendStandin::Options options;
    options.store.fastPasswordHashing = false;
    options.controlEndpoint = true;
    if (const char* key = std::getenv("VELORA_STANDIN_ANON_KEY")) {
        options.anonKey = key;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--anon-key" && i + 1 < argc) {
            options.anonKey = argv[++i];
        } else if (arg == "--data" && i + 1 < argc) {
            options.store.dataPath = argv[++i];
        } else if (arg == "--high-xids") {
            options.store.firstXid = velora::standin::StandinStore::kHighXidStart;
        } else if (arg == "--no-control") {
            options.controlEndpoint = false;
        } else {
            std::cerr << "usage: velora-backend-standin [--port N] [--anon-key KEY] [--data FILE]"
                         " [--high-xids] [--no-control]\n";
            return 2;
        }
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // before the server's threads start

    std::unique_ptr<velora::standin::BackendStandin> made;
    try {
        made = std::make_unique<velora::standin::BackendStandin>(options);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    velora::standin::BackendStandin& standin = *made;
    try {
        standin.start(port);
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    std::cout << "Backend stand-in listening on " << standin.url() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    standin.stop();
    return 0;
}
