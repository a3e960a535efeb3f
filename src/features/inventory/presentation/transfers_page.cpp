/*
 * Draws the page that moves stock between two warehouses and passes what the user does to the
 * TransfersViewHolder it creates. The holder reports a change, show() compares the new view with
 * the last one drawn, and the sections that differ are refilled; buttons, fields and menus answer
 * by calling the holder, whose next change comes back the same way. Draft rows are kept between
 * updates and matched by batch id, so a field in use is not replaced by an ordinary change. The
 * dialogs also open from the view and send their answers to the holder. A switch between narrow
 * and wide draws the last view again.
 */
#include "features/inventory/presentation/transfers_page.h"

#include "domain/common/bidi_text.h"
#include "features/inventory/presentation/stocktake_parts.h"
#include "features/inventory/presentation/transfer_dialogs.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/product_name.h"
#include "kit/controls/button.h"
#include "kit/icon/ic.h"
#include "kit/input/bare_field.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_note.h"
#include "kit/nav/anchored_menu.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_body.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// The keys named here are registered in the TransfersPage constructor; change the two together.
const QString kTransferSendTip = QStringLiteral("نقل (Ctrl+Enter)");

TextBlock* transferText(const QString& text, const TextStyle& style, const char* name = nullptr) {
    auto* block = new TextBlock(text, style);
    if (name)
        block->setObjectName(QString::fromLatin1(name));
    return block;
}

// Adds an empty box to the body and returns its layout. The order of these calls fixes the order
// on the page, and a section can later be cleared and refilled without losing its place.
QVBoxLayout* transferSection(PageBody* body, const char* name) {
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    body->addSection(box);
    return layout;
}

// The space below lies inside the wrapper, so it goes when the child is cleared away, and a
// section with nothing in it leaves no gap.
QWidget* transferGap(QWidget* child, int bottom) {
    auto* wrap = new QWidget;
    auto* column = new QVBoxLayout(wrap);
    column->setContentsMargins(0, 0, 0, dpi(bottom));
    column->addWidget(child);
    return wrap;
}

// The glyph is centred: 20 units in a tile of 34 leaves 7 on each side before scaling.
QWidget* transferTile(DosageForm form) {
    auto* tile = new FramedBox(Roles::accent.soft, Roles::none(), 10);
    tile->setFixedSize(dpSize(34, 34));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FormGlyph(form, 20, Roles::accent.base), 0, Qt::AlignCenter);
    return tile;
}

// Two lines, product over batch. The box ignores its own width wish, so it needs a stretch from
// the layout it ends up in, or it may be given no width; both callers see to that.
QWidget* transferNames(const QString& name, const QString& batchLine) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(2));
    auto* product =
        new ProductName(name, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base), 1);
    product->setObjectName(QStringLiteral("transferName"));
    column->addWidget(product);
    auto* batch = transferText(
        batchLine, AppText::sans(11.5).withWeight(500).withColor(Roles::ink.soft), "transferBatch");
    batch->setSingleLine(true);
    column->addWidget(batch);
    box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return box;
}

// The quantity field's frame, its border in the error colour while over.
class TransferFieldBox : public QWidget {
public:
    // An unchanged flag returns early and causes no repaint.
    void setOver(bool over) {
        if (over == m_over)
            return;
        m_over = over;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The path is drawn half a pixel in from the edges: a box 72 pixels wide runs from 0.5 to
        // 71.5, which keeps a one-pixel border inside the widget. The error colour outranks the
        // focus colour, so an over line stays marked while it is edited.
        paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(10),
                        Roles::surface.base,
                        m_over ? Roles::danger.base
                               : (hasFocusChild() ? Roles::accent.base : Roles::surface.strong));
    }

private:
    // Asks about the widgets inside, since the field takes the focus and not the box;
    // isAncestorOf() is false for the box itself.
    bool hasFocusChild() const {
        const QWidget* focused = QApplication::focusWidget();
        return focused && isAncestorOf(focused);
    }
    bool m_over = false;
};

// The quantity field's own look inside its box: the application's field
// frame, fill and height left out, its figure in the danger tone when the
// line asks for more than the source holds.
QString transferFieldSheet(bool over) {
    return bareFieldSheet(over ? Roles::danger.base : Roles::ink.strong);
}

// A result row: a flat, full-width button that tints under the pointer.
const ButtonStyle& transferResultStyle() {
    // Made on the first call and kept for the rest of the run, so the reference returned stays
    // good for as long as a row may use it.
    static const ButtonStyle style = [] {
        ButtonStyle s = st::ghostButtonLarge;
        s.height = 58;
        s.radius = 0;
        s.outlined = false;
        s.restFill = Roles::surface.base;
        s.hoverFill = Roles::rowHover;
        return s;
    }();
    return style;
}

// A hairline between rows of a card.
QWidget* transferRule() {
    auto* rule = new FramedBox(Roles::surface.strong, Roles::none(), 0);
    // A plain 1, not scaled by dpi(), so the hairline does not thicken with the display scale.
    rule->setFixedHeight(1);
    return rule;
}

// One end of the route: its caption, the warehouse and a chevron; a button
// that opens the warehouse menu.
class TransferEnd : public Button {
public:
    // Caption and name are joined in one label, as in "caption: name". No action is given here;
    // showRoute() sets one if the end reacts.
    explicit TransferEnd(const TransferEndView& end)
        : Button(st::ghostButtonLarge,
                 ButtonOptions{.label = end.caption + QStringLiteral(": ") + end.name,
                               .icon = PosIcon::chevD,
                               .expand = true,
                               .name = QStringLiteral("transferEnd")}) {
        if (end.error) {
            ButtonStyle style = st::ghostButtonLarge;
            style.restInk = Roles::danger.base;
            style.hoverInk = Roles::danger.base;
            style.offInk = Roles::danger.base;
            // The altered style is moved into a member and passed on from there, so it lives as
            // long as the button and not just until this block ends.
            m_style = style;
            setButtonStyle(*m_style);
        }
        setAccessibleName(end.caption + QStringLiteral(" ") + end.name);
    }

private:
    // Empty unless the end is in error; the shared ghost style is then used as it is.
    std::optional<ButtonStyle> m_style;
};

}  // namespace

// ---------------------------------------------------------------- line row

