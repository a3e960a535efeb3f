/*
 * Reduces product aliases to comparable keys and splits an alias text into its distinct aliases.
 * splitAliases uses aliasKey to recognise repeats but returns the spelling as written.
 */
#include "domain/catalogue/alias_key.h"

#include "domain/catalogue/text_classes.h"

#include <QSet>

namespace velora {

namespace {

bool isAliasNoise(QChar c) {
    return text_classes::isSpace(c) || c == QLatin1Char('.') || c == QLatin1Char('_') ||
           c == QLatin1Char('/') || c == QLatin1Char('-');
}

bool isAliasSeparator(QChar c) {
    return c == QLatin1Char(',') || c == QChar(0x060C) || c == QLatin1Char(';') ||
           c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

}  // namespace

QString aliasKey(const QString& text) {
    const QString lower = text.toLower();
    QString key;
    key.reserve(lower.size());
    for (QChar c : lower) {
        if (!isAliasNoise(c))
            key.append(c);
    }
    return key;
}

QStringList splitAliases(const std::optional<QString>& text) {
    QStringList kept;
    if (!text)
        return kept;
    QSet<QString> keys;
    qsizetype start = 0;
    const qsizetype size = text->size();
    // Runs one step past the end so that the last alias, which has no separator after it, is taken
    // too.
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !isAliasSeparator(text->at(i)))
            continue;
        const QString piece = text_classes::trimmed(text->mid(start, i - start));
        start = i + 1;
        const QString key = aliasKey(piece);
        // Comparing keys makes "Ab-12, ab 12" a single alias, "Ab-12", since both give "ab12". A
        // piece made up of noise such as "-" has an empty key and is dropped, as is the gap
        // between the two characters of a CR LF.
        if (key.isEmpty() || keys.contains(key))
            continue;
        keys.insert(key);
        kept.append(piece);
    }
    return kept;
}

}  // namespace velora
