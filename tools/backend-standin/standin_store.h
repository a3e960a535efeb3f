#pragma once

#include "standin_token.h"

#include "core/database/connection.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velora::standin {

using json = nlohmann::ordered_json;
using Params = std::multimap<std::string, std::string>;

// A refusal of the REST interface: {code, message, details, hint}.
struct PgError {
    int status;
    std::string code;
    std::string message;
    std::string details;
    std::string hint;
};

// A refusal of the account service: {code: status, error_code, msg}.
struct AuthRefusal {
    int status;
    std::string code;
    std::string message;
};

// Who calls: the anonymous key, or a signed-in account with its token claims.
struct Caller {
    std::optional<std::string> userId;
    json claims = json::object();
};

// The stand-in's own data: accounts, sessions, the pharmacy tables it hands
// out through the pull, the invitation table, and the functions over them.
// Every public operation takes the one lock, so the server's threads see one
// consistent store.
class StandinStore {
public:
    struct Options {
        bool requireEmailConfirmation = false;
        bool signupsEnabled = true;
        bool hookEnabled = true;
        // false: "fn_claim_staff_invite" exists only without parameters.
        bool claimTakesCode = true;
        // Argon2id at the minimum costs (tests) instead of the interactive ones.
        bool fastPasswordHashing = true;
        int accessTokenLifetimeSeconds = 3600;
        // The first backend transaction id; 2^63 + 700 tries the client's
        // handling of ids beyond 64-bit signed integers.
        std::uint64_t firstXid = 700;
        // A SQLite file that keeps everything (rows, accounts, refresh tokens,
        // the signing secret) across restarts; in memory when empty.
        std::string dataPath = {};
    };
    static constexpr std::uint64_t kHighXidStart = (std::uint64_t{1} << 63) + 700;

    explicit StandinStore(Options options);

    json signUp(const std::string& email, const std::string& password);
    json signInWithPassword(const std::string& email, const std::string& password);
    json refresh(const std::string& refreshToken);
    void logout(const Caller& caller);
    json user(const Caller& caller);
    // The caller a bearer token stands for; the anonymous key was checked by
    // the server. Throws PgError (REST) for a bad or expired token.
    Caller callerFor(const std::string& bearer, bool isAnonKey) const;
    // The same for the account service, which answers in its own form.
    Caller authCallerFor(const std::string& bearer) const;

    // A backend function: answers the parameters of one call (null for a
    // function that answers nothing). Handlers run under the store's lock.
    using Handler = std::function<std::optional<json>(const json& params, const Caller& caller)>;
    // Registers `name` with exactly these parameter names; a call with
    // other names is refused as the REST interface does (PGRST202).
    void addFunction(const std::string& name, std::set<std::string> params, Handler handler);

    // Null for a function that answers nothing.
    std::optional<json> callFunction(const std::string& name, const json& params,
                                     const Caller& caller);
    json select(const std::string& table, const Params& query, const Caller& caller);
    json insert(const std::string& table, const json& row, const Params& query,
                const Caller& caller);
    json update(const std::string& table, const json& values, const Params& query,
                const Caller& caller);

    // Test helpers.
    json rows(const std::string& table) const;
    // Transactions taken by fn_sync_push, in the order they were applied.
    std::vector<std::string> appliedTransactions() const;
    bool hasApplied(const std::string& txnId) const;
    // The last position reported per terminal id.
    json positions() const;
    // Writes a row into a pharmacy table as the backend's own change (it
    // reaches terminals through the pull).
    void seedRow(const std::string& table, json row);
    // Changes one column of a stored row without the change reaching the
    // terminals that have pulled past the row (a new sync_seq under the
    // oldest transaction id). False when there is no such row.
    bool changeBehindTheBacks(const std::string& table, const std::string& id,
                              const std::string& column, json value);
    // Moves the watermark without any new data.
    void bumpWatermark();
    void advanceTime(std::int64_t seconds);
    QDateTime now() const;

private:
    struct Account {
        std::string id;
        std::string email;
        std::string passwordHash;
        bool deleted = false;
    };
    struct RefreshToken {
        std::string userId;
        std::string sessionId;
        bool used = false;
    };
    struct Tombstone {
        std::string pharmacyId;
        std::string table;
        std::string rowId;
        std::uint64_t xid;
        std::int64_t seq;
    };

