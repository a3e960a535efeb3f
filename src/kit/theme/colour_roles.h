#pragma once

// Colours by what they are for, over the palette of T (which names them by
// hue). A screen asks for a role: the surface it stands on, the ink it writes
// with, the accent of its main action, and the success, danger, warning and
// information it reports (a view's Tone picks one, kit/theme/tone.h). Each role has a base, a soft
// fill behind it, a strong shade (ink on the soft fill, pressed looks) and the ink that reads on
// the base. Colours that one screen alone paints are named here too, by their
// use, so that no screen or kit part spells a colour itself
// (scripts/check-layers).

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

// White text (a role's `on`) reads on the bases of the danger, warning,
// success and filled accent roles at 4.5:1 or more, and on the accent's at
// 3:1 or more (its marks: borders, icons, focus; a white label stands on the
// filled accent).
struct Roles {
    static inline const ColourRole surface{T::white, T::soft, T::line, T::ink};
    static inline const ColourRole ink{T::ink, T::muted, T::ink2, T::white};
    static inline const ColourRole accent{T::brand, T::brandSoft, T::brandDeep, T::white};
    // The accent under white text: filled buttons, selected tabs, cells and
    // chips.
    static inline const ColourRole accentFill{T::brandFill, T::brandSoft, T::brandDeep, T::white};
    static inline const ColourRole danger{T::danger, T::dangerSoft, T::dangerDeep, T::white};
    static inline const ColourRole warn{T::orangeFill, T::orangeSoft, T::orangeDeep, T::white};
    static inline const ColourRole info{T::brand, T::hoverTint, T::brandDeep, T::white};
    static inline const ColourRole ok{T::greenFill, T::greenSoft, T::greenDeep, T::white};
    // Secondary marks: the muted grey on the soft neutral fill.
    static inline const ColourRole quiet{T::muted, T::soft, T::ink2, T::white};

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

    // The colours a person's avatar may be given, in turn (the second-person
    // approval's list).
    static inline const QList<QColor> personChoices{
        QColor(0x00, 0x87, 0xB7), QColor(0x0F, 0xA3, 0xA3), QColor(0x7A, 0x5C, 0xD0),
        QColor(0x0D, 0xBD, 0x2B), QColor(0xD9, 0xA4, 0x00)};
    // The edge of a warm panel (a second person's request, a locked
    // setting's explanation).
    static inline const QColor warnEdge{0xFB, 0xE2, 0xC6};
    // The edge of a stat card that needs attention.
    static inline const QColor warnCardEdge{0xFB, 0xD9, 0xBC};
    // A locked setting: the lock's badge, the explanation's ground and ink,
    // and its button's warm hairline.
    static inline const QColor lockedBadge{0xFB, 0xEE, 0xDF};
    static inline const QColor lockedWhyFill{0xFF, 0xFB, 0xF5};
    static inline const QColor lockedWhyInk{0x8A, 0x5A, 0x22};
    static inline const QColor lockedActionEdge{0xEF, 0xCB, 0xA0};
    // A setting row that a link or a search points at.
    static inline const QColor settingHighlight{0xFF, 0xFB, 0xF7};
    // A product with nothing in stock: its level's grey ink.
    static inline const QColor outOfStockInk{0x9A, 0xAA, 0xB8};
    // The stat strip's cells: caption, ok figures, the lines between cells
    // and rows, and the strip's shadow.
    static inline const QColor stripCaption{0x8A, 0x96, 0xA8};
    static inline const QColor stripOk{0x1F, 0x9D, 0x57};
    static inline const QColor stripLine{0xE6, 0xEA, 0xF0};
    static inline const QColor stripRowLine{0xEE, 0xF1, 0xF5};
    static inline const QColor stripShadow{0x14, 0x28, 0x46, 0x0F};
    // The bars of the Pareto chart.
    static inline const QColor paretoBar{0x5F, 0xD9, 0x7A};
    // The veil behind the date pickers.
    static inline const QColor pickerBarrier{0x10, 0x18, 0x28, 0x2A};
    // The filled accent a shade lighter: an inline button under the pointer.
    static inline const QColor accentHover = T::brandFillHover;
    // The product editor's own shades: its red and the red's pale edge, a
    // locked value's ink, the placeholder, the backdrop and scrim behind its
    // frame, the selection in its inputs, and the margin pill's low and good
    // grounds and low ink.
    static inline const QColor editorDanger{0xD9, 0x3A, 0x2B};
    static inline const QColor editorDangerEdge{0xF1, 0xCF, 0xCB};
    static inline const QColor editorLockedInk{0xB5, 0xC0, 0xC9};
    static inline const QColor editorPlaceholder{0x75, 0x75, 0x75};
    static inline const QColor editorBackdrop{0x0C, 0x20, 0x2C, 0x6B};
    static inline const QColor editorScrim{0x0C, 0x20, 0x2C, 0x66};
    static inline const QColor editorSelection{0xB3, 0xDC, 0xEB};
    static inline const QColor marginLowSoft{0xFE, 0xF0, 0xE6};
    static inline const QColor marginLowInk{0xC4, 0x62, 0x0F};
    static inline const QColor marginGoodSoft{0xE7, 0xF8, 0xEA};

    // The report pages: the medals of the first three ranks (gold, silver,
    // bronze), the cost part of a revenue split, and the page's pale ground
    // where a card shows an empty track or a cell without bills.
    static inline const QColor rankMedals[3] = {QColor(0xE0, 0xA4, 0x00), QColor(0x93, 0xA3, 0xAF),
                                                QColor(0xC1, 0x74, 0x3A)};
    static inline const QColor costShare{0x46, 0x59, 0x6B};
    static inline const QColor pageGround = T::page;
    // A ranked row's ground: white blended 7 % toward its medal (0..2).
    static QColor medalRow(int medal) { return T::mix(T::white, rankMedals[medal], 0.07); }
    // The heat map's ramp from quiet to busy (t in 0..1), in the brand's shades.
    static QColor heat(double t) { return T::mix(T::brandSoft, T::brandDeep, t); }

    // Translucent white on the brand's tiles, by strength.
    static QColor onAccentFaint() { return T::withAlpha(T::white, 0x29); }
    static QColor onAccentTile() { return T::withAlpha(T::white, 0x2E); }
    static QColor onAccentBadge() { return T::withAlpha(T::white, 0x38); }
    static QColor onAccentText() { return T::withAlpha(T::white, 0xD1); }
    // A dark veil for hovered close buttons on light bars.
    static QColor hoverVeil() { return T::withAlpha(T::black, 0x14); }
    // Nothing at all: no barrier, no fill.
    static QColor none() { return T::clearOf(T::black); }
    // The faint line along the top of a block of rows on a tinted panel.
    static QColor rowsRule() { return T::withAlpha(T::black, 0x17); }
    // The soft shadow under a switch's knob.
    static QColor knobShadow() { return T::withAlpha(T::black, 30); }
};

// A colour as a style sheet writes it: "#RRGGBB" (opaque colours only).
inline QString cssColour(const QColor& colour) {
    return colour.name(QColor::HexRgb).toUpper();
}

}  // namespace velora
