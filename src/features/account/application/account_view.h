#pragma once

#include "core/providers/state_holder.h"
#include "domain/session/profile.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the account section shows: the signed-in person, whether this device
// is signed in with their own account, and an owner's pharmacy that waits for
// its purge.
struct AccountView {
    std::optional<Profile> profile;
    bool owner = false;
    bool ownDevice = false;  // the device's backend account is the person's own
    // The purge of the pharmacy's deletion, for an owner whose pharmacy waits
    // for it (none inside: the date is not known).
    std::optional<std::optional<QDateTime>> pendingDeletion;
    bool cancelling = false;  // the deletion's cancel runs

    friend bool operator==(const AccountView&, const AccountView&) = default;
};

// The account section's state: the person and the pharmacy's pending
// deletion, and its cancel.
class AccountViewHolder : public StateHolder<AccountView> {
    Q_OBJECT
public:
    explicit AccountViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // Keeps the pharmacy: its deletion is called off.
    void cancelDeletion();

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_cancelling = false;
};

// What the deletion dialog shows.
struct DeleteAccountView {
    bool busy = false;  // a session action runs
    QString pharmacyName;
    QString fullName;
    std::optional<QString> error;  // the last refusal, in the dialog's words
    bool deleted = false;          // the account went: the dialog closes
    // The pharmacy's deletion started: the dialog shows when it is purged.
    std::optional<std::optional<QDateTime>> pending;

    friend bool operator==(const DeleteAccountView&, const DeleteAccountView&) = default;
};

// The deletion dialog's state: the names its warning gives, and the deletion.
class DeleteAccountViewHolder : public StateHolder<DeleteAccountView> {
    Q_OBJECT
public:
    explicit DeleteAccountViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void remove(const QString& password);

private:
    void refresh();

    ProviderContainer& m_container;
    std::optional<QString> m_error;
    bool m_deleted = false;
    std::optional<std::optional<QDateTime>> m_pending;
};

}  // namespace velora
