#pragma once

#include <exception>
#include <functional>
#include <map>
#include <vector>

namespace velora {

// Who listens to a live value (a watched query, the live catalogue, a live
// list): each listener hears every value and every failure handed on. A
// listener may remove itself or another while it is being called; one added
// meanwhile hears from the next call on.
template <class T>
class Listeners {
public:
    using OnValue = std::function<void(const T&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    // Returns the token for remove().
    int add(OnValue onValue, OnError onError = {}) {
        const int token = ++m_lastToken;
        m_listeners.emplace(token, Listener{std::move(onValue), std::move(onError)});
        return token;
    }
    void remove(int token) { m_listeners.erase(token); }
    bool empty() const { return m_listeners.empty(); }

    // Hands `value` to every listener.
    void deliver(const T& value) {
        for (int token : tokens()) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onValue) {
                auto onValue = it->second.onValue;
                onValue(value);
            }
        }
    }

    // Hands `error` to every listener that hears failures; false when none
    // does, so that the caller logs it instead.
    bool fail(const std::exception_ptr& error) {
        bool heard = false;
        for (int token : tokens()) {
            auto it = m_listeners.find(token);
            if (it != m_listeners.end() && it->second.onError) {
                heard = true;
                auto onError = it->second.onError;
                onError(error);
            }
        }
        return heard;
    }

private:
    struct Listener {
        OnValue onValue;
        OnError onError;
    };

    std::vector<int> tokens() const {
        std::vector<int> out;
        out.reserve(m_listeners.size());
        for (const auto& entry : m_listeners)
            out.push_back(entry.first);
        return out;
    }

    std::map<int, Listener> m_listeners;
    int m_lastToken = 0;
};

}  // namespace velora
