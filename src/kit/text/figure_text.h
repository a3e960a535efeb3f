#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

#include "kit/theme/tone.h"

namespace velora {

// How a figure is written.
struct FigureOptions {
    // "+" before an amount above zero (a difference, a movement, a profit);
    // false: only an amount below zero has a sign.
    bool plus = false;
    // With `plus`, "+" before zero too: a list where no movement reads as
    // none gained ("+0").
    bool plusAtZero = false;
    // The dinar's symbol after the figure and one blank.
    bool currency = false;
    // The tone from the sign: below zero the danger tone, above it the
    // success tone, zero `tone`; false: always `tone`.
    bool signedTone = false;
    Tone tone = Tone::plain;
};

// A figure as a screen shows it: its text and the tone to draw it in.
struct Figure {
    QString text;
    Tone tone = Tone::plain;

    bool operator==(const Figure&) const = default;
};

// The one writer of money and signed amounts on screen. The sign (U+2212
// MINUS SIGN, or "+") stands before the digits and the two are isolated left
// to right (LRI ... PDI), so that in a right-to-left line the sign stays in
// front of the digits in reading order; the symbol, when asked for, follows
// outside the isolate after one blank. Set in a monospaced style, the kit's
// text parts draw the symbol and any other Arabic in the sans face.
Figure figureOf(std::int64_t amount, FigureOptions options = {});

// The text of figureOf alone.
QString figureText(std::int64_t amount, FigureOptions options = {});

// The tone of a signed amount: danger below zero, ok above, `zero` at zero.
Tone signTone(std::int64_t amount, Tone zero = Tone::plain);

// `text` as one left-to-right run inside any line (LRI ... PDI): a date, an
// ISO time, a code. An empty text stays empty.
QString ltrRun(const QString& text);

// A business date on screen, "2026-03-10", isolated left to right. The
// stored form ("yyyy-MM-dd") is taken as it is; an invalid date is empty.
QString businessDateText(const QDate& date);
QString businessDateText(const QString& stored);

// An expiry month on screen, "03/2026", isolated left to right; an invalid
// date is empty.
QString expiryMonthText(const QDate& date);

}  // namespace velora
