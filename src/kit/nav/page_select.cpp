/*
 * Draws two select controls and opens the shared anchored menu for them. Their labels are found by
 * comparing the held value with the items; that label feeds the width hint, the accessible name
 * and the painting, which setValue() renews together. A pick travels from the menu to a lambda and
 * on to the owner's callback, and the held value stays as it was until the owner calls setValue().
 * Each control holds a QPointer to its menu, which stops a second one from opening and lets the
 * destructor close it.
 */
#include "kit/nav/page_select.h"
#include "kit/layout/paint_direction.h"

#include <QPainter>

#include <cmath>

#include "kit/icon/ic.h"
#include "kit/nav/anchored_menu.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_paint_p.h"
#include "kit/theme/colour_roles.h"

namespace velora {

namespace {

TextStyle selectStyle(bool enabled) {
    return AppText::sans(13.5).withWeight(600).withColor(enabled ? T::ink2 : T::muted);
}

TextStyle filterStyle(const QColor& color) {
    return AppText::sans(14).withWeight(500).withColor(color);
}

// Paints [lead icon] text [chevron] from the start edge of `box`.
void paintRow(QPainter& p, const QRectF& box, Qt::LayoutDirection dir, std::optional<PosIcon> lead,
              qreal leadSide, const QString& text, const TextStyle& style, bool chevron,
              qreal chevronSide, const QColor& iconColor) {
    const PaintDirection paint(dir);
    const qreal gap = dp(8);
    // Distance already used from the start edge. place() returns the left x of the next piece and
    // moves this on, so pieces must be placed in reading order.
    qreal at = 0;
    auto place = [&](qreal w) {
        const qreal x = paint.atStart(paint.afterStart(box, at), w).left();
        at += w;
        return x;
    };
    if (lead) {
        const qreal x = place(leadSide);
        Ic::paint(p, QRectF(x, box.center().y() - leadSide / 2, leadSide, leadSide), *lead,
                  iconColor);
        at += gap;
    }
    const qreal chevronPart = chevron ? gap + chevronSide : 0;
    const qreal natural = ShapedText::naturalWidth(text, style) + 2 * ShapedText::kClear;
    // The chevron's share is held back first, so a long text elides rather than pushing it out.
    // With a box 100 wide, gap 8 and chevron 15, room is 77: a text of 60 puts the chevron 68 from
    // the start, one of 90 is cut to 77 and puts it at 85.
    const qreal room = std::max<qreal>(0, box.width() - at - chevronPart);
    const qreal w = std::min(natural, room);
    const qreal tx = place(w);
    elidedLine(p, text, style, QRectF(tx, box.top(), w, box.height()), Qt::AlignLeading, dir);
    if (chevron) {
        at += gap;
        const qreal x = place(chevronSide);
        Ic::paint(p, QRectF(x, box.center().y() - chevronSide / 2, chevronSide, chevronSide),
                  PosIcon::chevD, iconColor);
    }
}

// Closes the menu a control opened, if it is still open.
void closeOpenMenu(OverlayRoute* menu) {
    // Null covers a menu already destroyed, since the callers hold it in a QPointer; a menu that
    // is closing is left to finish.
    if (menu && !menu->isClosing()) {
        menu->dismiss();
    }
}

}  // namespace

PageSelect::PageSelect(QVariant value, PageSelectItems items,
                       std::function<void(const QVariant&)> onChanged, QString label, bool enabled,
                       QWidget* parent)
    : HoverButton(parent),
      m_value(std::move(value)),
      m_items(std::move(items)),
      m_onChanged(std::move(onChanged)),
      m_label(std::move(label)),
      m_enabled(enabled) {
    setObjectName(QStringLiteral("pageSelect"));
    setFocusRadius(11);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (m_enabled) {
        setOnTap([this] { open(); });
    }
    setAccessibleName(shownText());
}

PageSelect::~PageSelect() {
    closeOpenMenu(m_menu);
}

void PageSelect::setValue(const QVariant& value) {
    m_value = value;
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

QString PageSelect::shownText() const {
    QString text;
    // The first match wins. With the label "Sort" and the item "Name" the result is "Sort: Name";
    // a value no item carries leaves the part after the colon empty.
    for (const auto& item : m_items) {
        if (item.first == m_value) {
            text = item.second;
            break;
        }
    }
    return m_label.isEmpty() ? text : m_label + QStringLiteral(": ") + text;
}

QSize PageSelect::sizeHint() const {
    // Adds up the pieces paintRow() lays out: 12 at each side, the text with its clear room, then
    // 8 and 15 for the chevron. A piece left out here would make the text elide even at the hinted
    // width.
    const qreal w = 2 * dp(12) + ShapedText::naturalWidth(shownText(), selectStyle(m_enabled)) +
                    2 * ShapedText::kClear + (m_enabled ? dp(8) + dp(15) : 0);
    return {static_cast<int>(std::ceil(w)), dpi(40)};
}

QSize PageSelect::minimumSizeHint() const {
    return {dpi(80), dpi(40)};
}

void PageSelect::open() {
    if (m_menu && !m_menu->isClosing()) {
        return;
    }
    QList<PageMenuEntry> entries;
    for (const auto& item : m_items) {
        entries.append(PageMenuEntry(item.first, item.second));
    }
    QPointer<PageSelect> self(this);
    // bottomLeft() lies on the last pixel row inside the rect, so the added 1 puts the anchor just
    // under it: y 39 becomes 40 for a height of 40.
    m_menu = showPageSelectMenu(this, m_value, mapToGlobal(rect().bottomLeft() + QPoint(0, 1)),
                                entries, [self](const std::optional<QVariant>& chosen) {
                                    // The menu's callback can come after this control is gone,
                                    // hence the QPointer. chosen is empty when the menu closed
                                    // without a pick.
                                    if (!self || !chosen || *chosen == self->m_value) {
                                        return;
                                    }
                                    // Copied because the owner may delete this select in the
                                    // callback, which would destroy the member while it runs.
                                    auto onChanged = self->m_onChanged;
                                    if (onChanged) {
                                        onChanged(*chosen);
                                    }
                                });
}

void PageSelect::paintButton(QPainter& painter, const Look& look) {
    const QRectF box = QRectF(rect());
    paintRoundedBox(painter, box, dp(11), m_enabled ? T::white : T::page,
                    T::mix(T::line, T::brand, look.hover));
    paintRow(painter, box.adjusted(dp(12), 0, -dp(12), 0), layoutDirection(), std::nullopt, 0,
             shownText(), selectStyle(m_enabled), m_enabled, dp(15), T::muted);
}

PageFilterSelect::PageFilterSelect(PosIcon icon, QString allLabel, std::optional<QVariant> value,
                                   QList<PageFilterItem> items,
                                   std::function<void(const std::optional<QVariant>&)> onChanged,
                                   QWidget* parent)
    : HoverButton(parent),
      m_icon(icon),
      m_allLabel(std::move(allLabel)),
      m_value(std::move(value)),
      m_items(std::move(items)),
      m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("pageFilterSelect"));
    setFocusRadius(12);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setOnTap([this] { open(); });
    setAccessibleName(shownText());
}

