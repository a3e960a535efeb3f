/*
 * Builds the search field and the bar around it, which turns typing, Enter and the view buttons
 * into callbacks to the owner. Settled text goes out through onSearch, while Enter empties the
 * field and sends the code through onScan. The owner's state comes back through setSearch and
 * setView, and a view button is highlighted only after setView. Sizes follow the layout watch and
 * the bar's width: relayout applies the measures, and resizeEvent rechecks only whether the switch
 * fits.
 */
#include "features/sell/presentation/sell_filter_bar.h"

#include "features/sell/application/sell_page_view.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/layout/paint_direction.h"
#include "kit/page/layout_watch_p.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace velora {

namespace {

constexpr qreal kSellSearchHeight = 42;
constexpr qreal kSellSearchIcon = 18;

// The direction of a text's first strong character, else the page's.
Qt::LayoutDirection sellSearchDirection(const QString& text, Qt::LayoutDirection fallback) {
    // Digits, spaces and punctuation are not strong, so they are passed over here: "500 mg" gives
    // left to right because of the "m", and "500" followed by an Arabic word gives right to left.
    for (const QChar c : text) {
        switch (c.direction()) {
            case QChar::DirL:
                return Qt::LeftToRight;
            case QChar::DirR:
            case QChar::DirAL:
                return Qt::RightToLeft;
            default:
                break;
        }
    }
    // Reached only when no strong character was found. A bare code such as "6251" reads left to
    // right even on a right-to-left page; empty text or punctuation alone takes the fallback.
    for (const QChar c : text) {
        if (c.isDigit())
            return Qt::LeftToRight;
    }
    return fallback;
}

}  // namespace

SellSearchField::SellSearchField(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sellSearchField"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Arabic-Indic digits become Western digits in the edit itself.
    m_edit = new FormattedLineEdit({}, this);
    m_edit->setObjectName(QStringLiteral("sellSearch"));
    m_edit->setFrame(false);
    m_edit->setTakesEnter(true);
    m_edit->setKeepsBaseline(true);
    m_edit->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none;"
                                         " padding: 0; margin: 0; color: ") +
                          cssColour(T::ink) + QStringLiteral("; selection-background-color: ") +
                          cssColour(T::brandSoft) + QStringLiteral("; selection-color: ") +
                          cssColour(T::ink) + QStringLiteral("; }"));
    m_edit->setFont(AppText::sans(14).font());
    // The focus belongs to the edit, not to this widget, so the highlight learns of it through
    // eventFilter.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    m_focus.setDuration(150);
    m_focus.setStartValue(0.0);
    m_focus.setEndValue(1.0);
    connect(&m_focus, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(m_edit, &QLineEdit::textChanged, this, [this] { refreshDirection(); });
    // textChanged has not fired yet, so the empty field takes the page's direction here.
    refreshDirection();
}

void SellSearchField::setHint(const QString& hint) {
    if (m_edit->placeholderText() != hint)
        m_edit->setPlaceholderText(hint);
}

// Runs on each text change, so the direction can flip while the person types, as soon as the first
// strong character changes.
void SellSearchField::refreshDirection() {
    const auto d = sellSearchDirection(m_edit->text(), layoutDirection());
    if (m_edit->layoutDirection() != d)
        m_edit->setLayoutDirection(d);
    // AlignAbsolute stops Qt from mirroring left and right in a right-to-left edit; without it
    // AlignRight would put Arabic text on the left.
    m_edit->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                         (d == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

QSize SellSearchField::sizeHint() const {
    // Rounded up so a fractional scale does not cut the box: at a scale of 1.25 the height 42
    // becomes 52.5 and then 53. The vertical policy is Fixed, so this height is the one used.
    return {int(std::ceil(dp(320))), int(std::ceil(dp(kSellSearchHeight)))};
}

QSize SellSearchField::minimumSizeHint() const {
    return {int(std::ceil(dp(140))), int(std::ceil(dp(kSellSearchHeight)))};
}

bool SellSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool focused = event->type() == QEvent::FocusIn;
        if (focused != m_focused) {
            m_focused = focused;
            m_focus.stop();
            // One animation serves both ways: forward runs from 0 to 1, backward from 1 to 0.
            m_focus.setDirection(focused ? QAbstractAnimation::Forward
                                         : QAbstractAnimation::Backward);
            m_focus.start();
            update();
        }
    }
    // The event is passed on, so the edit still handles its own focus change.
    return QWidget::eventFilter(watched, event);
}

