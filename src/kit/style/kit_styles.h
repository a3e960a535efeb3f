#pragma once

// The looks of the kit's buttons, notes, fields and rows as values: the
// geometry (logical pixels, put through dp() where they are used) and the
// colours (over the roles of colour_roles.h) of one family, under a name. A
// part is given a style and draws from it; a family's look is changed in one
// place.

#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/tokens.h"

#include <QColor>

#include <optional>

namespace velora {

// A button: a bar of `height` (0: the label's line and `padV` above and
// below; with no label, a square of `height`), the content `padding` in from
// each side, an optional icon of `iconSide` `gap` before the label. Filled
// with the tone's base and written in its `on`, or `outlined`: a surface with
// a hairline, ink2 turning to the tone as the pointer comes. The optional
// colours replace the tone's where a family has its own. Painted and laid out
// by ButtonFace (kit/controls/button_face.h).
struct ButtonStyle {
    qreal height = 42;
    qreal padV = 0;
    qreal padding = 18;
    qreal radius = 12;
    qreal iconSide = 16;
    qreal gap = 8;
    qreal textSize = 13.5;
    int weight = 700;
    ColourRole tone = Roles::accent;
    bool outlined = false;
    // Round ends: the radius is half the bar's height.
    bool pill = false;
    // The box lies this far inside the button's rectangle (half a hairline
    // puts its edge on whole pixels).
    qreal inset = 0;
    // The label's room is the width less twice this (below 0: `padding`).
    qreal labelPadding = -1;
    // An inert button (no action, or busy) greys out; false: it keeps its
    // rest look.
    bool dims = true;
    // The fill at rest, the one it turns to under the pointer, the one while
    // inert.
    std::optional<QColor> restFill = std::nullopt;
    std::optional<QColor> hoverFill = std::nullopt;
    std::optional<QColor> offFill = std::nullopt;
    // The ink of the icon and label: at rest, under the pointer, inert.
    std::optional<QColor> restInk = std::nullopt;
    std::optional<QColor> hoverInk = std::nullopt;
    std::optional<QColor> offInk = std::nullopt;
    // A lifted shadow in the fill's colour under an enabled, filled button
    // (`shadowBlur` 0: none).
    qreal shadowBlur = 0;
    int shadowAlpha = 0;
    qreal shadowY = 0;
    // The hairline's colours at rest and under the pointer, where the family
    // has its own (filled or outlined).
    std::optional<QColor> restBorder = std::nullopt;
    std::optional<QColor> hoverBorder = std::nullopt;
    // The icon and label stand at the start edge of the room, the label at
    // its natural width (centred when the content asks to spread); false:
    // the row is centred and the label cut to the room.
    bool atStart = false;
    // A label of an `atStart` row too long for its room is drawn smaller as a
    // whole (never larger) instead of being cut.
    bool shrinks = false;
    // The hairline lies inside the button's rectangle, whatever the inset.
    bool edgeInside = false;
    // Under the pointer an enabled button rises 1 px; pressing puts it back.
    bool lifts = false;
    // The colours turn at half the pointer's tween instead of blending.
    bool hoverSnaps = false;
    // The hairline's width in logical pixels (0: one device pixel).
    qreal edgeWidth = 0;
    // Enabled, the box runs from its fill at the top right corner to this
    // colour at the bottom left one (in either direction).
    std::optional<QColor> fillEnd = std::nullopt;
    // The box stands this far in from the button's sides, top and bottom:
    // room for a halo beside it and for the button's own shadow below it.
    // The size hints count it.
    qreal roomSide = 0;
    qreal roomTop = 0;
    qreal roomBottom = 0;
    // The button paints its lifted shadow itself, in its room (sinking a
    // pixel while pressed), and its container paints none.
    bool ownShadow = false;
    // Busy, the button keeps its enabled look, inert, and the spinner stands
    // alone in the middle of the box in the ink, in place of the label.
    bool busyLit = false;
    // The busy spinner's side and stroke (logical pixels; side 0: the
    // face's own).
    qreal spinnerSide = 0;
    qreal spinnerStroke = 2;
    // The change between the inert and the enabled look fades over this
    // many milliseconds (0: at once): the inert look, and the enabled one
    // over it at the tween's strength.
    int fadeMs = 0;

