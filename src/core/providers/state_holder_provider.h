#pragma once

#include "core/providers/defined_provider.h"
#include "core/providers/state_holder_base.h"

#include <QObject>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>

namespace velora {

namespace detail {
template <class H>
class HolderNode : public ValueNode<H*> {
public:
    using Body = std::function<std::unique_ptr<H>(Ref&)>;
    HolderNode(ProviderContainer& container, const ProviderBase& provider, Body body)
        : ValueNode<H*>(container, provider), m_body(std::move(body)) {}
    ~HolderNode() override { retire(true); }

    H& value() const { return *this->get(); }

protected:
    void compute(const Ref& ref, const std::optional<H*>&) override {
        // A rebuild may run inside a method of the old holder (it changed
        // what its own provider watches), so the old one goes later.
        retire(false);
        Ref local = ref;
        auto next = m_body(local);
        if (!next) {
            throw ProviderError(ProviderError::Code::NoValue,
                                QStringLiteral("%1 made no state holder").arg(this->name()));
        }
        m_holder = std::move(next);
        if constexpr (std::derived_from<H, StateHolderBase>) {
            m_connection = QObject::connect(m_holder.get(), &StateHolderBase::changed,
                                            m_holder.get(), [this] { this->touched(); });
        }
        this->assign(m_holder.get());
    }
    void release(bool immediately) override { retire(immediately); }

private:
    void retire(bool immediately) {
        if (!m_holder) {
            return;
        }
        QObject::disconnect(m_connection);
        if (immediately) {
            m_holder.reset();
        } else {
            m_holder.release()->deleteLater();
        }
    }

    Body m_body;
    std::unique_ptr<H> m_holder;
    QMetaObject::Connection m_connection;
};
}  // namespace detail

// Makes and owns a state holder (a QObject). Watched or read, it gives the
// holder itself; a watcher recomputes, and a listener is called, whenever the
// holder's state changes (for holders derived from StateHolderBase) or the
// holder is made anew. The holder is deleted with its node.
//   inline const StateHolderProvider<SessionUnlocked> sessionUnlockedProvider{
//       "sessionUnlockedProvider", [](Ref&) { return std::make_unique<SessionUnlocked>(); }};
template <class H>
class StateHolderProvider
    : public detail::DefinedProvider<detail::HolderNode<H>,
                                     std::function<std::unique_ptr<H>(Ref&)>> {
    using Base =
        detail::DefinedProvider<detail::HolderNode<H>, std::function<std::unique_ptr<H>(Ref&)>>;

public:
    using Value = H&;
    using typename Base::Body;
    template <class Arg>
    using FamilyBody = std::function<std::unique_ptr<H>(Ref&, const Arg&)>;

    StateHolderProvider(QString name, Body body, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(body), lifetime) {}

    template <class Arg>
    static Body bind(FamilyBody<Arg> body, Arg arg) {
        return [body = std::move(body), arg = std::move(arg)](Ref& ref) { return body(ref, arg); };
    }
};

}  // namespace velora
