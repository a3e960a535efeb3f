/*
 * Keeps accounts, sessions, invitations and synchronised rows in memory and answers sign-in,
 * function and table requests over them. Bearer tokens become a Caller in callerFor or
 * authCallerFor. callFunction picks a handler by name and exact parameter names and runs it under
 * m_mutex, so handlers must not expect to lock for themselves; select, insert and update take the
 * lock on their own. A handler that changes synchronised rows checks first, then calls
 * beginChange, then put or erase, which stamp the current m_xid and the next m_seq. Invitations
 * live apart in m_invites and get no such stamps.
 */
#include "standin_store.h"

#include <QRegularExpression>
#include <QUuid>

#include <sodium.h>

#include <algorithm>

#include "domain/staff/permission.h"

namespace velora::standin {

namespace {
// The permission wire names come from the one list the program itself uses.
const std::vector<std::string>& permissionWireNames() {
    // Filled on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (Permission p : permissions::all()) {
            out.push_back(permissions::wire(p).toStdString());
        }
        return out;
    }();
    return names;
}
const std::vector<std::string>& kPermissions = permissionWireNames();
// When a grant goes beyond the ceiling, these names are refused as decided by the role; other
// permissions are refused as outside the ceiling.
const std::set<std::string> kRoleDecided = {"manage_staff", "manage_settings", "manage_terminals",
                                            "view_audit_log"};
// Doubles as the list of role names that setRolePermission accepts and the roles for which
// createPharmacy writes permission rows.
const std::vector<std::string> kRoles = {"owner", "manager", "pharmacist", "cashier"};

// Says which permissions a role may be granted at most; createPharmacy also uses it for the
// starting grants. The manager is defined by what is left out, so a permission added to the
// program is open to managers at once, while pharmacists and cashiers get it only when it is added
// to their sets. An unknown role gets nothing.
bool withinCeiling(const std::string& role, const std::string& permission) {
    static const std::set<std::string> managerOut = {"reopen_day", "manage_staff",
                                                     "manage_settings", "view_audit_log"};
    static const std::set<std::string> pharmacist = {
        "sell",          "apply_discount",  "return_sale",  "reprint_receipt",
        "open_shift",    "close_own_shift", "print_z",      "move_cash",
        "receive_stock", "transfer_stock",  "count_stock",  "report_waste",
        "manage_kits",   "manage_parties",  "view_reports", "write_off_rep_bonus"};
    static const std::set<std::string> cashier = {
        "sell",    "return_sale", "reprint_receipt", "open_shift", "close_own_shift",
        "print_z", "move_cash",   "report_waste"};
    if (role == "owner") {
        return true;
    }
    if (role == "manager") {
        return !managerOut.contains(permission);
    }
    if (role == "pharmacist") {
        return pharmacist.contains(permission);
    }
    if (role == "cashier") {
        return cashier.contains(permission);
    }
    return false;
}

