/*
 * Builds the update card once and from then on mirrors the holder's UpdateView onto it. Button
 * taps and Escape call the UpdateViewHolder; its changed signal leads to show(), which sets
 * progress, status, failure note and buttons from the new state. Title, version, notes and data
 * line are taken from the first state and stay as they are. Shadows are painted by the parent of
 * whatever casts them, because a widget cannot paint outside its own rectangle.
 */
#include "app/startup/update_screen.h"

#include "kit/controls/button.h"
#include "kit/controls/note.h"
#include "kit/icon/ic.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/layout/flow_layout.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

// Design units, scaled when used. Inside its padding the card is at most 480 - 2 × 28 = 424 units
// wide.
constexpr qreal kUpdateCardMaxWidth = 480;
constexpr qreal kUpdateOuterMargin = 24;
constexpr qreal kUpdateCardPadding = 28;
constexpr qreal kUpdateCardRadius = 18;
constexpr qreal kUpdateTileSide = 56;
constexpr qreal kUpdateTileRadius = 14;
constexpr qreal kUpdateTileIcon = 28;
constexpr qreal kUpdateBarHeight = 8;

QList<BoxShadow> updateCardShadow() {
    return T::lift(T::shadowBase, 28, T::shadowAlphaSoft, 8);
}

// The name matters beyond styling: show() looks inside the note named "updateFailure" for a text
// named "updateFailureText", so the two must stay in step.
Note::Parts noteParts(const QString& name) {
    Note::Parts parts;
    parts.icon = PosIcon::alert;
    parts.name = name;
    return parts;
}

TextBlock* centredText(const QString& text, const TextStyle& style, const QString& name,
                       QWidget* parent) {
    auto* block = new TextBlock(text, style, parent);
    block->setObjectName(name);
    block->setAlign(TextBlock::Align::center);
    return block;
}

// The white card: its box and the lifted shadows of its buttons, which reach
// outside them.
class UpdateCard : public QWidget {
public:
    explicit UpdateCard(QWidget* parent) : QWidget(parent) {}
    // The card paints the button's shadow, so it has to repaint when the button's look or its
    // hover flags change. The button must sit somewhere inside the card, as the painting maps its
    // position to the card.
    void watch(Button* button) {
        m_buttons << button;
        connect(button, &Button::lookChanged, this, [this] { update(); });
        connect(button, &HoverButton::flagsChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The box comes first and the shadows on top of it; the buttons, being children, are drawn
        // after both.
        paintRoundedBox(p, QRectF(rect()), dp(kUpdateCardRadius), Roles::surface.base,
                        Roles::surface.strong);
        for (const Button* button : std::as_const(m_buttons)) {
            // Hidden buttons are passed over, or a shadow would remain where no button is.
            // Visibility is judged relative to the card, so it holds even while the window itself
            // is not shown.
            if (!button->isVisibleTo(this)) {
                continue;
            }
            const QList<BoxShadow> shadows = button->shadows();
            if (!shadows.isEmpty()) {
                // The buttons sit in a row widget inside the card, so their own geometry is
                // relative to that row and has to be mapped.
                const QRectF at(button->mapTo(this, QPoint(0, 0)), button->size());
                paintShadows(p, at, dp(button->buttonStyle().radius), shadows);
            }
        }
    }

private:
    QList<const Button*> m_buttons;
};

// The page under the card: the light ground and the card's soft shadow.
class UpdatePage : public QWidget {
public:
    explicit UpdatePage(QWidget* parent) : QWidget(parent) {}
    void setCard(QWidget* card) { m_card = card; }

protected:
    // Paints nothing until setCard() has been called. The card's geometry needs no mapping, as the
    // card is a direct child of the page.
    void paintEvent(QPaintEvent*) override {
        if (!m_card) {
            return;
        }
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintShadows(p, QRectF(m_card->geometry()), dp(kUpdateCardRadius), updateCardShadow());
    }

private:
    QWidget* m_card = nullptr;
};

}  // namespace

