/*
 * Builds the product editor's frame: a header, a tab row, a scrolling body card, a footer, a toast
 * and a sheet that covers them. The shell's relayout picks the dialog or the narrow page from the
 * logical width and hands the choice to the tabs and the open sheet. A close button, Escape or a
 * press beside the frame merely reports a wish to close; the caller's callback decides.
 * showEvPanel pushes a page onto the overlay host and feeds the route's progress to setEntrance,
 * which fades and moves the frame through a graphics effect until progress reaches 1. That effect
 * and the frame's rounded mask take turns, so setEntrance and relayout depend on each other's
 * state.
 */
#include "kit/editor/editor_shell.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include "kit/editor/editor_icon.h"
#include "kit/editor/editor_palette.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QDateTime>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Shared by the measuring in EvTabs::setTabs and the drawing in paintTab; a different font in one
// of them would make labels miss the width reserved for them.
TextStyle tabStyle(const QColor& c) {
    return ev::text(c, 14, 700);
}

// A white strip with a hairline at its lower edge (the header) or its upper edge (the body card
// and the footer).
class Bar : public QWidget {
public:
    explicit Bar(bool ruleBelow) : m_below(ruleBelow) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), ev::white);
        const qreal y = m_below ? height() - dp(1) : 0;
        p.fillRect(QRectF(0, y, width(), dp(1)), ev::line);
    }

private:
    bool m_below;
};

constexpr int kEvEntranceMs = 240;
constexpr int kEvSlideMs = 220;

// One Bézier segment from (0, 0) to (1, 1), the two given points being its handles. Ending at (1,
// 1) is what makes an animation on this curve arrive exactly at its end value.
QEasingCurve evCubic(qreal x1, qreal y1, qreal x2, qreal y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

// The kit's decelerating curve (the dialog and the sheets) and the standard
// ease (the narrow page).
const QEasingCurve& evSettleCurve() {
    // Built on the first call and kept, so entranceAt can ask for it on each animation step
    // without building the spline again.
    static const QEasingCurve curve = evCubic(0.2, 0.9, 0.3, 1.0);
    return curve;
}
const QEasingCurve& evEaseCurve() {
    static const QEasingCurve curve = evCubic(0.25, 0.1, 0.25, 1.0);
    return curve;
}

// Draws the frame as the entrance has it: faded, scaled about its centre,
// lowered; clipped to the dialog's corners (the frame's mask is off while it
// moves, so that nothing cuts the lowered part).
class EvFrameEffect : public QGraphicsEffect {
public:
    explicit EvFrameEffect(QObject* parent) : QGraphicsEffect(parent) {}
    void set(const EvEntrance& look, qreal radius) {
        m_look = look;
        m_radius = radius;
        // The lift is part of boundingRectFor, so Qt must be told that the bounds changed;
        // otherwise the area to repaint would follow the previous lift.
        updateBoundingRect();
        update();
    }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override {
        // Room is added below only: the lift moves the frame down, and entranceAt gives a dialog
        // scales between 0.98 and 1, which never reach outside the source.
        return rect.adjusted(0, 0, 0, dp(m_look.lift) + 1);
    }
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap =
            sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        // The unpadded source bounds, so that the centre of the scaling and the rounded clip
        // belong to the frame itself and not to the room added for the lift.
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        painter->save();
        painter->setOpacity(painter->opacity() * std::clamp(m_look.opacity, 0.0, 1.0));
        // The order matters. The lift comes first and so is not scaled; the next three steps move
        // the centre to the origin, scale, and move it back, which leaves the centre where it was.
        painter->translate(0, dp(m_look.lift));
        painter->translate(bounds.center());
        painter->scale(m_look.scale, m_look.scale);
        painter->translate(-bounds.center());
        if (m_radius > 0) {
            // Set after the transforms, so the rounded corners sink and shrink together with the
            // picture. A radius of 0, used for the narrow page, leaves the clip out.
            QPainterPath clip;
            clip.addRoundedRect(bounds, m_radius, m_radius);
            painter->setClipPath(clip, Qt::IntersectClip);
        }
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    EvEntrance m_look;
    qreal m_radius = 0;
};

}  // namespace

// ---- tabs

EvTabs::EvTabs(std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect)), m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("evTabs"));
    setFixedHeight(dpi(48));
    m_slide->setDuration(kEvSlideMs);
    // The animation moves just the bar's centre; paintEvent draws the bar from it.
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_barCentre = v.toReal();
        update();
    });
}

