#include "domain/catalogue/strength.h"

#include "domain/catalogue/text_classes.h"

#include <QRegularExpression>

namespace velora {

namespace {

// A number (decimal point or comma), a unit not followed by a Latin letter,
// and optionally "/" with an optional number and a second unit. Digits are
// ASCII only and blanks are the catalogue's own white-space class.
const QRegularExpression& pattern() {
    static const QRegularExpression re = [] {
        const QString s = QStringLiteral("[") + text_classes::space() + QStringLiteral("]");
        const QString number = QStringLiteral("[0-9]+(?:[.,][0-9]+)?");
        const QString unit = QStringLiteral("(?:%(?:") + s +
                             QStringLiteral(
                                 "*[wv]/[wv])?|mmol|mcg|meq|iu|mg|ml|\u00B5g|ug|g|l)"
                                 "(?![a-zA-Z])");
        return QRegularExpression(number + s + QStringLiteral("*") + unit + QStringLiteral("(?:") +
                                      s + QStringLiteral("*/") + s + QStringLiteral("*(?:") +
                                      number + s + QStringLiteral("*)?") + unit +
                                      QStringLiteral(")?"),
                                  QRegularExpression::CaseInsensitiveOption);
    }();
    return re;
}

}  // namespace

std::optional<QString> strengthFromProductName(const QString& name) {
    const auto match = pattern().match(name);
    if (!match.hasMatch())
        return std::nullopt;
    return text_classes::trimmed(match.captured(0));
}

}  // namespace velora
