/*
 * Shows one business day's summary as a pager of cards laid over the host window. A view holder
 * supplies the stage, the cards and the current index; present() turns each state into widgets,
 * rebuilding the cards only when their content or layout differs. Buttons, keys and swipes all
 * page through go(), which slides the drawn offset and gives the holder the new index. Every card
 * registers callbacks that run with true when it becomes current and false when it is left.
 * Closing fades the screen out first and dismisses its overlay route when the fade ends.
 */
#include "features/shifts/presentation/day_summary_screen.h"

#include "core/providers/provider_container.h"
#include "core/utils/ready_task.h"
#include "domain/common/iqd.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/shifts/application/day_summary_view.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_figure.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"

#include <QAbstractButton>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace velora {

namespace {

using Layout = DaySummaryLayout;

// A tone in the summary's colours: on a dark card the pale shades.
QColor daySummaryColour(Tone tone, bool dark) {
    switch (tone) {
        case Tone::accent:
            return T::brand;
        case Tone::ok:
            return dark ? T::greenSoft : T::greenDeep;
        case Tone::danger:
            return dark ? T::dangerSoft : T::danger;
        case Tone::warn:
            return T::orange;
        case Tone::muted:
            return dark ? T::white : T::ink2;
        // Plain leaves the switch and takes the base ink of the card. Accent and warn use one
        // shade on dark and light cards alike.
        case Tone::plain:
            break;
    }
    return dark ? T::white : T::ink;
}

// Makes the labels used throughout the summary. The parent may be null, as for the print refusal,
// which is created loose and adopted by its card later.
QLabel* daySummaryLabel(const QString& text, const TextStyle& style, QWidget* parent,
                        bool wrap = true) {
    auto* l = new QLabel(text, parent);
    l->setFont(style.font());
    QPalette p = l->palette();
    // QLabel draws its text in the WindowText role by default, so the colour is set there. A label
    // whose foreground role is changed or inherited differently would lose it, which is why
    // DaySummaryTodoTile sets the role again.
    p.setColor(QPalette::WindowText, style.color);
    l->setPalette(p);
    l->setWordWrap(wrap);
    // The default text format guesses whether a string is rich text. Plain text shows a product
    // name containing something like <b> exactly as typed.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// What a card's moving parts do when the card becomes current (true) or is
// left (false).
using DaySummaryMotions = QList<std::function<void(bool)>>;

// A line of a card: opaque in its place while the card is current, otherwise
// transparent and 12 % of its height lower. The change takes 450 ms plus 80 ms
// for each line above it, so the lines rise in one after the other.
class DaySummaryReveal : public QWidget {
public:
    DaySummaryReveal(QWidget* child, int position, QWidget* parent)
        : QWidget(parent), m_child(child) {
        // The wrapper becomes the child's parent, so the child moves with it and is destroyed with
        // it.
        child->setParent(this);
        // The policy is copied and the size hints and height-for-width are forwarded, so a layout
        // treats the wrapper as if it were the child. Wrapped labels need this to get enough
        // height for their lines.
        setSizePolicy(child->sizePolicy());
        // All lines of a card start together; the stagger comes from the longer durations.
        // Position 0 takes 450 ms, position 3 takes 690 ms.
        m_motion.setDuration(450 + 80 * position);
        m_motion.setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(&m_motion, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { apply(v.toReal()); });
        apply(0.0);
    }
    void setCurrent(bool current) {
        m_motion.stop();
        // Starting from the amount now shown lets a card that is left half-way through its
        // entrance turn back from there instead of jumping.
        m_motion.setStartValue(m_shown);
        m_motion.setEndValue(current ? 1.0 : 0.0);
        m_motion.start();
    }
    QSize sizeHint() const override { return m_child->sizeHint(); }
    QSize minimumSizeHint() const override { return m_child->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return m_child->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return m_child->heightForWidth(w); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void apply(qreal v) {
        m_shown = v;
        if (v >= 1.0 || v <= 0.0) {
            // At rest a line is drawn directly, or not at all.
            setGraphicsEffect(nullptr);
            // Only the child is hidden. The wrapper stays in the layout with the child's size, so
            // the other lines keep their places while this one is out of sight.
            m_child->setVisible(v >= 1.0);
        } else {
            // Setting a null effect deletes the old one, so the effect is looked up on the widget
            // each time. A member pointer would dangle after the first completed move.
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(this);
                setGraphicsEffect(effect);
            }
            effect->setOpacity(v);
            m_child->show();
        }
        place();
    }
    void place() {
        const int shift = static_cast<int>(std::lround((1.0 - m_shown) * 0.12 * height()));
        m_child->setGeometry(0, shift, width(), height());
    }

    QWidget* m_child;
    QVariantAnimation m_motion;
    qreal m_shown = 0;
};

// The large figure: while its card is current it counts from 0 up to the
// amount over 900 ms; otherwise it stands at the amount.
class DaySummaryCount : public QLabel {
public:
    DaySummaryCount(std::int64_t amount, QString prefix, QWidget* parent)
        : QLabel(parent), m_amount(amount), m_prefix(std::move(prefix)) {
        m_motion.setDuration(900);
        m_motion.setEasingCurve(QEasingCurve::OutCubic);
        // The motion runs over a share from 0 to 1 and not over the amount, so one set of values
        // fits every figure. With the OutCubic curve the share is 0.875 at half time, so an amount
        // of 200000 then reads 175000.
        m_motion.setStartValue(0.0);
        m_motion.setEndValue(1.0);
        QObject::connect(&m_motion, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) { show(v.toReal()); });
        show(1.0);
    }
    // Stopping and starting again rewinds the motion, so the count replays on each return to the
    // card. Leaving the card puts the full amount back at once, without counting down.
    void setCurrent(bool current) {
        m_motion.stop();
        if (current)
            m_motion.start();
        else
            show(1.0);
    }

private:
    // This overload hides QWidget::show() inside the class; code that holds the label as a QWidget
    // still reaches the usual one. The product is rounded to a whole amount before it is
    // formatted.
    void show(qreal v) {
        setText(day_summary_view::bigText(
            static_cast<std::int64_t>(std::llround(static_cast<double>(m_amount) * v)), m_prefix));
    }

    std::int64_t m_amount;
    QString m_prefix;
    QVariantAnimation m_motion;
};

// The horizontal band of bar `index` of `count` in a chart `width` wide with
// `gap` between bars; a right-to-left chart puts the first bar at the right.
std::pair<qreal, qreal> daySummarySlot(int width, int count, int gap, int index, bool rightToLeft) {
    // The gaps are taken off first and the rest is shared equally. A width of 100 with 4 bars and
    // a gap of 5 gives bars of 21.25; index 0 spans 0 to 21.25 from the left, or 78.75 to 100 when
    // the chart runs right to left. A count of zero gives an empty band and avoids the division.
    const qreal w = count > 0 ? static_cast<qreal>(width - gap * (count - 1)) / count : 0;
    const int slot = rightToLeft ? count - 1 - index : index;
    const qreal left = slot * (w + gap);
    return {left, left + w};
}

// A bar chart standing on a common baseline; a zero value is a 3-pixel stub
// while its card is current, and nothing is drawn on the other cards. The
// bars grow over 700 ms plus 30 ms for each bar before, one after another.
class DaySummaryBarsWidget : public QWidget {
public:
    DaySummaryBarsWidget(DaySummaryBars bars, bool wide, QWidget* parent)
        : QWidget(parent), m_bars(std::move(bars)), m_gap(wide ? 8 : 5) {
        setObjectName(QStringLiteral("daySummaryBars"));
        setFixedHeight(wide ? 240 : 150);
        setMinimumWidth(200);
        const int n = static_cast<int>(m_bars.values.size());
        // The last bar needs the longest time, so it sets the length of the whole motion: 7 bars
        // take 700 + 30 * 6 = 880 ms. The max keeps an empty chart at 700.
        m_total = 700 + 30 * std::max(0, n - 1);
        QObject::connect(&m_motion, &QVariantAnimation::valueChanged, this,
                         [this](const QVariant& v) {
                             // The animated value is a time in milliseconds and runs linearly;
                             // heights() applies the easing to each bar separately. The grown
                             // property holds the same progress as a share from 0 to 1.
                             m_at = v.toReal();
                             setProperty("grown", m_at / m_total);
                             update();
                         });
        setProperty("grown", 0.0);
    }
    void setCurrent(bool current) {
        m_motion.stop();
        const qreal to = current ? m_total : 0.0;
        m_motion.setStartValue(m_at);
        m_motion.setEndValue(to);
        // The duration equals the distance left in milliseconds, so the bars move at one pace from
        // any point: a card left after 300 ms shrinks again in 300 ms. When there is no distance
        // left, the duration is still 1.
        m_motion.setDuration(std::max(1, static_cast<int>(std::abs(to - m_at))));
        m_motion.start();
    }
    // The drawn height of each bar, in the values' order.
    QList<qreal> heights() const {
        QList<qreal> out;
        // Starting the peak at 1 keeps the division below valid when every value is zero or
        // negative.
        std::int64_t peak = 1;
        for (std::int64_t v : m_bars.values)
            peak = std::max(peak, v);
        const QEasingCurve curve(QEasingCurve::OutCubic);
        for (int i = 0; i < m_bars.values.size(); ++i) {
            // All bars begin at time 0, and bar i is full after 700 + 30 * i ms. At 365 ms bar 1
            // is half through its 730 ms, which the curve turns into 0.875 of its height.
            const qreal grown = curve.valueForProgress(std::clamp(m_at / (700 + 30 * i), 0.0, 1.0));
            // A negative value is treated as zero, so it is drawn as the same stub and never
            // reaches below the baseline.
            const std::int64_t v = std::max<std::int64_t>(0, m_bars.values[i]);
            // The value is scaled to the peak first: with a height of 150 and a peak of 200, a
            // value of 50 gives 37.5 and a value of 0 is lifted to 3. Multiplying by the growth
            // afterwards lets even the stub start from nothing.
            out.append(grown *
                       std::clamp<qreal>(static_cast<qreal>(v) * height() / peak, 3, height()));
        }
        return out;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int n = static_cast<int>(m_bars.values.size());
        if (n == 0)
            return;
        const QList<qreal> h = heights();
        for (int i = 0; i < n; ++i) {
            // Before the card becomes current the growth is 0, so every height is 0 and nothing is
            // painted.
            if (h[i] <= 0)
                continue;
            const auto [left, right] = daySummarySlot(width(), n, m_gap, i, m_bars.rightToLeft);
            const qreal w = right - left;
            const QRectF r(left, height() - h[i], w, h[i]);
            const bool hi = m_bars.highlighted == i;
            const QColor c =
                m_bars.ok ? (hi ? T::green : T::greenSoft) : (hi ? T::brand : T::brandSoft);
            // Radius 6 at the top, 3 at the bottom.
            const qreal top = std::min<qreal>({6, w / 2, r.height() / 2});
            const qreal bottom = std::min<qreal>({3, w / 2, r.height() / 2});
            QPainterPath path;
            // The outline starts above the lower left corner and runs up, across, down and back.
            // Each curve uses the square corner as its control point and ends on the next side.
            path.moveTo(r.left(), r.bottom() - bottom);
            path.lineTo(r.left(), r.top() + top);
            path.quadTo(r.left(), r.top(), r.left() + top, r.top());
            path.lineTo(r.right() - top, r.top());
            path.quadTo(r.right(), r.top(), r.right(), r.top() + top);
            path.lineTo(r.right(), r.bottom() - bottom);
            path.quadTo(r.right(), r.bottom(), r.right() - bottom, r.bottom());
            path.lineTo(r.left() + bottom, r.bottom());
            path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bottom);
            p.fillPath(path, c);
        }
    }

private:
    DaySummaryBars m_bars;
    int m_gap;
    qreal m_total = 700;
    // The time reached in the growth, in milliseconds from 0 to m_total. It is kept between
    // motions so that a reversal starts where the bars stand.
    qreal m_at = 0;
    QVariantAnimation m_motion;
};

