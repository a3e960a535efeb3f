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

CatalogueList searchCatalogue(const CatalogueList& items, const QString& query) {
    const QString key = aliasKey(query);
    std::vector<CatalogueItemPtr> aliasGroup;
    std::vector<CatalogueItemPtr> textGroup;
    for (const CatalogueItemPtr& shared : items.pointers()) {
        const CatalogueItem& item = *shared;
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
            aliasGroup.push_back(shared);
        else if (item.searchIndex().contains(query))
            textGroup.push_back(shared);
    }
    aliasGroup.insert(aliasGroup.end(), textGroup.begin(), textGroup.end());
    return CatalogueList(std::move(aliasGroup));
}

CatalogueList similarProducts(const CatalogueList& items, const QString& typedName) {
    std::vector<CatalogueItemPtr> result;
    const QString q = text_classes::trimmed(typedName).toLower();
    if (q.size() < 6)
        return {};
    QSet<QString> taken;
    const CatalogueList found = searchCatalogue(items, q);
    for (const CatalogueItemPtr& item : found.pointers()) {
        if (result.size() >= 10)
            break;
        if (taken.contains(item->id))
            continue;
        taken.insert(item->id);
        result.push_back(item);
    }
    const QString w = q.split(spaceRun()).value(0);
    if (w.size() <= 5)
        return CatalogueList(std::move(result));
    for (const CatalogueItemPtr& item : items.pointers()) {
        if (result.size() >= 10)
            break;
        if (taken.contains(item->id))
            continue;
        const QString names =
            (item->name + QLatin1Char(' ') + item->nameAr.value_or(QString())).toLower();
        const QStringList words = names.split(spaceRun());
        if (std::any_of(words.begin(), words.end(),
                        [&w](const QString& word) { return word.startsWith(w); })) {
            taken.insert(item->id);
            result.push_back(item);
        }
    }
    return CatalogueList(std::move(result));
}

QString catalogue_sort::toString(CatalogueSort) {
    return QStringLiteral("CatalogueSort.nameAsc");
}

CatalogueList catalogue_sort::apply(CatalogueSort, const CatalogueList& items) {
    std::vector<CatalogueItemPtr> sorted = items.pointers();
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const CatalogueItemPtr& a, const CatalogueItemPtr& b) {
            return QStringView(a->name).compare(QStringView(b->name), Qt::CaseSensitive) < 0;
        });
    return CatalogueList(std::move(sorted));
}

}  // namespace velora
