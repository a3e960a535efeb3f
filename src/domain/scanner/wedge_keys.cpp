/*
 * Translates key events into the characters a barcode burst is built from. A native scan code is
 * first mapped to a HID usage through a set-1 table built at compile time; characterOf then
 * prefers the typed text and falls back to the character of that physical key. Usage 0 stands for
 * an unknown key throughout and yields no character.
 */
#include "domain/scanner/wedge_keys.h"

#include <qnamespace.h>
#include <QtGlobal>

#include <array>

namespace velora::wedge_keys {

namespace {

// Set-1 scan codes up to the keypad's decimal key, to HID usages.
constexpr std::size_t kSet1Size = 0x54;

constexpr std::array<std::uint16_t, kSet1Size> makeSet1() {
    // Zero-filled, so any scan code not assigned below reads as unknown.
    std::array<std::uint16_t, kSet1Size> table{};
    // Top-row 1..9, 0, minus.
    for (std::uint16_t i = 0; i < 9; ++i) {
        table[0x02 + i] = 0x1E + i;
    }
    table[0x0B] = 0x27;
    table[0x0C] = 0x2D;
    // Letter rows, by the letter each key carries on a US keyboard.
    constexpr const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr std::uint16_t starts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        for (std::uint16_t i = 0; rows[r][i] != '\0'; ++i) {
            // HID numbers letters alphabetically while scan codes follow the rows: Q, first in its
            // row, puts 0x04 + 16 = 0x14 at 0x10.
            table[starts[r] + i] = 0x04 + static_cast<std::uint16_t>(rows[r][i] - 'A');
        }
    }
    table[0x1B] = kRightBracket;
    table[0x34] = 0x37;  // period
    // Keypad: 7 8 9 - 4 5 6 + 1 2 3 0 .
    table[0x47] = 0x5F;
    table[0x48] = 0x60;
    table[0x49] = 0x61;
    table[0x4A] = 0x56;
    table[0x4B] = 0x5C;
    table[0x4C] = 0x5D;
    table[0x4D] = 0x5E;
    table[0x4F] = 0x59;
    table[0x50] = 0x5A;
    table[0x51] = 0x5B;
    table[0x52] = 0x62;
    table[0x53] = 0x63;
    return table;
}

constexpr std::array<std::uint16_t, kSet1Size> kSet1 = makeSet1();

// XKB key codes are the evdev codes plus 8; evdev numbers these keys as set 1.
constexpr std::uint32_t kXkbOffset = 8;

}  // namespace

std::uint16_t usageOfSet1(std::uint32_t scanCode) {
    // The bound also turns away codes with the extended bit, such as 0x11C, before they can index
    // past the table.
    return scanCode < kSet1Size ? kSet1[scanCode] : 0;
}

std::uint16_t usageOfNativeScanCode(std::uint32_t nativeScanCode) {
#if defined(Q_OS_WIN)
    return usageOfSet1(nativeScanCode);
#elif defined(Q_OS_LINUX)
    // The comparison keeps the unsigned subtraction from wrapping. Key code 24 becomes 16, or
    // 0x10, which is Q.
    return nativeScanCode >= kXkbOffset ? usageOfSet1(nativeScanCode - kXkbOffset) : 0;
#else
    Q_UNUSED(nativeScanCode);
    return 0;
#endif
}

std::optional<QChar> fromPhysical(std::uint16_t usage) {
    // Zero is left to the switch because its usage follows that of 9; the same arithmetic would
    // turn 0x27 into a colon.
    if (usage >= 0x1E && usage <= 0x26) {
        return QChar(char16_t(u'1' + (usage - 0x1E)));
    }
    if (usage >= 0x59 && usage <= 0x61) {
        return QChar(char16_t(u'1' + (usage - 0x59)));
    }
    switch (usage) {
        case 0x27:
        case 0x62:
            return QChar(u'0');
        case 0x2D:
        case 0x56:
            return QChar(u'-');
        case 0x37:
        case 0x63:
            return QChar(u'.');
        default:
            break;
    }
    if (usage >= 0x04 && usage <= 0x1D) {
        return QChar(char16_t(u'A' + (usage - 0x04)));
    }
    return std::nullopt;
}

std::optional<QChar> characterOf(const WedgeKeyEvent& event) {
    if (event.text.size() == 1) {
        const char16_t c = event.text.front().unicode();
        // The range starts at 33, so a space is not accepted. Accepted text keeps its case,
        // whereas the physical fallback gives capitals.
        if ((c >= 33 && c <= 126) || c == kGroupSeparator.unicode()) {
            return event.text.front();
        }
    }
    if (event.physical == kRightBracket) {
        if (event.control) {
            return kGroupSeparator;
        }
        return std::nullopt;
    }
    return fromPhysical(event.physical);
}

bool isTerminator(const WedgeKeyEvent& event) {
    return event.logicalKey == Qt::Key_Return || event.logicalKey == Qt::Key_Enter ||
           event.logicalKey == Qt::Key_Tab;
}

}  // namespace velora::wedge_keys
