#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/session/app_session.h"
#include "features/signin/application/sign_in_form.h"

class QStackedLayout;

namespace velora {

class AuthButton;
class AuthCanonicalPhone;
class AuthField;
class AuthScaffold;
class ProviderContainer;
class SignInForm;
class SignUpScreen;

namespace signin {
class EyeButton;
class TextLink;
class PinLink;
}  // namespace signin

// The password sign-in, always one card. Sign-up opens as a page on top of
// it inside this screen's own stack, so it goes when this screen goes. A
// successful sign-in needs nothing here: the session moves on and whoever
// hosts the screen replaces it.
class SignInScreen : public QWidget {
    Q_OBJECT
public:
    // `noPin`: no PIN is saved on this device.
    SignInScreen(ProviderContainer& container, bool noPin, QWidget* parent = nullptr);
    ~SignInScreen() override;

    SignInForm& form() { return *m_form; }
    AuthScaffold* scaffold() const { return m_scaffold; }
    // The sign-up page on top, or none.
    SignUpScreen* signUp() const { return m_signUp; }

    void openSignUp();
    // Whether a PIN is saved on this device, as the session says now.
    void setNoPinOnDevice(bool noPin);

private:
    void render();
    void renderChoices();
    void renderFailure();
    void submit();
    void returnToPin();
    QList<StaffMember> pinStaff() const;

    ProviderContainer& m_container;
    bool m_noPin;
    QWidget* m_noPinNote = nullptr;
    std::unique_ptr<SignInForm> m_form;
    QStackedLayout* m_stack;
    AuthScaffold* m_scaffold;
    AuthField* m_phone;
    AuthCanonicalPhone* m_canonical;
    AuthField* m_password;
    signin::EyeButton* m_eye;
    QWidget* m_choices;
    QWidget* m_failure;
    AuthButton* m_button;
    signin::PinLink* m_pinLink;
    signin::TextLink* m_signUpLink;
    QPointer<SignUpScreen> m_signUp;

    QList<StaffMember> m_staff;
    bool m_multiPharmacy = false;
    QString m_pharmacyName;
    bool m_hasPharmacy = false;
    // What the dynamic parts show now, so a redraw rebuilds only what changed.
    QList<SignInChoice> m_shownChoices;
    bool m_choicesBusy = false;
    QString m_shownFailure;
    bool m_failureInline = false;
    bool m_failureBusy = false;
};

}  // namespace velora