void EvTabs::setTabs(const QList<EvTab>& tabs, int index) {
    // Buttons are replaced only when the number of tabs changes. New labels, states or widths
    // reuse the existing ones, which therefore keep the keyboard focus.
    if (tabs.size() != m_buttons.size()) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        for (int i = 0; i < tabs.size(); ++i) {
            auto* button = new HoverButton(this);
            button->setObjectName(QStringLiteral("evTab%1").arg(i));
            // The painter captures the index and not the tab, so it draws whatever m_tabs holds at
            // that moment and need not be set again when a tab changes.
            button->setPainter([this, i](QPainter& p, const QRectF& r, const HoverButton::Look&) {
                paintTab(p, r, i);
            });
            button->show();
            m_buttons.append(button);
        }
    }
    // Must be compared before m_index is overwritten below; it tells a real change of tab from a
    // mere new layout.
    const bool moved = index != m_index;
    m_tabs = tabs;
    m_index = index;
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setAccessibleName(tabs[i].label);
        // A locked tab stays visible but loses its tap handler; it gets one again when a later
        // call brings it unlocked.
        if (tabs[i].locked)
            m_buttons[i]->setOnTap(nullptr);
        else
            m_buttons[i]->setOnTap([this, i] { m_onSelect(i); });
    }
    // Positions: natural widths from the start edge, or equal shares.
    const int n = int(m_tabs.size());
    const PaintDirection dir(this);
    const QRectF row(0, 0, width(), height());
    qreal x = m_dialog ? dp(14) : 0;
    for (int i = 0; i < n; ++i) {
        qreal w;
        if (m_dialog) {
            const QFontMetricsF metrics(tabStyle(ev::ink).font());
            // Label, 14 px padding on both sides, 28 for the step badge (20 and a gap of 8) and 13
            // for the dot (7 and a gap of 6). Unscaled, a 50 px label with both takes 50 + 28 + 28
            // + 13 = 119 px, and paintTab centres 91 px of content in it. Change these sums
            // together with paintTab.
            w = metrics.horizontalAdvance(m_tabs[i].label) + dp(28) +
                (m_tabs[i].stepped ? dp(28) : 0) +
                (m_tabs[i].changed || m_tabs[i].error ? dp(13) : 0);
        } else {
            // Equal shares stay fractional and x adds them up unrounded, so rounding does not pile
            // up along the row: 400 px for three tabs gives offsets of 0, 133.3 and 266.7.
            w = qreal(width()) / std::max(1, n);
        }
        const QRect r(int(dir.atStart(dir.afterStart(row, x), w).left()), 0, int(w), height());
        m_buttons[i]->setGeometry(r);
        x += w + (m_dialog ? dp(8) : 0);
    }
    // The narrow bar slides to a new current tab; a new layout or width
    // moves it at once (or moves the end of a slide under way).
    if (m_index >= 0 && m_index < m_buttons.size()) {
        const qreal target = QRectF(m_buttons[m_index]->geometry()).center().x();
        // The first placement and a hidden row do not slide. A slide starts from m_barCentre,
        // where the bar stands now, so choosing another tab in mid-slide does not make it jump.
        if (!m_dialog && moved && m_barPlaced && isVisible()) {
            m_slide->stop();
            m_slide->setStartValue(m_barCentre);
            m_slide->setEndValue(target);
            m_slide->start();
        } else if (m_slide->state() == QAbstractAnimation::Running && !m_dialog) {
            // EvShell::relayout calls setTabs with an unchanged index; moving the end lets a
            // running slide still land under the tab when the width changes.
            m_slide->setEndValue(target);
        } else {
            m_slide->stop();
            m_barCentre = target;
        }
        m_barPlaced = true;
    }
    update();
    for (auto* b : m_buttons)
        b->update();
}

void EvTabs::setDialog(bool dialog) {
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    // Same tabs, same index: this only works out the positions for the new form, and because the
    // index has not moved the bar is placed without a slide.
    setTabs(m_tabs, m_index);
}