// The labels under a bar chart, each centred under the bar it names and kept
// inside the chart's width.
class DaySummaryAxisWidget : public QWidget {
public:
    // Copies what it needs from the bars: their count, gap and direction must match the chart's,
    // because resizeEvent() computes the same slots as the chart to find each bar's centre.
    DaySummaryAxisWidget(const DaySummaryBars& bars, bool wide, QWidget* parent)
        : QWidget(parent),
          m_count(static_cast<int>(bars.values.size())),
          m_gap(wide ? 8 : 5),
          m_rightToLeft(bars.rightToLeft),
          m_at(bars.labelAt) {
        setObjectName(QStringLiteral("daySummaryAxis"));
        // The labels are placed by hand, in the chart's own left-to-right frame.
        setLayoutDirection(Qt::LeftToRight);
        int tallest = 0;
        for (int i = 0; i < bars.labels.size(); ++i) {
            auto* a = daySummaryLabel(
                bars.labels[i], AppText::sans(wide ? 12 : 11).withWeight(700).withColor(T::muted),
                this, false);
            a->setObjectName(QStringLiteral("daySummaryAxisLabel"));
            a->setAlignment(Qt::AlignCenter);
            a->adjustSize();
            tallest = std::max(tallest, a->height());
            m_labels.append(a);
        }
        // The height is fixed to the tallest label. Only the horizontal places change with the
        // width.
        setFixedHeight(tallest);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int n = static_cast<int>(m_labels.size());
        // A label under every bar is cut to its bar's width and gap.
        const int pitch = m_count > 0 ? (width() + m_gap) / m_count : width();
        // With fewer labels than bars, a label may run past its own bar and take the width its
        // text asks for.
        const int widest = n >= m_count ? pitch : width();
        for (int i = 0; i < n; ++i) {
            QLabel* a = m_labels[i];
            // Without a bar named, the labels share the width evenly.
            qreal centre = (i + 0.5) * width() / n;
            // The entry of m_at at position i is the index of the bar that label i names. A label
            // without an entry keeps the even spacing computed above.
            if (i < m_at.size() && m_count > 0) {
                const auto [left, right] =
                    daySummarySlot(width(), m_count, m_gap, m_at[i], m_rightToLeft);
                centre = (left + right) / 2;
            }
            const int w = std::min(a->sizeHint().width(), widest);
            // Centring can push an end label outside the chart: a label 40 wide around centre 10
            // would start at -10 and is moved to 0.
            const int x =
                std::clamp(static_cast<int>(std::lround(centre - w / 2.0)), 0, width() - w);
            a->setGeometry(x, 0, w, height());
        }
    }

private:
    int m_count;
    int m_gap;
    bool m_rightToLeft;
    QList<int> m_at;
    QList<QLabel*> m_labels;
};

// A filled rounded square behind a card's icon or the logo.
class DaySummaryBadge : public QWidget {
public:
    DaySummaryBadge(int side, int radius, QColor colour, QWidget* parent)
        : QWidget(parent), m_radius(radius), m_colour(std::move(colour)) {
        setFixedSize(side, side);
        // The layout without margins gives callers a place to centre an icon or number in. The
        // sheet also uses the badge empty, for its handle and its rule.
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, m_colour);
    }

private:
    int m_radius;
    QColor m_colour;
};

// The product's mark: a rounded capsule in the brand's blue carrying a white
// cross, width × 166 ÷ 150 high.
class DaySummaryLogo : public QWidget {
public:
    DaySummaryLogo(int width, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("daySummaryLogo"));
        // Multiplying before dividing keeps the integer result close to the ratio: a width of 64
        // gives 70. Dividing first would turn 166 / 150 into 1.
        setFixedSize(width, width * 166 / 150);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = width();
        const qreal h = height();
        QPainterPath body;
        body.moveTo(w / 2, 0);
        // All points are fractions of the width and height, so the mark scales with its widget.
        // The left half mirrors the right one; a change to one side needs its counterpart on the
        // other.
        body.cubicTo(w * 0.82, h * 0.06, w, h * 0.1, w, h * 0.18);
        body.lineTo(w, h * 0.52);
        body.cubicTo(w, h * 0.8, w * 0.7, h * 0.94, w / 2, h);
        body.cubicTo(w * 0.3, h * 0.94, 0, h * 0.8, 0, h * 0.52);
        body.lineTo(0, h * 0.18);
        body.cubicTo(0, h * 0.1, w * 0.18, h * 0.06, w / 2, 0);
        p.fillPath(body, T::brand);
        // Each bar of the cross is one arm thick and 3.2 arms long. At a width of 64 that is about
        // 10.2 by 32.8 pixels.
        const qreal arm = w * 0.16;
        const QPointF c(w / 2, h * 0.5);
        QPainterPath cross;
        cross.addRoundedRect(QRectF(c.x() - arm / 2, c.y() - arm * 1.6, arm, arm * 3.2), arm / 3,
                             arm / 3);
        cross.addRoundedRect(QRectF(c.x() - arm * 1.6, c.y() - arm / 2, arm * 3.2, arm), arm / 3,
                             arm / 3);
        // The two bars overlap in the middle. The default odd-even rule would leave that square
        // unfilled, while the winding rule fills it.
        cross.setFillRule(Qt::WindingFill);
        p.fillPath(cross, T::white);
    }
};