std::string uuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Missing, null and non-text values all read as empty text, so comparisons on stored rows and
// parameters do not throw for them.
std::string text(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Tells a real text value from a missing one, which text() cannot do because it returns empty text
// for both.
bool isText(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

std::string trimmed(const std::string& value) {
    return QString::fromStdString(value).trimmed().toStdString();
}

// Timestamps as the backend writes them: microseconds and an explicit offset.
std::string timestamp(const QDateTime& when) {
    // Qt formats milliseconds only; the literal zeros pad them, so .123 is written as .123000. The
    // conversion to UTC has to come first, because the offset in the pattern is fixed text.
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000+00:00")).toStdString();
}

QDateTime parseTime(const std::string& value) {
    // Text that cannot be parsed gives an invalid QDateTime and no exception; matches() turns that
    // into a 22007 error for a filter value.
    QDateTime parsed = QDateTime::fromString(QString::fromStdString(value), Qt::ISODateWithMs);
    return parsed.toUTC();
}

bool validEmail(const std::string& email) {
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return shape.match(QString::fromStdString(email)).hasMatch();
}

PgError notAuthenticated() {
    return PgError{401, "42501", "not authenticated", "", ""};
}

// "+" followed by `digits`, appended rather than prepended: GCC 12 warns
// falsely (-Wrestrict) on "+" + std::string at -O3.
std::string standinPlus(const std::string& digits) {
    std::string out = "+";
    out += digits;
    return out;
}

std::string claimCode() {
    // Has no 0, 1, I, L or O, which are easily confused when read aloud or copied. The bound of 31
    // in the loop must equal the number of characters here, 8 digits and 23 letters.
    static const char alphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    std::string code;
    for (int i = 0; i < 8; ++i) {
        code += alphabet[randombytes_uniform(31)];
    }
    return code;
}

// One PostgREST-style condition ("eq.x", "is.null", "gt.x", ...) on a value.
bool matches(const json& value, const std::string& condition, const std::string& column) {
    // Only the first dot separates the operator, so an operand may contain dots itself, as a
    // timestamp with fractions of a second does.
    const auto dot = condition.find('.');
    if (dot == std::string::npos) {
        throw PgError{400, "PGRST100", "failed to parse filter (" + condition + ")", "", ""};
    }
    const std::string op = condition.substr(0, dot);
    const std::string operand = condition.substr(dot + 1);
    // Handled before the null test below, because this is the one operator that can be true for a
    // null.
    if (op == "is") {
        if (operand == "null") {
            return value.is_null();
        }
        if (operand == "true" || operand == "false") {
            return value.is_boolean() && value.get<bool>() == (operand == "true");
        }
        throw PgError{400, "PGRST100", "failed to parse filter (" + condition + ")", "", ""};
    }
    // As in SQL, a null satisfies no comparison, so "neq.x" leaves out rows where the column is
    // null as well.
    if (value.is_null()) {
        return false;
    }
    // Each branch reduces the comparison to -1, 0 or 1, and the operators then look only at the
    // sign. The type of the stored value decides how the operand is read: 5 against "gt.10" is
    // compared as numbers and fails, although as text "5" sorts after "10".
    int order = 0;
    if (value.is_number()) {
        const double number = QString::fromStdString(operand).toDouble();
        const double own = value.get<double>();
        order = own < number ? -1 : (own > number ? 1 : 0);
    } else if (value.is_boolean()) {
        // Booleans are only equal or different here; a difference counts as 1.
        order = (value.get<bool>() ? "true" : "false") == operand ? 0 : 1;
    } else if (column.ends_with("_at")) {
        // Columns ending in _at are compared as moments, so the same instant written with another
        // offset still matches.
        const QDateTime own = parseTime(value.get<std::string>());
        const QDateTime other = parseTime(operand);
        if (!other.isValid()) {
            throw PgError{
                400, "22007",
                "invalid input syntax for type timestamp with time zone: \"" + operand + "\"", "",
                ""};
        }
        order = own < other ? -1 : (own > other ? 1 : 0);
    } else {
        const std::string own = value.is_string() ? value.get<std::string>() : value.dump();
        order = own.compare(operand) < 0 ? -1 : (own == operand ? 0 : 1);
    }
    if (op == "eq") {
        return order == 0;
    }
    if (op == "neq") {
        return order != 0;
    }
    if (op == "gt") {
        return order > 0;
    }
    if (op == "gte") {
        return order >= 0;
    }
    if (op == "lt") {
        return order < 0;
    }
    if (op == "lte") {
        return order <= 0;
    }
    throw PgError{400, "PGRST100", "unknown operator " + op, "", ""};
}

// Filters, order, limit and the column list of a table request over `rows`.
json query(const std::string& table, std::vector<json> rows, const Params& params,
           const std::vector<std::string>& columns) {
    // Refuses a column name that the table does not have, in filters, in the order and in the
    // column list.
    const auto known = [&](const std::string& column) {
        if (std::find(columns.begin(), columns.end(), column) == columns.end()) {
            throw PgError{400, "42703", "column " + table + "." + column + " does not exist", "",
                          ""};
        }
    };
    std::vector<json> kept;
    for (json& row : rows) {
        bool keep = true;
        for (const auto& [key, condition] : params) {
            if (key == "select" || key == "order" || key == "limit" || key == "offset") {
                continue;
            }
            known(key);
            // The conditions are joined by "and". Once one has failed, the others are no longer
            // evaluated, though their column names are still checked.
            keep = keep && matches(row.value(key, json()), condition, key);
        }
        if (keep) {
            kept.push_back(std::move(row));
        }
    }
    if (const auto order = params.find("order"); order != params.end()) {
        struct Key {
            std::string column;
            bool ascending = true;
            bool nullsLast = true;
        };
        std::vector<Key> keys;
        for (const QString& part : QString::fromStdString(order->second).split(QLatin1Char(','))) {
            const QStringList bits = part.split(QLatin1Char('.'));
            Key key{bits.value(0).toStdString()};
            // Anything but "desc" sorts upwards, a missing direction included.
            key.ascending = bits.value(1) != QLatin1String("desc");
            // Without a third part, nulls come last when ascending and first when descending,
            // which is PostgreSQL's default: "role" puts them at the end, "role.desc" at the
            // start, and "role.desc.nullslast" at the end again.
            key.nullsLast =
                bits.size() > 2 ? bits.value(2) == QLatin1String("nullslast") : key.ascending;
            known(key.column);
            keys.push_back(key);
        }
        // The stable sort leaves rows that are equal on every key in the order in which they came
        // in.
        std::stable_sort(kept.begin(), kept.end(), [&](const json& a, const json& b) {
            for (const Key& key : keys) {
                const json& x = a.value(key.column, json());
                const json& y = b.value(key.column, json());
                if (x.is_null() != y.is_null()) {
                    // The result says whether a comes first: with nulls last that is the case when
                    // b is the null one, otherwise when a is.
                    return key.nullsLast ? y.is_null() : x.is_null();
                }
                // Equal values, two nulls among them, leave the decision to the next key.
                if (x == y || x.is_null()) {
                    continue;
                }
                return key.ascending ? x < y : y < x;
            }
            return false;
        });
    }
    if (const auto limit = params.find("limit"); limit != params.end()) {
        // The smaller of the two numbers is used because resize would otherwise pad the list with
        // null rows when the limit exceeds what was found.
        kept.resize(std::min<std::size_t>(kept.size(), std::stoul(limit->second)));
    }
    std::vector<std::string> wanted;
    const auto select = params.find("select");
    const std::string list = select == params.end() ? "*" : select->second;
    for (const QString& part : QString::fromStdString(list).split(QLatin1Char(','))) {
        const std::string column = part.trimmed().toStdString();
        // A star stands for the full column list, whatever was named before it, and ends the
        // reading of the list.
        if (column == "*") {
            wanted = columns;
            break;
        }
        known(column);
        wanted.push_back(column);
    }
    json out = json::array();
    for (const json& row : kept) {
        json shown = json::object();
        for (const std::string& column : wanted) {
            // Each wanted column appears in the output, as null when the row lacks it, so all
            // returned rows have the same keys.
            shown[column] = row.value(column, json());
        }
        out.push_back(std::move(shown));
    }
    return out;
}

// The columns query() knows for this table, and also the only keys insert() accepts in a new row.
const std::vector<std::string> kInviteColumns = {
    "id",         "pharmacy_id", "invited_by", "phone",      "full_name",  "role",
    "claim_code", "invited_at",  "expires_at", "claimed_at", "revoked_at", "claimed_by"};
}  // namespace

StandinStore::StandinStore(Options options) : m_options(options), m_xid(options.firstXid) {
    // The one registration point of the backend functions: each group lives
    // in a file of its own and adds its functions here.
    registerAccountFunctions();
    registerSyncFunctions();
    registerPackFunctions();
    registerQuarantineFunctions();
    // Runs once the function list is complete. callFunction searches that list before it takes the
    // lock, so the list must not change while requests are served.
    open();
}

// The store's only clock: token expiry, the life of invitations and row stamps all follow it, so
// advanceTime moves them together. It reads the offset without locking, so the callers hold
// m_mutex.
QDateTime StandinStore::now() const {
    return QDateTime::currentDateTimeUtc().addSecs(m_timeOffset);
}

std::string StandinStore::nowText() const {
    return timestamp(now());
}

void StandinStore::advanceTime(std::int64_t seconds) {
    std::lock_guard lock(m_mutex);
    // Successive calls add up: 60 and then 3600 put the clock 3660 seconds ahead.
    m_timeOffset += seconds;
}

// Returns copies, so the caller may use them after the lock is released. Invitations are picked
// out by name because they are not in m_tables, and an unknown table gives an empty array.
json StandinStore::rows(const std::string& table) const {
    std::lock_guard lock(m_mutex);
    json out = json::array();
    if (table == "staff_invites") {
        for (const json& row : m_invites) {
            out.push_back(row);
        }
        return out;
    }
    if (const auto it = m_tables.find(table); it != m_tables.end()) {
        for (const auto& [id, row] : it->second) {
            out.push_back(row);
        }
    }
    return out;
}

// ---- passwords and sessions ------------------------------------------------

std::string StandinStore::hashPassword(const std::string& password) const {
    // libsodium writes a terminated text that contains the salt and the cost settings as well as
    // the hash, so this one text is all that has to be stored.
    char out[crypto_pwhash_STRBYTES];
    // The lower cost makes hashing quicker. Because the settings travel inside each hash,
    // passwords stored under either choice can still be verified after the option changes.
    const auto ops = m_options.fastPasswordHashing ? crypto_pwhash_OPSLIMIT_MIN
                                                   : crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const auto mem = m_options.fastPasswordHashing ? crypto_pwhash_MEMLIMIT_MIN
                                                   : crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // The call fails mainly when the memory for the chosen cost cannot be had.
    if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) {
        throw AuthRefusal{500, "unexpected_failure", "password hashing failed"};
    }
    return out;
}

// The cost settings come from the stored hash and not from the options in force now.
bool StandinStore::passwordMatches(const Account& account, const std::string& password) const {
    return crypto_pwhash_str_verify(account.passwordHash.c_str(), password.data(),
                                    password.size()) == 0;
}

// The part of the login before the @ is the phone number without its plus sign; standinPlus adds
// the sign where a row needs it.
std::string StandinStore::phoneOf(const Account& account) const {
    return account.email.substr(0, account.email.find('@'));
}

// Profiles are stored under the account id. The pointer leads into m_tables, so it is good only
// while the lock is held, and a put of the same profile changes what it shows. Handlers copy the
// row before they change it.
const json* StandinStore::profileOf(const std::string& userId) const {
    const auto table = m_tables.find("profiles");
    if (table == m_tables.end()) {
        return nullptr;
    }
    const auto it = table->second.find(userId);
    return it == table->second.end() ? nullptr : &it->second;
}

json StandinStore::appMetadata(const std::string& userId) const {
    json meta = {{"provider", "email"}, {"providers", json::array({"email"})}};
    // Without the hook the token names no pharmacy, and select then finds no watermark row for its
    // holder.
    if (!m_options.hookEnabled) {
        return meta;
    }
    // What the access-token hook adds: its marker, and the pharmacy once the
    // account belongs to one.
    meta["hook"] = true;
    // An inactive profile adds nothing, so a person who has been deactivated gets tokens without a
    // pharmacy at the next refresh.
    if (const json* profile = profileOf(userId); profile && profile->value("is_active", 0) == 1) {
        meta["pharmacy_id"] = (*profile)["pharmacy_id"];
        meta["pharmacy_role"] = (*profile)["role"];
    }
    return meta;
}