TransferLineRow::TransferLineRow(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions)) {
    // No child widgets exist yet. They come with the first show(), which has to run before the row
    // has anything to display.
    setObjectName(QStringLiteral("transferLineRow"));
}

// The button from the latest build. A rebuild replaces it, so ask again instead of keeping the
// pointer.
QWidget* TransferLineRow::minus() const {
    return m_minus;
}
QWidget* TransferLineRow::plus() const {
    return m_plus;
}

void TransferLineRow::paintEvent(QPaintEvent*) {
    // fill() calls update() when the over flag turns, which brings the tint on or takes it away.
    if (!m_line.over)
        return;
    QPainter p(this);
    p.fillRect(rect(), Roles::danger.soft);
}

// Makes all the widgets for one shape of the row. The tile, the product name and the batch line
// are set here and not in fill(), as they belong to the batch id; the other texts start empty, so
// fill() has to follow.
void TransferLineRow::build(bool narrow) {
    // Read before the old field is cleared away, so that the new one can be given the focus at the
    // end.
    const bool focused = m_field && m_field->hasFocus();
    if (m_layout) {
        clearLayout(m_layout);
        // A widget takes no new layout while it still has one, so the old layout must be gone
        // before setLayout() below.
        delete m_layout;
    }
    m_narrow = narrow;
    // The callbacks hold a copy of the id instead of reading m_line. It cannot go stale, because
    // show() rebuilds the row when the batch id changes.
    const QString id = m_line.batchId;

    auto* tile = transferTile(m_line.form);
    auto* nameBlock = new QWidget;
    auto* names = new QVBoxLayout(nameBlock);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(dpi(2));
    names->addWidget(transferNames(m_line.productName, m_line.batchLine));
    auto* availRow = new QHBoxLayout;
    availRow->setSpacing(dpi(8));
    m_availability =
        transferText({}, AppText::sans(11.5).withWeight(700), "transferLineAvailability");
    availRow->addWidget(m_availability);
    m_takeAll = new Button(st::ghostButtonCompact,
                           ButtonOptions{.label = QStringLiteral("نقل الكل"),
                                         .onTap =
                                             [this, id] {
                                                 // Each action is tested first, since calling an
                                                 // empty std::function throws.
                                                 if (m_actions.takeAll)
                                                     m_actions.takeAll(id);
                                             },
                                         .name = QStringLiteral("transferTakeAll")});
    availRow->addWidget(m_takeAll);
    availRow->addStretch(1);
    names->addLayout(availRow);
    nameBlock->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // The stepper: "+", the field (left to right), "−".
    auto* stepper = new QWidget;
    stepper->setObjectName(QStringLiteral("transferStepper"));
    auto* steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(dpi(6));
    // Increasing is not limited here: the button has its action from the start and asks for one
    // more, leaving the holder to decide. Its counterpart below gets an action in fill(), when the
    // line allows it.
    m_plus = new Button(st::iconButton, ButtonOptions{.icon = PosIcon::plus,
                                                      .onTap =
                                                          [this, id] {
                                                              if (m_actions.step)
                                                                  m_actions.step(id, 1);
                                                          },
                                                      .tooltip = QStringLiteral("زيادة"),
                                                      .name = QStringLiteral("transferPlus")});
    // Made without an action on purpose: fill() adds or removes it as minusEnabled changes.
    m_minus = new Button(st::iconButton, ButtonOptions{.icon = PosIcon::minus,
                                                       .tooltip = QStringLiteral("إنقاص"),
                                                       .name = QStringLiteral("transferMinus")});
    m_fieldBox = new TransferFieldBox;
    m_fieldBox->setFixedSize(dpSize(72, 36));
    auto* fieldLayout = new QHBoxLayout(m_fieldBox);
    fieldLayout->setContentsMargins(dpMargins(6, 0, 6, 0));
    m_field = new CommitLineEdit;
    m_field->setObjectName(QStringLiteral("transferQuantity"));
    // Digits are typed and read from left to right even though the page around them runs the other
    // way.
    m_field->setLayoutDirection(Qt::LeftToRight);
    m_field->setAlignment(Qt::AlignCenter);
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_field->setFrame(false);
    m_field->setFont(AppText::mono(13).withWeight(700).font());
    // The box draws the frame: the field stands inside it without a frame,
    // fill or height of its own.
    m_field->setStyleSheet(transferFieldSheet(false));
    m_field->setFixedHeight(dpi(30));
    m_field->setOnCommit([this, id](const QString& text) {
        if (!m_actions.commit)
            return;
        // A commit goes to the holder, whose change can run through the page's show() before the
        // call returns and may discard this row. The guard is checked before m_field is touched
        // again.
        QPointer<TransferLineRow> self(this);
        // An empty result means there is nothing to put back and the text is left alone; a number
        // is written into the field in place of what was typed.
        const auto quantity = m_actions.commit(id, text);
        // Text that set nothing shows the quantity again, the focus kept.
        if (self && quantity)
            m_field->reset(QString::number(*quantity));
    });
    fieldLayout->addWidget(m_field, 0, Qt::AlignVCenter);
    m_piece = transferText({}, AppText::sans(11).withWeight(600).withColor(Roles::ink.soft));
    steps->addWidget(m_plus);
    steps->addWidget(m_fieldBox);
    steps->addWidget(m_piece);
    steps->addWidget(m_minus);

    m_value = transferText({}, AppText::mono(12.5).withWeight(700).withColor(Roles::ink.strong),
                           "transferLineValue");
    m_value->setSingleLine(true);
    auto* remove =
        new Button(st::warnIconButton, ButtonOptions{.icon = PosIcon::trash,
                                                     .onTap =
                                                         [this, id] {
                                                             if (m_actions.drop)
                                                                 m_actions.drop(id);
                                                         },
                                                     .tooltip = QStringLiteral("إزالة المادة"),
                                                     .name = QStringLiteral("transferRemove")});

    // The old box went with the old layout, and the narrow shape has none. fill() tests this
    // pointer, so it must not be left over from an earlier wide build.
    m_valueBox = nullptr;
    if (!narrow) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(dpMargins(16, 10, 16, 10));
        row->setSpacing(dpi(12));
        row->addWidget(tile, 0, Qt::AlignVCenter);
        row->addWidget(nameBlock, 1);
        row->addWidget(stepper, 0, Qt::AlignVCenter);
        auto* valueBox = new QWidget;
        // One width for the value in each wide row, so the figures stand in a column whatever
        // their length.
        valueBox->setFixedWidth(dpi(112));
        auto* valueLayout = new QHBoxLayout(valueBox);
        valueLayout->setContentsMargins(0, 0, 0, 0);
        valueLayout->addWidget(m_value, 0, Qt::AlignVCenter | Qt::AlignTrailing);
        row->addWidget(valueBox, 0, Qt::AlignVCenter);
        m_valueBox = valueBox;
        row->addWidget(remove, 0, Qt::AlignVCenter);
        m_layout = row;
    } else {
        // Narrow rows take two lines: tile, names and remove button above, stepper and value
        // below, so the names do not compete with the stepper for width.
        auto* column = new QVBoxLayout;
        column->setContentsMargins(dpMargins(12, 10, 12, 10));
        column->setSpacing(dpi(8));
        auto* top = new QHBoxLayout;
        top->setSpacing(dpi(10));
        top->addWidget(tile, 0, Qt::AlignVCenter);
        top->addWidget(nameBlock, 1);
        top->addWidget(remove, 0, Qt::AlignTop);
        column->addLayout(top);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(stepper);
        bottom->addStretch(1);
        bottom->addWidget(m_value);
        column->addLayout(bottom);
        m_layout = column;
    }
    setLayout(m_layout);
    // The new widgets are blank, so what was written into the old ones no longer counts. Without
    // this, fill() would skip the values that had not changed and leave them empty.
    m_filled.reset();
    // Put in directly and before the focus returns, because a field being edited may not take a
    // quantity through its show(), a case the row's own show() also allows for.
    m_field->setText(QString::number(m_line.quantity));
    if (focused)
        m_field->setFocus(Qt::OtherFocusReason);
}