PageFilterSelect::~PageFilterSelect() {
    closeOpenMenu(m_menu);
}

void PageFilterSelect::setValue(const std::optional<QVariant>& value) {
    m_value = value;
    setAccessibleName(shownText());
    updateGeometry();
    update();
}

QString PageFilterSelect::shownText() const {
    if (m_value) {
        for (const PageFilterItem& item : m_items) {
            if (item.value == *m_value) {
                return item.label;
            }
        }
    }
    return m_allLabel;
}

QSize PageFilterSelect::sizeHint() const {
    // Padding, icon, chevron and gaps come to 73 at scale 1 (28 + 15 + 8 + 8 + 14), with the text
    // on top. Keep the sum in step with paintButton().
    const qreal w = 2 * dp(14) + dp(15) + dp(8) +
                    ShapedText::naturalWidth(shownText(), filterStyle(T::ink2)) +
                    2 * ShapedText::kClear + dp(8) + dp(14);
    return {static_cast<int>(std::ceil(w)), dpi(42)};
}

QSize PageFilterSelect::minimumSizeHint() const {
    return {dpi(100), dpi(42)};
}

void PageFilterSelect::open() {
    if ((m_menu && !m_menu->isClosing()) || width() <= 0) {
        return;  // only once laid out
    }
    // A null QVariant stands for "all" in three places here: as this entry's value, as the
    // selected value when none is held, and in the callback, where it becomes nullopt. An item
    // with a null value would therefore read as the all entry.
    QList<PageMenuEntry> entries{PageMenuEntry(QVariant(), m_allLabel)};
    for (const PageFilterItem& item : m_items) {
        entries.append(PageMenuEntry(item.value, item.label, item.dot));
    }
    QPointer<PageFilterSelect> self(this);
    m_menu = showPageSelectMenu(
        this, m_value.value_or(QVariant()),
        mapToGlobal(rect().bottomLeft() + QPoint(0, 1 + dpi(6))), entries,
        [self](const std::optional<QVariant>& chosen) {
            if (!self || !chosen) {
                return;
            }
            auto onChanged = self->m_onChanged;
            if (onChanged) {
                onChanged(chosen->isNull() ? std::nullopt : std::optional<QVariant>(*chosen));
            }
        });
}

void PageFilterSelect::paintButton(QPainter& painter, const Look& look) {
    const QRectF box = QRectF(rect());
    const bool active = isActiveFilter();
    // A chosen filter keeps its colours under the pointer; one with no value blends towards brand
    // as hover grows.
    const QColor content = active ? T::white : T::mix(T::ink2, T::brand, look.hover);
    const QColor border = active ? Roles::accentFill.base : T::mix(T::line, T::brand, look.hover);
    paintRoundedBox(painter, box, dp(12), active ? Roles::accentFill.base : T::white, border);
    paintRow(painter, box.adjusted(dp(14), 0, -dp(14), 0), layoutDirection(), m_icon, dp(15),
             shownText(), filterStyle(content), true, dp(14), content);
}

}  // namespace velora
