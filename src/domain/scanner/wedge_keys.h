#pragma once

#include <QChar>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// One key event as the wedge listener sees it.
enum class WedgeKeyKind { down, repeat, up };

struct WedgeKeyEvent {
    WedgeKeyKind kind = WedgeKeyKind::down;
    int logicalKey = 0;          // a Qt::Key
    std::uint16_t physical = 0;  // USB HID usage of the keyboard page; 0 when unknown
    QString text;                // what the key types under the current layout
    bool control = false;        // a Control key is held
    // The key event's own time stamp in milliseconds (when the platform saw
    // the key, not when it is handled); 0 when the event carries none.
    std::uint64_t timestampMs = 0;
};

// Keys to characters for the wedge. Letters and digits come from the physical
// key whenever the layout types something else, so a scanner behind an Arabic
// layout still gives Latin capitals and digits.
namespace wedge_keys {

// HID usage of the right-bracket key: with Control it types the group
// separator of GS1 element strings.
inline constexpr std::uint16_t kRightBracket = 0x30;
inline constexpr QChar kGroupSeparator{char16_t(29)};

// The character the key gives the wedge, or none: the typed character when it
// is printable ASCII or the group separator; else Control with the right
// bracket gives the group separator; else the physical letter or digit.
std::optional<QChar> characterOf(const WedgeKeyEvent& event);

// Enter, numpad Enter and Tab end a burst.
bool isTerminator(const WedgeKeyEvent& event);

// A to Z give "A" to "Z" whatever the layout and shift; the top-row and
// keypad digits give "0" to "9"; minus and keypad subtract give "-"; period
// and keypad decimal give ".".
std::optional<QChar> fromPhysical(std::uint16_t usage);

// The HID usage of a PC keyboard scan code (set 1, as Windows reports it; the
// extended bit 0x100 marks keys none of the tables hold), or 0.
std::uint16_t usageOfSet1(std::uint32_t scanCode);
// The HID usage of the platform's native scan code: set 1 on Windows, the XKB
// key code (evdev + 8) on Linux; 0 elsewhere and for unknown codes.
std::uint16_t usageOfNativeScanCode(std::uint32_t nativeScanCode);

}  // namespace wedge_keys

}  // namespace velora
