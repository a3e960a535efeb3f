#pragma once

// Colours by what they are for, over the palette of T (which names them by
// hue). A screen asks for a role: the surface it stands on, the ink it writes
// with, the accent of its main action, and the danger, warning and
// information it reports. Each role has a base, a soft fill behind it, a
// strong shade (ink on the soft fill, pressed looks) and the ink that reads on
// the base. Colours that one screen alone paints are named here too, by their
// use, so that no feature spells a colour itself (scripts/check-layers).

#include "kit/theme/tokens.h"

#include <QColor>
#include <QList>
#include <QString>

namespace velora {

struct ColourRole {
    QColor base;
    QColor soft;
    QColor strong;
    QColor on;
};

struct Roles {
    static inline const ColourRole surface{T::white, T::soft, T::line, T::ink};
    static inline const ColourRole ink{T::ink, T::muted, T::ink2, T::white};
    static inline const ColourRole accent{T::brand, T::brandSoft, T::brandDeep, T::white};
    static inline const ColourRole danger{T::danger, T::dangerSoft, T::dangerDeep, T::white};
    static inline const ColourRole warn{T::orange, T::orangeSoft, T::orangeDeep, T::white};
    static inline const ColourRole info{T::brand, T::hoverTint, T::brandDeep, T::white};
    // What went right: a match, a gain, a saved state.
    static inline const ColourRole ok{T::greenDeep, T::greenSoft, T::greenDeep, T::white};

    // The mint that the brand's gradients start from (the launcher's avatar,
    // the day summary's edge).
    static inline const QColor accentMint{0xC7, 0xEA, 0xE4};
    // The main launcher tile's gradient, top to bottom.
    static inline const QColor accentTileTop{0x0A, 0x93, 0xC4};
    static inline const QColor accentTileBottom{0x04, 0x6E, 0x93};
    // Expiring stock in the notifications: an amber fill and its ink.
    static inline const QColor expiringSoft{0xFF, 0xF3, 0xE4};
    static inline const QColor expiringInk{0xB2, 0x6A, 0x00};
    // The role colour of a manager (the other roles take the palette's).
    static inline const QColor managerRole{0x7A, 0x5C, 0xD0};
    // A hovered table row: the faintest tint above white.
    static inline const QColor rowHover{0xFB, 0xFD, 0xFE};
    // The edge of a success banner.
    static inline const QColor successLine{0xBF, 0xEB, 0xC8};
    // A sheet's drag grip.
    static inline const QColor grip{0xD5, 0xDE, 0xE5};
    // The phone's sheet scrim.
    static inline const QColor phoneScrim{0x10, 0x20, 0x2C, 0x47};
    // A warm fill for reminders (rep bonuses, unpaid balances) under the warning ink.
    static inline const QColor reminderSoft{0xFF, 0xF4, 0xE3};
    // The pale green edge a hovered person takes on the lock screen.
    static inline const QColor unlockHover{0xB6, 0xE8, 0xBF};
    // The sell page's product cards: the warm ground of a product in the
    // bill, and the lighter red of stock that expires soon (its frame, the
    // top of its ground and its badge; expired stock takes the danger role).
    static inline const QColor cardInBill{0xFF, 0xFB, 0xF6};
    static inline const QColor expirySoonLine{0xE8, 0x6A, 0x5B};
    static inline const QColor expirySoonSoft{0xFF, 0xF4, 0xF2};
    static inline const QColor expirySoonBadge{0xE4, 0x55, 0x3F};
    // The colours a category may be given, in the order they are offered.
    static inline const QList<QColor> categoryChoices{
        QColor(0x00, 0x87, 0xB7), QColor(0xF9, 0x83, 0x30), QColor(0x0D, 0xBD, 0x2B),
        QColor(0x7A, 0x5C, 0xD0), QColor(0xC0, 0x39, 0x2B), QColor(0x0F, 0xA3, 0xA3),
        QColor(0xD9, 0xA4, 0x00), QColor(0x6B, 0x7A, 0x88)};

    // Translucent white on the brand's tiles, by strength.
    static QColor onAccentFaint() { return T::withAlpha(T::white, 0x29); }
    static QColor onAccentTile() { return T::withAlpha(T::white, 0x2E); }
    static QColor onAccentBadge() { return T::withAlpha(T::white, 0x38); }
    static QColor onAccentText() { return T::withAlpha(T::white, 0xD1); }
    // A dark veil for hovered close buttons on light bars.
    static QColor hoverVeil() { return T::withAlpha(T::black, 0x14); }
    // Nothing at all: no barrier, no fill.
    static QColor none() { return T::clearOf(T::black); }
};

// A colour as a style sheet writes it: "#RRGGBB" (opaque colours only).
inline QString cssColour(const QColor& colour) {
    return colour.name(QColor::HexRgb).toUpper();
}

}  // namespace velora
