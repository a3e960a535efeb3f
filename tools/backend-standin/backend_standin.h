#pragma once

#include "standin_store.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace velora::standin {

// The local stand-in of the hosted backend: the account service under
// "/auth/v1/" and the REST interface under "/rest/v1/" on a loopback port,
// over its own in-memory store. Tests run it in-process on an ephemeral port;
// the program velora-backend-standin runs it for a whole session.
//
// Faults are scripted per name and used up by the next request of that name:
// a function ("fn_create_pharmacy"), a table ("staff_invites") or an account
// endpoint ("signup", "token:password", "token:refresh_token", "logout",
// "user").
class BackendStandin {
public:
    struct Options {
        StandinStore::Options store;
        // The anonymous key requests must carry; any non-empty key when empty.
        std::string anonKey;
    };

    BackendStandin();
    explicit BackendStandin(Options options);
    ~BackendStandin();
    BackendStandin(const BackendStandin&) = delete;
    BackendStandin& operator=(const BackendStandin&) = delete;

    // Listens on 127.0.0.1 (`port` 0: an ephemeral one) and answers on a
    // thread of its own. Returns the port; throws std::runtime_error.
    int start(int port = 0);
    void stop();
    int port() const { return m_port; }
    std::string url() const;

    StandinStore& store() { return m_store; }

    // The next request of `name` is refused with this code and message.
    void refuseNext(const std::string& name, const std::string& code, const std::string& message,
                    int httpStatus = 400);
    // The next request of `name` is not carried out; the connection closes
    // without an answer.
    void dropNext(const std::string& name);
    // The next request of `name` waits `ms` before it is carried out.
    void delayNext(const std::string& name, int ms);
    // The next request of `name` is carried out, but its answer is lost.
    void loseNextAnswer(const std::string& name);
    // Requests served so far for `name` (faulted ones included).
    int requestCount(const std::string& name) const;

private:
    struct Fault {
        enum Kind { refuse, drop, delay, lose } kind;
        std::string code;
        std::string message;
        int value = 0;
    };

    std::optional<Fault> takeFault(const std::string& name);
    void sleepFor(int ms);
    void routes();

    Options m_options;
    StandinStore m_store;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_faultMutex;
    std::map<std::string, std::deque<Fault>> m_faults;
    std::map<std::string, int> m_counts;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

}  // namespace velora::standin
