/*
 * Tests how a pharmacy's logo is shrunk, stored and watched. The shrinking tests draw pictures in
 * memory, pass the encoded bytes through PharmacyLogoRepository and decode the resulting PNG to
 * check its size, and in one case a pixel. The storage tests run against a migrated database: a
 * save puts the PNG as base64 text into device_state, and a watcher delivers it again as bytes.
 * Those deliveries arrive through the event loop, so a test has to pump events after each write
 * before it looks at what was seen.
 */
#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "data/pharmacy/pharmacy_logo_providers.h"
#include "support/migrated_db.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <gtest/gtest.h>

#include "core/utils/clock.h"

namespace velora {
namespace {

using testing::await;

// The top left quarter is white and the rest one flat colour, so a test can tell by a pixel that
// the picture was scaled as a whole and not cropped. The painter is ended before the image is
// saved.
QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0x00, 0x87, 0xB7));
    QPainter painter(&image);
    painter.fillRect(QRect(QPoint(0, 0), size / 2), Qt::white);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Naming the format makes the load fail for bytes in another format, even if Qt could read them as
// a picture.
QImage pngOf(const QByteArray& bytes) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(bytes, "PNG"));
    return image;
}

TEST(ShrinkLogo, TargetSizes) {
    // The longer side comes down to 256 and the other follows in proportion, but not below 1: 257
    // x 255 gives 255 * 256 / 257 = 254.007, so 254, and 1000 x 3 gives 0.77, so 1. A picture
    // already within 256 on both sides keeps its size and is not enlarged.
    const struct {
        QSize from, to;
    } cases[] = {{{1024, 512}, {256, 128}}, {{2000, 10}, {256, 1}},   {{300, 300}, {256, 256}},
                 {{64, 64}, {64, 64}},      {{256, 100}, {256, 100}}, {{257, 255}, {256, 254}},
                 {{10, 5000}, {1, 256}},    {{1000, 3}, {256, 1}},    {{1000, 2}, {256, 1}}};
    for (const auto& c : cases)
        EXPECT_EQ(PharmacyLogoRepository::targetSize(c.from), c.to)
            << c.from.width() << "x" << c.from.height();
}

TEST(ShrinkLogo, AnyPictureBecomesASmallPng) {
    testing::ensureCoreApp();
    const struct {
        QSize size;
        const char* format;
        QSize stored;
    } cases[] = {{{300, 300}, "JPEG", {256, 256}},
                 {{64, 64}, "PNG", {64, 64}},
                 {{1024, 512}, "PNG", {256, 128}},
                 {{2000, 10}, "BMP", {256, 1}}};
    for (const auto& c : cases) {
        const QByteArray png = await(PharmacyLogoRepository::shrinkLogo(encoded(c.size, c.format)));
        // The hex escape ends after 89 because P is not a hex digit. The assertion stops the test
        // here, before pngOf tries to decode something else.
        ASSERT_TRUE(png.startsWith("\x89PNG")) << c.format;
        EXPECT_EQ(pngOf(png).size(), c.stored) << c.format;
    }
}

// The decoder is told the target size before it reads: a 4000 × 4000 photo
// shrinks within a decoding budget of 16 MB, which the whole picture (61 MB)
// would exceed.
TEST(ShrinkLogo, ALargePhotoIsDecodedAtTheSmallSize) {
    testing::ensureCoreApp();
    const QByteArray jpeg = encoded({4000, 4000}, "JPEG");
    const int limit = QImageReader::allocationLimit();
    // The limit is in megabytes and holds for the whole process, so the old value is kept and put
    // back below.
    QImageReader::setAllocationLimit(16);
    {
        QBuffer whole;
        whole.setData(jpeg);
        whole.open(QIODevice::ReadOnly);
        // Shows that the limit really bites for this picture; without this check the shrink below
        // could pass without proving anything.
        EXPECT_TRUE(QImageReader(&whole).read().isNull());
    }
    QByteArray png;
    // An exception is recorded here instead of leaving the test, so the next line still restores
    // the limit for later tests.
    EXPECT_NO_THROW(png = await(PharmacyLogoRepository::shrinkLogo(jpeg)));
    QImageReader::setAllocationLimit(limit);
    const QImage image = pngOf(png);
    EXPECT_EQ(image.size(), QSize(256, 256));
    // In the 256 x 256 result the white quarter ends at 128, so (200, 200) must show the fill
    // colour.
    EXPECT_EQ(image.pixelColor(200, 200), QColor(0x00, 0x87, 0xB7));

    // The old limit is back by now, so this checks the resulting size and not the memory needed
    // for a PNG.
    const QByteArray bigPng = encoded({4000, 4000}, "PNG");
    EXPECT_EQ(pngOf(await(PharmacyLogoRepository::shrinkLogo(bigPng))).size(), QSize(256, 256));
}