// Draws one tab as a centred run of step badge, label and dot, the first and last being optional.
// The button's rectangle comes from setTabs.
void EvTabs::paintTab(QPainter& p, const QRectF& r, int i) {
    p.setRenderHint(QPainter::Antialiasing);
    const EvTab& tab = m_tabs[i];
    const bool current = i == m_index;
    const QColor caption = current ? ev::primary : (tab.locked ? ev::locked : ev::muted);
    const QFont font = tabStyle(caption).font();
    const QFontMetricsF metrics(font);
    const qreal textW = metrics.horizontalAdvance(tab.label);
    const qreal badge = tab.stepped ? dp(20) : 0;
    const qreal dot = (tab.changed || tab.error) ? dp(7) : 0;
    const qreal total = textW + (badge ? badge + dp(8) : 0) + (dot ? dot + dp(6) : 0);
    auto run = PaintDirection(this).centred(r, total);
    // Hands out the next piece of the run with the gap behind it, so the order of the calls is the
    // order on screen from the start edge.
    auto take = [&](qreal w, qreal gap) { return run.take(w, 0, gap).left(); };
    const qreal cy = r.center().y();
    if (badge) {
        const QRectF circle(take(badge, dp(8)), cy - badge / 2, badge, badge);
        p.setPen(Qt::NoPen);
        // Done wins over current: a finished step keeps the success colour and its check mark
        // while it is open, and only the caption then shows that it is current.
        p.setBrush(tab.done ? ev::success : (current ? ev::primary : ev::line));
        p.drawEllipse(circle);
        if (tab.done) {
            const qreal g = dp(12);
            EvIcon::paint(p, QRectF(circle.center().x() - g / 2, circle.center().y() - g / 2, g, g),
                          EvGlyph::check, ev::white, 3);
        } else {
            p.setFont(ev::figures(ev::white, 11, 800).font());
            p.setPen(current ? ev::white : ev::muted);
            p.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        }
    }
    p.setFont(font);
    p.setPen(caption);
    p.drawText(QRectF(take(textW, dp(6)), r.top(), textW + 1, r.height()), Qt::AlignCenter,
               tab.label);
    if (dot) {
        p.setPen(Qt::NoPen);
        // One dot serves both states, and an error hides the mark of a change.
        p.setBrush(tab.error ? ev::error : ev::primary);
        p.drawEllipse(QRectF(take(dot, 0), cy - dot / 2, dot, dot));
    }
    // In the dialog the underline belongs to the tab and spans its width. The narrow bar is drawn
    // by paintEvent instead, since it travels between tabs.
    if (current && m_dialog)
        p.fillRect(QRectF(r.left(), r.bottom() - dp(3), r.width(), dp(3)), ev::primary);
}

void EvTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), ev::white);
    p.fillRect(QRectF(0, height() - dp(1), width(), dp(1)), ev::line);
    // The index may lie outside the row, for instance while there are no tabs; then no bar is
    // drawn.
    if (!m_dialog && m_index >= 0 && m_index < m_buttons.size()) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(ev::primary);
        p.drawRoundedRect(QRectF(m_barCentre - dp(28), height() - dp(3), dp(56), dp(3)), dp(3),
                          dp(3));
    }
}

// ---- sheet

EvSheet::EvSheet(const QString& title, QList<QWidget*> children, std::function<void()> onDismiss,
                 QWidget* parent)
    : QWidget(parent),
      m_onDismiss(std::move(onDismiss)),
      m_riseAnimation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("evSheet"));
    m_riseAnimation->setDuration(kEvEntranceMs);
    m_riseAnimation->setEasingCurve(evSettleCurve());
    m_riseAnimation->setStartValue(0.0);
    m_riseAnimation->setEndValue(1.0);
    // Each step goes through setRise, which updates the card's opacity, its position and the
    // painted background together.
    connect(m_riseAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setRise(v.toReal()); });
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("evSheetCard"));
    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(dpi(20), dpi(10), dpi(20), dpi(20));
    layout->setSpacing(dpi(12));
    m_handle = new QWidget;
    m_handle->setObjectName(QStringLiteral("evSheetHandle"));
    m_handle->setFixedSize(dpi(40), dpi(5));
    m_handle->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 2px;").arg(cssColour(ev::handle)));
    layout->addWidget(m_handle, 0, Qt::AlignHCenter);
    auto* titleText = new TextBlock(title, ev::text(ev::ink, 17, 800));
    titleText->setObjectName(QStringLiteral("evSheetTitle"));
    m_title = titleText;
    layout->addWidget(titleText);
    for (QWidget* child : children)
        layout->addWidget(child);
    // Presses on the handle and the title go to those widgets first, so the sheet has to watch
    // them to see a drag.
    m_handle->installEventFilter(this);
    m_title->installEventFilter(this);
    // Tab and Shift+Tab stay on the sheet while it is shown.
    setProperty(OverlayRoute::kFocusScopeProperty, true);
}

