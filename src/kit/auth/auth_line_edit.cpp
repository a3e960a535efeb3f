#include "kit/auth/auth_line_edit.h"

#include <algorithm>

namespace velora {

AuthLineEdit::AuthLineEdit(QList<TextInputFormatter> rules, QWidget* parent)
    : FormattedLineEdit(std::move(rules), parent) {
    setObjectName(QStringLiteral("authLineEdit"));
}

TextInputFormatter AuthLineEdit::upperCase() {
    return [](const TextEditValue&, const TextEditValue& next) {
        return TextEditValue{next.text.toUpper(), next.selectionStart, next.selectionEnd};
    };
}

TextInputFormatter AuthLineEdit::maxLength(int length) {
    return [length](const TextEditValue& before, const TextEditValue& next) {
        if (next.text.size() <= length) {
            return next;
        }
        // A paste that runs over keeps what fits; a key typed into a full
        // field is refused.
        if (before.text.size() >= length) {
            return before;
        }
        const int caret = std::min(static_cast<int>(length), next.selectionEnd);
        return TextEditValue::collapsed(next.text.left(length), caret);
    };
}

}  // namespace velora
