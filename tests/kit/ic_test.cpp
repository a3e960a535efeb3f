/*
 * Checks the icon drawings as SVG text and as rendered pixels, then the Ic widget's colour, size
 * and shared document cache. The pixel checks use the support header's coverage() for how much is
 * painted and strongest() for the stroke colour. The cache and the display scale are reached
 * through static calls and outlast a single test, so tests compare differences or put the value
 * back.
 */
#include <QHBoxLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include "kit/icon/ic.h"
#include "kit/theme/ambient_text_color.h"
#include "kit/theme/display_scale.h"
#include "kit_test_support.h"

namespace velora {
namespace {

TEST(PosIcon, TheSetHasFiftyFourNamedDrawings) {
    EXPECT_EQ(kPosIconCount, 54);
    EXPECT_EQ(toString(PosIcon::search), QStringLiteral("PosIcon.search"));
    EXPECT_EQ(toString(PosIcon::flashlight), QStringLiteral("PosIcon.flashlight"));
    EXPECT_EQ(posIconName(PosIcon::eyeOff), QStringLiteral("eyeOff"));
    QStringList names;
    for (int i = 0; i < kPosIconCount; ++i) {
        const auto icon = static_cast<PosIcon>(i);
        names << posIconName(icon);
        EXPECT_FALSE(Ic::bodyFor(icon).isEmpty()) << names.last().toStdString();
        // Every drawing shows something and stays inside its box.
        const QImage image = Ic::pixmap(icon, 48, Qt::black).toImage();
        const double c = kit_test::coverage(image);
        // For a 48 by 48 image of 2304 pixels, the two bounds allow from 47 to 1612 painted
        // pixels: neither blank nor nearly filled.
        EXPECT_GT(c, 0.02) << names.last().toStdString();
        EXPECT_LT(c, 0.7) << names.last().toStdString();
    }
    // Two drawings sharing a name would shrink the list below 54.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), kPosIconCount);
}

TEST(PosIcon, DocumentsHaveTheCommonLineStyle) {
    EXPECT_EQ(Ic::bodyFor(PosIcon::search),
              QByteArray(R"(<circle cx="11" cy="11" r="7"/><path d="m20 20-3.5-3.5"/>)"));
    EXPECT_EQ(Ic::bodyFor(PosIcon::chevD), QByteArray(R"(<path d="m6 9 6 6 6-6"/>)"));
    const QByteArray doc = Ic::documentFor(PosIcon::plus);
    EXPECT_EQ(doc, QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" )"
                              R"(fill="none" stroke="#000000" stroke-width="1.8" )"
                              R"(stroke-linecap="round" stroke-linejoin="round">)"
                              R"(<path d="M12 5v14M5 12h14"/></svg>)"));
}

TEST(Ic, SharesOneDocumentAcrossSizesAndColours) {
    // Loads the document first, so `before` already includes it and any growth must come from the
    // calls that follow. The count itself depends on which icons earlier tests used.
    Ic::documentFor(PosIcon::truck);
    const int before = Ic::cachedDocumentCount();
    Ic::pixmap(PosIcon::truck, 16, Qt::red);
    Ic::pixmap(PosIcon::truck, 40, Qt::blue);
    Ic::documentFor(PosIcon::truck);
    EXPECT_EQ(Ic::cachedDocumentCount(), before);
}

TEST(Ic, TakesTheGivenOrTheAmbientTextColour) {
    QWidget host;
    auto* run = new QWidget(&host);
    auto* inMuted = new Ic(PosIcon::bell, 24, std::nullopt, run);
    // Set on the grandparent after the icon was built, so the icon has to find the colour through
    // `run` and may not freeze it at construction.
    setAmbientTextColor(&host, QColor(0x6B7B8A));
    Ic plain(PosIcon::bell, 24);
    Ic given(PosIcon::bell, 24, QColor(0x0087B7));

    EXPECT_EQ(inMuted->effectiveColor(), QColor(0x6B7B8A));
    // With neither a given colour nor a parent to inherit from, the default text colour applies.
    EXPECT_EQ(plain.effectiveColor(), QColor(0x1A2733));
    EXPECT_EQ(kit_test::strongest(kit_test::render(*inMuted)).rgb(), QColor(0x6B7B8A).rgb());
    EXPECT_EQ(kit_test::strongest(kit_test::render(plain)).rgb(), QColor(0x1A2733).rgb());
    EXPECT_EQ(kit_test::strongest(kit_test::render(given)).rgb(), QColor(0x0087B7).rgb());
}

TEST(Ic, AMissingDrawingTakesItsSpaceAndDrawsNothing) {
    // Valid values run from 0 to 53, so this one, 57, names no drawing.
    const auto missing = static_cast<PosIcon>(kPosIconCount + 3);
    EXPECT_TRUE(Ic::bodyFor(missing).isEmpty());
    Ic icon(missing, 20);
    EXPECT_EQ(icon.sizeHint(), QSize(20, 20));
    EXPECT_EQ(kit_test::coverage(kit_test::render(icon)), 0);
}

TEST(Ic, SizeFollowsTheDisplayScale) {
    Ic icon(PosIcon::cart, 24);
    EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
    DisplayScale::setPercent(125);
    EXPECT_EQ(icon.sizeHint(), QSize(30, 30));
    DisplayScale::setPercent(110);
    // 24 × 1.10 is 26.4, which gives 26 whole pixels.
    EXPECT_EQ(icon.sizeHint(), QSize(26, 26));
    // The scale is shared by the whole process; left at 110, it would change the sizes later tests
    // measure.
    DisplayScale::setPercent(100);
}

}  // namespace
}  // namespace velora
