#pragma once

#include "core/providers/state_holder.h"

#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the reopen-day modal shows: the form while the person may reopen,
// else one locked row with why and what to do.
struct ReopenDayView {
    bool allowed = false;
    // The locked row's reason and remedy (empty while allowed).
    QString lockedReason;
    QString lockedRemedy;
    QString reasonText;
    QString dateText;
    // The typed date is shown in error: not empty and not the date.
    bool dateError = false;
    bool confirmEnabled = false;

    friend bool operator==(const ReopenDayView&, const ReopenDayView&) = default;
};

struct ReopenDaySources {
    // The person at the till is the owner and holds reopenDay.
    bool may = false;
    // The backend account signed in on this device holds reopenDay.
    bool account = false;
};

struct ReopenDayInput {
    QString date;  // "YYYY-MM-DD", the sealed date
    QString reasonText;
    QString dateText;
};

namespace reopen_day_view {

// Whether `typed` confirms `isoDate`: the whole date, its day, or its day
// without leading zeros, after Arabic-Indic digits (U+0660..U+0669, no
// others) become Western ones and blanks are trimmed.
bool confirmsClosedDay(const QString& typed, const QString& isoDate);
// At least 10 characters once trimmed, as the reopen itself requires.
bool reasonValid(const QString& reason);

ReopenDayView of(const ReopenDaySources& sources, const ReopenDayInput& input);

}  // namespace reopen_day_view

// The modal's state: the two rights, live, and what was typed.
class ReopenDayViewHolder : public StateHolder<ReopenDayView> {
    Q_OBJECT
public:
    ReopenDayViewHolder(ProviderContainer& container, QString date, QObject* parent = nullptr);

    void setReasonText(const QString& text);
    void setDateText(const QString& text);
    // The trimmed reason to close with, while the view allows it.
    std::optional<QString> confirmedReason() const;

private:
    void refresh();

    ProviderContainer& m_container;
    ReopenDayInput m_input;
};

}  // namespace velora
