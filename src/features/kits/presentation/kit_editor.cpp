/*
 * Builds the dialog that creates, edits or deletes a kit: details and lines on one side, a
 * searchable product picker on the other. The body keeps the edited lines, the active switch and
 * the busy flag as plain members; an edit changes a member and then calls refresh, which rebuilds
 * the lines, notes, price and cards from them. Writes go to KitEditorViewHolder, and their outcome
 * comes back through its changed signal, which either closes the route with the result or shows
 * the error with all edits kept. The footer buttons are made outside the body and handed to it, so
 * it can block them during a write.
 */
#include "features/kits/presentation/kit_editor.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/common/iqd.h"
#include "features/kits/application/kit_editor_view.h"
#include "features/kits/presentation/kit_parts.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/picker_card.h"
#include "kit/catalogue/product_name.h"
#include "kit/controls/hover_button.h"
#include "kit/editor/editor_parts.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// Moves a kit line's controls (stepper, amount, remove) beside its name when
// the row is at least `wide`, else onto a line of their own under it, packed
// at the end: on a phone the name and the price get the row's whole width.
class KitEditorLineForm : public QObject {
public:
    // The controls start beside the name, and the first resize of the row decides their real
    // place. The line under the name is added once and stays in the layout, holding only its
    // stretch while unused.
    KitEditorLineForm(QWidget* row, QHBoxLayout* top, QVBoxLayout* rows, QWidget* controls,
                      int wide)
        : QObject(row), m_top(top), m_rows(rows), m_controls(controls), m_wide(wide) {
        m_under = new QHBoxLayout;
        m_under->setContentsMargins(0, 0, 0, 0);
        m_under->addStretch(1);
        m_rows->addLayout(m_under);
        // The form is a child of the row it watches, so both go together and nobody has to keep a
        // pointer to it.
        row->installEventFilter(this);
        place(true);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            // Qt sends the resize event after the new geometry is set, so width() is already the
            // new one.
            place(static_cast<QWidget*>(watched)->width() >= m_wide);
        }
        // The event is only observed; returning true would keep the row from handling its own
        // resize.
        return false;
    }

private:
    void place(bool beside) {
        // Moving the controls invalidates both layouts and can bring another resize, so a resize
        // that stays on the same side of the limit changes nothing.
        if (m_placed && beside == m_beside) {
            return;
        }
        m_placed = true;
        m_beside = beside;
        // Taken out of both lines without asking which one holds them; removeWidget does nothing
        // for a widget the layout lacks.
        m_top->removeWidget(m_controls);
        m_under->removeWidget(m_controls);
        if (beside) {
            m_top->addWidget(m_controls);
        } else {
            m_under->addWidget(m_controls);
        }
    }

    QHBoxLayout* m_top;
    QVBoxLayout* m_rows;
    QHBoxLayout* m_under;
    QWidget* m_controls;
    int m_wide;
    bool m_placed = false;
    bool m_beside = true;
};

// Upper limit of the cards built per refresh. The picker makes its cards anew on each keystroke,
// so a long catalogue would otherwise cost a widget per product each time; later hits are reached
// by narrowing the search.
constexpr int kShownCards = 60;

// One line of the kit as edited, not yet written. Only the product's id is held: its name, price
// and stock are looked up in the live catalogue at each refresh, so they follow changes while the
// dialog is open.
struct EditLine {
    QString productId;
    std::int64_t qty = 1;
    // The name kept in the stored kit, shown when the product is no longer in the catalogue; none
    // for a line added in this dialog.
    std::optional<QString> storedName;
};