void EvSheet::keyPressEvent(QKeyEvent* event) {
    // Keys that reach the sheet stop here, whatever they are. An Escape passed on to the parents
    // would arrive at EvShell::keyPressEvent and ask to close the whole editor.
    event->accept();
    if (event->key() == Qt::Key_Escape && m_onDismiss) {
        m_onDismiss();
    }
}

void EvSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The entrance runs on the first show only; a sheet hidden and shown again stands in place at
    // once. setRise(0) comes before the start so that the first paint is already the lowered,
    // transparent state.
    if (!m_shown) {
        m_shown = true;
        setRise(0);
        m_riseAnimation->start();
    }
}

// Applies a rise from 0 (40 px low, transparent) to 1 (in place). The effect is looked up on the
// card each time because the card owns it and setGraphicsEffect(nullptr) deletes it, so a stored
// pointer would dangle.
void EvSheet::setRise(qreal value) {
    m_rise = value;
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_card->graphicsEffect());
    if (value >= 1.0) {
        // In place the card is drawn directly: crisp text, live carets.
        if (fade)
            m_card->setGraphicsEffect(nullptr);
    } else {
        if (!fade) {
            fade = new QGraphicsOpacityEffect(m_card);
            m_card->setGraphicsEffect(fade);
        }
        fade->setOpacity(std::clamp(value, 0.0, 1.0));
    }
    placeCard();
    update();
}

void EvSheet::setDialog(bool dialog) {
    m_dialog = dialog;
    m_handle->setVisible(!dialog);
    // Drops a drag under way; the offset has a meaning only for the sheet at the bottom edge.
    m_offset = 0;
    placeCard();
}

void EvSheet::placeCard() {
    const QSize frame = size();
    // The height limit is a share of the frame: in an 800 px high frame the dialog card gets at
    // most 640 px and the bottom sheet 600.
    const int maxH = int(frame.height() * (m_dialog ? 0.8 : 0.75));
    int w = m_dialog ? std::min(frame.width() - dpi(40), dpi(460)) : frame.width();
    m_card->setFixedWidth(w);
    // The layout reports no positive height for a width when nothing in it wraps; the size hint is
    // used then.
    const int h =
        std::min(maxH, m_card->layout()->heightForWidth(w) > 0 ? m_card->layout()->heightForWidth(w)
                                                               : m_card->sizeHint().height());
    // The minimum is applied after the share and wins over it: a narrow frame 100 px high allows
    // 75, yet the card becomes 120 px high (unscaled).
    m_card->setFixedHeight(std::max(h, dpi(120)));
    // Extra way down during the entrance: 40 px at rise 0, 20 at 0.5, none at 1.
    const int rising = int(dp(40) * (1 - m_rise));
    if (m_dialog)
        m_card->move((frame.width() - w) / 2, (frame.height() - m_card->height()) / 2 + rising);
    else
        m_card->move(0, frame.height() - m_card->height() + int(m_offset) + rising);
}

void EvSheet::resizeEvent(QResizeEvent*) {
    placeCard();
}

void EvSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Filled before the opacity is set, so the scrim has its full strength from the first frame
    // and only the card's background fades in.
    p.fillRect(rect(), ev::scrim);
    const QRectF card = QRectF(m_card->geometry());
    QPainterPath path;
    if (m_dialog) {
        path.addRoundedRect(card, dp(18), dp(18));
    } else {
        const qreal r = dp(24);
        // The lower edge is pushed down by one radius, which puts the lower corners outside the
        // frame: the resting sheet is round at the top and square at the bottom.
        path.addRoundedRect(card.adjusted(0, 0, 0, r), r, r);
    }
    p.setOpacity(std::clamp(m_rise, 0.0, 1.0));
    p.fillPath(path, ev::white);
}

void EvSheet::mousePressEvent(QMouseEvent* event) {
    // The card is a plain widget and passes unused presses up to the sheet, so the position has to
    // be checked; without it a press on empty card space would dismiss.
    if (!m_card->geometry().contains(event->position().toPoint()) && m_onDismiss)
        m_onDismiss();
}

