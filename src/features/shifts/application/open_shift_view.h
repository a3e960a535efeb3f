#pragma once

#include "core/providers/state_holder.h"
#include "domain/session/shift_figures.h"

#include <cstdint>
#include <optional>

namespace velora {

class ProviderContainer;

// What the open-shift card reads of the drawer: how it opens (none while it
// is read) and what it holds now.
struct OpenShiftSources {
    std::optional<DrawerOpening> opening;
    std::optional<std::int64_t> balanceIqd;

    friend bool operator==(const OpenShiftSources&, const OpenShiftSources&) = default;
};

// The open-shift card's drawer, and the opening of the shift.
class OpenShiftViewHolder : public StateHolder<OpenShiftSources> {
    Q_OBJECT
public:
    explicit OpenShiftViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    // Opens the shift; `typedFloatIqd` only when the drawer opens for the
    // first time (it is then counted, not carried).
    void openShift(std::optional<std::int64_t> typedFloatIqd);

private:
    void refresh();

    ProviderContainer& m_container;
};

}  // namespace velora
