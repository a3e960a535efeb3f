#pragma once

#include <QString>

namespace velora {

// One person who may approve an action.
struct ApproverProfile {
    QString id;
    QString fullName;     // "" when the profile has no name
    QString roleLabel;    // the Arabic label of the person's role
    bool hasPin = false;  // can confirm with a PIN

    bool operator==(const ApproverProfile&) const = default;
};

}  // namespace velora
