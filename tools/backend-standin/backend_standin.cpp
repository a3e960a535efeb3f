/*
 * Runs an HTTP server on the loopback address that answers account, function and table requests
 * from an in-memory store, and can spoil chosen answers on request. Each account or REST route
 * hands its work to one shared wrapper, which checks the API key, takes the next scripted fault
 * for that name, runs the work and turns thrown errors into JSON answers. Handlers run on server
 * threads while faults are scripted from others, so the fault queues, counters, push bookkeeping
 * and stop flag share one mutex. Routes are registered at construction; start() then binds and
 * listens, and stop() wakes waiting handlers before it joins.
 */
#include "backend_standin.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace velora::standin {

namespace {
void answerJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Empty details and hint go out as JSON null rather than "", so a client can tell "none given"
// from a text.
void restError(httplib::Response& res, const PgError& error) {
    answerJson(res, error.status,
               {{"code", error.code},
                {"details", error.details.empty() ? json() : json(error.details)},
                {"hint", error.hint.empty() ? json() : json(error.hint)},
                {"message", error.message}});
}

// The account service has its own error shape: "code" is the numeric HTTP status and the textual
// code moves to "error_code". In the REST shape "code" is the textual one.
void authError(httplib::Response& res, const AuthRefusal& error) {
    answerJson(res, error.status,
               {{"code", error.status}, {"error_code", error.code}, {"msg", error.message}});
}

// Sends the status line and headers of a longer answer, then closes the
// connection: the client sees an answer cut off on the way. Whatever the work
// answered is dropped first: the server writes a body in place of a content
// provider, which would let the whole answer through.
void cutOff(httplib::Response& res) {
    res.body.clear();
    // Headers left by an earlier answerJson would otherwise go out beside the ones set below, with
    // a second Content-Type.
    res.headers.clear();
    res.status = 200;
    // The headers promise 256 bytes, but the provider returns false on its first call, so no body
    // byte follows and the server gives up the connection.
    res.set_content_provider(
        256, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; }, nullptr);
}

// Yields the token after "Bearer ", so "Bearer abc" gives "abc". A missing header, another scheme
// or a differently cased prefix gives an empty string, which callers take as no token.
std::string bearerOf(const httplib::Request& req) {
    const std::string header = req.get_header_value("Authorization");
    const std::string prefix = "Bearer ";
    // rfind with position 0 can match only at the start, which makes it a prefix test without
    // scanning the rest of the header.
    return header.rfind(prefix, 0) == 0 ? header.substr(prefix.size()) : std::string();
}

// Never throws on bad input: text that is not JSON comes back as a discarded value, for which
// is_object() is false. Callers that read fields must test is_object() first, because value()
// throws on anything else.
json bodyOf(const httplib::Request& req) {
    if (req.body.empty()) {
        // No body counts as an empty object, so a function without parameters can be called with a
        // bare POST.
        return json::object();
    }
    return json::parse(req.body, nullptr, false);
}

// Selects the error shape of a scripted refusal. Errors thrown by the work need no such hint,
// since their type decides.
enum class Service { auth, rest };

