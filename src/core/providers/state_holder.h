#pragma once

#include "core/providers/state_holder_base.h"

#include <concepts>
#include <utility>

namespace velora {

// A QObject holding one immutable State value. Subclasses offer the
// operations, and each replaces the state whole through setState; `changed`
// fires only when the new state differs by operator== (a State without
// equality always counts as changed).
template <class State>
class StateHolder : public StateHolderBase {
public:
    explicit StateHolder(State initial = State{}, QObject* parent = nullptr)
        : StateHolderBase(parent), m_state(std::move(initial)) {}

    const State& state() const { return m_state; }

protected:
    void setState(State next) {
        if constexpr (std::equality_comparable<State>) {
            if (next == m_state) {
                return;
            }
        }
        m_state = std::move(next);
        emit changed();
    }

    // Follows the holder's sources, then sets the state they give. `follow`
    // (re)subscribes to what the inputs name; a listener it subscribes with
    // fireImmediately, or one that fires while it runs, calls back into the
    // refresh, which then only asks for one more pass. The state is set once,
    // from `next()`, after a pass that asked for none.
    template <class Follow, class Next>
    void refreshFollowing(Follow&& follow, Next&& next) {
        if (m_refreshing) {
            m_refreshAgain = true;
            return;
        }
        m_refreshing = true;
        do {
            m_refreshAgain = false;
            follow();
        } while (m_refreshAgain);
        m_refreshing = false;
        setState(next());
    }

private:
    State m_state;
    bool m_refreshing = false;
    bool m_refreshAgain = false;
};

}  // namespace velora
