/*
 * Lets the user change the unit a quantity is counted in, through a button and a menu opened over
 * the window. The helpers in unit_switch work out the rows, their detail text and the menu's place
 * in unscaled units; openMenu scales the place and builds a covering layer with the menu as its
 * child. The menu reports back through callbacks that lead to pick or closeMenu. The layer belongs
 * to the window or the overlay host, not to the switch, so the switch has to close it when it is
 * hidden or destroyed.
 */
#include "kit/catalogue/unit_switch.h"

#include "kit/layout/paint_direction.h"
#include "kit/overlay/overlay_host.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velora {

namespace unit_switch {

// Walks the pack's list rather than the set, because a QSet has no order of its own and the menu's
// rows follow this result.
QList<PackLevel> options(const PackConfig& pack, const QSet<PackLevel>& allowed) {
    QList<PackLevel> out;
    for (const PackLevel level : pack.levels()) {
        if (allowed.contains(level))
            out.append(level);
    }
    return out;
}

// A strip of 10 pieces gives "10 " and the name of a piece; a strip of a single piece falls
// through to the empty text, as a piece does.
QString detail(const PackConfig& pack, PackLevel level) {
    if (level == PackLevel::box)
        return QString::number(pack.stripsPerBox()) + QLatin1Char(' ') +
               pack.nameOf(PackLevel::strip);
    if (level == PackLevel::strip && pack.piecesPerStrip() > 1)
        return QString::number(pack.piecesPerStrip()) + QLatin1Char(' ') +
               pack.nameOf(PackLevel::piece);
    return QString();
}

// Works in unscaled units. For a button at top 700, 24 high, on a screen of 768 with three
// options, the menu is 27 * 3 + 8 = 89 high; below it would end at 724 + 5 + 89 = 818, so it opens
// above at 700 - 5 - 89 = 606. When neither side has room it stays below.
Placement place(const QRect& button, int count, int screenHeight, bool rightToLeft,
                int contentWidth) {
    const int height = 27 * count + 8;
    // Upward only when it would run past the bottom and fits above.
    const bool above =
        button.bottom() + 1 + 5 + height > screenHeight && button.top() - 5 - height > 0;
    const int width = std::max({button.width(), 64, contentWidth});
    // QRect::right() is the last column inside the rectangle, hence the + 1. A button from 100, 60
    // wide, with a menu of 64 gives x = 160 - 64 = 96, and both end at 160.
    const int x = rightToLeft ? button.right() + 1 - width : button.left();
    const int y = above ? button.top() - 5 - height : button.bottom() + 1 + 5;
    return {QRect(x, y, width, height), above};
}

}  // namespace unit_switch

namespace {

constexpr int kUnitRowHeight = 26;

// The rows of the open menu.
class UnitSwitchMenu : public QWidget {
public:
    UnitSwitchMenu(PackConfig pack, QList<PackLevel> levels, PackLevel current,
                   std::function<void(PackLevel)> pick, std::function<void()> dismiss,
                   QWidget* parent)
        : QWidget(parent),
          m_pack(std::move(pack)),
          m_levels(std::move(levels)),
          m_current(current),
          m_pick(std::move(pick)),
          m_dismiss(std::move(dismiss)) {
        setObjectName(QStringLiteral("unitSwitchMenu"));
        setMouseTracking(true);
        // Set outright, so the rows run right to left whatever direction the window above has.
        setLayoutDirection(Qt::RightToLeft);
        // The keyboard walks the rows from the current level.
        setFocusPolicy(Qt::StrongFocus);
        // indexOf gives -1 when the current level is not among the allowed ones; the highlight
        // then starts on the first row.
        m_hover = std::max<int>(0, static_cast<int>(m_levels.indexOf(current)));
    }

    // The row the keyboard (or the pointer) is on.
    int highlighted() const { return m_hover; }