    // Writes the data file when a changing operation ends, however it ends.
    struct Persist {
        explicit Persist(StandinStore& store) : m_store(store) {}
        ~Persist() { m_store.persist(); }
        StandinStore& m_store;
    };
    struct Function {
        std::string name;
        std::set<std::string> params;
        Handler handler;
    };

    // Each group of functions registers itself from the constructor.
    void registerAccountFunctions();
    void registerSyncFunctions();
    void registerPackFunctions();
    void registerQuarantineFunctions();

    // The data file: read once at construction, written after each change.
    void open();
    void persist();
    json snapshot() const;
    void restore(const json& state);

    json sessionFor(const Account& account, const std::string& sessionId);
    json userJson(const Account& account) const;
    json appMetadata(const std::string& userId) const;
    std::string hashPassword(const std::string& password) const;
    bool passwordMatches(const Account& account, const std::string& password) const;
    std::string nowText() const;
    std::string phoneOf(const Account& account) const;
    const json* profileOf(const std::string& userId) const;
    bool holds(const json& profile, const std::string& permission) const;
    void requireStaffManager(const Caller& caller, const json*& profile) const;

    std::uint64_t beginChange();
    void put(const std::string& table, json row);
    void erase(const std::string& table, const std::string& id);
    std::int64_t watermarkOf(const std::string& pharmacyId) const;

    json createPharmacy(const json& params, const Caller& caller);
    json claimInvite(const std::optional<std::string>& code, const Caller& caller);
    json invitationForCode(const json& params);
    json pharmaciesForSignIn(const json& params);
    json deleteMyAccount(const Caller& caller);
    json pendingDeletion(const Caller& caller);
    void cancelDeletion(const Caller& caller);
    json setRolePermission(const json& params, const Caller& caller);
    json setProfilePermission(const json& params, const Caller& caller);
    json setDiscountCeiling(const json& params, const Caller& caller);
    json syncPull(const json& params, const Caller& caller);
    json syncPush(const json& params, const Caller& caller);
    json syncPushLate(const json& params, const Caller& caller);
    // The push's checks and its application, shared by the late post.
    void checkOps(const std::string& pharmacyId, const json& ops, const Caller& caller) const;
    void refuseClosedShift(const std::string& pharmacyId, const json& ops) const;
    void refuseSealedDate(const std::string& pharmacyId, const json& ops) const;
    json applyOps(const std::string& pharmacyId, const std::string& txnId, const json& ops);
    json reportSyncPosition(const json& params, const Caller& caller);
    std::string tenantOf(const Caller& caller) const;
    json correctPack(const json& params, const Caller& caller);
    json reportQuarantine(const json& params, const Caller& caller);
    json resolveQuarantine(const json& params, const Caller& caller);
    json syncChecksum(const Caller& caller);

    Options m_options;
    TokenSigner m_signer;
    mutable std::mutex m_mutex;
    std::int64_t m_timeOffset = 0;
    std::map<std::string, Account> m_accounts;  // by id
    std::map<std::string, std::string> m_accountByEmail;
    std::map<std::string, RefreshToken> m_refreshTokens;
    std::set<std::string> m_revokedSessions;
    std::map<std::string, int> m_refusedSignIns;  // by phone
    // Synchronised tables: table -> id -> row (with sync_xid and sync_seq).
    std::map<std::string, std::map<std::string, json>> m_tables;
    std::vector<Tombstone> m_tombstones;
    std::vector<json> m_invites;
    std::map<std::string, QDateTime> m_pendingDeletions;  // by pharmacy id
    std::vector<Function> m_functions;
    std::uint64_t m_xid = 700;
    std::int64_t m_seq = 0;
    std::int64_t m_watermarkBump = 0;
    std::set<std::string> m_appliedTxnIds;
    std::vector<std::string> m_appliedTxns;
    std::map<std::string, json> m_positions;  // by terminal id
    std::unique_ptr<db::Connection> m_file;
};

}  // namespace velora::standin