void SellSearchField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Room for one mark: 14 outside it, 18 for the mark and 10 before the text, 42 in all. The
    // same is kept on both sides, so the edit stays put when the marks swap sides.
    const qreal pad = dp(14) + dp(kSellSearchIcon) + dp(10);
    m_edit->setGeometry(QRectF(pad, 0, width() - 2 * pad, height()).toAlignedRect());
}

void SellSearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The animation's value counts only while it runs; at rest m_focused decides, so t is exactly
    // 0 or 1. Fill, border, ring and search mark all blend by t: at 0.5 the ring has half its
    // alpha.
    const qreal t = m_focus.state() == QAbstractAnimation::Running ? m_focus.currentValue().toReal()
                                                                   : (m_focused ? 1.0 : 0.0);
    const QRectF box = QRectF(rect()).adjusted(dp(1), dp(1), -dp(1), -dp(1));
    const qreal radius = dp(12);
    if (t > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(T::withAlpha(T::fieldFocusRing, int(T::fieldFocusRing.alpha() * t)));
        p.drawRoundedRect(QRectF(rect()), radius + dp(1), radius + dp(1));
    }
    paintRoundedBox(p, box.adjusted(dp(1), dp(1), -dp(1), -dp(1)), radius,
                    T::mix(T::soft, T::white, t), T::mix(T::line, T::brand, t), t > 0.5 ? 1.5 : 1);
    // The marks follow the widget's direction, not that of the typed text, so they do not jump
    // while typing.
    const PaintDirection dir(this);
    const qreal icon = dp(kSellSearchIcon);
    const QRectF band = box.adjusted(dp(14), 0, -dp(14), 0);
    const QRectF start = dir.atStart(band, icon);
    const QRectF end = dir.atEnd(band, icon);
    const QColor ink = T::mix(T::muted, T::brand, t);
    Ic::paint(p, QRectF(start.left(), box.center().y() - icon / 2, icon, icon), PosIcon::search,
              ink);
    Ic::paint(p, QRectF(end.left(), box.center().y() - icon / 2, icon, icon), PosIcon::barcode,
              T::muted);
}