// The answer faults of a pull: a rewound or stuck cursor, or rows no
// terminal may take.
void reshapePull(const BackendStandin::Fault& fault, const httplib::Request& req,
                 httplib::Response& res) {
    using Fault = BackendStandin::Fault;
    // The other kinds are dealt with in the request wrapper. A delay still reaches this point
    // after its work succeeded and must leave the answer as it is.
    if (fault.kind != Fault::rewind && fault.kind != Fault::noAdvance &&
        fault.kind != Fault::foreignRows && fault.kind != Fault::unknownTable &&
        fault.kind != Fault::unknownColumn) {
        return;
    }
    json answer = json::parse(res.body, nullptr, false);
    // Only an object with "tables" is a pull's answer. Scripted on another name, the fault is used
    // up and the answer goes out unchanged.
    if (!answer.is_object() || !answer.contains("tables")) {
        return;
    }
    const json params = json::parse(req.body, nullptr, false);
    // Repeats the cursor of the request, with the start values "0" and 0 for a part that is
    // missing. A request with p_cursor_xid "812" and p_cursor_seq 40 yields {"xid": "812", "seq":
    // 40}.
    const json asked = {{"xid", params.is_object() ? params.value("p_cursor_xid", "0") : "0"},
                        {"seq", params.is_object() ? params.value("p_cursor_seq", 0) : 0}};
    json& tables = answer["tables"];
    switch (fault.kind) {
        case Fault::rewind:
            answer["cursor"] = {{"xid", "0"}, {"seq", 0}};
            // An incomplete page tells the terminal to ask again, now from the very start.
            answer["complete"] = false;
            break;
        case Fault::noAdvance:
            // Same cursor, no rows and still incomplete: a terminal that simply loops until
            // "complete" would never finish.
            answer["cursor"] = asked;
            answer["complete"] = false;
            tables = json::object();
            break;
        case Fault::foreignRows:
            // A page without "categories" works too: indexing creates a null entry, and push_back
            // turns null into an array.
            tables["categories"].push_back({{"id", "00000000-0000-7000-8000-0000000000f0"},
                                            {"pharmacy_id", "00000000-0000-7000-8000-00000000000f"},
                                            {"name", "foreign"}});
            break;
        case Fault::unknownTable: {
            // Borrows a pharmacy id from the rows of the page, so the unknown table is the only
            // odd thing about the added row. With several ids the last one found wins; on a page
            // without one the row carries no pharmacy_id.
            std::string pharmacy;
            for (const auto& [name, rows] : tables.items()) {
                for (const json& row : rows) {
                    if (row.contains("pharmacy_id") && row["pharmacy_id"].is_string()) {
                        pharmacy = row["pharmacy_id"].get<std::string>();
                    }
                }
            }
            json row = {{"id", "00000000-0000-7000-8000-0000000000e1"},
                        {"note", "from a later schema"}};
            if (!pharmacy.empty()) {
                row["pharmacy_id"] = pharmacy;
            }
            tables["future_table"].push_back(row);
            break;
        }
        case Fault::unknownColumn:
            for (auto& [name, rows] : tables.items()) {
                // Tombstones keep their shape; only the ordinary rows gain the extra column.
                if (name == "sync_tombstones") {
                    continue;
                }
                for (json& row : rows) {
                    row["future_column"] = 1;
                }
            }
            break;
        default:
            break;
    }
    answerJson(res, 200, answer);
}
}  // namespace

BackendStandin::BackendStandin() : BackendStandin(Options{}) {}

// m_store is built from m_options, not from the moved-from parameter. This relies on m_options
// being declared before m_store, as members are initialised in declaration order.
BackendStandin::BackendStandin(Options options)
    : m_options(std::move(options)),
      m_store(m_options.store),
      m_server(std::make_unique<httplib::Server>()) {
    // An answer goes out as a header write and a body write; without this
    // the body waits for the client's delayed acknowledgement of the header
    // (tens of milliseconds a call on loopback).
    m_server->set_tcp_nodelay(true);
    // Comes last because it reads m_options and registers handlers that capture this. That capture
    // is also why the class cannot be copied.
    routes();
}

// The server thread uses the members, so it must be joined before they go. Destroying a
// std::thread that is still joinable would also terminate the process.
BackendStandin::~BackendStandin() {
    stop();
}

// Before start() the port is 0, so the address is of use only afterwards.
std::string BackendStandin::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

