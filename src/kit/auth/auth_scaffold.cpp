/*
 * Shows a sign-in screen in one of two arrangements, a single card or two panes, and moves the
 * same part widgets between their slots. Both arrangements are built once; resizing, showing, a
 * new display scale and the part setters then lead to arrange, which picks the height tier and the
 * arrangement and has layOut size, fill and show them. With a fit callback set, the single card is
 * also measured and stepped down while it would scroll. The moves run inside keepingInput, so the
 * focused field keeps its focus, caret and selection.
 */
#include "kit/auth/auth_scaffold.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/theme/colour_roles.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include "kit/auth/auth_button.h"
#include "kit/auth/auth_field.h"
#include "kit/icon/ic.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {

namespace {

const QColor& kSideTop = Roles::info.soft;

QList<BoxShadow> authScaffoldCardShadow() {
    return T::lift(T::shadowBase, 34, 0x17, 12);
}
QList<BoxShadow> previewShadow() {
    return T::lift(T::shadowBase, 14, T::shadowAlphaLight, 4);
}
QList<BoxShadow> tileShadow() {
    return T::lift(T::brand, 16, 0x4D, 6);
}

// Paints a child's shadow on its parent, under the child, so the child can be
// exactly as big as it looks and the shadow is not cut at its edges.
class ShadowUnder : public QObject {
public:
    ShadowUnder(QWidget* child, qreal radius, QList<BoxShadow> shadows)
        : QObject(child), m_child(child), m_radius(radius), m_shadows(std::move(shadows)) {
        // The child must already have its parent here. The filter sits on that one widget, so a
        // child moved elsewhere later would lose its shadow.
        child->parentWidget()->installEventFilter(this);
    }
    void setRadius(qreal radius) { m_radius = radius; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched == m_child->parentWidget() &&
            m_child->isVisible()) {
            QPainter painter(static_cast<QWidget*>(watched));
            painter.setRenderHint(QPainter::Antialiasing);
            // The geometry is in the parent's coordinates, as the painter is. The radius is kept
            // in logical pixels and scaled here.
            paintShadows(painter, QRectF(m_child->geometry()), dp(m_radius), m_shadows);
        }
        // The event goes on to the parent's own painting, which would cover the shadow if it
        // filled the area; the parents used in this frame paint nothing themselves.
        return false;
    }

private:
    QWidget* m_child;
    qreal m_radius;
    QList<BoxShadow> m_shadows;
};

// A fixed gap of a column, sized from the tier.
QWidget* makeGap(QWidget* parent) {
    auto* gap = new QWidget(parent);
    // The fixed policy keeps spare height out of the gap; applyTier sets the height itself.
    gap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return gap;
}

// A slot that holds at most one part of the screen and hides while empty.
QWidget* makeSlot(QWidget* parent, const char* name) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(slot);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    // Hidden until layOut finds a part in it and its arrangement is the one in use.
    slot->hide();
    return slot;
}

QWidget* makeFill(QWidget* parent) {
    auto* fill = new QWidget(parent);
    // Takes up spare height. Two visible fills in one column share it evenly, which centres what
    // stands between them.
    fill->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    return fill;
}

// A white box with a thin border and a light shadow: the side preview's card.
class PreviewCard : public QWidget {
public:
    explicit PreviewCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("authPreviewCard"));
        auto* box = new QVBoxLayout(this);
        onDisplayScale(this, [box] { box->setContentsMargins(dpMargins(16, 14, 16, 14)); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        QPainterPath path;
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), dp(14), dp(14));
        painter.fillPath(path, T::white);
        painter.setPen(QPen(T::line, 1));
        painter.drawPath(path);
    }
};

}  // namespace

