#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/auth/pin_hash.h"
#include "core/session/app_session.h"
#include "data/session/auth_result.h"

namespace velora::signin {

// The texts the sign-in family shows for each outcome, word for word.

// The note under the sign-in fields; `pinStaff` tells the two offline texts
// apart.
QString signInFailureText(const AuthResult& result, bool pinStaff);
// "موظف واحد لديه رمز", "موظفان لديهما رمز", "N موظفين لديهم رمز" (3..10),
// "N موظفاً لديهم رمز" (above 10).
QString pinStaffPhrase(int count);
// The active staff of this device that have a PIN, in their order; none at
// all with the no-PIN flag.
QList<StaffMember> pinStaffOf(const QList<StaffMember>& staff, bool noPin);

QString signUpFailureText(const AuthResult& result);
QString codeFailureText(AuthFailure failure);
// "owner" → "مدير النظام", "manager" → "مدير", "pharmacist" → "صيدلاني", any
// other role "كاشير".
QString roleLabel(const QString& role);

// The first word of the trimmed full name, "؟" for a blank name.
QString firstName(const QString& fullName);
// The first letter of the full name, "؟" when it gives none.
QString avatarLetter(const QString& fullName);

// "محاولات كثيرة خاطئة — انتظر M:SS" for the time left.
QString lockoutText(qint64 msLeft);
QString unlockFailureText(const AuthResult& result);
QString weaknessText(PinWeakness weakness);
QString setPinFailureText(const AuthResult& result);

}  // namespace velora::signin