// Writes m_line into the widgets, measured against m_filled, the line written last. Straight after
// a build there is no such line and each part is written. For a quantity going from 3 to 4, the
// field, and with it the value and whatever else differs, is touched and the rest stays.
void TransferLineRow::fill() {
    // Only the parts whose value changed are touched: a part that is set
    // again asks the whole draft to lay itself out again.
    const TransferLineView* was = m_filled ? &*m_filled : nullptr;
    const QString id = m_line.batchId;
    if (!was || was->availability != m_line.availability)
        m_availability->setText(m_line.availability);
    // The flag shows in four places that must agree: the availability text, the figure in the
    // field, the border of its box and the tint behind the row, which update() repaints.
    if (!was || was->over != m_line.over) {
        m_availability->setStyle(
            m_availability->style().withColor(m_line.over ? Roles::danger.base : Roles::ink.soft));
        m_field->setStyleSheet(transferFieldSheet(m_line.over));
        // The cast holds because build() puts nothing but a TransferFieldBox in this member.
        static_cast<TransferFieldBox*>(m_fieldBox)->setOver(m_line.over);
        update();
    }
    if (!was || was->takeAllShown != m_line.takeAllShown)
        m_takeAll->setVisible(m_line.takeAllShown);
    if (!was || was->minusEnabled != m_line.minusEnabled) {
        // An empty function takes the action away, so the button has nothing to call when the
        // quantity may not go down.
        m_minus->setAction(m_line.minusEnabled ? std::function<void()>([this, id] {
            if (m_actions.step)
                m_actions.step(id, -1);
        })
                                               : std::function<void()>());
    }
    if (!was || was->pieceName != m_line.pieceName) {
        m_piece->setText(m_line.pieceName);
        // A hidden label gets no room in the stepper, so a line without a piece name shows no hole
        // between the field and the button.
        m_piece->setVisible(!m_line.pieceName.isEmpty());
    }
    if (!was || was->value != m_line.value) {
        m_value->setText(isolate(m_line.value, {.leftToRight = true}));
        // A box of one size keeps a new value from laying every line of the
        // draft out again; it follows the value only if its height changes.
        if (m_valueBox)
            m_valueBox->setFixedHeight(m_value->sizeHint().height());
    }
    // Handed over without comparing: the user types into the field, so its text can differ from
    // the quantity even when the quantity is the same as before.
    m_field->show(QString::number(m_line.quantity));
    // Must come last. `was` points into m_filled, so an earlier assignment would make the
    // comparisons above see the new line on both sides.
    m_filled = m_line;
}

// Takes one of three ways: a first showing, a new width class or another batch builds the widgets
// again; an equal line at most corrects the field; anything else is filled in place, which keeps
// the field and its cursor.
void TransferLineRow::show(const TransferLineView& line, bool narrow) {
    // m_narrow is empty until the first build, which is what forces that build. The batch ids must
    // be compared before m_line is overwritten below.
    const bool rebuild = !m_narrow || *m_narrow != narrow || line.batchId != m_line.batchId;
    if (!rebuild && line == m_line) {
        // A quantity the field did not take while it was being edited.
        const QString quantity = QString::number(m_line.quantity);
        if (!m_field->hasFocus() && m_field->text() != quantity)
            m_field->show(quantity);
        return;
    }
    // Set before build(), which reads the id, the form and the names from m_line.
    m_line = line;
    if (rebuild)
        build(narrow);
    fill();
}

// ---------------------------------------------------------------- page

