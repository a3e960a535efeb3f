/*
 * Shows a dialog's parts on a white card that is either centred or, where the layout asks for it,
 * a sheet at the bottom edge. The constructor stacks a drag area with handle and header, a
 * scrolling body and an optional footer. Resizing, showing, a new parent, a new display scale,
 * dragging, the keyboard and changed content lead to relayout(), which finds the host, settles the
 * form, measures the parts and places the card. The close button and the drag both ask the
 * OverlayRoute around the dialog to close, and it may refuse.
 */
#include "kit/modal/pos_modal.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/scale_hook.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/sheet_drag.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

// In unscaled units: the card and its shadow pass it through dp() when they paint, while the
// footer is handed the plain number.
constexpr qreal kCardRadius = 20;

// Built at the first paint that needs it and then kept.
const BoxShadow& posModalCardShadow() {
    static const BoxShadow shadow{T::modalShadow, QPointF(0, 28), 70, 0};
    return shadow;
}

// The white card: rounded on all corners as a dialog, on the top ones as a
// sheet. Presses that its parts let through stop here, so that only the
// space around the card is the barrier.
class ModalCard : public QWidget {
public:
    explicit ModalCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pos-modal-card"));
    }
    // Only the shape changes here; place and size come from PosModal::relayout().
    void setSheet(bool sheet) {
        m_sheet = sheet;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal r = dp(kCardRadius);
        QPainterPath path;
        const QRectF box(rect());
        // As a sheet the path runs one radius past the widget's lower edge, where it is cut off.
        // With a height of 400 and a radius of 20 it ends at 420, so the lower curves start at 400
        // and the visible corners are square.
        path.addRoundedRect(box.adjusted(0, 0, 0, m_sheet ? r : 0), r, r);
        painter.fillPath(path, T::white);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    bool m_sheet = false;
};

// The header under its bottom border.
class ModalHeader : public QWidget {
public:
    explicit ModalHeader(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("posModalHeader"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The border is one pixel high at any display scale, as it does not pass through dp().
        painter.fillRect(QRectF(0, height() - 1, width(), 1), T::line);
    }
};

// The tile behind the header icon. It keeps the tone and asks PosModal for both colours at each
// paint.
class IconTile : public QWidget {
public:
    IconTile(PosIcon icon, Tone tone, QWidget* parent)
        : QWidget(parent), m_icon(icon), m_tone(tone) {
        setObjectName(QStringLiteral("posModalIconTile"));
        onDisplayScale(this, [this] { setFixedSize(dpSize(40, 40)); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), dp(13), dp(13));
        painter.fillPath(path, PosModal::tileColor(m_tone));
        const qreal side = dp(19);
        Ic::paint(painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), m_icon,
                  PosModal::iconColor(m_tone));
    }

private:
    PosIcon m_icon;
    Tone m_tone;
};

// The grip above the header. applyForm() shows it for a sheet and hides it for a dialog, where it
// then takes no height.
class HandleBar : public QWidget {
public:
    explicit HandleBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("posModalHandle"));
        // 14 is the sum of the 8, 4 and 2 painted below, so these numbers change together.
        onDisplayScale(this, [this] { setFixedHeight(dpi(14)); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // 8 of space, the 36 x 4 bar, 2 of space.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF((width() - dp(36)) / 2, dp(8), dp(36), dp(4)), dp(2), dp(2));
        painter.fillPath(path, T::line);
    }
};

// The height a part wants at a given width. A null or hidden part counts as 0. isHidden() is used
// because parts of a dialog not yet on screen must still be measured. A part without a height for
// its width falls back to its size hint.
int posModalHeightOf(const QWidget* w, int width) {
    if (!w || w->isHidden()) {
        return 0;
    }
    const int h = w->hasHeightForWidth() ? w->heightForWidth(width) : -1;
    return h >= 0 ? h : w->sizeHint().height();
}

}  // namespace

// Widths before display scaling; cardRect() applies dp(). The last return answers a value outside
// the enumerators with the middle width.
qreal maxWidthOf(PosModalSize size) {
    switch (size) {
        case PosModalSize::sm:
            return 440;
        case PosModalSize::md:
            return 640;
        case PosModalSize::lg:
            return 920;
    }
    return 640;
}

