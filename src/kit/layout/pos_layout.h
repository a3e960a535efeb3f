#pragma once

#include <QHashFunctions>
#include <QMarginsF>
#include <QSizeF>

class QWidget;

namespace velora {

enum class PosFormFactor { phone, tablet, desktop };
enum class SettingsNavForm { sidebar, grid, chipRow };

// The layout metrics of the space a page is given, in logical pixels at
// 100 % (a scope divides its real size by the display scale first, and parts
// put these measures through dp() when they size themselves). A plain value:
// it holds the size alone and derives every breakpoint and measure from it.
// Paddings are physical sides (left, top, right, bottom), not start and end.
class PosLayout {
public:
    PosLayout() = default;
    explicit PosLayout(QSizeF size) : m_size(size) {}
    PosLayout(qreal width, qreal height) : m_size(width, height) {}

    QSizeF size() const { return m_size; }
    qreal width() const { return m_size.width(); }
    qreal height() const { return m_size.height(); }

    bool isPhone() const { return width() <= 900; }
    bool isTablet() const { return width() > 900 && width() <= 1180; }
    bool isDesktop() const { return width() > 1180; }
    PosFormFactor formFactor() const;
    bool compactRail() const { return !isPhone() && height() <= 860; }
    bool hideRailUser() const { return !isPhone() && height() <= 700; }
    bool launcherIsCompact() const { return width() <= 720; }
    bool modalIsSheet() const { return width() <= 640; }
    bool pageColumnsStack() const { return !isDesktop(); }
    SettingsNavForm settingsNavForm() const;
    bool settingsNavShowsDescription() const { return width() > 1100; }
    bool settingsRowStacks() const { return width() <= 1100; }

    qreal railGap() const;
    QMarginsF railPadding() const;
    qreal railWidth() const;
    qreal railItemWidth() const;
    qreal railAvatarSize() const;
    qreal railIconSize() const;
    qreal railItemFontSize() const;
    qreal cartWidth() const;
    qreal cartSheetHeight() const { return 0.82 * height(); }
    QMarginsF contentPadding() const;
    QMarginsF pagePadding() const;
    QMarginsF topBarPadding() const;
    QMarginsF filterBarPadding() const;
    qreal productGridGap() const { return isPhone() ? 10 : 14; }
    qreal productTileMin() const { return isPhone() ? 146 : 180; }
    qreal statGap() const { return isPhone() ? 9 : 12; }
    int statColumns() const { return isDesktop() ? 4 : 2; }
    qreal statValueSize() const { return isPhone() ? 18 : 21; }
    QMarginsF statPadding() const;

    QMarginsF launcherPadding() const;
    // Columns of launcher tiles in an available width (at least 1).
    int launcherColumns(qreal available) const;
    // Columns of the settings navigation grid in an available width (at least 1).
    int settingsNavColumns(qreal available) const;

    bool operator==(const PosLayout& o) const { return m_size == o.m_size; }

    // The layout of the nearest PosLayoutScope above `widget`. A scope must
    // exist; without one this logs and falls back to resolve().
    static PosLayout of(const QWidget* widget);
    // The nearest scope's layout, or, where there is none (a window above the
    // shell), the layout of the whole screen the widget is on.
    static PosLayout resolve(const QWidget* widget);

private:
    QSizeF m_size;
};

inline size_t qHash(const PosLayout& layout, size_t seed = 0) {
    return qHashMulti(seed, layout.width(), layout.height());
}

}  // namespace velora
