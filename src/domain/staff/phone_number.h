#pragma once

#include <QString>

#include <optional>

namespace velora {

// Iraqi phone numbers as the account's identity. The normalised form is "964"
// followed by 9 to 11 national digits; it is the local part of every login
// e-mail, so its rules must match the backend's.
class PhoneNumber {
public:
    // The domain of every login e-mail. It must never receive mail (the
    // ".invalid" top-level name is reserved for that) and must equal the
    // domain the backend uses for the same logins.
    static const QString loginDomain;

    // The canonical digits of a phone as typed, or none when it is not a
    // usable number. Normalising a normalised phone gives it back.
    static std::optional<QString> normalise(const QString& typed);

    // The form shown on screen: "0770 123 4567"; "—" for an empty text.
    static QString forDisplay(const QString& phone);

    // The backend login of a phone: the plain login, or the labelled login of
    // one pharmacy's account when `pharmacyId` is given. None when the phone
    // does not normalise or the pharmacy id does not make a label.
    static std::optional<QString> toLoginEmail(const QString& typed,
                                               const std::optional<QString>& pharmacyId = {});
};

}  // namespace velora