// The white card of either layout, with its shadow; the two-pane card also
// paints the side pane's gradient and its end-edge line.
class AuthScaffold::Card : public QWidget {
public:
    Card(QWidget* parent, const char* name) : QWidget(parent) {
        setObjectName(QString::fromLatin1(name));
    }
    void setRadius(qreal radius) {
        m_radius = radius;
        // Made on the first call, when the card already stands in its parent, as ShadowUnder
        // needs. Later calls change only its radius.
        if (!m_shadow) {
            m_shadow = new ShadowUnder(this, radius, authScaffoldCardShadow());
        }
        m_shadow->setRadius(radius);
        update();
    }
    // The pane has to be a direct child of the card: paintEvent uses its geometry as card
    // coordinates.
    void setSide(QWidget* side) { m_side = side; }
    QRectF cardRect() const { return QRectF(rect()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = cardRect();
        const qreal radius = dp(m_radius);
        QPainterPath path;
        path.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
        painter.fillPath(path, T::white);
        if (m_side && m_side->isVisible()) {
            const QRectF side = QRectF(m_side->geometry());
            QPainterPath pane;
            pane.addRect(side);
            QLinearGradient gradient(side.topLeft(), side.bottomLeft());
            gradient.setColorAt(0, kSideTop);
            gradient.setColorAt(1, T::white);
            // Cut to the card's rounded outline, since a plain rectangle would paint over the
            // round corners at the pane's outer edge.
            painter.fillPath(path.intersected(pane), gradient);
            // The thin line on the side pane's end edge.
            const qreal x = layoutDirection() == Qt::RightToLeft ? side.left() : side.right();
            painter.setPen(QPen(T::line, 1));
            painter.drawLine(QPointF(x + 0.5, box.top() + 1), QPointF(x + 0.5, box.bottom() - 1));
        }
        painter.setPen(QPen(T::line, 1));
        painter.setBrush(Qt::NoBrush);
        // The outline comes last, so neither the white fill nor the pane's gradient covers it.
        painter.drawPath(path);
    }

private:
    qreal m_radius = 22;
    QWidget* m_side = nullptr;
    ShadowUnder* m_shadow = nullptr;
};

// The brand block: the gradient tile with the sell icon, the brand title and
// subtitle, each one line cut with an ellipsis.
class AuthScaffold::Brand : public QWidget {
public:
    Brand(QWidget* parent, bool start) : QWidget(parent), m_start(start) {
        setObjectName(QStringLiteral("authBrand"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        m_tile = new QWidget(this);
        m_tile->setObjectName(QStringLiteral("authBrandTile"));
        // The tile is a plain widget; the filter below paints it, so it needs no class of its own.
        m_tile->installEventFilter(this);
        m_tileShadow = new ShadowUnder(m_tile, 15, tileShadow());
        m_title = new TextBlock(QString(), AppText::sans(15).withWeight(800), this);
        m_title->setObjectName(QStringLiteral("authBrandTitle"));
        m_title->setSingleLine(true);
        m_subtitle = new TextBlock(QString(), AppText::sans(11.5).withColor(T::muted), this);
        m_subtitle->setObjectName(QStringLiteral("authBrandSubtitle"));
        m_subtitle->setSingleLine(true);
        const Qt::Alignment a = start ? Qt::AlignLeading : Qt::AlignHCenter;
        const TextBlock::Align ta = start ? TextBlock::Align::start : TextBlock::Align::center;
        m_title->setAlign(ta);
        m_subtitle->setAlign(ta);
        column->addWidget(m_tile, 0, a);
        column->addWidget(m_title);
        column->addWidget(m_subtitle);
        onDisplayScale(this, [this, column] {
            column->setSpacing(dpi(4));
            apply();
        });
    }
    void setTexts(const QString& title, const QString& subtitle) {
        m_title->setText(title);
        m_subtitle->setText(subtitle);
    }
    void setCompact(bool compact) {
        m_compact = compact;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_tile && event->type() == QEvent::Paint) {
            QPainter painter(m_tile);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRectF tile = QRectF(m_tile->rect());
            // The same share of the side as the shadow's radius in apply, so the two outlines
            // agree: a tile of 52 has corners of 15.6, one of 42 has 12.6.
            const qreal radius = tile.width() * 0.3;
            QLinearGradient gradient(tile.topRight(), tile.bottomLeft());
            gradient.setColorAt(0, T::brand);
            gradient.setColorAt(1, T::brandDeep);
            QPainterPath path;
            path.addRoundedRect(tile, radius, radius);
            painter.fillPath(path, gradient);
            const qreal icon = tile.width() * 0.5;
            Ic::paint(
                painter,
                QRectF(tile.center().x() - icon / 2, tile.center().y() - icon / 2, icon, icon),
                PosIcon::sell, T::white);
            // Ends the paint event here, so the tile's own handler does not run after it.
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // Runs on a change of scale and of compactness. The shadow takes the side in logical pixels,
    // while the tile takes it scaled, because ShadowUnder scales its radius when it paints.
    void apply() {
        const qreal side = m_compact ? 42 : 52;
        m_tile->setFixedSize(dpi(side), dpi(side));
        m_tileShadow->setRadius(side * 0.3);
        auto* column = static_cast<QVBoxLayout*>(layout());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(m_compact ? 4 : 6));
        column->setStretch(0, 0);
        m_title->setStyle(AppText::sans(m_compact ? 13.5 : 15).withWeight(800));
        m_tile->update();
    }

    bool m_start;
    bool m_compact = false;
    QWidget* m_tile;
    ShadowUnder* m_tileShadow;
    TextBlock* m_title;
    TextBlock* m_subtitle;
};

// One arrangement's widgets. Some stay null: brandGap in the two panes; in the single card the
// side and main panes, the foot row, the fills, the caption and the preview's parts. Code that
// loops over both has to check for these, as refreshTexts does with the caption.
struct AuthScaffold::Layout {
    QVBoxLayout* column = nullptr;
    QBoxLayout* inner = nullptr;
    Brand* brand = nullptr;
    QWidget* brandGap = nullptr;
    TextBlock* title = nullptr;
    TextBlock* subtitle = nullptr;
    QWidget* body = nullptr;
    QWidget* button = nullptr;
    QWidget* footer = nullptr;
    QWidget* closing = nullptr;
    QWidget* badge = nullptr;
    QWidget* preview = nullptr;
    TextBlock* caption = nullptr;
    PreviewCard* previewCard = nullptr;
    QWidget* titleGap = nullptr;
    QWidget* subtitleGap = nullptr;
    QWidget* captionGap = nullptr;
    QWidget* topFill = nullptr;
    QWidget* footFill = nullptr;
    QWidget* footRow = nullptr;
    QWidget* side = nullptr;
    QWidget* main = nullptr;
};

// The two arrangements are plain records of pointers to widgets the card
// owns; the records themselves are ours.
AuthScaffold::~AuthScaffold() {
    delete m_one;
    delete m_two;
}

AuthScaffold::AuthScaffold(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("authScaffold"));
    build();
}

// Takes logical pixels, and the limits belong to the smaller tier: 620 is tight, 621 compact, 760
// still compact and 761 regular.
AuthScaffold::Tier AuthScaffold::tier(qreal height) {
    if (height <= 620) {
        return Tier::tight;
    }
    if (height <= 760) {
        return Tier::compact;
    }
    return Tier::regular;
}

// Exactly 980 by 600 is enough. The height limit lies below the tight tier's 620, so a window 610
// high can show two panes while its tier is tight.
bool AuthScaffold::twoPane(const QSizeF& logical) {
    return logical.width() >= 980 && logical.height() >= 600;
}

// Takes the display scale out, so the limits hold at any scale: 1225 pixels at a scale of 1.25 are
// 980, just wide enough for two panes.
QSizeF AuthScaffold::logicalSize() const {
    const qreal f = dp(1);
    return {width() / f, height() / f};
}

// Runs once, from the constructor. Both arrangements have to exist before the scale hook and
// refreshTexts, which touch the two of them.
void AuthScaffold::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = clearScrollArea(this, QStringLiteral("authScroll"));
    outer->addWidget(scroll);
    m_scroll = scroll;

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("authContent"));
    auto* page = new QVBoxLayout(m_content);
    page->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_oneCard = new Card(m_content, "authOneCard");
    m_twoCard = new Card(m_content, "authTwoPanes");
    m_oneCard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_twoCard->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The large share against the side stretches of 1 gives the card nearly the whole row until it
    // meets the maximum width from applyTier; the rest is then split between the sides and centres
    // it. The hidden card takes no room.
    row->addWidget(m_oneCard, 1000);
    row->addWidget(m_twoCard, 1000);
    row->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);
    scroll->setWidget(m_content);
    // setWidget turns the content's background filling on, which laid the
    // window colour over the page and its glow; the page shows through.
    m_content->setAutoFillBackground(false);
    m_twoCard->hide();

    // One card.
    m_one = new Layout;
    {
        Layout& l = *m_one;
        // The column follows the order of the addWidget calls below, not the order in which the
        // widgets are made.
        l.column = new QVBoxLayout(m_oneCard);
        l.brand = new Brand(m_oneCard, false);
        l.brandGap = new QWidget(m_oneCard);
        l.badge = makeSlot(m_oneCard, "authBadgeSlot");
        l.title = new TextBlock(QString(), AppText::sans(19).withWeight(800), m_oneCard);
        l.title->setObjectName(QStringLiteral("authTitle"));
        l.title->setAlign(TextBlock::Align::center);
        l.subtitle = new TextBlock(QString(), AppText::sans(12.5).withColor(T::muted), m_oneCard);
        l.subtitle->setObjectName(QStringLiteral("authSubtitle"));
        l.subtitle->setAlign(TextBlock::Align::center);
        l.body = makeSlot(m_oneCard, "authBodySlot");
        l.button = makeSlot(m_oneCard, "authButtonSlot");
        l.footer = makeSlot(m_oneCard, "authFooterSlot");
        l.closing = makeSlot(m_oneCard, "authClosingSlot");
        l.column->addWidget(l.brand);
        l.column->addWidget(l.brandGap);
        l.column->addWidget(l.badge, 0, Qt::AlignHCenter);
        l.titleGap = makeGap(m_oneCard);
        l.subtitleGap = makeGap(m_oneCard);
        l.column->addWidget(l.title);
        l.column->addWidget(l.titleGap);
        l.column->addWidget(l.subtitle);
        l.column->addWidget(l.subtitleGap);
        l.column->addWidget(l.body);
        l.column->addWidget(l.button);
        l.column->addWidget(l.footer);
        l.column->addWidget(l.closing);
    }

    // Two panes.
    m_two = new Layout;
    {
        Layout& l = *m_two;
        auto* split = new QHBoxLayout(m_twoCard);
        l.inner = split;
        l.side = new QWidget(m_twoCard);
        l.side->setObjectName(QStringLiteral("authSidePane"));
        l.main = new QWidget(m_twoCard);
        l.main->setObjectName(QStringLiteral("authMainPane"));
        split->setSpacing(0);
        split->addWidget(l.side);
        split->addWidget(l.main, 1);
        // Lets the card paint the pane's background, as the pane is a plain widget that paints
        // nothing.
        m_twoCard->setSide(l.side);

        auto* side = new QVBoxLayout(l.side);
        l.column = side;
        l.brand = new Brand(l.side, true);
        l.badge = makeSlot(l.side, "authBadgeSlot");
        l.title = new TextBlock(QString(), AppText::sans(23).withWeight(800), l.side);
        // The title, the subtitle and most slots have the same object names in both arrangements,
        // so a search by name should start from the wanted card.
        l.title->setObjectName(QStringLiteral("authTitle"));
        l.subtitle = new TextBlock(
            QString(), AppText::sans(13).withColor(T::muted).withLineHeight(1.6), l.side);
        l.subtitle->setObjectName(QStringLiteral("authSubtitle"));
        l.caption =
            new TextBlock(QString(), AppText::sans(11).withWeight(800).withColor(T::muted), l.side);
        l.caption->setObjectName(QStringLiteral("authPreviewCaption"));
        l.caption->setSingleLine(true);
        l.previewCard = new PreviewCard(l.side);
        // Not kept in a variable: the preview card owns it as its QObject child.
        new ShadowUnder(l.previewCard, 14, previewShadow());
        l.preview = makeSlot(l.previewCard, "authPreviewSlot");
        l.previewCard->layout()->addWidget(l.preview);
        side->addWidget(l.brand);
        side->addWidget(l.badge, 0, Qt::AlignLeading);
        l.titleGap = makeGap(l.side);
        l.subtitleGap = makeGap(l.side);
        l.captionGap = makeGap(l.side);
        side->addWidget(l.title);
        side->addWidget(l.titleGap);
        side->addWidget(l.subtitle);
        // Takes the spare height of the pane, which holds the brand and texts at the top and
        // pushes the caption and the preview card to the foot.
        side->addStretch(1);
        side->addWidget(l.subtitleGap);
        side->addWidget(l.caption);
        side->addWidget(l.captionGap);
        side->addWidget(l.previewCard);

        auto* main = new QVBoxLayout(l.main);
        l.topFill = makeFill(l.main);
        l.body = makeSlot(l.main, "authBodySlot");
        l.footFill = makeFill(l.main);
        l.footRow = new QWidget(l.main);
        auto* foot = new QHBoxLayout(l.footRow);
        foot->setContentsMargins(0, 0, 0, 0);
        l.footer = makeSlot(l.footRow, "authFooterSlot");
        l.button = makeSlot(l.footRow, "authButtonSlot");
        l.footer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        foot->addStretch(1);
        foot->addWidget(l.footer, 0);
        foot->addWidget(l.button, 0);
        // Packed towards the end: the stretch stands at the start.
        l.closing = makeSlot(l.main, "authClosingSlot");
        main->addWidget(l.topFill);
        main->addWidget(l.body);
        main->addWidget(l.footFill);
        main->addWidget(l.footRow);
        main->addWidget(l.closing);
    }

    // Forced, because a new scale changes the pixel sizes even where the tier and the arrangement
    // stay the same.
    onDisplayScale(this, [this] {
        applyTier();
        arrange(true);
    });
    refreshTexts();
}

