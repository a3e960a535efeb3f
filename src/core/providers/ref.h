#pragma once

#include "core/providers/provider_base.h"
#include "core/providers/provider_subscription.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velora {

namespace detail {
struct RunState;
class NodeBase;
}  // namespace detail

// What a provider's body sees of its container during one run. A Ref is a
// small handle that may be copied into callbacks and coroutines (take it by
// value in a coroutine). Once the run has ended, because the node recomputed
// or died, watch, read and listen throw ProviderError, invalidateSelf does
// nothing and onDispose runs its callback at once.
class Ref {
public:
    explicit Ref(std::shared_ptr<detail::RunState> run) : m_run(std::move(run)) {}

    // Reads a provider and recomputes this node when it changes. Dependencies
    // are collected afresh on every run: what a run did not watch does not
    // trigger the next one.
    template <class P>
    decltype(auto) watch(const P& provider) const;
    // Reads a provider without depending on it.
    template <class P>
    decltype(auto) read(const P& provider) const;
    // Calls back on every change of a provider while this run lasts.
    template <class P, class F>
    void listen(const P& provider, F&& callback, ListenOptions options = {}) const;

    void invalidate(const ProviderBase& provider) const;
    // Marks this node for recomputation, as from a timer of its own.
    void invalidateSelf() const;
    // Runs when this run ends: before the next one, or when the node dies.
    void onDispose(std::function<void()> fn) const;
    // A QObject that lives exactly as long as this run: a parent for timers
    // and a context for signal connections that must end with it.
    QObject* lifetime() const;

    bool mounted() const;
    ProviderContainer& container() const;

private:
    detail::NodeBase& self() const;

    std::shared_ptr<detail::RunState> m_run;
};

}  // namespace velora
