#pragma once

#include "core/providers/provider_base.h"
#include "core/providers/provider_container.h"

#include <memory>
#include <utility>

namespace velora::detail {

// What every kind of provider shares: a body run by nodes of type NodeT, or a
// required override instead of one.
template <class NodeT, class BodyT>
class DefinedProvider : public ProviderBase {
public:
    using Node = NodeT;
    using Body = BodyT;

    // Replaces the body for the life of one container (a fake in a test).
    ProviderOverride overrideWith(Body body) const {
        return ProviderOverride(*this, [this, body = std::move(body)](ProviderContainer& c) {
            return std::shared_ptr<NodeBase>(std::make_shared<Node>(c, *this, body));
        });
    }

protected:
    DefinedProvider(QString name, Body body, Lifetime lifetime)
        : ProviderBase(std::move(name), lifetime), m_body(std::move(body)) {}
    DefinedProvider(QString name, RequiredOverride required, Lifetime lifetime)
        : ProviderBase(std::move(name), lifetime, std::move(required)) {}

private:
    std::shared_ptr<NodeBase> createNode(ProviderContainer& container) const override {
        return std::make_shared<Node>(container, *this, m_body);
    }

    Body m_body;
};

}  // namespace velora::detail
