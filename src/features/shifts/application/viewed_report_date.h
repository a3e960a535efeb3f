#pragma once

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"

#include <QString>

#include <optional>

namespace velora {

// The past date whose Z report the day-close page shows instead of today's
// view; none for today. It outlives the page and changes only when a date
// is picked or cleared.
class ViewedReportDate : public StateHolder<std::optional<QString>> {
    Q_OBJECT
public:
    explicit ViewedReportDate(QObject* parent = nullptr) : StateHolder(std::nullopt, parent) {}

    void show(const QString& date) { setState(date); }
    void clear() { setState(std::nullopt); }
};

extern const StateHolderProvider<ViewedReportDate> viewedReportDateProvider;

}  // namespace velora