TransfersPage::TransfersPage(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    // Sets up the sections once, from top to bottom. The later show methods refill these boxes and
    // do not create or reorder them.
    setObjectName(QStringLiteral("transfersPage"));
    // Owned by the page as its child, so the callbacks below can use it for as long as the page
    // stands.
    m_holder = new TransfersViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_body = new PageBody;
    outer->addWidget(m_body, 1);
    auto* hero = transferSection(m_body, "transfersHeroBox");
    hero->addWidget(
        transferGap(new PageHero(QStringLiteral("نقل بين المخازن"), PosIcon::truck), 14));
    m_route = transferSection(m_body, "transfersRouteBox");
    m_notes = transferSection(m_body, "transfersNotesBox");
    m_strips = transferSection(m_body, "transfersStripBox");

    auto* searchBox = transferSection(m_body, "transfersSearchBox");
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(dpi(8));
    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); });
    m_search->setObjectName(QStringLiteral("transfersSearch"));
    m_search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_search->edit()->setPlaceholderText(
        QStringLiteral("ابحث بالاسم أو رقم الدفعة أو امسح العلبة"));
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new Button(st::ghostButtonFit,
                               ButtonOptions{.label = QStringLiteral("مسح"),
                                             .onTap = [this] { m_search->edit()->clear(); },
                                             .name = QStringLiteral("transfersSearchClear")});
    searchRow->addWidget(m_clearSearch);
    auto* searchWrap = new QWidget;
    searchWrap->setLayout(searchRow);
    searchRow->setContentsMargins(0, 0, 0, dpi(12));
    searchBox->addWidget(searchWrap);

    m_results = transferSection(m_body, "transfersResultsBox");
    m_linesBox = transferSection(m_body, "transfersLinesBox");
    m_transit = transferSection(m_body, "transfersTransitBox");
    m_history = transferSection(m_body, "transfersHistoryBox");

    // Stands in the outer layout below the body and not in one of its sections. It stays hidden
    // until a view carries a footer.
    m_footer = new FramedBox(Roles::surface.base, Roles::surface.strong, 16);
    m_footer->setObjectName(QStringLiteral("transfersFooter"));
    m_footerLayout = new QVBoxLayout(m_footer);
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    auto* dockRow = new QHBoxLayout;
    dockRow->setContentsMargins(dpMargins(16, 0, 16, 10));
    dockRow->addWidget(m_footer);
    outer->addLayout(dockRow);
    m_footer->hide();

    // Qt counts the main Enter key and the one on the number pad as two keys, so there is a
    // shortcut for each. Both work wherever the focus is in the window and call requestSend()
    // without going through the footer's button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* send = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        send->setContext(Qt::WindowShortcut);
        connect(send, &QShortcut::activated, this, [this] { m_holder->requestSend(); });
    }
    // The focus may be in the search or in a quantity field, so the widget is looked up through
    // the application instead of being remembered here.
    connect(m_holder, &TransfersViewHolder::blurRequested, this, [] {
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    // The signal reports later changes only, so the state the holder already has is drawn by hand
    // once.
    show(m_holder->state());
    // Focus given to the page goes on to the search text.
    setFocusProxy(m_search->edit());
}

// Works out the answer afresh on each call. m_shownNarrow keeps the answer used for the last
// drawing, and a difference between the two is the sign to draw again.
bool TransfersPage::narrow() const {
    return PosLayout::resolve(this).isPhone();
}

bool TransfersPage::event(QEvent* event) {
    // Both events can mean that the page now stands under other ancestors, so the scope it listens
    // to is looked up again.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        findScope();
    if (event->type() == QEvent::Show)
        m_search->edit()->setFocus(Qt::OtherFocusReason);
    return QWidget::event(event);
}

// Follows the nearest layout scope. The pointer comparison matters because this runs at each
// showing: connecting again to the same scope would draw the page several times for one change.
void TransfersPage::findScope() {
    PosLayoutScope* scope = PosLayoutScope::nearest(this);
    if (scope != m_scope) {
        // Drops the page's connections to the old scope, which could otherwise go on redrawing a
        // page that no longer stands under it.
        if (m_scope)
            disconnect(m_scope, nullptr, this, nullptr);
        m_scope = scope;
        if (scope) {
            connect(scope, &PosLayoutScope::changed, this, [this] {
                if (m_shown && m_shownNarrow != narrow())
                    show(*m_shown);
            });
        }
    }
    // Moving under another scope can change the width class without a signal from it, so the check
    // is made here too.
    if (m_shown && m_shownNarrow != narrow())
        show(*m_shown);
}

void TransfersPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize that stays within the same width class draws nothing again; crossing from wide to
    // narrow, or back, draws the whole view.
    if (m_shown && m_shownNarrow != narrow())
        show(*m_shown);
}

// Draws a view by comparing it with the last one. On the first call, or when the width class has
// changed, `all` makes the compared sections refill. Callers reacting to a new width pass *m_shown
// itself; old and new are then equal and the width alone decides.
void TransfersPage::show(const TransfersView& view) {
    // A copy, taken before m_shown is overwritten, so the comparisons below still have the old
    // view.
    const std::optional<TransfersView> before = m_shown;
    const bool isNarrow = narrow();
    const bool all = !before || m_shownNarrow != isNarrow;
    m_shown = view;
    m_shownNarrow = isNarrow;

    // A change in the list of warehouses does not redraw the route, since openMenu() reads the
    // list from m_shown when the button is pressed.
    if (all || before->from != view.from || before->to != view.to ||
        before->swapEnabled != view.swapEnabled)
        showRoute(view);
    if (all || before->sameNote != view.sameNote || before->fewNote != view.fewNote)
        showNotes(view);
    // Notice and error share one section and are cleared together, so a change in either puts both
    // back, the notice first.
    if (all || before->notice != view.notice || before->error != view.error) {
        clearLayout(m_strips);
        if (view.notice) {
            m_strips->addWidget(transferGap(
                stocktakeStrip({*view.notice, Tone::ok}, [this] { m_holder->hideNotice(); }), 10));
        }
        if (view.error) {
            m_strips->addWidget(transferGap(
                stocktakeStrip({*view.error, Tone::warn}, [this] { m_holder->hideError(); }), 10));
        }
    }
    // Setting text on a line edit moves the cursor to the end and drops the selection, even if the
    // text is the same, so text that already agrees is left alone while the user types.
    if (m_search->edit()->text() != view.search)
        m_search->edit()->setText(view.search);
    m_clearSearch->setVisible(!view.search.isEmpty());
    if (all || before->resultsShown != view.resultsShown || before->results != view.results)
        showResults(view);
    // Called without a comparison, because the method compares line by line and leaves rows alone
    // that have not changed. The footer further down is treated the same way.
    showLines(view);
    if (all || before->transit != view.transit || before->transitHeading != view.transitHeading)
        showTransit(view);
    if (all || before->history != view.history)
        showHistory(view);
    showFooter(view);
    // Comes last, when the page behind the dialog already shows the same view.
    openDialogs(view);
}

