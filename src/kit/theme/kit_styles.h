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
// below), the content `padding` in from each side, an optional icon of
// `iconSide` `gap` before the label. Filled with the tone's base and written
// in its `on`, or `outlined`: a surface with a hairline, ink2 turning to the
// tone as the pointer comes.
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

    TextStyle label() const { return AppText::sans(textSize).withWeight(weight); }
    QColor fill(bool enabled) const {
        if (!enabled)
            return T::line;
        return outlined ? Roles::surface.base : tone.base;
    }
    QColor ink(bool enabled, qreal hover) const {
        if (!enabled)
            return T::muted;
        return outlined ? T::mix(T::ink2, tone.base, hover) : tone.on;
    }
    // None (transparent) unless outlined.
    QColor border(bool enabled, qreal hover) const {
        if (!outlined)
            return Roles::none();
        return enabled ? T::mix(T::line, tone.base, hover) : T::line;
    }

    // The dialogs' footer buttons.
    static const ButtonStyle modalBrand;
    static const ButtonStyle modalGhost;
    static const ButtonStyle modalDanger;
    static const ButtonStyle modalWarn;
    // The pages' buttons (their height follows the label).
    static const ButtonStyle pageBrand;
    static const ButtonStyle pageGhost;
    static const ButtonStyle pageWarn;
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

    static const NoteStyle modalInfo;
    static const NoteStyle modalWarn;
    static const NoteStyle modalDanger;
    static const NoteStyle authInfo;
    static const NoteStyle authError;
    static const NoteStyle authOk;
    static const NoteStyle settingInfo;
    static const NoteStyle settingWarn;
    // The product editor's notes: no icon, the body ink on a tint.
    static const NoteStyle editorWarn;
    static const NoteStyle editorInfo;
};

// A one-line box that holds a value: `height` high, content `padH` in, an
// icon of `iconSide` `gap` from the text; `fill` and `border` at rest, the
// focused ones when it has the focus (a ring `ring` wide around it then).
struct FieldStyle {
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

    // The pages' search field.
    static const FieldStyle pageSearch;
    // A value that may not be changed here (settings).
    static const FieldStyle locked;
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

    // A product in the sale's picker list.
    static const RowStyle pickerProduct;
};

}  // namespace velora