bool EvSheet::eventFilter(QObject* watched, QEvent* event) {
    // Only the narrow sheet can be dragged, by its handle or its title.
    if (m_dialog || (watched != m_handle && watched != m_title))
        return QWidget::eventFilter(watched, event);
    const bool isMouse = event->type() == QEvent::MouseButtonPress ||
                         event->type() == QEvent::MouseMove ||
                         event->type() == QEvent::MouseButtonRelease;
    if (!isMouse)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Global coordinates, because the handle moves with the card: a position relative to
            // the handle would change by the drag itself.
            m_dragFrom = mouse->globalPosition();
            m_dragStartMs = QDateTime::currentMSecsSinceEpoch();
            return true;
        case QEvent::MouseMove:
            if (m_dragFrom) {
                // Cut off at 0, so the sheet follows the pointer down but cannot be pulled above
                // its resting place.
                m_offset = std::max<qreal>(0, mouse->globalPosition().y() - m_dragFrom->y());
                placeCard();
                update();
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (m_dragFrom) {
                // At least 1 ms, since press and release may fall into the same millisecond and
                // the speed divides by it.
                const qint64 ms =
                    std::max<qint64>(1, QDateTime::currentMSecsSinceEpoch() - m_dragStartMs);
                const qreal speed = m_offset * 1000.0 / ms;
                // Far enough or fast enough, with the speed averaged over the whole drag.
                // Unscaled, 60 px in 80 ms is 750 px/s and dismisses; 100 px in 500 ms is 200 px/s
                // and the sheet returns to its place.
                const bool away = m_offset > dp(120) || speed > dp(700);
                // The drag is cleared and the card put back before the callback, which may take
                // the sheet away; no member is touched after it.
                m_dragFrom.reset();
                m_offset = 0;
                placeCard();
                update();
                if (away && m_onDismiss)
                    m_onDismiss();
            }
            return true;
        default:
            return QWidget::eventFilter(watched, event);
    }
}

// ---- shell

EvShell::EvShell(std::function<void()> onClose, std::function<void(int)> onSelectTab,
                 QWidget* parent)
    : QWidget(parent), m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("evShell"));
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("evFrame"));
    m_frame->setAutoFillBackground(true);
    QPalette palette = m_frame->palette();
    palette.setColor(QPalette::Window, ev::surface);
    m_frame->setPalette(palette);
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new Bar(true);
    m_header->setObjectName(QStringLiteral("evHeader"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(dpi(16), dpi(12), dpi(12), dpi(12));
    header->setSpacing(dpi(8));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(dpi(2));
    m_title = new TextBlock(QString(), ev::text(ev::ink, 17, 800));
    m_title->setObjectName(QStringLiteral("evTitle"));
    m_title->setSingleLine(true);
    m_subtitle = new TextBlock(QString(), ev::text(ev::muted, 12.5));
    m_subtitle->setObjectName(QStringLiteral("evSubtitle"));
    m_subtitle->setSingleLine(true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    m_close = new HoverButton([this] { requestClose(); });
    m_close->setObjectName(QStringLiteral("evClose"));
    m_close->setAccessibleName(QStringLiteral("إغلاق"));
    m_close->setFixedSize(dpi(40), dpi(40));
    m_close->setFocusRadius(10);
    m_close->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        if (look.hover > 0.5) {
            p.setPen(Qt::NoPen);
            p.setBrush(ev::surface);
            p.drawRoundedRect(r, dp(10), dp(10));
        }
        const qreal g = dp(18);
        EvIcon::paint(p, QRectF(r.center().x() - g / 2, r.center().y() - g / 2, g, g),
                      EvGlyph::close, ev::ink);
    });
    header->addLayout(titles, 1);
    header->addWidget(m_close);
    column->addWidget(m_header);

    m_tabs = new EvTabs(std::move(onSelectTab));
    column->addWidget(m_tabs);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("evBody"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Keeps the scroll area itself out of the focus order, so Tab goes straight to the controls
    // inside it.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(dpi(16), dpi(16), dpi(16), dpi(16));
    auto* card = new Bar(false);
    card->setObjectName(QStringLiteral("evCard"));
    card->setStyleSheet(QString());
    m_card = new QVBoxLayout(card);
    m_card->setContentsMargins(dpi(16), dpi(16), dpi(16), dpi(16));
    outer->addWidget(card);
    outer->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);

    m_footerBar = new Bar(false);
    m_footerBar->setObjectName(QStringLiteral("evFooter"));
    auto* footer = new QHBoxLayout(m_footerBar);
    footer->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(12));
    column->addWidget(m_footerBar);

    // A child of the frame but not in its column: it floats over the content, and relayout has to
    // place it by hand.
    m_toast = new QWidget(m_frame);
    m_toast->setObjectName(QStringLiteral("evToast"));
    m_toast->setAttribute(Qt::WA_StyledBackground);
    // The selector names the toast itself; a bare rule would also give its icon and text the
    // background.
    m_toast->setStyleSheet(QStringLiteral("#evToast { background: %1; border-radius: 12px; }")
                               .arg(cssColour(ev::toast)));
    auto* toast = new QHBoxLayout(m_toast);
    toast->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
    toast->setSpacing(dpi(8));
    toast->addWidget(new EvIcon(EvGlyph::check, 15, ev::white));
    m_toastText = new TextBlock(QString(), ev::text(ev::white, 14, 700));
    m_toastText->setSingleLine(true);
    toast->addWidget(m_toastText);
    m_toast->hide();
    // Last in the constructor, because relayout uses the header, the tabs and the toast.
    relayout();
}