void TransfersPage::showRoute(const TransfersView& view) {
    clearLayout(m_route);
    auto* route = new QWidget;
    route->setObjectName(QStringLiteral("transfersRoute"));
    auto* row = new QHBoxLayout(route);
    row->setContentsMargins(0, 0, 0, dpi(12));
    row->setSpacing(dpi(10));
    auto* from = new TransferEnd(view.from);
    from->setObjectName(QStringLiteral("transfersFrom"));
    // The flag tells openMenu() which end is being picked: true for the source, false for the
    // destination. An end that does not react gets an empty action.
    from->setAction(view.from.reacts ? std::function<void()>([this, from] { openMenu(from, true); })
                                     : std::function<void()>());
    auto* swap =
        new Button(st::iconButton,
                   ButtonOptions{.icon = PosIcon::flow,
                                 .onTap = view.swapEnabled
                                              ? std::function<void()>([this] { m_holder->swap(); })
                                              : std::function<void()>(),
                                 .tooltip = QStringLiteral("عكس الاتجاه"),
                                 .name = QStringLiteral("transfersSwap")});
    auto* to = new TransferEnd(view.to);
    to->setObjectName(QStringLiteral("transfersTo"));
    to->setAction(view.to.reacts ? std::function<void()>([this, to] { openMenu(to, false); })
                                 : std::function<void()>());
    row->addWidget(from, 1);
    row->addWidget(swap, 0, Qt::AlignVCenter);
    row->addWidget(to, 1);
    m_route->addWidget(route);
}

// Offers the warehouses of the last view drawn and does nothing if there are none. The anchor is
// used here for the position and is not captured, so the route may be redrawn while the menu is
// open.
void TransfersPage::openMenu(QWidget* anchor, bool source) {
    if (!m_shown || m_shown->warehouses.isEmpty())
        return;
    QList<PageMenuEntry> entries;
    for (const TransferWarehouseChoice& w : m_shown->warehouses)
        entries.append(PageMenuEntry(w.id, w.name));
    // The id to mark as chosen; if that end has none yet, an invalid QVariant is passed and no
    // entry matches.
    const std::optional<QString> current = source ? m_shown->fromId : m_shown->toId;
    // The choice arrives later, when the page may be gone, so the callback holds a guarded
    // pointer.
    QPointer<TransfersPage> self(this);
    // The menu is placed at the lower left corner of the anchor: x is 0 and y is the anchor's
    // height, turned into screen coordinates.
    showPageSelectMenu(this, current ? QVariant(*current) : QVariant(),
                       anchor->mapToGlobal(QPoint(0, anchor->height())), entries,
                       [self, source](std::optional<QVariant> picked) {
                           // An empty choice leaves the route as it was.
                           if (!self || !picked)
                               return;
                           const QString id = picked->toString();
                           if (source)
                               self->m_holder->pickFrom(id);
                           else
                               self->m_holder->pickTo(id);
                       });
}

// The two notes are tested apart, so one, both or neither can appear.
void TransfersPage::showNotes(const TransfersView& view) {
    clearLayout(m_notes);
    if (view.sameNote) {
        auto* note = new ModalNote(QStringLiteral("المصدر والوجهة نفس المخزن. اختر مخزناً مختلفاً."),
                                   Tone::warn, PosIcon::alert);
        note->setObjectName(QStringLiteral("transfersSameNote"));
        m_notes->addWidget(transferGap(note, 10));
    }
    if (view.fewNote) {
        auto* note = new ModalNote(QStringLiteral("النقل يحتاج مخزنين على الأقل. أضِف فرعاً أو غرفة "
                                                  "تبريد من شاشة المخازن."),
                                   Tone::accent, PosIcon::alert);
        note->setObjectName(QStringLiteral("transfersFewNote"));
        m_notes->addWidget(transferGap(note, 10));
    }
}

// Has three outcomes: nothing at all while results are not to be shown, a card with one message
// when the search found none, or a card with a button for each batch found.
void TransfersPage::showResults(const TransfersView& view) {
    clearLayout(m_results);
    if (!view.resultsShown)
        return;
    auto* card = new PageCard;
    card->setObjectName(QStringLiteral("transfersResults"));
    if (view.results.isEmpty()) {
        auto* none = transferText(QStringLiteral("لا دفعات برصيد مطابقة في هذا المخزن."),
                                  AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft),
                                  "transfersNoResults");
        auto* wrap = new QWidget;
        auto* column = new QVBoxLayout(wrap);
        column->setContentsMargins(dpMargins(16, 14, 16, 14));
        column->addWidget(none);
        card->addChild(wrap);
    }
    for (int i = 0; i < view.results.size(); ++i) {
        const TransferResultView& r = view.results[i];
        // Three results get two rules, above the second and the third.
        if (i > 0)
            card->addChild(transferRule());
        // The id is copied into the callback because `r` belongs to the view, which need not exist
        // any more when the row is tapped.
        auto* row = new Button(st::ghostButtonLarge,
                               ButtonOptions{.onTap = [this, id = r.batchId] { m_holder->add(id); },
                                             .expand = true,
                                             .name = QStringLiteral("transferResult")});
        row->setAccessibleName(r.productName);
        row->setButtonStyle(transferResultStyle());
        // The button serves as the container here: its own label stays empty and the layout places
        // the parts on top of it.
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(dpMargins(16, 8, 16, 8));
        line->setSpacing(dpi(12));
        auto* tile = transferTile(r.form);
        line->addWidget(tile, 0, Qt::AlignVCenter);
        auto* names = transferNames(r.productName, r.batchLine);
        line->addWidget(names, 1);
        auto* available = transferText(
            isolate(r.available), AppText::sans(12).withWeight(700).withColor(Roles::ink.strong));
        line->addWidget(available, 0, Qt::AlignVCenter);
        line->addWidget(new Ic(r.inDraft ? PosIcon::check : PosIcon::plus, 18,
                               r.inDraft ? Roles::ok.base : Roles::accent.base),
                        0, Qt::AlignVCenter);
        // These parts let the mouse through to the button beneath, so a press or hover over the
        // name counts for the row.
        for (QWidget* part : std::initializer_list<QWidget*>{tile, names, available})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A batch already in the draft is dimmed but keeps its action, so tapping it still calls
        // add() with its id.
        if (r.inDraft) {
            auto* dim = new QGraphicsOpacityEffect(row);
            dim->setOpacity(0.55);
            row->setGraphicsEffect(dim);
        }
        card->addChild(row);
    }
    m_results->addWidget(transferGap(card, 12));
}

