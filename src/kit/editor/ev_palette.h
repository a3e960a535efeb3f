#pragma once

#include "kit/theme/app_text.h"

#include <QColor>

namespace velora::ev {

// The editor kit's own colours: they carry meaning and do not follow the
// theme.
inline const QColor primary{0x00, 0x87, 0xB7};
inline const QColor primaryText{0x00, 0x6B, 0x91};
inline const QColor infoTint{0xE6, 0xF4, 0xF8};
inline const QColor warnTint{0xFF, 0xF0, 0xE2};
inline const QColor error{0xD9, 0x3A, 0x2B};
inline const QColor dangerBorder{0xF1, 0xCF, 0xCB};
inline const QColor success{0x0D, 0xBD, 0x2B};
inline const QColor ink{0x1A, 0x27, 0x33};
inline const QColor muted{0x6B, 0x7B, 0x8A};
inline const QColor locked{0xB5, 0xC0, 0xC9};
inline const QColor line{0xE5, 0xEC, 0xF1};
inline const QColor surface{0xF6, 0xF8, 0xFA};
inline const QColor body{0x3D, 0x4D, 0x5C};
inline const QColor hairline{0xF0, 0xF4, 0xF7};
inline const QColor placeholder{0x75, 0x75, 0x75};
inline const QColor handle{0xD5, 0xDE, 0xE5};
inline const QColor backdrop{0x0C, 0x20, 0x2C, 0x6B};
inline const QColor scrim{0x0C, 0x20, 0x2C, 0x66};
inline const QColor toast{0x1A, 0x27, 0x33};

// The kit's text style: the app's sans style at a size and colour.
inline TextStyle text(const QColor& color, qreal size, int weight = 400) {
    return AppText::sans(size).withColor(color).withWeight(weight);
}
inline TextStyle figures(const QColor& color, qreal size, int weight = 700) {
    return AppText::mono(size).withColor(color).withWeight(weight);
}

// Wide (a centred dialog) from 721 logical pixels of window width.
inline bool isDialogWidth(int width) {
    return width >= 721;
}

}  // namespace velora::ev
