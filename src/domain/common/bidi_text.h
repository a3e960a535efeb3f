#pragma once

#include <QString>
#include <QStringList>

namespace velora {

struct IsolateOptions {
    // LEFT-TO-RIGHT ISOLATE (U+2066) instead of the first strong one: for runs
    // that are left to right whatever they start with (dates, "T2 · SH-1").
    bool leftToRight = false;
    // Never broken across lines: a WORD JOINER after each hyphen, blanks made
    // no-break spaces.
    bool unbroken = false;
};

// Wraps a text in FIRST STRONG ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE
// (U+2069) so that a Latin name, a number or a code keeps its own direction
// inside an Arabic line. A text without a letter (a date, a time, a figure)
// is isolated left to right (U+2066) instead, whatever the options say. An
// empty text stays empty.
QString isolate(const QString& text, IsolateOptions options = {});

// Each text isolated, joined with "، " (Arabic comma and a blank).
QString joinIsolated(const QStringList& texts);

}  // namespace velora