// The picker's cards in a wrapping grid: (width + 8) / 140 columns, 1 to 6,
// 8 px apart both ways.
class CardGrid : public QWidget {
public:
    explicit CardGrid(QWidget* parent = nullptr) : QWidget(parent) {}
    // Takes over the given cards as children and drops the former ones.
    void setCards(QList<QWidget*> cards) {
        // A card's own tap may be what replaces them: later, never under it.
        for (QWidget* old : std::as_const(m_cards)) {
            old->hide();
            old->deleteLater();
        }
        m_cards = std::move(cards);
        for (QWidget* card : m_cards) {
            // setParent hides a widget, so each card has to be shown again afterwards.
            card->setParent(this);
            card->show();
        }
        place();
    }
    // A column takes 140 with its gap, so cards do not fall under 132 while at least one such
    // column fits. At scale 1 a width of 552 gives (552 + 8) / 140 = 4 columns of (552 - 24) / 4 =
    // 132.
    int columns() const { return std::clamp((width() + dpi(8)) / dpi(140), 1, 6); }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same column rule as columns(), but for the width asked about rather than the
    // current one. Rows round up: 7 cards in 4 columns give (7 + 3) / 4 = 2 rows, so two row
    // heights and one gap. An empty grid returns early, since no rows would give a negative gap.
    int heightForWidth(int width) const override {
        if (m_cards.isEmpty())
            return 0;
        const int cols = std::clamp((width + dpi(8)) / dpi(140), 1, 6);
        const int rows = (int(m_cards.size()) + cols - 1) / cols;
        return rows * rowHeight() + (rows - 1) * dpi(8);
    }
    QSize sizeHint() const override { return {dpi(300), heightForWidth(dpi(300))}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // The tallest card sets the height of every row, which keeps the rows even.
    int rowHeight() const {
        int h = 0;
        for (QWidget* card : m_cards)
            h = std::max(h, card->sizeHint().height());
        return h;
    }
    // Sets the cards' geometry by hand, since the grid has no layout. It must run after a change
    // of width and after a change of cards.
    void place() {
        const int cols = columns();
        const int gap = dpi(8);
        const int w = std::max(1, (width() - (cols - 1) * gap) / cols);
        const int h = rowHeight();
        const PaintDirection dir(this);
        const QRectF band(0, 0, width(), height());
        for (int i = 0; i < m_cards.size(); ++i) {
            const int col = i % cols;
            const int row = i / cols;
            // A distance from the start edge, not from the left; PaintDirection turns it into a
            // left coordinate below, so the first card sits at the reading start in either
            // direction.
            const int x = col * (w + gap);
            m_cards[i]->setGeometry(int(dir.atStart(dir.afterStart(band, x), w).left()),
                                    row * (h + gap), w, h);
        }
        // Asks the surrounding layout for the full height of all rows, so the scroll area scrolls
        // the cards instead of squeezing them.
        setMinimumHeight(heightForWidth(width()));
    }
    QList<QWidget*> m_cards;
};

// The badge's figure on a brand pill.
class BadgeText : public TextBlock {
public:
    using TextBlock::TextBlock;

protected:
    // The inner block ends the painter before the base class paints the figure: a widget can have
    // only one active painter at a time. The pill has to come first, or it would cover the text.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(T::brand);
            p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        TextBlock::paintEvent(event);
    }
};

// A picker card with the "×qty" badge of a chosen product at its start corner.
class BadgedCard : public QWidget {
public:
    // The card becomes a child of this wrapper, which then stands in for it in the grid. Without a
    // quantity no badge is made, and the later steps check for that.
    BadgedCard(PickerCard* card, std::optional<std::int64_t> qty) : m_card(card) {
        card->setParent(this);
        if (qty) {
            m_badge = new BadgeText(QStringLiteral("×") + QString::number(*qty),
                                    AppText::sans(11).withWeight(800).withColor(T::white), this);
            m_badge->setObjectName(QStringLiteral("kitEditorCardBadge"));
            m_badge->setAlign(TextBlock::Align::center);
            m_badge->setSingleLine(true);
        }
    }
    // The grid measures its rows by this hint, so the badge adds nothing to a card's height.
    QSize sizeHint() const override { return m_card->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        m_card->setGeometry(rect());
        if (m_badge) {
            // A short figure keeps the least width of 28 and a longer one widens the pill by its
            // text plus 10, so at scale 1 a text 30 wide gives 40.
            const int w = std::max(dpi(28), m_badge->sizeHint().width() + dpi(10));
            const int h = dpi(20);
            // The badge in the top start corner.
            const QRectF band = QRectF(rect()).adjusted(dpi(4), 0, -dpi(4), 0);
            m_badge->setGeometry(int(PaintDirection(this).atStart(band, w).left()), dpi(4), w, h);
            m_badge->raise();
        }
    }
    void paintEvent(QPaintEvent*) override {}
    // Polishing comes after construction, when a child is first shown; the badge is raised again
    // then so that the card cannot end up above it. The event still goes on to QWidget.
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ChildPolished && m_badge)
            m_badge->raise();
        return QWidget::event(e);
    }

private:
    PickerCard* m_card;
    TextBlock* m_badge = nullptr;
};