int BackendStandin::start(int port) {
    // Already running: the current port is returned and the requested one ignored.
    if (m_thread.joinable()) {
        return m_port;
    }
    // Binding happens on the caller's thread, so the port is known and a failure can be thrown
    // before any thread exists. Both branches report failure as a port that is not positive.
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (m_port <= 0) {
        throw std::runtime_error("backend stand-in could not listen on 127.0.0.1:" +
                                 std::to_string(port));
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return m_port;
}

// May be called repeatedly or without start(): the thread is then not joinable and only the flag
// and the wake-ups remain.
void BackendStandin::stop() {
    {
        // The flag changes under the mutex the waiters use. Otherwise a handler could test it,
        // miss the notification and then go to sleep.
        std::lock_guard lock(m_faultMutex);
        m_stopping = true;
    }
    // Handlers in a scripted delay or waiting for another push attempt must be released first,
    // since the join below lasts until running requests are done.
    m_wake.notify_all();
    m_pushDone.notify_all();
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

void BackendStandin::refuseNext(const std::string& name, const std::string& code,
                                const std::string& message, int httpStatus) {
    std::lock_guard lock(m_faultMutex);
    // Faults of one name queue up in order: a refusal followed by a delay for "staff_invites"
    // refuses its first request and delays its second.
    m_faults[name].push_back(Fault{Fault::refuse, code, message, httpStatus});
}

void BackendStandin::dropNext(const std::string& name) {
    std::lock_guard lock(m_faultMutex);
    m_faults[name].push_back(Fault{Fault::drop, "", "", 0});
}

void BackendStandin::delayNext(const std::string& name, int ms) {
    std::lock_guard lock(m_faultMutex);
    m_faults[name].push_back(Fault{Fault::delay, "", "", ms});
}

void BackendStandin::loseNextAnswer(const std::string& name) {
    std::lock_guard lock(m_faultMutex);
    m_faults[name].push_back(Fault{Fault::lose, "", "", 0});
}

void BackendStandin::injectNext(const std::string& name, Fault fault) {
    std::lock_guard lock(m_faultMutex);
    m_faults[name].push_back(std::move(fault));
}

// Sums over all names. A used-up queue stays in the map, empty, and adds nothing.
int BackendStandin::pendingFaults() const {
    std::lock_guard lock(m_faultMutex);
    int n = 0;
    for (const auto& [name, faults] : m_faults) {
        n += static_cast<int>(faults.size());
    }
    return n;
}

// An unknown name gives nullopt, which the control endpoint answers with 400. The table is built
// once, on the first call.
std::optional<BackendStandin::Fault::Kind> BackendStandin::faultKindNamed(const std::string& name) {
    static const std::map<std::string, Fault::Kind> kinds = {
        {"refuse", Fault::refuse},
        {"drop", Fault::drop},
        {"delay", Fault::delay},
        {"lose", Fault::lose},
        {"non_object", Fault::nonObject},
        {"unknown_status", Fault::unknownStatus},
        {"not_json", Fault::notJson},
        {"rewind", Fault::rewind},
        {"no_advance", Fault::noAdvance},
        {"foreign_rows", Fault::foreignRows},
        {"unknown_table", Fault::unknownTable},
        {"unknown_column", Fault::unknownColumn}};
    const auto it = kinds.find(name);
    if (it == kinds.end()) {
        return std::nullopt;
    }
    return it->second;
}

int BackendStandin::requestCount(const std::string& name) const {
    std::lock_guard lock(m_faultMutex);
    // Looks up with find, so asking about a name never requested gives 0 without adding an entry.
    // Requests turned away for their API key are not counted.
    const auto it = m_counts.find(name);
    return it == m_counts.end() ? 0 : it->second;
}

std::vector<BackendStandin::RefusedPush> BackendStandin::refusedPushes() const {
    std::lock_guard lock(m_faultMutex);
    // Returns a copy made under the lock, so the caller can walk it while pushes go on.
    return m_refusedPushes;
}

// Counts the request and takes its fault under one lock, so two simultaneous requests can never
// receive the same fault. The count rises whether or not a fault is waiting.
std::optional<BackendStandin::Fault> BackendStandin::takeFault(const std::string& name) {
    std::lock_guard lock(m_faultMutex);
    ++m_counts[name];
    auto it = m_faults.find(name);
    if (it == m_faults.end() || it->second.empty()) {
        return std::nullopt;
    }
    Fault fault = it->second.front();
    it->second.pop_front();
    return fault;
}

void BackendStandin::sleepFor(int ms) {
    std::unique_lock lock(m_faultMutex);
    // The wait gives up the mutex, so other requests proceed during a delay. The predicate ignores
    // spurious wake-ups and ends the wait early only when stop() has set the flag.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

// These routes do not go through the wrapper in routes(): they are neither counted nor subject to
// faults, and so carry their own key check.
void BackendStandin::controlRoutes() {
    // Handlers outlive this function, so each captures the lambda by value.
    const auto authorised = [this](const httplib::Request& req, httplib::Response& res) {
        const std::string apikey = req.get_header_value("apikey");
        if (apikey.empty() || (!m_options.anonKey.empty() && apikey != m_options.anonKey)) {
            answerJson(res, 401, {{"message", "Invalid API key"}});
            return false;
        }
        return true;
    };
    m_server->Post("/standin/v1/faults", [this, authorised](const httplib::Request& req,
                                                            httplib::Response& res) {
        if (!authorised(req, res)) {
            return;
        }
        const json body = bodyOf(req);
        const std::string name =
            body.is_object() ? body.value("name", std::string()) : std::string();
        // A body that is not an object gives an empty name and no kind, so it is answered with 400
        // before the value() calls further down could throw.
        const auto kind =
            faultKindNamed(body.is_object() ? body.value("kind", std::string()) : std::string());
        if (name.empty() || !kind) {
            answerJson(res, 400, {{"message", "a fault needs a name and a known kind"}});
            return;
        }
        // One number serves two purposes: "ms" for a delay, the HTTP status otherwise. {"name":
        // "signup", "kind": "refuse"} alone queues a refusal with status 400 and code P0001.
        Fault fault{*kind, body.value("code", std::string("P0001")),
                    body.value("message", std::string("refused by the stand-in")),
                    *kind == Fault::delay ? body.value("ms", 0) : body.value("status", 400)};
        injectNext(name, std::move(fault));
        answerJson(res, 200, {{"pending", pendingFaults()}});
    });
    // {"table", "id", "column", "value"}: a change the terminals are not told of.
    m_server->Post("/standin/v1/change_behind", [this, authorised](const httplib::Request& req,
                                                                   httplib::Response& res) {
        if (!authorised(req, res)) {
            return;
        }
        const json body = bodyOf(req);
        // A missing or non-string field reads as empty, so it ends in the 404 below or is left for
        // the store to turn down.
        const auto field = [&body](const char* key) {
            return body.is_object() && body.contains(key) && body[key].is_string()
                       ? body[key].get<std::string>()
                       : std::string();
        };
        const std::string column = field("column");
        // The order matters: contains("value") must hold before body["value"] is read, as indexing
        // a const object by a missing key is undefined. The id and the two sync columns cannot be
        // changed this way.
        if (column.empty() || column == "id" || column == "sync_seq" || column == "sync_xid" ||
            !body.contains("value") ||
            !m_store.changeBehindTheBacks(field("table"), field("id"), column, body["value"])) {
            answerJson(res, 404, {{"message", "no such row to change"}});
            return;
        }
        answerJson(res, 200, json::object());
    });
    m_server->Post("/standin/v1/watermark_bump",
                   [this, authorised](const httplib::Request& req, httplib::Response& res) {
                       if (!authorised(req, res)) {
                           return;
                       }
                       m_store.bumpWatermark();
                       answerJson(res, 200, json::object());
                   });
}

void BackendStandin::routes() {
    // Every request: the API key first, then the scripted fault of its name,
    // then the work. Nothing here logs bodies or tokens.
    auto serve = [this](Service service, const std::string& name, const httplib::Request& req,
                        httplib::Response& res, const std::function<void()>& work) {
        // A request with a wrong key returns before anything is counted or taken, so it does not
        // use up a fault meant for a real one.
        const std::string apikey = req.get_header_value("apikey");
        if (apikey.empty() || (!m_options.anonKey.empty() && apikey != m_options.anonKey)) {
            answerJson(
                res, 401,
                {{"message", apikey.empty() ? "No API key found in request" : "Invalid API key"},
                 {"hint", "Double check your anon key."}});
            return;
        }
        // A push is served one attempt per transaction at a time, and a
        // transaction already applied is answered as such before any scripted
        // fault: the backend checks the transaction id first, so a retry of an
        // applied push is never refused for its content.
        std::string txnId;
        if (name == "fn_sync_push") {
            const json body = bodyOf(req);
            if (body.is_object() && body.contains("p_txn_id") && body["p_txn_id"].is_string()) {
                txnId = body["p_txn_id"].get<std::string>();
            }
        }
        // Releases the claim on the transaction id on every way out of the wrapper, early returns
        // included; a claim left behind would block each retry until stop(). An empty txn means
        // nothing was claimed, so nothing is erased.
        struct InFlight {
            BackendStandin* self;
            std::string txn;
            ~InFlight() {
                if (txn.empty()) {
                    return;
                }
                {
                    std::lock_guard lock(self->m_faultMutex);
                    self->m_pushesInFlight.erase(txn);
                }
                self->m_pushDone.notify_all();
            }
        } inFlight{this, {}};
        if (!txnId.empty()) {
            std::unique_lock lock(m_faultMutex);
            // Sleeps while another attempt holds the same id; pushes with other ids pass. After
            // stop() the wait ends even if the id is still held.
            m_pushDone.wait(
                lock, [this, &txnId] { return m_stopping || !m_pushesInFlight.contains(txnId); });
            m_pushesInFlight.insert(txnId);
            // Set only after the insert, so the destructor never erases a claim that belongs to
            // another attempt.
            inFlight.txn = txnId;
        }
        // Must come after the wait. If attempt A of "t1" is delayed and retry B arrives, B waits,
        // then finds "t1" applied and counts as a replay; asked earlier, it would have looked new.
        const bool replay = !txnId.empty() && m_store.hasApplied(txnId);
        if (replay) {
            // A replay skips takeFault(), so it is counted here instead, and a queued fault stays
            // for the next push that is not a replay.
            std::lock_guard lock(m_faultMutex);
            ++m_counts[name];
        }
        const auto fault = replay ? std::nullopt : takeFault(name);
        if (fault && fault->kind == Fault::refuse && !txnId.empty()) {
            // Scripted refusals never reach the store, so they are recorded here, marked as
            // scripted. Those thrown by the store are recorded in the catch below with the mark
            // left false.
            std::lock_guard lock(m_faultMutex);
            m_refusedPushes.push_back({txnId, fault->code, fault->message, true});
        }
        if (fault && fault->kind == Fault::refuse) {
            if (service == Service::auth) {
                authError(res, AuthRefusal{fault->value, fault->code, fault->message});
            } else {
                restError(res, PgError{fault->value, fault->code, fault->message, "", ""});
            }
            return;
        }
        if (fault && fault->kind == Fault::drop) {
            cutOff(res);
            return;
        }
        if (fault && fault->kind == Fault::nonObject) {
            answerJson(res, 200, json::array());
            return;
        }
        if (fault && fault->kind == Fault::unknownStatus) {
            answerJson(res, 200, {{"status", "queued"}});
            return;
        }
        if (fault && fault->kind == Fault::notJson) {
            // What a proxy or a captive portal puts in the backend's place.
            res.status = 200;
            res.set_content("<html><body>Sign in to the network</body></html>", "text/html");
            return;
        }
        if (fault && fault->kind == Fault::delay) {
            // Falls through to the work afterwards. A delayed push keeps its transaction id
            // claimed throughout, which is how a retry can overtake the delay and be made to wait.
            sleepFor(fault->value);
        }
        try {
            // The work reports refusals by throwing, and must run inside this try. Anything else
            // derived from std::exception, such as a JSON field of the wrong type, becomes a 500
            // with code XX000.
            work();
        } catch (const PgError& error) {
            if (!txnId.empty()) {
                std::lock_guard lock(m_faultMutex);
                m_refusedPushes.push_back({txnId, error.code, error.message});
            }
            restError(res, error);
        } catch (const AuthRefusal& error) {
            authError(res, error);
        } catch (const std::exception& error) {
            restError(res, PgError{500, "XX000", error.what(), "", ""});
        }
        // The work has already taken effect in the store; only its answer is lost. A client that
        // repeats an applied push under the same id is then served as a replay.
        if (fault && fault->kind == Fault::lose) {
            cutOff(res);
            return;
        }
        // Errors and answers without a body keep their form; only a 200 can hold a page to
        // reshape.
        if (fault && res.status == 200) {
            reshapePull(*fault, req, res);
        }
    };

    if (m_options.controlEndpoint) {
        controlRoutes();
    }

    m_server->Post(
        "/auth/v1/signup", [this, serve](const httplib::Request& req, httplib::Response& res) {
            // The work may capture by reference because serve runs it before returning. serve
            // itself is captured by value, as it is local to routes().
            serve(Service::auth, "signup", req, res, [&] {
                const json body = bodyOf(req);
                if (!body.is_object()) {
                    // Reached for text that is not JSON and for JSON that is not an object. An
                    // empty body passes as {} and goes to the store with an empty email and
                    // password.
                    throw AuthRefusal{400, "bad_json", "Could not parse request body as JSON"};
                }
                answerJson(res, 200,
                           m_store.signUp(body.value("email", ""), body.value("password", "")));
            });
        });

    m_server->Post(
        "/auth/v1/token", [this, serve](const httplib::Request& req, httplib::Response& res) {
            const std::string grant = req.get_param_value("grant_type");
            // The grant is part of the fault name, so password sign-ins and refreshes can be
            // scripted and counted apart.
            serve(Service::auth, "token:" + grant, req, res, [&] {
                const json body = bodyOf(req);
                if (!body.is_object()) {
                    throw AuthRefusal{400, "bad_json", "Could not parse request body as JSON"};
                }
                if (grant == "password") {
                    answerJson(res, 200,
                               m_store.signInWithPassword(body.value("email", ""),
                                                          body.value("password", "")));
                } else if (grant == "refresh_token") {
                    answerJson(res, 200, m_store.refresh(body.value("refresh_token", "")));
                } else {
                    throw AuthRefusal{400, "validation_failed", "unsupported_grant_type"};
                }
            });
        });

    m_server->Post("/auth/v1/logout",
                   [this, serve](const httplib::Request& req, httplib::Response& res) {
                       serve(Service::auth, "logout", req, res, [&] {
                           m_store.logout(m_store.authCallerFor(bearerOf(req)));
                           // Set only once logout has returned; a refusal thrown before this goes
                           // through the wrapper's catch instead.
                           res.status = 204;
                       });
                   });

    m_server->Get("/auth/v1/user",
                  [this, serve](const httplib::Request& req, httplib::Response& res) {
                      serve(Service::auth, "user", req, res, [&] {
                          answerJson(res, 200, m_store.user(m_store.authCallerFor(bearerOf(req))));
                      });
                  });

    auto callerOf = [this](const httplib::Request& req) {
        const std::string bearer = bearerOf(req);
        const std::string apikey = req.get_header_value("apikey");
        // The flag is true when the request brings no token of its own: either no bearer at all,
        // or the API key repeated as bearer.
        return m_store.callerFor(bearer, bearer.empty() || bearer == apikey);
    };

    // The table pattern further down allows no second slash, so "/rest/v1/rpc/fn_sync_push"
    // matches only here and the order of registration does not matter. The captured name is also
    // the fault name.
    m_server->Post(R"(/rest/v1/rpc/([a-z_][a-z0-9_]*))",
                   [this, serve, callerOf](const httplib::Request& req, httplib::Response& res) {
                       const std::string name = req.matches[1];
                       serve(Service::rest, name, req, res, [&] {
                           const Caller caller = callerOf(req);
                           const json params = bodyOf(req);
                           if (!params.is_object()) {
                               throw PgError{400, "PGRST102", "Empty or invalid json", "", ""};
                           }
                           const auto answer = m_store.callFunction(name, params, caller);
                           // A function without a result gives 204 and no body, which differs from
                           // one that answers JSON null.
                           if (!answer) {
                               res.status = 204;
                               return;
                           }
                           answerJson(res, 200, *answer);
                       });
                   });

    // Table answers as the REST interface shapes them: a list, or one object
    // when the client asks for one; nothing unless a representation is wanted.
    auto shaped = [](const httplib::Request& req, httplib::Response& res, const json& rows,
                     int status) {
        const bool wantsObject = req.get_header_value("Accept").find(
                                     "application/vnd.pgrst.object+json") != std::string::npos;
        if (wantsObject) {
            // The object form needs exactly one row: none or two give 406. The error is thrown, so
            // this helper may be called only from within the wrapped work.
            if (rows.size() != 1) {
                throw PgError{406, "PGRST116",
                              "JSON object requested, multiple (or no) rows returned",
                              "The result contains " + std::to_string(rows.size()) + " rows", ""};
            }
            answerJson(res, status, rows[0]);
            return;
        }
        answerJson(res, status, rows);
    };
    auto wantsRepresentation = [](const httplib::Request& req) {
        return req.get_header_value("Prefer").find("return=representation") != std::string::npos;
    };

    // GET, POST and PATCH share the table's name for faults and counts, so a fault for
    // "staff_invites" strikes whichever of them comes first.
    const std::string table = R"(/rest/v1/([a-z_][a-z0-9_]*))";
    m_server->Get(table, [this, serve, callerOf, shaped](const httplib::Request& req,
                                                         httplib::Response& res) {
        const std::string name = req.matches[1];
        serve(Service::rest, name, req, res,
              [&] { shaped(req, res, m_store.select(name, req.params, callerOf(req)), 200); });
    });
    m_server->Post(table, [this, serve, callerOf, shaped, wantsRepresentation](
                              const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        serve(Service::rest, name, req, res, [&] {
            const json row = m_store.insert(name, bodyOf(req), req.params, callerOf(req));
            // The row is stored either way; the Prefer header decides only whether it is sent
            // back.
            if (!wantsRepresentation(req)) {
                res.status = 201;
                return;
            }
            shaped(req, res, row, 201);
        });
    });
    m_server->Patch(table, [this, serve, callerOf, shaped, wantsRepresentation](
                               const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        serve(Service::rest, name, req, res, [&] {
            const json rows = m_store.update(name, bodyOf(req), req.params, callerOf(req));
            // As with inserts, the update is already done here. A 406 raised while shaping the
            // answer does not undo it.
            if (!wantsRepresentation(req)) {
                res.status = 204;
                return;
            }
            shaped(req, res, rows, 200);
        });
    });
}

}  // namespace velora::standin