json StandinStore::userJson(const Account& account) const {
    return {{"id", account.id},
            {"aud", "authenticated"},
            {"role", "authenticated"},
            {"email", account.email},
            {"phone", ""},
            {"app_metadata", appMetadata(account.id)},
            {"user_metadata", json::object()}};
}

// Issues an access token and a new refresh token for the given session. signUp and
// signInWithPassword pass a new session id, while refresh passes the old one, which ties all
// tokens of one sign-in together. The role and pharmacy in the claims are those of this moment and
// do not change until the next token.
json StandinStore::sessionFor(const Account& account, const std::string& sessionId) {
    const std::int64_t issued = now().toSecsSinceEpoch();
    const std::int64_t expires = issued + m_options.accessTokenLifetimeSeconds;
    const json claims = {{"aud", "authenticated"},
                         {"exp", expires},
                         {"iat", issued},
                         {"iss", "velora-standin/auth/v1"},
                         {"sub", account.id},
                         {"email", account.email},
                         {"phone", ""},
                         {"app_metadata", appMetadata(account.id)},
                         {"user_metadata", json::object()},
                         {"role", "authenticated"},
                         {"aal", "aal1"},
                         {"session_id", sessionId}};
    const std::string refresh = TokenSigner::randomToken(18);
    // Each session is recorded here with its user; deleteMyAccount finds the sessions to revoke
    // through these entries.
    m_refreshTokens[refresh] = RefreshToken{account.id, sessionId};
    return {{"access_token", m_signer.sign(claims)},
            {"token_type", "bearer"},
            {"expires_in", m_options.accessTokenLifetimeSeconds},
            {"expires_at", expires},
            {"refresh_token", refresh},
            {"user", userJson(account)}};
}

json StandinStore::signUp(const std::string& email, const std::string& password) {
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    if (!m_options.signupsEnabled) {
        throw AuthRefusal{422, "signup_disabled", "Signups not allowed for this instance"};
    }
    if (!validEmail(email)) {
        throw AuthRefusal{400, "email_address_invalid",
                          "Unable to validate email address: invalid format"};
    }
    if (password.size() < 6) {
        throw AuthRefusal{422, "weak_password", "Password should be at least 6 characters."};
    }
    if (m_accountByEmail.contains(email)) {
        throw AuthRefusal{422, "user_already_exists", "User already registered"};
    }
    Account account{uuid(), email, hashPassword(password)};
    // The two maps have to be kept in step: accounts by id, and the id by email for sign-in and
    // for the duplicate check above.
    m_accounts[account.id] = account;
    m_accountByEmail[email] = account.id;
    // When confirmation is required, the answer is the user alone, without tokens, though the
    // account is already stored.
    if (m_options.requireEmailConfirmation) {
        return userJson(account);
    }
    return sessionFor(account, uuid());
}

json StandinStore::signInWithPassword(const std::string& email, const std::string& password) {
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    const auto found = m_accountByEmail.find(email);
    // An unknown email, a deleted account and a wrong password all get the same answer, so the
    // reply does not reveal which logins exist. The order matters: the entry is looked at only
    // after it is known to exist.
    if (found == m_accountByEmail.end() || m_accounts[found->second].deleted ||
        !passwordMatches(m_accounts[found->second], password)) {
        // Counted under the phone number, not the full login, so refusals for several logins of
        // one phone add up. pharmaciesForSignIn reports the count as a limit; signing in itself is
        // not blocked by it.
        ++m_refusedSignIns[email.substr(0, email.find('@'))];
        throw AuthRefusal{400, "invalid_credentials", "Invalid login credentials"};
    }
    const Account& account = m_accounts[found->second];
    // A successful sign-in starts the count again from nothing.
    m_refusedSignIns.erase(phoneOf(account));
    return sessionFor(account, uuid());
}

// Exchanges a refresh token for a new pair. Each token works once: the second use is refused even
// while the session is still alive.
json StandinStore::refresh(const std::string& refreshToken) {
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    const auto it = m_refreshTokens.find(refreshToken);
    // A token whose session was revoked is answered as if it did not exist.
    if (it == m_refreshTokens.end() || m_revokedSessions.contains(it->second.sessionId)) {
        throw AuthRefusal{400, "refresh_token_not_found",
                          "Invalid Refresh Token: Refresh Token Not Found"};
    }
    if (it->second.used) {
        throw AuthRefusal{400, "refresh_token_already_used", "Invalid Refresh Token: Already Used"};
    }
    // Marked before the account is looked up, so the token is spent even when its account turns
    // out to be deleted.
    it->second.used = true;
    const auto account = m_accounts.find(it->second.userId);
    if (account == m_accounts.end() || account->second.deleted) {
        throw AuthRefusal{403, "user_not_found", "User from sub claim in JWT does not exist"};
    }
    // The session id carries over, so one logout ends the whole chain of refreshed tokens.
    return sessionFor(account->second, it->second.sessionId);
}

void StandinStore::logout(const Caller& caller) {
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    // Only the session id is recorded. The refresh tokens stay in their map and are turned away by
    // the check in refresh.
    m_revokedSessions.insert(text(caller.claims, "session_id"));
}

json StandinStore::user(const Caller& caller) {
    std::lock_guard lock(m_mutex);
    // A caller without a user id looks up empty text, finds no account and is refused like a
    // deleted one.
    const auto account = m_accounts.find(caller.userId.value_or(""));
    if (account == m_accounts.end() || account->second.deleted) {
        throw AuthRefusal{403, "user_not_found", "User from sub claim in JWT does not exist"};
    }
    return userJson(account->second);
}

// Turns the credentials of a data request into a Caller. The anonymous key gives a Caller without
// a user id, which the handlers that need a person refuse. Revoked sessions are not looked up
// here, so an access token keeps its use for data until it expires; authCallerFor does look them
// up.
Caller StandinStore::callerFor(const std::string& bearer, bool isAnonKey) const {
    if (isAnonKey) {
        return Caller{};
    }
    const auto claims = m_signer.verify(bearer);
    if (!claims) {
        throw PgError{401, "PGRST301", "JWSError JWSInvalidSignature", "", ""};
    }
    std::lock_guard lock(m_mutex);
    // The token ends at the very second in exp, and one without that claim reads as 0 and counts
    // as expired.
    if (claims->value("exp", std::int64_t{0}) <= now().toSecsSinceEpoch()) {
        throw PgError{401, "PGRST303", "JWT expired", "", ""};
    }
    return Caller{text(*claims, "sub"), *claims};
}

Caller StandinStore::authCallerFor(const std::string& bearer) const {
    const auto claims = m_signer.verify(bearer);
    std::lock_guard lock(m_mutex);
    // A bad signature and an expired token share one refusal here, whereas callerFor tells them
    // apart. The revoked sessions are checked only after the token is known to be valid.
    if (!claims || claims->value("exp", std::int64_t{0}) <= now().toSecsSinceEpoch()) {
        throw AuthRefusal{403, "bad_jwt", "invalid JWT: unable to parse or verify signature"};
    }
    if (m_revokedSessions.contains(text(*claims, "session_id"))) {
        throw AuthRefusal{403, "session_not_found",
                          "Session from session_id claim in JWT does not exist"};
    }
    return Caller{text(*claims, "sub"), *claims};
}

// ---- synchronised rows -----------------------------------------------------