// The dialog's body: the details and lines beside (or above) the picker.
class KitEditorBody : public QWidget {
public:
    // Builds the fixed widgets once, fills them from the stored kit, then connects the holder and
    // draws. The holder is a child of the body, so it goes with the dialog, and its coroutines
    // notice that through their QPointer.
    KitEditorBody(ProviderContainer& container, std::optional<Kit> kit, OverlayRoute& route)
        : m_view(new KitEditorViewHolder(container, std::move(kit), this)), m_route(&route) {
        setObjectName(QStringLiteral("kitEditor"));
        const std::optional<Kit>& stored = m_view->kit();
        if (stored) {
            m_active = stored->isActive;
            // The stored lines are copied, so edits leave the holder's kit as it was and closing
            // the dialog discards them. The product name comes along for lines whose product has
            // left the catalogue.
            for (const KitLine& line : stored->lines)
                m_lines.append({line.productId, line.qty, line.productName});
        }
        m_split = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_split->setContentsMargins(0, 0, 0, 0);
        m_split->setSpacing(dpi(18));

        auto* details = new QWidget(this);
        auto* column = new QVBoxLayout(details);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("مجموعة سفترياكسون");
        nameOptions.icon = PosIcon::kit;
        // A new kit starts in the name field; an existing one already has its name.
        nameOptions.autofocus = !stored.has_value();
        m_name = new ModalTextField(nameOptions, details);
        m_name->setObjectName(QStringLiteral("kitEditorName"));
        if (stored)
            m_name->setText(stored->name);
        // Connected only after the stored name is set: refresh uses widgets that are created
        // further down, and an earlier signal would reach pointers not yet set.
        QObject::connect(m_name->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        column->addWidget(
            new ModalField(m_name, ModalFieldOptions{QStringLiteral("اسم المجموعة"), true, {}}));
        m_note = new ModalTextArea(QStringLiteral("اختياري — مثلاً: للطوارئ"), 2, details);
        m_note->setObjectName(QStringLiteral("kitEditorNote"));
        // Typing in the note triggers no refresh, since nothing shown depends on it; save reads
        // the text.
        if (stored && stored->note)
            m_note->setText(*stored->note);
        column->addWidget(new ModalField(m_note, QStringLiteral("ملاحظات")));
        m_linesTitle = new TextBlock({}, AppText::sans(13).withWeight(800), details);
        m_linesTitle->setObjectName(QStringLiteral("kitEditorLinesTitle"));
        column->addWidget(m_linesTitle);
        column->addWidget(evSep());
        // Holds the part that refresh tears down and rebuilds. The name and the note stay outside
        // it, so typing does not lose the cursor or the focus.
        m_dynamic = new QWidget(details);
        m_dynamicLayout = new QVBoxLayout(m_dynamic);
        m_dynamicLayout->setContentsMargins(0, 0, 0, 0);
        m_dynamicLayout->setSpacing(dpi(12));
        column->addWidget(m_dynamic);
        column->addStretch(1);
        m_split->addWidget(details, 1);

        m_picker = new KitPanelFrame(this);
        m_picker->setObjectName(QStringLiteral("kitEditorPicker"));
        auto* pickerColumn = new QVBoxLayout(m_picker);
        pickerColumn->setContentsMargins(dpi(12), dpi(12), dpi(12), dpi(12));
        pickerColumn->setSpacing(dpi(10));
        pickerColumn->addWidget(
            new TextBlock(QStringLiteral("إضافة مواد"), AppText::sans(13).withWeight(800)));
        ModalTextFieldOptions searchOptions;
        searchOptions.hint = QStringLiteral("اسم المادة أو الباركود");
        searchOptions.icon = PosIcon::search;
        // Enter looks the text up as a code or a name, while mere typing only filters the cards.
        searchOptions.onSubmitted = [this](const QString&) { submitSearch(); };
        m_search = new ModalTextField(searchOptions, m_picker);
        m_search->setObjectName(QStringLiteral("kitEditorSearch"));
        QObject::connect(m_search->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        pickerColumn->addWidget(m_search);
        m_results = new QScrollArea(m_picker);
        m_results->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
        m_results->setObjectName(QStringLiteral("kitEditorResults"));
        m_results->setWidgetResizable(true);
        m_results->setFrameShape(QFrame::NoFrame);
        m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* holder = new QWidget;
        m_resultsLayout = new QVBoxLayout(holder);
        m_resultsLayout->setContentsMargins(0, 0, 0, 0);
        m_grid = new CardGrid(holder);
        m_grid->setObjectName(QStringLiteral("kitEditorGrid"));
        m_resultsLayout->addWidget(m_grid);
        m_noResults = new TextBlock(QStringLiteral("لا توجد مادة بهذا الاسم"),
                                    AppText::sans(13).withColor(T::muted), holder);
        m_noResults->setObjectName(QStringLiteral("kitEditorNoResults"));
        m_noResults->setAlign(TextBlock::Align::center);
        m_resultsLayout->addWidget(m_noResults);
        m_resultsLayout->addStretch(1);
        m_results->setWidget(holder);
        pickerColumn->addWidget(m_results, 1);
        m_split->addWidget(m_picker, 1);

        connect(m_view, &KitEditorViewHolder::catalogueChanged, this, [this] { refresh(); });
        connect(m_view, &KitEditorViewHolder::found, this, [this](const QString& productId) {
            // The field is emptied first, so the picker shows the whole catalogue again and the
            // next scan does not append to the last code. A product already in the kit gains
            // quantity through add.
            m_search->edit()->clear();
            add(productId);
        });
        connect(m_view, &StateHolderBase::changed, this, [this] { written(m_view->state()); });
        // The first drawing happens before the footer is handed over, so refresh must not rely on
        // the buttons.
        refresh();
    }

    // Has to be called once the buttons exist, or a write would leave them active. remove is null
    // for a new kit, which has nothing to delete.
    void setFooter(PosModalButton* save, PosModalButton* cancel, PosModalButton* remove) {
        m_save = save;
        m_cancel = cancel;
        m_delete = remove;
    }

    // Checks the form, then hands trimmed values to the holder; the outcome arrives later in
    // written. A failed check only turns on the hints, and nothing is sent.
    void save() {
        if (m_busy)
            return;
        if (!valid()) {
            // From the first failed attempt on, refresh shows what is missing and drops each hint
            // as soon as it is met. Before that an empty form shows no errors.
            m_tried = true;
            refresh();
            return;
        }
        QList<KitLineInput> lines;
        // Lines whose product has left the catalogue are sent as well, so saving does not silently
        // drop them; the user removes them by hand.
        for (const EditLine& line : m_lines)
            lines.append({line.productId, line.qty});
        // A note of blanks only is written as none.
        const QString note = m_note->text().trimmed();
        m_view->save(m_name->text().trimmed(),
                     note.isEmpty() ? std::nullopt : std::optional<QString>(note), m_active, lines);
    }

    void askDelete() {
        const std::optional<Kit>& stored = m_view->kit();
        if (m_busy || !stored)
            return;
        // The body can be gone by the time the question is answered, so the callback goes through
        // a QPointer. It checks busy again too, because a write may have started after the
        // question was asked.
        QPointer<KitEditorBody> self(this);
        PosConfirmOptions options;
        options.subtitle = QStringLiteral("لا يؤثر على الفواتير السابقة ولا على المواد");
        showPosConfirm(this,
                       QStringLiteral("تختفي المجموعة من شاشة البيع ومن هذه القائمة. إن أردت "
                                      "إخفاءها مؤقتاً فاجعلها «موقوفة» بدلاً من الحذف."),
                       QStringLiteral("حذف المجموعة"),
                       QStringLiteral("حذف ") + stored->name + QStringLiteral("؟"), options,
                       [self](std::optional<bool> yes) {
                           if (!self || !yes.value_or(false) || self->m_busy)
                               return;
                           self->m_view->remove();
                       });
    }

    // Does nothing during a write, so the dialog stays open to report how it ended.
    void cancel() {
        if (!m_busy && m_route)
            m_route->dismiss();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool wide = width() >= dpi(700);
        // m_wide starts false, so a first width of 600 would look like no change and leave the
        // side-by-side direction from the constructor; m_placed forces that first pass.
        if (wide != m_wide || !m_placed) {
            m_placed = true;
            m_wide = wide;
            m_split->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
            // The picker's height is fixed and its cards scroll inside, so the number of hits
            // never changes the size of the dialog.
            m_picker->setFixedHeight(dpi(wide ? 560 : 380));
        }
    }

private:
    // Indexes the current catalogue by product id, anew at each call. It is empty while the
    // catalogue loads, and then every line looks gone and valid() is false.
    QHash<QString, CatalogueItem> catalogue() const {
        QHash<QString, CatalogueItem> map;
        for (const CatalogueItem& item : m_view->catalogue())
            map.insert(item.id, item);
        return map;
    }

    // A kit needs a name that is not blank and at least one line still in the catalogue. Lines A
    // (gone) and B (known) pass; A alone does not, though the list is not empty.
    bool valid() const {
        if (m_name->text().trimmed().isEmpty())
            return false;
        const auto items = catalogue();
        for (const EditLine& line : m_lines) {
            if (items.contains(line.productId))
                return true;
        }
        return false;
    }

    // Keeps one line per product: a repeated tap or scan raises the quantity by the rule of
    // kitQtyAfterTap, and only a new product is appended, with quantity 1.
    void add(const QString& productId) {
        for (EditLine& line : m_lines) {
            if (line.productId == productId) {
                line.qty = kitQtyAfterTap(line.qty);
                refresh();
                return;
            }
        }
        m_lines.append({productId, 1, std::nullopt});
        refresh();
    }

    void submitSearch() {
        const QString text = m_search->text().trimmed();
        if (text.isEmpty() || m_busy)
            return;
        // The answer comes back through found, possibly after more typing; without a single
        // product nothing happens and the text stays.
        m_view->resolve(text);
    }

    // A refused write leaves every edit in place and says why; a write that
    // went closes the dialog.
    void written(const KitEditorState& state) {
        // Tested before busy, because a finished write still carries busy as true. Returning here
        // leaves the buttons blocked until the dialog is gone.
        if (state.done) {
            if (m_route)
                m_route->closeWith(*state.done);
            return;
        }
        if (state.busy != m_busy)
            setBusy(state.busy);
        // Starting a write keeps the former error, so the note stays in place without a redraw
        // until the text itself differs.
        if (state.error != m_error) {
            m_error = state.error;
            refresh();
        }
    }

    // An empty function takes a button's action away, and the real one is put back when the write
    // is refused. The save button has a busy look of its own. The pointers are checked because the
    // buttons can be missing or already destroyed.
    void setBusy(bool busy) {
        m_busy = busy;
        if (m_save)
            m_save->setBusy(busy);
        if (m_cancel)
            m_cancel->setAction(busy ? std::function<void()>() : [this] { cancel(); });
        if (m_delete)
            m_delete->setAction(busy ? std::function<void()>() : [this] { askDelete(); });
    }

    // Builds one line of the kit. An empty item means the product is not in the catalogue: the row
    // then shows the stored name struck through, has no stepper and can only be removed.
    QWidget* lineRow(const EditLine& line, const std::optional<CatalogueItem>& item, bool first,
                     int index) {
        auto* row = new KitLineRowFrame(!item.has_value(), !first);
        row->setObjectName(QStringLiteral("kitEditorLine"));
        // One line where the row is wide enough for the name beside the
        // controls, else the controls on a line of their own under it.
        auto* rows = new QVBoxLayout(row);
        rows->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        rows->setSpacing(dpi(6));
        auto* layout = new QHBoxLayout;
        layout->setSpacing(dpi(10));
        rows->addLayout(layout);
        auto* controls = new QWidget(row);
        controls->setObjectName(QStringLiteral("kitEditorLineControls"));
        auto* controlRow = new QHBoxLayout(controls);
        controlRow->setContentsMargins(0, 0, 0, 0);
        controlRow->setSpacing(dpi(10));
        if (item) {
            auto* tile = new KitTile(std::nullopt, item->dosageForm, true);
            layout->addWidget(tile);
        } else {
            layout->addWidget(new Ic(PosIcon::alert, 20, T::noteWarnInk));
        }
        auto* names = new QVBoxLayout;
        names->setSpacing(dpi(2));
        const QString name =
            item ? item->name : line.storedName.value_or(QStringLiteral("مادة غير معروفة"));
        if (item) {
            names->addWidget(new ProductName(name, AppText::sans(13).withWeight(700)));
            QString sub = Iqd::format(item->defaultPriceIqd) + QStringLiteral(" د.ع");
            if (item->stockLevel == StockLevel::out)
                sub = QStringLiteral("⚠ غير متوفر · ") + sub;
            auto* price = new TextBlock(
                sub, AppText::sans(11).withColor(
                         item->stockLevel == StockLevel::out ? T::noteWarnInk : T::muted));
            price->setObjectName(QStringLiteral("kitEditorLinePrice"));
            price->setSingleLine(true);
            // Figures are never cut: the name gives way first.
            price->setMinimumWidth(price->sizeHint().width());
            names->addWidget(price);
        } else {
            auto* struck = new StruckText(name, AppText::sans(13).withColor(T::muted));
            struck->setObjectName(QStringLiteral("kitEditorGoneName"));
            names->addWidget(struck);
            auto* why = new TextBlock(QStringLiteral("⚠ لم تعد في المواد — تُتخطّى عند الإضافة"),
                                      AppText::sans(11).withColor(T::noteWarnInk));
            names->addWidget(why);
        }
        layout->addLayout(names, 1);
        if (item) {
            // The callbacks hold the line's index, which stays right because each change of the
            // list rebuilds all rows. The bounds check covers a late call from a row that is
            // already being replaced.
            auto* plus = kitIconButton(
                PosIcon::plus, QStringLiteral("زيادة"),
                [this, index] {
                    if (index < m_lines.size() && !m_busy) {
                        m_lines[index].qty = kitQtyStepUp(m_lines[index].qty);
                        refresh();
                    }
                },
                QStringLiteral("kitEditorPlus"));
            auto* qty = new TextBlock(QString::number(line.qty), AppText::sans(14).withWeight(800));
            qty->setObjectName(QStringLiteral("kitEditorQty"));
            qty->setAlign(TextBlock::Align::center);
            qty->setMinimumWidth(dpi(34));
            // At quantity 1 the button gets no action, so the stepper cannot reach zero; taking a
            // line out is left to the remove button.
            auto* minus = kitIconButton(
                PosIcon::minus, QStringLiteral("إنقاص"),
                line.qty < 2 ? std::function<void()>() : [this, index] {
                    if (index < m_lines.size() && !m_busy) {
                        m_lines[index].qty = kitQtyStepDown(m_lines[index].qty);
                        refresh();
                    }
                },
                QStringLiteral("kitEditorMinus"));
            controlRow->addWidget(plus);
            controlRow->addWidget(qty);
            controlRow->addWidget(minus);
        }
        // Price times quantity at today's price: 1500 with a quantity of 3 shows 4500. A product
        // that is gone has no price, hence the dash.
        auto* amount = new TextBlock(
            item ? Iqd::format(item->defaultPriceIqd * line.qty) : QStringLiteral("—"),
            AppText::sans(13).withWeight(700));
        amount->setObjectName(QStringLiteral("kitEditorAmount"));
        amount->setSingleLine(true);
        // A common least width keeps the amounts of different rows in line; a longer figure widens
        // its own row rather than being cut.
        amount->setFixedWidth(std::max(dpi(76), amount->sizeHint().width()));
        amount->setAlign(TextBlock::Align::end);
        controlRow->addWidget(amount);
        controlRow->addWidget(kitIconButton(
            PosIcon::close, QStringLiteral("إزالة"),
            [this, index] {
                if (index < m_lines.size() && !m_busy) {
                    m_lines.removeAt(index);
                    refresh();
                }
            },
            QStringLiteral("kitEditorRemove")));
        // The name keeps room for a short name beside the controls.
        const int wide = dpi(10 + 36 + 10 + 100 + 10 + 10) + controls->sizeHint().width();
        // The limit has a fixed part of 10 + 36 + 10 + 100 + 10 + 10 = 176 at scale 1. With
        // controls 220 wide they stand beside the name from a row width of 396 and below it under
        // that.
        new KitEditorLineForm(row, layout, rows, controls, wide);
        return row;
    }

    // Redraws everything that depends on the edits. It reads members and the live catalogue and
    // changes neither, so it can be called after any change; the callers update the members first.
    void refresh() {
        const auto items = catalogue();
        m_linesTitle->setText(QStringLiteral("المواد (") + Iqd::format(m_lines.size()) +
                              QStringLiteral(")"));
        m_name->setError(m_tried && m_name->text().trimmed().isEmpty());

        // Rebuilt parts: the lines, the notes, the projection and the switch.
        while (QLayoutItem* item = m_dynamicLayout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Hidden at once but deleted later: a refresh often starts from a button inside
                // these very rows, and deleting it now would destroy it while its click is still
                // being handled.
                w->hide();
                w->deleteLater();
            }
            // takeAt hands over the layout item, which is separate from its widget and has to be
            // deleted here.
            delete item;
        }
        auto* box = new KitPanelFrame;
        box->setObjectName(QStringLiteral("kitEditorLines"));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(0);
        if (m_lines.isEmpty()) {
            auto* empty = new TextBlock(QStringLiteral("لا مواد بعد"),
                                        AppText::sans(13).withWeight(700).withColor(T::muted));
            empty->setAlign(TextBlock::Align::center);
            auto* how =
                new TextBlock(QStringLiteral("اختر من القائمة المجاورة — كل نقرة تضيف واحدة"),
                              AppText::sans(12).withColor(T::muted));
            how->setAlign(TextBlock::Align::center);
            boxLayout->setContentsMargins(dpi(12), dpi(18), dpi(12), dpi(18));
            boxLayout->setSpacing(dpi(4));
            boxLayout->addWidget(empty);
            boxLayout->addWidget(how);
        } else {
            for (int i = 0; i < m_lines.size(); ++i) {
                // Looked up again at each refresh, so a line turns into a gone one, or back, when
                // the catalogue changes under the open dialog.
                const auto it = items.constFind(m_lines[i].productId);
                boxLayout->addWidget(lineRow(
                    m_lines[i],
                    it == items.constEnd() ? std::nullopt : std::optional<CatalogueItem>(*it),
                    i == 0, i));
            }
        }
        m_dynamicLayout->addWidget(box);

        if (m_tried) {
            QString missing;
            // Only one hint shows at a time, the name before the products.
            if (m_name->text().trimmed().isEmpty())
                missing = QStringLiteral("اكتب اسماً للمجموعة قبل الحفظ.");
            else if (!valid())
                missing = QStringLiteral("أضف مادة واحدة على الأقل من القائمة.");
            if (!missing.isEmpty()) {
                auto* note = new ModalNote(missing, Tone::warn, PosIcon::alert);
                note->setObjectName(QStringLiteral("kitEditorMissing"));
                m_dynamicLayout->addWidget(note);
            }
        }
        // The refusal of the last write stays under the lines through later edits, until the
        // holder reports another state of error.
        if (m_error) {
            auto* note = new ModalNote(*m_error, Tone::danger, PosIcon::alert);
            note->setObjectName(QStringLiteral("kitEditorError"));
            m_dynamicLayout->addWidget(note);
        }

        // Sums only lines still in the catalogue. Two of 1500 and one of 3000 give 6000; a third
        // line that is gone adds nothing but sets someGone, which changes the explanation below
        // the figure.
        std::int64_t price = 0;
        bool someGone = false;
        for (const EditLine& line : m_lines) {
            const auto it = items.constFind(line.productId);
            if (it == items.constEnd())
                someGone = true;
            else
                price += it->defaultPriceIqd * line.qty;
        }
        auto* projection = new KitDashedBox;
        projection->setObjectName(QStringLiteral("kitEditorProjection"));
        auto* projectionColumn = new QVBoxLayout(projection);
        projectionColumn->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        projectionColumn->setSpacing(dpi(4));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(6));
        head->addWidget(new Ic(PosIcon::refresh, 15, T::brand));
        head->addWidget(new TextBlock(QStringLiteral("السعر الحالي للمجموعة"),
                                      AppText::sans(12).withWeight(700).withColor(T::ink2)),
                        1);
        auto* amount = new TextBlock(Iqd::format(price) + QStringLiteral(" د.ع"),
                                     AppText::sans(16).withWeight(800));
        amount->setObjectName(QStringLiteral("kitEditorPrice"));
        head->addWidget(amount);
        projectionColumn->addLayout(head);
        auto* explain = new TextBlock(
            QStringLiteral("مجموع أسعار الكتالوج اليوم") +
                (someGone ? QStringLiteral(" بدون المواد المحذوفة") : QString()) +
                QStringLiteral(". يتغيّر كلما تغيّر سعر مادة، ولا يُستوفى هذا الرقم — الفاتورة "
                               "تُحسب من أسطرها."),
            AppText::sans(11).withColor(T::muted));
        explain->setObjectName(QStringLiteral("kitEditorProjectionText"));
        projectionColumn->addWidget(explain);
        m_dynamicLayout->addWidget(projection);

        auto* toggle =
            new EvToggle(m_active ? QStringLiteral("نشطة") : QStringLiteral("موقوفة"),
                         m_active ? QStringLiteral("تظهر في زر «مجموعات» على شاشة البيع")
                                  : QStringLiteral("مخفية من شاشة البيع — تبقى محفوظة هنا"),
                         m_active, [this](bool value) {
                             // The switch has no block of its own during a write, so the change is
                             // ignored here.
                             if (m_busy)
                                 return;
                             m_active = value;
                             // Queued because refresh replaces the very toggle that is running
                             // this callback. The new value is already stored, so a save before
                             // the redraw still sends it, and with the body as context the call is
                             // dropped if the dialog closes first.
                             QMetaObject::invokeMethod(
                                 this, [this] { refresh(); }, Qt::QueuedConnection);
                         });
        toggle->setObjectName(QStringLiteral("kitEditorActive"));
        m_dynamicLayout->addWidget(evToggles({toggle}));

        refreshPicker(items);
    }

