#pragma once

#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QColor>

namespace velora::ev {

// The editor kit's colours by their use in it, over the roles: they carry
// meaning and do not follow a page's tint.
inline const QColor& primary = Roles::accent.base;
inline const QColor& primaryText = Roles::accent.strong;
inline const QColor& infoTint = Roles::accent.soft;
inline const QColor& warnTint = Roles::warn.soft;
inline const QColor& error = Roles::editorDanger;
inline const QColor& dangerBorder = Roles::editorDangerEdge;
inline const QColor& success = Roles::ok.base;
inline const QColor& ink = Roles::ink.base;
inline const QColor& muted = Roles::ink.soft;
inline const QColor& locked = Roles::editorLockedInk;
inline const QColor& line = Roles::surface.strong;
inline const QColor& surface = T::page;
inline const QColor& body = Roles::ink.strong;
inline const QColor& hairline = Roles::surface.soft;
inline const QColor& placeholder = Roles::editorPlaceholder;
inline const QColor& handle = Roles::grip;
inline const QColor& backdrop = Roles::editorBackdrop;
inline const QColor& scrim = Roles::editorScrim;
inline const QColor& toast = Roles::ink.base;
inline const QColor& white = Roles::surface.base;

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