void AuthScaffold::refreshTexts() {
    // Both arrangements get the texts, also the hidden one, so switching between them needs no
    // copying.
    for (Layout* l : {m_one, m_two}) {
        l->brand->setTexts(m_options.brandTitle, m_options.brandSubtitle);
        l->title->setText(m_options.title);
        l->subtitle->setText(m_options.subtitle);
        if (l->caption) {
            l->caption->setText(m_options.previewCaption);
            l->caption->setVisible(!m_options.previewCaption.isEmpty());
        }
    }
}

void AuthScaffold::setTitle(const QString& title) {
    m_options.title = title;
    refreshTexts();
}

void AuthScaffold::setSubtitle(const QString& subtitle) {
    m_options.subtitle = subtitle;
    refreshTexts();
}

void AuthScaffold::setBrandTitle(const QString& title) {
    m_options.brandTitle = title;
    refreshTexts();
}

// The frame owns a part from the moment it is handed over, also one that the
// current layout leaves out (the side preview beside one card).
void AuthScaffold::adopt(QWidget* part) {
    // A part that already stands somewhere in the frame is left in its place. A new one is hidden
    // explicitly, so showing the frame does not bring it up before place puts it in a slot.
    if (part && !isAncestorOf(part)) {
        part->hide();
        part->setParent(this);
    }
}