SellFilterBar::SellFilterBar(Actions actions, QWidget* kits, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)), m_kits(kits) {
    setObjectName(QStringLiteral("sellFilterBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row = new QHBoxLayout(this);
    m_field = new SellSearchField(this);
    m_row->addWidget(m_field, 1);
    // The kits button is optional. Once given, it becomes a child of the bar; the weak pointer
    // turns null if it is deleted elsewhere.
    if (m_kits) {
        m_kits->setParent(this);
        m_row->addWidget(m_kits, 0, Qt::AlignVCenter);
    }
    m_switch = new QWidget(this);
    m_switch->setObjectName(QStringLiteral("sellViewSwitch"));
    auto* pair = new QHBoxLayout(m_switch);
    auto makeButton = [this, pair](PosIcon icon, const QString& tip, ProductView view,
                                   const char* name) {
        auto* button = new HoverButton(
            [this, view] {
                if (m_actions.onView)
                    m_actions.onView(view);
            },
            m_switch);
        button->setObjectName(QString::fromLatin1(name));
        button->setTip(tip);
        button->setFocusRadius(8);
        button->setPainter([this, icon, view](QPainter& p, const QRectF& r,
                                              const HoverButton::Look& look) {
            // Read at paint time, so setView only has to store the mode and repaint both buttons.
            const bool current = m_view == view;
            p.setRenderHint(QPainter::Antialiasing);
            QColor fill = current ? Roles::accentFill.base
                                  : T::mix(T::clearOf(T::white), T::white, look.hover);
            paintRoundedBox(p, r, dp(8), fill);
            const QColor ink = current ? T::white : T::mix(T::muted, T::brand, look.hover);
            const qreal side = dp(16);
            Ic::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                      icon, ink);
        });
        pair->addWidget(button);
        return button;
    };
    m_gridButton =
        makeButton(PosIcon::grid, QStringLiteral("بطاقات"), ProductView::grid, "sellViewGrid");
    m_listButton =
        makeButton(PosIcon::list, QStringLiteral("قائمة"), ProductView::list, "sellViewList");
    m_row->addWidget(m_switch, 0, Qt::AlignVCenter);

    connect(m_field->edit(), &FormattedLineEdit::settledTextChanged, this,
            [this](const QString& text) {
                if (m_actions.onSearch)
                    m_actions.onSearch(text);
            });
    connect(m_field->edit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    // The watch must exist before the first relayout, which reads the layout from it.
    m_watch = new LayoutWatch(this, [this](const PosLayout&) { relayout(); });
    relayout();
}

void SellFilterBar::submit() {
    const auto code = sell_filter_bar::submitted(m_field->edit()->text());
    // With no code to submit, the field and the search stay as they are.
    if (!code)
        return;
    // Emptied first, so the list shows the whole catalogue again, then routed
    // as a scan. The field keeps the focus for the next code.
    m_search.clear();
    m_field->edit()->clear();
    if (m_actions.onSearch)
        m_actions.onSearch(QString());
    if (m_actions.onScan)
        m_actions.onScan(*code);
}

void SellFilterBar::setSearch(const QString& search) {
    if (search == m_search)
        return;
    m_search = search;
    // setText would move the cursor to the end and drop the undo history, so it is skipped when
    // the field already holds this text.
    if (m_field->edit()->text() != search)
        m_field->edit()->setText(search);
}

void SellFilterBar::setView(ProductView view) {
    if (view == m_view)
        return;
    m_view = view;
    m_gridButton->update();
    m_listButton->update();
}

bool SellFilterBar::showsViewSwitch() const {
    // Dividing by dp(1) turns pixels back into unscaled units: with dp(1) at 1.25, a bar 950
    // pixels wide counts as 760.
    return sell_filter_bar::showsViewSwitch(m_watch->layout(), width() / dp(1));
}

void SellFilterBar::relayout() {
    const PosLayout layout = m_watch->layout();
    const bool wide = !layout.isPhone();
    // The extra pixel at the bottom keeps the contents clear of the dividing line that paintEvent
    // draws there.
    m_row->setContentsMargins(dpi(wide ? 20 : 12), dpi(wide ? 14 : 10), dpi(wide ? 20 : 12),
                              dpi(wide ? 14 : 10) + 1);
    m_row->setSpacing(dpi(wide ? 14 : 8));
    m_field->setHint(sell_filter_bar::searchHint(layout));
    auto* pair = static_cast<QHBoxLayout*>(m_switch->layout());
    pair->setContentsMargins(dpi(3), dpi(3), dpi(3), dpi(3));
    pair->setSpacing(dpi(3));
    m_gridButton->setFixedSize(dpi(34), dpi(30));
    m_listButton->setFixedSize(dpi(34), dpi(30));
    m_switch->setVisible(showsViewSwitch());
    // The kits button drops its label on narrow layouts: its size changes.
    if (m_kits)
        m_kits->updateGeometry();
}

void SellFilterBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool shows = showsViewSwitch();
    // isVisibleTo tells whether the switch would show with the bar, so the comparison also holds
    // while the bar itself is hidden. Setting it only on a change avoids needless layout passes
    // during a resize.
    if (m_switch->isVisibleTo(this) != shows)
        m_switch->setVisible(shows);
}

void SellFilterBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), T::white);
    p.fillRect(QRectF(0, height() - 1, width(), 1), T::line);
    // The switch is a plain widget that paints nothing itself; the bar draws the rounded tray
    // behind its buttons, and leaves it out when the switch is hidden.
    if (m_switch->isVisible()) {
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(m_switch->geometry()), dp(10), T::soft, T::line);
    }
}

}  // namespace velora
