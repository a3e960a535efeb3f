#pragma once

#include "core/providers/provider_error.h"

#include <QString>

#include <concepts>
#include <exception>
#include <optional>
#include <utility>

namespace velora {

// The value of an asynchronous provider. Three cases:
//   loading  - no result yet, or a new run is under way; may still hold the
//              data of the previous run (reloading);
//   data     - the last run produced a value;
//   error    - the last run failed; an error holds no value and is not loading.
template <class T>
class AsyncValue {
public:
    AsyncValue() = default;  // loading, nothing held

    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_loading = false;
        v.m_value.emplace(std::move(value));
        return v;
    }
    static AsyncValue failure(std::exception_ptr error) {
        AsyncValue v;
        v.m_loading = false;
        v.m_error = std::move(error);
        return v;
    }

    // A loading value that keeps the data of `previous`, if it had any.
    static AsyncValue reloading(const AsyncValue& previous) {
        AsyncValue v;
        v.m_value = previous.m_value;
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool isReloading() const { return m_loading && m_value.has_value(); }
    bool hasValue() const { return m_value.has_value(); }
    bool hasError() const { return m_error != nullptr; }

    const T* valueOrNull() const { return m_value ? &*m_value : nullptr; }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    // The held value; rethrows the error, or throws ProviderError while loading.
    const T& value() const {
        if (m_value) {
            return *m_value;
        }
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        throw ProviderError(ProviderError::Code::NoValue, QStringLiteral("No value yet: loading"));
    }
    std::exception_ptr error() const { return m_error; }
    // The error's what() text, or an empty text.
    QString errorMessage() const {
        if (!m_error) {
            return {};
        }
        try {
            std::rethrow_exception(m_error);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    }

    // Data wins while reloading: a screen keeps showing the last data.
    template <class OnData, class OnLoading, class OnError>
    auto when(OnData&& onData, OnLoading&& onLoading, OnError&& onError) const {
        if (m_value) {
            return onData(*m_value);
        }
        if (m_error) {
            return onError(m_error);
        }
        return onLoading();
    }

    // Two errors are equal only when they are the same exception object.
    friend bool operator==(const AsyncValue& a,
                           const AsyncValue& b) requires std::equality_comparable<T> {
        return a.m_loading == b.m_loading && a.m_value == b.m_value && a.m_error == b.m_error;
    }

private:
    bool m_loading = true;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

}  // namespace velora
