/*
 * Builds and paints the bar above the sell page from one TopBarValues snapshot. setValues stores
 * the snapshot and calls rebuild, which discards the old child widgets and makes new ones, so no
 * child is updated in place. The helpers in the unnamed namespace make the pills, tabs and
 * buttons, and their taps go to the callbacks carried in the values. When the active bill or the
 * number of bills changes, setValues also queues revealActive to scroll to the active tab.
 */
#include "features/shell/presentation/top_bar.h"

#include "domain/common/iqd.h"
#include "features/shell/presentation/shell_paint_p.h"
#include "kit/icon/ic.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace velora {

namespace {

namespace sp = shell_paint;

// As wide as its label up to m_max logical pixels, and the layout may squeeze it down to 30.
class PharmacyPill : public QWidget {
public:
    PharmacyPill(QString label, qreal maxWidth) : m_label(std::move(label)), m_max(maxWidth) {
        setObjectName(QStringLiteral("pharmacyPill"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    static TextStyle style() { return AppText::sans(11.5).withWeight(600).withColor(T::brandDeep); }
    QSize sizeHint() const override {
        // The 18 is the 9 of padding that paintEvent leaves on each side; change them together.
        // Rounding up keeps a fraction of a pixel from cutting the text.
        const qreal w = std::min(sp::width(m_label, style()) + dp(18), dp(m_max));
        return QSize(int(std::ceil(w)), int(std::ceil(sp::lineHeight(style()) + dp(8))));
    }
    QSize minimumSizeHint() const override { return QSize(dpi(30), sizeHint().height()); }
    QString label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRectF r(rect());
        paintRoundedBox(p, r, r.height() / 2, T::hoverTint);
        sp::text(p, m_label, style(), r.adjusted(dp(9), 0, -dp(9), 0), Qt::AlignCenter);
    }

private:
    QString m_label;
    qreal m_max;
};

// Carries its own margins, as the row has no spacing: 8 empty, a line of 1, then 8 empty make the
// width of 17.
class Divider : public QWidget {
public:
    Divider() { setFixedSize(dpi(17), dpi(24)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRectF(dp(8), 0, dp(1), height()), T::line);
    }
};

// Sizes are worked out in logical pixels for setHint and scaled again with dp() when painting. The
// painter captures them by value because it runs long after this function has returned.
SizedButton* sessionPill(const QString& clock, bool compact, std::function<void()> onSettle) {
    auto* pill = new SizedButton;
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pill->setObjectName(QStringLiteral("sessionPill"));
    pill->setAccessibleName(QStringLiteral("جلسة نقدية ") + clock);
    const TextStyle value = AppText::sessionValue().withSize(compact ? 14 : 16);
    // The wider of the two lines sets the width. Text is measured in scaled pixels, so dividing by
    // dp(1) brings it back to logical ones: at a scale of 1.5, 90 pixels become 60, which the
    // button's size hint scales up again.
    const qreal textW = std::max(sp::width(QStringLiteral("جلسة نقدية"), AppText::sessionLabel()),
                                 sp::width(clock, value)) /
                        dp(1);
    const qreal square = compact ? 30 : 36;
    const qreal start = compact ? 12 : 16;
    const qreal end = compact ? 10 : 14;
    const qreal gap = compact ? 10 : 14;
    const qreal vpad = compact ? 6 : 8;
    // For a compact pill the width is 12 + text + 10 + 30 + 10 + 2 = text + 64 and the height 30 +
    // 12 + 14 = 56. The last 14 of the height is not part of the body: it is the 2 above and 12
    // below that the painter leaves for the lift and the shadow.
    pill->setHint(QSizeF(start + textW + gap + square + end + 2, square + 2 * vpad + 14));
    pill->setPainter([=](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const qreal lift = sp::rise(look, dp(1));
        // Both edges move up by the same lift, so the body rises without changing height. At full
        // hover the space above goes from 2 to 1 and the space below from 12 to 13.
        const QRectF body = r.adjusted(0, dp(2) - lift, 0, -dp(12) - lift);
        paintShadows(p, body, dp(14), T::lift(T::brand, 18, 64, 6));
        QLinearGradient g(body.topLeft(), body.bottomRight());
        g.setColorAt(0, Roles::accentFill.base);
        g.setColorAt(1, Roles::accentFill.strong);
        QPainterPath path;
        path.addRoundedRect(body, dp(14), dp(14));
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(path, g);
        // Start edge is the right in the right-to-left interface.
        const qreal right = body.right() - dp(start);
        const QRectF texts(right - dp(textW), body.top() + dp(vpad), dp(textW),
                           body.height() - 2 * dp(vpad));
        sp::text(p, QStringLiteral("جلسة نقدية"), AppText::sessionLabel(),
                 QRectF(texts.left(), texts.top(), texts.width(), texts.height() / 2),
                 TextAlign::start, Qt::AlignVCenter);
        sp::text(p, clock, value,
                 QRectF(texts.left(), texts.center().y(), texts.width(), texts.height() / 2),
                 TextAlign::start, Qt::AlignVCenter);
        // Placed from the texts and the body, so the square rises with them on hover.
        const QRectF sq(texts.left() - dp(gap) - dp(square), body.center().y() - dp(square) / 2,
                        dp(square), dp(square));
        paintRoundedBox(p, sq, dp(10), Roles::onAccentFaint());
        const qreal ic = dp(18);
        Ic::paint(p, QRectF(sq.center() - QPointF(ic / 2, ic / 2), QSizeF(ic, ic)), PosIcon::cash,
                  T::white);
    });
    if (onSettle) {
        pill->setTip(QStringLiteral("تسوية الجلسة"));
        pill->setOnTap(std::move(onSettle));
    }
    return pill;
}

// One bill's tab: the word at the right, the item count in a chip to its left, and an optional
// close button as a child at the left edge. sizeHint, resizeEvent and paintButton each work out
// positions from the same paddings, so a changed padding must be changed in all three. Without
// onClose, m_close stays null.
class BillTab : public HoverButton {
public:
    BillTab(const BillRecord& bill, bool narrow, std::function<void()> onTap,
            std::function<void()> onClose)
        : m_bill(bill), m_narrow(narrow) {
        setObjectName(QStringLiteral("billTab"));
        setProperty("billId", bill.id);
        setAccessibleName(QStringLiteral("فاتورة ") + QString::number(bill.number));
        setFocusRadius(13);
        setOnTap(std::move(onTap));
        if (onClose) {
            m_close = new SizedButton(this);
            m_close->setObjectName(QStringLiteral("billTabClose"));
            m_close->setAccessibleName(QStringLiteral("إغلاق الفاتورة"));
            m_close->setTip(QStringLiteral("إغلاق الفاتورة"));
            const qreal side = narrow ? 34 : 28;
            m_close->setHint(QSizeF(side, side));
            m_close->setFocusRadius(8);
            m_close->setPainter([](QPainter& p, const QRectF& r, const Look& look) {
                paintRoundedBox(p, r, dp(8), sp::hoverFill(Roles::hoverVeil(), look.hover));
                const qreal ic = dp(14);
                Ic::paint(p, QRectF(r.center() - QPointF(ic / 2, ic / 2), QSizeF(ic, ic)),
                          PosIcon::close, T::mix(T::muted, T::ink2, look.hover));
            });
            m_close->setOnTap(std::move(onClose));
        }
    }
    static TextStyle wordStyle() { return AppText::sans(13).withWeight(700); }
    // A narrow tab shows the number alone; the accessible name set in the constructor keeps the
    // full wording.
    QString label() const {
        return m_narrow ? QString::number(m_bill.number)
                        : QStringLiteral("فاتورة ") + QString::number(m_bill.number);
    }
    // The minimum of 20 equals the chip's painted height, so a single digit never gives a chip
    // narrower than it is tall. The 12 leaves 6 on each side of the centred number.
    qreal chipWidth() const {
        return std::max(dp(20), sp::width(Iqd::format(m_bill.items), chipStyle()) + dp(12));
    }
    static TextStyle chipStyle() { return AppText::mono(11).withWeight(800); }
    QSize sizeHint() const override {
        const qreal pad = dp(m_narrow ? 10 : 12);
        // Adds up the parts along the tab. At scale 1, a wide tab with a word of 50, a chip of 20
        // and a close button of 28 needs 24 + 50 + 7 + 20 + 2 + 28 = 131. Painted from the right,
        // the chip then spans 42 to 62 and the close button 8 to 36.
        qreal w = pad * 2 + sp::width(label(), wordStyle()) + dp(7) + chipWidth();
        if (m_close) {
            w += dp(2) + m_close->sizeHint().width();
        }
        return QSize(int(std::ceil(w)), dpi(m_narrow ? 44 : 42));
    }
    // The same as the preferred size, so tabs that do not fit make the strip scroll instead of
    // shrinking.
    QSize minimumSizeHint() const override { return sizeHint(); }
    const BillRecord& bill() const { return m_bill; }

protected:
    // The close button is in no layout, so it has to be placed by hand at each resize.
    void resizeEvent(QResizeEvent* event) override {
        HoverButton::resizeEvent(event);
        if (m_close) {
            const QSize s = m_close->sizeHint();
            // The close control stands at the end (the left in right to left).
            m_close->setGeometry(dpi(m_narrow ? 10 : 12) - dpi(4), (height() - s.height()) / 2,
                                 s.width(), s.height());
        }
    }
    void paintButton(QPainter& p, const Look& look) override {
        // The active tab keeps fixed colours; only the border and word of an inactive tab blend
        // towards the brand colour on hover.
        const bool active = m_bill.active;
        const QColor fill = active ? T::brandSoft : T::white;
        const QColor border = active ? T::brand : T::mix(T::line, T::brand, look.hover);
        const QColor word = active ? T::brandDeep : T::mix(T::ink2, T::brand, look.hover);
        const QColor chipFill = active ? Roles::accentFill.base : T::soft;
        const QColor chipInk = active ? T::white : T::muted;
        const QRectF r(rect());
        paintRoundedBox(p, r, dp(13), fill, border, dp(1));
        const qreal pad = dp(m_narrow ? 10 : 12);
        const qreal wordW = sp::width(label(), wordStyle());
        const QRectF wordBox(r.right() - pad - wordW, 0, wordW, r.height());
        sp::text(p, label(), wordStyle().withColor(word), wordBox, Qt::AlignCenter);
        const qreal cw = chipWidth();
        const QRectF chip(wordBox.left() - dp(7) - cw, r.center().y() - dp(10), cw, dp(20));
        paintRoundedBox(p, chip, dp(7), chipFill);
        // The count is drawn left to right, overriding the helper's right-to-left default.
        sp::text(p, Iqd::format(m_bill.items), chipStyle().withColor(chipInk), chip,
                 Qt::AlignCenter, 1, Qt::LeftToRight);
    }

private:
    BillRecord m_bill;
    bool m_narrow;
    SizedButton* m_close = nullptr;
};

// `enabled` picks the colours and decides whether a tap handler is set; the widget itself is not
// disabled, so it still gets hover. The choice is fixed at creation, and a change of canAddBill
// shows only after a rebuild.
SizedButton* newBillButton(bool narrow, bool enabled, std::function<void()> onNewBill) {
    auto* button = new SizedButton;
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setObjectName(QStringLiteral("newBillButton"));
    const qreal side = narrow ? 44 : 42;
    button->setHint(QSizeF(side, side));
    button->setFocusRadius(13);
    button->setAccessibleName(QStringLiteral("فاتورة جديدة"));
    button->setPainter([enabled](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        const QColor fill = !enabled ? T::page : T::mix(T::hoverTint, T::brand, look.hover);
        const QColor icon = !enabled ? T::muted : T::mix(T::brandDeep, T::white, look.hover);
        paintRoundedBox(p, r, dp(13), fill);
        const qreal ic = dp(17);
        Ic::paint(p, QRectF(r.center() - QPointF(ic / 2, ic / 2), QSizeF(ic, ic)), PosIcon::plus,
                  icon);
    });
    if (enabled) {
        button->setTip(QStringLiteral("فاتورة جديدة"));
        button->setOnTap(std::move(onNewBill));
    } else {
        // Inert: the limit is still explained on hover.
        button->setToolTip(QStringLiteral("بلغت الحد الأقصى من الفواتير المفتوحة"));
        button->setProperty("limitTip", QStringLiteral("بلغت الحد الأقصى من الفواتير المفتوحة"));
    }
    return button;
}

// The compact form drops the word and keeps the icon, the tip and the accessible name.
SizedButton* simpleSellButton(bool compact, std::function<void()> onTap) {
    auto* button = new SizedButton;
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setObjectName(QStringLiteral("simpleSellButton"));
    button->setAccessibleName(QStringLiteral("مبسّطة"));
    const TextStyle word = AppText::sans(12.5).withWeight(800);
    const qreal pad = compact ? 11 : 13;
    // The word's width in logical pixels plus a gap of 6 to the icon. The compact button is
    // therefore 2 * 11 + 15 = 37 wide, the full one 2 * 13 + 15 + 6 = 47 plus the word.
    const qreal wordW = compact ? 0 : sp::width(QStringLiteral("مبسّطة"), word) / dp(1) + 6;
    button->setHint(QSizeF(2 * pad + 15 + wordW, 42));
    button->setFocusRadius(13);
    button->setTip(QStringLiteral("شاشة بيع مبسّطة — السلة أولاً"));
    button->setPainter([=](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        paintRoundedBox(p, r, dp(13), T::mix(T::white, T::hoverTint, look.hover),
                        T::mix(T::line, T::brand, look.hover), dp(1));
        const QColor ink = T::mix(T::muted, T::brand, look.hover);
        const qreal ic = dp(15);
        // The icon takes the right end, and the word is centred in what remains between the left
        // padding and the 6 before the icon.
        const QRectF icon(r.right() - dp(pad) - ic, r.center().y() - ic / 2, ic, ic);
        Ic::paint(p, icon, PosIcon::cart, ink);
        if (!compact) {
            sp::text(
                p, QStringLiteral("مبسّطة"), word.withColor(ink),
                QRectF(r.left() + dp(pad), 0, icon.left() - dp(6) - r.left() - dp(pad), r.height()),
                Qt::AlignCenter);
        }
    });
    button->setOnTap(std::move(onTap));
    return button;
}

}  // namespace

TopBar::TopBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topBar"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TopBar::setValues(TopBarValues values) {
    // Must be worked out before m_values is overwritten, as it compares the old bills with the
    // new. A changed item count alone does not scroll the strip, and neither does the first call.
    const bool revealNeeded = m_hasValues && [&] {
        auto activeId = [](const QList<BillRecord>& bills) {
            for (const BillRecord& b : bills) {
                if (b.active) {
                    return b.id;
                }
            }
            return QString();
        };
        return activeId(values.bills) != activeId(m_values.bills) ||
               values.bills.size() != m_values.bills.size();
    }();
    m_values = std::move(values);
    m_hasValues = true;
    rebuild();
    if (revealNeeded) {
        // Runs once control is back in the event loop, when the new tabs can have their geometry.
        // Passing `this` as context drops the call if the bar is destroyed first.
        QTimer::singleShot(0, this, [this] { revealActive(); });
    }
}

void TopBar::rebuild() {
    const int scroll = m_strip ? m_strip->horizontalScrollBar()->value() : 0;
    if (QLayout* old = layout()) {
        // takeAt hands over the layout item but not its widget, so each has to be released
        // separately.
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Deletion is deferred because a tap on one of these widgets may be what led here,
                // with its handler still running. Hiding keeps the old ones from showing beside
                // the new until then.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // A widget can hold only one layout, so the old one must go before the new row is
        // installed.
        delete old;
    }
    // Cleared before the early return below, so that outside sell tabStrip() gives null and a
    // queued revealActive stops.
    m_strip = nullptr;
    m_activeTab = nullptr;
    if (!isSellMode()) {
        setFixedHeight(0);
        return;
    }
    const PosLayout& layout = m_values.layout;
    // Exactly 900 is neither wide nor narrow: it gets the compact session pill and the 92 label
    // limit, but the full tab words and the 42 height.
    const bool wide = layout.width() > 900;
    const bool narrow = layout.width() < 900;
    const QMarginsF pad = layout.topBarPadding();
    m_row = new QHBoxLayout(this);
    // The extra pixel at the bottom is for the line paintEvent draws there; the fixed height set
    // at the end adds it too.
    m_row->setContentsMargins(dpi(pad.left()), dpi(pad.top()), dpi(pad.right()),
                              dpi(pad.bottom()) + 1);
    m_row->setSpacing(0);
    if (m_values.pharmacyLabel) {
        m_row->addWidget(new PharmacyPill(*m_values.pharmacyLabel, wide ? 160 : 92));
        m_row->addSpacing(dpi(12));
    }
    m_row->addWidget(sessionPill(m_values.sessionClock, !wide, m_values.onSettle));
    m_row->addWidget(new Divider);

    m_strip = new QScrollArea;
    m_strip->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    m_strip->setObjectName(QStringLiteral("billTabs"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content fills the viewport but never goes below its minimum width, which is what makes
    // the strip scrollable once the tabs no longer fit.
    m_strip->setWidgetResizable(true);
    {
        QPalette white = m_strip->palette();
        white.setColor(QPalette::Window, T::white);
        white.setColor(QPalette::Base, T::white);
        m_strip->setPalette(white);
        m_strip->viewport()->setPalette(white);
    }
    auto* strip = new QWidget;
    strip->setAutoFillBackground(false);
    auto* tabs = new QHBoxLayout(strip);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(dpi(6));
    // Only the active bill can be closed, and only while another is open, so the last bill never
    // gets a close button.
    const bool closable = m_values.bills.size() >= 2;
    for (const BillRecord& bill : m_values.bills) {
        const QString id = bill.id;
        // The tab's handlers hold copies of the callbacks, so a tap that leads back to setValues
        // does not replace the function being run.
        auto onSwitch = m_values.onSwitchBill;
        auto onClose = m_values.onCloseBill;
        std::function<void()> close;
        if (bill.active && closable && onClose) {
            close = [onClose, id] { onClose(id); };
        }
        auto* tab = new BillTab(
            bill, narrow,
            [onSwitch, id] {
                if (onSwitch) {
                    onSwitch(id);
                }
            },
            close);
        if (bill.active) {
            m_activeTab = tab;
        }
        tabs->addWidget(tab);
    }
    // Takes up spare width, so the tabs stay packed at the start instead of spreading out.
    tabs->addStretch(1);
    m_strip->setWidget(strip);
    // setWidget fills the content with the page grey; the bar's white shows.
    strip->setAutoFillBackground(false);
    m_strip->setFixedHeight(dpi(narrow ? 44 : 42));
    // The strip is as wide as its tabs while they fit and scrolls beyond
    // that; the new-bill button follows it outside, 6 after the last tab, so
    // it never scrolls out of view however many bills are open.
    m_strip->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_row->addWidget(m_strip, 0);
    m_row->addSpacing(dpi(6));
    m_row->addWidget(newBillButton(narrow, m_values.canAddBill, m_values.onNewBill));
    m_row->addStretch(1);
    if (m_values.onSimpleSell) {
        m_row->addSpacing(dpi(6));
        // The word is dropped below 1180, well before the other parts turn compact: at 1000 the
        // session pill is full size and this button shows only its icon.
        m_row->addWidget(simpleSellButton(layout.width() < 1180, m_values.onSimpleSell));
    }
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // The taller of the tab row and the session pill's allowance. At scale 1 a wide bar gives
    // max(42, 66) = 66, the full pill's own height; a narrow one gives max(44, 62) = 62.
    const int inner = std::max(dpi(narrow ? 44 : 42), dpi(36 + 2 * (wide ? 8 : 6) + 14));
    setFixedHeight(inner + dpi(pad.top()) + dpi(pad.bottom()) + 1);
    m_strip->horizontalScrollBar()->setValue(scroll);
}

// Centres the active tab in the strip as far as the scroll range allows. The call is queued, so by
// now another rebuild may have left no strip or no active tab.
void TopBar::revealActive() {
    if (!m_strip || !m_activeTab || !m_activeTab->isVisible()) {
        return;
    }
    QScrollBar* bar = m_strip->horizontalScrollBar();
    const QWidget* viewport = m_strip->viewport();
    // Measured within the scrolled content, so the current scroll position does not affect it.
    const QPoint inStrip = m_activeTab->mapTo(m_strip->widget(), QPoint(0, 0));
    int centre = inStrip.x() + m_activeTab->width() / 2;
    // Right to left, the bar's value counts from the strip's right end.
    if (m_strip->layoutDirection() == Qt::RightToLeft) {
        centre = m_strip->widget()->width() - centre;
    }
    // With content 900 wide, a viewport of 400 and a tab 100 wide at x = 600, the centre is 650,
    // or 250 counted from the right, and the target is 250 - 200 = 50.
    const int target = centre - viewport->width() / 2;
    // With no start value set, the animation begins at the bar's current value. Qt stops it if the
    // scroll bar is destroyed by a rebuild.
    auto* animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(180);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    // A tab near either end cannot be centred: a target of -150 becomes the minimum and the strip
    // rests at its edge.
    animation->setEndValue(std::clamp(target, bar->minimum(), bar->maximum()));
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TopBar::paintEvent(QPaintEvent*) {
    if (!isSellMode()) {
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), T::white);
    p.fillRect(QRectF(0, height() - dp(1), width(), dp(1)), T::line);
}

}  // namespace velora
