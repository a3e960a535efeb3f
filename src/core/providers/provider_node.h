#pragma once

#include "core/providers/provider_base.h"
#include "core/providers/provider_error.h"

#include <QObject>
#include <QPointer>

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace velora {

class Ref;

namespace detail {

// Values are compared to decide whether dependents must hear of a change; a
// type without equality always counts as changed.
template <class T>
bool sameValue(const T& a, const T& b) {
    if constexpr (std::equality_comparable<T>) {
        return a == b;
    } else {
        return false;
    }
}

// One run of a node's body. A Ref, an Emitter and a pending task hold it; once
// the run has ended (the node recomputed or died) `node` is null and whatever
// still holds the run changes nothing.
struct RunState {
    NodeBase* node = nullptr;
    ProviderContainer* container = nullptr;
    std::vector<std::function<void()>> disposers;
    std::vector<std::uint64_t> subscriptions;  // made with Ref::listen
    std::unique_ptr<QObject> lifetime;         // made on demand by Ref::lifetime
    bool current() const { return node != nullptr; }
};

// A node is the live instance of one provider in one container.
//
// States: Stale (must run its body before it is read), Check (something
// upstream changed: re-validate the dependencies in the order they were
// watched, run again only if one of them now has another version), Fresh.
// Invariant: every dependent of a node that is not Fresh is not Fresh either,
// so a reader that finds a node Fresh may use its value as it stands.
// `version` grows only when the value changes, which is what keeps
// dependents from recomputing on an equal value.
class NodeBase : public std::enable_shared_from_this<NodeBase> {
public:
    NodeBase(ProviderContainer& container, const ProviderBase& provider)
        : m_container(&container), m_provider(&provider) {
        provider.nodeMade();
    }
    NodeBase(const NodeBase&) = delete;
    NodeBase& operator=(const NodeBase&) = delete;
    virtual ~NodeBase() { m_provider->nodeGone(); }

    const ProviderBase& provider() const { return *m_provider; }
    const QString& name() const { return m_provider->name(); }
    ProviderContainer& container() const { return *m_container; }

protected:
    // Runs the body once; reports whether the value differs from before.
    virtual bool build(const Ref& ref) = 0;
    // Releases what the node holds beyond its runs (a state holder).
    virtual void release(bool immediately) { (void)immediately; }
    // True while the body runs: assignments then are compared once at the end.
    bool building() const { return m_computing; }
    // The value changed outside of a run (an event, a finished task).
    void changed();
    const std::shared_ptr<RunState>& run() const { return m_run; }

private:
    friend class velora::ProviderContainer;
    enum class State { Fresh, Check, Stale };
    struct Listener {
        std::uint64_t seenVersion = 0;
        std::function<void()> notify;
    };

    void removeDependent(NodeBase* node);

    ProviderContainer* m_container;
    const ProviderBase* m_provider;
    State m_state = State::Stale;
    std::uint64_t m_version = 0;
    bool m_computing = false;
    bool m_disposed = false;
    bool m_invalidatedWhileBuilding = false;
    std::vector<std::pair<NodeBase*, std::uint64_t>> m_dependencies;  // in watch order
    std::vector<NodeBase*> m_dependents;
    std::map<std::uint64_t, Listener> m_listeners;
    std::shared_ptr<RunState> m_run;
};

// A node whose value is of type V: holds either the value or the error of the
// last run.
template <class V>
class ValueNode : public NodeBase {
public:
    using NodeBase::NodeBase;

    bool ready() const { return m_value.has_value() && !m_error; }
    std::exception_ptr error() const { return m_error; }
    // The value, or the error of the last run rethrown.
    const V& get() const {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if (!m_value) {
            throw ProviderError(ProviderError::Code::NoValue,
                                QStringLiteral("%1 has no value yet").arg(name()));
        }
        return *m_value;
    }

protected:
    // `previous` is the value before this run (none on the first run).
    virtual void compute(const Ref& ref, const std::optional<V>& previous) = 0;

    void assign(V value) {
        if (!building() && ready() && sameValue(*m_value, value)) {
            return;
        }
        m_value.emplace(std::move(value));
        m_error = nullptr;
        if (!building()) {
            changed();
        }
    }
    // For a value that changes in place (a state holder's state).
    void touched() {
        if (!building()) {
            changed();
        }
    }
    const std::optional<V>& current() const { return m_value; }

private:
    bool build(const Ref& ref) final {
        std::optional<V> previous = std::move(m_value);
        const bool previousFailed = m_error != nullptr;
        m_value.reset();
        m_error = nullptr;
        try {
            compute(ref, previous);
        } catch (...) {
            m_value.reset();
            m_error = std::current_exception();
        }
        if (m_error || previousFailed || !previous || !m_value) {
            return true;
        }
        return !sameValue(*previous, *m_value);
    }

    std::optional<V> m_value;
    std::exception_ptr m_error;
};

}  // namespace detail
}  // namespace velora
