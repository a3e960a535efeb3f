#pragma once

#include <QPointer>

#include <cstdint>

namespace velora {

class ProviderContainer;

struct ListenOptions {
    // Calls back once at once with the current value, then on every change.
    bool fireImmediately = false;
};

// Keeps a listener registered until closed or destroyed. A subscription that
// outlives its container does nothing.
class [[nodiscard]] ProviderSubscription {
public:
    ProviderSubscription() = default;
    ProviderSubscription(ProviderContainer* container, std::uint64_t id)
        : m_container(container), m_id(id) {}
    ProviderSubscription(ProviderSubscription&& other) noexcept
        : m_container(std::move(other.m_container)), m_id(other.m_id) {
        other.m_container = nullptr;
    }
    ProviderSubscription& operator=(ProviderSubscription&& other) noexcept {
        if (this != &other) {
            close();
            m_container = std::move(other.m_container);
            m_id = other.m_id;
            other.m_container = nullptr;
        }
        return *this;
    }
    ProviderSubscription(const ProviderSubscription&) = delete;
    ProviderSubscription& operator=(const ProviderSubscription&) = delete;
    ~ProviderSubscription() { close(); }

    void close();
    bool active() const;

private:
    QPointer<ProviderContainer> m_container;
    std::uint64_t m_id = 0;
};

}  // namespace velora
