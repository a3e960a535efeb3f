#include "domain/common/new_id.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

#include <stdexcept>

namespace velora {
namespace {

TEST(NewId, IsACanonicalVersion7Uuid) {
    static const QRegularExpression canonical(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString id = newId();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_EQ(id.size(), 36);
    EXPECT_TRUE(canonical.match(id).hasMatch()) << id.toStdString();
    // Version nibble 7 and the RFC variant bits 10, read from the bytes.
    const QByteArray bytes = QUuid::fromString(id).toRfc4122();
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]) >> 4, 7);
    EXPECT_EQ(static_cast<unsigned char>(bytes[8]) >> 6, 2);
    // The first 48 bits are the Unix time in milliseconds.
    const qint64 stamp = QString(id).remove(QLatin1Char('-')).left(12).toLongLong(nullptr, 16);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after + 1);
}

TEST(NewId, IdsMadeInSequenceSortInOrderAndDiffer) {
    // Far more ids than fit in one millisecond's counter, so the counter's
    // overflow into the next millisecond is crossed too.
    constexpr int kCount = 20000;
    QString previous = newId();
    QSet<QString> seen{previous};
    for (int i = 0; i < kCount; ++i) {
        const QString id = newId();
        ASSERT_LT(previous, id) << i;
        seen.insert(id);
        previous = id;
    }
    EXPECT_EQ(seen.size(), kCount + 1);
}

TEST(UuidV5, MatchesKnownValues) {
    const QString dns = QStringLiteral("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(uuidV5(dns, QStringLiteral("www.example.com")),
              QStringLiteral("2ed6657d-e927-568b-95e1-2665a8aea6a2"));
    EXPECT_EQ(uuidV5(QUuid::fromString(dns), QStringLiteral("www.example.com")),
              QStringLiteral("2ed6657d-e927-568b-95e1-2665a8aea6a2"));
    // Qt's own implementation agrees for a non-ASCII name (hashed as UTF-8).
    const QString ns = QStringLiteral("3f2a91c6-5d84-4b17-9a0e-6c1d8e5b7f42");
    const QString name = QStringLiteral("draft:opening:1 غير معروف");
    EXPECT_EQ(uuidV5(ns, name),
              QUuid::createUuidV5(QUuid::fromString(ns), name).toString(QUuid::WithoutBraces));
    EXPECT_EQ(uuidV5(ns, name), uuidV5(ns, name));
    EXPECT_NE(uuidV5(ns, QStringLiteral("a:1")), uuidV5(ns, QStringLiteral("a:2")));
}

TEST(UuidV5, RefusesAnUnreadableNamespace) {
    EXPECT_THROW(uuidV5(QStringLiteral("not-a-uuid"), QStringLiteral("x")), std::invalid_argument);
}

}  // namespace
}  // namespace velora