// The tile with the download icon: the warning's tint for a required update,
// the brand's for an optional one.
class UpdateIconTile : public QWidget {
public:
    // Keeps the address of the role, not a copy, so the role must outlive the tile; a temporary
    // must not be passed.
    UpdateIconTile(const ColourRole& role, QWidget* parent) : QWidget(parent), m_role(&role) {
        setObjectName(QStringLiteral("updateTile"));
        setFixedSize(dpSize(kUpdateTileSide, kUpdateTileSide));
    }
    QColor fill() const { return m_role->soft; }
    QColor ink() const { return m_role->base; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(kUpdateTileRadius), fill());
        // The icon is half the tile's side, which leaves (56 - 28) / 2 = 14 units around it.
        const qreal side = dp(kUpdateTileIcon);
        Ic::paint(p, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                  PosIcon::download, ink());
    }

private:
    const ColourRole* m_role;
};

// A rounded bar: the received share in the brand over a soft track.
class UpdateProgressBar : public QWidget {
public:
    explicit UpdateProgressBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("updateProgress"));
        setFixedHeight(dpi(kUpdateBarHeight));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double value() const { return m_value; }
    // The value is a share of the track: 0 is empty and 1 fills it. Setting the same value again
    // costs no repaint, which helps when progress is reported often.
    void setValue(double value) {
        if (value != m_value) {
            m_value = value;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        // Half the height as radius makes the ends full half circles.
        const qreal radius = track.height() / 2;
        paintRoundedBox(p, track, radius, Roles::accent.soft);
        // Zero stops here because the minimum width used below would otherwise show a dot before
        // anything has arrived.
        if (m_value <= 0) {
            return;
        }
        // The share grows from the start edge.
        const qreal w = std::max(track.height(), track.width() * m_value);
        // The width is at least the height, so the rounded ends stay whole. On a track of 424 x 8,
        // a share of 0.01 gives 4.24 and is drawn 8 wide, while 0.5 gives 212.
        QRectF done(track.left(), track.top(), w, track.height());
        // Right to left, the filled part is moved to the right edge with its width kept, so it
        // grows leftwards.
        if (layoutDirection() == Qt::RightToLeft) {
            done.moveRight(track.right());
        }
        paintRoundedBox(p, done, radius, Roles::accent.base);
    }

private:
    double m_value = 0;
};

