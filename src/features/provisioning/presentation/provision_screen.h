#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace velora {

class AuthButton;
class AuthField;
class AuthPreviewRow;
class AuthScaffold;
class HoverButton;
class ProviderContainer;
class ProvisionViewHolder;
class TextBlock;

// Makes this device one of the pharmacy's terminals: an owner or a manager
// picks the terminal's code (part of every document number made here) and
// name; anybody else is told to hand the device to one of them. It acts only
// through the session actions; once the device is provisioned the gate moves
// on.
class ProvisionScreen : public QWidget {
    Q_OBJECT
public:
    ProvisionScreen(ProviderContainer& container, QString pharmacyId, QString pharmacyName,
                    QString profileId, QString role, QStringList registeredCodes,
                    QWidget* parent = nullptr);
    ~ProvisionScreen() override;

    const std::optional<QString>& message() const { return m_message; }
    // The pharmacy's registered codes as they arrive (the first download may
    // still be writing them): the note follows, and a suggestion nobody has
    // edited moves past them.
    void setRegisteredCodes(QStringList codes);
    bool sameDeviceConfirmed() const { return m_confirmed; }

private:
    class FirstInvoice;
    bool busy() const;
    void submit();
    void render();
    QWidget* buildNotYours();

    ProviderContainer& m_container;
    ProvisionViewHolder* m_view;
    QString m_pharmacyId;
    QString m_pharmacyName;
    QString m_profileId;
    QStringList m_registered;
    std::optional<QString> m_message;
    bool m_confirmed = false;

    AuthScaffold* m_scaffold = nullptr;
    AuthField* m_code = nullptr;
    AuthField* m_name = nullptr;
    TextBlock* m_inlineNumber = nullptr;
    QWidget* m_registeredSlot = nullptr;
    QString m_suggested;
    HoverButton* m_reclaim = nullptr;
    QWidget* m_retiredBox = nullptr;
    TextBlock* m_retiredPrompt = nullptr;
    AuthField* m_retired = nullptr;
    QWidget* m_messageSlot = nullptr;
    QString m_shownMessage;
    AuthButton* m_button = nullptr;
    TextBlock* m_footnote = nullptr;
    FirstInvoice* m_preview = nullptr;
};

}  // namespace velora
