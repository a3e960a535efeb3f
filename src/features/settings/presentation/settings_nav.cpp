/*
 * Builds a settings menu of one button per section, arranged as a column, a grid or a scrolling
 * strip according to the layout it is told to follow. The menu starts as an empty box; the first
 * call to follow creates the buttons, and later calls rebuild them only when the form, the
 * subtitles or the column count change. A tap only reports the section's id through the callback,
 * so the highlight moves when the owner calls setSelected. Each button paints itself and fades its
 * background between plain and tinted.
 */
#include "features/settings/presentation/settings_nav.h"

#include "kit/icon/ic.h"
#include "kit/page/framed_box.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// Lengths are unscaled and go through dp() or dpi() where used. sizeHint and paintButton share
// them, so a change here moves both the measured and the painted geometry.
constexpr int kNavBadge = 34;
constexpr int kNavIcon = 17;
constexpr int kNavGap = 11;
constexpr int kNavPadH = 10;
constexpr int kNavPadV = 8;
constexpr int kNavTintMs = 140;
// The box's own padding around the buttons.
constexpr int kNavInset = 5;

// Used for measuring as well as painting: the size and weight stay the same in either state and
// only the colour differs, so selecting a button never changes the width it needs.
TextStyle navTitleStyle(const QColor& colour) {
    return AppText::sans(13.5).withWeight(700).withColor(colour);
}
TextStyle navSubtitleStyle() {
    return AppText::sans(11).withColor(Roles::quiet.base);
}

}  // namespace