PosIcon daySummaryIcon(DaySummaryGlyph glyph) {
    switch (glyph) {
        case DaySummaryGlyph::wallet:
            return PosIcon::wallet;
        case DaySummaryGlyph::cart:
            return PosIcon::cart;
        case DaySummaryGlyph::arrowDown:
            return PosIcon::arrowDown;
        case DaySummaryGlyph::star:
            return PosIcon::star;
        case DaySummaryGlyph::box:
            return PosIcon::box;
        case DaySummaryGlyph::calendar:
            return PosIcon::calendar;
        // Print shares the fallback after the switch, so a value outside the listed cases also
        // gets an icon.
        case DaySummaryGlyph::print:
            break;
    }
    return PosIcon::print;
}

// The badge colour behind a kick's icon.
QColor daySummaryBadgeColour(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return T::brandSoft;
        case Tone::danger:
            return T::dangerSoft;
        case Tone::ok:
            return T::greenSoft;
        case Tone::warn:
            return T::orangeSoft;
        default:
            break;
    }
    // Plain and muted have no soft shade here and get white at about 15 % opacity, which lets the
    // colour of the card show through.
    return T::withAlpha(T::white, 0x26);
}

// The small heading of a card: its icon on a rounded badge, then the label.
QWidget* daySummaryKick(const DaySummaryCard& card, int index, bool wide, QWidget* parent) {
    // The index serves only to give the heading, its icon and its label distinct object names; the
    // look comes from the card's tone and darkness.
    auto* kick = new QWidget(parent);
    kick->setObjectName(QStringLiteral("daySummaryKick%1").arg(index));
    auto* row = new QHBoxLayout(kick);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* badge =
        new DaySummaryBadge(wide ? 36 : 30, 10, daySummaryBadgeColour(card.kickTone), kick);
    auto* icon =
        new Ic(daySummaryIcon(card.glyph), 17, daySummaryColour(card.kickTone, card.dark), badge);
    icon->setObjectName(QStringLiteral("daySummaryKickIcon%1").arg(index));
    badge->layout()->addWidget(icon);
    badge->layout()->setAlignment(icon, Qt::AlignCenter);
    row->addWidget(badge);
    auto* label = daySummaryLabel(
        card.kick,
        AppText::sans(wide ? 18 : 15).withWeight(700).withColor(card.dark ? T::white : T::ink),
        kick, false);
    label->setObjectName(QStringLiteral("daySummaryKickLabel%1").arg(index));
    row->addWidget(label);
    row->addStretch(1);
    return kick;
}

