#pragma once

#include "data/session/auth_result.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace velora::onboarding {

// The cash rounding steps a new pharmacy may start with, in the order shown.
inline constexpr std::int64_t kRoundingChoices[] = {0, 250, 500};

// "HH:MM" with hours 00..23 and minutes 00..59, after trimming blanks.
bool isDayStart(const QString& text);
// A name and an owner (trimmed, not empty) and a valid day start.
bool canCreate(const QString& pharmacyName, const QString& ownerName, const QString& dayStart);
// The day start field is marked invalid: typed, but not a valid time.
bool dayStartInvalid(const QString& dayStart);

// The receipt header preview's rounding line.
QString roundingPreview(std::int64_t step);

// What the screen says after a failed claim; `codeSent`: a code was typed.
QString claimMessage(const AuthResult& result, bool codeSent);
// Whether that failure reveals the code field.
bool claimRevealsCode(const AuthResult& result, bool codeSent);
// What the screen says after a failed creation.
QString createFailureText(const AuthResult& result);
// What the screen says while the onboarding, done on the backend, waits for
// the connection to finish on this device.
QString waitingText();

// The two rows of the creation progress.
enum class Stage { waiting, running, done };
Stage createStage(int row, int step);

}  // namespace velora::onboarding