SettingsNavButton::SettingsNavButton(SettingsSection section, bool selected, bool showSubtitle,
                                     bool hug, std::function<void()> onTap, QWidget* parent)
    : HoverButton(std::move(onTap), parent),
      m_section(std::move(section)),
      m_selected(selected),
      m_showSubtitle(showSubtitle),
      m_hug(hug) {
    // SettingsNav::rebuild finds the replacement of a focused button by this name, so it has to be
    // unique per section and the same after every rebuild.
    setObjectName(QStringLiteral("settingsNav-") + m_section.id);
    setAccessibleName(m_section.title);
    setFocusRadius(10);
    m_tint.setDuration(kNavTintMs);
    // With both ends equal, a new button shows its final tint at once instead of fading in.
    m_tint.setStartValue(selected ? 1.0 : 0.0);
    m_tint.setEndValue(selected ? 1.0 : 0.0);
    m_tint.setParent(this);
    connect(&m_tint, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &HoverButton::flagsChanged, this, [this] { retint(); });
    // A hugging button keeps the width of its text; the others share the width on offer.
    setSizePolicy(hug ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SettingsNavButton::setSelected(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    retint();
}

// Fades from the tint shown now, so a hover that ends halfway turns back without a jump.
void SettingsNavButton::retint() {
    const qreal target = (m_selected || isHovered()) ? 1.0 : 0.0;
    const qreal now = tint();
    // Adding 1 to both sides is needed because qFuzzyCompare is unreliable against zero. When a
    // hovered button becomes selected the tint is already 1 and nothing animates, yet badge and
    // title change colour, hence the plain update().
    if (qFuzzyCompare(1 + now, 1 + target) && m_tint.state() != QAbstractAnimation::Running) {
        update();
        return;
    }
    m_tint.stop();
    m_tint.setStartValue(now);
    m_tint.setEndValue(target);
    m_tint.start();
}

QSize SettingsNavButton::sizeHint() const {
    const ShapedText title = ShapedText::shape(m_section.title, navTitleStyle(Roles::ink.base));
    qreal textWidth = title.width();
    qreal textHeight = title.height();
    if (m_showSubtitle) {
        const ShapedText sub = ShapedText::shape(m_section.subtitle, navSubtitleStyle());
        textWidth = std::max(textWidth, sub.width());
        // The same gap between title and subtitle as in paintButton; the two must change together.
        textHeight += dp(2) - 2 * ShapedText::kClear + sub.height();
    }
    // Unscaled, the fixed part is 10 * 2 + 34 + 11 = 65. The extra pixel and the rounding up keep
    // a fractional text width from being cut.
    const qreal w = dp(kNavPadH * 2 + kNavBadge + kNavGap) + textWidth + 1;
    // The badge sets the floor: short texts still give 34 + 8 * 2 = 50 unscaled.
    const qreal h = std::max<qreal>(dp(kNavBadge), textHeight) + dp(kNavPadV * 2);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize SettingsNavButton::minimumSizeHint() const {
    // A hugging button refuses to shrink, so a narrow window makes the strip scroll. The others
    // may go down to 65 + 40 = 105 unscaled, where the texts end in an ellipsis.
    if (m_hug)
        return sizeHint();
    return {dpi(kNavPadH * 2 + kNavBadge + kNavGap + 40), sizeHint().height()};
}

void SettingsNavButton::paintButton(QPainter& painter, const Look&) {
    const QRectF r = rect();
    const qreal t = tint();
    if (t > 0) {
        QColor fill = Roles::accent.soft;
        fill.setAlphaF(fill.alphaF() * t);
        paintRoundedBox(painter, r.adjusted(1, 1, -1, -1), dp(10), fill);
    }
    // Right to left mirrors badge and text. At scale 1 and 200 wide, the badge spans 10 to 44 and
    // the text 55 to 190; mirrored, the badge spans 156 to 190 and the text 10 to 145.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal badge = dp(kNavBadge);
    const qreal x0 = rtl ? r.right() - dp(kNavPadH) - badge : r.left() + dp(kNavPadH);
    const QRectF badgeRect(x0, r.center().y() - badge / 2, badge, badge);
    paintRoundedBox(painter, badgeRect, dp(9),
                    m_selected ? Roles::accentFill.base : Roles::surface.soft);
    const qreal icon = dp(kNavIcon);
    Ic::paint(
        painter,
        QRectF(badgeRect.center().x() - icon / 2, badgeRect.center().y() - icon / 2, icon, icon),
        m_section.icon, m_selected ? Roles::accentFill.on : Roles::quiet.base);

    const qreal textLeft = rtl ? r.left() + dp(kNavPadH) : badgeRect.right() + dp(kNavGap);
    const qreal textRight = rtl ? badgeRect.left() - dp(kNavGap) : r.right() - dp(kNavPadH);
    const qreal width = std::max<qreal>(0, textRight - textLeft);
    ShapedTextOptions options;
    options.direction = layoutDirection();
    // The chip row clips its texts; the other forms end them with an ellipsis.
    options.singleLine = !m_hug;
    options.width = m_hug ? 0 : width;
    const ShapedText title = ShapedText::shape(
        m_section.title, navTitleStyle(m_selected ? Roles::accent.strong : Roles::ink.base),
        options);
    std::optional<ShapedText> sub;
    if (m_showSubtitle)
        sub = ShapedText::shape(m_section.subtitle, navSubtitleStyle(), options);
    const qreal gap = sub ? dp(2) - 2 * ShapedText::kClear : 0;
    // Title and subtitle are centred as one block, so a title without subtitle sits level with the
    // badge.
    const qreal total = title.height() + (sub ? gap + sub->height() : 0);
    qreal y = r.center().y() - total / 2;
    painter.save();
    painter.setClipRect(QRectF(textLeft, r.top(), width, r.height()));
    title.draw(painter, QRectF(textLeft, y, width, title.height()), Qt::AlignLeading);
    if (sub) {
        y += title.height() + gap;
        sub->draw(painter, QRectF(textLeft, y, width, sub->height()), Qt::AlignLeading);
    }
    painter.restore();
}

SettingsNav::SettingsNav(QList<SettingsSection> sections, QString selected,
                         std::function<void(const QString&)> onSelect, QWidget* parent)
    : QWidget(parent),
      m_sections(std::move(sections)),
      m_selected(std::move(selected)),
      m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("settingsNav"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_box = new FramedBox(Roles::surface.base, Roles::surface.strong, 14);
    m_box->setObjectName(QStringLiteral("settingsNavBox"));
    outer->addWidget(m_box);
    new QVBoxLayout(m_box);
}

void SettingsNav::setSelected(const QString& id) {
    // Kept even before any button exists, because rebuild reads it. An id that matches no section
    // leaves every button unselected.
    m_selected = id;
    for (SettingsNavButton* button : m_buttons)
        button->setSelected(button->section().id == id);
}

int SettingsNav::columnsFor(int width) const {
    // Converts pixels to unscaled units before taking off the box padding: 1000 pixels at a scale
    // of 1.25 are 800, less 10 gives 790.
    const qreal available = width / dp(1) - 2 * kNavInset;
    return m_layout.settingsNavColumns(available);
}

void SettingsNav::follow(const PosLayout& layout) {
    // Must come first, since columnsFor asks m_layout.
    m_layout = layout;
    const SettingsNavForm form = layout.settingsNavForm();
    const bool subtitles = layout.settingsNavShowsDescription();
    // Only the grid depends on the width; a constant 1 keeps the other forms from rebuilding on
    // that account.
    const int columns = form == SettingsNavForm::grid ? columnsFor(width()) : 1;
    if (m_built && form == m_form && subtitles == m_subtitles && columns == m_columns)
        return;
    m_form = form;
    m_subtitles = subtitles;
    m_columns = columns;
    rebuild();
}

void SettingsNav::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_built && m_form == SettingsNavForm::grid && columnsFor(width()) != m_columns)
        follow(m_layout);
}

void SettingsNav::rebuild() {
    m_built = true;
    QWidget* focused = focusWidget();
    // The focused button is about to be destroyed, so only its name is carried over.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // A widget accepts no new layout while it has one, and deleting a layout leaves its widgets
    // alive, so they are deleted separately. Direct children suffice: each takes its own
    // descendants along, and listing those too would delete them twice.
    delete m_box->layout();
    for (QWidget* old : m_box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        delete old;
    m_buttons.clear();
    m_rows.clear();

    auto makeButton = [this](const SettingsSection& s, bool hug) {
        // The callback holds its own copy of the id and does not depend on the section reference.
        const QString id = s.id;
        auto* button = new SettingsNavButton(s, s.id == m_selected, m_subtitles, hug, [this, id] {
            if (m_onSelect)
                m_onSelect(id);
        });
        m_buttons.append(button);
        return button;
    };

    switch (m_form) {
        case SettingsNavForm::sidebar: {
            auto* column = new QVBoxLayout(m_box);
            column->setContentsMargins(dpi(kNavInset), dpi(kNavInset), dpi(kNavInset),
                                       dpi(kNavInset));
            column->setSpacing(0);
            for (const SettingsSection& s : m_sections)
                column->addWidget(makeButton(s, false));
            break;
        }
        case SettingsNavForm::grid: {
            auto* grid = new QGridLayout(m_box);
            grid->setContentsMargins(dpi(kNavInset), dpi(kNavInset), dpi(kNavInset),
                                     dpi(kNavInset));
            grid->setSpacing(dpi(5));
            m_rows = settingsNavRows(static_cast<int>(m_sections.size()), m_columns);
            for (int r = 0; r < m_rows.size(); ++r) {
                for (int c = 0; c < m_rows[r].size(); ++c) {
                    // A negative index marks an empty cell, filled with a blank widget.
                    const int index = m_rows[r][c];
                    QWidget* cell =
                        index >= 0 ? static_cast<QWidget*>(makeButton(m_sections[index], false))
                                   : new QWidget;
                    if (index < 0) {
                        cell->setObjectName(QStringLiteral("settingsNavPad"));
                        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                    }
                    grid->addWidget(cell, r, c);
                }
            }
            for (int c = 0; c < m_columns; ++c)
                grid->setColumnStretch(c, 1);
            break;
        }
        case SettingsNavForm::chipRow: {
            auto* outer = new QVBoxLayout(m_box);
            outer->setContentsMargins(dpi(kNavInset), dpi(kNavInset), dpi(kNavInset),
                                      dpi(kNavInset));
            auto* scroll = new QScrollArea;
            scroll->setObjectName(QStringLiteral("settingsNavScroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidgetResizable(true);
            scroll->viewport()->setAutoFillBackground(false);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            auto* strip = new QWidget;
            strip->setAutoFillBackground(false);
            auto* row = new QHBoxLayout(strip);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(dpi(6));
            int height = 0;
            for (const SettingsSection& s : m_sections) {
                auto* button = makeButton(s, true);
                height = std::max(height, button->sizeHint().height());
                row->addWidget(button);
            }
            // Takes up the spare width when the strip is wider than its buttons, keeping them
            // together at the leading edge.
            row->addStretch(1);
            scroll->setWidget(strip);
            // Room for the scroll bar is reserved even while it is hidden, so its appearance
            // neither covers the buttons nor changes the height: 50 for the buttons and 12 for the
            // bar give 62.
            scroll->setFixedHeight(height + scroll->horizontalScrollBar()->sizeHint().height());
            outer->addWidget(scroll);
            break;
        }
    }
    if (!focusName.isEmpty()) {
        if (auto* again = m_box->findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace velora
