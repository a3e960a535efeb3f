#pragma once

#include "core/providers/provider_base.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QMetaObject>
#include <QString>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <unordered_map>

namespace velora {

namespace detail {
template <class Arg>
struct ArgumentHash {
    std::size_t operator()(const Arg& arg) const {
        if constexpr (requires { std::hash<Arg>{}(arg); }) {
            return std::hash<Arg>{}(arg);
        } else {
            return static_cast<std::size_t>(qHash(arg));
        }
    }
};

// The argument's text in a member's name: "pinLockoutProvider(<id>)".
template <class Arg>
QString argumentText(const Arg& arg) {
    if constexpr (requires {
                      { arg.toString() } -> std::convertible_to<QString>;
                  }) {
        return arg.toString();
    } else if constexpr (requires {
                             { toString(arg) } -> std::convertible_to<QString>;
                         }) {
        return toString(arg);
    } else if constexpr (std::is_convertible_v<const Arg&, QString>) {
        return QString(arg);
    } else if constexpr (std::is_enum_v<Arg>) {
        return QString::number(static_cast<long long>(arg));
    } else if constexpr (std::is_arithmetic_v<Arg>) {
        return QString::number(arg);
    } else if constexpr (requires(QDebug d) { d << arg; }) {
        QString text;
        QDebug(&text).noquote().nospace() << arg;
        return text;
    } else {
        return QStringLiteral("?");
    }
}
}  // namespace detail

// One provider per argument: `family(arg)` gives the same provider for equal
// arguments (found by hash and operator==), so every container keeps one node
// per argument. Members are made on first request and kept by the family;
// their nodes follow the family's lifetime, auto-dispose unless asked.
//   inline const ProviderFamily<bool, Permission> canProvider{
//       "canProvider", [](Ref& ref, const Permission& p) { return ...; }};
//   ref.watch(canProvider(Permission::sell));
// P is the kind of the members (Provider<T>, FutureProvider<T>, ...).
template <class P, class Arg>
class Family {
public:
    using Body = typename P::template FamilyBody<Arg>;

    Family(QString name, Body body, Lifetime lifetime = Lifetime::AutoDispose)
        : m_name(std::move(name)), m_body(std::move(body)), m_lifetime(lifetime) {}
    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    // The member for `arg`. Use it at once (watch, read, listen); keep the
    // argument, not the reference: a member whose last node has gone is
    // forgotten at the end of that event-loop turn, unless it was ever
    // overridden, so families keyed by dates or ids do not grow without bound.
    const P& operator()(const Arg& arg) const {
        auto it = m_members->find(arg);
        if (it == m_members->end()) {
            auto name = QStringLiteral("%1(%2)").arg(m_name, detail::argumentText(arg));
            auto member = std::make_unique<P>(std::move(name), P::template bind<Arg>(m_body, arg),
                                              m_lifetime);
            member->setWhenUnused(
                [members = std::weak_ptr<Members>(m_members), arg] { forgetLater(members, arg); });
            it = m_members->emplace(arg, std::move(member)).first;
        }
        return *it->second;
    }

    const QString& name() const { return m_name; }
    // Members made and not forgotten yet.
    std::size_t memberCount() const { return m_members->size(); }

private:
    // Members are global definitions too: their addresses identify nodes.
    using Members = std::unordered_map<Arg, std::unique_ptr<P>, detail::ArgumentHash<Arg>>;

    // Later, not now: the last node may be going inside a call that still
    // holds the member.
    static void forgetLater(std::weak_ptr<Members> weak, Arg arg) {
        auto* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [weak = std::move(weak), arg = std::move(arg)] {
                auto members = weak.lock();
                if (!members)
                    return;
                auto it = members->find(arg);
                if (it != members->end() && it->second->liveNodeCount() == 0 &&
                    !it->second->isOverridden()) {
                    members->erase(it);
                }
            },
            Qt::QueuedConnection);
    }

    QString m_name;
    Body m_body;
    Lifetime m_lifetime;
    std::shared_ptr<Members> m_members = std::make_shared<Members>();
};

template <class T>
class Provider;
template <class T>
class FutureProvider;
template <class T>
class StreamProvider;
template <class H>
class StateHolderProvider;

template <class T, class Arg>
using ProviderFamily = Family<Provider<T>, Arg>;
template <class T, class Arg>
using FutureProviderFamily = Family<FutureProvider<T>, Arg>;
template <class T, class Arg>
using StreamProviderFamily = Family<StreamProvider<T>, Arg>;
template <class H, class Arg>
using StateHolderProviderFamily = Family<StateHolderProvider<H>, Arg>;

}  // namespace velora