    // The check against the top padding is needed because integer division truncates towards zero:
    // unscaled, y = 2 gives (2 - 4) / 26 = 0, which would count as the first row. Returns -1 off
    // the rows.
    int rowAt(const QPoint& at) const {
        const int row = (at.y() - dpi(4)) / dpi(kUnitRowHeight);
        return at.y() >= dpi(4) && row >= 0 && row < m_levels.size() ? row : -1;
    }
    // Picks the row of `level`, as a tap on it would.
    void pickLevel(PackLevel level) { m_pick(level); }

protected:
    // Up and Down move over the rows in their order, Enter picks the row,
    // Escape closes. Every other key stays with the menu while it is open.
    void keyPressEvent(QKeyEvent* e) override {
        const int last = static_cast<int>(m_levels.size()) - 1;
        switch (e->key()) {
            // Both directions wrap round: with three rows, Up from row 0 goes to row 2 and Down
            // from row 2 to row 0.
            case Qt::Key_Up:
                m_hover = m_hover <= 0 ? last : m_hover - 1;
                update();
                break;
            case Qt::Key_Down:
                m_hover = m_hover < 0 || m_hover >= last ? 0 : m_hover + 1;
                update();
                break;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space:
                if (m_hover >= 0 && m_hover <= last)
                    m_pick(m_levels.at(m_hover));
                break;
            case Qt::Key_Escape:
                m_dismiss();
                break;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                m_dismiss();
                break;
            default:
                break;
        }
        // Accepted even when nothing was done with it, so that the key does not travel on to the
        // widgets the menu lies over.
        e->accept();
    }
    // QWidget tries this before it hands Tab to keyPressEvent; returning false lets Tab and
    // Backtab arrive there, where they close the menu.
    bool focusNextPrevChild(bool) override { return false; }
    void mouseMoveEvent(QMouseEvent* e) override {
        // The pointer takes the highlight only over a row; leaving the menu
        // keeps it where it was, so the keyboard walks on from there.
        if (const int row = rowAt(e->position().toPoint()); row >= 0 && row != m_hover) {
            m_hover = row;
            update();
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const int row = rowAt(e->position().toPoint());
        if (row >= 0)
            m_pick(m_levels.at(row));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(8), Roles::surface.base, Roles::surface.strong);
        const PaintDirection dir(this);
        for (int i = 0; i < m_levels.size(); ++i) {
            const PackLevel level = m_levels.at(i);
            // Row i starts at 4 + 26 * i before scaling, so row 2 at 56. rowAt reverses this sum,
            // and the two must change together.
            const QRectF row(dp(4), dp(4) + i * dp(kUnitRowHeight), width() - dp(8),
                             dp(kUnitRowHeight));
            // The current level keeps its own fill even while highlighted; the softer highlight
            // shows only on the other rows.
            const bool current = level == m_current;
            if (current)
                paintRoundedBox(p, row, dp(6), Roles::accentFill.base);
            else if (i == m_hover)
                paintRoundedBox(p, row, dp(6), Roles::accent.soft);
            const QColor ink = current ? Roles::accent.on : Roles::ink.base;
            const QRectF text = row.adjusted(dp(8), 0, -dp(8), 0);
            p.setFont(AppText::sans(12).withWeight(600).font());
            p.setPen(ink);
            p.drawText(text, int(dir.startAlignment() | Qt::AlignVCenter), m_pack.nameOf(level));
            const QString more = unit_switch::detail(m_pack, level);
            if (!more.isEmpty()) {
                p.setFont(AppText::sans(11).font());
                p.setPen(current ? Roles::accent.on : Roles::ink.soft);
                p.drawText(text, int(dir.endAlignment() | Qt::AlignVCenter), more);
            }
        }
    }

private:
    PackConfig m_pack;
    QList<PackLevel> m_levels;
    PackLevel m_current;
    std::function<void(PackLevel)> m_pick;
    std::function<void()> m_dismiss;
    int m_hover = -1;
};

// Covers the whole window beneath the menu; a press outside the menu closes.
class UnitSwitchLayer : public QWidget {
public:
    UnitSwitchLayer(std::function<void()> close, QWidget* window)
        : QWidget(window), m_close(std::move(close)) {
        setObjectName(QStringLiteral("unitSwitchLayer"));
        // Fills its parent from the origin, so a position in the parent is the same position in
        // the layer. openMenu relies on this when it places the menu.
        setGeometry(window->rect());
    }

protected:
    void mousePressEvent(QMouseEvent*) override { m_close(); }

private:
    std::function<void()> m_close;
};

}  // namespace

