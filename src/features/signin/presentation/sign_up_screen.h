#pragma once

#include <QWidget>

#include <memory>

#include "features/signin/application/sign_up_form.h"

class QBoxLayout;

namespace velora {

class AuthButton;
class AuthCanonicalPhone;
class AuthField;
class AuthPreviewRow;
class AuthScaffold;
class ProviderContainer;
class SignUpForm;
class TextBlock;

namespace signin {
class EyeButton;
class TextLink;
}  // namespace signin

// Makes a backend account from a phone and a password, optionally bound to a
// staff invitation by its eight-character code, which it looks up as it is
// typed. Two panes on a wide window, with the account about to be made at the
// side; one card otherwise. It closes (`closed`) by its back link and after
// the account was made.
class SignUpScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignUpScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SignUpScreen() override;

    SignUpForm& form() { return *m_form; }
    AuthScaffold* scaffold() const { return m_scaffold; }

signals:
    void closed();

private:
    void render();
    void arrange();
    void submit();
    void close();
    void setNote(QWidget* slot, const QString& text, int tone);

    ProviderContainer& m_container;
    std::unique_ptr<SignUpForm> m_form;
    AuthScaffold* m_scaffold;
    AuthField* m_phone;
    AuthCanonicalPhone* m_canonical;
    QWidget* m_pair;
    QBoxLayout* m_pairLayout;
    AuthField* m_password;
    AuthField* m_confirmation;
    signin::EyeButton* m_eye;
    AuthField* m_code;
    TextBlock* m_help;
    QWidget* m_joinNote;
    QWidget* m_codeNote;
    QWidget* m_mismatchNote;
    QWidget* m_failureNote;
    AuthButton* m_button;
    signin::TextLink* m_back;
    // The side preview.
    AuthPreviewRow* m_login;
    TextBlock* m_previewLine;
    QWidget* m_previewRows;
    AuthPreviewRow* m_pharmacy;
    AuthPreviewRow* m_name;
    AuthPreviewRow* m_role;
    bool m_closing = false;
};

}  // namespace velora
