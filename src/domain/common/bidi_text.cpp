#include "domain/common/bidi_text.h"
#include "domain/common/isolated_path.h"

namespace velora {

namespace {

// Whether `text` holds a letter of either direction. A run without one (a
// date, a time, a figure) is isolated left to right: a first-strong isolate
// with nothing strong inside takes the direction of the line around it, and
// an Arabic line would then turn "2026-03-10" into "10-03-2026".
bool hasStrong(const QString& text) {
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirL:
            case QChar::DirR:
            case QChar::DirAL:
                return true;
            default:
                break;
        }
    }
    return false;
}

}  // namespace

QString isolate(const QString& text, IsolateOptions options) {
    if (text.isEmpty()) {
        return text;
    }
    if (!hasStrong(text)) {
        options.leftToRight = true;
    }
    QString inner = text;
    if (options.unbroken) {
        inner.replace(QStringLiteral("-"), QStringLiteral("-\u2060"));
        inner.replace(QLatin1Char(' '), QChar(0x00A0));
    }
    return QChar(options.leftToRight ? 0x2066 : 0x2068) + inner + QChar(0x2069);
}

QString joinIsolated(const QStringList& texts) {
    QStringList isolated;
    isolated.reserve(texts.size());
    for (const QString& text : texts) {
        isolated << isolate(text);
    }
    return isolated.join(QStringLiteral("، "));
}

QString isolatedPath(const QStringList& steps) {
    QStringList isolated;
    isolated.reserve(steps.size());
    for (const QString& step : steps) {
        isolated << isolate(step);
    }
    return isolated.join(QStringLiteral(" ← "));
}

}  // namespace velora