// The rows of a list, one under the other with a rule above every row but
// the first.
void daySummaryRowsInto(QVBoxLayout* into, const QList<DaySummaryRow>& rows, bool wide, bool dark,
                        QWidget* parent) {
    // Appends to a column the caller owns. The widgets get the given parent directly, since the
    // layouts built here are nested and not installed on a widget of their own. Both the cards and
    // the sheet use it, the sheet with dark off because its surface is white.
    const QColor ink = dark ? T::white : T::ink;
    const QColor muted = dark ? T::withAlpha(T::white, 0xB3) : T::muted;
    for (int i = 0; i < rows.size(); ++i) {
        const DaySummaryRow& r = rows[i];
        if (i > 0) {
            auto* rule = new QWidget(parent);
            rule->setFixedHeight(1);
            rule->setAutoFillBackground(true);
            QPalette pal = rule->palette();
            pal.setColor(QPalette::Window, dark ? T::withAlpha(T::white, 0x33) : T::line);
            rule->setPalette(pal);
            into->addWidget(rule);
        }
        auto* line = new QHBoxLayout;
        const int pad = wide ? 16 : 13;
        // Half the padding goes above and half below, in whole pixels: 16 gives 8 and 8, 13 gives
        // 6 and 6.
        line->setContentsMargins(0, pad / 2, 0, pad / 2);
        line->setSpacing(12);
        // A row without a rank gets no badge and its texts start at the edge. Rank 1 alone is set
        // in orange.
        if (r.rank) {
            auto* badge =
                new DaySummaryBadge(30, 10, *r.rank == 1 ? T::orangeSoft : T::soft, parent);
            auto* n = daySummaryLabel(
                QString::number(*r.rank),
                AppText::mono(14).withWeight(800).withColor(*r.rank == 1 ? T::orange : T::muted),
                badge, false);
            n->setAlignment(Qt::AlignCenter);
            badge->layout()->addWidget(n);
            line->addWidget(badge);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* t = daySummaryLabel(
            r.title, AppText::sans(wide ? 18 : 16).withWeight(700).withColor(ink), parent, false);
        // A label that doesn't wrap asks for its whole text as its minimum width. The explicit 40
        // overrides that, so a long name is cut instead of pushing the value out of the row.
        t->setMinimumWidth(40);
        texts->addWidget(t);
        if (!r.subtitle.isEmpty())
            texts->addWidget(
                daySummaryLabel(r.subtitle, AppText::sans(13).withColor(muted), parent, false));
        line->addLayout(texts, 1);
        auto* v = daySummaryLabel(r.value,
                                  AppText::mono(wide ? 19 : 16)
                                      .withWeight(800)
                                      .withColor(daySummaryColour(r.valueTone, dark)),
                                  parent, false);
        v->setLayoutDirection(Qt::LeftToRight);
        line->addWidget(v);
        into->addLayout(line);
    }
}

// An item of the card before tomorrow: its count in the figure font, its
// title over its subtitle, and a chevron, on translucent white that brightens
// while the pointer is over it. A tap opens its list.
class DaySummaryTodoTile : public QAbstractButton {
public:
    DaySummaryTodoTile(const DaySummaryTodo& todo, bool wide, QWidget* parent)
        : QAbstractButton(parent) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The button has no text of its own, as its words are child labels. The accessible name
        // gives assistive tools the title to read.
        setAccessibleName(todo.title);
        auto* row = new QHBoxLayout(this);
        const int pad = wide ? 20 : 16;
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(14);
        auto* count =
            daySummaryLabel(QString::number(todo.count),
                            AppText::mono(30).withWeight(800).withColor(T::white), this, false);
        count->setObjectName(QStringLiteral("daySummaryTodoCount"));
        count->setFixedWidth(44);
        count->setAlignment(Qt::AlignCenter);
        row->addWidget(count);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = daySummaryLabel(
            todo.title, AppText::sans(16).withWeight(800).withColor(T::white), this, false);
        title->setObjectName(QStringLiteral("daySummaryTodoTitle"));
        texts->addWidget(title);
        auto* subtitle = daySummaryLabel(
            todo.subtitle, AppText::sans(13).withColor(T::withAlpha(T::white, 0xBF)), this, false);
        subtitle->setObjectName(QStringLiteral("daySummaryTodoSubtitle"));
        texts->addWidget(subtitle);
        row->addLayout(texts, 1);
        auto* chevron = new Ic(PosIcon::chevL, 18, T::white, this);
        row->addWidget(chevron, 0, Qt::AlignVCenter);
        // The children let the mouse through, so a press anywhere on the tile, including on its
        // texts, belongs to the button.
        for (QWidget* part : std::initializer_list<QWidget*>{count, title, subtitle, chevron})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A button's children inherit its button-text role; these are text.
        for (QLabel* label : {count, title, subtitle})
            label->setForegroundRole(QPalette::WindowText);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    // The tile's fill now: brighter while hovered.
    QColor fill() const { return T::withAlpha(T::white, underMouse() ? 0x33 : 0x1F); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(path, fill());
    }
    // The fill is worked out from underMouse() while painting, so entering and leaving need no
    // stored state, just a repaint.
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

// A segment of the progress bar: a 3-pixel bar in the middle of its touch
// area (8 above and below), whose colour changes over 300 ms.
class DaySummarySegment : public QPushButton {
public:
    explicit DaySummarySegment(QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        // A focused segment would take the keyboard away from the screen, which handles the paging
        // keys itself.
        setFocusPolicy(Qt::NoFocus);
        m_motion.setDuration(300);
        connect(&m_motion, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    void setColour(const QColor& colour) {
        // present() sets the colour on every state change. Returning early for the same target
        // keeps those calls from restarting a running fade.
        if (colour == m_target)
            return;
        // The target is invalid until the first call, and that first colour is applied at once by
        // jumping to the end of the motion. Later colours fade from the one drawn now, so a change
        // in the middle of a fade continues without a jump.
        const bool first = !m_target.isValid();
        m_target = colour;
        m_motion.stop();
        m_motion.setStartValue(first ? colour : this->colour());
        m_motion.setEndValue(colour);
        if (first)
            m_motion.setCurrentTime(m_motion.duration());
        else
            m_motion.start();
        update();
    }
    QColor colour() const {
        const QVariant v = m_motion.currentValue();
        // Until the motion has a value of its own, the target stands in for it.
        return v.isValid() ? v.value<QColor>() : m_target;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // placeChrome() makes a segment 19 high, so the bar starts at (19 - 3) / 2 = 8. The rest
        // of the height is there to be tapped.
        path.addRoundedRect(QRectF(0, (height() - 3) / 2.0, width(), 3), 1.5, 1.5);
        p.fillPath(path, colour());
    }

private:
    QColor m_target;
    QVariantAnimation m_motion{this};
};

// Shows or hides a control by fading it over 200 ms; hidden once faded out.
class DaySummaryFade : public QObject {
public:
    // Reads the target's own hidden flag and not its visibility on screen, because the buttons are
    // wrapped while their window isn't shown yet. The fade is a child of the target and goes with
    // it.
    explicit DaySummaryFade(QWidget* target)
        : QObject(target), m_target(target), m_shown(!target->isHidden()) {
        m_effect = new QGraphicsOpacityEffect(target);
        m_effect->setOpacity(m_shown ? 1.0 : 0.0);
        target->setGraphicsEffect(m_effect);
        m_motion.setDuration(200);
        connect(&m_motion, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { m_effect->setOpacity(v.toReal()); });
        // The end of a fade-in and of a fade-out both arrive here; m_shown tells them apart.
        // Hiding waits until now so that the control remains visible while it fades.
        connect(&m_motion, &QVariantAnimation::finished, this, [this] {
            if (!m_shown)
                m_target->hide();
        });
    }

    // Fades to `shown`, or shows or hides `atOnce`.
    void set(bool shown, bool atOnce) {
        if (atOnce) {
            m_motion.stop();
            m_shown = shown;
            m_effect->setOpacity(shown ? 1.0 : 0.0);
            m_target->setVisible(shown);
            return;
        }
        // Asking again for the same state leaves a running fade alone, so repeated calls from
        // present() don't restart it.
        if (shown == m_shown)
            return;
        m_shown = shown;
        // A hidden control starts from 0 whatever opacity was left on its effect. One that is
        // still fading is picked up at its present opacity.
        const qreal from = m_target->isHidden() ? 0.0 : m_effect->opacity();
        m_motion.stop();
        if (shown)
            m_target->show();
        m_motion.setStartValue(from);
        m_motion.setEndValue(shown ? 1.0 : 0.0);
        m_motion.start();
    }

private:
    QWidget* m_target;
    QGraphicsOpacityEffect* m_effect = nullptr;
    QVariantAnimation m_motion{this};
    bool m_shown;
};

// One card: its lines, and the visual beside (wide) or below them. Every line
// and the visual rise in while the card is current; the card's moving parts
// are handed to `motions`.
QWidget* daySummaryCardWidget(const DaySummaryCard& card, const DaySummaryView& view, int index,
                              bool wide, QWidget* parent, const std::function<void()>& restart,
                              QWidget* printControl, DaySummaryMotions& motions,
                              const std::function<void(const DaySummaryTodo&)>& openSheet) {
    // The index selects special cards: 0 gets the logo header and 7 takes its own path and returns
    // early, without reading rows, bars or items. All parts hang below w, so deleting the card
    // frees them. The callbacks added to motions keep bare pointers to these parts and must be
    // dropped together with the card.
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("daySummaryCard%1").arg(index));
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, card.dark ? T::brandDeep : T::white);
    w->setPalette(pal);
    const bool dark = card.dark;
    const QColor ink = dark ? T::white : T::ink;
    const QColor muted = dark ? T::withAlpha(T::white, 0xB3) : T::muted;

    auto* outer = new QBoxLayout(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, w);
    // Qt mirrors horizontal box layouts in a right-to-left widget, and the card inherits that
    // direction from the screen. RightToLeft therefore places the lines on the left and the visual
    // on the right.
    outer->setDirection(wide ? QBoxLayout::RightToLeft : QBoxLayout::TopToBottom);
    // The margins are worked out from the pager's size at build time. A later resize within the
    // same layout keeps them until the cards are built again.
    const QSize window = parent ? parent->size() : QSize(1280, 800);
    if (wide) {
        // The margin is 8 % of the width within 96 to 160: a window 1280 wide gives 102, one 1000
        // wide would give 80 and is raised to 96.
        const int side = std::clamp(window.width() * 8 / 100, 96, 160);
        const int top = std::clamp(window.height() * 12 / 100, 76, 110);
        outer->setContentsMargins(side, top, side, top);
        outer->setSpacing(std::clamp(window.width() * 5 / 100, 32, 96));
    } else {
        // The top margin leaves room for the controls over the card: in these layouts the segments
        // end at 69 and the close button at 76, measured from the top of the panel.
        outer->setContentsMargins(28, 92, 28, 64);
        outer->setSpacing(18);
    }
    auto* lines = new QVBoxLayout;
    lines->setSpacing(10);
    outer->addLayout(lines, 1);
    int position = 0;
    // Wraps a part and registers its motion. The position counts the calls, so the order in which
    // parts are created below is also the order in which they settle, and a part that a card
    // doesn't have leaves no gap in the timing.
    const auto reveal = [&](QWidget* part) {
        auto* r = new DaySummaryReveal(part, position++, w);
        motions.append([r](bool current) { r->setCurrent(current); });
        return r;
    };
    const auto line = [&](QWidget* part, Qt::Alignment align = {}) {
        lines->addWidget(reveal(part), 0, align);
    };

    if (index == 0) {
        auto* header = new QWidget(w);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* plate = new DaySummaryBadge(44, 13, T::white, header);
        auto* logo = new DaySummaryLogo(26, plate);
        plate->layout()->addWidget(logo);
        plate->layout()->setAlignment(logo, Qt::AlignCenter);
        row->addWidget(plate);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(2);
        titles->addWidget(daySummaryLabel(QStringLiteral("ملخص يومك"),
                                          AppText::sans(17).withWeight(800).withColor(T::white),
                                          header, false));
        titles->addWidget(daySummaryLabel(view.dayLabel,
                                          AppText::sans(13).withColor(T::withAlpha(T::white, 0xBF)),
                                          header, false));
        row->addLayout(titles, 1);
        line(header);
        lines->addSpacing(wide ? 60 : 120);
    }
    // The closing card. Its texts come partly from the view and not from the card, and its column
    // is centred throughout.
    if (index == 7) {
        lines->addSpacing(wide ? 0 : 40);
        line(new DaySummaryLogo(64, w), Qt::AlignHCenter);
        lines->addSpacing(20);
        auto* title = daySummaryLabel(card.headline, AppText::sans(30).withWeight(800), w);
        title->setAlignment(Qt::AlignCenter);
        line(title);
        lines->addSpacing(18);
        auto* sentence = daySummaryLabel(
            view.closingSentence,
            AppText::sans(wide ? 20 : 17).withColor(T::ink2).withLineHeight(1.7), w);
        sentence->setAlignment(Qt::AlignCenter);
        sentence->setObjectName(QStringLiteral("daySummaryClosingSentence"));
        line(sentence);
        lines->addSpacing(8);
        auto* date = daySummaryLabel(view.dayLabel, AppText::sans(13).withColor(T::muted), w);
        date->setAlignment(Qt::AlignCenter);
        line(date);
        lines->addSpacing(wide ? 36 : 60);
        // build() passes a control for this card only, either the print button or a label with the
        // refusal. The label gets the full width of the column, so its wrapped text can be centred
        // in it; the button keeps its own width.
        if (printControl) {
            printControl->setParent(w);
            if (qobject_cast<QLabel*>(printControl))
                line(printControl);
            else
                line(printControl, Qt::AlignHCenter);
        }
        lines->addSpacing(10);
        auto* again = new QPushButton(QStringLiteral("من البداية"), w);
        again->setObjectName(QStringLiteral("daySummaryRestart"));
        again->setMinimumHeight(54);
        again->setMinimumWidth(240);
        again->setFont(AppText::sans(16).withWeight(800).font());
        // With the card as context the connection ends when the card is deleted.
        QObject::connect(again, &QPushButton::clicked, w, restart);
        line(again, Qt::AlignHCenter);
        lines->addStretch(1);
        return w;
    }

    if (!card.kick.isEmpty())
        line(daySummaryKick(card, index, wide, w));
    if (!card.headline.isEmpty()) {
        // The best seller's name, or the headline of the card before tomorrow.
        auto* headline = daySummaryLabel(card.headline,
                                         AppText::sans(wide ? (index == 6 ? 34 : 36) : 30)
                                             .withWeight(800)
                                             .withColor(ink)
                                             .withLineHeight(index == 6 ? 1.35 : 1.3),
                                         w);
        headline->setObjectName(QStringLiteral("daySummaryHeadline%1").arg(index));
        line(headline);
    }
    // This tests whether there is an amount at all, so an amount of 0 still gets its figure.
    if (card.big) {
        auto* big = new DaySummaryCount(*card.big, card.bigPrefix, w);
        big->setFont(AppText::mono(wide ? 72 : 52).withWeight(800).withLetterSpacing(-1).font());
        QPalette bp = big->palette();
        bp.setColor(QPalette::WindowText, daySummaryColour(card.bigTone, dark));
        big->setPalette(bp);
        big->setObjectName(QStringLiteral("daySummaryBig%1").arg(index));
        // With this direction AlignRight means the right-hand edge. Under the page's right-to-left
        // direction Qt would mirror it to the left.
        big->setLayoutDirection(Qt::LeftToRight);
        big->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The figure has two motions: its own count registered here, and the rise of its line
        // registered by the call below.
        motions.append([big](bool current) { big->setCurrent(current); });
        line(big);
    }
    if (!card.unit.isEmpty())
        line(daySummaryLabel(card.unit,
                             AppText::sans(wide ? 21 : 18).withWeight(700).withColor(muted), w));
    if (card.chip) {
        const QString text = (card.chip->up ? QStringLiteral("↑ ") : QString()) + card.chip->text;
        auto* chip = daySummaryLabel(
            text,
            AppText::sans(14).withWeight(700).withColor(
                card.chip->tone == Tone::muted ? T::ink2 : daySummaryColour(card.chip->tone, dark)),
            w, false);
        chip->setObjectName(QStringLiteral("daySummaryChip%1").arg(index));
        // Leading is the right edge on this right-to-left page. Giving an alignment also keeps the
        // chip at its own width instead of stretching it across the column.
        line(chip, Qt::AlignLeading);
    }
    if (!card.lead.isEmpty()) {
        auto* lead = daySummaryLabel(
            card.lead, AppText::sans(wide ? 20 : 17).withColor(ink).withLineHeight(1.7), w);
        lead->setObjectName(QStringLiteral("daySummaryLead%1").arg(index));
        line(lead);
    }
    if (index == 0 && !wide) {
        // The narrow layouts page upwards: the opening card says so.
        lines->addSpacing(70);
        auto* hint = new QWidget(w);
        hint->setObjectName(QStringLiteral("daySummarySwipeHint"));
        auto* hintCol = new QVBoxLayout(hint);
        hintCol->setContentsMargins(0, 0, 0, 0);
        hintCol->setSpacing(4);
        hintCol->addWidget(new Ic(PosIcon::arrowUp, 22, T::withAlpha(T::white, 0xCC), hint), 0,
                           Qt::AlignHCenter);
        auto* words = daySummaryLabel(
            QStringLiteral("اسحب للأعلى"),
            AppText::sans(13).withWeight(700).withColor(T::withAlpha(T::white, 0xCC)), hint, false);
        words->setAlignment(Qt::AlignCenter);
        hintCol->addWidget(words);
        line(hint, Qt::AlignHCenter);
    }
    // Takes up the spare height, so the lines gather at the top of the card.
    lines->addStretch(1);

    // The visual is built before it is known whether the card has one; each branch that adds
    // something sets hasVisual. It becomes the last part to be revealed, whatever the number of
    // lines.
    auto* visualWidget = new QWidget(w);
    auto* visual = new QVBoxLayout(visualWidget);
    visual->setContentsMargins(0, 0, 0, 0);
    visual->setSpacing(8);
    bool hasVisual = false;
    if (card.bars) {
        hasVisual = true;
        // The stretch above pushes the chart down, so that it stands at the bottom of the visual.
        visual->addStretch(1);
        auto* bars = new DaySummaryBarsWidget(*card.bars, wide, visualWidget);
        bars->setObjectName(QStringLiteral("daySummaryBars%1").arg(index));
        motions.append([bars](bool current) { bars->setCurrent(current); });
        visual->addWidget(bars);
        auto* axis = new DaySummaryAxisWidget(*card.bars, wide, visualWidget);
        axis->setObjectName(QStringLiteral("daySummaryAxis%1").arg(index));
        visual->addWidget(axis);
        // Tiles are figures under the chart; a card without bars doesn't show them.
        if (!card.tiles.isEmpty()) {
            visual->addSpacing(10);
            auto* tiles = new QHBoxLayout;
            tiles->setSpacing(10);
            // A tile is the kit's captioned figure: its label and figure
            // stand on its start edge, so that each label is read with its
            // own figure.
            int tileIndex = 0;
            for (const auto& [label, amount] : card.tiles) {
                auto* figure = new TextBlock(amount, AppText::mono(wide ? 26 : 22).withWeight(800));
                figure->setObjectName(QStringLiteral("daySummaryTileFigure%1").arg(tileIndex));
                figure->setLtr(true);
                figure->setSingleLine(true);
                auto* pair = new PageFigure(label, figure, visualWidget);
                pair->label()->setStyle(AppText::sans(13).withColor(T::muted));
                pair->label()->setObjectName(
                    QStringLiteral("daySummaryTileLabel%1").arg(tileIndex));
                pair->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
                tiles->addWidget(pair, 1);
                ++tileIndex;
            }
            visual->addLayout(tiles);
        }
    }
    if (!card.rows.isEmpty()) {
        hasVisual = true;
        visual->addStretch(1);
        daySummaryRowsInto(visual, card.rows, wide, dark, visualWidget);
    }
    for (int i = 0; i < card.todos.size(); ++i) {
        hasVisual = true;
        const DaySummaryTodo& t = card.todos[i];
        if (i > 0)
            visual->addSpacing(10);
        auto* tile = new DaySummaryTodoTile(t, wide, visualWidget);
        tile->setObjectName(QStringLiteral("daySummaryTodo%1").arg(i));
        visual->addWidget(tile);
        // The handler copies both the callback and the item. They are references here, into the
        // caller's arguments and the view state, and a tap comes long after this function has
        // returned.
        QObject::connect(tile, &QAbstractButton::clicked, tile, [openSheet, t] { openSheet(t); });
    }
    if (hasVisual) {
        auto* shown = reveal(visualWidget);
        outer->addWidget(shown, 1);
    } else {
        // The unused widget is already a child of the card, so it is deleted here and not merely
        // left out of the layout.
        delete visualWidget;
    }
    return w;
}

// The list behind an item of the card before tomorrow, as a sheet from the
// bottom over the summary: a handle, its title with a close button, a rule
// and the scrolling rows. Its close button, Escape and a tap above it close
// only the sheet.
class DaySummarySheet : public QWidget {
public:
    // The sheet covers the whole panel and paints the dimming itself; only m_card holds content.
    // It is a child of the panel, and it shows and raises itself at the end, because a child added
    // to a visible parent stays hidden until it is shown.
    DaySummarySheet(const DaySummaryTodo& todo, bool wide, QWidget* panel)
        : QWidget(panel), m_wide(wide) {
        setObjectName(QStringLiteral("daySummarySheet"));
        setLayoutDirection(Qt::RightToLeft);
        m_card = new QWidget(this);
        m_card->setObjectName(QStringLiteral("daySummarySheetCard"));
        auto* column = new QVBoxLayout(m_card);
        column->setContentsMargins(22, 10, 22, 30);
        column->setSpacing(10);
        auto* handle = new DaySummaryBadge(40, 2, T::line, m_card);
        handle->setFixedSize(40, 5);
        column->addWidget(handle, 0, Qt::AlignHCenter);
        auto* head = new QHBoxLayout;
        auto* title =
            daySummaryLabel(todo.sheetTitle, AppText::sans(18).withWeight(800), m_card, false);
        title->setObjectName(QStringLiteral("daySummarySheetTitle"));
        head->addWidget(title, 1);
        auto* close = new QPushButton(m_card);
        close->setObjectName(QStringLiteral("daySummarySheetClose"));
        close->setToolTip(QStringLiteral("إغلاق"));
        close->setFixedSize(32, 32);
        close->setFlat(true);
        auto* x = new Ic(PosIcon::close, 16, T::ink2, close);
        x->move(8, 8);
        QObject::connect(close, &QPushButton::clicked, this, [this] { closeSheet(); });
        head->addWidget(close);
        column->addLayout(head);
        auto* rule = new DaySummaryBadge(1, 0, T::line, m_card);
        // The badge fixes itself to a square of 1 by 1. These calls keep the height at 1 and free
        // the width again, so the column can draw the rule out to its full length.
        rule->setFixedSize(QWIDGETSIZE_MAX, 1);
        rule->setMinimumWidth(1);
        rule->setMaximumWidth(QWIDGETSIZE_MAX);
        column->addWidget(rule);
        auto* scroll = new QScrollArea(m_card);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* list = new QWidget(scroll);
        list->setObjectName(QStringLiteral("daySummarySheetRows"));
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        daySummaryRowsInto(rows, todo.sheet, wide, false, list);
        rows->addStretch(1);
        scroll->setWidget(list);
        // The scrolling list takes what is left under the head. When the sheet reaches its
        // greatest height the rows scroll and the title stays in place.
        column->addWidget(scroll, 1);
        m_card->setAutoFillBackground(false);
        setGeometry(panel->rect());
        place();
        show();
        raise();
    }
    void closeSheet() {
        hide();
        // The call may come from the close button's own click, so the sheet is hidden at once and
        // deleted only when control is back in the event loop.
        deleteLater();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), T::modalBarrier);
        const QRectF r = m_card->geometry();
        QPainterPath path;
        // The shape reaches 28 pixels below the widget, where its lower corners are cut off. Only
        // the two upper corners appear rounded.
        path.addRoundedRect(r.adjusted(0, 0, 0, 28), 28, 28);
        p.fillPath(path, T::white);
    }
    void resizeEvent(QResizeEvent*) override { place(); }
    // The event isn't passed to the base class, which would ignore it. A press on the sheet
    // therefore stops here and doesn't begin a swipe in the screen behind.
    void mousePressEvent(QMouseEvent* event) override {
        if (!m_card->geometry().contains(event->pos()))
            closeSheet();
    }

private:
    void place() {
        // On a wide panel of 1280 by 800 the card is 560 wide and starts at x 360. Its height
        // follows the content between 160 and 78 % of the panel: a wish for 300 is granted, one
        // for 900 becomes 624.
        const int w = m_wide ? std::min(width(), 560) : width();
        const int wanted = m_card->layout()->sizeHint().height();
        const int h = std::min(height() * 78 / 100, std::max(wanted, 160));
        m_card->setGeometry((width() - w) / 2, height() - h, w, h);
    }

    bool m_wide;
    QWidget* m_card = nullptr;
};

