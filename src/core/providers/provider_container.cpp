/*
 * Keeps a graph of provider nodes up to date by pushing marks and pulling values. A change marks
 * the dependents and queues nodes that have listeners; ensureFresh() later compares version
 * numbers and reruns only bodies whose dependencies really moved. Each run of a body has its own
 * RunState, which endRun() tears down before the next run or on disposal. Flushing and sweeping
 * share the event loop: flush() drains m_pending and calls listeners, while sweep() drains
 * m_disposalCandidates and drops unused auto-dispose nodes. Once m_disposing is set, no new node
 * is made and neither is scheduled any more.
 */
#include "core/providers/provider_container.h"

#include "core/utils/logger.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace velora {

namespace {
const Logger& providerContainerLog() {
    static const Logger logger(QStringLiteral("providers"));
    return logger;
}

QString missingOverrideMessage(const ProviderBase& provider) {
    const auto& message = provider.missingOverrideMessage();
    if (!message.isEmpty()) {
        return message;
    }
    return QStringLiteral("%1 must be overridden in its container").arg(provider.name());
}
}  // namespace

// ---- NodeBase ---------------------------------------------------------------

void detail::NodeBase::changed() {
    m_container->nodeChanged(*this);
}

// Erasing one entry is enough because watchFrom() adds a dependent once per dependency; an absent
// node is ignored.
void detail::NodeBase::removeDependent(NodeBase* node) {
    auto it = std::find(m_dependents.begin(), m_dependents.end(), node);
    if (it != m_dependents.end()) {
        m_dependents.erase(it);
    }
}

// ---- Ref --------------------------------------------------------------------

detail::NodeBase& Ref::self() const {
    // A Ref can outlive its run, for example in a suspended coroutine, so each use that needs the
    // node passes this check first.
    if (!m_run || !m_run->current()) {
        throw ProviderError(ProviderError::Code::Disposed,
                            QStringLiteral("A provider's Ref was used after its run ended"));
    }
    return *m_run->node;
}

ProviderContainer& Ref::container() const {
    return self().container();
}

bool Ref::mounted() const {
    return m_run && m_run->current();
}

void Ref::invalidate(const ProviderBase& provider) const {
    container().invalidate(provider);
}

// Does nothing once the run has ended, whereas invalidate() throws then, because it goes through
// container().
void Ref::invalidateSelf() const {
    if (mounted()) {
        m_run->container->invalidateNode(*m_run->node);
    }
}

// After the run has ended nobody would call the callback any more, so it runs at once; a late task
// can thus still release what it acquired.
void Ref::onDispose(std::function<void()> fn) const {
    if (mounted()) {
        m_run->disposers.push_back(std::move(fn));
    } else if (fn) {
        fn();
    }
}

// Made on first request and then shared by the whole run. The run owns the object and endRun()
// destroys it, so callers must not delete it. self() is called only for its check.
QObject* Ref::lifetime() const {
    self();
    if (!m_run->lifetime) {
        m_run->lifetime = std::make_unique<QObject>();
    }
    return m_run->lifetime.get();
}

// ---- ProviderSubscription ---------------------------------------------------

void ProviderSubscription::close() {
    if (m_container) {
        m_container->removeListener(m_id);
    }
    m_container = nullptr;
}

// Also turns false when the node is disposed, since disposeNode() erases the ids of its listeners.
bool ProviderSubscription::active() const {
    return m_container && m_container->hasListener(m_id);
}

// ---- ProviderContainer ------------------------------------------------------

ProviderContainer::ProviderContainer(std::vector<ProviderOverride> overrides, QObject* parent)
    : QObject(parent) {
    for (auto& o : overrides) {
        const ProviderBase* target = o.m_provider;
        if (m_overrides.contains(target)) {
            throw ProviderError(ProviderError::Code::DuplicateOverride,
                                QStringLiteral("%1 is overridden twice").arg(target->name()));
        }
        m_overrides.emplace(target, std::move(o));
    }
}