// Plain, ok and muted have no tile colour of their own and share the accent one. iconColor()
// groups the tones the same way, so a new tone belongs in both.
QColor PosModal::tileColor(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return T::brandSoft;
        case Tone::danger:
            return T::noteDangerFill;
        case Tone::warn:
            return T::orangeSoft;
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return T::brandSoft;
}

QColor PosModal::iconColor(Tone tone) {
    switch (tone) {
        case Tone::accent:
            return T::brand;
        case Tone::danger:
            return T::danger;
        case Tone::warn:
            return T::orangeDeep;
        case Tone::plain:
        case Tone::ok:
        case Tone::muted:
            break;
    }
    return T::brand;
}

// The footer may be null, and so may entries of children. The parts are made before the drag, the
// hooks and the final applyForm(), which reach them through the members.
PosModal::PosModal(QString title, PosIcon icon, QList<QWidget*> children, PosModalFooter* footer,
                   Options options, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_options(std::move(options)), m_footer(footer) {
    setObjectName(QStringLiteral("posModal"));
    setAccessibleName(m_title);

    m_card = new ModalCard(this);
    auto* cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->setSpacing(0);

    // Handle and header share one widget so that a finger can drag the sheet by either of them.
    m_dragArea = new QWidget(m_card);
    m_dragArea->setObjectName(QStringLiteral("posModalDragArea"));
    auto* dragLayout = new QVBoxLayout(m_dragArea);
    dragLayout->setContentsMargins(0, 0, 0, 0);
    dragLayout->setSpacing(0);
    m_handle = new HandleBar(m_dragArea);
    dragLayout->addWidget(m_handle);

    m_header = new ModalHeader(m_dragArea);
    // The row fills the header: the header grows with a title of several
    // lines, and the parts keep to its top.
    auto* row = new QHBoxLayout(m_header);
    row->addWidget(new IconTile(icon, m_options.tone, m_header), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto* titleText =
        new TextBlock(m_title, AppText::sans(16).withWeight(800).withLineHeight(1.3), m_header);
    titleText->setObjectName(QStringLiteral("posModalTitle"));
    titleText->setLtr(m_options.ltr);
    texts->addWidget(titleText);
    // Stays null without a subtitle; the scale hook tests it before it puts a gap between the two
    // texts.
    TextBlock* subtitle = nullptr;
    if (!m_options.subtitle.isEmpty()) {
        subtitle =
            new TextBlock(m_options.subtitle,
                          AppText::sans(12).withColor(T::muted).withLineHeight(1.4), m_header);
        subtitle->setObjectName(QStringLiteral("posModalSubtitle"));
        texts->addWidget(subtitle);
    }
    // Takes up spare height below the texts, so the title stays at the top of the row.
    texts->addStretch(1);
    row->addLayout(texts, 1);

    m_close = new HoverButton(m_header);
    m_close->setObjectName(QStringLiteral("posModalClose"));
    m_close->setTip(QStringLiteral("إغلاق"));
    m_close->setFocusRadius(11);
    m_close->setAccessibleName(QStringLiteral("إغلاق"));
    m_close->setOnTap([this] {
        // The route is looked up at the tap, since the dialog may not be inside one yet while it
        // is being built. Without a route the tap does nothing.
        if (OverlayRoute* route = OverlayRoute::of(this)) {
            route->requestClose();
        }
    });
    m_close->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        QPainterPath path;
        path.addRoundedRect(r, dp(11), dp(11));
        p.fillPath(path, T::mix(T::page, T::soft, look.hover));
        const qreal side = dp(17);
        Ic::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                  PosIcon::close, T::mix(T::ink2, T::ink, look.hover));
    });
    row->addWidget(m_close, 0, Qt::AlignTop);
    dragLayout->addWidget(m_header);
    cardLayout->addWidget(m_dragArea);

    m_scroll = clearScrollArea(m_card, QStringLiteral("posModalBody"));
    // Tab goes from field to field, never to the scroll view itself.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_bodyContent = new QWidget();
    m_bodyContent->setObjectName(QStringLiteral("posModalBodyContent"));
    m_bodyLayout = new QVBoxLayout(m_bodyContent);
    m_bodyLayout->setSpacing(0);
    for (QWidget* child : children) {
        // A null entry is skipped, so a caller can leave out an optional part in place. addWidget
        // makes the others children of the body.
        if (child) {
            m_bodyLayout->addWidget(child);
        }
    }
    m_bodyLayout->addStretch(1);
    m_scroll->setWidget(m_bodyContent);
    // setWidget turns the content's background filling on, which laid the
    // window colour over the white card; the card shows through instead.
    m_bodyContent->setAutoFillBackground(false);
    cardLayout->addWidget(m_scroll, 1);

    if (m_footer) {
        // From here on the card owns the footer and deletes it with its other children.
        m_footer->setParent(m_card);
        cardLayout->addWidget(m_footer);
    }

    m_drag = new SheetDrag(this);
    // The route leaves on its own when it closes; when a guard refuses, the
    // card must not stay where the finger left it.
    m_drag->setSnapBackOnClose(false);
    m_drag->setOnClose([this] {
        OverlayRoute* route = OverlayRoute::of(this);
        if (!route || !route->requestClose()) {
            m_drag->snapBack();
        }
    });
    m_drag->handle(m_dragArea);
    // Each step of the drag places the card anew, as relayout() adds the offset to the card's
    // rectangle.
    connect(m_drag, &SheetDrag::offsetChanged, this, [this] { relayout(); });

    // Margins, spacing and the button's size all enter the measured heights, so relayout() comes
    // last.
    onDisplayScale(this, [this, row, texts, subtitle] {
        row->setContentsMargins(dpMargins(18, 16, 18, 16));
        row->setSpacing(dpi(12));
        if (subtitle) {
            texts->setSpacing(dpi(3));
        }
        m_close->setFixedSize(dpSize(34, 34));
        m_bodyLayout->setContentsMargins(dpMargins(18, 18, 18, 18));
        relayout();
    });

    m_insetAnimation.setDuration(100);
    connect(&m_insetAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_k = v.toReal();
        relayout();
    });

    // These parts get a LayoutRequest when something inside them changes size, which eventFilter()
    // turns into a new layout of the card.
    for (QWidget* w :
         {static_cast<QWidget*>(m_bodyContent), m_dragArea, static_cast<QWidget*>(m_footer)}) {
        if (w) {
            w->installEventFilter(this);
        }
    }
    applyForm();
}