std::uint64_t StandinStore::beginChange() {
    // Call this once before the writes of one change: each put and erase up to the next call
    // shares the id. Without it, the rows would join the change before.
    return ++m_xid;
}

void StandinStore::put(const std::string& table, json row) {
    // Written as text because an id above 2^63 does not fit a signed 64-bit number.
    row["sync_xid"] = std::to_string(m_xid);
    // The sequence number rises with each row written, so rows of one change share sync_xid but
    // differ here.
    row["sync_seq"] = ++m_seq;
    const std::string id = row["id"].get<std::string>();
    // Replaces the stored row as a whole. Callers that change a few columns copy the existing row
    // first, or the other columns would be lost.
    m_tables[table][id] = std::move(row);
}

void StandinStore::erase(const std::string& table, const std::string& id) {
    auto& rows = m_tables[table];
    const auto it = rows.find(id);
    // Erasing a row that does not exist leaves no tombstone and uses no sequence number.
    if (it == rows.end()) {
        return;
    }
    // The owner has to be read before the row goes, because the tombstone is filed under it.
    const std::string pharmacy =
        table == "pharmacies" ? id : it->second.value("pharmacy_id", std::string());
    rows.erase(it);
    m_tombstones.push_back(Tombstone{pharmacy, table, id, m_xid, ++m_seq});
}

// Returns the highest sequence number of the pharmacy's rows and tombstones. Tombstones must
// count, or a deletion could lower the mark: with rows at 5 and 9, deleting the second as number
// 10 gives 10, while the rows alone would give 5. A pharmacy with nothing stored starts from 0.
std::int64_t StandinStore::watermarkOf(const std::string& pharmacyId) const {
    std::int64_t mark = 0;
    for (const auto& [table, rows] : m_tables) {
        for (const auto& [id, row] : rows) {
            const std::string owner =
                table == "pharmacies" ? id : row.value("pharmacy_id", std::string());
            if (owner == pharmacyId) {
                mark = std::max(mark, row.value("sync_seq", std::int64_t{0}));
            }
        }
    }
    for (const Tombstone& stone : m_tombstones) {
        if (stone.pharmacyId == pharmacyId) {
            mark = std::max(mark, stone.seq);
        }
    }
    return mark + m_watermarkBump;
}

// The first rule that applies decides: an owner holds everything, then comes the person's own row,
// then the row of the role, and with neither the answer is no. A personal row with allowed 0
// therefore takes away what the role grants. Whether the profile is active is not looked at here;
// requireStaffManager and correctPack test that themselves.
bool StandinStore::holds(const json& profile, const std::string& permission) const {
    const std::string role = text(profile, "role");
    if (role == "owner") {
        return true;
    }
    const std::string pharmacy = text(profile, "pharmacy_id");
    const std::string id = text(profile, "id");
    if (const auto rows = m_tables.find("profile_permissions"); rows != m_tables.end()) {
        for (const auto& [rowId, row] : rows->second) {
            if (text(row, "profile_id") == id && text(row, "permission") == permission) {
                return row.value("allowed", 0) == 1;
            }
        }
    }
    if (const auto rows = m_tables.find("role_permissions"); rows != m_tables.end()) {
        for (const auto& [rowId, row] : rows->second) {
            if (text(row, "pharmacy_id") == pharmacy && text(row, "role") == role &&
                text(row, "permission") == permission) {
                return row.value("allowed", 0) == 1;
            }
        }
    }
    return false;
}

// The common entry check of the three permission setters. On return the profile is not null and
// belongs to an active person with manage_staff; its pharmacy then limits what the setter may
// touch.
void StandinStore::requireStaffManager(const Caller& caller, const json*& profile) const {
    if (!caller.userId) {
        throw notAuthenticated();
    }
    profile = profileOf(*caller.userId);
    if (!profile || profile->value("is_active", 0) != 1 || !holds(*profile, "manage_staff")) {
        throw PgError{403, "42501", "not permitted to manage staff", "", ""};
    }
}

// ---- functions -------------------------------------------------------------

void StandinStore::addFunction(const std::string& name, std::set<std::string> params,
                               Handler handler) {
    m_functions.push_back(Function{name, std::move(params), std::move(handler)});
}

// The account, pharmacy and staff functions of this file.
void StandinStore::registerAccountFunctions() {
    // The handler ignores the caller: it is meant for someone who has not signed in yet and proves
    // identity by phone and password.
    addFunction("fn_pharmacies_for_sign_in", {"p_phone", "p_password"},
                [this](const json& params, const Caller&) -> std::optional<json> {
                    return pharmaciesForSignIn(params);
                });
    addFunction(
        "fn_create_pharmacy",
        {"p_name", "p_owner_name", "p_license_no", "p_city", "p_day_start_time", "p_cash_rounding"},
        [this](const json& params, const Caller& caller) -> std::optional<json> {
            return createPharmacy(params, caller);
        });
    // With this option the same name exists twice, with and without p_code, and the parameter
    // names of the request decide which one runs.
    if (m_options.claimTakesCode) {
        addFunction("fn_claim_staff_invite", {"p_code"},
                    [this](const json& params, const Caller& caller) -> std::optional<json> {
                        // A code that is not text becomes empty text and not "no code", so the
                        // request does not slip into the search by phone number.
                        return claimInvite(params["p_code"].is_string()
                                               ? params["p_code"].get<std::string>()
                                               : std::string(),
                                           caller);
                    });
    }
    addFunction("fn_claim_staff_invite", {},
                [this](const json&, const Caller& caller) -> std::optional<json> {
                    return claimInvite(std::nullopt, caller);
                });
    addFunction("fn_invitation_for_claim_code", {"p_code"},
                [this](const json& params, const Caller&) -> std::optional<json> {
                    return invitationForCode(params);
                });
    addFunction("fn_delete_my_account", {},
                [this](const json&, const Caller& caller) -> std::optional<json> {
                    return deleteMyAccount(caller);
                });
    addFunction("fn_pending_pharmacy_deletion", {},
                [this](const json&, const Caller& caller) -> std::optional<json> {
                    return pendingDeletion(caller);
                });
    addFunction("fn_cancel_pharmacy_deletion", {},
                [this](const json&, const Caller& caller) -> std::optional<json> {
                    cancelDeletion(caller);
                    // Says that the function has no result at all, which is distinct from a
                    // handler that returns JSON null.
                    return std::nullopt;
                });
    addFunction("fn_set_role_permission", {"p_role", "p_permission", "p_allowed"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return setRolePermission(params, caller);
                });
    addFunction("fn_set_profile_permission", {"p_profile", "p_permission", "p_allowed"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return setProfilePermission(params, caller);
                });
    addFunction("fn_set_discount_ceiling", {"p_role", "p_profile", "p_pct"},
                [this](const json& params, const Caller& caller) -> std::optional<json> {
                    return setDiscountCeiling(params, caller);
                });
}

std::optional<json> StandinStore::callFunction(const std::string& name, const json& params,
                                               const Caller& caller) {
    std::set<std::string> given;
    if (params.is_object()) {
        for (const auto& [key, value] : params.items()) {
            given.insert(key);
        }
    }
    const Function* found = nullptr;
    for (const Function& function : m_functions) {
        // The names must match exactly: an argument too many or too few finds nothing, as does a
        // wrong name. This is also what lets the handlers index their parameters without testing
        // for the keys.
        if (function.name == name && function.params == given) {
            found = &function;
        }
    }
    if (!found) {
        std::string list;
        for (const std::string& key : given) {
            // The set keeps the names sorted, so the message does not depend on the order in which
            // they were sent.
            list += (list.empty() ? "" : ", ") + key;
        }
        throw PgError{
            404, "PGRST202",
            "Could not find the function public." + name + "(" + list + ") in the schema cache",
            "Searched for the function public." + name +
                " with the given parameters, but no matches were found in the schema "
                "cache.",
            ""};
    }
    // Held for the whole handler, so its checks and its writes cannot be split by another request.
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    return found->handler(params, caller);
}