ProviderContainer::~ProviderContainer() {
    // Set first, so that callbacks run below can neither create nodes nor schedule a flush or
    // sweep.
    m_disposing = true;
    // Dependents go before what they watch, so that every onDispose still
    // finds its dependencies alive.
    while (!m_nodes.empty()) {
        // Collected before disposing, because disposeNode() erases from m_nodes. If A watches B
        // and B watches C, the rounds dispose A, then B, then C.
        std::vector<NodePtr> leaves;
        for (auto& [provider, node] : m_nodes) {
            if (node->m_dependents.empty()) {
                leaves.push_back(node);
            }
        }
        if (leaves.empty()) {  // cannot happen: the graph has no cycles
            leaves.push_back(m_nodes.begin()->second);
        }
        for (auto& node : leaves) {
            if (!node->m_disposed) {
                disposeNode(*node);
            }
        }
    }
}

bool ProviderContainer::contains(const ProviderBase& provider) const {
    return m_nodes.contains(&provider);
}

ProviderContainer::NodePtr ProviderContainer::nodeFor(const ProviderBase& provider) {
    // Comes before the m_disposing check, so an onDispose callback can still reach nodes that are
    // alive during teardown.
    if (auto it = m_nodes.find(&provider); it != m_nodes.end()) {
        return it->second;
    }
    if (m_disposing) {
        throw ProviderError(ProviderError::Code::Disposed,
                            QStringLiteral("%1 was read while its container was being disposed")
                                .arg(provider.name()));
    }
    NodePtr node;
    // The override is looked up before requiresOverride(), which is what satisfies a provider
    // without a body. If making the node throws, nothing is cached and the next read tries again.
    if (auto o = m_overrides.find(&provider); o != m_overrides.end()) {
        node = o->second.m_makeNode(*this);
    } else if (provider.requiresOverride()) {
        throw ProviderError(ProviderError::Code::MissingOverride, missingOverrideMessage(provider));
    } else {
        node = provider.createNode(*this);
    }
    m_nodes.emplace(&provider, node);
    // A node read but never listened to dies at the end of this turn.
    scheduleDisposalCheck(*node);
    return node;
}

// Outside any body, a read also delivers waiting notifications: after an invalidation, listeners
// may be called within this read instead of at the end of the turn.
void ProviderContainer::refresh(detail::NodeBase& node) {
    ensureFresh(node);
    if (!m_pending.empty() && m_stack.empty()) {
        requestFlush();
    }
}

void ProviderContainer::ensureFresh(detail::NodeBase& node) {
    using State = detail::NodeBase::State;
    // Reaching a node whose body is still running means it depends on itself. If A watches B and B
    // watches A, the stack is A, B, and the message lists A -> B -> A.
    if (node.m_computing) {
        QStringList names;
        auto from = std::find(m_stack.begin(), m_stack.end(), &node);
        for (auto it = from; it != m_stack.end(); ++it) {
            names << (*it)->name();
        }
        names << node.name();
        throw ProviderError(ProviderError::Code::Cycle,
                            QStringLiteral("Cycle between providers: %1").arg(names.join(" -> ")));
    }
    if (node.m_state == State::Fresh) {
        return;
    }
    // Check means that something upstream may have changed. Each dependency is refreshed and its
    // version compared with the one seen: seen 3 and now 4 reruns the body, while 3 and 3
    // throughout makes the node Fresh without running it.
    if (node.m_state == State::Check) {
        // In watch order: when an earlier dependency (a branch condition)
        // changed, the later ones may no longer be wanted at all.
        for (std::size_t i = 0; i < node.m_dependencies.size(); ++i) {
            auto [dependency, seen] = node.m_dependencies[i];
            ensureFresh(*dependency);
            if (dependency->m_version != seen) {
                recompute(node);
                return;
            }
        }
        node.m_state = State::Fresh;
        return;
    }
    recompute(node);
}

