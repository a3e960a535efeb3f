/*
 * Keeps the action apart from the base button, which holds it only while running is allowed and an
 * empty function otherwise.
 */
#include "kit/auth/auth_button.h"

#include "kit/style/kit_styles.h"

namespace velora {

// The base is built first, so it gets a copy and only m_action takes the original.
AuthButton::AuthButton(QString label, std::function<void()> action, QWidget* parent)
    : Button(st::primaryButtonBar,
             {.label = std::move(label), .onTap = action, .name = QStringLiteral("authButton")},
             parent),
      m_action(std::move(action)) {
    // Named before it first turns.
    ensureSpinner();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AuthButton::setOnTap(std::function<void()> action) {
    m_action = std::move(action);
    Button::setOnTap(m_allowed ? m_action : std::function<void()>());
}

void AuthButton::setAllowed(bool allowed) {
    if (m_allowed != allowed) {
        m_allowed = allowed;
        Button::setOnTap(m_allowed ? m_action : std::function<void()>());
    }
}

}  // namespace velora