// The holder is made before the widgets, since their first texts come from its state and the
// button callbacks capture it.
UpdateScreen::UpdateScreen(UpdateOffer offer, QString runningVersion, UpdateSteps steps,
                           std::function<void()> done, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("updateScreen"));
    setLayoutDirection(Qt::RightToLeft);
    // Read now because the next statement moves the offer away.
    const bool required = offer.required;
    m_holder = new UpdateViewHolder(std::move(offer), std::move(runningVersion), std::move(steps),
                                    std::move(done), this);

    auto* scroll = clearScrollArea(this, QStringLiteral("updateScroll"));
    auto* page = new UpdatePage(scroll);
    page->setObjectName(QStringLiteral("updatePage"));
    auto* card = new UpdateCard(page);
    m_card = card;
    m_card->setObjectName(QStringLiteral("updateCard"));
    page->setCard(m_card);
    // The maximum keeps the card narrow in a wide window, while the expanding policy lets it use
    // all of a small one up to that limit.
    m_card->setMaximumWidth(dpi(kUpdateCardMaxWidth));
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* inner = new QVBoxLayout(m_card);
    const qreal pad = kUpdateCardPadding;
    inner->setContentsMargins(dpMargins(pad, pad, pad, pad));
    inner->setSpacing(0);

    // The tint is chosen once; no later state changes it.
    m_tile = new UpdateIconTile(required ? Roles::warn : Roles::accent, m_card);
    inner->addWidget(m_tile, 0, Qt::AlignHCenter);
    inner->addSpacing(dpi(18));

    const UpdateView& view = m_holder->state();
    m_title = centredText(view.title, AppText::sans(19).withWeight(800).withColor(Roles::ink.base),
                          QStringLiteral("updateTitle"), m_card);
    inner->addWidget(m_title);
    inner->addSpacing(dpi(8));
    m_version = centredText(view.versionLine, AppText::sans(13).withColor(Roles::ink.soft),
                            QStringLiteral("updateVersion"), m_card);
    inner->addWidget(m_version);

    // Built just when the first state has the note, together with its spacing, so an optional
    // update shows no gap. show() does not add it later.
    if (view.requiredNote) {
        inner->addSpacing(dpi(16));
        m_requiredNote = new Note(*view.requiredNote, st::warnNote,
                                  noteParts(QStringLiteral("updateRequiredNote")), m_card);
        inner->addWidget(m_requiredNote);
    }
    // Heading and notes come as a pair: without notes neither is made.
    if (view.notes) {
        inner->addSpacing(dpi(16));
        m_notesHeading =
            new TextBlock(update_view::notesHeading(),
                          AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base), m_card);
        m_notesHeading->setObjectName(QStringLiteral("updateNotesHeading"));
        inner->addWidget(m_notesHeading);
        inner->addSpacing(dpi(6));
        m_notes = new TextBlock(*view.notes,
                                AppText::sans(13).withColor(Roles::ink.strong).withLineHeight(1.6),
                                m_card);
        m_notes->setObjectName(QStringLiteral("updateNotes"));
        inner->addWidget(m_notes);
    }
    inner->addSpacing(dpi(16));
    m_dataLine = centredText(view.dataLine, AppText::sans(12.5).withColor(Roles::ink.soft),
                             QStringLiteral("updateDataLine"), m_card);
    inner->addWidget(m_dataLine);

    // The part of the phase.
    inner->addSpacing(dpi(20));
    // The bar, the status line and the failure note are all created here and left for show() to
    // fill, reveal or hide, so a change of phase builds no widgets.
    m_progress = new UpdateProgressBar(m_card);
    inner->addWidget(m_progress);
    inner->addSpacing(dpi(10));
    m_status = centredText(QString(), AppText::sans(13).withColor(Roles::ink.strong),
                           QStringLiteral("updateStatus"), m_card);
    inner->addWidget(m_status);
    // Starts with an empty text; show() writes the message into it before making it visible.
    m_failure =
        new Note(QString(), st::errorNote, noteParts(QStringLiteral("updateFailure")), m_card);
    inner->addWidget(m_failure);

    // The buttons, centred, wrapping when the card is narrow.
    inner->addSpacing(dpi(18));
    // A widget of its own for the buttons lets show() hide the whole row, limit its width and ask
    // whether the focus is inside it.
    m_buttons = new QWidget(m_card);
    m_buttons->setObjectName(QStringLiteral("updateButtons"));
    auto* flow = new FlowLayout(m_buttons, 10, 10);
    QSizePolicy flowPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // When the buttons wrap onto a second line the row needs more height; this flag makes the
    // layout ask for it.
    flowPolicy.setHeightForWidth(true);
    m_buttons->setSizePolicy(flowPolicy);
    // The three buttons exist in every phase and show() picks which are visible. Their callbacks
    // capture the holder, which is a child of this screen as the buttons are its descendants. An
    // absent start label leaves an empty text, on a button that show() then hides.
    m_start = new Button(st::primaryButton,
                         {.label = view.startLabel.value_or(QString()),
                          .icon = PosIcon::download,
                          .onTap = [h = m_holder] { h->start(); },
                          .name = QStringLiteral("updateStart")},
                         m_buttons);
    m_later = new Button(st::ghostButton,
                         {.label = QStringLiteral("لاحقاً"),
                          .onTap = [h = m_holder] { h->later(); },
                          .name = QStringLiteral("updateLater")},
                         m_buttons);
    m_cancel = new Button(st::ghostButton,
                          {.label = QStringLiteral("إلغاء"),
                           .onTap = [h = m_holder] { h->cancel(); },
                           .name = QStringLiteral("updateCancel")},
                          m_buttons);
    for (Button* button : {m_start, m_later, m_cancel}) {
        flow->addWidget(button);
        card->watch(button);
    }
    // Tab goes through the buttons in the order they are laid out: start, later, cancel.
    setTabOrder(m_start, m_later);
    setTabOrder(m_later, m_cancel);
    // Centred: the row is as wide as its buttons need, or the card's width,
    // in which it wraps.
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    // The large stretch lets the row grow to the maximum width that show() sets; what is left is
    // split evenly on both sides.
    buttonRow->addWidget(m_buttons, 100);
    buttonRow->addStretch(1);
    inner->addLayout(buttonRow);
    // Kept so that show() can ask the layout for its preferred width.
    m_flow = flow;

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The card takes the width first, up to its maximum, and the side stretches centre it in what
    // remains.
    row->addWidget(m_card, 100);
    row->addStretch(1);
    auto* column = new QVBoxLayout(page);
    const qreal margin = kUpdateOuterMargin;
    column->setContentsMargins(dpMargins(margin, margin, margin, margin));
    column->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    // The page must have its layout by now, since QScrollArea sizes the page from it.
    scroll->setWidget(page);
    // setWidget turns the page's filling on; the window shows through.
    page->setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    // From here on each change in the holder redraws the phase. The first state was set before
    // this connection existed, so it is shown by hand afterwards.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(view);
}

