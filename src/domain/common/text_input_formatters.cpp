#include "domain/common/text_input_formatters.h"

#include "domain/common/amount_limit.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"

namespace velora {

namespace {
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
}  // namespace

TextEditValue WesternDigits::format(const TextEditValue& /*oldValue*/,
                                    const TextEditValue& newValue) {
    QString converted = westernDigits(newValue.text);
    if (converted == newValue.text) {
        return newValue;
    }
    return TextEditValue{std::move(converted), newValue.selectionStart, newValue.selectionEnd};
}

TextEditValue AmountLimit::format(const TextEditValue& oldValue, const TextEditValue& newValue) {
    QString digits;
    for (const QChar c : newValue.text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    while (digits.size() > 1 && digits.front() == QLatin1Char('0'))
        digits.remove(0, 1);
    // More digits than the limit has can only read above it; fewer or as
    // many read exactly in 64 bits.
    const qsizetype limitDigits = QString::number(kMaxMoneyIqd).size();
    if (digits.size() > limitDigits ||
        (digits.size() == limitDigits && digits.toLongLong() > kMaxMoneyIqd))
        return oldValue;
    return newValue;
}

TextEditValue GroupThousands::format(const TextEditValue& oldValue, const TextEditValue& newValue) {
    if (!Iqd::groupThousands.load()) {
        return newValue;
    }
    QString text = newValue.text;
    int caret = newValue.selectionEnd;
    if (caret < 0 || caret > text.size()) {
        caret = static_cast<int>(text.size());
    }

    // A backspace that removed only a separator removes the digit in front of
    // it too; otherwise regrouping would put the separator straight back.
    const bool collapsed = newValue.selectionStart == newValue.selectionEnd;
    if (collapsed && oldValue.text.size() == text.size() + 1 && caret > 0 &&
        caret < oldValue.text.size() && !isAsciiDigit(oldValue.text[caret])) {
        text.remove(caret - 1, 1);
        --caret;
    }

    int digitsBefore = 0;
    QString digits;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isAsciiDigit(text[i])) {
            digits += text[i];
            if (i < caret) {
                ++digitsBefore;
            }
        }
    }
    if (digits.isEmpty()) {
        return TextEditValue::collapsed(QString(), 0);
    }
    if (digits.size() > 18) {
        return newValue;
    }
    const QString formatted = Iqd::format(digits.toLongLong());

    int newCaret = 0;
    if (digitsBefore > 0) {
        int seen = 0;
        for (qsizetype i = 0; i < formatted.size(); ++i) {
            if (isAsciiDigit(formatted[i]) && ++seen == digitsBefore) {
                newCaret = static_cast<int>(i) + 1;
                break;
            }
        }
        // Leading zeros vanish, so fewer digits may remain than stood before
        // the caret: the caret then goes to the end.
        if (seen < digitsBefore) {
            newCaret = static_cast<int>(formatted.size());
        }
    }
    if (formatted == newValue.text && newCaret == newValue.selectionEnd) {
        return newValue;
    }
    return TextEditValue::collapsed(formatted, newCaret);
}

}  // namespace velora