UnitSwitch::UnitSwitch(Options options, QWidget* parent)
    : HoverButton(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("unitSwitch"));
    // Worked out once; the levels stay the same for the life of the switch.
    m_levels = unit_switch::options(m_options.pack, m_options.allowed);
    setOnTap([this] { toggle(); });
    m_turning = new QVariantAnimation(this);
    m_turning->setDuration(150);
    // m_turn runs from 0 (closed) to 1 (open), and paintButton turns the mark by 180 degrees times
    // it.
    connect(m_turning, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_turn = v.toReal();
        update();
    });
    // With no other level to pick there is nothing to switch. Hiding it explicitly also keeps it
    // hidden when its parent is shown.
    if (m_levels.size() < 2) {
        setVisible(false);
        setFixedSize(0, 0);
    }
}

// The layer is a child of the window or host and would outlive the switch. m_turning, which
// closeMenu uses, is a child of the switch and still exists at this point.
UnitSwitch::~UnitSwitch() {
    closeMenu();
}

QSize UnitSwitch::sizeHint() const {
    if (m_levels.size() < 2)
        return QSize(0, 0);
    const qreal text = m_options.large ? 12 : 10.5;
    const QFontMetricsF metrics(AppText::sans(text).withWeight(600).font());
    const qreal pad = m_options.large ? 10 : 6;
    // The name, a gap of 6, the mark and the padding on both sides. The mark's share is measured
    // on a glyph, while paintButton draws a polygon 8 wide, so resizing one does not resize the
    // other.
    const qreal width = metrics.horizontalAdvance(m_options.pack.nameOf(m_options.level)) + dp(6) +
                        metrics.horizontalAdvance(QStringLiteral("▼")) * 0.7 + 2 * dp(pad);
    const qreal least = m_options.large ? dp(74) : 0;
    return QSize(qCeil(std::max(width, least)), dpi(m_options.large ? 30 : 24));
}

void UnitSwitch::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    const bool open = isMenuOpen();
    const bool lit = open || look.hovered;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedBox(p, box, dp(6), open ? Roles::accent.soft : Roles::surface.base,
                    lit ? Roles::accent.base : Roles::surface.strong);
    const qreal pad = dp(m_options.large ? 10 : 6);
    const QRectF inner = box.adjusted(pad, 0, -pad, 0);
    const PaintDirection dir(this);
    const QFont font = AppText::sans(m_options.large ? 12 : 10.5).withWeight(600).font();
    p.setFont(font);
    p.setPen(lit ? Roles::accent.base : Roles::ink.base);
    const QString name = m_options.pack.nameOf(m_options.level);
    const qreal nameWidth = QFontMetricsF(font).horizontalAdvance(name);
    const QRectF nameBox = dir.atStart(inner, nameWidth);
    p.drawText(nameBox, int(Qt::AlignVCenter | dir.startAlignment()), name);
    // The mark turns half a turn while the menu is open.
    const qreal markSide = dp(8);
    // With expand the mark stands at the far end of the button; otherwise it follows the name at a
    // gap of 6.
    const QRectF markBand = m_options.expand
                                ? dir.atEnd(inner, markSide)
                                : dir.atStart(dir.afterStart(inner, nameWidth + dp(6)), markSide);
    const QPointF c(markBand.center().x(), inner.center().y());
    p.save();
    // The origin moves to the mark's centre first, so that the rotation turns the triangle in
    // place. Unscaled, its corners are (-4, -2), (4, -2) and (0, 2), pointing down at m_turn 0 and
    // up at 1.
    p.translate(c);
    p.rotate(180 * m_turn);
    p.setOpacity(0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(lit ? Roles::accent.base : Roles::ink.base);
    const qreal h = markSide / 2;
    p.drawPolygon(QPolygonF({QPointF(-h, -h / 2), QPointF(h, -h / 2), QPointF(0, h / 2)}));
    p.restore();
}

void UnitSwitch::toggle() {
    if (isMenuOpen())
        closeMenu();
    else
        openMenu();
}