void ProviderContainer::recompute(detail::NodeBase& node) {
    using State = detail::NodeBase::State;
    auto keep = node.shared_from_this();
    // The old run ends before the new one starts, so its callbacks and subscriptions are gone when
    // the body registers new ones.
    endRun(node, false);
    // Dependencies are collected anew on each run, so a branch no longer taken stops triggering
    // this node. The old list is kept to find the dropped ones afterwards.
    auto previous = std::move(node.m_dependencies);
    node.m_dependencies.clear();
    for (auto& [dependency, seen] : previous) {
        dependency->removeDependent(&node);
    }

    auto run = std::make_shared<detail::RunState>();
    run->node = &node;
    run->container = this;
    node.m_run = run;
    // Fresh from the start: a change that arrives while the body runs marks it
    // again, and the mark survives the end of the run.
    node.m_state = State::Fresh;
    node.m_computing = true;
    m_stack.push_back(&node);
    // Stays true if build() throws, so a failure raises the version too and dependents run again.
    bool changed = true;
    try {
        changed = node.build(Ref(run));
    } catch (...) {
        providerContainerLog().severe(
            QStringLiteral("Provider %1 failed to build").arg(node.name()),
            std::current_exception());
    }
    m_stack.pop_back();
    node.m_computing = false;
    if (changed) {
        ++node.m_version;
    }

    // Checked only after the body has run, when it is known which old dependencies were not
    // watched again; those may have lost their last user.
    for (auto& [dependency, seen] : previous) {
        if (std::find(dependency->m_dependents.begin(), dependency->m_dependents.end(), &node) ==
            dependency->m_dependents.end()) {
            scheduleDisposalCheck(*dependency);
        }
    }
    if (node.m_invalidatedWhileBuilding) {
        // Invalidating oneself while building would loop; take it up next turn.
        node.m_invalidatedWhileBuilding = false;
        QTimer::singleShot(0, this, [this, weak = node.weak_from_this()] {
            if (auto n = weak.lock(); n && !n->m_disposed) {
                invalidateNode(*n);
            }
        });
    }
    // A dependency changed while the body ran. Listeners must not be called from here, so the node
    // is taken up in a later turn.
    if (node.m_state != State::Fresh) {
        scheduleFlush();
    }
}

// The dependency is refreshed first, so the recorded version belongs to the value the body is
// about to read. Watching it again only updates that version, which keeps the list in order of
// first watch and free of duplicates.
void ProviderContainer::watchFrom(detail::NodeBase& dependent, detail::NodeBase& dependency) {
    ensureFresh(dependency);
    auto& deps = dependent.m_dependencies;
    auto known = std::find_if(deps.begin(), deps.end(),
                              [&](const auto& entry) { return entry.first == &dependency; });
    if (known != deps.end()) {
        known->second = dependency.m_version;
        return;
    }
    deps.emplace_back(&dependency, dependency.m_version);
    dependency.m_dependents.push_back(&dependent);
}

void ProviderContainer::endRun(detail::NodeBase& node, bool disposing) {
    // Detached before any callback runs, so a nested call finds no run and the callbacks cannot be
    // run twice. Clearing run->node ends the Refs that are still held.
    auto run = std::exchange(node.m_run, nullptr);
    if (!run) {
        return;
    }
    run->node = nullptr;
    auto disposers = std::move(run->disposers);
    // Callbacks run in the order they were registered; one that throws is logged and the rest
    // still run.
    for (auto& fn : disposers) {
        try {
            fn();
        } catch (...) {
            providerContainerLog().severe(
                QStringLiteral("An onDispose callback of %1 failed").arg(node.name()),
                std::current_exception());
        }
    }
    for (auto id : run->subscriptions) {
        removeListener(id);
    }
    run->subscriptions.clear();
    if (auto lifetime = std::move(run->lifetime)) {
        if (disposing) {
            lifetime.reset();
        } else {
            // A rebuild may run inside a signal of one of its children.
            lifetime.release()->deleteLater();
        }
    }
}