// Runs once, at the first showLines(). The rows and the empty message are both part of the card
// from then on, and showLines() fills the one and shows or hides the other.
void TransfersPage::buildLinesCard() {
    // The title bar is the card's first child rather than its own, so that a
    // new count replaces the bar alone and leaves the rows where they are.
    m_linesCard = new PageCard;
    m_linesCard->setObjectName(QStringLiteral("transfersLines"));
    auto* rows = new QWidget;
    m_lineRows = new QVBoxLayout(rows);
    m_lineRows->setContentsMargins(0, 0, 0, 0);
    m_lineRows->setSpacing(0);
    m_linesEmpty = new QWidget;
    m_linesEmpty->setObjectName(QStringLiteral("transfersEmptyDraft"));
    auto* column = new QVBoxLayout(m_linesEmpty);
    column->setContentsMargins(dpMargins(16, 22, 16, 22));
    column->setSpacing(dpi(8));
    column->addWidget(new Ic(PosIcon::search, 26, Roles::ink.soft), 0, Qt::AlignHCenter);
    auto* text = transferText(QStringLiteral("ابحث عن مادة أعلاه لإضافتها إلى النقل"),
                              AppText::sans(12.5).withWeight(600).withColor(Roles::ink.soft));
    text->setAlign(TextBlock::Align::center);
    column->addWidget(text);
    // Must run before the children below are added: on its first call it appends the title bar,
    // which has to be the first child.
    showLinesCount(0);
    m_linesCard->addChild(rows);
    m_linesCard->addChild(m_linesEmpty);
    m_linesBox->addWidget(transferGap(m_linesCard, 12));
}

// Puts a new title bar in the place of the old one when the count changes. Zero is shown as no
// count: going from 2 lines to 0 replaces the bar, while a second 0 changes nothing.
void TransfersPage::showLinesCount(int count) {
    const std::optional<int> shown = count > 0 ? std::optional<int>(count) : std::nullopt;
    // The pointer is tested as well because the first call, with 0, would otherwise match the
    // empty m_linesCount and leave the card without a title.
    if (m_linesTitle && shown == m_linesCount)
        return;
    PageCardOptions options;
    options.title = QStringLiteral("أسطر النقل");
    options.icon = PosIcon::box;
    options.count = shown;
    auto* title = new PageCardTitleBar(options, m_linesCard);
    if (m_linesTitle) {
        // replaceWidget() hands back the layout item it took out, which the caller has to delete.
        // That does not delete the old bar itself, so the next line does.
        delete m_linesCard->layout()->replaceWidget(m_linesTitle, title);
        delete m_linesTitle;
    } else {
        m_linesCard->addChild(title);
    }
    m_linesTitle = title;
    m_linesCount = shown;
}

// Brings the rows in step with the draft in three moves: rows whose batch is still there are
// filled and kept, rows left over are taken out with a rule, and layLines() puts the remainder in
// order.
void TransfersPage::showLines(const TransfersView& view) {
    const bool isNarrow = narrow();
    if (!m_linesCard)
        buildLinesCard();
    showLinesCount(static_cast<int>(view.lines.size()));
    m_linesEmpty->setVisible(view.lines.isEmpty());

    // Each row is filled in place; one whose line is unchanged is left alone.
    QStringList order;
    QHash<QString, TransferLineRow*> kept;
    for (const TransferLineView& line : view.lines) {
        // Taking the entry out of the map is what sorts the rows: after the loop, whatever is
        // still in it has no line in this view. A batch not found gives null, and a row is made
        // for it.
        TransferLineRow* row = m_rowWidgets.take(line.batchId);
        if (!row) {
            row = new TransferLineRow(TransferLineRow::Actions{
                [this](const QString& id, const QString& text) {
                    return m_holder->commitQuantity(id, text);
                },
                [this](const QString& id, int by) { m_holder->step(id, by); },
                [this](const QString& id) { m_holder->takeAll(id); },
                [this](const QString& id) { m_holder->drop(id); }});
        }
        // A row is filled before it enters the layout, so a new one comes in with its content
        // complete.
        row->show(line, isNarrow);
        kept.insert(line.batchId, row);
        order.append(line.batchId);
    }
    // The rows of lines gone leave with the rule above them (the first row's
    // rule below it, as the next row becomes the first).
    for (auto gone = m_rowWidgets.cbegin(); gone != m_rowWidgets.cend(); ++gone) {
        // Rules are kept under the id of the row below them. With A, B and C laid out, dropping B
        // removes the rule kept for B and leaves A, a rule and C.
        const qsizetype at = m_rowOrder.indexOf(gone.key());
        QWidget* rule = m_ruleAbove.take(gone.key());
        // The first row has no rule above it. Dropping A from A, B and C takes the rule kept for B
        // instead, so that B does not start the card with a line over it.
        if (!rule && at >= 0 && at + 1 < m_rowOrder.size())
            rule = m_ruleAbove.take(m_rowOrder[at + 1]);
        if (rule) {
            m_lineRows->removeWidget(rule);
            rule->hide();
            rule->deleteLater();
        }
        m_lineRows->removeWidget(gone.value());
        gone.value()->hide();
        // Deletion waits for the event loop, since this can run from a press on the row's own
        // remove button; hiding it makes it disappear at once.
        gone.value()->deleteLater();
        // The laid-out order is corrected within the loop, so the next row removed finds its true
        // neighbour and layLines() compares with what is really there.
        if (at >= 0)
            m_rowOrder.removeAt(at);
    }
    // Set before layLines(), which looks up the rows by id in this map.
    m_rowWidgets = kept;
    layLines(order);
}