PosModal::~PosModal() = default;

PosLayout PosModal::posLayout() const {
    return OverlayHost::layoutOf(this);
}

// Runs at each relayout, because the host can be found only once the dialog stands inside it. A
// host already followed is left alone, so its signal is not connected twice.
void PosModal::followHost() {
    OverlayHost* host = OverlayHost::find(this);
    if (!host || host == m_followedHost) {
        return;
    }
    m_followedHost = host;
    // The inset is taken over at once, so a dialog opened above a keyboard starts in its final
    // place instead of sliding there.
    m_k = host->keyboardInset();
    connect(host, &OverlayHost::keyboardInsetChanged, this, [this](int inset) {
        m_insetAnimation.stop();
        // Starting from the inset now in use avoids a jump: if the keyboard turns back while the
        // card is at 180 on its way to 300, the card moves on from 180.
        m_insetAnimation.setStartValue(m_k);
        m_insetAnimation.setEndValue(qreal(inset));
        m_insetAnimation.start();
    });
}

void PosModal::applyForm() {
    const bool sheet = posLayout().modalIsSheet();
    // Nothing is done while the form stays the same. m_formKnown is false before the first run and
    // after a change of parent, which forces a full pass.
    if (m_formKnown && sheet == m_sheet) {
        return;
    }
    m_formKnown = true;
    m_sheet = sheet;
    m_handle->setVisible(sheet);
    m_drag->setEnabled(sheet);
    // A sheet that becomes a dialog while pulled down must not keep its offset. The return
    // animation is moved forward to kReturnMs at once instead of playing over the centred card.
    if (!sheet && m_drag->offset() > 0) {
        m_drag->snapBack();
        m_drag->returnAnimation()->setCurrentTime(SheetDrag::kReturnMs);
    }
    static_cast<ModalCard*>(m_card)->setSheet(sheet);
    if (m_footer) {
        m_footer->setBottomRadius(sheet ? 0 : kCardRadius);
    }
}

// The sum of the parts without any limit; cardRect() cuts it to the space there is.
int PosModal::naturalCardHeight(int width) const {
    int h = posModalHeightOf(m_dragArea, width);
    // The body's scroll bar is shown only when it is needed, so the body is
    // measured at the card's full width.
    h += posModalHeightOf(m_bodyContent, width);
    h += posModalHeightOf(m_footer, width);
    return h;
}