void ProviderContainer::disposeNode(detail::NodeBase& node) {
    // m_nodes may hold the last owning pointer, so this one keeps the node alive until the
    // function returns.
    auto keep = node.shared_from_this();
    node.m_disposed = true;
    m_nodes.erase(&node.provider());
    for (auto& [id, listener] : node.m_listeners) {
        m_listenerNodes.erase(id);
    }
    node.m_listeners.clear();
    // Runs while the dependencies are still linked, so callbacks find them in place; only then are
    // they released and, if auto-dispose, considered for disposal.
    endRun(node, true);
    for (auto& [dependency, seen] : node.m_dependencies) {
        dependency->removeDependent(&node);
        if (!m_disposing) {
            scheduleDisposalCheck(*dependency);
        }
    }
    node.m_dependencies.clear();
    node.release(true);
}

// For a node whose value was replaced without running its body. The version rises at once, so
// dependents marked Check will see the difference, and listeners hear of it now unless a body or
// flush is running.
void ProviderContainer::nodeChanged(detail::NodeBase& node) {
    if (node.m_disposed) {
        return;
    }
    ++node.m_version;
    touch(node);
    markDependents(node);
    requestFlush();
}

void ProviderContainer::invalidate(const ProviderBase& provider) {
    if (auto it = m_nodes.find(&provider); it != m_nodes.end()) {
        invalidateNode(*it->second);
    }
}

void ProviderContainer::invalidateNode(detail::NodeBase& node) {
    if (node.m_disposed) {
        return;
    }
    if (node.m_computing) {
        node.m_invalidatedWhileBuilding = true;
        return;
    }
    // The version stays as it is: only the rerun shows whether the value changed. If it did not,
    // dependents return to Fresh without running.
    node.m_state = detail::NodeBase::State::Stale;
    touch(node);
    markDependents(node);
    // Listeners hear of it at the end of the turn: the invalidation may come
    // from a timer or a signal that the rebuild is about to release.
    scheduleFlush();
}

void ProviderContainer::markDependents(detail::NodeBase& node) {
    for (auto* dependent : node.m_dependents) {
        markCheck(*dependent);
    }
}

// A node already marked has passed the mark on, so the walk stops there. When D watches B and C,
// and both watch A, a change of A marks D through B and skips it through C.
void ProviderContainer::markCheck(detail::NodeBase& node) {
    if (node.m_state != detail::NodeBase::State::Fresh) {
        return;
    }
    node.m_state = detail::NodeBase::State::Check;
    touch(node);
    markDependents(node);
}

// Nodes without listeners are not queued and stay marked until somebody reads them. Duplicate
// entries do no harm, since seenVersion suppresses a second call.
void ProviderContainer::touch(detail::NodeBase& node) {
    if (!node.m_listeners.empty()) {
        m_pending.push_back(node.weak_from_this());
    }
}

void ProviderContainer::requestFlush() {
    if (m_flushing || m_disposing) {
        return;  // the running flush takes it up
    }
    if (!m_stack.empty()) {
        scheduleFlush();  // never notify from inside a body
        return;
    }
    flush();
}

void ProviderContainer::scheduleFlush() {
    if (m_flushScheduled || m_disposing) {
        return;
    }
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        if (!m_flushing) {
            flush();
        }
    });
}

// Listeners may cause further changes, which land in m_pending and are handled by another round of
// the loop instead of a nested flush.
void ProviderContainer::flush() {
    m_flushing = true;
    while (!m_pending.empty() && !m_disposing) {
        auto batch = std::move(m_pending);
        m_pending.clear();
        for (auto& weak : batch) {
            auto node = weak.lock();
            if (!node || node->m_disposed || node->m_listeners.empty()) {
                continue;
            }
            try {
                // A queued node may turn out unchanged; its version then equals seenVersion and no
                // listener is called.
                ensureFresh(*node);
            } catch (...) {
                reportFailure(node->name(), std::current_exception());
                continue;
            }
            notifyListeners(*node);
        }
    }
    m_flushing = false;
}

