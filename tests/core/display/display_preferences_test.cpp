/*
 * Runs stored setting values through the normalisers and checks what each makes of them. The
 * stored side is a QVariant that may be missing, text, a number or a bool, and whatever is not
 * recognised falls back to a default: 100 for the scale, full for the sell mode, false for the
 * tender pad.
 */
#include <gtest/gtest.h>

#include "core/display/display_preferences.h"

namespace velora {
namespace {

TEST(DisplayPreferences, DisplayScale) {
    // Text is trimmed before it is read. 115 is a number but no accepted scale, and 110.0 is
    // refused for its type although the number would match.
    const std::pair<QVariant, int> cases[] = {
        {QVariant(), 100},
        {QStringLiteral(" 110 "), 110},
        {QStringLiteral("125"), 125},
        {QStringLiteral("115"), 100},
        {QStringLiteral("abc"), 100},
        {QString(), 100},
        {110, 110},
        {qlonglong(125), 125},
        {150, 100},
        {110.0, 100},
        {true, 100},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(normaliseDisplayScale(stored), expected) << stored.toString().toStdString();
    }
}

TEST(DisplayPreferences, SellMode) {
    EXPECT_EQ(normaliseSellMode(QVariant()), SellMode::full);
    EXPECT_EQ(normaliseSellMode(QStringLiteral("  simple ")), SellMode::simple);
    // Case matters, so this falls back to full.
    EXPECT_EQ(normaliseSellMode(QStringLiteral("Simple")), SellMode::full);
    EXPECT_EQ(normaliseSellMode(QStringLiteral("full")), SellMode::full);
    EXPECT_EQ(normaliseSellMode(QStringLiteral("other")), SellMode::full);
    EXPECT_EQ(normaliseSellMode(1), SellMode::full);
    EXPECT_EQ(storedText(SellMode::simple), QStringLiteral("simple"));
    EXPECT_EQ(label(SellMode::full), QStringLiteral("كاملة"));
    EXPECT_EQ(label(SellMode::simple), QStringLiteral("مبسّطة"));
}

TEST(DisplayPreferences, ShowTenderPad) {
    // An integer other than zero counts as true, as 2 shows, but a double does not, even at 1.0.
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), false},
        {QStringLiteral("1"), true},
        {QStringLiteral(" true "), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("false"), false},
        {QStringLiteral("TRUE"), false},
        {QStringLiteral("yes"), false},
        {2, true},
        {0, false},
        {true, true},
        {false, false},
        {1.0, false},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(normaliseShowTenderPad(stored), expected) << stored.toString().toStdString();
    }
}

}  // namespace
}  // namespace velora