// The part setters work alike: adopt the part, remember it and force an arrange. Without the
// force, arrange would return early when neither the tier nor the arrangement had changed, and the
// new part would stay hidden.
void AuthScaffold::setBody(QWidget* body) {
    adopt(body);
    m_body = body;
    arrange(true);
}
void AuthScaffold::setFooter(QWidget* footer) {
    adopt(footer);
    m_footer = footer;
    arrange(true);
}
void AuthScaffold::setPrimaryButton(AuthButton* button) {
    adopt(button);
    m_button = button;
    arrange(true);
}
// Having a preview or a badge is what permits two panes, so this call and setBadge can switch the
// arrangement as well as fill a slot.
void AuthScaffold::setSidePreview(QWidget* preview) {
    adopt(preview);
    m_preview = preview;
    arrange(true);
}
void AuthScaffold::setBadge(QWidget* badge) {
    adopt(badge);
    m_badge = badge;
    arrange(true);
}
void AuthScaffold::setClosingNote(QWidget* note) {
    adopt(note);
    m_closing = note;
    arrange(true);
}

// Moving a widget to a new parent hides it and takes its focus, so focus, caret and selection are
// noted before the change and put back after it. A focus outside the scope is left alone; a null
// scope accepts any focused widget. The guarded pointers turn null if the change deletes the
// widget.
void AuthScaffold::keepingInput(QWidget* scope, const std::function<void()>& change) {
    QPointer<QWidget> focus = QApplication::focusWidget();
    if (focus && scope && !scope->isAncestorOf(focus)) {
        focus = nullptr;
    }
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(focus.data());
    int caret = 0;
    // -1 marks no selection, as 0 is a real start.
    int selStart = -1;
    int selLength = 0;
    if (edit) {
        caret = edit->cursorPosition();
        if (edit->hasSelectedText()) {
            selStart = edit->selectionStart();
            selLength = static_cast<int>(edit->selectedText().size());
        }
    }
    change();
    // A widget that ended up hidden is not focused again, and one that kept its focus gets no
    // second focus event.
    if (focus && focus->isVisible() && QApplication::focusWidget() != focus) {
        focus->setFocus(Qt::OtherFocusReason);
    }
    if (edit) {
        if (selStart >= 0) {
            // The caret stays at the end the selection was made towards.
            if (caret == selStart) {
                // A negative length selects backwards. With 2 to 5 selected towards the start the
                // caret was at 2, and setSelection(5, -3) leaves it there; a selection made
                // forwards has its caret at 5 and takes the other branch.
                edit->setSelection(selStart + selLength, -selLength);
            } else {
                edit->setSelection(selStart, selLength);
            }
        } else {
            edit->setCursorPosition(caret);
        }
    }
}

