/*
 * Turns a plain synchronous function into a provider: the node calls the function with a Ref and
 * stores what it returns for value() to hand out. Fixed overrides and family members are reduced
 * to the same kind of body, so computed, replaced and per-argument values all take one path
 * through compute().
 */
#pragma once

#include "core/providers/defined_provider.h"

#include <functional>
#include <optional>

namespace velora {

namespace detail {
template <class T>
class ComputedNode : public ValueNode<T> {
public:
    using Body = std::function<T(Ref&)>;
    ComputedNode(ProviderContainer& container, const ProviderBase& provider, Body body)
        : ValueNode<T>(container, provider), m_body(std::move(body)) {}

    T value() const { return this->get(); }

protected:
    void compute(const Ref& ref, const std::optional<T>&) override {
        // The body wants a non-const Ref&, so it gets a copy, which still belongs to the same run.
        Ref local = ref;
        this->assign(m_body(local));
    }

private:
    Body m_body;
};
}  // namespace detail

// A value computed from other providers:
//   inline const Provider<int> doubledProvider{
//       "doubledProvider", [](Ref& ref) { return ref.watch(counterProvider) * 2; }};
// Reading it while its body fails rethrows the body's error.
template <class T>
class Provider : public detail::DefinedProvider<detail::ComputedNode<T>, std::function<T(Ref&)>> {
    using Base = detail::DefinedProvider<detail::ComputedNode<T>, std::function<T(Ref&)>>;

public:
    using Value = T;
    using typename Base::Body;
    template <class Arg>
    using FamilyBody = std::function<T(Ref&, const Arg&)>;

    Provider(QString name, Body body, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(body), lifetime) {}
    Provider(QString name, RequiredOverride required, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(required), lifetime) {}

    // The replacement body ignores its Ref, so it watches nothing and returns a copy of the value
    // on each run.
    ProviderOverride overrideWithValue(T value) const {
        return this->overrideWith([value = std::move(value)](Ref&) { return value; });
    }

    // Captures body and argument by value, so the result does not depend on the caller's objects.
    template <class Arg>
    static Body bind(FamilyBody<Arg> body, Arg arg) {
        return [body = std::move(body), arg = std::move(arg)](Ref& ref) { return body(ref, arg); };
    }
};

}  // namespace velora
