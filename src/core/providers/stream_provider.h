#pragma once

#include "core/providers/async_value.h"
#include "core/providers/defined_provider.h"

#include <exception>
#include <functional>
#include <optional>

namespace velora {

namespace detail {
template <class T>
class StreamNode;
}

// Pushes the events of a live source into its provider. Events of a run that
// has ended are dropped. Call it on the container's thread.
template <class T>
class Emitter {
public:
    Emitter(std::shared_ptr<detail::RunState> run, detail::StreamNode<T>* node)
        : m_run(std::move(run)), m_node(node) {}

    void operator()(T value) const {
        if (active()) {
            m_node->push(AsyncValue<T>::data(std::move(value)));
        }
    }
    void error(std::exception_ptr error) const {
        if (active()) {
            m_node->push(AsyncValue<T>::failure(std::move(error)));
        }
    }
    bool active() const { return m_run && m_run->current(); }

private:
    std::shared_ptr<detail::RunState> m_run;
    detail::StreamNode<T>* m_node;
};

namespace detail {
template <class T>
class StreamNode : public ValueNode<AsyncValue<T>> {
public:
    using Body = std::function<void(Ref&, Emitter<T>)>;
    StreamNode(ProviderContainer& container, const ProviderBase& provider, Body body)
        : ValueNode<AsyncValue<T>>(container, provider), m_body(std::move(body)) {}

    AsyncValue<T> value() const { return this->get(); }
    void push(AsyncValue<T> value) { this->assign(std::move(value)); }

protected:
    void compute(const Ref& ref, const std::optional<AsyncValue<T>>& previous) override {
        this->assign(previous ? AsyncValue<T>::reloading(*previous) : AsyncValue<T>::loading());
        Ref local = ref;
        try {
            m_body(local, Emitter<T>(this->run(), this));
        } catch (...) {
            this->assign(AsyncValue<T>::failure(std::current_exception()));
        }
    }

private:
    Body m_body;
};
}  // namespace detail

// A live value fed by a source: a signal, a watched query, a sign-in state
// sequence. Watched, it is loading until the first event, then holds the
// latest event or error. The body subscribes and registers the matching
// cleanup with ref.onDispose (or connects through ref.lifetime()):
//   inline const StreamProvider<int> ticksProvider{
//       "ticksProvider", [](Ref& ref, Emitter<int> emitter) {
//           QObject::connect(&source(), &Source::ticked, ref.lifetime(), emitter);
//       }};
template <class T>
class StreamProvider
    : public detail::DefinedProvider<detail::StreamNode<T>, std::function<void(Ref&, Emitter<T>)>> {
    using Base =
        detail::DefinedProvider<detail::StreamNode<T>, std::function<void(Ref&, Emitter<T>)>>;

public:
    using Value = AsyncValue<T>;
    using typename Base::Body;
    template <class Arg>
    using FamilyBody = std::function<void(Ref&, Emitter<T>, const Arg&)>;

    StreamProvider(QString name, Body body, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(body), lifetime) {}
    StreamProvider(QString name, RequiredOverride required, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(required), lifetime) {}

    // Holds `value` from the start.
    ProviderOverride overrideWithValue(T value) const {
        return this->overrideWith(
            [value = std::move(value)](Ref&, Emitter<T> emitter) { emitter(value); });
    }

    template <class Arg>
    static Body bind(FamilyBody<Arg> body, Arg arg) {
        return [body = std::move(body), arg = std::move(arg)](Ref& ref, Emitter<T> emitter) {
            body(ref, std::move(emitter), arg);
        };
    }
};

}  // namespace velora
