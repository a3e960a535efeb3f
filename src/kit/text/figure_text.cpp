/*
 * Turns amounts and dates into display strings held in left-to-right isolates. figureOf takes its
 * text from figureText and a signed tone from signTone, while the date and month forms go through
 * ltrRun.
 */
#include "kit/text/figure_text.h"

#include "domain/common/iqd.h"

namespace velora {

namespace {
constexpr QChar kFigureLri{0x2066};
constexpr QChar kFigurePdi{0x2069};
constexpr QChar kFigureMinus{0x2212};
}  // namespace

Tone signTone(std::int64_t amount, Tone zero) {
    return amount < 0 ? Tone::danger : amount > 0 ? Tone::ok : zero;
}

QString figureText(std::int64_t amount, FigureOptions options) {
    // The magnitude is formatted apart from the sign, so that the sign is the
    // minus sign and not the hyphen; the most negative amount keeps its digits.
    QString digits = Iqd::format(amount);
    if (amount < 0) {
        // Cutting the sign from the formatted text avoids negating the amount, which would
        // overflow at the lowest 64-bit value.
        digits.remove(0, 1);
    }
    QString run;
    // Two isolate marks, a sign and a blank take four places, which leaves four for the symbol.
    run.reserve(digits.size() + 8);
    run += kFigureLri;
    if (amount < 0) {
        run += kFigureMinus;
    } else if (options.plus && (amount > 0 || options.plusAtZero)) {
        run += QLatin1Char('+');
    }
    run += digits;
    run += kFigurePdi;
    if (options.currency) {
        run += QLatin1Char(' ');
        run += Iqd::symbol();
    }
    return run;
}

Figure figureOf(std::int64_t amount, FigureOptions options) {
    return {figureText(amount, options),
            options.signedTone ? signTone(amount, options.tone) : options.tone};
}

QString ltrRun(const QString& text) {
    // Without this an empty text would become two invisible marks and no longer test as empty; a
    // stored date of blanks alone ends here too.
    if (text.isEmpty()) {
        return text;
    }
    return kFigureLri + text + kFigurePdi;
}

QString businessDateText(const QDate& date) {
    return date.isValid() ? ltrRun(date.toString(QStringLiteral("yyyy-MM-dd"))) : QString();
}

QString businessDateText(const QString& stored) {
    return ltrRun(stored.trimmed());
}

QString expiryMonthText(const QDate& date) {
    return date.isValid() ? ltrRun(date.toString(QStringLiteral("MM/yyyy"))) : QString();
}

}  // namespace velora