void AuthScaffold::place(QWidget* part, QWidget* slot) {
    if (!part) {
        return;
    }
    // A part already in this slot is not added again, so a repeated layout leaves it alone.
    // Otherwise addWidget moves it over from its former parent, which hides it, hence the show
    // below.
    if (part->parentWidget() != slot) {
        slot->layout()->addWidget(part);
    }
    part->show();
}

// Sets the sizes of both arrangements from m_tier, so m_tier has to be set first. The single card
// shrinks with the tier; the two panes keep their own sizes apart from the page margin and the
// fields.
void AuthScaffold::applyTier() {
    const bool compact = isCompact(m_tier);
    const bool tight = m_tier == Tier::tight;
    const int margin = dpi(compact ? 14 : 24);
    m_content->layout()->setContentsMargins(margin, margin, margin, margin);
    m_content->layout()->setSpacing(0);
    m_oneCard->setMaximumWidth(dpi(m_options.cardWidth));
    m_twoCard->setMaximumWidth(dpi(m_options.wideWidth));
    m_oneCard->setRadius(compact ? 18 : 22);
    m_twoCard->setRadius(22);

    Layout& one = *m_one;
    const int pad = dpi(compact ? 22 : 30);
    one.column->setContentsMargins(pad, dpi(compact ? 20 : 28), pad, dpi(compact ? 20 : 28));
    one.column->setSpacing(0);
    one.brand->setCompact(compact);
    one.brand->setVisible(!tight);
    one.brandGap->setFixedHeight(dpi(compact ? 12 : 20));
    one.brandGap->setVisible(!tight);
    one.title->setStyle(AppText::sans(compact ? 16.5 : 19).withWeight(800));
    one.subtitle->setStyle(
        AppText::sans(compact ? 11.5 : 12.5).withColor(T::muted).withLineHeight(1.6));
    one.titleGap->setFixedHeight(dpi(4));
    one.subtitleGap->setFixedHeight(dpi(compact ? 14 : 20));
    // The gaps around the slots are margins of the slots themselves, so an empty, hidden slot
    // leaves no gap behind.
    one.badge->setContentsMargins(0, 0, 0, dpi(10));
    one.button->setContentsMargins(0, dpi(compact ? 12 : 16), 0, 0);
    one.footer->setContentsMargins(0, dpi(compact ? 12 : 16), 0, 0);
    one.closing->setContentsMargins(0, dpi(12), 0, 0);

    Layout& two = *m_two;
    two.inner->setContentsMargins(0, 0, 0, 0);
    two.side->setFixedWidth(dpi(kSidePane));
    two.column->setContentsMargins(dpMargins(28, 30, 28, 26));
    two.column->setSpacing(0);
    two.brand->setCompact(false);
    // Set on the widget, because the brand resets the margins of its inner layout to 0 whenever it
    // applies its sizes.
    two.brand->setContentsMargins(0, 0, 0, dpi(22));
    two.badge->setContentsMargins(0, 0, 0, dpi(12));
    two.titleGap->setFixedHeight(dpi(8));
    two.subtitleGap->setFixedHeight(dpi(16));
    two.captionGap->setFixedHeight(dpi(8));
    two.main->layout()->setContentsMargins(dpMargins(32, 32, 32, 28));
    two.main->layout()->setSpacing(0);
    auto* foot = static_cast<QHBoxLayout*>(two.footRow->layout());
    foot->setSpacing(0);
    two.footRow->setContentsMargins(0, dpi(18), 0, 0);
    two.button->setFixedWidth(dpi(kButtonBox));
    two.closing->setContentsMargins(0, dpi(12), 0, 0);

    // The search goes through the whole frame, so fields in hidden parts follow the tier too.
    for (AuthField* field : findChildren<AuthField*>()) {
        field->setCompact(compact);
    }
}

