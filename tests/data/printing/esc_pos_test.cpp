/*
 * Pins down the bytes of ESC/POS jobs, first against literal hex and then by decoding them again.
 * The EscPos builder is tested directly for band headers and clamped counts, PrinterService::job()
 * for copies, cutter and drawer pulse. sample() supplies the raster and config() the settings that
 * vary. The last test feeds damaged jobs to EscPosDecoder, since the decoded checks are worth no
 * more than its strictness.
 */
#include <gtest/gtest.h>

#include "data/printing/esc_pos.h"
#include "data/printing/printer_service.h"
#include "esc_pos_decoder.h"

namespace velora {
namespace {

// Sets one dot per row, 7 columns further on each time and wrapped at the width: with 16 columns
// the first four rows have dots at 0, 7, 14 and 5. Neighbouring rows differ, so a swapped or lost
// row changes the picture.
Raster sample(int width, int height) {
    Raster r = Raster::blank(width, height);
    for (int y = 0; y < height; ++y) {
        r.setDot((y * 7) % width, y, true);
    }
    return r;
}

PrinterConfig config(int copies, bool cut, bool kick) {
    PrinterConfig c;
    c.kind = PrinterKind::network;
    c.target = QStringLiteral("127.0.0.1");
    c.copies = copies;
    c.cut = cut;
    c.kickDrawerOnCash = kick;
    return c;
}

TEST(EscPosTest, TwoCopiesWithCutterAndKickByteForByte) {
    const Raster r = sample(16, 2);
    // 16 dots are 2 bytes per row and there are 2 rows; both counts are written low byte first.
    const QByteArray band = QByteArray::fromHex(
                                "1d763000"
                                "0200"
                                "0200") +
                            r.bytes();
    // The opening commands and the pulse come once, then band, feed and cut repeat for each copy.
    // fromHex() skips the space in the pulse.
    const QByteArray expected = QByteArray::fromHex(
                                    "1b40"
                                    "1b6101"
                                    "1b7000 1919") +
                                band +
                                QByteArray::fromHex(
                                    "1b4a5a"
                                    "1d564200") +
                                band +
                                QByteArray::fromHex(
                                    "1b4a5a"
                                    "1d564200");
    EXPECT_EQ(PrinterService::job(r, config(2, true, true), true).toHex(), expected.toHex());

    // Without a cutter the copy ends in ESC d 4. The pulse is absent because the call does not ask
    // for the drawer, although the config allows it.
    const QByteArray noCutter = QByteArray::fromHex(
                                    "1b40"
                                    "1b6101") +
                                band + QByteArray::fromHex("1b6404");
    EXPECT_EQ(PrinterService::job(r, config(1, false, true), false).toHex(), noCutter.toHex());
}

TEST(EscPosTest, BandHeadersOfA300RowReceipt) {
    const Raster r = sample(576, 300);
    const QByteArray bytes = EscPos().raster(r).done();
    // 300 rows split into 128 + 128 + 44, so there are three headers of 8 bytes, and 576 dots take
    // 72 bytes per row: 24 + 21600 = 21624.
    EXPECT_EQ(bytes.size(), 3 * 8 + 300 * 72);
    EXPECT_EQ(bytes.mid(0, 8).toHex(), QByteArray("1d76300048008000"));
    EXPECT_EQ(bytes.mid(8 + 128 * 72, 8).toHex(), QByteArray("1d76300048008000"));
    // The third band starts after two full ones, at 2 × 9224 = 18448; its 44 rows are 0x2c, and 72
    // bytes are 0x48.
    EXPECT_EQ(bytes.mid(2 * (8 + 128 * 72), 8).toHex(), QByteArray("1d76300048002c00"));
}

TEST(EscPosTest, CommandsClampTheirCounts) {
    // 300 becomes 255 and -2 becomes 0. In the pulse the first time has a lower limit of 1, so 0
    // becomes 1, and 999 becomes 255.
    EXPECT_EQ(EscPos().feedDots(300).feedLines(-2).kickDrawer(0, 999).done().toHex(),
              QByteArray("1b4aff1b64001b700001ff"));
}

TEST(EscPosTest, CopiesAndDrawerPulsePerJob) {
    struct Case {
        int copies;
        bool openDrawer;
        bool kickOnCash;
        int printed;
        bool kick;
    };
    // Copies are held between 1 and 3, so 0 and -4 print one and 7 prints three. The drawer opens
    // only when both the call and the config say so.
    const Case cases[] = {
        {0, false, true, 1, false}, {1, true, true, 1, true},   {2, true, true, 2, true},
        {3, true, false, 3, false}, {7, false, true, 3, false}, {-4, true, true, 1, true},
    };
    const Raster r = sample(384, 200);
    for (const Case& c : cases) {
        const auto job = testing::EscPosDecoder::decode(
            PrinterService::job(r, config(c.copies, true, c.kickOnCash), c.openDrawer));
        EXPECT_EQ(static_cast<int>(job.copies.size()), c.printed) << c.copies;
        EXPECT_EQ(job.kick, c.kick) << c.copies;
        for (const auto& copy : job.copies) {
            EXPECT_TRUE(copy.raster.sameImage(r));
            EXPECT_EQ(copy.bandRows, (std::vector<int>{128, 72}));
        }
    }
}

TEST(EscPosTest, DecoderAcceptsOnlyTheJobGrammar) {
    const Raster r = sample(16, 2);
    const QByteArray good = PrinterService::job(r, config(1, true, false), false);
    EXPECT_NO_THROW(testing::EscPosDecoder::decode(good));
    // Each entry breaks one rule of the grammar. In the last, mid(5) drops the opening commands,
    // and the pulse lacks a byte, so the band's first byte stands where the second time belongs.
    const QByteArray bad[] = {
        good.mid(2),                                              // no ESC @
        good.left(good.size() - 1),                               // cut short
        good + QByteArray::fromHex("1b40"),                       // a stray command
        QByteArray::fromHex("1b401b6101"),                        // no copy
        QByteArray::fromHex("1b401b61011b700019") + good.mid(5),  // short pulse
    };
    for (const QByteArray& b : bad) {
        EXPECT_THROW(testing::EscPosDecoder::decode(b), std::runtime_error) << b.toHex().data();
    }
}

}  // namespace
}  // namespace velora