    TextStyle label() const { return AppText::sans(textSize).withWeight(weight); }
    qreal labelRoomPadding() const { return labelPadding < 0 ? padding : labelPadding; }
    QColor fill(bool enabled, qreal hover = 0) const {
        if (!enabled && dims)
            return offFill.value_or(T::line);
        const QColor rest = restFill.value_or(outlined ? Roles::surface.base : tone.base);
        return hoverFill ? T::mix(rest, *hoverFill, tween(hover)) : rest;
    }
    // `rest` stands in for the style's ink at rest (a button that sets its
    // own).
    QColor ink(bool enabled, qreal hover, std::optional<QColor> rest = std::nullopt) const {
        if (!enabled && dims)
            return offInk.value_or(T::muted);
        const QColor from = rest.value_or(restInk.value_or(outlined ? T::ink2 : tone.on));
        if (hoverInk)
            return T::mix(from, *hoverInk, tween(hover));
        return outlined ? T::mix(from, tone.base, tween(hover)) : from;
    }
    // None (transparent) unless outlined or given.
    QColor border(bool enabled, qreal hover) const {
        if (restBorder)
            return hoverBorder ? T::mix(*restBorder, *hoverBorder, tween(hover)) : *restBorder;
        if (!outlined)
            return Roles::none();
        return enabled ? T::mix(T::line, tone.base, tween(hover)) : T::line;
    }
    // The pointer's tween as the colours follow it.
    qreal tween(qreal hover) const {
        if (!hoverSnaps)
            return hover;
        return hover > 0.5 ? 1.0 : 0.0;
    }
};

// A tinted note: the icon (none when `iconSide` is 0) and the wrapped text in
// `ink` on `fill`, `padH` and `padV` in, a hairline of `border` when it is
// not transparent.
struct NoteStyle {
    qreal padH = 14;
    qreal padV = 12;
    qreal gap = 10;
    qreal iconSide = 17;
    qreal radius = 13;
    qreal textSize = 12.5;
    std::optional<int> weight = std::nullopt;
    std::optional<qreal> lineHeight = 1.55;
    QColor fill{};
    QColor ink{};
    QColor border = Roles::none();

    TextStyle text() const {
        TextStyle style = AppText::sans(textSize).withColor(ink);
        if (weight)
            style = style.withWeight(*weight);
        if (lineHeight)
            style = style.withLineHeight(*lineHeight);
        return style;
    }
};

// A box that holds a value: `height` high, content `padH` in, an icon of
// `iconSide` `gap` from the text; `fill` and `border` at rest, the focused
// ones with the focus, the error ones (when given) in error. The focus ring
// takes one of three forms. Painted by paintFieldBox and FieldBox
// (kit/controls/field_box.h).
struct FieldStyle {
    enum class Ring {
        // A halo `ring` wide around the box that grows and deepens with the
        // focus.
        grow,
        // A halo of the full width around the box whose colour deepens.
        band,
        // A line `ring` wide along the inside of the border (the colour's own
        // alpha, faded).
        inside,
    };

