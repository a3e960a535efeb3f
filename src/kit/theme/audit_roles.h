#pragma once

// The colours of the activity audit's screens, by their use, beside the
// shared roles (colour_roles.h).

#include "kit/theme/colour_roles.h"

namespace velora {

struct AuditRoles {
    // Each kind: its icon's ink (base) on its tile's tint (soft); the base
    // is also the accent of the kind's person card.
    static inline const ColourRole reopen{T::orangeDeep, T::orangeSoft, T::orangeDeep, T::white};
    static inline const ColourRole price{T::brandDeep, T::brandSoft, T::brandDeep, T::white};
    static inline const ColourRole refund{T::danger, T::dangerSoft, T::dangerDeep, T::white};
    static inline const ColourRole login{T::ink2, T::page, T::ink, T::white};
    static inline const ColourRole discount{QColor(0x6A, 0x4B, 0xC4), QColor(0xF1, 0xED, 0xFB),
                                            QColor(0x55, 0x3A, 0xA6), T::white};
    static inline const ColourRole override{T::noteWarnInk, T::orangeSoft, T::noteWarnInk,
                                            T::white};
    // A price cut.
    static inline const QColor cut = T::greenDark;
    // A reopened day's reason, on the warm panel.
    static inline const QColor reasonInk{0x7A, 0x3E, 0x0C};
    // The rows of a reopened day and of failed PINs: fill and frame; the
    // reopened day's orange tile.
    static inline const QColor reopenRowFill{0xFF, 0xFA, 0xF4};
    static inline const QColor reopenRowEdge{0xF6, 0xCD, 0xA6};
    static inline const QColor failedRowFill{0xFF, 0xF7, 0xF6};
    static inline const QColor failedRowEdge{0xF4, 0xC7, 0xC0};
    static inline const QColor reopenTile = T::orange;
    // The failed-PIN banner: its fill (the frame is the failed rows') and ink.
    static inline const QColor alertFill = T::dangerSoft;
    static inline const QColor alertInk{0xA8, 0x32, 0x1F};
    // The value after a change, on its light blue box.
    static inline const QColor afterInk = T::brandDeep;
};

}  // namespace velora