void EvShell::setTitles(const QString& title, const QString& subtitle, bool latinSubtitle) {
    m_title->setText(title);
    m_subtitle->setText(subtitle);
    m_subtitle->setLtr(latinSubtitle);
    m_latinSubtitle = latinSubtitle;
    alignSubtitle();
}

// A Latin subtitle (a trade name) reads left to right but stands at the
// form's start edge under the title, as an Arabic one does: the end of its
// own direction when the form is right to left.
void EvShell::alignSubtitle() {
    m_subtitle->setAlign(m_latinSubtitle && isRightToLeft() ? TextBlock::Align::end
                                                            : TextBlock::Align::start);
}

void EvShell::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The subtitle's alignment depends on isRightToLeft(), so it must be worked out again when the
    // direction changes after setTitles.
    if (event->type() == QEvent::LayoutDirectionChange)
        alignSubtitle();
}

void EvShell::setBody(QWidget* body) {
    if (m_body == body)
        return;
    // The previous body is hidden, not deleted, and stays in the card's layout, so a section keeps
    // its state and can be set again. Null leaves the card without a visible body.
    if (m_body)
        m_body->hide();
    m_body = body;
    if (body) {
        if (m_card->indexOf(body) < 0)
            m_card->addWidget(body);
        body->show();
    }
    m_scroll->verticalScrollBar()->setValue(0);
}

void EvShell::setFooter(QWidget* footer) {
    if (m_footer == footer)
        return;
    // Unlike a body, a replaced footer is destroyed, so the caller must not use it again.
    // deleteLater lets a handler of one of its own buttons finish when that button caused the
    // change.
    if (m_footer) {
        m_footer->hide();
        m_footer->setParent(nullptr);
        m_footer->deleteLater();
    }
    m_footer = footer;
    if (footer)
        m_footerBar->layout()->addWidget(footer);
}

void EvShell::setSheet(QWidget* sheet) {
    if (m_sheet == sheet)
        return;
    QWidget* focus = QApplication::focusWidget();
    if (!m_sheet) {
        // Remembered only when no sheet was open before. When one sheet replaces another, the
        // focus therefore still returns to the control that opened the first.
        m_sheetOpener = focus && isAncestorOf(focus) ? focus : nullptr;
    }
    // Read before the old sheet is hidden, because hiding a widget takes the focus away from it.
    const bool focusOnSheet = m_sheet && focus && m_sheet->isAncestorOf(focus);
    if (m_sheet) {
        m_sheet->hide();
        m_sheet->setParent(nullptr);
        m_sheet->deleteLater();
    }
    m_sheet = sheet;
    if (sheet) {
        // setParent hides the widget, hence the show below. The form is set before the geometry,
        // so the sheet is laid out for the right one.
        sheet->setParent(m_frame);
        if (auto* s = qobject_cast<EvSheet*>(sheet))
            s->setDialog(m_dialog);
        sheet->setGeometry(m_frame->rect());
        sheet->show();
        sheet->raise();
        m_toast->raise();
        // The first input of the sheet, else its first button, takes the focus.
        QWidget* first = nullptr;
        for (QWidget* w : sheet->findChildren<QWidget*>()) {
            if (w->focusPolicy() & Qt::TabFocus) {
                first = w;
                break;
            }
        }
        if (first)
            first->setFocus(Qt::OtherFocusReason);
    } else if (m_sheetOpener && (focusOnSheet || !QApplication::focusWidget()) &&
               m_sheetOpener->isVisibleTo(this) && m_sheetOpener->isEnabled()) {
        // Reached only if the focus was on the sheet or nowhere; a focus that already stands
        // elsewhere is not taken away.
        m_sheetOpener->setFocus(Qt::OtherFocusReason);
    } else if (focusOnSheet) {
        // The opener is gone: the frame's first part, never a stray button.
        if (auto* route = OverlayRoute::of(this))
            route->focusFirst();
    }
    if (!sheet)
        m_sheetOpener = nullptr;
}