void AuthScaffold::arrange(bool force) {
    // Moving parts, or the fit callback, can lead back here; the outer run finishes alone. A refit
    // asked for meanwhile stays marked in m_fitDirty, as the mark is cleared before the run
    // starts.
    if (m_arranging) {
        return;
    }
    const QSizeF size = logicalSize();
    const Tier tier = AuthScaffold::tier(size.height());
    const bool wantTwo = (m_preview || m_badge) && twoPane(size);
    // With a fit callback any change of size counts, not just a change of tier, since a few pixels
    // can decide whether the content scrolls.
    const bool refit = m_fit && (m_fitDirty || size != m_fittedSize);
    if (!force && !refit && m_arranged && tier == m_tier && wantTwo == m_twoPanes) {
        return;
    }
    m_arranged = true;
    m_fitDirty = false;
    m_fittedSize = size;
    const QScopedValueRollback<bool> guard(m_arranging, true);
    keepingInput(this, [&] {
        if (!m_fit || wantTwo) {
            layOut(tier, wantTwo, force);
            return;
        }
        // Measured at the tier of the height with the body at its full size;
        // the compact sizes where that would scroll, then the body's shorter
        // form where even they would.
        m_fit(false);
        layOut(tier, wantTwo, force);
        // In a frame 800 high, content of 850 overflows by 50 and is laid out again at the compact
        // sizes. If it then needs 780 the body stays whole; if it needs 820 the body is asked for
        // its shorter form. At 760 and below the tier is already smaller, so only the second check
        // can act.
        if (m_tier == Tier::regular && overflow() > 0) {
            layOut(Tier::compact, wantTwo, false);
        }
        if (overflow() > 0) {
            m_fit(true);
        }
    });
}

