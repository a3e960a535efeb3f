#pragma once

#include "core/providers/async_value.h"
#include "core/providers/defined_provider.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velora {

namespace detail {
template <class T>
class FutureNode : public ValueNode<AsyncValue<T>> {
public:
    using Body = std::function<QCoro::Task<T>(Ref)>;
    FutureNode(ProviderContainer& container, const ProviderBase& provider, Body body)
        : ValueNode<AsyncValue<T>>(container, provider),
          m_body(std::make_shared<const Body>(std::move(body))) {}

    AsyncValue<T> value() const { return this->get(); }

protected:
    void compute(const Ref& ref, const std::optional<AsyncValue<T>>& previous) override {
        this->assign(previous ? AsyncValue<T>::reloading(*previous) : AsyncValue<T>::loading());
        Ref local = ref;
        try {
            auto body = m_body;
            settle(this->run(), this, body, (*body)(local));
        } catch (...) {
            this->assign(AsyncValue<T>::failure(std::current_exception()));
        }
    }

private:
    // Tasks start eagerly; one that finishes at once settles inside the run.
    // The result of a run that has ended (the node recomputed or died) is
    // dropped, so a late task changes nothing. The body is held until the task
    // ends because a coroutine lambda's captures live in the body.
    static QCoro::Task<> settle(std::shared_ptr<RunState> run, FutureNode* node,
                                std::shared_ptr<const Body> body, QCoro::Task<T> task) {
        (void)body;
        std::optional<AsyncValue<T>> result;
        try {
            result.emplace(AsyncValue<T>::data(co_await std::move(task)));
        } catch (...) {
            result.emplace(AsyncValue<T>::failure(std::current_exception()));
        }
        if (run->current()) {
            node->assign(std::move(*result));
        }
    }

    std::shared_ptr<const Body> m_body;
};
}  // namespace detail

// A one-shot asynchronous task. Watched, it is an AsyncValue<T>: loading until
// the task finishes, then its data or its error; recomputed, it is loading
// again but keeps the last data. The body takes the Ref by value (a body
// taking Ref& does not convert: a reference parameter of a coroutine dangles
// after its first suspension):
//   inline const FutureProvider<int> countProvider{
//       "countProvider", [](Ref ref) -> QCoro::Task<int> { co_return co_await count(); }};
template <class T>
class FutureProvider
    : public detail::DefinedProvider<detail::FutureNode<T>, std::function<QCoro::Task<T>(Ref)>> {
    using Base = detail::DefinedProvider<detail::FutureNode<T>, std::function<QCoro::Task<T>(Ref)>>;

public:
    using Value = AsyncValue<T>;
    using typename Base::Body;
    template <class Arg>
    using FamilyBody = std::function<QCoro::Task<T>(Ref, const Arg&)>;

    FutureProvider(QString name, Body body, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(body), lifetime) {}
    FutureProvider(QString name, RequiredOverride required, Lifetime lifetime = Lifetime::KeepAlive)
        : Base(std::move(name), std::move(required), lifetime) {}

    // Settles at once with `value`.
    ProviderOverride overrideWithValue(T value) const {
        return this->overrideWith(
            [value = std::move(value)](Ref) -> QCoro::Task<T> { co_return value; });
    }

    template <class Arg>
    static Body bind(FamilyBody<Arg> body, Arg arg) {
        return [body = std::move(body), arg = std::move(arg)](Ref ref) {
            return body(std::move(ref), arg);
        };
    }
};

}  // namespace velora
