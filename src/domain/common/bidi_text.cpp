#include "domain/common/bidi_text.h"
#include "domain/common/isolated_path.h"

namespace velora {

QString isolate(const QString& text, IsolateOptions options) {
    if (text.isEmpty()) {
        return text;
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
