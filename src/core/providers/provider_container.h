#pragma once

#include "core/providers/provider_base.h"
#include "core/providers/provider_node.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/ref.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace velora {

// Holds the live nodes of providers. A node is created on first read, watch or
// listen, cached, and recomputed when something it watched changed: a change
// marks the dependents, and a dependent runs again only when it is read (by a
// body, a reader or a listener), so it is never seen stale. Listeners hear of
// a change at once when a value changed (an event, a finished task, a state
// holder), and at the end of the event-loop turn after an invalidation.
// Auto-dispose nodes die at the end of the turn in which they lost their last
// listener; destroying the container disposes every node, dependents first.
// Everything runs on the container's thread.
class ProviderContainer : public QObject {
    Q_OBJECT

public:
    explicit ProviderContainer(std::vector<ProviderOverride> overrides = {},
                               QObject* parent = nullptr);
    ~ProviderContainer() override;

    template <class P>
    decltype(auto) read(const P& provider) {
        auto node = nodeFor(provider);
        refresh(*node);
        return static_cast<typename P::Node&>(*node).value();
    }

    // The callback receives the new value (for a state holder, the holder) on
    // every change, as long as the subscription lives.
    template <class P, class F>
    ProviderSubscription listen(const P& provider, F&& callback, ListenOptions options = {}) {
        return ProviderSubscription(
            this, addListener(provider, std::forward<F>(callback), options, nullptr));
    }
    // The same, for as long as `owner` lives (a widget, a state holder).
    template <class P, class F>
    void listen(const P& provider, QObject* owner, F&& callback, ListenOptions options = {}) {
        addListener(provider, std::forward<F>(callback), options, owner);
    }

    // Marks the provider's node for recomputation; nothing if it has none.
    void invalidate(const ProviderBase& provider);

    // Whether the provider has a live node in this container.
    bool contains(const ProviderBase& provider) const;
    int nodeCount() const { return static_cast<int>(m_nodes.size()); }

private:
    friend class Ref;
    friend class ProviderSubscription;
    friend class detail::NodeBase;
    template <class T>
    friend class Emitter;

    using NodePtr = std::shared_ptr<detail::NodeBase>;

    NodePtr nodeFor(const ProviderBase& provider);
    // Brings a node up to date for a reader outside any body.
    void refresh(detail::NodeBase& node);
    void ensureFresh(detail::NodeBase& node);
    void recompute(detail::NodeBase& node);
    void watchFrom(detail::NodeBase& dependent, detail::NodeBase& dependency);
    void endRun(detail::NodeBase& node, bool disposing);
    void disposeNode(detail::NodeBase& node);

    void nodeChanged(detail::NodeBase& node);
    void invalidateNode(detail::NodeBase& node);
    void markDependents(detail::NodeBase& node);
    void markCheck(detail::NodeBase& node);
    void touch(detail::NodeBase& node);
    void requestFlush();
    void scheduleFlush();
    void flush();
    void notifyListeners(detail::NodeBase& node);

    std::uint64_t registerListener(detail::NodeBase& node, std::function<void()> notify,
                                   QObject* owner);
    void removeListener(std::uint64_t id);
    bool hasListener(std::uint64_t id) const { return m_listenerNodes.contains(id); }
    void scheduleDisposalCheck(detail::NodeBase& node);
    void sweep();

    template <class P, class F>
    std::uint64_t addListener(const P& provider, F&& callback, ListenOptions options,
                              QObject* owner) {
        auto node = nodeFor(provider);
        refresh(*node);
        auto* typed = static_cast<typename P::Node*>(node.get());
        auto notify = [this, typed, callback = std::forward<F>(callback)]() mutable {
            if (typed->ready()) {
                callback(typed->value());
            } else {
                reportFailure(typed->name(), typed->error());
            }
        };
        auto id = registerListener(*node, notify, owner);
        if (options.fireImmediately) {
            notify();
        }
        return id;
    }
    void reportFailure(const QString& name, std::exception_ptr error) const;

    std::unordered_map<const ProviderBase*, ProviderOverride> m_overrides;
    std::unordered_map<const ProviderBase*, NodePtr> m_nodes;
    std::unordered_map<std::uint64_t, std::weak_ptr<detail::NodeBase>> m_listenerNodes;
    std::uint64_t m_nextListener = 1;
    std::vector<detail::NodeBase*> m_stack;  // nodes whose bodies are running
    std::vector<std::weak_ptr<detail::NodeBase>> m_pending;
    std::vector<std::weak_ptr<detail::NodeBase>> m_disposalCandidates;
    bool m_flushing = false;
    bool m_flushScheduled = false;
    bool m_sweepScheduled = false;
    bool m_disposing = false;
};

template <class P>
decltype(auto) Ref::watch(const P& provider) const {
    auto& me = self();
    auto& container = me.container();
    auto node = container.nodeFor(provider);
    container.watchFrom(me, *node);
    return static_cast<typename P::Node&>(*node).value();
}

template <class P>
decltype(auto) Ref::read(const P& provider) const {
    return container().read(provider);
}

template <class P, class F>
void Ref::listen(const P& provider, F&& callback, ListenOptions options) const {
    auto& me = self();
    auto id = me.container().addListener(provider, std::forward<F>(callback), options, nullptr);
    m_run->subscriptions.push_back(id);
}

}  // namespace velora
