/*
 * Checks the rasters made from print blocks, mostly by measuring where the black dots fall.
 * render() wraps blocks in a document and draws it at one of two paper widths; ink(), inkRows()
 * and direct dot() reads then give positions to compare with figures worked out from the layout.
 * The later tests compare whole pictures: with the greyscale rendering, with what is decoded from
 * a printer job, and with stored golden images.
 */
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "data/printing/doc_rasteriser.h"
#include "data/printing/printer_service.h"
#include "data/printing/printer_test_page.h"
#include "esc_pos_decoder.h"
#include "sample_docs.h"
#include "support/test_dirs.h"

namespace velora {
namespace {

const DocRasteriser kRasteriser;

// Only 384 selects the 58 mm profile; another value gives 80 mm paper, so expected positions hold
// for 384 and 576 alone.
Raster render(std::vector<PrintBlock> blocks, int dots = 576) {
    PrintDoc doc{QStringLiteral("t"), std::move(blocks)};
    return kRasteriser.renderNow(doc, dots == 384 ? PaperProfile::mm58() : PaperProfile::mm80());
}

// Starts inside out, so the first dot sets all four edges through min and max. Without a dot,
// right stays at -1, which is what empty() tests. The edges are inclusive.
struct Box {
    int left = INT_MAX;
    int right = -1;
    int top = INT_MAX;
    int bottom = -1;
    bool empty() const { return right < 0; }
};

// The ink's bounding box within rows [from, to).
Box ink(const Raster& r, int from = 0, int to = INT_MAX) {
    Box b;
    // Clamping keeps dot() inside the raster, so the default end of INT_MAX means down to the last
    // row. The box keeps raster coordinates and is not relative to from.
    for (int y = std::max(from, 0); y < std::min(to, r.height()); ++y) {
        for (int x = 0; x < r.width(); ++x) {
            if (r.dot(x, y)) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
        }
    }
    return b;
}

// Asks ink() for one row at a time and lists the rows that hold a dot, so white rows between
// blocks show as jumps in the numbers.
std::vector<int> inkRows(const Raster& r) {
    std::vector<int> rows;
    for (int y = 0; y < r.height(); ++y) {
        if (!ink(r, y, y + 1).empty()) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST(DocRasteriserTest, FontSizesFollowThePaperWidth) {
    struct Case {
        PrintSize size;
        int narrow;
        int wide;
    };
    // The step lies between 400 and 401 dots, so the cases test both sides of it as well as the
    // two paper widths.
    const Case cases[] = {{PrintSize::fine, 17, 19},
                          {PrintSize::body, 21, 24},
                          {PrintSize::strong, 24, 27},
                          {PrintSize::title, 32, 38}};
    for (const Case& c : cases) {
        EXPECT_EQ(fontDots(c.size, 384), c.narrow);
        EXPECT_EQ(fontDots(c.size, 400), c.narrow);
        EXPECT_EQ(fontDots(c.size, 401), c.wide);
        EXPECT_EQ(fontDots(c.size, 576), c.wide);
    }
    EXPECT_EQ(toString(PrintSize::fine), QStringLiteral("PrintSize.fine"));
    EXPECT_EQ(toString(PrintAlign::center), QStringLiteral("PrintAlign.center"));
}

TEST(DocRasteriserTest, DirectionFollowsHebrewArabicAndThaanaLetters) {
    using D = DocRasteriser::Direction;
    EXPECT_EQ(DocRasteriser::directionOf(QStringLiteral("Zaromax 500")), D::leftToRight);
    // One Arabic letter is enough, even after a Latin start; digits and punctuation alone, as in
    // the last case, leave the text left to right.
    EXPECT_EQ(DocRasteriser::directionOf(QStringLiteral("B-1 شراب")), D::rightToLeft);
    EXPECT_EQ(DocRasteriser::directionOf(QStringLiteral("\u05D0")), D::rightToLeft);
    EXPECT_EQ(DocRasteriser::directionOf(QStringLiteral("\u0780")), D::rightToLeft);
    EXPECT_EQ(DocRasteriser::directionOf(QStringLiteral("1,234")), D::leftToRight);
}

TEST(DocRasteriserTest, RulesSitInTheirRowsAcrossThePrintableWidth) {
    for (const int dots : {576, 384}) {
        const Raster one = render({PrintRule{false}}, dots);
        EXPECT_EQ(one.width(), dots);
        // The 8 white rows below the rule and its own 5 are cut.
        EXPECT_EQ(one.height(), 5);
        const Box b = ink(one);
        // The margin is 8 dots on each side: on 576 dots the rule covers columns 8 to 567, which
        // is 560 dots.
        EXPECT_EQ(b.left, 8);
        EXPECT_EQ(b.right, dots - 9);
        EXPECT_EQ(b.top, 4);
        EXPECT_EQ(b.bottom, 4);
    }
    // A rule takes 10 rows, a heavy one 12.
    EXPECT_EQ(inkRows(render({PrintRule{false}, PrintRule{false}})), (std::vector<int>{4, 14}));
    // The heavy rule blackens rows 4 to 6 of its 12, so the line of the next rule falls at 12 + 4
    // = 16.
    EXPECT_EQ(inkRows(render({PrintRule{true}, PrintRule{false}})),
              (std::vector<int>{4, 5, 6, 16}));
    // The line sits 4 rows into its block, after the gap: 30 + 4 = 34.
    EXPECT_EQ(inkRows(render({PrintGap{30}, PrintRule{false}})), (std::vector<int>{34}));
}

TEST(DocRasteriserTest, GapsAloneGiveOneWhiteRowAndTrailingGapsAreCut) {
    const Raster gaps = render({PrintGap{40}, PrintGap{10}});
    // White rows at the end are cut back to the last ink, but a document without ink keeps one
    // row, so the raster is not empty.
    EXPECT_EQ(gaps.height(), 1);
    EXPECT_TRUE(ink(gaps).empty());
    EXPECT_EQ(render({PrintRule{false}, PrintGap{50}}).height(), 5);
}

TEST(DocRasteriserTest, BarcodeModulesAndPlacement) {
    // x0 is the left edge of the symbol with its quiet zone, centred on the paper. On 80 mm it is
    // (576 - 209 × 2) / 2 = 79, on 58 mm (384 - 209) / 2 = 87, rounded down.
    struct Case {
        int dots;
        int module;
        int x0;
    };
    // 189 modules + 20 of quiet zone: 560 / 209 = 2 on 80 mm, 368 / 209 = 1 on 58 mm.
    const Case cases[] = {{576, 2, 79}, {384, 1, 87}};
    const QString data = QStringLiteral("INV-T1-0001234");
    for (const Case& c : cases) {
        const Raster r = render({PrintBarcode{data}}, c.dots);
        // The bars are 70 rows high; stopping there keeps the text below out of the box.
        const Box bars = ink(r, 0, 70);
        EXPECT_EQ(bars.top, 0);
        EXPECT_EQ(bars.bottom, 69);
        // Ten modules of the quiet zone lie on the left: 79 + 20 = 99 on 80 mm, 87 + 10 = 97 on 58
        // mm.
        EXPECT_EQ(bars.left, c.x0 + 10 * c.module);
        // Module 188 is the last of 189, and its own width is added to reach its right edge: 79 +
        // 198 × 2 + 1 = 476 on 80 mm.
        EXPECT_EQ(bars.right, c.x0 + (188 + 10) * c.module + c.module - 1);
        // Every bar column is black from top to bottom; the start B pattern
        // 2 1 1 2 1 4 opens with a bar two modules wide.
        for (int x = bars.left; x < bars.left + 2 * c.module; ++x) {
            EXPECT_EQ(ink(r, 0, 70).top, 0);
            for (int y = 0; y < 70; ++y) {
                ASSERT_TRUE(r.dot(x, y)) << x << "," << y;
            }
        }
        // The second element of the start pattern is a space, so the column after the first bar is
        // white.
        EXPECT_FALSE(r.dot(bars.left + 2 * c.module, 0));
        // The text under it starts below the 4-dot gap.
        EXPECT_TRUE(ink(r, 70, 74).empty());
        EXPECT_FALSE(ink(r, 74).empty());
    }
}

TEST(DocRasteriserTest, BarcodeOfDataCode128CannotCarryAddsNothing) {
    const Raster plain = render({PrintRule{false}, PrintRule{true}});
    for (const QString& data :
         {QString(), QStringLiteral("فاتورة-1"), QStringLiteral("caf\u00e9")}) {
        // Comparing with the document that lacks the block shows that neither blank rows nor the
        // text under the bars remain.
        EXPECT_TRUE(
            render({PrintRule{false}, PrintBarcode{data}, PrintRule{true}}).sameImage(plain))
            << data.toStdString();
    }
}

TEST(DocRasteriserTest, TextHugsItsStartEdge) {
    for (const int dots : {576, 384}) {
        const Box latin = ink(render({PrintText{QStringLiteral("Latin text"), PrintAlign::start,
                                                PrintSize::body, false, true}},
                                     dots));
        // The start edge is the left margin for Latin and the right one for Arabic. Ink must not
        // cross the margin, but may begin a few dots inside it, because glyphs carry some blank
        // space at their sides.
        EXPECT_GE(latin.left, 8);
        EXPECT_LE(latin.left, 11);
        EXPECT_LT(latin.right, dots / 2);

        const Box arabic = ink(render({PrintText{QStringLiteral("نص عربي"), PrintAlign::start,
                                                 PrintSize::body, false, false}},
                                      dots));
        EXPECT_LE(arabic.right, dots - 9);
        EXPECT_GE(arabic.right, dots - 13);
        EXPECT_GT(arabic.left, dots / 2);

        const Box centred = ink(render(
            {PrintText{QStringLiteral("وسط"), PrintAlign::center, PrintSize::title, true, false}},
            dots));
        // The middle of the ink is compared with the middle of the paper, 288 or 192, again with a
        // little room for glyph side space.
        EXPECT_NEAR((centred.left + centred.right) / 2.0, dots / 2.0, 3);
    }
}

TEST(DocRasteriserTest, PairPutsLabelRightAndValueLeft) {
    const Raster r = render(
        {PrintPair{QStringLiteral("الإجمالي"), QStringLiteral("98,750"), PrintSize::body, true}});
    const Box all = ink(r);
    EXPECT_GE(all.left, 8);
    EXPECT_LE(all.left, 11);
    EXPECT_LE(all.right, 567);
    EXPECT_GE(all.right, 563);
    // Nothing in the middle of the row.
    for (int y = 0; y < r.height(); ++y) {
        // Ink near both margins and none in columns 200 to 375 means that the two texts stand
        // apart at opposite edges.
        for (int x = 200; x < 376; ++x) {
            EXPECT_FALSE(r.dot(x, y));
        }
    }
}

TEST(DocRasteriserTest, SignatureLineRunsFromTheLeftMarginWhenThereIsRoom) {
    // Returns the length of the longest horizontal run of black dots and puts its row in the
    // second argument. The signature line is far longer than a stroke of a letter, so this finds
    // it without knowing the row.
    auto longestRun = [](const Raster& r, int& row) {
        int best = 0;
        for (int y = 0; y < r.height(); ++y) {
            int run = 0;
            for (int x = 0; x < r.width(); ++x) {
                // The count restarts at a white dot and with each row, so a run does not carry
                // over from one row to the next.
                run = r.dot(x, y) ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    row = y;
                }
            }
        }
        return best;
    };
    int row = 0;
    const Raster r = render({PrintSignature{QStringLiteral("توقيع المستلم")}});
    const int line = longestRun(r, row);
    EXPECT_GT(line, 300);
    // Black at column 8 and white at column 7 places the start of the line exactly on the margin.
    EXPECT_TRUE(r.dot(8, row));
    EXPECT_FALSE(r.dot(7, row));

    QString caption;
    // The repeats are joined without spaces, which makes one word of 100 letters.
    for (int i = 0; i < 20; ++i) {
        caption += QStringLiteral("توقيع");
    }
    // A caption that fills its lines leaves no room for a line: the block is
    // the caption alone, as a paragraph of the same face would print it.
    const Raster crowded = render({PrintSignature{caption}});
    EXPECT_TRUE(crowded.sameImage(
        render({PrintText{caption, PrintAlign::start, PrintSize::body, false, false}})));
}

TEST(DocRasteriserTest, GreyscaleIsThreeTimesTheRaster) {
    const PrintDoc doc = printerTestPage(QTime(9, 5));
    const Raster r = kRasteriser.renderNow(doc, PaperProfile::mm80());
    const GreyscaleImage g = kRasteriser.renderGreyscaleNow(doc, PaperProfile::mm80());
    EXPECT_EQ(g.width(), 3 * 576);
    // The width is exact, 3 × 576 = 1728; the height may be off by 4 rows, little more than one
    // raster row.
    EXPECT_NEAR(g.height(), 3 * r.height(), 4);
}

TEST(DocRasteriserTest, PrintedJobCarriesTheRasterBitForBit) {
    const PrintDoc doc = testing::arabicReceipt(12);
    const Raster r = kRasteriser.renderNow(doc, PaperProfile::mm80());
    PrinterConfig config;
    // The cutter setting is left at its default, which the check on copy.cut below relies on.
    config.copies = 2;
    const auto job = testing::EscPosDecoder::decode(PrinterService::job(r, config, false));
    ASSERT_EQ(job.copies.size(), 2u);
    for (const auto& copy : job.copies) {
        EXPECT_TRUE(copy.raster.sameImage(r));
        EXPECT_TRUE(copy.cut);
    }
}

// Format_Mono packs eight dots to a byte with the leftmost in the highest bit, like the raster, so
// rows can be copied without touching their bits. They go one by one because QImage pads its lines
// to four bytes.
QImage imageOf(const Raster& r) {
    QImage image(r.width(), r.height(), QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    for (int y = 0; y < r.height(); ++y) {
        std::memcpy(image.scanLine(y), r.data() + y * r.bytesPerRow(), r.bytesPerRow());
    }
    return image;
}

// Compares with the stored picture; VELORA_UPDATE_GOLDENS=1 stores the new
// one instead. Both are written under the build folder for a person to look
// at.
void expectGolden(const Raster& r, const QString& name) {
    const QImage actual = imageOf(r);
    const QString shots = velora::testing::testBuildDir() + QStringLiteral("/screens/printing");
    QDir().mkpath(shots);
    // Saved before the comparison, so a failed test leaves its picture to look at.
    actual.save(shots + QLatin1Char('/') + name);
    const QString golden = velora::testing::testSourceDir() + QStringLiteral("/golden/") + name;
    // Only the presence of the variable counts, so a value of 0 also stores the picture.
    if (qEnvironmentVariableIsSet("VELORA_UPDATE_GOLDENS")) {
        QDir().mkpath(velora::testing::testSourceDir() + QStringLiteral("/golden"));
        ASSERT_TRUE(actual.save(golden));
        return;
    }
    // A missing or unreadable file gives a null image; the assertion then leaves the function
    // before the comparison.
    const QImage expected(golden);
    ASSERT_FALSE(expected.isNull()) << "missing " << golden.toStdString();
    EXPECT_EQ(expected.size(), actual.size()) << name.toStdString();
    // A loaded PNG may come back in another pixel format, so both sides are converted to compare
    // colours and not storage.
    EXPECT_TRUE(expected.convertToFormat(QImage::Format_RGB32) ==
                actual.convertToFormat(QImage::Format_RGB32))
        << name.toStdString() << " differs from its golden picture";
}

TEST(DocRasteriserGoldenTest, TestPageAndReceipt) {
    // The time is fixed because a page made from the clock would differ from its golden picture on
    // the next run.
    const PrintDoc page = printerTestPage(QTime(9, 5));
    expectGolden(kRasteriser.renderNow(page, PaperProfile::mm80()),
                 QStringLiteral("test-page-80mm.png"));
    expectGolden(kRasteriser.renderNow(page, PaperProfile::mm58()),
                 QStringLiteral("test-page-58mm.png"));
    expectGolden(kRasteriser.renderNow(testing::arabicReceipt(8), PaperProfile::mm80()),
                 QStringLiteral("receipt-80mm.png"));
}

}  // namespace
}  // namespace velora
