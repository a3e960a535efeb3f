#pragma once

// The colours only the report pages paint, named by what they mark. The
// palette's roles (colour_roles.h) give the rest.

#include "kit/theme/colour_roles.h"

#include <QColor>

namespace velora {

struct ReportRoles {
    // A figure that went up, a good margin: the deep green on its pale fill.
    static inline const ColourRole rise{T::greenDark, T::greenSoft, QColor(0x0A, 0x70, 0x16),
                                        T::white};
    // A figure that went down, a weak margin: the burnt orange on its pale fill.
    static inline const ColourRole fall{T::orangeDeep, T::orangeSoft, QColor(0x8F, 0x4C, 0x0D),
                                        T::white};
    // A profit above zero in a table, and a loss.
    static inline const QColor gain = T::green;
    static inline const QColor loss = T::danger;
    // The medals of the first three ranks: gold, silver and bronze.
    static inline const QColor medals[3] = {QColor(0xE0, 0xA4, 0x00), QColor(0x93, 0xA3, 0xAF),
                                            QColor(0xC1, 0x74, 0x3A)};
    // A medal row's ground: white blended 7 % toward its medal.
    static QColor medalRow(int medal) { return T::mix(T::white, medals[medal], 0.07); }
    // The tile behind a product's form glyph, and the track of a share bar.
    static inline const QColor glyphTile = T::hoverTint;
    static inline const QColor shareTrack = T::page;
    // The heat map's scale from quiet to busy (t in 0..1), the ground and
    // lines of a cell without bills, and the outline of the cell shown.
    static QColor heat(double t) { return T::mix(T::brandSoft, T::brandDeep, t); }
    static inline const QColor hatchGround = T::page;
    static inline const QColor hatchLine = T::line;
    static inline const QColor heatOutline = T::ink;
    // The cost part of a revenue split.
    static inline const QColor cost{0x46, 0x59, 0x6B};
};

}  // namespace velora
