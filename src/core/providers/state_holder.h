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

private:
    State m_state;
};

}  // namespace velora