json StandinStore::pharmaciesForSignIn(const json& params) {
    const std::string phone = text(params, "p_phone");
    const std::string password = text(params, "p_password");
    json accounts = json::array();
    for (const auto& [id, account] : m_accounts) {
        // The phone number is compared before the password, so the costly hash runs only for
        // accounts of that number. One number can have several logins, and each one whose password
        // matches is listed.
        if (account.deleted || phoneOf(account) != phone || !passwordMatches(account, password)) {
            continue;
        }
        const json* profile = profileOf(id);
        // Accounts without a pharmacy, or with a deactivated profile, have nothing to offer for
        // sign-in and are passed over.
        if (!profile || profile->value("is_active", 0) != 1) {
            continue;
        }
        const std::string pharmacyId = text(*profile, "pharmacy_id");
        const json& pharmacy = m_tables["pharmacies"][pharmacyId];
        accounts.push_back({{"pharmacy_id", pharmacyId},
                            {"pharmacy_name", pharmacy.value("name", json())},
                            {"email", account.email}});
    }
    const auto refused = m_refusedSignIns.find(phone);
    // True from the fifth refused sign-in on. A wrong password in this function does not add to
    // the count; only signInWithPassword does.
    return {{"accounts", accounts},
            {"limited", refused != m_refusedSignIns.end() && refused->second >= 5}};
}