    qreal height = 40;
    qreal radius = 11;
    qreal padH = 12;
    qreal iconSide = 17;
    qreal gap = 9;
    qreal ring = 0;
    QColor fill{};
    QColor border{};
    QColor focusFill{};
    QColor focusBorder{};
    Ring ringForm = Ring::grow;
    QColor ringColour = T::brand;
    // The ring's alpha at full strength (grow and band).
    int ringAlpha = 0x1A;
    // In error (no error fill: the fill follows the focus).
    std::optional<QColor> errorFill = std::nullopt;
    QColor errorBorder{};
    // The border's width at rest and when focused or in error (pixels; the
    // editor's inputs put theirs through dp()).
    qreal borderWidth = 1;
    qreal strongBorderWidth = 1;
    // The room kept around the box for an outer ring (logical pixels).
    qreal inset = 0;
    // The least height of a FieldBox (0: none).
    qreal minHeight = 0;
};

// A tappable row of a list: at least `height` high, `radius` round, content
// `padH` in; `fill` and `border` turning to the hovered ones.
struct RowStyle {
    qreal height = 58;
    qreal radius = 12;
    qreal padH = 10;
    QColor fill{};
    QColor hoverFill{};
    QColor border{};
    QColor hoverBorder{};
    // A row whose item is already taken.
    QColor takenFill{};
    QColor takenBorder{};
};

// The styles by role: primary (the brand), ghost (outlined), danger, warn and
// ok, info and error, each in the geometry its place needs. A variant is
// named for its geometry: `Fit` (the label shrinks to fit and the button
// rises under the pointer), `Pill` and `Round` (fully rounded, 44 high; the
// phone's circle), `Compact` (smaller), `Large` (52 high), `Square`, `Fab`,
// `Framed` (a hairline around a note) and `Plain` (a note without an icon).
// Defined in kit_styles.cpp: read them at run time, never from another
// static's initialiser.
namespace st {

// Buttons of a dialog's footer: 42 high, the label cut to the room.
extern const ButtonStyle primaryButton;
extern const ButtonStyle ghostButton;
extern const ButtonStyle dangerButton;
extern const ButtonStyle warnButton;
// Buttons whose height follows the label, which shrinks to fit; they rise
// 1 px under the pointer (the pages' actions).
extern const ButtonStyle primaryButtonFit;
extern const ButtonStyle ghostButtonFit;
extern const ButtonStyle warnButtonFit;
// The same, fully rounded and 44 high.
extern const ButtonStyle primaryButtonPill;
extern const ButtonStyle ghostButtonPill;
extern const ButtonStyle warnButtonPill;
// The same on a phone: a 44 circle with the icon alone.
extern const ButtonStyle primaryButtonRound;
extern const ButtonStyle ghostButtonRound;
extern const ButtonStyle warnButtonRound;
// A 58 circle on a soft shadow (the phone pages' add button).
extern const ButtonStyle primaryButtonFab;
// A 46 square holding a white glyph.
extern const ButtonStyle primaryButtonSquare;
// 52 high, the label's room 12 in from each side (the product editor):
// the primary darkens a shade under the pointer; the outlined ones keep
// their look without an action, plain or in the editor's red.
extern const ButtonStyle primaryButtonLarge;
extern const ButtonStyle ghostButtonLarge;
extern const ButtonStyle dangerGhostButtonLarge;
// 32 high: a small pill in the brand (inside a note) and a small outlined
// button tinted with the brand under the pointer (a document's "PDF").
extern const ButtonStyle primaryButtonCompact;
extern const ButtonStyle ghostButtonCompact;
// A small white button with a warm hairline, filled warm under the pointer
// (a locked setting's explanation).
extern const ButtonStyle warnGhostButtonCompact;
// A 50 bar on the brand's gradient with its own shadow in the room below it,
// fading between grey and lit; busy, a white spinner alone on the lit bar
// (the sign-in frame's main action).
extern const ButtonStyle primaryButtonBar;
// Icons alone: a 32 square whose tint fades in under the icon (brand or
// warn), and a bare 30 icon that turns to the brand (a password's eye).
extern const ButtonStyle iconButton;
extern const ButtonStyle warnIconButton;
extern const ButtonStyle quietIconButton;

// Notes of a dialog body.
extern const NoteStyle infoNote;
extern const NoteStyle warnNote;
extern const NoteStyle errorNote;
// Smaller, with a heavier text (the sign-in frame).
extern const NoteStyle infoNoteCompact;
extern const NoteStyle errorNoteCompact;
extern const NoteStyle okNoteCompact;
// Larger, with a hairline in the tone (settings sections).
extern const NoteStyle infoNoteFramed;
extern const NoteStyle warnNoteFramed;
// No icon, the body ink on a tint (the product editor).
extern const NoteStyle warnNotePlain;
extern const NoteStyle infoNotePlain;

// The dialogs' text field and text area: a line of the brand inside the
// border while focused.
extern const FieldStyle textField;
// 46 high with a band of the brand around it while focused (the sign-in
// frame).
extern const FieldStyle textFieldLarge;
// A halo that grows around the box while focused (the product editor), and
// the sale price's heavier, rounder box.
extern const FieldStyle textFieldHalo;
extern const FieldStyle priceFieldHalo;
// The pages' search field.
extern const FieldStyle searchField;
// A value that may not be changed here (settings).
extern const FieldStyle lockedField;

// A product in the sale's picker list.
extern const RowStyle productRow;

}  // namespace st

}  // namespace velora