void AuthScaffold::layOut(Tier tier, bool wantTwo, bool force) {
    // Compared before m_tier is overwritten, and applyTier is called after, since it reads the new
    // value.
    const bool tierChanged = tier != m_tier;
    m_tier = tier;
    m_twoPanes = wantTwo;
    if (tierChanged || force) {
        applyTier();
    }
    Layout& to = wantTwo ? *m_two : *m_one;
    place(m_body, to.body);
    place(m_footer, to.footer);
    place(m_button, to.button);
    place(m_badge, to.badge);
    place(m_closing, to.closing);
    if (m_preview) {
        if (wantTwo) {
            place(m_preview, m_two->preview);
        } else {
            // The preview is shown only in the two panes.
            m_preview->hide();
        }
    }
    for (Layout* l : {m_one, m_two}) {
        for (QWidget* slot : {l->body, l->footer, l->button, l->badge, l->closing}) {
            // A slot shows only if it holds a part and belongs to the arrangement in use. Parts
            // have been moved by now, so the slots they left count as empty.
            slot->setVisible(!slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty() &&
                             l == &to);
        }
    }
    m_two->preview->setVisible(wantTwo && m_preview);
    m_two->previewCard->setVisible(wantTwo && m_preview);
    m_two->caption->setVisible(wantTwo && m_preview && !m_options.previewCaption.isEmpty());
    const bool foot = m_button || m_footer;
    m_two->footRow->setVisible(foot);
    m_two->footFill->setVisible(true);
    // With a foot row only the lower fill shows, which puts the body at the top and the row at the
    // bottom. Without one both fills show and centre the body.
    m_two->topFill->setVisible(!foot);
    m_two->footer->setContentsMargins(0, 0, m_button && m_footer ? dpi(18) : 0, 0);
    // Widget margins name fixed sides and are not mirrored. Right to left, the footer stands to
    // the right of the button, so the 18 between them has to be the footer's left margin.
    if (layoutDirection() == Qt::RightToLeft) {
        m_two->footer->setContentsMargins(m_button && m_footer ? dpi(18) : 0, 0, 0, 0);
    }
    m_oneCard->setVisible(!wantTwo);
    m_twoCard->setVisible(wantTwo);
    // Done here as well because applyTier is skipped when the tier stays the same, and fields may
    // have been added since it last ran.
    for (AuthField* field : findChildren<AuthField*>()) {
        field->setCompact(isCompact(m_tier));
    }
    // Sent once for each pass, so twice when arrange steps down to compact. The guard is still
    // set, so an arrange started by a directly connected listener returns at once.
    emit arranged();
}