    // Rebuilds the cards for the current search text and marks the products already in the kit.
    void refreshPicker(const QHash<QString, CatalogueItem>& items) {
        const auto all = m_view->catalogue();
        // Lowercased here just as the holder does before its own name search, so filtering and
        // Enter search for the same text. An empty query skips the search and keeps the
        // catalogue's order.
        const QString query = m_search->text().trimmed().toLower();
        const auto found = query.isEmpty() ? all : searchCatalogue(all, query);
        // Quantity by product id, which decides both whether a card is marked as chosen and what
        // its badge says.
        QHash<QString, std::int64_t> chosen;
        for (const EditLine& line : m_lines)
            chosen.insert(line.productId, line.qty);
        QList<QWidget*> cards;
        for (qsizetype i = 0; i < found.size() && i < kShownCards; ++i) {
            const CatalogueItem& item = found[i];
            PickerItem shown;
            shown.id = item.id;
            shown.name = item.name;
            shown.dosageForm = item.dosageForm;
            shown.costIqd = item.defaultPriceIqd;
            shown.onHand = item.qtyOnHand;
            shown.level = item.stockLevel;
            // A pack with a single level has nothing to break down, so it is left out of the card.
            if (item.pack().levels().size() >= 2)
                shown.pack = item.pack();
            // Copied for the callback: item refers into a list that ends with this function, while
            // the card lives on.
            const QString id = item.id;
            auto* card = new PickerCard(
                shown,
                [this, id] {
                    if (!m_busy)
                        add(id);
                },
                chosen.contains(id));
            card->setObjectName(QStringLiteral("kitEditorCard"));
            cards.append(new BadgedCard(card, chosen.contains(id)
                                                  ? std::optional<std::int64_t>(chosen.value(id))
                                                  : std::nullopt));
        }
        Q_UNUSED(items);
        // Either the message or the grid is visible, so an empty grid leaves no gap.
        m_noResults->setVisible(cards.isEmpty());
        m_grid->setVisible(!cards.isEmpty());
        m_grid->setCards(cards);
    }

