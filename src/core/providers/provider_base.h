#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace velora {

class ProviderContainer;
namespace detail {
class NodeBase;
}

// Whether a provider's node outlives its last listener. Kept-alive nodes live
// as long as their container; auto-dispose nodes die at the end of the event
// loop turn in which their last listener went, and start from scratch when
// read again.
enum class Lifetime { KeepAlive, AutoDispose };

// Declares that a provider has no body of its own: every container that reads
// it must override it, and reading it without the override fails with
// `message`.
struct RequiredOverride {
    QString message;
};

// A global, named definition. Its identity is its address: a node is found by
// the definition object, so definitions are neither copied nor moved.
class ProviderBase {
public:
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;
    virtual ~ProviderBase() = default;

    const QString& name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }
    // Whether the provider has no body and must be overridden, and the
    // message of reading it without the override.
    bool requiresOverride() const { return m_requiresOverride; }
    const QString& missingOverrideMessage() const { return m_missingOverrideMessage; }
    // Nodes of this provider alive in any container.
    int liveNodeCount() const { return m_liveNodes; }
    // Whether an override of it was ever made (its address is then kept by a
    // container's overrides).
    bool isOverridden() const { return m_overridden; }
    // Called (on the containers' thread) when the last node of this provider
    // has gone; families use it to forget members nobody uses.
    void setWhenUnused(std::function<void()> fn) { m_whenUnused = std::move(fn); }

protected:
    ProviderBase(QString name, Lifetime lifetime) : m_name(std::move(name)), m_lifetime(lifetime) {}
    ProviderBase(QString name, Lifetime lifetime, RequiredOverride required)
        : m_name(std::move(name)),
          m_lifetime(lifetime),
          m_requiresOverride(true),
          m_missingOverrideMessage(std::move(required.message)) {}

private:
    friend class ProviderContainer;
    friend class ProviderOverride;
    friend class detail::NodeBase;
    virtual std::shared_ptr<detail::NodeBase> createNode(ProviderContainer& container) const = 0;
    void nodeMade() const { ++m_liveNodes; }
    void nodeGone() const {
        if (--m_liveNodes == 0 && m_whenUnused)
            m_whenUnused();
    }

    QString m_name;
    Lifetime m_lifetime;
    bool m_requiresOverride = false;
    QString m_missingOverrideMessage;
    std::function<void()> m_whenUnused;
    mutable int m_liveNodes = 0;
    mutable bool m_overridden = false;
};

// Replaces one provider for the whole life of a container. Made by a
// provider's overrideWithValue or overrideWith.
class ProviderOverride {
public:
    using MakeNode = std::function<std::shared_ptr<detail::NodeBase>(ProviderContainer&)>;

    ProviderOverride(const ProviderBase& provider, MakeNode makeNode)
        : m_provider(&provider), m_makeNode(std::move(makeNode)) {
        provider.m_overridden = true;
    }

    const ProviderBase& provider() const { return *m_provider; }

private:
    friend class ProviderContainer;
    const ProviderBase* m_provider;
    MakeNode m_makeNode;
};

}  // namespace velora