void EvShell::moveFocusOn() {
    // On an overlay route the route moves the focus; elsewhere Qt's own tab order does.
    if (auto* route = OverlayRoute::of(this))
        route->moveFocus(true);
    else
        focusNextChild();
}

void EvShell::setToast(const std::optional<QString>& text) {
    // Shown first, as relayout skips a hidden toast. The size is taken anew for each text, since
    // the toast is centred by its width.
    m_toast->setVisible(text.has_value());
    if (text) {
        m_toastText->setText(*text);
        m_toast->adjustSize();
        m_toast->raise();
        relayout();
    }
}

std::optional<QString> EvShell::toast() const {
    // isHidden() and not isVisible(): a toast set while the shell itself is not on screen yet
    // still counts.
    if (m_toast->isHidden())
        return std::nullopt;
    return m_toastText->text();
}

// The close button, Escape and a press on the backdrop end here. The shell stays open until the
// caller acts.
void EvShell::requestClose() {
    if (m_onClose)
        m_onClose();
}

// Logical pixels, to be scaled by the caller. A 1280 x 800 window gives 820 x 744; 1000 x 900
// gives 760 x 820; at 780 px the width is 732, leaving 24 on each side.
QSize EvShell::dialogSize(QSize window) {
    const int w = window.width() >= 1100 ? 820 : std::min(window.width() - 48, 760);
    const int h = std::min(window.height() - 56, 820);
    return QSize(w, h);
}

// Maps linear time to the look of the frame; both lengths are logical pixels. A dialog 744 high
// starts at scale 0.98 and 14.88 px low, the narrow page 40 px low, and both end opaque with no
// lift. The backdrop follows the time directly, without a curve.
EvEntrance EvShell::entranceAt(qreal t, bool dialog, qreal frameHeight) {
    t = std::clamp(t, 0.0, 1.0);
    EvEntrance out;
    if (dialog) {
        const qreal c = evSettleCurve().valueForProgress(t);
        out.backdrop = t;
        out.opacity = c;
        out.scale = 0.98 + 0.02 * c;
        out.lift = frameHeight * 0.02 * (1 - c);
    } else {
        const qreal e = evEaseCurve().valueForProgress(t);
        out.backdrop = t;
        out.opacity = e;
        out.lift = 40 * (1 - e);
    }
    return out;
}

void EvShell::setEntrance(qreal t) {
    m_entrance = t;
    // A dynamic_cast, because EvFrameEffect has no Q_OBJECT macro for qobject_cast to rely on.
    auto* effect = dynamic_cast<EvFrameEffect*>(m_frame->graphicsEffect());
    if (t >= 1.0) {
        if (effect) {
            // Deletes the effect. relayout must follow, since it leaves the mask alone while an
            // effect is set and the dialog's corners would stay square.
            m_frame->setGraphicsEffect(nullptr);
            relayout();
        }
    } else {
        if (!effect) {
            effect = new EvFrameEffect(m_frame);
            m_frame->setGraphicsEffect(effect);
            m_frame->clearMask();
        }
        // The height goes in as logical pixels because the effect scales the lift again: at a
        // scale of 1.5, a frame of 1116 px counts as 744.
        effect->set(entranceAt(t, m_dialog, m_frame->height() / dp(1)), m_dialog ? dp(20) : 0);
    }
    // The backdrop is painted by the shell and not by the frame, so it needs its own repaint.
    update();
}