    KitEditorViewHolder* m_view;
    // Becomes null when the route is destroyed, so a late outcome or cancel finds nothing to
    // close.
    QPointer<OverlayRoute> m_route;
    // The lines in the order they are shown, which is also the order they are saved in.
    QList<EditLine> m_lines;
    // A new kit starts active; a stored one brings its own value.
    bool m_active = true;
    // Copy of the holder's busy flag, tested by the callbacks that would change lines or start a
    // write.
    bool m_busy = false;
    // Set by the first save that fails the check and not reset while the dialog is open.
    bool m_tried = false;
    bool m_wide = false;
    bool m_placed = false;
    std::optional<QString> m_error;
    QBoxLayout* m_split;
    ModalTextField* m_name;
    ModalTextArea* m_note;
    TextBlock* m_linesTitle;
    QWidget* m_dynamic;
    QVBoxLayout* m_dynamicLayout;
    QWidget* m_picker;
    ModalTextField* m_search;
    QScrollArea* m_results;
    QVBoxLayout* m_resultsLayout;
    CardGrid* m_grid;
    TextBlock* m_noResults;
    // The buttons are placed in the footer, outside the body, so their lifetime is not the body's;
    // QPointer turns null if they go first.
    QPointer<PosModalButton> m_save;
    QPointer<PosModalButton> m_cancel;
    QPointer<PosModalButton> m_delete;
};

}  // namespace