// Sets each changing part from the given view rather than from the difference to the last one, so
// it can run repeatedly and in any order of phases.
void UpdateScreen::show(const UpdateView& view) {
    m_progress->setVisible(view.progressShown);
    m_progress->setValue(view.progressValue);
    m_status->setText(view.statusText);
    // An empty line is hidden, not left blank, so it takes no height in the card.
    m_status->setVisible(!view.statusText.isEmpty());
    // The text is replaced before the note appears, so an earlier failure does not flash up.
    // Without a failure the old text stays in the hidden note.
    if (view.failureText) {
        if (auto* text = m_failure->findChild<TextBlock*>(QStringLiteral("updateFailureText"))) {
            text->setText(*view.failureText);
        }
    }
    m_failure->setVisible(view.failureText.has_value());

    // The buttons of the new phase show before the old ones go, and a
    // button that goes while focused hands the focus to the first one left:
    // Enter on the update button leaves it on cancel, and back.
    const bool hadFocus = m_buttons->isAncestorOf(QApplication::focusWidget());
    // Label and icon change just when the button will be visible; a retry gets the refresh icon
    // and a first start the download icon.
    if (view.startLabel) {
        m_start->setLabel(*view.startLabel);
        m_start->setIcon(view.startIsRetry ? PosIcon::refresh : PosIcon::download);
    }
    // The order of this list is also the order of preference for the focus: start, then later,
    // then cancel.
    const QList<QPair<Button*, bool>> shown{{m_start, view.startLabel.has_value()},
                                            {m_later, view.laterShown},
                                            {m_cancel, view.cancelShown}};
    for (const auto& [button, visible] : shown) {
        if (visible) {
            button->show();
        }
    }
    // Qt passes the focus on when a focused widget is hidden, so the new buttons must already be
    // visible when this loop runs.
    for (const auto& [button, visible] : shown) {
        if (!visible) {
            button->hide();
        }
    }
    // With no button to offer, the whole row goes, not just its contents.
    m_buttons->setVisible(view.startLabel || view.laterShown || view.cancelShown);
    // Measured after the buttons have changed, so the limit fits the present set and keeps it
    // centred. The lower bound of 1 covers a layout that asks for no width.
    m_buttons->setMaximumWidth(std::max(1, m_flow->sizeHint().width()));
    // Acts only if the focus was in the row and has left it. A user who was elsewhere is not
    // pulled to a button, and a focus that Qt already moved to a visible button stays there.
    if (hadFocus && !m_buttons->isAncestorOf(QApplication::focusWidget())) {
        for (const auto& [button, visible] : shown) {
            if (visible) {
                button->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    // The card paints the button shadows, so buttons that came or went need it redrawn.
    m_card->update();
}

// In this widget's coordinates, with the page's current scroll position taken into account.
QRect UpdateScreen::cardRect() const {
    return {m_card->mapTo(this, QPoint(0, 0)), m_card->size()};
}

double UpdateScreen::progressValue() const {
    return m_progress->value();
}

// Does what the cancel button does, and just while that button is offered. The result says whether
// the key was used, so the callers know if they should pass it on.
bool UpdateScreen::escape() {
    if (!m_holder->state().cancelShown) {
        return false;
    }
    m_holder->cancel();
    return true;
}

// Reached when a focused child leaves the key unhandled. If nothing can be cancelled, the base
// class ignores the key and it travels on to the parent window.
void UpdateScreen::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && escape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace velora
