#include "domain/catalogue/catalogue_search.h"

#include "domain/catalogue/text_classes.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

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

const QRegularExpression& spaceRun() {
    static const QRegularExpression re(QStringLiteral("[") + text_classes::space() +
                                       QStringLiteral("]+"));
    return re;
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
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !isAliasSeparator(text->at(i)))
            continue;
        const QString piece = text_classes::trimmed(text->mid(start, i - start));
        start = i + 1;
        const QString key = aliasKey(piece);
        if (key.isEmpty() || keys.contains(key))
            continue;
        keys.insert(key);
        kept.append(piece);
    }
    return kept;
}

QList<CatalogueItem> searchCatalogue(const QList<CatalogueItem>& items, const QString& query) {
    const QString key = aliasKey(query);
    QList<CatalogueItem> aliasGroup;
    QList<CatalogueItem> textGroup;
    for (const CatalogueItem& item : items) {
        bool byAlias = false;
        if (!key.isEmpty()) {
            for (const QString& k : item.aliasKeys) {
                if (k.startsWith(key)) {
                    byAlias = true;
                    break;
                }
            }
        }
        if (byAlias)
            aliasGroup.append(item);
        else if (item.searchIndex().contains(query))
            textGroup.append(item);
    }
    aliasGroup.append(textGroup);
    return aliasGroup;
}

QList<CatalogueItem> similarProducts(const QList<CatalogueItem>& items, const QString& typedName) {
    QList<CatalogueItem> result;
    const QString q = text_classes::trimmed(typedName).toLower();
    if (q.size() < 6)
        return result;
    QSet<QString> taken;
    for (const CatalogueItem& item : searchCatalogue(items, q)) {
        if (result.size() >= 10)
            break;
        if (taken.contains(item.id))
            continue;
        taken.insert(item.id);
        result.append(item);
    }
    const QString w = q.split(spaceRun()).value(0);
    if (w.size() <= 5)
        return result;
    for (const CatalogueItem& item : items) {
        if (result.size() >= 10)
            break;
        if (taken.contains(item.id))
            continue;
        const QString names =
            (item.name + QLatin1Char(' ') + item.nameAr.value_or(QString())).toLower();
        const QStringList words = names.split(spaceRun());
        if (std::any_of(words.begin(), words.end(),
                        [&w](const QString& word) { return word.startsWith(w); })) {
            taken.insert(item.id);
            result.append(item);
        }
    }
    return result;
}

QString catalogue_sort::toString(CatalogueSort) {
    return QStringLiteral("CatalogueSort.nameAsc");
}

QList<CatalogueItem> catalogue_sort::apply(CatalogueSort, QList<CatalogueItem> items) {
    std::sort(items.begin(), items.end(), [](const CatalogueItem& a, const CatalogueItem& b) {
        return QStringView(a.name).compare(QStringView(b.name), Qt::CaseSensitive) < 0;
    });
    return items;
}

}  // namespace velora