// Owns the pager, its controls and the view holder. The holder's index is the card that counts as
// current, while m_offset is where the cards are drawn; the two differ during a slide or a drag.
// m_cards and m_motions run in parallel and are filled and cleared together.
class DaySummaryScreen : public QWidget {
public:
    DaySummaryScreen(ProviderContainer& container, const QString& date)
        : QWidget(nullptr), m_container(container) {
        setObjectName(QStringLiteral("daySummary"));
        setLayoutDirection(Qt::RightToLeft);
        setFocusPolicy(Qt::StrongFocus);
        m_holder = new DaySummaryViewHolder(container, date, this);
        m_panel = new QWidget(this);
        m_panel->setObjectName(QStringLiteral("daySummaryPanel"));
        m_panel->setAutoFillBackground(true);
        m_pager = new QWidget(m_panel);
        m_pager->setObjectName(QStringLiteral("daySummaryPager"));
        m_message = daySummaryLabel({}, AppText::sans(15).withColor(T::muted), m_panel);
        m_message->setObjectName(QStringLiteral("daySummaryMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        // While the summary loads: a small spinner in the middle.
        m_spinner = new PosSpinner(T::brand, 2.6, 26, m_panel);
        m_spinner->setObjectName(QStringLiteral("daySummarySpinner"));
        m_spinner->resize(m_spinner->sizeHint());
        m_spinner->hide();
        m_close = new QPushButton(m_panel);
        m_close->setObjectName(QStringLiteral("daySummaryClose"));
        m_close->setToolTip(QStringLiteral("إغلاق"));
        m_close->setFixedSize(32, 32);
        m_closeIcon = new Ic(PosIcon::close, 16, T::ink2, m_close);
        m_closeIcon->move(8, 8);
        // The buttons over the cards don't take the focus, so after a click the keys still reach
        // keyPressEvent().
        m_close->setFocusPolicy(Qt::NoFocus);
        connect(m_close, &QPushButton::clicked, this, [this] { dismiss(); });
        m_prev = new QPushButton(m_panel);
        m_prev->setObjectName(QStringLiteral("daySummaryPrev"));
        m_prev->setToolTip(QStringLiteral("السابق"));
        m_prev->setFixedSize(56, 56);
        (new Ic(PosIcon::chevR, 24, T::ink2, m_prev))->move(16, 16);
        m_prev->setFocusPolicy(Qt::NoFocus);
        // No range check is needed here, as go() clamps the index.
        connect(m_prev, &QPushButton::clicked, this, [this] { go(m_holder->state().index - 1); });
        m_next = new QPushButton(m_panel);
        m_next->setObjectName(QStringLiteral("daySummaryNext"));
        m_next->setToolTip(QStringLiteral("التالي"));
        m_next->setFixedSize(56, 56);
        (new Ic(PosIcon::chevL, 24, T::ink2, m_next))->move(16, 16);
        m_next->setFocusPolicy(Qt::NoFocus);
        connect(m_next, &QPushButton::clicked, this, [this] { go(m_holder->state().index + 1); });
        m_hint =
            daySummaryLabel(QStringLiteral("الأسهم للتنقل · Esc للإغلاق"),
                            AppText::sans(13).withWeight(700).withColor(T::muted), m_panel, false);
        // The hint lies over the cards. Letting the mouse through allows a swipe to start on it.
        m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (int i = 0; i < day_summary_view::kCards; ++i) {
            auto* seg = new DaySummarySegment(m_panel);
            seg->setObjectName(QStringLiteral("daySummarySegment%1").arg(i));
            connect(seg, &QPushButton::clicked, this, [this, i] { go(i); });
            m_segments.append(seg);
        }
        // A side button without an action fades out.
        m_prevFade = new DaySummaryFade(m_prev);
        m_nextFade = new DaySummaryFade(m_next);
        m_slide = new QVariantAnimation(this);
        m_slide->setDuration(380);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_slide, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { placeCards(v.toReal()); });
        connect(m_holder, &StateHolderBase::changed, this, [this] { present(m_holder->state()); });
        // The route's own transition is off: the summary fades in and out
        // over 220 ms.
        m_fade.setDuration(220);
        m_fade.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { fadeTo(v.toReal()); });
        // One motion serves both fades. m_closing makes sure that only the end of the closing fade
        // drops the route.
        connect(&m_fade, &QVariantAnimation::finished, this, [this] {
            if (m_closing) {
                if (auto* route = OverlayRoute::of(this))
                    route->dismiss();
            }
        });
        // The layout comes first: present() builds the cards for m_layout and the pager's size,
        // and both are set by relayout().
        relayout();
        present(m_holder->state());
        // The focus is requested from the event loop, after showDaySummary() has placed and shown
        // the screen. The paging keys and Escape depend on it.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }

    void fadeIn() {
        // Sets the opacity to zero right away, so the screen isn't seen at full strength before
        // the first step of the motion.
        fadeTo(0.0);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.start();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) {
            if (m_sheet)
                m_sheet->closeSheet();
            else
                dismiss();
            return;
        }
        // While a sheet is open the paging keys are passed on unused, so the cards behind it stay
        // where they are.
        if (m_sheet) {
            QWidget::keyPressEvent(event);
            return;
        }
        const auto target = day_summary_view::cardForKey(event->key(), m_holder->state().index,
                                                         m_layout == Layout::wide);
        if (!target) {
            QWidget::keyPressEvent(event);
            return;
        }
        go(*target);
    }

