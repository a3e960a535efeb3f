#pragma once

#include "kit/layout/single_child_host.h"

namespace velora {

// The outermost part of the signed-in interface, where the owner's pushed
// notices will appear; for now it only shows its child.
class OwnerPushHost : public SingleChildHost {
    Q_OBJECT
public:
    explicit OwnerPushHost(QWidget* parent = nullptr) : SingleChildHost(parent) {
        setObjectName(QStringLiteral("ownerPushHost"));
    }
};

}  // namespace velora
