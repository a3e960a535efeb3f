#pragma once

#include "core/providers/state_holder.h"

#include <QString>

namespace velora {

class ProviderContainer;

// What the provisioning screen shows of the session's work.
struct ProvisionView {
    bool busy = false;  // a session action runs

    friend bool operator==(const ProvisionView&, const ProvisionView&) = default;
};

// The provisioning screen's state: the terminal's registration, through the
// session actions.
class ProvisionViewHolder : public StateHolder<ProvisionView> {
    Q_OBJECT
public:
    explicit ProvisionViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // Registers this device as the terminal `code`; a refusal comes as `refused`.
    void provision(const QString& code, const QString& name, const QString& pharmacyId,
                   const QString& profileId);

signals:
    void refused(const QString& text);

private:
    void refresh();

    ProviderContainer& m_container;
};

}  // namespace velora
