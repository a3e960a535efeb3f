/*
 * Builds the light theme and applies it to the application as a Fusion-based style, a palette, a
 * base font and a style sheet. light() fills the colours and text styles that palette() and
 * styleSheet() read. install() sets the style and palette once, as they hold no scaled lengths,
 * while the font and style sheet are set again on each DisplayScale::changed. It works on a copy
 * of the theme, so fields such as fieldLineBox and tooltipDelayMs must be set before it is called.
 */
#include "kit/theme/app_theme.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>

#include <cmath>

#include "kit/theme/app_fonts.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

class KitStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style, which answers whatever this class does not
    // override.
    explicit KitStyle(int tooltipDelayMs)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
          m_tooltipDelay(tooltipDelayMs) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* ret) const override {
        switch (hint) {
            case SH_ToolTip_WakeUpDelay:
                return m_tooltipDelay;
            case SH_ToolTip_FallAsleepDelay:
                // No grace period after a tooltip closes: the next one waits the full wake-up
                // delay instead of appearing at once.
                return 0;
            case SH_Widget_Animation_Duration:
                return 150;
            default:
                return QProxyStyle::styleHint(hint, option, widget, ret);
        }
    }

private:
    int m_tooltipDelay;
};

// The text line inside an input: tall enough for Arabic marks above and
// below the Latin line of the base font, which the input centres.
QString fieldLineHeight(const TextStyle& base, qreal (*lineBox)(const TextStyle&)) {
    // Without a measuring function the floor of 22 applies. The result is rounded up so the line
    // is never cut: at 110 % 22 becomes 24.2 and is written as 25px.
    const qreal h = std::max<qreal>(dp(22), lineBox ? lineBox(base) : 0);
    return QString::number(static_cast<int>(std::ceil(h))) + QStringLiteral("px");
}

// At least one pixel, so thin borders do not vanish. px(1.5) gives 2px at 100 %, and px(0) would
// give 1px, which is why the style sheet writes its zeros out.
QString px(qreal logical) {
    return QString::number(std::max(1, dpi(logical))) + QStringLiteral("px");
}

// The alpha is dropped, so only opaque colours come through unchanged.
QString hex(const QColor& c) {
    return c.name(QColor::HexRgb);
}

}  // namespace

AppTheme AppTheme::light() {
    AppTheme t;
    const QColor white = T::white;
    // The values are matched to ColorScheme's members by position. All are QColor, so reordering
    // the members would shift the roles without a compile error.
    t.scheme =
        ColorScheme{T::brand,      white,   T::brandSoft, T::brandDeep, T::orange,    white,
                    T::orangeSoft, T::ink,  T::green,     white,        T::greenSoft, T::ink,
                    T::error,      white,   white,        T::ink,       white,        T::surfaceLow,
                    T::page,       T::ink2, T::line,      T::soft,      white,        T::black};
    // Positional too: body, label, title, each from large to small. The first, bodyLarge, also
    // becomes the application's base font and sets the height of input lines.
    t.text = TextTheme{
        AppText::sans(14),
        AppText::sans(13.5),
        AppText::sans(12).withColor(T::muted),
        AppText::button(),
        AppText::sans(12).withWeight(600),
        AppText::sans(11).withColor(T::muted),
        AppText::pageTitle(),
        AppText::sectionTitle(),
        AppText::sans(15).withWeight(700),
    };
    t.pageBackground = T::page;
    t.hoverColor = T::hoverTint;
    t.iconColor = T::ink2;
    return t;
}

QPalette AppTheme::palette() const {
    QPalette p;
    p.setColor(QPalette::Window, pageBackground);
    p.setColor(QPalette::WindowText, T::ink);
    p.setColor(QPalette::Base, scheme.surface);
    p.setColor(QPalette::AlternateBase, scheme.surfaceContainer);
    p.setColor(QPalette::Text, T::ink);
    p.setColor(QPalette::PlaceholderText, T::muted);
    p.setColor(QPalette::Button, scheme.surface);
    p.setColor(QPalette::ButtonText, T::ink);
    p.setColor(QPalette::BrightText, T::white);
    p.setColor(QPalette::Highlight, scheme.primary);
    p.setColor(QPalette::HighlightedText, scheme.onPrimary);
    p.setColor(QPalette::Link, scheme.primary);
    p.setColor(QPalette::ToolTipBase, T::ink);
    p.setColor(QPalette::ToolTipText, T::white);
    p.setColor(QPalette::Light, scheme.surface);
    p.setColor(QPalette::Midlight, scheme.outlineVariant);
    p.setColor(QPalette::Mid, scheme.outline);
    p.setColor(QPalette::Dark, T::thumbHover);
    p.setColor(QPalette::Shadow, T::withAlpha(T::shadowBase, T::shadowAlphaStrong));
    // setColor() without a group sets every group, so the disabled colours must come after the
    // general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, T::muted);
    p.setColor(QPalette::Disabled, QPalette::Text, T::muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, T::muted);
    return p;
}

// Each arg() call fills the lowest markers still left: the first takes %1 to %9, the second %10 to
// %14, the last %15. A new value therefore has to keep the numbering in step with the calls. The
// paddings are written as 12 - 1 and 14 - 1 because the 1 px border makes up the rest. The invalid
// rule stands after the plain focus rule, as the later of two equally specific rules wins.
QString AppTheme::styleSheet() const {
    // Line edits: white, 12 rounded, 1 px line border; focus 1.5 px brand
    // (rounded to whole pixels); an input marked invalid="true" has the error
    // border. Scroll bars: 8 thick, thumb radius 4, no track.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox {"
               " background: %15; color: %1; border: %2 solid %3; border-radius: %4;"
               " padding: %5 %6; selection-background-color: %7; min-height: %14; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QAbstractSpinBox:focus {"
               " border: %8 solid %7; }"
               "QLineEdit[invalid=\"true\"] { border: %2 solid %9; }"
               "QLineEdit[invalid=\"true\"]:focus { border: %8 solid %9; }"
               "QScrollBar:vertical { background: transparent; width: %10; margin: 0; border: "
               "none; }"
               "QScrollBar:horizontal { background: transparent; height: %10; margin: 0; border: "
               "none; }"
               "QScrollBar::handle { background: %3; border-radius: %11; }"
               "QScrollBar::handle:vertical { min-height: %12; }"
               "QScrollBar::handle:horizontal { min-width: %12; }"
               "QScrollBar::handle:hover { background: %13; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(hex(T::ink), px(1), hex(T::line), px(12), px(12 - 1), px(14 - 1), hex(T::brand),
             px(1.5), hex(T::error))
        .arg(px(8), px(4), px(32), hex(T::thumbHover),
             fieldLineHeight(text.bodyLarge, fieldLineBox))
        .arg(hex(T::white));
}

void AppTheme::install(QApplication& app) const {
    // Comes first, so that the bundled families are known when the base font is set below.
    app_fonts::registerAppFonts();
    // The application takes ownership of the style.
    app.setStyle(new KitStyle(tooltipDelayMs));
    app.setPalette(palette());
    // The lambda outlives this call, and perhaps the theme it was called on, so it captures a
    // copy.
    const AppTheme theme = *this;
    auto apply = [theme]() {
        QApplication::setFont(theme.text.bodyLarge.font());
        qApp->setStyleSheet(theme.styleSheet());
    };
    // Needed for the first setup, since the signal reports only later changes of scale.
    apply();
    // The DisplayScale instance is never deleted; naming app as the context ends the connection
    // when app is destroyed.
    QObject::connect(&DisplayScale::instance(), &DisplayScale::changed, &app, apply);
}

}  // namespace velora
