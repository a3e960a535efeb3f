/*
 * Checks how a key event becomes a scanner character or a terminator, even when the active
 * keyboard layout is Arabic. A native scan code is mapped to a physical key code, and characterOf
 * falls back on that code when the typed text is unusable. The tables share these codes: scan code
 * 0x1E gives 0x04, which gives 'A'.
 */
#include "domain/scanner/wedge_keys.h"

#include <qnamespace.h>

#include <gtest/gtest.h>

namespace velora {
namespace {

using wedge_keys::characterOf;

WedgeKeyEvent keyOf(const QString& text, std::uint16_t physical, bool control = false) {
    WedgeKeyEvent event;
    event.text = text;
    event.physical = physical;
    event.control = control;
    return event;
}

// Visible ASCII and character 29 pass as typed; other text gives way to the physical key. An
// Arabic letter on 0x04 becomes 'A', while a typed 'a' on the same key keeps its case. Space and
// character 127 give nothing, and key 0x30 without usable text gives character 29 just when
// control is held.
TEST(WedgeKeys, CharactersAsTypedOrFromThePhysicalKey) {
    const struct {
        const char* name;
        WedgeKeyEvent event;
        std::optional<QChar> expected;
    } cases[] = {
        {"ascii as typed, case kept", keyOf("a", 0x04), QChar(u'a')},
        {"shifted symbol as typed", keyOf("%", 0x22), QChar(u'%')},
        {"group separator typed", keyOf(QString(QChar(29)), 0x30, true), QChar(29)},
        {"arabic letter gives the key's capital", keyOf("ش", 0x04), QChar(u'A')},
        {"arabic digit gives the digit", keyOf("٣", 0x20), QChar(u'3')},
        {"keypad 0", keyOf("", 0x62), QChar(u'0')},
        {"keypad decimal", keyOf("", 0x63), QChar(u'.')},
        {"keypad minus", keyOf("", 0x56), QChar(u'-')},
        {"control and right bracket", keyOf("", 0x30, true), QChar(29)},
        {"right bracket alone", keyOf("ج", 0x30), std::nullopt},
        {"space", keyOf(" ", 0x2C), std::nullopt},
        {"delete character", keyOf(QString(QChar(127)), 0x4C), std::nullopt},
        {"no key", keyOf("", 0), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(characterOf(c.event), c.expected) << c.name;
}

// Windows reports set-1 scan codes; Linux XKB key codes are the same plus 8.
TEST(WedgeKeys, ScanCodesToPhysicalKeys) {
    const struct {
        std::uint32_t set1;
        std::uint16_t usage;
    } cases[] = {{0x02, 0x1E}, {0x0B, 0x27}, {0x0C, 0x2D}, {0x10, 0x14}, {0x1E, 0x04}, {0x2C, 0x1D},
                 {0x32, 0x10}, {0x1B, 0x30}, {0x34, 0x37}, {0x47, 0x5F}, {0x52, 0x62}, {0x53, 0x63},
                 {0x4A, 0x56}, {0x1C, 0},    {0x39, 0},    {0x11C, 0},   {0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(wedge_keys::usageOfSet1(c.set1), c.usage) << c.set1;
#if defined(Q_OS_LINUX)
        EXPECT_EQ(wedge_keys::usageOfNativeScanCode(c.set1 + 8), c.usage) << c.set1;
#endif
    }
    // On Linux this is below the offset of 8, so the answer has to be 0 rather than the result of
    // a wrapped subtraction.
    EXPECT_EQ(wedge_keys::usageOfNativeScanCode(3), 0);
}

TEST(WedgeKeys, TerminatorsAreEnterNumpadEnterAndTab) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Tab)}) {
        WedgeKeyEvent event;
        event.logicalKey = key;
        EXPECT_TRUE(wedge_keys::isTerminator(event)) << key;
    }
    // Qt reports Shift+Tab as Key_Backtab, a key of its own, so it does not count as Tab.
    for (const int key : {int(Qt::Key_Backtab), int(Qt::Key_Space), int(Qt::Key_Escape)}) {
        WedgeKeyEvent event;
        event.logicalKey = key;
        EXPECT_FALSE(wedge_keys::isTerminator(event)) << key;
    }
}

}  // namespace
}  // namespace velora
