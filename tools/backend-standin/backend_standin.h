#pragma once

#include "standin_store.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
// "user"). With `controlEndpoint` they can also be scripted from outside the
// process: POST /standin/v1/faults {"name", "kind", "code", "message",
// "status", "ms"}, POST /standin/v1/watermark_bump and POST
// /standin/v1/change_behind {"table", "id", "column", "value"} (a change the
// terminals' pulls do not carry), with the API key.
class BackendStandin {
public:
    struct Options {
        StandinStore::Options store;
        // The anonymous key requests must carry; any non-empty key when empty.
        std::string anonKey;
        bool controlEndpoint = false;
    };

    struct Fault {
        enum Kind {
            refuse,         // answered with the code and message, not carried out
            drop,           // not carried out; the connection closes without an answer
            delay,          // carried out after `value` ms
            lose,           // carried out; the answer is cut off on the way
            nonObject,      // not carried out; answered with a JSON array
            unknownStatus,  // not carried out; answered {"status": "queued"}
            notJson,        // not carried out; answered 200 with an HTML page
            rewind,         // a pull answers a cursor before the one asked for
            noAdvance,      // a pull answers an incomplete, empty page at the same cursor
            foreignRows,    // a pull carries a row of another pharmacy
            unknownTable,   // a pull carries a table no terminal knows
            unknownColumn,  // a pull's rows carry a column no terminal knows
        } kind;
        std::string code;
        std::string message;
        int value = 0;  // HTTP status of a refusal, or the delay in ms
    };
    // The wire names of the kinds ("refuse", "non_object", "unknown_column", ...).
    static std::optional<Fault::Kind> faultKindNamed(const std::string& name);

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
    // Any fault for the next request of `name`.
    void injectNext(const std::string& name, Fault fault);
    // Faults still waiting for their request.
    int pendingFaults() const;
    // Requests served so far for `name` (faulted ones included).
    int requestCount(const std::string& name) const;
    // A push answered with a refusal, scripted or the store's own.
    struct RefusedPush {
        std::string txnId;
        std::string code;
        std::string message;
        bool scripted = false;
    };
    // Every refused push so far, in order.
    std::vector<RefusedPush> refusedPushes() const;

private:
    std::optional<Fault> takeFault(const std::string& name);
    void sleepFor(int ms);
    void routes();
    void controlRoutes();

    Options m_options;
    StandinStore m_store;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_faultMutex;
    std::map<std::string, std::deque<Fault>> m_faults;
    std::map<std::string, int> m_counts;
    std::condition_variable m_wake;
    // Pushes being served, by transaction id: a retry waits for the attempt
    // still running, as the backend's lock on the transaction id makes it.
    std::set<std::string> m_pushesInFlight;
    std::condition_variable m_pushDone;
    std::vector<RefusedPush> m_refusedPushes;
    bool m_stopping = false;
};

}  // namespace velora::standin
