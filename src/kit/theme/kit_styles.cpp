/*
 * Defines the shared, constant looks of buttons, notes, fields and rows. Each is an aggregate with
 * designated initialisers, so a member left out keeps its default from kit_styles.h, and members
 * have to be named in the order the header declares them. Two local helpers, pageStyle and
 * editorGhostStyle, build the families that differ in a few values; the other looks are written
 * out in full. The values are set during static initialisation, whose order between source files
 * is not fixed, so a static elsewhere must not copy one of them while it is itself being
 * initialised.
 */
#include "kit/theme/kit_styles.h"

namespace velora {

// The dialogs' filled buttons stand on a lifted shadow of their colour.
const ButtonStyle ButtonStyle::modalBrand{
    .tone = Roles::accent, .inset = 0.5, .shadowBlur = 16, .shadowAlpha = 56, .shadowY = 6};
// Outlined, so fill() gives the surface and border() mixes from the line colour to the accent with
// the hover. It names no shadow, unlike the three filled dialog buttons.
const ButtonStyle ButtonStyle::modalGhost{.tone = Roles::accent, .outlined = true, .inset = 0.5};
// Repeats modalBrand's inset and shadow under another tone. The three filled dialog buttons each
// carry their own copy of these figures, so a change to one has to be made in all three to keep a
// footer even. The 56 is decimal, while pageFab below writes its alpha in hex.
const ButtonStyle ButtonStyle::modalDanger{
    .tone = Roles::danger, .inset = 0.5, .shadowBlur = 16, .shadowAlpha = 56, .shadowY = 6};
// The tone alone sets this apart from modalDanger: the enabled fill comes from tone.base and the
// label from tone.on.
const ButtonStyle ButtonStyle::modalWarn{
    .tone = Roles::warn, .inset = 0.5, .shadowBlur = 16, .shadowAlpha = 56, .shadowY = 6};

namespace {
// A page button of `tone`: its height follows the label, or `pill`: fully
// rounded and 44 high; `round`: the phone's 44 circle, which never rises.
ButtonStyle pageStyle(const ColourRole& tone, bool outlined, bool pill = false,
                      bool round = false) {
    // The condition groups as (pill || round) ? 44 : 0. With both flags false the height is 0,
    // which means the label's line plus 11 above and 11 below, 22 in all. With `round` alone the
    // height is 44, `pill` comes out true and `lifts` false. The radius of 12 and the padding of
    // 18 are passed on in every case, and no width is set, so 44 fixes the height only.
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

// Both flags keep their false defaults, so the height is 0 and grows with the label's text size.
const ButtonStyle ButtonStyle::pageBrand = pageStyle(Roles::accent, false);
// The second argument is `outlined`: the label then runs from ink2 to the accent under the pointer
// instead of standing in the tone's `on` colour.
const ButtonStyle ButtonStyle::pageGhost = pageStyle(Roles::accent, true);
const ButtonStyle ButtonStyle::pageWarn = pageStyle(Roles::warn, false);
// The third argument is `pill`: the height is now 44 outright, no longer the label's line and its
// vertical padding.
const ButtonStyle ButtonStyle::pageBrandPill = pageStyle(Roles::accent, false, true);
// The flags run outlined, pill, round. All three are plain bools, so a swapped pair still compiles
// and quietly gives another look.
const ButtonStyle ButtonStyle::pageGhostPill = pageStyle(Roles::accent, true, true);
const ButtonStyle ButtonStyle::pageWarnPill = pageStyle(Roles::warn, false, true);
// The false for `pill` is only there to reach `round`, which turns `pill` on by itself inside
// pageStyle; passing true there would give the same value.
const ButtonStyle ButtonStyle::pageBrandRound = pageStyle(Roles::accent, false, false, true);
const ButtonStyle ButtonStyle::pageGhostRound = pageStyle(Roles::accent, true, false, true);
const ButtonStyle ButtonStyle::pageWarnRound = pageStyle(Roles::warn, false, false, true);

// The warm shades of the locked settings (kit/settings/locked_field.cpp).
const ButtonStyle ButtonStyle::lockedAction{.height = 0,
                                            .padV = 9,
                                            .padding = 14,
                                            .radius = 10,
                                            .iconSide = 14,
                                            .gap = 7,
                                            .textSize = 12.5,
                                            .weight = 800,
                                            .dims = false,
                                            .restFill = T::white,
                                            .hoverFill = QColor(0xB8, 0x5C, 0x12),
                                            .restInk = QColor(0xB8, 0x5C, 0x12),
                                            .hoverInk = T::white,
                                            .restBorder = QColor(0xEF, 0xCB, 0xA0),
                                            .hoverBorder = QColor(0xB8, 0x5C, 0x12),
                                            .atStart = true,
                                            .edgeInside = true};

// The radius is left at its default of 12, as `pill` asks for full rounding. For the off state
// only the ink is set, with no offFill beside it, whereas editorSave and authInline set both. The
// shadow's alpha 0x61 is 97 in decimal, stronger than the dialogs' 56.
const ButtonStyle ButtonStyle::pageFab{.height = 58,
                                       .iconSide = 26,
                                       .tone = Roles::accent,
                                       .pill = true,
                                       .offInk = T::white,
                                       .shadowBlur = 22,
                                       .shadowAlpha = 0x61,
                                       .shadowY = 8,
                                       .pressShrink = 0.06};
// The editor's primary (kit/editor/ev_palette.h) is the brand; the square
// keeps its look without an action.
const ButtonStyle ButtonStyle::editorSquare{
    .height = 46, .radius = 12, .iconSide = 18, .tone = Roles::accent, .dims = false};

// The primary darkens a shade under the pointer.
const ButtonStyle ButtonStyle::editorSave{.height = 52,
                                          .padding = 42,
                                          .radius = 14,
                                          .iconSide = 18,
                                          .gap = 8,
                                          .textSize = 15.5,
                                          .weight = 800,
                                          .tone = Roles::accent,
                                          .labelPadding = 12,
                                          .restFill = T::brand,
                                          .hoverFill = T::brand.darker(108),
                                          .offFill = T::line,
                                          .restInk = T::white,
                                          .offInk = T::muted};

namespace {
// The editor's secondary: white on a hairline, the page's grey under the
// pointer; it keeps its look without an action.
ButtonStyle editorGhostStyle(const QColor& ink, const QColor& edge) {
    // `ink` goes to both restInk and hoverInk, so the label keeps one colour and the pointer shows
    // in the fill, which goes from white to the page's grey. `edge` is given for rest only; no
    // hoverBorder is named. The tone stays accent whatever colours come in, so a caller's red
    // reaches the label and the edge but not whatever is taken from the tone.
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

// The neutral pair of colours. All else is shared with editorGhostDanger, so a change of size in
// the helper moves both buttons together.
const ButtonStyle ButtonStyle::editorGhost = editorGhostStyle(T::ink, T::line);
// The editor's own red and its pale edge (kit/editor/ev_palette.h).
const ButtonStyle ButtonStyle::editorGhostDanger =
    editorGhostStyle(QColor(0xD9, 0x3A, 0x2B), QColor(0xF1, 0xCF, 0xCB));

// A smaller relative of editorGhost, written out because its label and border do change under the
// pointer, both to the brand. spinnerSide equals iconSide, so a spinner put in the icon's place
// takes the same room; change the two together.
const ButtonStyle ButtonStyle::exportPdf{.height = 32,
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
                                         .edgeWidth = 1,
                                         .spinnerSide = 14};

// The hover fill is a fixed shade, so it does not follow a change to T::brand as editorSave's
// darker(108) does. The off fill does follow it: the brand at alpha 0x80, 128 of 255 or about
// half, with the label kept white.
const ButtonStyle ButtonStyle::authInline{.height = 32,
                                          .padding = 14,
                                          .iconSide = 15,
                                          .gap = 6,
                                          .textSize = 12.5,
                                          .tone = Roles::accent,
                                          .pill = true,
                                          .labelPadding = 10,
                                          .hoverFill = QColor(0x00, 0x95, 0xC9),
                                          .offFill = T::withAlpha(T::brand, 0x80),
                                          .offInk = T::white};
// The resting fill is transparent and no hover fill is named; the change given for the pointer is
// the ink, from muted to brand.
const ButtonStyle ButtonStyle::authEye{.height = 30,
                                       .radius = 8,
                                       .iconSide = 18,
                                       .dims = false,
                                       .restFill = Roles::none(),
                                       .restInk = T::muted,
                                       .hoverInk = T::brand};

// The resting fill is made from the same token as the hover fill, unlike authEye's plain
// Roles::none(). Change the two together, or the button will fade in from the clear form of
// another colour.
const ButtonStyle ButtonStyle::pageIcon{.height = 32,
                                        .radius = 9,
                                        .iconSide = 17,
                                        .tone = Roles::accent,
                                        .dims = false,
                                        .restFill = T::clearOf(T::hoverTint),
                                        .hoverFill = T::hoverTint,
                                        .restInk = T::muted,
                                        .hoverInk = T::brand};
// Built like pageIcon, with the same size and resting ink, so the two can stand side by side. Its
// colours are the warn tone and the oranges, not Roles::danger as in modalDanger.
const ButtonStyle ButtonStyle::pageIconDanger{.height = 32,
                                              .radius = 9,
                                              .iconSide = 17,
                                              .tone = Roles::warn,
                                              .dims = false,
                                              .restFill = T::clearOf(T::orangeSoft),
                                              .hoverFill = T::orangeSoft,
                                              .restInk = T::muted,
                                              .hoverInk = T::orange};

// Gives colours only, so the geometry is the header's: 14 and 12 in, a 17 icon, a gap of 10 and
// 12.5 text at line height 1.55. With no weight set, text() leaves the one AppText::sans gives,
// and the border stays transparent.
const NoteStyle NoteStyle::modalInfo{.fill = T::hoverTint, .ink = T::brandDeep};
// Shares its fill with settingWarn but not its ink, so a change to T::orangeSoft has to be checked
// against both text colours.
const NoteStyle NoteStyle::modalWarn{.fill = T::orangeSoft, .ink = T::noteWarnInk};
// authError uses the same two tokens, so recolouring them changes the dialogs and the auth notes
// at once.
const NoteStyle NoteStyle::modalDanger{.fill = T::noteDangerFill, .ink = T::noteDangerInk};

// Setting a weight makes text() apply 600; the line height is not named and stays 1.55. The three
// auth notes share one geometry, so a message that changes kind but not wording keeps its size.
const NoteStyle NoteStyle::authInfo{.padH = 12,
                                    .padV = 10,
                                    .gap = 8,
                                    .iconSide = 16,
                                    .radius = 12,
                                    .weight = 600,
                                    .fill = T::hoverTint,
                                    .ink = T::brandDeep};
// Differs from authInfo in fill and ink alone; keep the six other values equal across the three.
const NoteStyle NoteStyle::authError{.padH = 12,
                                     .padV = 10,
                                     .gap = 8,
                                     .iconSide = 16,
                                     .radius = 12,
                                     .weight = 600,
                                     .fill = T::noteDangerFill,
                                     .ink = T::noteDangerInk};
// The green member of the same set, again with no border.
const NoteStyle NoteStyle::authOk{.padH = 12,
                                  .padV = 10,
                                  .gap = 8,
                                  .iconSide = 16,
                                  .radius = 12,
                                  .weight = 600,
                                  .fill = T::greenSoft,
                                  .ink = T::greenDark};

// Naming a border is what brings the hairline: the default is transparent and counts as none.
// Among the notes here, the two setting ones have it.
const NoteStyle NoteStyle::settingInfo{.padH = 16,
                                       .padV = 14,
                                       .gap = 11,
                                       .iconSide = 18,
                                       .radius = 14,
                                       .fill = T::hoverTint,
                                       .ink = T::brandDeep,
                                       .border = Roles::accentMint};
// The geometry matches settingInfo. The edge is the full orange rather than a pale tint, and the
// ink is orangeDeep where modalWarn has its own note ink.
const NoteStyle NoteStyle::settingWarn{.padH = 16,
                                       .padV = 14,
                                       .gap = 11,
                                       .iconSide = 18,
                                       .radius = 14,
                                       .fill = T::orangeSoft,
                                       .ink = T::orangeDeep,
                                       .border = T::orange};

// The editor's own tints and body ink (kit/editor/ev_palette.h).
const NoteStyle NoteStyle::editorWarn{.padH = 12,
                                      .padV = 10,
                                      .gap = 10,
                                      .iconSide = 0,
                                      .radius = 12,
                                      .lineHeight = std::nullopt,
                                      .fill = QColor(0xFF, 0xF0, 0xE2),
                                      .ink = QColor(0x3D, 0x4D, 0x5C)};
// The line height has to be cleared by name, since leaving it out would bring back 1.55; with
// nullopt, text() skips that step. The icon side of 0 means no icon, so the gap has nothing to
// part. The ink equals editorWarn's, which leaves the fill alone to tell the two apart.
const NoteStyle NoteStyle::editorInfo{.padH = 12,
                                      .padV = 10,
                                      .gap = 10,
                                      .iconSide = 0,
                                      .radius = 12,
                                      .lineHeight = std::nullopt,
                                      .fill = QColor(0xE6, 0xF4, 0xF8),
                                      .ink = QColor(0x3D, 0x4D, 0x5C)};

// Focus shows in three ways: the fill goes from the page's grey to white, the border to the brand,
// and a ring of 4 appears.
const FieldStyle FieldStyle::pageSearch{.height = 40,
                                        .radius = 11,
                                        .padH = 12,
                                        .iconSide = 17,
                                        .gap = 9,
                                        .ring = 4,
                                        .fill = T::page,
                                        .border = T::line,
                                        .focusFill = T::white,
                                        .focusBorder = T::brand};
// The focused colours repeat the resting ones and the ring stays at its default 0, so focus leaves
// the box looking the same. They must still be named: left out, they would be default-constructed,
// invalid QColors.
const FieldStyle FieldStyle::locked{.height = 40,
                                    .radius = 11,
                                    .padH = 12,
                                    .iconSide = 14,
                                    .gap = 7,
                                    .fill = T::soft,
                                    .border = T::line,
                                    .focusFill = T::soft,
                                    .focusBorder = T::line};

// The ring takes the inside form with a colour of its own, and no inset is named, unlike auth. An
// error changes both fill and border. height and minHeight are both 40 and should be kept in step.
const FieldStyle FieldStyle::modal{.height = 40,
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
// The ring is the brand at alpha 0x2E, 46 of 255 or about 18 %. The inset equals the ring's width
// of 4, so change them together. An error is given a border colour but no fill of its own.
const FieldStyle FieldStyle::auth{.height = 46,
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
// The editor's own shades (kit/editor/ev_palette.h): its primary, surface,
// hairline and line; the sale price has a heavier, rounder box.
const FieldStyle FieldStyle::editor{.radius = 12,
                                    .padH = 14,
                                    .ring = 4,
                                    .fill = QColor(0xF6, 0xF8, 0xFA),
                                    .border = QColor(0xE5, 0xEC, 0xF1),
                                    .focusFill = T::white,
                                    .focusBorder = QColor(0x00, 0x87, 0xB7),
                                    .ringColour = QColor(0x00, 0x87, 0xB7),
                                    .errorBorder = QColor(0xD9, 0x3A, 0x2B),
                                    .inset = 4};
// Differs from editor in the radius, 14 for 12, and in the border width of 1.5. The colours are
// second copies of the same literals, so a new shade has to be entered in both. Neither names a
// height, so both carry the default 40.
const FieldStyle FieldStyle::editorPrice{.radius = 14,
                                         .padH = 14,
                                         .ring = 4,
                                         .fill = QColor(0xF6, 0xF8, 0xFA),
                                         .border = QColor(0xE5, 0xEC, 0xF1),
                                         .focusFill = T::white,
                                         .focusBorder = QColor(0x00, 0x87, 0xB7),
                                         .ringColour = QColor(0x00, 0x87, 0xB7),
                                         .errorBorder = QColor(0xD9, 0x3A, 0x2B),
                                         .borderWidth = 1.5,
                                         .inset = 4};

// The height, radius and padding restate the header's defaults, so a change to those defaults will
// not reach this row. The taken colours have no hovered counterparts.
const RowStyle RowStyle::pickerProduct{.height = 58,
                                       .radius = 12,
                                       .padH = 10,
                                       .fill = T::white,
                                       .hoverFill = T::page,
                                       .border = T::line,
                                       .hoverBorder = T::brand,
                                       .takenFill = QColor(0xFF, 0xFB, 0xF6),
                                       .takenBorder = T::orange};

}  // namespace velora