// Opens the editor for the given kit, or for a new one when none is given. done receives the
// result of a write that went through, or none when the dialog closes without one. The container
// is held by reference and has to outlive the dialog.
OverlayRoute* showKitEditor(QWidget* context, ProviderContainer& container, std::optional<Kit> kit,
                            std::function<void(std::optional<KitEditResult>)> done) {
    return showPosModal<KitEditResult>(
        context,
        [&container, kit](OverlayRoute& route) -> QWidget* {
            auto* body = new KitEditorBody(container, kit, route);
            QList<QWidget*> buttons;
            PosModalButton* remove = nullptr;
            // The delete button exists only for a stored kit and comes first in the footer.
            if (kit) {
                remove = new PosModalButton(
                    QStringLiteral("حذف المجموعة"), [body] { body->askDelete(); }, Tone::danger,
                    PosIcon::trash);
                remove->setObjectName(QStringLiteral("kitEditorDelete"));
                buttons.append(remove);
            }
            auto* cancel = new PosModalButton(
                QStringLiteral("إلغاء"), [body] { body->cancel(); }, Tone::plain);
            cancel->setObjectName(QStringLiteral("kitEditorCancel"));
            auto* save = new PosModalButton(
                kit ? QStringLiteral("حفظ التعديلات") : QStringLiteral("إنشاء المجموعة"),
                [body] { body->save(); }, Tone::accent, PosIcon::check);
            save->setObjectName(QStringLiteral("kitEditorSave"));
            buttons.append(cancel);
            buttons.append(save);
            // Handed over before the modal is returned, so the body has its buttons before a user
            // can start a write.
            body->setFooter(save, cancel, remove);
            PosModalOptions options;
            options.size = PosModalSize::lg;
            options.subtitle =
                QStringLiteral("مواد تُضاف للسلة معاً — كل سطر يُسعَّر ويُفحص كمادة عادية عند البيع");
            auto* modal = new PosModal(
                kit ? QStringLiteral("تعديل المجموعة") : QStringLiteral("مجموعة جديدة"),
                PosIcon::kit, {body}, new PosModalFooter(buttons), options);
            modal->setObjectName(QStringLiteral("kitEditorModal"));
            return modal;
        },
        std::move(done));
}

}  // namespace velora