void EvShell::relayout() {
    // The choice of form and the dialog's size are made in logical pixels, so the display scale
    // does not shift the limits.
    const QSize logical(int(width() / dp(1)), int(height() / dp(1)));
    const bool dialog = ev::isDialogWidth(logical.width());
    if (dialog) {
        const QSize s = dialogSize(logical);
        const QSize real(dpi(s.width()), dpi(s.height()));
        m_frame->setGeometry(
            QRect(QPoint((width() - real.width()) / 2, (height() - real.height()) / 2), real));
        // While the frame moves its effect clips the corners.
        if (!m_frame->graphicsEffect()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(m_frame->rect()), dp(20), dp(20));
            m_frame->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    } else {
        m_frame->setGeometry(rect());
        m_frame->clearMask();
    }
    // The close button sits at the start edge when narrow, at the end when wide.
    auto* header = static_cast<QHBoxLayout*>(m_header->layout());
    header->removeWidget(m_close);
    header->insertWidget(dialog ? 1 : 0, m_close);
    // The tabs and the sheet are switched before the signal, so its receivers find them in the new
    // form.
    if (dialog != m_dialog) {
        m_dialog = dialog;
        m_tabs->setDialog(dialog);
        if (auto* s = qobject_cast<EvSheet*>(m_sheet.data()))
            s->setDialog(dialog);
        emit dialogChanged(dialog);
    }
    // The sheet is in no layout and must be fitted to the frame by hand.
    if (m_sheet)
        m_sheet->setGeometry(m_frame->rect());
    if (!m_toast->isHidden()) {
        m_toast->adjustSize();
        // Puts the toast's middle 110 px above the frame's lower edge: unscaled, a 40 px toast in
        // a 744 px frame gets its top at 614.
        m_toast->move((m_frame->width() - m_toast->width()) / 2,
                      m_frame->height() - dpi(110) - m_toast->height() / 2);
    }
    // Tab positions are worked out in setTabs, so the same tabs and index go in again to follow a
    // new width.
    m_tabs->setTabs(m_tabs->tabs(), m_tabs->index());
}

void EvShell::resizeEvent(QResizeEvent*) {
    relayout();
}

void EvShell::paintEvent(QPaintEvent*) {
    // The narrow page covers the whole shell, so there is no backdrop to draw.
    if (!m_dialog)
        return;
    QPainter p(this);
    QColor backdrop = ev::backdrop;
    // Scales the colour's own alpha by the entrance, so the backdrop darkens and clears along with
    // the frame.
    backdrop.setAlphaF(backdrop.alphaF() * std::clamp(m_entrance, 0.0, 1.0));
    p.fillRect(rect(), backdrop);
}

void EvShell::mousePressEvent(QMouseEvent* event) {
    if (m_dialog && !m_frame->geometry().contains(event->position().toPoint()))
        requestClose();
}

// Escape is a closing request like the close button.
void EvShell::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

OverlayRoute* showEvPanel(QWidget* context, QWidget* page, std::function<void()> onCloseRequest,
                          std::function<void(std::any)> done) {
    OverlayHost* host = OverlayHost::of(context);
    OverlayRouteOptions options;
    // The route draws no barrier of its own: EvShell paints the backdrop and turns presses on it
    // into closing requests.
    options.barrier = Roles::none();
    options.dismissible = false;
    options.transition = OverlayTransition::page;
    options.transitionMs = kEvEntranceMs;
    OverlayRoute* route = host->push(page, options, std::move(done));
    // The frame moves with the route's time, in and out.
    QList<EvShell*> shells = page->findChildren<EvShell*>();
    // findChildren does not include the page itself, which may be the shell.
    if (auto* self = qobject_cast<EvShell*>(page))
        shells.prepend(self);
    for (EvShell* shell : shells) {
        // The shell is the connection's context, so the connection ends with it.
        QObject::connect(route, &OverlayRoute::progressChanged, shell,
                         [shell](qreal t) { shell->setEntrance(t); });
        // Sets the starting look at once; without it the frame could be painted in its final place
        // before the first progress signal.
        shell->setEntrance(route->progress());
    }
    // Every closing request (Escape, a back key) is refused and handed to the
    // caller, which decides whether and how to close.
    // The answer comes from the event loop, never from inside the request.
    QPointer<QWidget> guarded = page;
    route->addCloseGuard(page, [guarded, onCloseRequest = std::move(onCloseRequest)] {
        // The timer gets a copy of the callback, so the guard can answer further requests. With
        // the page as its context, a waiting call is dropped if the page is destroyed first.
        if (onCloseRequest)
            QTimer::singleShot(0, guarded, onCloseRequest);
        return false;
    });
    return route;
}

}  // namespace velora
