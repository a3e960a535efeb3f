/*
 * Holds the actual numbers and colours behind the style names that the kit's widgets draw from.
 * Most are written out field by field; the page buttons and the editor's outlined buttons come
 * from two helper functions, so their shared geometry is set once. A field left out takes its
 * default from the struct, and colours left empty are worked out by the style's own fill(), ink()
 * and border(). Designated initialisers must follow the order in which the struct declares its
 * fields. The header has to stay included here, since its extern declarations give these constants
 * external linkage.
 */
#include "kit/style/kit_styles.h"

namespace velora::st {

// The dialogs' filled buttons stand on a lifted shadow of their colour.
const ButtonStyle primaryButton{
    .tone = Roles::accentFill, .inset = 0.5, .shadowBlur = 16, .shadowAlpha = 56, .shadowY = 6};
// With no colours of its own, the outline style falls back on the tone: the fill is the base
// surface, the ink goes from ink2 to the accent's base and the hairline from the line colour to
// the same base. shadowBlur stays 0, so it casts no shadow.
const ButtonStyle ghostButton{.tone = Roles::accent, .outlined = true, .inset = 0.5};
// Size and padding come from the defaults: 42 high, 18 in, radius 12. No hoverFill is given, so
// fill() returns the same colour under the pointer. The shadow's alpha of 56 out of 255 is about
// 22 %.
const ButtonStyle dangerButton{
    .tone = Roles::danger, .inset = 0.5, .shadowBlur = 16, .shadowAlpha = 56, .shadowY = 6};
// Icon and label use the tone's `on` ink at rest and under the pointer alike, as neither restInk
// nor hoverInk is set. Inert, the button turns to the line colour with muted ink, because dims
// keeps its default of true.
const ButtonStyle warnButton{
    .tone = Roles::warn, .inset = 0.5, .shadowBlur = 16, .shadowAlpha = 56, .shadowY = 6};

namespace {
// A page button of `tone`: its height follows the label, or `pill`: fully
// rounded and 44 high; `round`: the phone's 44 circle, which never rises.
ButtonStyle pageStyle(const ColourRole& tone, bool outlined, bool pill = false,
                      bool round = false) {
    return ButtonStyle{.height = pill || round ? 44.0 : 0.0,
                       .padV = 11,
                       .padding = 18,
                       .radius = 12,
                       .iconSide = 17,
                       .gap = 8,
                       .textSize = 14,
                       .tone = tone,
                       .outlined = outlined,
                       .pill = pill || round,
                       .atStart = true,
                       .shrinks = true,
                       .edgeInside = true,
                       .lifts = !round};
}
}  // namespace

// Filled and without a restBorder, so border() gives a transparent colour and no hairline shows.
const ButtonStyle primaryButtonFit = pageStyle(Roles::accentFill, false);
// The second argument is `outlined`. Three bools in a row are easy to swap without the compiler
// noticing, so check their order against pageStyle() when adding a variant.
const ButtonStyle ghostButtonFit = pageStyle(Roles::accent, true);
const ButtonStyle warnButtonFit = pageStyle(Roles::warn, false);
// Differs from primaryButtonFit only in its fixed height of 44 and its round ends; padding, text
// size and the rise under the pointer are shared.
const ButtonStyle primaryButtonPill = pageStyle(Roles::accentFill, false, true);
const ButtonStyle ghostButtonPill = pageStyle(Roles::accent, true, true);
const ButtonStyle warnButtonPill = pageStyle(Roles::warn, false, true);
// `pill` is passed as false, yet the result is still fully rounded, since pageStyle() derives it
// from `round`. Without a label the button is a square of its height, and a radius of 22 on a side
// of 44 makes it a circle.
const ButtonStyle primaryButtonRound = pageStyle(Roles::accentFill, false, false, true);
const ButtonStyle ghostButtonRound = pageStyle(Roles::accent, true, false, true);
const ButtonStyle warnButtonRound = pageStyle(Roles::warn, false, false, true);

// The gradient runs from the filled accent to its deep shade and starts a
// shade lighter under the pointer, where white still reads at 4.5:1 at both
// ends; the bar keeps the fields' halo inset at its sides and room for its
// shadow below.
const ButtonStyle primaryButtonBar{.height = 50,
                                   .padding = 20,
                                   .radius = 14,
                                   .textSize = 15,
                                   .weight = 800,
                                   .tone = Roles::accentFill,
                                   .labelPadding = 12,
                                   .restFill = Roles::accentFill.base,
                                   .hoverFill = Roles::accentHover,
                                   .offFill = Roles::surface.strong,
                                   .restInk = Roles::accentFill.on,
                                   .offInk = Roles::ink.soft,
                                   .shadowBlur = 10,
                                   .shadowAlpha = 0x47,
                                   .shadowY = 5,
                                   .fillEnd = Roles::accentFill.strong,
                                   .roomSide = 4,
                                   .roomTop = 2,
                                   .roomBottom = 14,
                                   .ownShadow = true,
                                   .busyLit = true,
                                   .spinnerSide = 20,
                                   .spinnerStroke = 2.4,
                                   .fadeMs = 150};

// The warm shades of the locked settings.
const ButtonStyle warnGhostButtonCompact{.height = 0,
                                         .padV = 9,
                                         .padding = 14,
                                         .radius = 10,
                                         .iconSide = 14,
                                         .gap = 7,
                                         .textSize = 12.5,
                                         .weight = 800,
                                         .dims = false,
                                         .restFill = T::white,
                                         .hoverFill = T::noteWarnInk,
                                         .restInk = T::noteWarnInk,
                                         .hoverInk = T::white,
                                         .restBorder = Roles::lockedActionEdge,
                                         .hoverBorder = T::noteWarnInk,
                                         .atStart = true,
                                         .edgeInside = true};

// Without a label the box is 58 by 58, and `pill` rounds it by 29 into a circle. dims stays true
// and offFill is unset, so an inert button turns to the line colour while offInk keeps its icon
// white. The shadow's alpha 0x61 is 97 out of 255, about 38 %.
const ButtonStyle primaryButtonFab{.height = 58,
                                   .iconSide = 26,
                                   .tone = Roles::accent,
                                   .pill = true,
                                   .offInk = T::white,
                                   .shadowBlur = 22,
                                   .shadowAlpha = 0x61,
                                   .shadowY = 8};
// The square keeps its look without an action.
const ButtonStyle primaryButtonSquare{
    .height = 46, .radius = 12, .iconSide = 18, .tone = Roles::accent, .dims = false};

// The primary darkens a shade under the pointer.
const ButtonStyle primaryButtonLarge{.height = 52,
                                     .padding = 42,
                                     .radius = 14,
                                     .iconSide = 18,
                                     .gap = 8,
                                     .textSize = 15.5,
                                     .weight = 800,
                                     .tone = Roles::accentFill,
                                     .labelPadding = 12,
                                     .restFill = T::brandFill,
                                     .hoverFill = T::brandFill.darker(108),
                                     .offFill = T::line,
                                     .restInk = T::white,
                                     .offInk = T::muted};

namespace {
// The editor's secondary: white on a hairline, the page's grey under the
// pointer; it keeps its look without an action.
ButtonStyle editorGhostStyle(const QColor& ink, const QColor& edge) {
    // hoverInk repeats the resting ink on purpose: left empty, an outlined button would blend its
    // ink toward the accent. restBorder without hoverBorder likewise holds the edge still.
    // hoverSnaps switches the fill once the tween passes 0.5, so 0.5 is still white and 0.6 is the
    // page's grey. The label's room is the width less 24, not less 40, because labelPadding
    // replaces the padding there.
    return ButtonStyle{.height = 52,
                       .padding = 20,
                       .radius = 14,
                       .iconSide = 18,
                       .gap = 8,
                       .textSize = 15,
                       .weight = 700,
                       .tone = Roles::accent,
                       .outlined = true,
                       .inset = 0.5,
                       .labelPadding = 12,
                       .dims = false,
                       .restFill = T::white,
                       .hoverFill = T::page,
                       .restInk = ink,
                       .hoverInk = ink,
                       .restBorder = edge,
                       .hoverSnaps = true,
                       .edgeWidth = 1};
}
}  // namespace

// Takes the body ink and the common hairline; geometry and hover behaviour are shared with the red
// variant through editorGhostStyle(), so a change there moves both.
const ButtonStyle ghostButtonLarge = editorGhostStyle(T::ink, T::line);
// The editor's own red and its pale edge.
const ButtonStyle dangerGhostButtonLarge =
    editorGhostStyle(Roles::editorDanger, Roles::editorDangerEdge);

// Fill, ink and border each have a hover colour, and hoverSnaps turns them together: a tween of
// 0.4 counts as 0 and 0.6 as 1. As dims is false and restBorder is set, fill(), ink() and border()
// give the same colours for an inert button as for an enabled one; only the hover value passed in
// makes a difference.
const ButtonStyle ghostButtonCompact{.height = 32,
                                     .padding = 10,
                                     .radius = 9,
                                     .iconSide = 14,
                                     .gap = 6,
                                     .textSize = 12.5,
                                     .weight = 800,
                                     .tone = Roles::accent,
                                     .outlined = true,
                                     .inset = 0.5,
                                     .dims = false,
                                     .restFill = T::white,
                                     .hoverFill = T::brandSoft,
                                     .restInk = T::ink,
                                     .hoverInk = T::brand,
                                     .restBorder = T::line,
                                     .hoverBorder = T::brand,
                                     .hoverSnaps = true,
                                     .edgeWidth = 1};

// The rounded ends have a radius of 16, half of 32, so the default radius has no effect. Inert, it
// does not go grey: the fill becomes the brand at alpha 0x80, 128 out of 255 or about half, and
// the ink stays white. hoverSnaps is off, so the hover fill blends in gradually.
const ButtonStyle primaryButtonCompact{.height = 32,
                                       .padding = 14,
                                       .iconSide = 15,
                                       .gap = 6,
                                       .textSize = 12.5,
                                       .tone = Roles::accentFill,
                                       .pill = true,
                                       .labelPadding = 10,
                                       .hoverFill = Roles::accentHover,
                                       .offFill = T::withAlpha(T::brand, 0x80),
                                       .offInk = T::white};
// The transparent restFill is needed, because a style that is not outlined would otherwise be
// filled with the accent. With no hoverFill the box stays clear under the pointer and only the ink
// changes.
const ButtonStyle quietIconButton{.height = 30,
                                  .radius = 8,
                                  .iconSide = 18,
                                  .dims = false,
                                  .restFill = Roles::none(),
                                  .restInk = T::muted,
                                  .hoverInk = T::brand};

// The resting fill is derived from the hover tint, so both must be changed together for the tint
// to fade in without passing through another colour. With dims off, an inert button keeps these
// colours too.
const ButtonStyle iconButton{.height = 32,
                             .radius = 9,
                             .iconSide = 17,
                             .tone = Roles::accent,
                             .dims = false,
                             .restFill = T::clearOf(T::hoverTint),
                             .hoverFill = T::hoverTint,
                             .restInk = T::muted,
                             .hoverInk = T::brand};
// Follows iconButton's geometry with the orange pair in place of the blend to the brand. As
// restFill, restInk and hoverInk are given and the style is not outlined, fill(), ink() and
// border() do not reach the tone.
const ButtonStyle warnIconButton{.height = 32,
                                 .radius = 9,
                                 .iconSide = 17,
                                 .tone = Roles::warn,
                                 .dims = false,
                                 .restFill = T::clearOf(T::orangeSoft),
                                 .hoverFill = T::orangeSoft,
                                 .restInk = T::muted,
                                 .hoverInk = T::orange};

// Padding, radius and text size are the struct's defaults. The border also stays at its
// transparent default, so the note has no hairline.
const NoteStyle infoNote{.fill = T::hoverTint, .ink = T::brandDeep};
const NoteStyle warnNote{.fill = T::orangeSoft, .ink = T::noteWarnInk};
// Fill and ink have to be named in each note: their defaults are empty QColors, which are invalid
// rather than a usable fallback.
const NoteStyle errorNote{.fill = T::noteDangerFill, .ink = T::noteDangerInk};

// text() applies a weight only when one is set, so the 600 here makes these notes heavier, while
// the dialog notes keep the weight that AppText::sans() gives.
const NoteStyle infoNoteCompact{.padH = 12,
                                .padV = 10,
                                .gap = 8,
                                .iconSide = 16,
                                .radius = 12,
                                .weight = 600,
                                .fill = T::hoverTint,
                                .ink = T::brandDeep};
// Same geometry as infoNoteCompact, written out again. Change the compact notes together, or a
// note that switches from one kind to another changes size as well as colour.
const NoteStyle errorNoteCompact{.padH = 12,
                                 .padV = 10,
                                 .gap = 8,
                                 .iconSide = 16,
                                 .radius = 12,
                                 .weight = 600,
                                 .fill = T::noteDangerFill,
                                 .ink = T::noteDangerInk};
// The success note of the compact set: only its green fill and ink differ from the two above.
const NoteStyle okNoteCompact{.padH = 12,
                              .padV = 10,
                              .gap = 8,
                              .iconSide = 16,
                              .radius = 12,
                              .weight = 600,
                              .fill = T::greenSoft,
                              .ink = T::greenDark};

// SettingNote::styleOf() returns this one for the accent tone, and its background(), border() and
// ink() read their colours from here, so a change also reaches the code that calls those.
const NoteStyle infoNoteFramed{.padH = 16,
                               .padV = 14,
                               .gap = 11,
                               .iconSide = 18,
                               .radius = 14,
                               .fill = T::hoverTint,
                               .ink = T::brandDeep,
                               .border = Roles::accentMint};
// SettingNote uses this for the tones other than accent. Its geometry matches infoNoteFramed,
// while its ink is a deeper orange than its border and differs from warnNote's ink.
const NoteStyle warnNoteFramed{.padH = 16,
                               .padV = 14,
                               .gap = 11,
                               .iconSide = 18,
                               .radius = 14,
                               .fill = T::orangeSoft,
                               .ink = T::orangeDeep,
                               .border = T::orange};

// The tints and the body ink.
const NoteStyle warnNotePlain{.padH = 12,
                              .padV = 10,
                              .gap = 10,
                              .iconSide = 0,
                              .radius = 12,
                              .lineHeight = std::nullopt,
                              .fill = T::orangeSoft,
                              .ink = T::ink2};
// lineHeight is cleared explicitly, since leaving the field out would bring back the default of
// 1.55. With std::nullopt, text() skips withLineHeight() and the font's style decides. An iconSide
// of 0 means no icon.
const NoteStyle infoNotePlain{.padH = 12,
                              .padV = 10,
                              .gap = 10,
                              .iconSide = 0,
                              .radius = 12,
                              .lineHeight = std::nullopt,
                              .fill = T::brandSoft,
                              .ink = T::ink2};

// The ring grows into the room kept around the box.
const FieldStyle searchField{.height = 40,
                             .radius = 11,
                             .padH = 12,
                             .iconSide = 17,
                             .gap = 9,
                             .ring = 4,
                             .fill = T::page,
                             .border = T::line,
                             .focusFill = T::white,
                             .focusBorder = T::brand,
                             .inset = 4};
// The focused fill and border equal the resting ones and `ring` stays 0, so focus changes nothing
// in the look. With no outer ring, no inset is needed either.
const FieldStyle lockedField{.height = 40,
                             .radius = 11,
                             .padH = 12,
                             .iconSide = 14,
                             .gap = 7,
                             .fill = T::soft,
                             .border = T::line,
                             .focusFill = T::soft,
                             .focusBorder = T::line};

// The focus line runs inside the border, so unlike the fields with a halo this one needs no inset.
// The ring takes its strength from ringColour's own alpha, and ringAlpha does not count in this
// form. In error the fill changes as well as the border, because errorFill is given.
const FieldStyle textField{.height = 40,
                           .radius = 12,
                           .padH = 11,
                           .iconSide = 15,
                           .gap = 8,
                           .ring = 4,
                           .fill = T::page,
                           .border = T::line,
                           .focusFill = T::white,
                           .focusBorder = T::brand,
                           .ringForm = FieldStyle::Ring::inside,
                           .ringColour = T::fieldFocusRing,
                           .errorFill = T::fieldErrorFill,
                           .errorBorder = T::fieldErrorBorder,
                           .minHeight = 40};
// The inset of 4 matches the ring of 4: with less room the band would reach past the widget's edge
// and be cut. ringAlpha 0x2E is 46 out of 255, about 18 %, against the default's 10 %. The border
// goes from 1 to 1.5 when focused or in error, and without an errorFill the fill in error still
// follows the focus.
const FieldStyle textFieldLarge{.height = 46,
                                .radius = 12,
                                .padH = 13,
                                .iconSide = 17,
                                .gap = 9,
                                .ring = 4,
                                .fill = T::page,
                                .border = T::line,
                                .focusFill = T::white,
                                .focusBorder = T::brand,
                                .ringForm = FieldStyle::Ring::band,
                                .ringColour = T::brand,
                                .ringAlpha = 0x2E,
                                .errorBorder = T::orange,
                                .strongBorderWidth = 1.5,
                                .inset = 4};
// The sale price has a heavier, rounder box.
const FieldStyle textFieldHalo{.radius = 12,
                               .padH = 14,
                               .ring = 4,
                               .fill = T::page,
                               .border = T::line,
                               .focusFill = T::white,
                               .focusBorder = T::brand,
                               .ringColour = T::brand,
                               .errorBorder = Roles::editorDanger,
                               .inset = 4};
// Sets no height or ring form, so it takes the default 40 and the growing halo, whose default
// alpha 0x1A is 26 out of 255, about 10 %. Apart from the radius of 14 and the resting border of
// 1.5 it repeats textFieldHalo; keep ring and inset equal here too, so the halo has its full room.
const FieldStyle priceFieldHalo{.radius = 14,
                                .padH = 14,
                                .ring = 4,
                                .fill = T::page,
                                .border = T::line,
                                .focusFill = T::white,
                                .focusBorder = T::brand,
                                .ringColour = T::brand,
                                .errorBorder = Roles::editorDanger,
                                .borderWidth = 1.5,
                                .inset = 4};

// RowStyle has no fallback colours, so each one is given here; one left out would be an invalid
// QColor, not a transparent one. The height of 58 is a minimum, and taller content makes the row
// grow. There is a single pair of colours for a taken row, with no hover variant.
const RowStyle productRow{.height = 58,
                          .radius = 12,
                          .padH = 10,
                          .fill = T::white,
                          .hoverFill = T::page,
                          .border = T::line,
                          .hoverBorder = T::brand,
                          .takenFill = Roles::cardInBill,
                          .takenBorder = T::orange};

}  // namespace velora::st
