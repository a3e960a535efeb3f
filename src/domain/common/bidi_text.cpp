#include "domain/common/bidi_text.h"

namespace velora {

QString isolate(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    return QChar(0x2068) + text + QChar(0x2069);
}

QString joinIsolated(const QStringList& texts) {
    QStringList isolated;
    isolated.reserve(texts.size());
    for (const QString& text : texts) {
        isolated << isolate(text);
    }
    return isolated.join(QStringLiteral("، "));
}

}  // namespace velora