// Lays out the rows in `order`. After a plain removal the remaining order already agrees and
// nothing is done. With A and B laid out, A, B, C adds one rule and C, while B, A takes everything
// off and starts again.
void TransfersPage::layLines(const QStringList& order) {
    if (order == m_rowOrder)
        return;
    // Lines are added at the end: the rows already laid out stay; anything
    // else lays every row out again in order.
    const bool appended = order.size() > m_rowOrder.size() &&
                          std::equal(m_rowOrder.cbegin(), m_rowOrder.cend(), order.cbegin());
    if (!appended) {
        // takeAt() passes the item to the caller, and deleting an item does not delete its widget.
        // The rows are therefore kept for use below, and the rules, told apart by the cast, are
        // thrown away.
        while (QLayoutItem* item = m_lineRows->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                if (!qobject_cast<TransferLineRow*>(w))
                    w->deleteLater();
            }
            delete item;
        }
        // Both records are emptied, so the loop below starts at index 0 and makes the rules anew.
        m_ruleAbove.clear();
        m_rowOrder.clear();
    }
    // Starts after the rows already in place: with two laid out and three wanted, index 2 alone is
    // added.
    for (qsizetype i = m_rowOrder.size(); i < order.size(); ++i) {
        if (i > 0) {
            QWidget* rule = transferRule();
            m_lineRows->addWidget(rule);
            // Recorded under the row below it, which is how showLines() finds the rule to remove.
            m_ruleAbove.insert(order[i], rule);
        }
        TransferLineRow* row = m_rowWidgets.value(order[i]);
        m_lineRows->addWidget(row);
        // Visibility is set this way because the row's own show() takes a line and hides the plain
        // one of QWidget.
        row->setVisible(true);
    }
    m_rowOrder = order;
}

// Draws the band of transfers that left their source and have not yet entered their destination.
// With none of them the section stays empty and takes no space.
void TransfersPage::showTransit(const TransfersView& view) {
    clearLayout(m_transit);
    if (view.transit.isEmpty())
        return;
    auto* band = new FramedBox(Roles::warn.soft, Roles::none(), 14);
    band->setObjectName(QStringLiteral("transfersTransit"));
    auto* column = new QVBoxLayout(band);
    column->setContentsMargins(dpMargins(16, 14, 16, 14));
    column->setSpacing(dpi(10));
    auto* head = new QHBoxLayout;
    head->setSpacing(dpi(8));
    head->addWidget(new Ic(PosIcon::truck, 18, Roles::warn.strong), 0, Qt::AlignVCenter);
    head->addWidget(transferText(view.transitHeading,
                                 AppText::sans(13.5).withWeight(800).withColor(Roles::warn.strong),
                                 "transfersTransitHeading"),
                    1);
    column->addLayout(head);
    column->addWidget(transferText(
        QStringLiteral("أُرسلت هذه قبل أن يصبح النقل خطوة واحدة: خرجت من المصدر ولم تدخل "
                       "الوجهة، فهي ليست في أي مخزن الآن. أكّد استلامها لتدخل الوجهة — كل نقل "
                       "جديد يدخل الوجهة لحظة تنفيذه."),
        AppText::sans(12).withWeight(500).withColor(Roles::ink.strong)));
    for (const TransferTransitView& t : view.transit) {
        auto* card = new FramedBox(Roles::surface.base, Roles::none(), 12);
        card->setObjectName(QStringLiteral("transfersTransitCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(dpMargins(14, 10, 14, 10));
        row->setSpacing(dpi(12));
        row->addWidget(
            transferText(isolate(t.docNo, {.leftToRight = true}),
                         AppText::mono(12.5).withWeight(700).withColor(Roles::accent.base)),
            0, Qt::AlignVCenter);
        auto* route =
            transferText(t.route, AppText::sans(12.5).withWeight(600).withColor(Roles::ink.strong));
        // The route takes the width left between number and units, and its length cannot push the
        // button out of the card.
        route->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(route, 1, Qt::AlignVCenter);
        row->addWidget(
            transferText(t.units, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.strong)),
            0, Qt::AlignVCenter);
        // A transfer that cannot be received here is still listed, without a button. The callback
        // copies the id, since `t` belongs to the view.
        if (t.receivable) {
            auto* receive = new Button(
                st::primaryButtonFit,
                ButtonOptions{.label = QStringLiteral("تأكيد الاستلام"),
                              .icon = PosIcon::check,
                              .onTap = [this, id = t.id] { m_holder->requestReceive(id); },
                              .name = QStringLiteral("transfersReceive")});
            row->addWidget(receive, 0, Qt::AlignVCenter);
        }
        column->addWidget(card);
    }
    m_transit->addWidget(transferGap(band, 12));
}

// Rebuilds the whole card from the view, also when there is no history, so the title and an empty
// message remain. The shape of the rows depends on the width, which is why a new width class has
// to come through show().
void TransfersPage::showHistory(const TransfersView& view) {
    clearLayout(m_history);
    PageCardOptions options;
    options.title = QStringLiteral("عمليات نقل سابقة");
    options.icon = PosIcon::clock;
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("transfersHistory"));
    const bool isNarrow = narrow();
    if (view.history.isEmpty()) {
        auto* empty = new PageEmpty(PosIcon::truck, QStringLiteral("لا عمليات نقل"),
                                    QStringLiteral("انقل الكميات بين المخازن لتبقى الأرصدة مطابقة "
                                                   "للواقع"));
        empty->setObjectName(QStringLiteral("transfersHistoryEmpty"));
        card->addChild(empty);
    }
    for (int i = 0; i < view.history.size(); ++i) {
        const TransferHistoryRowView& h = view.history[i];
        if (i > 0)
            card->addChild(transferRule());
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("transfersHistoryRow"));
        auto* number = transferText(
            isolate(h.docNo, {.leftToRight = true}),
            AppText::mono(12.5).withWeight(700).withColor(Roles::accent.base), "transfersDocNo");
        auto* when =
            transferText(h.when, AppText::sans(11).withWeight(500).withColor(Roles::ink.soft));
        auto* route = new QWidget;
        auto* routeRow = new QHBoxLayout(route);
        routeRow->setContentsMargins(0, 0, 0, 0);
        routeRow->setSpacing(dpi(6));
        routeRow->addWidget(transferText(
            h.fromName, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.strong)));
        routeRow->addWidget(new Ic(PosIcon::chevL, 14, Roles::ink.soft));
        routeRow->addWidget(transferText(
            h.toName, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.strong)));
        // The mark is added for transfers still on their way and sits right after the destination,
        // ahead of the stretch that fills the row.
        if (h.inTransit) {
            auto* pill = new FramedBox(Roles::warn.soft, Roles::none(), 9);
            pill->setObjectName(QStringLiteral("transfersInTransitPill"));
            auto* pillRow = new QHBoxLayout(pill);
            pillRow->setContentsMargins(dpMargins(8, 2, 8, 2));
            pillRow->addWidget(
                transferText(QStringLiteral("قيد النقل"),
                             AppText::sans(11).withWeight(700).withColor(Roles::warn.strong)));
            routeRow->addWidget(pill);
        }
        routeRow->addStretch(1);
        auto* counts =
            transferText(h.counts, AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                         "transfersHistoryCounts");
        // The same three parts are placed in two ways: stacked when narrow, in one line when wide.
        if (isNarrow) {
            auto* column = new QVBoxLayout(row);
            column->setContentsMargins(dpMargins(14, 10, 14, 10));
            column->setSpacing(dpi(6));
            auto* head = new QHBoxLayout;
            head->setSpacing(dpi(12));
            head->addWidget(number);
            head->addWidget(when, 1);
            column->addLayout(head);
            column->addWidget(route);
            column->addWidget(counts);
        } else {
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(dpMargins(16, 10, 16, 10));
            line->setSpacing(dpi(12));
            auto* numberBlock = new QWidget;
            // Number and counts have fixed widths, 150 and 130 units, and the route takes what
            // lies between, so the columns line up from row to row.
            numberBlock->setFixedWidth(dpi(150));
            auto* numberColumn = new QVBoxLayout(numberBlock);
            numberColumn->setContentsMargins(0, 0, 0, 0);
            numberColumn->setSpacing(dpi(2));
            numberColumn->addWidget(number);
            numberColumn->addWidget(when);
            line->addWidget(numberBlock, 0, Qt::AlignVCenter);
            // Set in the wide shape alone, where the route must give way to the fixed columns
            // beside it.
            route->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            line->addWidget(route, 1, Qt::AlignVCenter);
            counts->setFixedWidth(dpi(130));
            line->addWidget(counts, 0, Qt::AlignVCenter);
        }
        card->addChild(row);
    }
    m_history->addWidget(card);
}

