/*
 * Turns the stored width and height into form factors, paddings, sizes and column counts. Nothing
 * is cached, so equal sizes give equal measures. Width picks the form factor, and the compact rail
 * variants depend on height as well. The results are unscaled and need the display scale applied
 * by whoever uses them.
 */
#include "kit/layout/pos_layout.h"

#include <cmath>

namespace velora {

namespace {

QMarginsF hv(qreal h, qreal v) {
    return {h, v, h, v};
}

}  // namespace

// The limits are inclusive: 900 is still a phone, 1180 still a tablet. They repeat those in
// isPhone(), isTablet() and isDesktop() and have to change together with them.
PosFormFactor PosLayout::formFactor() const {
    if (width() <= 900) {
        return PosFormFactor::phone;
    }
    return width() <= 1180 ? PosFormFactor::tablet : PosFormFactor::desktop;
}

SettingsNavForm PosLayout::settingsNavForm() const {
    switch (formFactor()) {
        case PosFormFactor::phone:
            return SettingsNavForm::chipRow;
        case PosFormFactor::tablet:
            return SettingsNavForm::grid;
        case PosFormFactor::desktop:
            break;
    }
    return SettingsNavForm::sidebar;
}

qreal PosLayout::railGap() const {
    if (isPhone()) {
        return 4;
    }
    return compactRail() ? 3 : 6;
}

QMarginsF PosLayout::railPadding() const {
    if (isPhone()) {
        return hv(8, 6);
    }
    // Tablets are decided before the compact test, so a low tablet keeps this padding.
    if (isTablet()) {
        return hv(7, 14);
    }
    return compactRail() ? hv(8, 12) : hv(10, 18);
}

qreal PosLayout::railWidth() const {
    // There is no phone case here, so a phone gets the desktop value.
    return isTablet() ? 78 : 96;
}

qreal PosLayout::railItemWidth() const {
    return isTablet() ? 64 : 76;
}

qreal PosLayout::railAvatarSize() const {
    if (isPhone()) {
        return 56;
    }
    if (isTablet()) {
        // Height matters on both larger forms: at 860 or less each uses 42, above that a tablet
        // uses 46 and a desktop 56.
        return compactRail() ? 42 : 46;
    }
    return compactRail() ? 42 : 56;
}

qreal PosLayout::railIconSize() const {
    if (isPhone()) {
        return 22;
    }
    return compactRail() ? 19 : 22;
}

qreal PosLayout::railItemFontSize() const {
    if (isPhone()) {
        return 10;
    }
    if (isTablet()) {
        return 10.5;
    }
    return compactRail() ? 10 : 11.5;
}

qreal PosLayout::cartWidth() const {
    return isTablet() ? 352 : 404;
}

QMarginsF PosLayout::contentPadding() const {
    return isPhone() ? QMarginsF(12, 12, 12, 140) : QMarginsF(20, 18, 20, 24);
}

QMarginsF PosLayout::pagePadding() const {
    return isPhone() ? QMarginsF(12, 14, 12, 22) : QMarginsF(24, 20, 24, 28);
}

QMarginsF PosLayout::topBarPadding() const {
    return isPhone() ? hv(12, 10) : hv(20, 14);
}

QMarginsF PosLayout::filterBarPadding() const {
    return isPhone() ? hv(10, 10) : hv(14, 12);
}

QMarginsF PosLayout::statPadding() const {
    return isPhone() ? hv(13, 12) : hv(16, 14);
}

QMarginsF PosLayout::launcherPadding() const {
    // Switches at a width of 720, not at the phone limit, so a phone layout 800 wide gets the
    // roomy padding.
    return launcherIsCompact() ? QMarginsF(16, 20, 16, 32) : QMarginsF(30, 34, 30, 40);
}

int PosLayout::launcherColumns(qreal available) const {
    if (launcherIsCompact()) {
        return 2;
    }
    // A column count of n is reached at 246n - 14: a width of 478 gives 2, 477 gives 1. The lower
    // bound covers widths too small for even one.
    return std::max(1, static_cast<int>(std::floor((available + 14) / 246)));
}

int PosLayout::settingsNavColumns(qreal available) const {
    // Same rule with its own numbers: 385 gives 2 columns, 384 gives 1.
    return std::max(1, static_cast<int>(std::floor((available + 5) / 195)));
}

}  // namespace velora