void ProviderContainer::notifyListeners(detail::NodeBase& node) {
    // Ids are copied because a callback may add or remove listeners, which would invalidate an
    // iteration over the map.
    std::vector<std::uint64_t> ids;
    ids.reserve(node.m_listeners.size());
    for (auto& [id, listener] : node.m_listeners) {
        ids.push_back(id);
    }
    for (auto id : ids) {
        auto it = node.m_listeners.find(id);
        if (it == node.m_listeners.end() || it->second.seenVersion == node.m_version) {
            continue;
        }
        // Recorded before the call. If listener 1 is called at version 5 and raises it to 6,
        // listener 2 is called once at 6, and the next round calls only listener 1 again.
        it->second.seenVersion = node.m_version;
        // A copy, because the callback may remove its own listener and destroy the stored function
        // while it is running.
        auto notify = it->second.notify;
        try {
            notify();
        } catch (...) {
            providerContainerLog().severe(
                QStringLiteral("A listener of %1 failed").arg(node.name()),
                std::current_exception());
        }
        if (node.m_disposed) {
            return;
        }
    }
}

void ProviderContainer::reportFailure(const QString& name, std::exception_ptr error) const {
    providerContainerLog().warning(
        QStringLiteral("%1 failed; its listeners are not called").arg(name), error);
}

std::uint64_t ProviderContainer::registerListener(detail::NodeBase& node,
                                                  std::function<void()> notify, QObject* owner) {
    const auto id = m_nextListener++;
    if (owner) {
        QPointer<QObject> guard(owner);
        notify = [guard, inner = std::move(notify)] {
            if (guard) {
                inner();
            }
        };
        connect(owner, &QObject::destroyed, this, [this, id] { removeListener(id); });
    }
    // Starts with the current version as seen, so the first call waits for a real change.
    node.m_listeners.emplace(id, detail::NodeBase::Listener{node.m_version, std::move(notify)});
    m_listenerNodes.emplace(id, node.weak_from_this());
    return id;
}

// Unknown ids are ignored, so closing a subscription after its node or owner has gone is harmless.
void ProviderContainer::removeListener(std::uint64_t id) {
    auto it = m_listenerNodes.find(id);
    if (it == m_listenerNodes.end()) {
        return;
    }
    auto node = it->second.lock();
    m_listenerNodes.erase(it);
    if (!node) {
        return;
    }
    node->m_listeners.erase(id);
    if (!m_disposing) {
        scheduleDisposalCheck(*node);
    }
}

// Only nominates the node; sweep() decides later, so a listener or dependent gained in the
// meantime keeps it alive.
void ProviderContainer::scheduleDisposalCheck(detail::NodeBase& node) {
    if (node.provider().lifetime() != Lifetime::AutoDispose || m_disposing) {
        return;
    }
    m_disposalCandidates.push_back(node.weak_from_this());
    if (m_sweepScheduled) {
        return;
    }
    m_sweepScheduled = true;
    QTimer::singleShot(0, this, [this] { sweep(); });
}

void ProviderContainer::sweep() {
    // Disposing a node may leave its dependencies without listeners: they
    // join the candidates and die in the same turn.
    while (!m_disposalCandidates.empty()) {
        auto node = m_disposalCandidates.back().lock();
        m_disposalCandidates.pop_back();
        if (node && !node->m_disposed && node->m_listeners.empty() && node->m_dependents.empty() &&
            !node->m_computing) {
            disposeNode(*node);
        }
    }
    // Reset only after the loop, so candidates added by disposeNode() are handled here without
    // starting another timer.
    m_sweepScheduled = false;
}

}  // namespace velora
