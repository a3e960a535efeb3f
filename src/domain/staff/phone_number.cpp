/*
 * Reduces a typed phone number to one canonical digit string and builds the login e-mail from it.
 * toLoginEmail() goes through normalise(), so different spellings of one number give the same
 * login, while forDisplay() only regroups the digits it finds without checking the number.
 */
#include "domain/staff/phone_number.h"

#include <QRegularExpression>

namespace velora {

const QString PhoneNumber::loginDomain = QStringLiteral("phone.velora.invalid");

namespace {

// Digits of other scripts, such as Arabic-Indic ones, are dropped like spaces and signs, not
// converted.
QString asciiDigits(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    }
    return out;
}

bool nationalLength(qsizetype n) {
    return n >= 9 && n <= 11;
}

}  // namespace

std::optional<QString> PhoneNumber::normalise(const QString& typed) {
    const QString digits = asciiDigits(typed);
    if (digits.isEmpty())
        return std::nullopt;
    // A national part never begins with "0", on either path: "96407701234567"
    // and "007701234567" would otherwise give a second identity to the
    // subscriber of "07701234567", and the second path's result would be a
    // form the first refuses.
    const bool international = digits.startsWith(QLatin1String("964"));
    // Drops the country code or a single leading zero: "+964 770 123 4567" and "0770 123 4567"
    // both leave the ten digits "7701234567" and return "9647701234567". A number typed with
    // "00964" still has a zero in front and is refused.
    const QString rest = international
                             ? digits.mid(3)
                             : (digits.startsWith(QLatin1Char('0')) ? digits.mid(1) : digits);
    if (rest.startsWith(QLatin1Char('0')) || !nationalLength(rest.size()))
        return std::nullopt;
    return QStringLiteral("964") + rest;
}

QString PhoneNumber::forDisplay(const QString& phone) {
    if (phone.isEmpty())
        return QStringLiteral("—");
    // "9647701234567" becomes "07701234567" and is then split after four and seven digits: "0770
    // 123 4567".
    QString digits = asciiDigits(phone);
    if (digits.startsWith(QLatin1String("964")))
        digits.replace(0, 3, QStringLiteral("0"));
    if (digits.size() < 7)
        return digits;
    QString out = digits.left(4) + QLatin1Char(' ') + digits.mid(4, 3);
    if (digits.size() > 7)
        out += QLatin1Char(' ') + digits.mid(7);
    return out;
}

std::optional<QString> PhoneNumber::toLoginEmail(const QString& typed,
                                                 const std::optional<QString>& pharmacyId) {
    const auto phone = normalise(typed);
    if (!phone)
        return std::nullopt;
    if (!pharmacyId)
        return *phone + QLatin1Char('@') + loginDomain;
    static const QRegularExpression labelPattern(QStringLiteral("^[0-9a-f]{32}$"));
    // A dashed UUID shrinks to the 32 hex digits the pattern asks for, so it can stand as one
    // label before loginDomain.
    const QString label = QString(*pharmacyId).remove(QLatin1Char('-')).toLower();
    if (!labelPattern.match(label).hasMatch())
        return std::nullopt;
    return *phone + QLatin1Char('@') + label + QLatin1Char('.') + loginDomain;
}

}  // namespace velora