json StandinStore::createPharmacy(const json& params, const Caller& caller) {
    if (!caller.userId) {
        throw notAuthenticated();
    }
    // Only an active profile stands in the way. An inactive one is replaced below, because
    // profiles are stored under the account id.
    if (const json* profile = profileOf(*caller.userId);
        profile && profile->value("is_active", 0) == 1) {
        throw PgError{400, "P0001", "this account already belongs to a pharmacy", "", ""};
    }
    // Trimmed before the test, so a name made of spaces is refused as empty.
    const std::string name = trimmed(text(params, "p_name"));
    const std::string owner = trimmed(text(params, "p_owner_name"));
    if (name.empty() || owner.empty()) {
        throw PgError{400, "23514", "pharmacy name and owner name are required", "", ""};
    }
    const std::string dayStart = text(params, "p_day_start_time");
    // Takes 00:00 to 23:59 with two digits each; "7:30" and "24:00" are refused.
    static const QRegularExpression hhmm(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
    if (!hhmm.match(QString::fromStdString(dayStart)).hasMatch()) {
        throw PgError{400, "22007", "invalid day start time", "", ""};
    }
    if (!params["p_cash_rounding"].is_number_integer() ||
        params["p_cash_rounding"].get<std::int64_t>() < 0) {
        throw PgError{400, "23514", "cash rounding must be a whole number of dinars", "", ""};
    }
    const Account& account = m_accounts[*caller.userId];
    const std::string at = nowText();
    const std::string pharmacyId = uuid();
    // One id covers the pharmacy, its owner, the permission rows and the first warehouse, so they
    // count as one transaction.
    beginChange();
    put("pharmacies", {{"id", pharmacyId},
                       {"name", name},
                       {"legal_name", nullptr},
                       {"license_no", params["p_license_no"]},
                       {"tax_no", nullptr},
                       {"phone", nullptr},
                       {"address", nullptr},
                       {"city", params["p_city"]},
                       {"logo_url", nullptr},
                       {"currency_code", "IQD"},
                       {"cash_rounding", params["p_cash_rounding"]},
                       {"timezone", "Asia/Baghdad"},
                       {"day_start_time", dayStart},
                       {"created_at", at},
                       {"updated_at", at},
                       {"allow_expired_override", 0},
                       {"credit_grace_iqd", nullptr},
                       {"allow_purchase_return_batch_substitution", 0},
                       {"low_stock_floor_units", 0},
                       {"expiry_warning_days", 90},
                       {"debt_overdue_days", 30},
                       {"default_payment_method", "cash"},
                       {"group_thousands", 1},
                       {"piece_margin_pct", 25}});
    put("profiles", {{"id", account.id},
                     {"pharmacy_id", pharmacyId},
                     {"full_name", owner},
                     {"role", "owner"},
                     {"phone", standinPlus(phoneOf(account))},
                     {"pin_hash", nullptr},
                     {"pin_set_at", nullptr},
                     {"is_active", 1},
                     {"created_at", at},
                     {"updated_at", at}});
    // The cashier has no entry, and at() would throw for it. The loop asks only when
    // apply_discount is within the role's ceiling, which is not so for cashiers; giving it to them
    // needs an entry here too.
    const std::map<std::string, int> ceilings = {
        {"owner", 100}, {"manager", 20}, {"pharmacist", 10}};
    for (const std::string& role : kRoles) {
        for (const std::string& permission : kPermissions) {
            // A row is written for each role and permission, refused ones included with allowed 0,
            // so later edits find a row to change.
            const bool allowed = withinCeiling(role, permission);
            json ceiling = nullptr;
            if (permission == "apply_discount" && allowed) {
                ceiling = ceilings.at(role);
            }
            put("role_permissions", {{"id", uuid()},
                                     {"pharmacy_id", pharmacyId},
                                     {"role", role},
                                     {"permission", permission},
                                     {"allowed", allowed ? 1 : 0},
                                     {"updated_at", at},
                                     {"updated_by", nullptr},
                                     {"ceiling_pct", ceiling}});
        }
    }
    put("warehouses", {{"id", uuid()},
                       {"pharmacy_id", pharmacyId},
                       {"name", "المخزن الرئيسي"},
                       {"kind", "main"},
                       {"location", nullptr},
                       {"manager_id", nullptr},
                       {"capacity_units", nullptr},
                       {"is_cooled", 0},
                       {"is_active", 1},
                       {"created_at", at},
                       {"updated_at", at}});
    return {{"pharmacy_id", pharmacyId}};
}

// Joins the caller to a pharmacy. A code selects the invitation by claim_code; without one, the
// caller's phone number does. Nothing is written until all checks have passed, and the invitation
// is then marked as claimed so that it cannot be used again.
json StandinStore::claimInvite(const std::optional<std::string>& code, const Caller& caller) {
    if (!caller.userId) {
        throw notAuthenticated();
    }
    const Account& account = m_accounts[*caller.userId];
    const std::string phone = standinPlus(phoneOf(account));
    const QDateTime at = now();
    // The loop does not stop at the first match, so of several live invitations the last in the
    // list is taken. The pointer leads into m_invites and stays good because nothing is added to
    // the list here.
    json* invite = nullptr;
    for (json& row : m_invites) {
        const bool live = row["claimed_at"].is_null() && row["revoked_at"].is_null() &&
                          parseTime(text(row, "expires_at")) > at;
        if (live && (code ? text(row, "claim_code") == *code : text(row, "phone") == phone)) {
            invite = &row;
        }
    }
    if (!invite) {
        throw PgError{400, "P0002", "invitation not found or no longer valid", "", ""};
    }
    // Matters for the search by code, where the holder of the code may have another number; the
    // search by phone has already compared it.
    if (text(*invite, "phone") != phone) {
        throw PgError{403, "42501", "this invitation is for another phone number", "", ""};
    }
    // A labelled login belongs to one pharmacy and may join only that one.
    const std::string domain = account.email.substr(account.email.find('@') + 1);
    // The pharmacy's id without hyphens and in lower case, which is 32 hexadecimal digits for a
    // UUID, the form a labelled login has in its domain.
    const std::string label = QString::fromStdString(text(*invite, "pharmacy_id"))
                                  .remove(QLatin1Char('-'))
                                  .toLower()
                                  .toStdString();
    const auto firstDot = domain.find('.');
    // The first part of the domain, or all of it when there is no dot.
    const std::string head = domain.substr(0, firstDot);
    static const QRegularExpression labelShape(QStringLiteral("^[0-9a-f]{32}$"));
    // A first part that does not have the shape of a label marks an ordinary login, which may join
    // any pharmacy that invited it.
    if (labelShape.match(QString::fromStdString(head)).hasMatch() && head != label) {
        throw PgError{403, "42501", "this login belongs to another pharmacy", "", ""};
    }
    // Someone who was deactivated may join again; the put below overwrites the old profile.
    if (const json* profile = profileOf(account.id);
        profile && profile->value("is_active", 0) == 1) {
        throw PgError{400, "P0001", "this account already belongs to a pharmacy", "", ""};
    }
    const std::string stamp = nowText();
    beginChange();
    put("profiles", {{"id", account.id},
                     {"pharmacy_id", (*invite)["pharmacy_id"]},
                     {"full_name", (*invite)["full_name"]},
                     {"role", (*invite)["role"]},
                     {"phone", phone},
                     {"pin_hash", nullptr},
                     {"pin_set_at", nullptr},
                     {"is_active", 1},
                     {"created_at", stamp},
                     {"updated_at", stamp}});
    (*invite)["claimed_at"] = stamp;
    (*invite)["claimed_by"] = account.id;
    return {{"pharmacy_id", (*invite)["pharmacy_id"]}, {"role", (*invite)["role"]}};
}

// Lets someone see what a code leads to before claiming it. The conditions are the ones
// claimInvite uses for a live invitation, and a code that no longer works gives an empty array and
// no error.
json StandinStore::invitationForCode(const json& params) {
    const std::string code = text(params, "p_code");
    const QDateTime at = now();
    json out = json::array();
    for (const json& row : m_invites) {
        if (text(row, "claim_code") == code && row["claimed_at"].is_null() &&
            row["revoked_at"].is_null() && parseTime(text(row, "expires_at")) > at) {
            const std::string pharmacyId = text(row, "pharmacy_id");
            out.push_back(
                {{"pharmacy_id", pharmacyId},
                 {"pharmacy_name", m_tables["pharmacies"][pharmacyId].value("name", json())},
                 {"full_name", row["full_name"]},
                 {"role", row["role"]}});
        }
    }
    return out;
}

// Takes one of two paths. For an owner, only a purge date is noted; for others, the account is
// closed at once, its profile deactivated and its sessions revoked.
json StandinStore::deleteMyAccount(const Caller& caller) {
    if (!caller.userId) {
        throw notAuthenticated();
    }
    Account& account = m_accounts[*caller.userId];
    const json* profile = profileOf(account.id);
    if (profile && text(*profile, "role") == "owner") {
        const std::string pharmacyId = text(*profile, "pharmacy_id");
        // The owner's account and the pharmacy's rows stay as they are, and cancelDeletion can
        // withdraw the request. Asking again moves the date to 30 days from that moment.
        const QDateTime purge = now().addDays(30);
        m_pendingDeletions[pharmacyId] = purge;
        return {{"kind", "pharmacy"}, {"purge_after", timestamp(purge)}};
    }
    const std::string kind = profile ? "staff" : "account";
    if (profile) {
        // The profile is kept with is_active 0 instead of erased, so terminals receive a changed
        // row and not a deletion.
        json row = *profile;
        row["is_active"] = 0;
        row["updated_at"] = nowText();
        beginChange();
        put("profiles", std::move(row));
    }
    // The account stays in its map, flagged, so the sign-in and refresh checks can still recognise
    // it. Its email is freed and may be registered again under a new id.
    account.deleted = true;
    m_accountByEmail.erase(account.email);
    // Goes through used tokens as well, since each of them still names a session whose access
    // token may be in use.
    for (auto& [token, entry] : m_refreshTokens) {
        if (entry.userId == account.id) {
            m_revokedSessions.insert(entry.sessionId);
        }
    }
    return {{"kind", kind}, {"purge_after", nowText()}};
}

json StandinStore::pendingDeletion(const Caller& caller) {
    if (!caller.userId) {
        throw notAuthenticated();
    }
    json out = json::array();
    // Any member of the pharmacy can see the pending deletion, not the owner alone. With none
    // pending, or without a profile, the array is empty.
    if (const json* profile = profileOf(*caller.userId)) {
        const std::string pharmacyId = text(*profile, "pharmacy_id");
        if (const auto it = m_pendingDeletions.find(pharmacyId); it != m_pendingDeletions.end()) {
            out.push_back({{"pharmacy_id", pharmacyId}, {"purge_after", timestamp(it->second)}});
        }
    }
    return out;
}

void StandinStore::cancelDeletion(const Caller& caller) {
    if (!caller.userId) {
        throw notAuthenticated();
    }
    const json* profile = profileOf(*caller.userId);
    if (!profile || text(*profile, "role") != "owner") {
        throw PgError{403, "42501", "only the owner may cancel the deletion", "", ""};
    }
    // Does nothing when no deletion is pending, so cancelling twice is no error.
    m_pendingDeletions.erase(text(*profile, "pharmacy_id"));
}

// Sets what a role may do in the caller's own pharmacy. Taking a permission away is open for every
// role but the owner; granting one is limited by withinCeiling.
json StandinStore::setRolePermission(const json& params, const Caller& caller) {
    const json* me = nullptr;
    requireStaffManager(caller, me);
    const std::string role = text(params, "p_role");
    const std::string permission = text(params, "p_permission");
    // Tested before the list of roles, because the owner is in that list and would pass.
    if (role == "owner") {
        throw PgError{403, "42501", "owner permissions are not edited", "", ""};
    }
    if (std::find(kRoles.begin(), kRoles.end(), role) == kRoles.end()) {
        throw PgError{400, "22023", "unknown role " + role, "", ""};
    }
    if (std::find(kPermissions.begin(), kPermissions.end(), permission) == kPermissions.end()) {
        throw PgError{400, "22023", "unknown permission " + permission, "", ""};
    }
    if (!params["p_allowed"].is_boolean()) {
        throw PgError{400, "22023", "p_allowed must be true or false", "", ""};
    }
    const bool allowed = params["p_allowed"].get<bool>();
    // The two refusals differ only in their message. manage_staff for a cashier is "decided by
    // role", reopen_day for a manager is "outside the ceiling", and manage_terminals for a manager
    // passes.
    if (allowed && (permission == "view_audit_log" ||
                    (kRoleDecided.contains(permission) && !withinCeiling(role, permission)))) {
        throw PgError{403, "42501", permission + " is decided by role", "", ""};
    }
    if (allowed && !withinCeiling(role, permission)) {
        throw PgError{403, "42501", permission + " is outside the ceiling of role " + role, "", ""};
    }
    const std::string pharmacyId = text(*me, "pharmacy_id");
    json row;
    for (const auto& [id, existing] : m_tables["role_permissions"]) {
        if (text(existing, "pharmacy_id") == pharmacyId && text(existing, "role") == role &&
            text(existing, "permission") == permission) {
            // Working on a copy of the stored row keeps its id and its discount ceiling.
            row = existing;
        }
    }
    if (row.is_null()) {
        row = {{"id", uuid()},          {"pharmacy_id", pharmacyId},
               {"role", role},          {"permission", permission},
               {"allowed", 0},          {"updated_at", nullptr},
               {"updated_by", nullptr}, {"ceiling_pct", nullptr}};
    }
    // Stored as 0 or 1, as in the other permission rows and as holds() reads it, while the answer
    // carries a boolean.
    row["allowed"] = allowed ? 1 : 0;
    row["updated_at"] = nowText();
    row["updated_by"] = *caller.userId;
    beginChange();
    put("role_permissions", row);
    return {{"role", role}, {"permission", permission}, {"allowed", allowed}};
}

// Sets an exception for one person, which holds() puts before the role. p_allowed has three
// meanings: true grants, false forbids, and null removes the exception so that the role decides
// again.
json StandinStore::setProfilePermission(const json& params, const Caller& caller) {
    const json* me = nullptr;
    requireStaffManager(caller, me);
    const std::string target = text(params, "p_profile");
    const std::string permission = text(params, "p_permission");
    const json* profile = profileOf(target);
    // An unknown profile and one of another pharmacy get the same refusal.
    if (!profile || text(*profile, "pharmacy_id") != text(*me, "pharmacy_id")) {
        throw PgError{403, "42501", "profile is not in your pharmacy", "", ""};
    }
    const std::string role = text(*profile, "role");
    if (role == "owner") {
        throw PgError{403, "42501", "owner permissions are not edited", "", ""};
    }
    if (std::find(kPermissions.begin(), kPermissions.end(), permission) == kPermissions.end()) {
        throw PgError{400, "22023", "unknown permission " + permission, "", ""};
    }
    const json& allowed = params["p_allowed"];
    if (!allowed.is_null() && !allowed.is_boolean()) {
        throw PgError{400, "22023", "p_allowed must be true, false or null", "", ""};
    }
    if (allowed.is_boolean() && allowed.get<bool>()) {
        // view_audit_log is the special case: a single manager may be given it, although it is
        // outside the manager's ceiling and cannot be granted to the role. The second test
        // therefore has to leave it out.
        if ((permission == "view_audit_log" && role != "manager") ||
            (kRoleDecided.contains(permission) && permission != "view_audit_log" &&
             !withinCeiling(role, permission))) {
            throw PgError{403, "42501", permission + " is decided by role", "", ""};
        }
        if (permission != "view_audit_log" && !withinCeiling(role, permission)) {
            throw PgError{403, "42501", permission + " is outside the ceiling of role " + role, "",
                          ""};
        }
    }
    std::string existingId;
    json row;
    for (const auto& [id, existing] : m_tables["profile_permissions"]) {
        if (text(existing, "profile_id") == target && text(existing, "permission") == permission) {
            existingId = id;
            row = existing;
        }
    }
    beginChange();
    if (allowed.is_null()) {
        if (!existingId.empty()) {
            // erase leaves a tombstone, so the removal itself has a place in the sequence. If no
            // exception exists, the answer is the same and nothing is written.
            erase("profile_permissions", existingId);
        }
        return {{"profile", target}, {"permission", permission}, {"allowed", nullptr}};
    }
    if (row.is_null()) {
        row = {{"id", uuid()},          {"pharmacy_id", text(*me, "pharmacy_id")},
               {"profile_id", target},  {"permission", permission},
               {"allowed", 0},          {"ceiling_pct", nullptr},
               {"updated_at", nullptr}, {"updated_by", nullptr}};
    }
    // The branch above has dealt with null, so the value is a boolean here.
    row["allowed"] = allowed.get<bool>() ? 1 : 0;
    row["updated_at"] = nowText();
    row["updated_by"] = *caller.userId;
    put("profile_permissions", row);
    return {{"profile", target}, {"permission", permission}, {"allowed", allowed}};
}

// Sets the largest discount for a role or for one person. Both forms need an existing right to
// discount: this function changes the figure and does not grant the permission.
json StandinStore::setDiscountCeiling(const json& params, const Caller& caller) {
    const json* me = nullptr;
    requireStaffManager(caller, me);
    const json& role = params["p_role"];
    const json& target = params["p_profile"];
    const json& pct = params["p_pct"];
    // True when both are null or both are given; exactly one of them must name the target.
    if (role.is_null() == target.is_null()) {
        throw PgError{400, "22023", "give either a role or a profile", "", ""};
    }
    // Whole numbers from 0 to 100 pass, both ends included. Null passes too at this point, because
    // it clears the ceiling of a person; the role branch refuses it.
    if (!pct.is_null() && (!pct.is_number_integer() || pct.get<std::int64_t>() < 0 ||
                           pct.get<std::int64_t>() > 100)) {
        throw PgError{400, "23514", "discount ceiling must be between 0 and 100", "", ""};
    }
    const std::string pharmacyId = text(*me, "pharmacy_id");
    const std::string stamp = nowText();
    if (!role.is_null()) {
        if (pct.is_null()) {
            throw PgError{400, "23514", "a role's discount ceiling may not be empty", "", ""};
        }
        const std::string roleName = role.is_string() ? role.get<std::string>() : "";
        if (roleName == "owner") {
            throw PgError{403, "42501", "owner permissions are not edited", "", ""};
        }
        for (const auto& [id, existing] : m_tables["role_permissions"]) {
            if (text(existing, "pharmacy_id") == pharmacyId && text(existing, "role") == roleName &&
                text(existing, "permission") == "apply_discount" &&
                existing.value("allowed", 0) == 1) {
                // Copied before put, which writes to the same table. The function returns straight
                // afterwards, so the loop does not go on over changed rows.
                json row = existing;
                row["ceiling_pct"] = pct;
                row["updated_at"] = stamp;
                row["updated_by"] = *caller.userId;
                beginChange();
                put("role_permissions", row);
                return {{"role", roleName}, {"pct", pct}};
            }
        }
        // Reached when the role has no allowed apply_discount row, which covers an unknown role
        // name as well.
        throw PgError{403, "42501", "role " + roleName + " may not apply discounts", "", ""};
    }
    const std::string targetId = target.is_string() ? target.get<std::string>() : "";
    const json* profile = profileOf(targetId);
    if (!profile || text(*profile, "pharmacy_id") != pharmacyId) {
        throw PgError{403, "42501", "profile is not in your pharmacy", "", ""};
    }
    if (text(*profile, "role") == "owner") {
        throw PgError{403, "42501", "owner permissions are not edited", "", ""};
    }
    // The right may come from the person's own row or from the role.
    if (!holds(*profile, "apply_discount")) {
        throw PgError{403, "42501", "this profile may not apply discounts", "", ""};
    }
    json row;
    for (const auto& [id, existing] : m_tables["profile_permissions"]) {
        if (text(existing, "profile_id") == targetId &&
            text(existing, "permission") == "apply_discount") {
            row = existing;
        }
    }
    if (row.is_null()) {
        // Without a personal row there is no ceiling to clear, so this ends before any change is
        // made.
        if (pct.is_null()) {
            return {{"profile", targetId}, {"pct", nullptr}};
        }
        // The new row must say allowed 1. A personal row goes before the role, so a 0 would take
        // away the very right that the check above has just found.
        row = {{"id", uuid()},           {"pharmacy_id", pharmacyId},
               {"profile_id", targetId}, {"permission", "apply_discount"},
               {"allowed", 1},           {"ceiling_pct", nullptr},
               {"updated_at", nullptr},  {"updated_by", nullptr}};
    }
    row["ceiling_pct"] = pct;
    row["updated_at"] = stamp;
    row["updated_by"] = *caller.userId;
    beginChange();
    put("profile_permissions", row);
    return {{"profile", targetId}, {"pct", pct}};
}

// ---- tables ----------------------------------------------------------------

json StandinStore::select(const std::string& table, const Params& params, const Caller& caller) {
    std::lock_guard lock(m_mutex);
    // An anonymous or inactive caller ends up with an empty pharmacy id and so sees no
    // invitations.
    const json* profile = caller.userId ? profileOf(*caller.userId) : nullptr;
    const std::string pharmacyId =
        profile && profile->value("is_active", 0) == 1 ? text(*profile, "pharmacy_id") : "";
    if (table == "sync_watermark") {
        std::vector<json> rows;
        // The watermark goes by the pharmacy in the token and not by the stored profile. A token
        // issued before its holder joined a pharmacy names none, and the result stays empty until
        // a new token is issued.
        const json meta = caller.claims.value("app_metadata", json::object());
        if (meta.is_object() && isText(meta, "pharmacy_id")) {
            const std::string tokenPharmacy = text(meta, "pharmacy_id");
            rows.push_back({{"pharmacy_id", tokenPharmacy},
                            {"version", watermarkOf(tokenPharmacy)},
                            {"updated_at", nowText()}});
        }
        return query(table, rows, params, {"pharmacy_id", "version", "updated_at"});
    }
    if (table == "staff_invites") {
        // Row-level security: members see their own pharmacy's invitations.
        std::vector<json> rows;
        for (const json& row : m_invites) {
            // The test for an empty id keeps callers without a pharmacy from matching rows whose
            // own pharmacy_id is missing.
            if (!pharmacyId.empty() && text(row, "pharmacy_id") == pharmacyId) {
                rows.push_back(row);
            }
        }
        return query(table, rows, params, kInviteColumns);
    }
    throw PgError{404, "PGRST205",
                  "Could not find the table 'public." + table + "' in the schema cache", "", ""};
}

// Creates an invitation, the only kind of row that can be added this way. Checks run from the
// table name through columns, rights, value formats and duplicates, and the list grows only after
// all have passed.
json StandinStore::insert(const std::string& table, const json& row, const Params& params,
                          const Caller& caller) {
    if (table != "staff_invites") {
        throw PgError{404, "PGRST205",
                      "Could not find the table 'public." + table + "' in the schema cache", "",
                      ""};
    }
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    if (!row.is_object()) {
        throw PgError{400, "PGRST102", "Empty or invalid json", "", ""};
    }
    for (const auto& [key, value] : row.items()) {
        if (std::find(kInviteColumns.begin(), kInviteColumns.end(), key) == kInviteColumns.end()) {
            throw PgError{400, "PGRST204",
                          "Could not find the '" + key +
                              "' column of 'staff_invites' in the "
                              "schema cache",
                          "", ""};
        }
    }
    const std::string pharmacyId = text(row, "pharmacy_id");
    const json* me = caller.userId ? profileOf(*caller.userId) : nullptr;
    // The order of the tests matters: the user id is read only once a profile was found, which
    // cannot happen without one. The inviter must be the owner of that pharmacy and name himself
    // or herself in invited_by.
    if (!me || text(*me, "role") != "owner" || text(*me, "pharmacy_id") != pharmacyId ||
        text(row, "invited_by") != *caller.userId) {
        throw PgError{403, "42501",
                      "new row violates row-level security policy for table \"staff_invites\"", "",
                      ""};
    }
    const std::string phone = text(row, "phone");
    // After +964 come a digit from 1 to 9 and 8 to 10 more, so 9 to 11 digits in all; a number
    // with the national leading zero is refused.
    static const QRegularExpression phoneShape(QStringLiteral("^\\+964[1-9][0-9]{8,10}$"));
    if (!phoneShape.match(QString::fromStdString(phone)).hasMatch()) {
        throw PgError{400, "23514",
                      "new row for relation \"staff_invites\" violates check constraint "
                      "\"staff_invites_phone_check\"",
                      "", ""};
    }
    const std::string role = text(row, "role");
    if (role != "cashier" && role != "pharmacist" && role != "manager") {
        throw PgError{400, "23514",
                      "new row for relation \"staff_invites\" violates check constraint "
                      "\"staff_invites_role_check\"",
                      "", ""};
    }
    // Inactive profiles count as well, so a former member's number cannot be invited again while
    // the profile still carries it.
    for (const auto& [id, profile] : m_tables["profiles"]) {
        if (text(profile, "pharmacy_id") == pharmacyId && text(profile, "phone") == phone) {
            throw PgError{400, "P0001", "this phone number already belongs to your staff", "", ""};
        }
    }
    const QDateTime at = now();
    // Only a live invitation blocks a new one. Once it has been claimed, revoked or has expired,
    // the same number may be invited again.
    for (const json& other : m_invites) {
        if (text(other, "pharmacy_id") == pharmacyId && text(other, "phone") == phone &&
            other["claimed_at"].is_null() && other["revoked_at"].is_null() &&
            parseTime(text(other, "expires_at")) > at) {
            throw PgError{409, "23505",
                          "duplicate key value violates unique constraint "
                          "\"staff_invites_live_phone\"",
                          "", ""};
        }
    }
    std::string code = claimCode();
    // Built from the checked values alone: an id, code or expiry sent by the client is accepted as
    // a column but replaced here. The invitation lives for 7 days from the same moment used in the
    // duplicate check.
    json stored = {{"id", uuid()},
                   {"pharmacy_id", pharmacyId},
                   {"invited_by", *caller.userId},
                   {"phone", phone},
                   {"full_name", trimmed(text(row, "full_name"))},
                   {"role", role},
                   {"claim_code", code},
                   {"invited_at", timestamp(at)},
                   {"expires_at", timestamp(at.addDays(7))},
                   {"claimed_at", nullptr},
                   {"revoked_at", nullptr},
                   {"claimed_by", nullptr}};
    m_invites.push_back(stored);
    Params only;
    // Only the column list is passed on, because query() would take any other parameter as a
    // filter on the new row.
    if (const auto select = params.find("select"); select != params.end()) {
        only.insert(*select);
    }
    return query(table, {stored}, only, kInviteColumns);
}

// Revokes invitations by setting revoked_at, the one column that may be changed. The filters
// select the rows, and the changed ones are returned in full; when none match, the array is empty.
json StandinStore::update(const std::string& table, const json& values, const Params& params,
                          const Caller& caller) {
    if (table != "staff_invites") {
        throw PgError{404, "PGRST205",
                      "Could not find the table 'public." + table + "' in the schema cache", "",
                      ""};
    }
    std::lock_guard lock(m_mutex);
    const Persist persist(*this);
    if (!values.is_object()) {
        throw PgError{400, "PGRST102", "Empty or invalid json", "", ""};
    }
    for (const auto& [key, value] : values.items()) {
        if (key != "revoked_at") {
            throw PgError{403, "42501", "permission denied for column " + key, "", ""};
        }
    }
    const json* me = caller.userId ? profileOf(*caller.userId) : nullptr;
    const bool owner = me && text(*me, "role") == "owner";
    Params filters;
    for (const auto& entry : params) {
        // The column list is dropped because the query below only answers whether a row matches.
        if (entry.first != "select") {
            filters.insert(entry);
        }
    }
    json changed = json::array();
    for (json& row : m_invites) {
        if (!me || text(row, "pharmacy_id") != text(*me, "pharmacy_id")) {
            continue;  // invisible to this caller, as row-level security has it
        }
        // Runs the same filters as a read, on one row at a time, so an update reaches the rows
        // that a select with those conditions would show.
        if (query(table, {row}, filters, kInviteColumns).empty()) {
            continue;
        }
        // Checked only once a row matches, so a member who is not the owner gets an empty result,
        // and no refusal, when the filters find nothing.
        if (!owner) {
            throw PgError{403, "42501", "only the owner may revoke invitations", "", ""};
        }
        row["revoked_at"] = values["revoked_at"];
        changed.push_back(row);
    }
    return changed;
}

}  // namespace velora::standin