void UnitSwitch::openMenu() {
    // In a dialog or a sheet the menu lies in the window's overlay layer,
    // above the route it was opened from; elsewhere over the window itself.
    QWidget* screen = window();
    // The host is used only when it is an ancestor, since mapTo below requires one.
    if (OverlayHost* host = OverlayHost::find(this); host && host->isAncestorOf(this))
        screen = host;
    if (!screen || !isVisible() || width() <= 0 || m_levels.size() < 2)
        return;
    const QRect button(mapTo(screen, QPoint(0, 0)), size());
    // The widest row: its name, a gap and its detail, inside the row's padding.
    const QFontMetricsF names(AppText::sans(12).withWeight(600).font());
    const QFontMetricsF details(AppText::sans(11).font());
    qreal widest = 0;
    for (const PackLevel level : m_levels) {
        const QString more = unit_switch::detail(m_options.pack, level);
        widest =
            std::max(widest, names.horizontalAdvance(m_options.pack.nameOf(level)) +
                                 (more.isEmpty() ? 0 : dp(12) + details.horizontalAdvance(more)));
    }
    // dp(1) is the scale factor: dividing by it takes pixels to the units place() works in, and
    // setGeometry below multiplies back. At a factor of 1.5 a button 90 wide goes in as 60, and a
    // menu of 64 comes out as 96. The dp(24) is the menu's padding of 4 and the text's inset of 8,
    // on both sides.
    const auto at =
        unit_switch::place(QRect(button.topLeft() / dp(1), button.size() / dp(1)),
                           static_cast<int>(m_levels.size()), qRound(screen->height() / dp(1)),
                           layoutDirection() == Qt::RightToLeft, qCeil((widest + dp(24)) / dp(1)));
    // The callbacks live in widgets that the switch does not own and that are deleted later, so
    // each one checks that the switch still exists.
    QPointer<UnitSwitch> self(this);
    auto* layer = new UnitSwitchLayer(
        [self] {
            if (self)
                self->closeMenu();
        },
        screen);
    const PackLevel current = m_options.level;
    auto* menu = new UnitSwitchMenu(
        m_options.pack, m_levels, current,
        [self](PackLevel level) {
            if (self)
                self->pick(level);
        },
        [self] {
            if (!self)
                return;
            // Closed first, then focused, so that the focus goes to the switch after the menu that
            // held it is hidden.
            self->closeMenu();
            self->setFocus(Qt::OtherFocusReason);
        },
        layer);
    menu->setGeometry(QRect(at.menu.topLeft() * dp(1), at.menu.size() * dp(1)));
    layer->show();
    layer->raise();
    menu->show();
    m_layer = layer;
    m_menu = menu;
    menu->setFocus(Qt::PopupFocusReason);
    m_turning->stop();
    // Starts from where the mark stands, not from 0, so that opening during a closing turn does
    // not make it jump.
    m_turning->setStartValue(m_turn);
    m_turning->setEndValue(1.0);
    m_turning->start();
    update();
}

// Does nothing without an open layer, so the destructor, hideEvent and pick can call it freely.
void UnitSwitch::closeMenu() {
    if (!m_layer)
        return;
    m_layer->hide();
    // Deferred, because the call can come from a handler of the layer or its menu, which must
    // still exist when that handler returns. The pointers are cleared at once, so isMenuOpen is
    // already false.
    m_layer->deleteLater();
    m_layer = nullptr;
    m_menu = nullptr;
    m_turning->stop();
    m_turning->setStartValue(m_turn);
    m_turning->setEndValue(0.0);
    m_turning->start();
    update();
}

void UnitSwitch::pick(PackLevel level) {
    // Read before closeMenu, which clears m_menu.
    const bool fromKeyboard = m_menu && m_menu->hasFocus();
    closeMenu();
    // The focus comes back to the switch before the caller may rebuild it.
    if (fromKeyboard)
        setFocus(Qt::OtherFocusReason);
    // Comes last, since the caller may replace the switch here. m_options.level is not changed, so
    // the button goes on showing the old level until the caller builds a switch with the new one.
    if (level != m_options.level && m_options.onChanged)
        m_options.onChanged(level);
}

void UnitSwitch::hideEvent(QHideEvent* event) {
    // The layer is not a child of the switch and would stay on screen without it.
    closeMenu();
    HoverButton::hideEvent(event);
}

}  // namespace velora