QRect PosModal::cardRect() const {
    const qreal k = m_k;
    QRectF area(rect());
    // A sheet spans the full width and ends at the keyboard's top. In a window 800 high with an
    // inset of 300, a tall sheet gets 92% of 500, so it is 460 high and starts at 40.
    if (m_sheet) {
        area.adjust(0, 0, 0, -k);
        const int w = static_cast<int>(area.width());
        const int maxH = static_cast<int>((height() - k) * 0.92);
        const int h = std::min(naturalCardHeight(w), maxH);
        return QRect(0, static_cast<int>(area.bottom() - h), w, h);
    }
    // At scale 1, a medium dialog with a natural height of 500 in a 1000 x 800 window is 640 wide
    // and stands at 180, 150. With an inset of 300 its height is cut to 452 and its top moves to
    // 24.
    area.adjust(dp(24), dp(24), -dp(24), -(dp(24) + k));
    const int w = static_cast<int>(std::min(area.width(), dp(maxWidthOf(m_options.size))));
    const int maxH = static_cast<int>(height() - k - dp(48));
    // A window lower than the two margins would give a negative height, such as 40 - 48 = -8; it
    // becomes 0.
    const int h = std::max(0, std::min(naturalCardHeight(w), maxH));
    return QRect(static_cast<int>(area.center().x() - w / 2.0),
                 static_cast<int>(area.center().y() - h / 2.0), w, h);
}

void PosModal::relayout() {
    // The steps below can lead back here, for instance when applyForm() resets the drag; the flag
    // ends such a nested call at once.
    if (m_relayingOut) {
        return;
    }
    m_relayingOut = true;
    // The order matters: followHost() sets the keyboard inset and applyForm() the form, and
    // cardRect() reads both.
    followHost();
    applyForm();
    QRect r = cardRect();
    // The fixed parts keep their full height for the card's width (a title of
    // several lines included); only the body gives way and scrolls.
    for (QWidget* fixed : {m_dragArea, static_cast<QWidget*>(m_footer)}) {
        if (fixed) {
            const int h = posModalHeightOf(fixed, r.width());
            if (fixed->minimumHeight() != h) {
                fixed->setMinimumHeight(h);
            }
        }
    }
    // The drag offset is added after measuring, so a dragged sheet moves without changing its
    // size.
    r.translate(0, static_cast<int>(std::lround(dp(m_drag->offset()))));
    if (m_card->geometry() != r) {
        m_card->setGeometry(r);
    }
    // The shadow is painted by this widget and not by the card, so it has to be drawn again around
    // the new place.
    update();
    m_relayingOut = false;
}

void PosModal::resizeEvent(QResizeEvent*) {
    relayout();
}

void PosModal::showEvent(QShowEvent*) {
    relayout();
}

bool PosModal::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) {
        // A new parent may bring another host or layout, so the form is applied afresh even if it
        // turns out the same.
        m_formKnown = false;
        relayout();
    }
    return QWidget::event(event);
}

bool PosModal::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        // A part of the card changed size: the card follows its content.
        QMetaObject::invokeMethod(
            this, [this] { relayout(); }, Qt::QueuedConnection);
    }
    // The event is passed on, as the part still needs it for its own layout.
    return false;
}

void PosModal::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect cardBox = m_card->geometry();
    const QRectF card(cardBox);
    // The shadow is laid only where it shows: the card covers all of itself
    // but its rounded corners (and the sheet's shadow is cut at the window's
    // bottom edge like the card), so a repaint does not blend the shadow's
    // whole picture under the card.
    const int r = static_cast<int>(std::ceil(dp(kCardRadius)));
    QRegion around(rect());
    // With a radius of 20 and a 640 x 500 card, one band leaves out 20 at the left and right and
    // the other 20 at the top and bottom. What stays inside the clip is the four 20 x 20 corners
    // and the space around the card. A card too small for both bands is not cut out.
    if (cardBox.width() > 2 * r && cardBox.height() > 2 * r) {
        around -= QRegion(cardBox.adjusted(r, 0, -r, 0));
        around -= QRegion(cardBox.adjusted(0, r, 0, -r));
    }
    painter.setClipRegion(around);
    paintShadows(painter, card, dp(kCardRadius), {posModalCardShadow()});
}

}  // namespace velora