// Makes the footer's widgets for one width class, with empty texts and a send button without an
// action. showFooter() has to run on to fill them in.
void TransfersPage::buildFooter(bool isNarrow) {
    clearLayout(m_footerLayout);
    m_footerNarrow = isNarrow;
    // The new button has no action, so the remembered flag must go; otherwise an unchanged flag
    // would make showFooter() skip setting it.
    m_sendEnabled.reset();
    auto* inner = new QWidget;
    // The casts bring the two layouts to their common base, as the conditional finds no shared
    // type for them by itself.
    QBoxLayout* line = isNarrow ? static_cast<QBoxLayout*>(new QVBoxLayout(inner))
                                : static_cast<QBoxLayout*>(new QHBoxLayout(inner));
    line->setContentsMargins(dpMargins(16, 10, 16, 10));
    line->setSpacing(dpi(12));
    auto* texts = new QWidget;
    auto* textColumn = new QVBoxLayout(texts);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(dpi(2));
    m_footerCount = transferText({}, AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                                 "transfersFooterCount");
    textColumn->addWidget(m_footerCount);
    m_footerUnits = transferText({}, AppText::sans(14).withWeight(800).withColor(Roles::ink.strong),
                                 "transfersFooterUnits");
    textColumn->addWidget(m_footerUnits);
    line->addWidget(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(dpi(8));
    auto* clear =
        new Button(st::warnIconButton, ButtonOptions{.icon = PosIcon::trash,
                                                     .onTap = [this] { m_holder->clear(); },
                                                     .tooltip = QStringLiteral("إفراغ"),
                                                     .name = QStringLiteral("transfersClear")});
    m_send = new Button(st::warnButtonFit, ButtonOptions{.label = QStringLiteral("نقل"),
                                                         .icon = PosIcon::truck,
                                                         .tooltip = kTransferSendTip,
                                                         .expand = isNarrow,
                                                         .name = QStringLiteral("transfersSend")});
    buttons->addWidget(clear, 0, Qt::AlignVCenter);
    // When narrow the button stretches across the row beside the clear button; when wide it keeps
    // its own size.
    buttons->addWidget(m_send, isNarrow ? 1 : 0, Qt::AlignVCenter);
    line->addLayout(buttons);
    m_footerLayout->addWidget(inner);
}

// Fills the footer or hides it. Hiding leaves its widgets in place, so it can come back in the
// same width class without a rebuild.
void TransfersPage::showFooter(const TransfersView& view) {
    if (!view.footer) {
        m_footer->hide();
        return;
    }
    const bool isNarrow = narrow();
    // Has to come before the texts are set, since a rebuild replaces the labels and the button
    // they are written to.
    if (m_footerNarrow != isNarrow)
        buildFooter(isNarrow);
    m_footerCount->setText(view.footer->countLine);
    m_footerUnits->setText(stocktakeBidi(view.footer->unitsLine));
    // The action is replaced when the flag turns and not at each view; the busy state below is
    // passed on each time.
    if (m_sendEnabled != view.footer->sendEnabled) {
        m_sendEnabled = view.footer->sendEnabled;
        m_send->setAction(view.footer->sendEnabled
                              ? std::function<void()>([this] { m_holder->requestSend(); })
                              : std::function<void()>());
    }
    m_send->setBusy(view.busy);
    m_footer->show();
}

// Opens the dialogs the view asks for. A request can stay in the view over several changes, so a
// flag for each dialog keeps a second one from opening while the first is up.
void TransfersPage::openDialogs(const TransfersView& view) {
    QPointer<TransfersPage> self(this);
    if (view.sendConfirm && !m_sendOpen) {
        // Set before the dialog is shown, so a change of state during the opening does not open
        // another.
        m_sendOpen = true;
        showSendTransferDialog(
            this, *view.sendConfirm, [self](std::optional<TransferSendResult> result) {
                if (!self)
                    return;
                // Cleared before the holder is answered: the answer can change the state and lead
                // straight back here, and a new request must then find the way free.
                self->m_sendOpen = false;
                // An empty note is still an answer and is passed on as an empty string; a
                // dismissed dialog passes no string at all, so the holder can tell the two apart.
                self->m_holder->answerSend(result ? std::optional<QString>(result->note)
                                                  : std::nullopt);
            });
    }
    if (view.receiveConfirm && !m_receiveOpen) {
        m_receiveOpen = true;
        showReceiveTransferDialog(this, *view.receiveConfirm, [self](std::optional<bool> result) {
            if (!self)
                return;
            self->m_receiveOpen = false;
            // A dismissal has no value and is passed on as false, so the holder gets an answer in
            // either case.
            self->m_holder->answerReceive(result.value_or(false));
        });
    }
}

}  // namespace velora
