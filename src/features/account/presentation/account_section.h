#pragma once

#include <QWidget>

class QVBoxLayout;

namespace velora {

class AccountViewHolder;
class ProviderContainer;

// The "account" section of the settings page: the unlocked person's name and
// role, and the deletion of their own backend account (offered only when the
// account signed in on this device is theirs). While the owner's pharmacy
// waits for its purge, it offers "إلغاء الحذف".
class AccountSection : public QWidget {
    Q_OBJECT
public:
    explicit AccountSection(ProviderContainer& container, QWidget* parent = nullptr);

private:
    void rebuild();

    ProviderContainer& m_container;
    AccountViewHolder* m_view;
    QVBoxLayout* m_column;
};

// The section as a page of its own, until the settings page hosts it.
// `onBack` (may be empty) is the head's button back to the users page.
class AccountPage : public QWidget {
    Q_OBJECT
public:
    AccountPage(ProviderContainer& container, std::function<void()> onBack,
                QWidget* parent = nullptr);
};

// Opens the deletion dialog for the owner or for a member of staff; `done`
// (may be empty) runs when it closes.
void showDeleteAccountDialog(QWidget* context, ProviderContainer& container, bool owner,
                             std::function<void()> done = {});

}  // namespace velora