    // In the framed layout the area around the panel acts as the backdrop, and a press there
    // closes the summary. Without cards there is nothing to drag, so no swipe starts.
    void mousePressEvent(QMouseEvent* event) override {
        if (m_layout == Layout::framed && !m_panel->geometry().contains(event->pos())) {
            dismiss();
            return;
        }
        if (m_cards.isEmpty())
            return;
        m_dragFrom = event->position();
        m_dragging = true;
        // A slide still running would keep moving the cards against the pointer.
        m_slide->stop();
    }

    // A swipe pages: the cards follow the pointer, and a release past a
    // fifth of the page (or a quick flick) moves to the neighbour in the
    // paging direction; otherwise the page slides back.
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!m_dragging)
            return;
        // At index 2, a drag of 0.3 pages draws the cards at offset 1.7, that is, with part of
        // card 1 in view.
        placeCards(m_holder->state().index - dragPages(event->position()));
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!m_dragging)
            return;
        m_dragging = false;
        const qreal pages = dragPages(event->position());
        const int index = m_holder->state().index;
        // On a pager 400 high, a drag of 100 downwards is 0.25 pages and goes back one card, while
        // 60 is 0.15 and returns to the same one. go() is called in that case too, because it
        // slides the cards from where they were released.
        if (pages >= 0.2)
            go(index - 1);
        else if (pages <= -0.2)
            go(index + 1);
        else
            go(index);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), m_layout == Layout::framed ? T::modalBarrier : T::white);
    }

    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    // How many pages the pointer has dragged the cards towards the previous
    // one: in the wide layout to the right (the previous card stands there),
    // otherwise downwards.
    qreal dragPages(const QPointF& at) const {
        // The sign follows the way placeCards() arranges the cards. In a wide pager of 1280,
        // moving 320 to the right gives -0.25 and brings in the next card from the left; in the
        // other layouts moving down is positive and brings in the previous card from above.
        const QPointF d = at - m_dragFrom;
        if (m_layout == Layout::wide)
            return m_pager->width() > 0 ? -d.x() / m_pager->width() : 0.0;
        return m_pager->height() > 0 ? d.y() / m_pager->height() : 0.0;
    }

    void fadeTo(qreal v) {
        // At full opacity the effect is removed, so the resting screen is painted directly and not
        // through an offscreen image.
        if (v >= 1.0) {
            setGraphicsEffect(nullptr);
            return;
        }
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(std::max<qreal>(0.0, v));
    }

    // Closes the summary: it fades out, then its route goes.
    void dismiss() {
        // A second Escape or click during the closing fade would otherwise start it again.
        if (m_closing)
            return;
        m_closing = true;
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A summary closed while still fading in goes out from its present opacity. Once the
        // motion has ended the screen stands at 1.
        const qreal from =
            m_fade.state() == QAbstractAnimation::Running ? m_fade.currentValue().toReal() : 1.0;
        m_fade.stop();
        m_fade.setStartValue(from);
        m_fade.setEndValue(0.0);
        m_fade.start();
    }

    void openSheet(const DaySummaryTodo& todo) {
        // Only one sheet is open at a time. The old one deletes itself later, and m_sheet already
        // refers to the new one by then.
        if (m_sheet)
            m_sheet->closeSheet();
        m_sheet = new DaySummarySheet(todo, m_layout == Layout::wide, m_panel);
    }

    // Starts the moving parts of the current card and stills the others.
    void animateCards(int current) {
        for (int i = 0; i < m_motions.size(); ++i) {
            const bool now = i == current;
            // Skips cards whose role hasn't changed: from card 2 to card 3, card 2 gets false,
            // card 3 gets true and the others nothing. With m_animated at -1 after a build nothing
            // is skipped, so each card is put into its starting state.
            if (now == (i == m_animated) && m_animated >= 0)
                continue;
            for (const auto& motion : m_motions[i])
                motion(now);
        }
        m_animated = current;
    }

    // The start value is read from m_offset before the holder is told. The holder's change leads
    // to present(), which moves m_offset to the new index while the slide is stopped; read
    // afterwards, the slide would have no distance to cover.
    void go(int index) {
        const int target = std::clamp(index, 0, day_summary_view::kCards - 1);
        m_slide->stop();
        m_slide->setStartValue(m_offset);
        m_slide->setEndValue(static_cast<qreal>(target));
        m_holder->go(target);
        m_slide->start();
    }

    // In the framed layout the panel is at most 402 by 860 and centred: in a space of 1000 by 900
    // it stands at 299, 20. In the others it fills the screen.
    void relayout() {
        const Layout layout = day_summary_view::layoutFor(width());
        const bool changed = layout != m_layout;
        m_layout = layout;
        if (layout == Layout::framed) {
            const int w = std::min(width(), 402);
            const int h = std::min(height(), 860);
            m_panel->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
        } else {
            m_panel->setGeometry(rect());
        }
        m_pager->setGeometry(m_panel->rect());
        m_message->setGeometry(m_panel->rect());
        m_spinner->move(m_panel->rect().center() -
                        QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
        // The holder is told only about a change of layout, and after the panel and pager have
        // their new geometry, because its answer may run present(), which builds from them.
        if (changed)
            m_holder->setWide(layout == Layout::wide);
        placeChrome();
        // The cards have no layout of their own in the pager, so a new size has to be applied to
        // them here, at the offset they already had.
        placeCards(m_offset);
    }

    void placeChrome() {
        const bool wide = m_layout == Layout::wide;
        const int pw = m_panel->width();
        const int inset = wide ? pw * 9 / 100 : 16;
        const int top = wide ? 28 : 58;
        const int closeW = 32;
        // The segments share what is left beside the close button, with 4 pixels between them. A
        // panel 402 wide leaves 328; if kCards is 8, that makes (328 - 28) / 8 = 37 each. The max
        // keeps them visible on a very narrow panel.
        const int avail = pw - 2 * inset - closeW - 10;
        const int segW =
            std::max(4, (avail - 4 * (day_summary_view::kCards - 1)) / day_summary_view::kCards);
        // From the right: the segments, then the close button at the left end.
        for (int i = 0; i < m_segments.size(); ++i) {
            const int x = pw - inset - (i + 1) * segW - i * 4;
            // The segments' centre lies 1.5 below top and the close button's 2 below, so the bars
            // and the button look level.
            m_segments[i]->setGeometry(x, top - 8, segW, 19);
        }
        m_close->move(inset, top - 14);
        // The previous button stands at the right and the next one at the left, matching the side
        // on which each neighbouring card waits in the wide layout.
        m_prev->move(pw - 28 - 56, m_panel->height() / 2 - 28);
        m_next->move(28, m_panel->height() / 2 - 28);
        m_hint->adjustSize();
        m_hint->move((pw - m_hint->width()) / 2, m_panel->height() - 26 - m_hint->height());
        for (QWidget* w : {static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_prev),
                           static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_hint)})
            w->raise();
        for (QWidget* s : m_segments)
            s->raise();
    }

    // A card's distance from the offset decides its place. In a wide pager of 1280 at offset 0.5,
    // card 0 stands at x 640 and card 1 at x -640. In the other layouts later cards wait below.
    void placeCards(qreal offset) {
        m_offset = offset;
        const QSize size = m_pager->size();
        for (int i = 0; i < m_cards.size(); ++i) {
            const qreal d = i - offset;
            if (m_layout == Layout::wide)
                m_cards[i]->setGeometry(static_cast<int>(-d * size.width()), 0, size.width(),
                                        size.height());
            else
                m_cards[i]->setGeometry(0, static_cast<int>(d * size.height()), size.width(),
                                        size.height());
        }
    }

    void build(const DaySummaryView& v) {
        // The motions point into the cards, so both lists are emptied together before anything new
        // is added.
        qDeleteAll(m_cards);
        m_cards.clear();
        m_motions.clear();
        const bool wide = m_layout == Layout::wide;
        for (int i = 0; i < v.cards.size(); ++i) {
            QWidget* print = nullptr;
            if (i == 7) {
                const PrintActionButtonFactory button = printActionButtonFactory();
                // The button is offered only if the view allows printing and a factory is set.
                // Otherwise the closing card shows the reason from the view.
                if (v.printOffered && button) {
                    print = button(m_container, QStringLiteral("طباعة تقرير Z"),
                                   [holder = QPointer<DaySummaryViewHolder>(m_holder)] {
                                       // The button may call this after the screen and its holder
                                       // are gone. The guarded pointer then yields a finished task
                                       // with a failure.
                                       return holder ? holder->printZ()
                                                     : readyTask(PrintResult::failure(
                                                           QStringLiteral("تعذّرت الطباعة")));
                                   });
                    print->setObjectName(QStringLiteral("daySummaryPrint"));
                } else {
                    auto* refusal = daySummaryLabel(v.printRefusal,
                                                    AppText::sans(14).withColor(T::ink2), nullptr);
                    refusal->setAlignment(Qt::AlignCenter);
                    refusal->setObjectName(QStringLiteral("daySummaryPrintRefusal"));
                    print = refusal;
                }
            }
            DaySummaryMotions motions;
            QWidget* card = daySummaryCardWidget(
                v.cards[i], v, i, wide, m_pager, [this] { go(0); }, print, motions,
                [this](const DaySummaryTodo& todo) { openSheet(todo); });
            // The pager may already be visible, and a child added to a visible parent stays hidden
            // until it is shown.
            card->show();
            m_cards.append(card);
            m_motions.append(motions);
        }
        // Marks every card as not yet set, so the next animateCards() reaches them all.
        m_animated = -1;
        m_built = v;
        m_builtWide = wide;
    }

    // Brings the whole screen into line with a state and may be called any number of times. The
    // build comes first, because the motions and the placing work on the cards it makes.
    void present(const DaySummaryView& v) {
        const bool cards = v.stage == DaySummaryView::Stage::cards;
        const bool wide = m_layout == Layout::wide;
        QPalette pal = m_panel->palette();
        pal.setColor(QPalette::Window, T::white);
        m_panel->setPalette(pal);
        // A change of index alone matches what was built, so the widgets stay and their motions
        // can run on.
        if (cards && (m_cards.isEmpty() || m_built.cards != v.cards ||
                      m_built.printOffered != v.printOffered || m_builtWide != wide))
            build(v);
        // Leaving the cards stage empties the lists, and an empty list makes the next cards stage
        // build again.
        if (!cards) {
            qDeleteAll(m_cards);
            m_cards.clear();
            m_motions.clear();
        }
        if (cards)
            animateCards(v.index);
        const bool loading = v.stage == DaySummaryView::Stage::loading;
        // The message stands for the stages that neither load nor have cards.
        m_message->setVisible(!cards && !loading);
        m_message->setText(v.message);
        m_spinner->setVisible(loading);
        // value() returns a default card for an index outside the list, where direct indexing
        // would be invalid.
        const bool dark = cards && v.cards.value(v.index).dark;
        for (int i = 0; i < m_segments.size(); ++i) {
            m_segments[i]->setVisible(cards);
            const QColor bright = dark ? T::white : T::brand;
            const QColor dim = dark ? T::withAlpha(T::white, 0x4D) : T::line;
            // Segments up to and including the current one are bright: at index 2 these are 0, 1
            // and 2.
            m_segments[i]->setColour(i <= v.index ? bright : dim);
        }
        m_closeIcon->setColor(dark ? T::white : T::ink2);
        // The key hint, too, turns light on a dark card.
        QPalette hintPalette = m_hint->palette();
        hintPalette.setColor(QPalette::WindowText, dark ? T::withAlpha(T::white, 0xB3) : T::muted);
        m_hint->setPalette(hintPalette);
        // The round buttons over the cards: a light glass on the dark cards,
        // the surface with a hairline on the light ones.
        const QColor fill = dark ? T::withAlpha(T::white, 0x26) : T::white;
        const QColor rim = dark ? T::withAlpha(T::white, 0x4D) : T::line;
        // A side button's background is stronger while hovered.
        const QColor hover = dark ? T::withAlpha(T::white, 0x40) : T::soft;
        for (QPushButton* b : {m_close, m_prev, m_next}) {
            // A radius of half the width makes the buttons round, 16 for the close button and 28
            // for the side ones. The colours are written with their alpha, which the translucent
            // fill on dark cards needs. The close button gets the same fill when hovered.
            b->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:%2px;"
                                            "background-color:%3;}"
                                            "QPushButton:hover{background-color:%4;}")
                                 .arg(rim.name(QColor::HexArgb))
                                 .arg(b->width() / 2)
                                 .arg(fill.name(QColor::HexArgb))
                                 .arg((b == m_close ? fill : hover).name(QColor::HexArgb)));
            if (b != m_close) {
                if (auto* icon = b->findChild<Ic*>())
                    icon->setColor(dark ? T::white : T::ink2);
            }
        }
        const bool sides = cards && wide;
        // Within the wide cards a side button fades at the first or last card. When the layout or
        // the stage has no side buttons at all, they go at once.
        m_prevFade->set(sides && v.index > 0, !sides);
        m_nextFade->set(sides && v.index < day_summary_view::kCards - 1, !sides);
        m_hint->setVisible(cards && wide);
        placeChrome();
        // During a slide the cards stay at the offset drawn, so an update arriving in the middle
        // doesn't make them jump. Otherwise they are put on the current index.
        placeCards(m_slide->state() == QAbstractAnimation::Running ? m_offset : v.index);
    }

    // Held by reference, so the container has to outlive the screen.
    ProviderContainer& m_container;
    DaySummaryViewHolder* m_holder = nullptr;
    QWidget* m_panel = nullptr;
    QWidget* m_pager = nullptr;
    QLabel* m_message = nullptr;
    PosSpinner* m_spinner = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    QLabel* m_hint = nullptr;
    QList<DaySummarySegment*> m_segments;
    DaySummaryFade* m_prevFade = nullptr;
    DaySummaryFade* m_nextFade = nullptr;
    QList<QWidget*> m_cards;
    QList<DaySummaryMotions> m_motions;
    int m_animated = -1;
    Ic* m_closeIcon = nullptr;
    // The sheet deletes itself when closed; the guarded pointer then turns null, which is how the
    // key handling knows that none is open.
    QPointer<DaySummarySheet> m_sheet;
    QVariantAnimation m_fade;
    bool m_closing = false;
    bool m_dragging = false;
    QPointF m_dragFrom;
    QVariantAnimation* m_slide = nullptr;
    // The view the present cards were made from, compared with each new state to decide on a
    // rebuild.
    DaySummaryView m_built;
    bool m_builtWide = true;
    Layout m_layout = Layout::wide;
    // The position drawn, in cards: 1.5 is half-way between card 1 and card 2.
    qreal m_offset = 0;
};

}  // namespace

QWidget* showDaySummary(QWidget* host, ProviderContainer& container, const QString& businessDate) {
    auto* screen = new DaySummaryScreen(container, businessDate);
    OverlayRouteOptions options;
    // The summary paints its own backdrop and closes itself on a tap there.
    options.barrier = T::clearOf(T::ink);
    options.dismissible = false;
    options.barrierLabel = QStringLiteral("إغلاق");
    options.transition = OverlayTransition::none;
    // A null host, or a window without an overlay host, leaves the screen as a window of its own.
    if (OverlayHost* overlay = OverlayHost::of(host ? host->window() : nullptr)) {
        overlay->push(screen, options, [](std::any) {});
    } else {
        screen->show();
    }
    // Runs after the screen has been placed but before control returns to the event loop, so the
    // entrance starts from a transparent screen.
    screen->fadeIn();
    return screen;
}

}  // namespace velora
