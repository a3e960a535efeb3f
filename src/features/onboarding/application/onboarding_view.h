#pragma once

#include "core/providers/state_holder.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the onboarding screen shows of the session's work: whether an action
// runs (and its step, and whether it waits for the connection), the claim's
// refusal and the creation's.
struct OnboardingView {
    bool busy = false;
    bool waitingForConnection = false;
    int busyStep = 0;
    bool codeShown = false;  // a refused claim asked for the invitation's code
    std::optional<QString> claimMessage;
    std::optional<QString> createFailure;

    friend bool operator==(const OnboardingView&, const OnboardingView&) = default;
};

// The onboarding screen's state: the session actions it starts (claim an
// invitation, create a pharmacy, sign out) and how they went.
class OnboardingViewHolder : public StateHolder<OnboardingView> {
    Q_OBJECT
public:
    explicit OnboardingViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // A typed invitation code that can be sent.
    static bool codeReady(const QString& code);

    // Claims the invitation sent to the account's phone, or the one of the
    // typed code once the code field shows.
    void claim(const QString& code);
    void create(std::int64_t cashRounding, const QString& city, const QString& dayStart,
                const QString& licence, const QString& name, const QString& owner);
    // The creation's refusal goes (back to the choice).
    void forgetCreateFailure();
    void stopWaiting();
    void signOut();

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_codeShown = false;
    std::optional<QString> m_claimMessage;
    std::optional<QString> m_createFailure;
};

}  // namespace velora
