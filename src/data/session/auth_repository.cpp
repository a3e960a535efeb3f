/*
 * Signs people in and out of the cloud account, creates or joins a pharmacy, and checks and sets
 * PINs, keeping the progress in the device_state table. Backend errors end as AuthResult failures
 * or log lines, with a refusal by the backend kept apart from a call that failed otherwise;
 * database errors pass through to the caller. The stored profile id ties the parts together:
 * sign-in, sign-up and unlock set it, sign-out removes it and remembers it in memory, and
 * returnToPin puts one back. Creating or claiming leaves a marker, so that a repeated request can
 * be recognised, and then refreshes the session's claims.
 */
#include "data/session/auth_repository.h"

#include "core/auth/pin_hash.h"
#include "core/backend/backend_client.h"
#include "core/backend/backend_error.h"
#include "core/database/device_state.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "data/gate/guarded_write.h"
#include "domain/staff/phone_number.h"

#include <QRegularExpression>

namespace velora {

namespace {

using json = nlohmann::ordered_json;
using backend::AuthError;
using backend::RestError;

const Logger& authRepositoryLog() {
    static const Logger logger(QStringLiteral("auth"));
    return logger;
}

// The profile this device is working as. It is absent after a sign-out, and the events for
// sign-out and lock are recorded under it.
const QString kProfileId = QStringLiteral("profile_id");
const QString kPendingCode = QStringLiteral("pending_claim_code");

// Attempts and lockouts are keyed by profile, so wrong PINs for one member do not lock out a
// colleague on the same device.
QString attemptsKey(const QString& id) {
    return QStringLiteral("pin_attempts:") + id;
}
QString lockedKey(const QString& id) {
    return QStringLiteral("pin_locked_until:") + id;
}
// The account finished creating or joining a pharmacy from this device.
QString onboardedKey(const QString& id) {
    return QStringLiteral("onboarded:") + id;
}

// An error's text with every occurrence of the password masked: a backend
// may quote the values it was given back in its message.
QString scrub(QString text, const QString& password) {
    if (!password.isEmpty()) {
        text.replace(password, QStringLiteral("•••"));
    }
    return text;
}

// BackendError carries its own message text; any other exception has just what(), which is read as
// UTF-8.
QString authRepositoryErrorText(const std::exception& error) {
    if (const auto* backendError = dynamic_cast<const backend::BackendError*>(&error)) {
        return backendError->message();
    }
    return QString::fromUtf8(error.what());
}

// Blank text counts as no value: a city of two spaces is sent as JSON null, not as an empty
// string, and other text is sent trimmed.
json orNull(const std::optional<QString>& value) {
    if (!value || value->trimmed().isEmpty()) {
        return nullptr;
    }
    return value->trimmed().toStdString();
}

// A value that is no object, a missing key, a JSON null and a number all give nullopt. Callers can
// therefore pass the null that firstRow returns straight in, without checking the answer's shape
// first.
std::optional<QString> authRepositoryTextOf(const json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// The first row of a list answer, or the answer itself when it is an object.
json firstRow(const json& answer) {
    if (answer.is_array() && !answer.empty() && answer.front().is_object()) {
        return answer.front();
    }
    if (answer.is_object()) {
        return answer;
    }
    return nullptr;
}

// Missing and unparsable instants are both nullopt. The result is in local time, ready to be
// shown, unlike the UTC instants the lockout code compares.
std::optional<QDateTime> localInstant(const json& row, const char* key) {
    const auto text = authRepositoryTextOf(row, key);
    if (!text) {
        return std::nullopt;
    }
    const auto instant = parseInstant(*text);
    if (!instant) {
        return std::nullopt;
    }
    return instant->toLocalTime();
}

// Each test accepts a known code or, failing that, a phrase in the message. The order matters
// where a text could meet two tests: an "already registered" message that also mentions a password
// must come out as phoneTaken, so the broad search for "password" stands after the more specific
// phrases.
AuthFailure signUpFailure(const QString& code, const QString& message) {
    const QString lower = message.toLower();
    if (code == u"user_already_exists" || code == u"email_exists" || code == u"phone_exists" ||
        lower.contains(u"already registered") || lower.contains(u"already exists")) {
        return AuthFailure::phoneTaken;
    }
    if (code == u"email_address_invalid" ||
        (lower.contains(u"email address") && lower.contains(u"invalid"))) {
        return AuthFailure::signupDisabled;
    }
    if (code == u"weak_password" || lower.contains(u"password")) {
        return AuthFailure::weakPassword;
    }
    if (code == u"signup_disabled" || lower.contains(u"signups not allowed")) {
        return AuthFailure::signupDisabled;
    }
    return AuthFailure::unknown;
}

// The account case leaves the switch and shares the final return, which also serves a value
// outside the enum.
QString kindName(AccountDeletionKind kind) {
    switch (kind) {
        case AccountDeletionKind::staff:
            return QStringLiteral("staff");
        case AccountDeletionKind::pharmacy:
            return QStringLiteral("pharmacy");
        case AccountDeletionKind::account:
            break;
    }
    return QStringLiteral("account");
}

// A refusal of a backend function, taken out of its catch block (nothing may
// be awaited inside one).
struct AuthRepositoryRefusal {
    QString code;
    QString message;
};

// What a backend call came to, out of its catch blocks: the answer, the
// backend's refusal (an error of type Refused: its code and message), or the
// text of any other failure. Every text is scrubbed of `password`.
template <class T>
struct BackendOutcome {
    // Default-constructed unless the call succeeded, so it means something just when refusal and
    // failed are both empty.
    T answer{};
    std::optional<AuthRepositoryRefusal> refusal;
    std::optional<QString> failed;
};

// Awaits the call and sorts its end into one of three fields. Both parameters are taken by value,
// so they live in the coroutine's frame while the call is suspended. Refused is the caller's
// choice of error type: AuthError for sign-up, RestError for database functions. Its handler must
// stand first, because handlers are tried in order and the general one would otherwise take the
// refusal and lose its code.
template <class Refused, class T>
QCoro::Task<BackendOutcome<T>> outcomeOf(QCoro::Task<T> call, QString password = QString()) {
    BackendOutcome<T> out;
    try {
        out.answer = co_await std::move(call);
    } catch (const Refused& error) {
        out.refusal = AuthRepositoryRefusal{error.code(), scrub(error.message(), password)};
    } catch (const std::exception& error) {
        out.failed = scrub(authRepositoryErrorText(error), password);
    }
    co_return out;
}

}  // namespace

// The enum's value is the index into the table, so the names must stand in the enum's declaration
// order. A failure added or moved in AuthFailure needs the same change here, or later names shift
// and an index may run past the end.
QString authFailureName(AuthFailure failure) {
    static const char* const names[] = {
        "badPhone",          "wrongCredentials", "signInLimited",  "offline",
        "needsVerification", "phoneTaken",       "signupDisabled", "weakPassword",
        "pharmacyExists",    "badCode",          "notPermitted",   "pinLocked",
        "wrongPin",          "weakPin",          "unknown",        "localError"};
    return QString::fromLatin1(names[static_cast<int>(failure)]);
}

AuthRepository::AuthRepository(std::shared_ptr<db::ConnectionPool> database,
                               backend::BackendClient* backend, Clock& clock)
    : m_database(std::move(database)), m_backend(backend), m_clock(&clock) {}

// The log is built on first use and kept, so later events go through the same object.
LoginEventLog& AuthRepository::events() {
    if (!m_events) {
        m_events = std::make_unique<LoginEventLog>(m_database, *m_clock);
    }
    return *m_events;
}

// Without a backend the answer is the same as with nobody signed in, which lets the marker methods
// below treat both cases alike.
std::optional<QString> AuthRepository::signedInAccountId() const {
    return m_backend ? m_backend->userId() : std::nullopt;
}

// ---- device_state ----------------------------------------------------------

QCoro::Task<std::optional<QString>> AuthRepository::state(QString key) {
    return m_database->read([key](db::Connection& c) { return db::DeviceStateStore::get(c, key); });
}

// An empty value removes the key, so a later state() gives nullopt rather than empty text. The
// lambda copies what it needs, the clock pointer included, and so does not depend on this frame.
QCoro::Task<> AuthRepository::putState(QString key, std::optional<QString> value) {
    return m_database->write([key, value, clock = m_clock](db::Connection& c) {
        if (value) {
            db::DeviceStateStore::set(c, key, *value, *clock);
        } else {
            db::DeviceStateStore::remove(c, key);
        }
    });
}

// The marker names the claim it was for: the kind ("create" or "claim"),
// its key (the trimmed pharmacy name, or the invitation code) and the
// pharmacy the backend answered with. A refusal is taken for "already done
// from this device" only when it meets that same claim, and never once that
// pharmacy's profile has been pulled: the marker is dropped then.
QCoro::Task<bool> AuthRepository::onboardedHere(QString kind, QString key) {
    const auto user = signedInAccountId();
    if (!user) {
        co_return false;
    }
    const QString id = onboardedKey(*user);
    // Runs as a write although it mostly reads, because it may drop the marker: the check and the
    // removal then see the same stored state.
    auto check = m_database->write([id, kind, key, user = *user](db::Connection& c) {
        const auto stored = db::DeviceStateStore::get(c, id);
        if (!stored) {
            return false;
        }
        // Parsing with exceptions turned off gives a discarded value for broken text, which is no
        // object and is handled like any other foreign marker.
        const json marker = json::parse(stored->toStdString(), nullptr, false);
        if (!marker.is_object()) {
            // A marker of an older build names no claim: it matches none.
            db::DeviceStateStore::remove(c, id);
            return false;
        }
        const auto pharmacyId = authRepositoryTextOf(marker, "pharmacy_id");
        if (pharmacyId && c.queryValue("SELECT 1 FROM profiles WHERE id = ? AND pharmacy_id = ?",
                                       {user, *pharmacyId})) {
            db::DeviceStateStore::remove(c, id);
            return false;
        }
        // Both parts must match. After creating "Nile", a refused retry for "Nile" is recognised,
        // while one for "Nile 2", or a claim whose code happens to equal the name, is not.
        return authRepositoryTextOf(marker, "kind") == kind &&
               authRepositoryTextOf(marker, "key") == key;
    });
    co_return co_await std::move(check);
}

// Keeps one marker per account, so a later create or claim replaces the earlier one. With nobody
// signed in there is no key to store under and nothing is written.
QCoro::Task<> AuthRepository::recordOnboarded(QString kind, QString key,
                                              std::optional<QString> pharmacyId) {
    const auto user = signedInAccountId();
    if (!user) {
        co_return;
    }
    // When the answer named no pharmacy, pharmacy_id is stored as null. onboardedHere then cannot
    // look for the pulled profile and goes by the kind and key alone.
    const json marker = {{"kind", kind.toStdString()},
                         {"key", key.toStdString()},
                         {"pharmacy_id", orNull(pharmacyId)},
                         {"at", canonicalInstantText(m_clock->now()).toStdString()}};
    auto write = putState(onboardedKey(*user), QString::fromStdString(marker.dump()));
    co_await std::move(write);
}

// ---- sign-in ---------------------------------------------------------------

QCoro::Task<AuthRepository::Lookup> AuthRepository::pharmaciesFor(QString phone, QString password) {
    Lookup lookup;
    json answer;
    std::optional<QString> failed;
    try {
        json params = {{"p_phone", phone.toStdString()}, {"p_password", password.toStdString()}};
        auto call = m_backend->call(QStringLiteral("fn_pharmacies_for_sign_in"), params);
        answer = co_await std::move(call);
    } catch (const std::exception& error) {
        failed = scrub(authRepositoryErrorText(error), password);
    }
    if (failed) {
        authRepositoryLog().info(
            QStringLiteral("Pharmacy lookup gave no answer; signing in without it: ") + *failed);
        co_return lookup;
    }
    if (!answer.is_object()) {
        co_return lookup;
    }
    if (const auto it = answer.find("accounts"); it != answer.end() && it->is_array()) {
        for (const json& account : *it) {
            const auto email = authRepositoryTextOf(account, "email");
            // An entry without an email or a pharmacy id is passed over, since it could not be
            // signed in to or told apart as a pharmacy account. A missing name is tolerated and
            // becomes empty text.
            if (!email || !authRepositoryTextOf(account, "pharmacy_id")) {
                continue;
            }
            lookup.accounts.append(SignInChoice{
                authRepositoryTextOf(account, "pharmacy_name").value_or(QString()), *email});
        }
    }
    if (const auto it = answer.find("limited"); it != answer.end() && it->is_boolean()) {
        lookup.limited = it->get<bool>();
    }
    co_return lookup;
}

// Tries the addresses in order until one is accepted. A refusal moves on to the next address,
// while any other error ends the whole attempt as offline. On success the profile id is stored and
// the sign-in is recorded in the event log.
QCoro::Task<AuthResult> AuthRepository::signInWith(QStringList candidates, QString password) {
    std::optional<QString> firstRefusal;
    std::optional<backend::AuthResponse> response;
    for (const QString& email : candidates) {
        std::optional<QString> failed;
        bool refused = false;
        try {
            auto attempt = m_backend->signInWithPassword(email, password);
            response = co_await std::move(attempt);
        } catch (const AuthError& error) {
            refused = true;
            // Keeps the first refusal's message, because the candidates are ordered with the
            // likeliest address first and a later refusal says less about the account meant.
            if (!firstRefusal) {
                firstRefusal = scrub(error.message(), password);
            }
        } catch (const std::exception& error) {
            failed = scrub(authRepositoryErrorText(error), password);
        }
        // Such an error says nothing about the password, so the remaining addresses are not tried
        // and the person is not told that the credentials are wrong.
        if (failed) {
            authRepositoryLog().warning(QStringLiteral("Sign-in failed: ") + *failed);
            co_return AuthResult::fail(AuthFailure::offline, failed);
        }
        if (!refused) {
            break;
        }
    }
    // Also reached with an empty candidate list; the message is then empty.
    if (!response) {
        const QString message = firstRefusal.value_or(QString());
        authRepositoryLog().warning(QStringLiteral("Sign-in refused: ") + message);
        co_return AuthResult::fail(AuthFailure::wrongCredentials, message);
    }
    if (!response->user) {
        co_return AuthResult::fail(AuthFailure::wrongCredentials);
    }
    const QString id = response->user->id;
    auto store = putState(kProfileId, id);
    co_await std::move(store);
    authRepositoryLog().info(QStringLiteral("Signed in ") + id);
    auto record = events().record(LoginEventKind::passwordSignIn, id);
    co_await std::move(record);
    co_return AuthResult::success();
}

// Works in up to two rounds. Without an email, the lookup decides: several accounts are returned
// as choices with no sign-in attempted, and the caller comes back with the picked address in
// `email`. With one account or none, a list of candidate addresses is tried at once.
QCoro::Task<AuthResult> AuthRepository::signIn(QString phone, QString password,
                                               std::optional<QString> email) {
    const auto plain = PhoneNumber::toLoginEmail(phone);
    const auto normalised = PhoneNumber::normalise(phone);
    if (!plain || !normalised) {
        co_return AuthResult::fail(AuthFailure::badPhone);
    }
    // A picked address needs neither the lookup nor the derived candidates, though the phone has
    // still had to pass the checks above.
    if (email) {
        auto picked = signInWith(QStringList{*email}, password);
        co_return co_await std::move(picked);
    }
    auto lookupTask = pharmaciesFor(*normalised, password);
    const Lookup lookup = co_await std::move(lookupTask);
    if (lookup.accounts.size() > 1) {
        AuthResult choices;
        choices.choices = lookup.accounts;
        co_return choices;
    }
    // Candidates run from the most to the least specific: the account the lookup found, the
    // address labelled with this device's pharmacy, then the plain one. Duplicates are left out,
    // so each address costs one attempt: if the lookup found A, the labelled address is A too and
    // the plain one is P, just A and P are tried.
    QStringList candidates;
    if (lookup.accounts.size() == 1) {
        candidates.append(lookup.accounts.front().email);
    }
    auto pharmacyTask = state(QStringLiteral("pharmacy_id"));
    const auto pharmacy = co_await std::move(pharmacyTask);
    if (pharmacy) {
        const auto labelled = PhoneNumber::toLoginEmail(phone, pharmacy);
        if (labelled && !candidates.contains(*labelled)) {
            candidates.append(*labelled);
        }
    }
    if (!candidates.contains(*plain)) {
        candidates.append(*plain);
    }
    auto attempt = signInWith(candidates, password);
    AuthResult result = co_await std::move(attempt);
    // When the lookup was limited, a refusal of these addresses does not settle that the password
    // is wrong, so the person is told about the limit instead.
    if (result.failure == AuthFailure::wrongCredentials && lookup.limited) {
        co_return AuthResult::fail(AuthFailure::signInLimited);
    }
    co_return result;
}

// Creates the account under the address derived from the phone and, if given, the pharmacy.
// Nothing is stored on the device until the backend has returned both a session and a user, so a
// refused or half-finished sign-up leaves the earlier profile id and pending code as they were.
QCoro::Task<AuthResult> AuthRepository::signUp(QString phone, QString password,
                                               std::optional<QString> code,
                                               std::optional<QString> pharmacyId) {
    const auto email = PhoneNumber::toLoginEmail(phone, pharmacyId);
    if (!email) {
        co_return AuthResult::fail(AuthFailure::badPhone);
    }
    auto call = outcomeOf<AuthError>(m_backend->signUp(*email, password), password);
    const BackendOutcome<backend::AuthResponse> outcome = co_await std::move(call);
    const backend::AuthResponse& response = outcome.answer;
    const std::optional<AuthRepositoryRefusal>& refusal = outcome.refusal;
    const std::optional<QString>& failed = outcome.failed;
    if (refusal) {
        authRepositoryLog().warning(QStringLiteral("Sign-up refused: ") + refusal->code +
                                    QLatin1Char(' ') + refusal->message);
        co_return AuthResult::fail(signUpFailure(refusal->code, refusal->message),
                                   refusal->message);
    }
    if (failed) {
        authRepositoryLog().warning(QStringLiteral("Sign-up failed: ") + *failed);
        co_return AuthResult::fail(AuthFailure::offline, failed);
    }
    if (!response.session) {
        authRepositoryLog().warning(QStringLiteral(
            "Sign-up returned no session; «Confirm email» is on and the address can never "
            "receive the link"));
        co_return AuthResult::fail(AuthFailure::needsVerification);
    }
    if (!response.user) {
        co_return AuthResult::fail(AuthFailure::unknown);
    }
    const QString id = response.user->id;
    auto storeProfile = putState(kProfileId, id);
    co_await std::move(storeProfile);
    // Keeps the invitation code for claimInvitation, which can run later without being given one.
    // A missing or malformed code normalises to nullopt, and putState then removes any code left
    // by an earlier sign-up.
    auto storeCode = putState(kPendingCode, normaliseClaimCode(code));
    co_await std::move(storeCode);
    authRepositoryLog().info(QStringLiteral("Created account ") + id);
    co_return AuthResult::success();
}

// ---- pharmacies and invitations --------------------------------------------

QCoro::Task<ClaimsRefresh> AuthRepository::refreshClaims() {
    if (!m_backend || !m_backend->currentSession()) {
        co_return ClaimsRefresh::noSession;
    }
    ClaimsRefresh outcome = ClaimsRefresh::refreshed;
    try {
        auto refresh = m_backend->refreshSession();
        co_await std::move(refresh);
    } catch (const AuthError& error) {
        authRepositoryLog().warning(QStringLiteral("Session refresh refused: ") + error.message());
        outcome = ClaimsRefresh::refused;
    } catch (const std::exception& error) {
        authRepositoryLog().warning(QStringLiteral("Session refresh failed: ") +
                                    authRepositoryErrorText(error));
        outcome = ClaimsRefresh::offline;
    }
    co_return outcome;
}

// Creates the pharmacy on the server, leaves a marker for a repeated request, then refreshes the
// claims. A refusal that turns out to be such a repeat joins the success path at the refresh.
QCoro::Task<AuthResult> AuthRepository::createPharmacy(QString name, QString ownerName,
                                                       std::optional<QString> licenseNo,
                                                       std::optional<QString> city,
                                                       QString dayStartTime,
                                                       std::int64_t cashRounding) {
    if (name.trimmed().isEmpty() || ownerName.trimmed().isEmpty()) {
        co_return AuthResult::fail(AuthFailure::unknown, QStringLiteral("required"));
    }
    json params = {{"p_name", name.trimmed().toStdString()},
                   {"p_owner_name", ownerName.trimmed().toStdString()},
                   {"p_license_no", orNull(licenseNo)},
                   {"p_city", orNull(city)},
                   {"p_day_start_time", dayStartTime.toStdString()},
                   {"p_cash_rounding", cashRounding}};
    // The marker's key is the trimmed name, the same text that is sent, so a retry that differs by
    // surrounding spaces still matches.
    const QString claimKey = name.trimmed();
    auto call = outcomeOf<RestError>(m_backend->call(QStringLiteral("fn_create_pharmacy"), params));
    const BackendOutcome<json> outcome = co_await std::move(call);
    const json& created = outcome.answer;
    const std::optional<AuthRepositoryRefusal>& refusal = outcome.refusal;
    const std::optional<QString>& failed = outcome.failed;
    if (refusal) {
        authRepositoryLog().warning(QStringLiteral("Pharmacy creation refused: ") + refusal->code +
                                    QLatin1Char(' ') + refusal->message);
        bool alreadyDone = false;
        // P0001 can mean that this device's own earlier request went through. Example: "Nile" is
        // created and the marker written, but the refresh finds no network; pressing again is
        // refused with P0001, the marker matches, and the method goes on to refresh the claims
        // instead of reporting pharmacyExists.
        if (refusal->code == u"P0001") {
            auto done = onboardedHere(QStringLiteral("create"), claimKey);
            alreadyDone = co_await std::move(done);
        }
        if (!alreadyDone) {
            // 42501 is PostgreSQL's code for insufficient privilege; here it is reported as
            // wrongCredentials, whereas cancelPharmacyDeletion reports it as notPermitted.
            const AuthFailure failure = refusal->code == u"P0001"   ? AuthFailure::pharmacyExists
                                        : refusal->code == u"42501" ? AuthFailure::wrongCredentials
                                                                    : AuthFailure::unknown;
            co_return AuthResult::fail(failure, refusal->message);
        }
        authRepositoryLog().info(
            QStringLiteral("The pharmacy was already created from this device"));
    } else if (failed) {
        co_return AuthResult::fail(AuthFailure::offline, failed);
    } else {
        // The marker is written before the refresh, so it is already there for a retry if the
        // refresh does not succeed.
        auto record = recordOnboarded(QStringLiteral("create"), claimKey,
                                      authRepositoryTextOf(firstRow(created), "pharmacy_id"));
        co_await std::move(record);
    }
    auto refresh = refreshClaims();
    const ClaimsRefresh refreshed = co_await std::move(refresh);
    AuthResult result = AuthResult::success();
    if (refreshed == ClaimsRefresh::refreshed) {
        authRepositoryLog().info(QStringLiteral("Created a pharmacy and refreshed the claims"));
    } else {
        result.claimsStale = true;
    }
    co_return result;
}

// Brings a typed code into the one form used for sending, storing and comparing: " abcd 2345 "
// becomes "ABCD2345". A code of another length, or one holding 0, 1, I, L or O, which the accepted
// set leaves out, gives nullopt.
std::optional<QString> AuthRepository::normaliseClaimCode(const std::optional<QString>& code) {
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    static const QRegularExpression shape(QStringLiteral("^[23456789ABCDEFGHJKMNPQRSTUVWXYZ]{8}$"));
    QString text = code.value_or(QString()).trimmed().toUpper();
    // Inner spaces go before the shape is tested, so a code typed in groups still counts eight
    // characters.
    text.remove(whitespace);
    if (!shape.match(text).hasMatch()) {
        return std::nullopt;
    }
    return text;
}

// Claims with the code and falls back to the form without parameters when the server does not have
// the first one.
QCoro::Task<json> AuthRepository::claim(QString code) {
    bool codeless = false;
    try {
        json params = {{"p_code", code.toStdString()}};
        auto call = m_backend->call(QStringLiteral("fn_claim_staff_invite"), params);
        json answer = co_await std::move(call);
        co_return answer;
    } catch (const RestError& error) {
        // PGRST202 is PostgREST's code for a function it cannot find with these parameters.
        // Another refusal is thrown on, so that outcomeOf in claimInvitation still sees its code.
        // The fallback call stands after the handler, because nothing can be awaited inside one.
        if (error.code() != u"PGRST202") {
            throw;
        }
        codeless = true;
    }
    (void)codeless;
    authRepositoryLog().info(
        QStringLiteral("Server has no fn_claim_staff_invite(p_code); using the code-less form"));
    auto call = m_backend->call(QStringLiteral("fn_claim_staff_invite"));
    json answer = co_await std::move(call);
    co_return answer;
}

// Joins a pharmacy by invitation. A typed code is used first; with none typed, the code kept by
// signUp is taken. From there it runs like createPharmacy: a refusal may be a repeat of a finished
// claim, success leaves a marker, and the claims are refreshed last.
QCoro::Task<AuthResult> AuthRepository::claimInvitation(std::optional<QString> code) {
    const auto normalised = normaliseClaimCode(code);
    // Tells a blank field from a malformed code. Blank falls back to the pending code, but a
    // malformed one is refused, so that a typing mistake does not silently claim some other,
    // stored invitation.
    const bool given = code && !code->trimmed().isEmpty();
    if (given && !normalised) {
        co_return AuthResult::fail(AuthFailure::badCode);
    }
    std::optional<QString> toClaim = normalised;
    if (!toClaim) {
        auto pending = state(kPendingCode);
        toClaim = co_await std::move(pending);
    }
    if (!toClaim) {
        co_return AuthResult::fail(AuthFailure::badCode);
    }
    auto call = outcomeOf<RestError>(claim(*toClaim));
    const BackendOutcome<json> outcome = co_await std::move(call);
    const json& claimed = outcome.answer;
    const std::optional<AuthRepositoryRefusal>& refusal = outcome.refusal;
    const std::optional<QString>& failed = outcome.failed;
    if (refusal) {
        authRepositoryLog().warning(QStringLiteral("Invitation claim refused: ") + refusal->code +
                                    QLatin1Char(' ') + refusal->message);
        bool alreadyDone = false;
        // P0002 is the no-data code: the server has no invitation to claim under this code. The
        // marker shows whether that is because this device already claimed it. The pending code is
        // dropped either way, or a later call without a typed code would pick it up and be refused
        // again.
        if (refusal->code == u"P0002") {
            auto done = onboardedHere(QStringLiteral("claim"), *toClaim);
            alreadyDone = co_await std::move(done);
            auto drop = putState(kPendingCode, std::nullopt);
            co_await std::move(drop);
        }
        if (!alreadyDone) {
            const AuthFailure failure = refusal->code == u"P0002"   ? AuthFailure::badCode
                                        : refusal->code == u"P0001" ? AuthFailure::pharmacyExists
                                        : refusal->code == u"42501" ? AuthFailure::wrongCredentials
                                                                    : AuthFailure::unknown;
            co_return AuthResult::fail(failure, refusal->message);
        }
        authRepositoryLog().info(
            QStringLiteral("The invitation was already claimed from this device"));
    } else if (failed) {
        co_return AuthResult::fail(AuthFailure::offline, failed);
    } else {
        // The code is spent once the claim has succeeded, so it must not be offered to a later
        // call.
        auto drop = putState(kPendingCode, std::nullopt);
        co_await std::move(drop);
        auto record = recordOnboarded(QStringLiteral("claim"), *toClaim,
                                      authRepositoryTextOf(firstRow(claimed), "pharmacy_id"));
        co_await std::move(record);
    }
    auto refresh = refreshClaims();
    const ClaimsRefresh refreshed = co_await std::move(refresh);
    AuthResult result = AuthResult::success();
    if (refreshed == ClaimsRefresh::refreshed) {
        authRepositoryLog().info(QStringLiteral("Claimed a staff invitation"));
    } else {
        result.claimsStale = true;
    }
    co_return result;
}

// Previews an invitation without claiming it: nothing on the device is written. The returned
// pharmacy id is what signUp takes to build the address for that pharmacy. The result holds either
// the preview or a failed AuthResult.
QCoro::Task<CodeLookup> AuthRepository::invitationForCode(QString code) {
    const auto normalised = normaliseClaimCode(code);
    if (!normalised) {
        co_return AuthResult::fail(AuthFailure::badCode);
    }
    json params = {{"p_code", normalised->toStdString()}};
    auto call = outcomeOf<RestError>(
        m_backend->call(QStringLiteral("fn_invitation_for_claim_code"), params));
    const BackendOutcome<json> outcome = co_await std::move(call);
    const json& answer = outcome.answer;
    const std::optional<AuthRepositoryRefusal>& refusal = outcome.refusal;
    // A copy and not a reference, because an answer without a pharmacy id is added below as one
    // more failure.
    std::optional<QString> failed = outcome.failed;
    if (refusal) {
        authRepositoryLog().info(QStringLiteral("Claim code refused: ") + refusal->code +
                                 QLatin1Char(' ') + refusal->message);
        co_return AuthResult::fail(
            refusal->code == u"P0002" ? AuthFailure::badCode : AuthFailure::unknown,
            refusal->message);
    }
    // After a failed call the row is null, and reading a field from it gives nullopt, so the code
    // can run on to the shared failure return. An answer that arrived without a row is a different
    // case and means that the code is not known.
    const json row = failed ? json() : firstRow(answer);
    if (!failed && row.is_null()) {
        authRepositoryLog().warning(QStringLiteral("Claim code lookup returned ") +
                                    QString::fromStdString(answer.dump()));
        co_return AuthResult::fail(AuthFailure::badCode);
    }
    const auto pharmacyId = authRepositoryTextOf(row, "pharmacy_id");
    if (!failed && !pharmacyId) {
        failed = QStringLiteral("the invitation names no pharmacy");
    }
    if (failed) {
        authRepositoryLog().warning(QStringLiteral("Claim code lookup failed: ") + *failed);
        co_return AuthResult::fail(AuthFailure::offline, failed);
    }
    // From here on pharmacyId is set: a missing one has filled `failed` and returned above.
    InvitationPreview preview;
    preview.pharmacyId = *pharmacyId;
    preview.pharmacyName = authRepositoryTextOf(row, "pharmacy_name").value_or(QString());
    preview.fullName = authRepositoryTextOf(row, "full_name").value_or(QString());
    preview.role = authRepositoryTextOf(row, "role").value_or(QStringLiteral("cashier"));
    co_return preview;
}

// ---- account deletion and sign-out -------------------------------------------

QCoro::Task<DeletionOutcome> AuthRepository::deleteAccount(QString password) {
    const auto email = m_backend->email();
    if (!email) {
        co_return DeletionOutcome{std::nullopt, AuthResult::fail(AuthFailure::offline)};
    }
    bool refused = false;
    std::optional<QString> failed;
    try {
        auto again = m_backend->signInWithPassword(*email, password);
        co_await std::move(again);
    } catch (const AuthError&) {
        refused = true;
    } catch (const std::exception& error) {
        failed = scrub(authRepositoryErrorText(error), password);
    }
    if (refused) {
        co_return DeletionOutcome{std::nullopt, AuthResult::fail(AuthFailure::wrongCredentials)};
    }
    if (failed) {
        co_return DeletionOutcome{std::nullopt, AuthResult::fail(AuthFailure::offline, failed)};
    }
    auto call = outcomeOf<RestError>(m_backend->call(QStringLiteral("fn_delete_my_account")));
    const BackendOutcome<json> outcome = co_await std::move(call);
    const json& answer = outcome.answer;
    const std::optional<AuthRepositoryRefusal>& refusal = outcome.refusal;
    failed = outcome.failed;
    if (refusal) {
        authRepositoryLog().warning(QStringLiteral("Account deletion refused: ") + refusal->code +
                                    QLatin1Char(' ') + refusal->message);
        co_return DeletionOutcome{std::nullopt,
                                  AuthResult::fail(AuthFailure::unknown, refusal->message)};
    }
    if (failed) {
        co_return DeletionOutcome{std::nullopt, AuthResult::fail(AuthFailure::offline, failed)};
    }
    // The server has accepted the deletion by now, so an unexpected answer is no failure: it is
    // read as an empty object, the kind keeps its default and purgeAfter stays empty.
    const json object = answer.is_object() ? answer : json::object();
    AccountDeletion deletion;
    const QString kind = authRepositoryTextOf(object, "kind").value_or(QString());
    if (kind == u"staff") {
        deletion.kind = AccountDeletionKind::staff;
    } else if (kind == u"pharmacy") {
        deletion.kind = AccountDeletionKind::pharmacy;
    }
    deletion.purgeAfter = localInstant(object, "purge_after");
    authRepositoryLog().info(QStringLiteral("Account deletion: ") + kindName(deletion.kind));
    // A pharmacy's deletion leaves the person signed in, since it can still be pending, and
    // pendingPharmacyDeletion and cancelPharmacyDeletion need the account to ask about it or call
    // it off. For the other kinds the device signs out.
    if (deletion.kind != AccountDeletionKind::pharmacy) {
        auto out = signOut();
        co_await std::move(out);
    }
    co_return DeletionOutcome{deletion, AuthResult::success()};
}

// Nothing pending and no answer both give nullopt; the log line tells them apart. The caller is
// not stopped by a failed question.
QCoro::Task<std::optional<QDateTime>> AuthRepository::pendingPharmacyDeletion() {
    json answer;
    std::optional<QString> failed;
    try {
        auto call = m_backend->call(QStringLiteral("fn_pending_pharmacy_deletion"));
        answer = co_await std::move(call);
    } catch (const std::exception& error) {
        failed = authRepositoryErrorText(error);
    }
    if (failed) {
        authRepositoryLog().info(QStringLiteral("Could not ask about a pending deletion: ") +
                                 *failed);
        co_return std::nullopt;
    }
    co_return localInstant(firstRow(answer), "purge_after");
}

QCoro::Task<AuthResult> AuthRepository::cancelPharmacyDeletion() {
    auto call =
        outcomeOf<RestError>(m_backend->call(QStringLiteral("fn_cancel_pharmacy_deletion")));
    const BackendOutcome<json> outcome = co_await std::move(call);
    const std::optional<AuthRepositoryRefusal>& refusal = outcome.refusal;
    const std::optional<QString>& failed = outcome.failed;
    if (refusal) {
        co_return AuthResult::fail(
            refusal->code == u"42501" ? AuthFailure::notPermitted : AuthFailure::unknown,
            refusal->message);
    }
    if (failed) {
        co_return AuthResult::fail(AuthFailure::offline, failed);
    }
    co_return AuthResult::success();
}

// Signs out locally even when the cloud cannot be reached: that error is logged and the stored
// profile id is removed all the same. The event is recorded first, while the profile it belongs to
// is still known.
QCoro::Task<> AuthRepository::signOut() {
    auto before = state(kProfileId);
    const auto profile = co_await std::move(before);
    if (profile) {
        auto record = events().record(LoginEventKind::signOut, *profile);
        co_await std::move(record);
    }
    std::optional<QString> failed;
    try {
        auto out = m_backend->signOut();
        co_await std::move(out);
    } catch (const std::exception& error) {
        failed = authRepositoryErrorText(error);
    }
    if (failed) {
        authRepositoryLog().info(QStringLiteral("Cloud sign-out failed (offline?): ") + *failed);
    }
    // Read afresh, because the stored id may have changed while the backend call was awaited. The
    // id is kept in memory for returnToPin before it is removed; if none is stored, the one
    // remembered earlier stays.
    auto again = state(kProfileId);
    const auto stored = co_await std::move(again);
    if (stored) {
        m_lastSignedOut = stored;
    }
    auto drop = putState(kProfileId, std::nullopt);
    co_await std::move(drop);
}

// ---- PINs -------------------------------------------------------------------

std::optional<std::int64_t> AuthRepository::lockoutSecondsAfter(std::int64_t count) {
    if (count >= 10) {
        return 900;
    }
    if (count >= 8) {
        return 300;
    }
    if (count >= 5) {
        return 60;
    }
    return std::nullopt;
}

// A missing counter and one that is not a number both read as 0, the same rule recordFailure
// applies before adding one.
QCoro::Task<std::int64_t> AuthRepository::failedAttempts(QString profileId) {
    auto read = state(attemptsKey(profileId));
    const auto stored = co_await std::move(read);
    bool isNumber = false;
    const std::int64_t count = stored ? stored->toLongLong(&isNumber) : 0;
    co_return isNumber ? count : 0;
}

// Gives the end of a lock that is still running. A lock ending exactly now is already over, and
// unreadable text counts as no lock. An expired entry is left in place; it is overwritten by the
// next lock or removed by clearFailures.
QCoro::Task<std::optional<QDateTime>> AuthRepository::lockedUntil(QString profileId) {
    auto read = state(lockedKey(profileId));
    const auto stored = co_await std::move(read);
    const auto until = stored ? parseInstant(*stored) : std::nullopt;
    if (!until || *until <= m_clock->now().toUTC()) {
        co_return std::nullopt;
    }
    co_return until;
}

// Counts one wrong PIN and sets the lock it earns. Reading, adding and storing share one write, so
// two failures close together cannot both count from the same number. With "4" stored, the count
// becomes 5 and the lock ends 60 seconds after `now`.
QCoro::Task<std::int64_t> AuthRepository::recordFailure(QString profileId) {
    const QDateTime now = m_clock->now().toUTC();
    return m_database->write([profileId, now, clock = m_clock](db::Connection& c) {
        const auto stored = db::DeviceStateStore::get(c, attemptsKey(profileId));
        bool isNumber = false;
        std::int64_t count = stored ? stored->toLongLong(&isNumber) : 0;
        count = (isNumber ? count : 0) + 1;
        db::DeviceStateStore::set(c, attemptsKey(profileId), QString::number(count), *clock);
        // The counter is not reset when a lock runs out, so a sixth wrong PIN after the minute
        // locks again at once. It is cleared by a correct PIN or by setPin.
        if (const auto seconds = lockoutSecondsAfter(count)) {
            db::DeviceStateStore::set(c, lockedKey(profileId),
                                      canonicalInstantText(now.addSecs(*seconds)), *clock);
        }
        return count;
    });
}

// Both keys go in one write, so no lock remains without its counter or the other way round.
QCoro::Task<> AuthRepository::clearFailures(QString profileId) {
    return m_database->write([profileId](db::Connection& c) {
        db::DeviceStateStore::remove(c, attemptsKey(profileId));
        db::DeviceStateStore::remove(c, lockedKey(profileId));
    });
}

QCoro::Task<> AuthRepository::writePin(QString profileId, QString hash) {
    const QString now = canonicalInstantText(m_clock->now());
    // The method returns the task without awaiting it, so its locals are gone when the write runs;
    // the body holds copies of what it needs.
    auto body = [profileId, hash, now](db::Connection& c) {
        c.exec("UPDATE profiles SET pin_hash = ?, pin_set_at = ?, updated_at = ? WHERE id = ?",
               {hash, now, now, profileId});
    };
    // A profile's PIN is its own row; a removed or deactivated profile's is
    // not written.
    auto refuse = [](gate::Refusal, Permission, const QString&) {
        throw std::runtime_error("the PIN of a profile that is gone or inactive");
    };
    // A refusal by the guard leaves as an exception and not as an AuthResult, so in setPin the
    // steps after the write do not run.
    return gate::guardedWrite(*m_database, gate::WriteGuard::own(profileId, refuse),
                              std::move(body));
}

// Shared by unlock and verifyPin, which therefore use the same counter and lock: wrong approval
// PINs count towards locking the person out of the lock screen as well. With forApproval a correct
// PIN clears the failures and ends there, leaving the device's current profile unchanged and
// recording no unlock.
QCoro::Task<AuthResult> AuthRepository::checkPin(QString pin, QString profileId, bool forApproval) {
    // The lock is looked at before the PIN, so during a lockout even the correct PIN is turned
    // down, and the attempt is not counted and does not extend the lock.
    auto lockTask = lockedUntil(profileId);
    const auto running = co_await std::move(lockTask);
    if (running) {
        AuthResult locked = AuthResult::fail(AuthFailure::pinLocked);
        locked.lockedUntil = running;
        co_return locked;
    }
    // A deactivated profile has no row here, so its stored hash is not handed to the comparison.
    auto read = m_database->read([profileId](db::Connection& c) -> std::optional<QString> {
        return c.queryOne<QString>("SELECT pin_hash FROM profiles WHERE id = ? AND is_active = 1",
                                   {profileId});
    });
    const std::optional<QString> stored = co_await std::move(read);
    auto verify = PinHash::verify(pin, stored);
    const bool match = co_await std::move(verify);
    if (match) {
        auto clear = clearFailures(profileId);
        co_await std::move(clear);
        if (forApproval) {
            authRepositoryLog().info(QStringLiteral("Approval authorised by ") + profileId);
            co_return AuthResult::success();
        }
        // The person who unlocked becomes the profile the device works as, whichever profile was
        // stored before.
        auto store = putState(kProfileId, profileId);
        co_await std::move(store);
        // The plain PIN is at hand and has just been proved correct, so the hash can be renewed at
        // the current parameters without asking the person for anything.
        if (PinHash::needsRehash(stored)) {
            authRepositoryLog().info(QStringLiteral("Rehashing ") + profileId +
                                     QStringLiteral(" at current parameters"));
            auto rehash = PinHash::hash(pin);
            const QString fresh = co_await std::move(rehash);
            auto write = writePin(profileId, fresh);
            co_await std::move(write);
        }
        authRepositoryLog().info(QStringLiteral("Unlocked as ") + profileId);
        auto record = events().record(LoginEventKind::pinUnlock, profileId);
        co_await std::move(record);
        co_return AuthResult::success();
    }
    auto count = recordFailure(profileId);
    const std::int64_t attempt = co_await std::move(count);
    // Read back after the failure is stored, to learn whether this attempt began a lock. On the
    // fifth wrong PIN the count is 5 and a lock of 60 seconds exists, so the event carries both
    // and the caller gets pinLocked with its end; on the fourth it gets wrongPin.
    auto lockAgain = lockedUntil(profileId);
    const auto until = co_await std::move(lockAgain);
    authRepositoryLog().warning((forApproval ? QStringLiteral("Wrong approval PIN for ")
                                             : QStringLiteral("Wrong PIN for ")) +
                                profileId + QStringLiteral(" (attempt ") +
                                QString::number(attempt) + QStringLiteral(")"));
    auto record =
        events().record(LoginEventKind::pinFailed, profileId, attempt, forApproval, until);
    co_await std::move(record);
    if (until) {
        AuthResult locked = AuthResult::fail(AuthFailure::pinLocked);
        locked.lockedUntil = until;
        co_return locked;
    }
    co_return AuthResult::fail(AuthFailure::wrongPin);
}

QCoro::Task<AuthResult> AuthRepository::unlock(QString pin, QString profileId) {
    return checkPin(std::move(pin), std::move(profileId), false);
}

// Checks a second person's PIN, as for an approval, without switching the device to that person.
QCoro::Task<AuthResult> AuthRepository::verifyPin(QString pin, QString profileId) {
    return checkPin(std::move(pin), std::move(profileId), true);
}

// Replaces the PIN after testing its strength; a weak one is refused before any hashing, with the
// reason's name as the message. It does not ask for the earlier PIN or look at a running lock.
QCoro::Task<AuthResult> AuthRepository::setPin(QString pin, QString profileId) {
    if (const auto weakness = PinHash::weakness(pin)) {
        co_return AuthResult::fail(AuthFailure::weakPin, pinWeaknessName(*weakness));
    }
    auto hashTask = PinHash::hash(pin);
    const QString hash = co_await std::move(hashTask);
    auto write = writePin(profileId, hash);
    co_await std::move(write);
    // Cleared after the write, so that if storing the new PIN throws, the counter and any lock
    // stay as they were.
    auto clear = clearFailures(profileId);
    co_await std::move(clear);
    authRepositoryLog().info(QStringLiteral("PIN set for ") + profileId);
    co_return AuthResult::success();
}

// Without a stored profile there is nobody to record the lock for, and nothing is written.
QCoro::Task<> AuthRepository::recordLock() {
    auto read = state(kProfileId);
    const auto profile = co_await std::move(read);
    if (profile) {
        auto record = events().record(LoginEventKind::lock, *profile);
        co_await std::move(record);
    }
}

// Puts a profile id back after a sign-out, so that the session can offer the PIN screen again. It
// prefers the person who signed out last, if still among the given ids, and otherwise takes the
// first. That memory lives in this object, so after a restart it is empty and the first id is
// taken. An empty list changes nothing.
QCoro::Task<> AuthRepository::returnToPin(QStringList profileIds) {
    if (profileIds.isEmpty()) {
        co_return;
    }
    const QString chosen = m_lastSignedOut && profileIds.contains(*m_lastSignedOut)
                               ? *m_lastSignedOut
                               : profileIds.front();
    auto write = putState(kProfileId, chosen);
    co_await std::move(write);
}

// A live list of the active staff. The PIN hash is read just to fill hasPin and is not copied into
// StaffMember, so screens learn whether a PIN exists but not its hash.
std::shared_ptr<db::WatchedQuery<QList<StaffMember>>> AuthRepository::watchStaff() {
    return m_database->watchAll<StaffMember>(
        "SELECT id, full_name, role, pin_hash FROM profiles WHERE is_active = 1 "
        "ORDER BY full_name",
        {},
        [](const db::Row& row) {
            StaffMember member;
            member.id = row.get<QString>("id");
            member.fullName = row.get<std::optional<QString>>("full_name").value_or(QString());
            member.role =
                row.get<std::optional<QString>>("role").value_or(QStringLiteral("cashier"));
            // A NULL hash and an empty one both mean that no PIN is set, which computeSession
            // relies on to ask for a new one.
            member.hasPin =
                !row.get<std::optional<QString>>("pin_hash").value_or(QString()).isEmpty();
            return member;
        },
        [](std::vector<StaffMember> rows) { return QList<StaffMember>(rows.begin(), rows.end()); });
}

}  // namespace velora
