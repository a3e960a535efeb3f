#include "kit/theme/kit_styles.h"

namespace velora {

const ButtonStyle ButtonStyle::modalBrand{.tone = Roles::accent};
const ButtonStyle ButtonStyle::modalGhost{.tone = Roles::accent, .outlined = true};
const ButtonStyle ButtonStyle::modalDanger{.tone = Roles::danger};
const ButtonStyle ButtonStyle::modalWarn{.tone = Roles::warn};

const ButtonStyle ButtonStyle::pageBrand{.height = 0,
                                         .padV = 11,
                                         .padding = 18,
                                         .radius = 12,
                                         .iconSide = 17,
                                         .gap = 8,
                                         .textSize = 14,
                                         .tone = Roles::accent};
const ButtonStyle ButtonStyle::pageGhost{.height = 0,
                                         .padV = 11,
                                         .padding = 18,
                                         .radius = 12,
                                         .iconSide = 17,
                                         .gap = 8,
                                         .textSize = 14,
                                         .tone = Roles::accent,
                                         .outlined = true};
const ButtonStyle ButtonStyle::pageWarn{.height = 0,
                                        .padV = 11,
                                        .padding = 18,
                                        .radius = 12,
                                        .iconSide = 17,
                                        .gap = 8,
                                        .textSize = 14,
                                        .tone = Roles::warn};

const NoteStyle NoteStyle::modalInfo{.fill = T::hoverTint, .ink = T::brandDeep};
const NoteStyle NoteStyle::modalWarn{.fill = T::orangeSoft, .ink = T::noteWarnInk};
const NoteStyle NoteStyle::modalDanger{.fill = T::noteDangerFill, .ink = T::noteDangerInk};

const NoteStyle NoteStyle::authInfo{.padH = 12,
                                    .padV = 10,
                                    .gap = 8,
                                    .iconSide = 16,
                                    .radius = 12,
                                    .weight = 600,
                                    .fill = T::hoverTint,
                                    .ink = T::brandDeep};
const NoteStyle NoteStyle::authError{.padH = 12,
                                     .padV = 10,
                                     .gap = 8,
                                     .iconSide = 16,
                                     .radius = 12,
                                     .weight = 600,
                                     .fill = T::noteDangerFill,
                                     .ink = T::noteDangerInk};
const NoteStyle NoteStyle::authOk{.padH = 12,
                                  .padV = 10,
                                  .gap = 8,
                                  .iconSide = 16,
                                  .radius = 12,
                                  .weight = 600,
                                  .fill = T::greenSoft,
                                  .ink = T::greenDark};

const NoteStyle NoteStyle::settingInfo{.padH = 16,
                                       .padV = 14,
                                       .gap = 11,
                                       .iconSide = 18,
                                       .radius = 14,
                                       .fill = T::hoverTint,
                                       .ink = T::brandDeep,
                                       .border = Roles::accentMint};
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
const NoteStyle NoteStyle::editorInfo{.padH = 12,
                                      .padV = 10,
                                      .gap = 10,
                                      .iconSide = 0,
                                      .radius = 12,
                                      .lineHeight = std::nullopt,
                                      .fill = QColor(0xE6, 0xF4, 0xF8),
                                      .ink = QColor(0x3D, 0x4D, 0x5C)};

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
const FieldStyle FieldStyle::locked{.height = 40,
                                    .radius = 11,
                                    .padH = 12,
                                    .iconSide = 14,
                                    .gap = 7,
                                    .fill = T::soft,
                                    .border = T::line,
                                    .focusFill = T::soft,
                                    .focusBorder = T::line};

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
