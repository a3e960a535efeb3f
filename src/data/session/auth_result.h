#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace velora {

// Why an account or PIN action did not succeed. Each screen words the kind
// in Arabic; `localError` is an error of this device's own database, whose
// text never reaches a person.
enum class AuthFailure {
    badPhone,
    wrongCredentials,
    signInLimited,
    offline,
    needsVerification,
    phoneTaken,
    signupDisabled,
    weakPassword,
    pharmacyExists,
    badCode,
    notPermitted,
    pinLocked,
    wrongPin,
    weakPin,
    unknown,
    localError,
};

QString authFailureName(AuthFailure failure);

// One account of a phone that has accounts in several pharmacies.
struct SignInChoice {
    QString pharmacyName;
    QString email;
    bool operator==(const SignInChoice&) const = default;
};

struct AuthResult {
    std::optional<AuthFailure> failure;
    std::optional<QString> detail;
    std::optional<QDateTime> lockedUntil;  // UTC, with pinLocked
    QList<SignInChoice> choices;
    // The backend change went through but the access token does not carry it
    // yet (the refresh after it failed): the caller refreshes again.
    bool claimsStale = false;

    // Neither a failure nor choices.
    bool ok() const { return !failure && choices.isEmpty(); }

    static AuthResult success() { return {}; }
    static AuthResult fail(AuthFailure failure, std::optional<QString> detail = std::nullopt) {
        AuthResult result;
        result.failure = failure;
        result.detail = std::move(detail);
        return result;
    }
    bool operator==(const AuthResult&) const = default;
};

struct InvitationPreview {
    QString pharmacyId;
    QString pharmacyName;
    QString fullName;
    QString role = QStringLiteral("cashier");
    bool operator==(const InvitationPreview&) const = default;
};

// A preview or a failure, never both.
using CodeLookup = std::variant<InvitationPreview, AuthResult>;

enum class AccountDeletionKind { staff, pharmacy, account };

struct AccountDeletion {
    AccountDeletionKind kind = AccountDeletionKind::account;
    std::optional<QDateTime> purgeAfter;  // local time
    bool operator==(const AccountDeletion&) const = default;
};

struct DeletionOutcome {
    std::optional<AccountDeletion> deletion;
    AuthResult result;
};

// How a refresh of the backend session ended.
enum class ClaimsRefresh { refreshed, offline, refused, noSession };

}  // namespace velora