class PharmacyLogoTest : public testing::MigratedDbTest {
protected:
    // Stamps every saved row: a fixed time shows the stamp is the clock's.
    TestClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)};
    // Pumps events until the condition holds or ten seconds have passed. It does not report which
    // of the two happened, so callers check the result themselves.
    template <class Pred>
    static void settleUntil(Pred done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && !timer.hasExpired(10000))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
};

TEST_F(PharmacyLogoTest, SaveClearAndWatch) {
    // The logo is a setting of the pharmacy: its writer asks manageSettings.
    await(db::applyTransaction(*m_pool, [](db::Connection& c) {
        c.exec(
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, created_at, updated_at) "
            "VALUES ('own', 'ph', 'Owner', 'owner', 'x', 'x')");
        c.exec(
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('r1', 'ph', 'owner', 'manage_settings', 1, 'x')");
    }));
    const QString owner = QStringLiteral("own");
    ProviderContainer container({databaseProvider.overrideWithValue(m_pool)});
    std::vector<std::optional<QByteArray>> seen;
    auto keep =
        container.listen(pharmacyLogoProvider, [&](const AsyncValue<std::optional<QByteArray>>& v) {
            // States without a value, such as loading, are skipped; an empty logo is a value and
            // is recorded as nullopt.
            if (v.hasValue())
                seen.push_back(v.value());
        });
    settleUntil([&] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::nullopt);

    const PharmacyLogoRepository& repository = container.read(pharmacyLogoRepositoryProvider);
    const QByteArray picture = encoded({300, 300}, "JPEG");
    await(repository.save(owner, picture));
    settleUntil([&] { return seen.size() == 2; });
    ASSERT_EQ(seen.size(), 2u);
    ASSERT_TRUE(seen[1]);
    EXPECT_EQ(pngOf(*seen[1]).size(), QSize(256, 256));
    // The column holds text, and decoding it must give exactly the bytes the watcher received.
    const db::SqlValue stored =
        value("SELECT value FROM device_state WHERE id = ?", {PharmacyLogoRepository::kKey});
    ASSERT_TRUE(std::holds_alternative<QString>(stored));
    EXPECT_EQ(QByteArray::fromBase64(std::get<QString>(stored).toLatin1()), *seen[1]);

    // The same picture again stores the same text: watchers see no change.
    await(repository.save(owner, picture));
    QCoreApplication::processEvents();
    // Waits for a third value that must not come, so a passing run spends the full ten seconds
    // here.
    settleUntil([&] { return seen.size() > 2; });
    EXPECT_EQ(seen.size(), 2u);

    // A text file is refused and the logo stays.
    EXPECT_THROW(await(repository.save(owner, "not a picture at all\n")), LogoFailure);
    EXPECT_EQ(value("SELECT value FROM device_state WHERE id = ?", {PharmacyLogoRepository::kKey}),
              stored);

    await(repository.clear(owner));
    // The third value is the cleared logo, which also shows that the refused save sent nothing to
    // the watcher.
    settleUntil([&] { return seen.size() == 3; });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], std::nullopt);
}

TEST_F(PharmacyLogoTest, ATextThatIsNotBase64ReadsAsNoLogo) {
    await(m_pool->write([](db::Connection& c) {
        c.exec(
            "INSERT INTO device_state (id, value, updated_at) VALUES (?, ?, "
            "'2026-01-01T00:00:00.000Z')",
            {PharmacyLogoRepository::kKey, QStringLiteral("شعار!*")});
    }));
    auto watched = PharmacyLogoRepository(m_pool, m_clock).watch();
    // The outer optional tells whether the watch has reported at all, the inner one whether there
    // is a logo. The wait is for the first, and the last check is on the second.
    settleUntil([&] { return watched->latest().has_value(); });
    ASSERT_TRUE(watched->latest());
    EXPECT_EQ(*watched->latest(), std::nullopt);
}

}  // namespace
}  // namespace velora