// An empty function turns the measuring off; the present layout then stays until the tier, the
// arrangement or a part changes.
void AuthScaffold::setFit(std::function<void(bool shorter)> fit) {
    m_fit = std::move(fit);
    m_fitDirty = true;
    arrange(false);
}

// For a body whose height changed while the frame's size did not. Without a fit callback the mark
// alone causes no new layout.
void AuthScaffold::refit() {
    m_fitDirty = true;
    arrange(false);
}

qreal AuthScaffold::overflow() const {
    // Every size below the content is asked afresh: a part that changed its
    // size in this same step has not been laid out yet.
    for (QWidget* w : m_content->findChildren<QWidget*>()) {
        w->updateGeometry();
    }
    for (QLayout* l : m_content->findChildren<QLayout*>()) {
        l->invalidate();
    }
    QLayout* page = m_content->layout();
    page->invalidate();
    // Wrapping text makes the height depend on the width, so the page is asked for its height at
    // the frame's width where it supports that. The result is in logical pixels and positive when
    // the page would scroll: a need of 850 in a frame of 800 at a scale of 1.25 gives 40.
    const int need = page->hasHeightForWidth() ? page->totalHeightForWidth(width())
                                               : page->totalMinimumSize().height();
    return (need - height()) / dp(1);
}

void AuthScaffold::paintPage(QPainter& painter, const QRect& page) {
    painter.fillRect(page, T::page);
    // The glow's centre lies 120 above the page, so only its lower part shows. At a scale of 1 a
    // page 1000 wide has a radius of 550; one 600 wide would get 330 and takes the minimum of 420.
    const QPointF centre(page.left() + page.width() / 2.0, page.top() - dp(120));
    const qreal radius = std::max<qreal>(page.width() * 0.55, dp(420));
    QRadialGradient glow(centre, radius);
    glow.setColorAt(0, T::withAlpha(T::hoverTint, 0xFF));
    glow.setColorAt(0.45, T::withAlpha(T::hoverTint, 0x99));
    // Fades to nothing at the radius, and the page colour painted first remains beyond it.
    glow.setColorAt(1, T::withAlpha(T::hoverTint, 0));
    painter.fillRect(page, glow);
}

void AuthScaffold::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPage(painter, rect());
}

void AuthScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(false);
}

void AuthScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Comes before the search below, because a field has to stand in a visible slot to pass the
    // isVisible check.
    arrange(false);
    if (!m_focusedOnce) {
        // Set even when no field asks for the focus, so a later showing never takes it from where
        // the user left it. Of several marked fields the first visible one wins.
        m_focusedOnce = true;
        for (QLineEdit* edit : findChildren<QLineEdit*>()) {
            if (edit->property("velora_autofocus").toBool() && edit->isVisible()) {
                edit->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

bool AuthScaffold::event(QEvent* event) {
    return QWidget::event(event);
}

}  // namespace velora
