/*
 * Shows the dialog that corrects a saved purchase: its number, its supplier, and the number and
 * expiry of each batch. Both showPurchaseEdit() forms open a modal route around one widget, which
 * owns the view holder. Edits go from the fields to the holder, and its changed signal leads to
 * present(), which compares the new view with what is on screen and touches only what differs.
 * When the kind of body changes (loading, missing, editing), build() replaces the whole modal
 * instead. Once the view carries a closing value, the route closes with it and the caller learns
 * whether something was saved.
 */
#include "features/purchasing/presentation/purchase_edit_dialog.h"

#include "domain/purchasing/expiry_month.h"
#include "features/purchasing/application/purchase_edit_view.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_section.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/picker/date_picker.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// The body is a table from this width (logical pixels), else two lines a batch.
constexpr int kTableWidth = 600;
// The footer's count shares the buttons' row from this width.
constexpr int kFooterRowWidth = 480;
// The columns of the table: name, quantity, number, expiry.
constexpr int kColumnStretch[4] = {5, 2, 3, 3};

// Spares the block a new measuring and painting when the text is the same, which matters because
// present() runs on keystrokes.
void setTextIfChanged(TextBlock* block, const QString& text) {
    if (block->text() != text)
        block->setText(text);
}

// "كان " and the value it had, struck through in the danger colour.
class PurchaseEditWas : public QWidget {
public:
    // `mono` is for number-like values, which are also forced left to right; names use the sans
    // font and keep their own direction. Hidden until show() gets a value.
    PurchaseEditWas(const QString& name, bool mono) : m_mono(mono) {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(4));
        row->addWidget(new TextBlock(
            QStringLiteral("كان"), AppText::sans(12).withColor(Roles::quiet.base).withWeight(600)));
        m_value = new TextBlock(QString(), (mono ? AppText::mono(12.5) : AppText::sans(12.5))
                                               .withColor(Roles::danger.base)
                                               .withWeight(mono ? 600 : 800)
                                               .withStrikeThrough());
        m_value->setObjectName(name + QStringLiteral("Value"));
        m_value->setSingleLine(true);
        m_value->setLtr(mono);
        row->addWidget(m_value);
        // Never wider than its content, so the field beside it gets the rest of the row.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        hide();
    }

    // Takes the place of QWidget::show() in this class, so visibility goes through setVisible().
    // Without a value the old text stays in the hidden block.
    void show(const std::optional<QString>& value) {
        if (value)
            setTextIfChanged(m_value, *value);
        // True when the widget is in the wrong state: hidden with a value, or shown without one.
        // isHidden() tells its own flag, whereas isVisible() would also be false while a parent is
        // not yet on screen.
        if (isHidden() == value.has_value())
            setVisible(value.has_value());
    }

private:
    TextBlock* m_value;
    bool m_mono;
};

// A field's message: the alert icon and the text in the danger colour.
class PurchaseEditError : public QWidget {
public:
    explicit PurchaseEditError(const QString& name) {
        setObjectName(name);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, dpi(2), 0, 0);
        row->setSpacing(dpi(5));
        row->addWidget(new Ic(PosIcon::alert, 13, Roles::danger.base), 0, Qt::AlignTop);
        m_text = new TextBlock(QString(),
                               AppText::sans(11.5).withColor(Roles::danger.base).withWeight(700));
        m_text->setObjectName(name + QStringLiteral("Text"));
        row->addWidget(m_text, 1);
        hide();
    }

    // An empty text hides the message and leaves the last one in the block, so read it through
    // text() and not from the block.
    void show(const QString& text) {
        if (!text.isEmpty())
            setTextIfChanged(m_text, text);
        if (isHidden() != text.isEmpty())
            setVisible(!text.isEmpty());
    }
    // isVisibleTo() ignores whether the dialog itself is on screen, so a message that is set
    // counts before the first show too. A hidden one gives an empty text instead of the stale one.
    QString text() const { return isVisibleTo(parentWidget()) ? m_text->text() : QString(); }

private:
    TextBlock* m_text;
};

// Shared look of the invoice number and the batch numbers: fixed-width letters, left to right even
// in a right-to-left dialog. The caller's layout gives the field its parent.
ModalTextField* purchaseEditField(const QString& name, const QString& hint) {
    ModalTextFieldOptions options;
    options.hint = hint;
    options.mono = true;
    options.ltr = true;
    auto* field = new ModalTextField(options);
    field->setObjectName(name);
    return field;
}

// One batch: its name and stored facts, its quantity, its number field and
// its expiry box, then its message. A table line from 600 wide, else two
// lines (name and quantity; number and expiry).
class PurchaseEditLotRow : public QWidget {
public:
    // `number` and `expiry` are the texts as typed so far, taken from the holder's input, while
    // `lot` brings the stored facts and marks. Name, stored line and quantity are set here once
    // and are not touched by present().
    PurchaseEditLotRow(const PurchaseEditLotView& lot, const QString& number, const QString& expiry,
                       PurchaseEditViewHolder* holder)
        : m_batchId(lot.batchId) {
        setObjectName(QStringLiteral("purchaseEditLot"));
        setProperty("batchId", lot.batchId);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, dpi(8), 0, dpi(8));
        column->setSpacing(dpi(4));
        m_grid = new QGridLayout;
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(dpi(10));
        m_grid->setVerticalSpacing(dpi(6));
        column->addLayout(m_grid);

        m_nameBox = new QWidget;
        auto* names = new QVBoxLayout(m_nameBox);
        names->setContentsMargins(0, 0, 0, 0);
        names->setSpacing(dpi(2));
        auto* name =
            new TextBlock(lot.name, AppText::sans(13).withColor(Roles::ink.base).withWeight(700));
        name->setMaxLines(2);
        name->setObjectName(QStringLiteral("purchaseEditLotName"));
        names->addWidget(name);
        auto* stored = new TextBlock(lot.stored, AppText::mono(11).withColor(Roles::quiet.base));
        stored->setLtr(true);
        stored->setSingleLine(true);
        stored->setObjectName(QStringLiteral("purchaseEditLotStored"));
        names->addWidget(stored);

        m_quantity = new TextBlock(lot.quantity,
                                   AppText::mono(12.5).withColor(Roles::ink.base).withWeight(600));
        m_quantity->setObjectName(QStringLiteral("purchaseEditLotQty"));
        m_quantity->setSingleLine(true);

        m_number = purchaseEditField(QStringLiteral("purchaseEditLotNumber"), lot.numberHint);
        // Set before the connection below, so that the first text is not reported as an edit.
        m_number->setText(number);
        QObject::connect(
            m_number->edit(), &QLineEdit::textChanged, this,
            [this, holder](const QString& t) { holder->setBatchNumber(m_batchId, t); });

        ModalTextFieldOptions options;
        options.hint = QStringLiteral("MM/YYYY");
        options.mono = true;
        options.ltr = true;
        options.keyboardType = Qt::ImhDate;
        options.icon = PosIcon::calendar;
        // The same path as F4 in the box, so mouse and keyboard open one picker.
        options.onIconTap = [this] { pickMonth(); };
        m_expiry = new ModalTextField(options);
        m_expiry->setObjectName(QStringLiteral("purchaseEditLotExpiry"));
        m_expiry->setText(expiry);
        m_expiry->setToolTip(QStringLiteral("F4 يفتح التقويم"));
        // Keeps the icon out of the focus, so that Tab goes on to the next field instead of
        // stopping at each calendar. The keyboard has F4 for it.
        if (auto* icon = m_expiry->findChild<QWidget*>(QStringLiteral("modalTextFieldIcon")))
            icon->setFocusPolicy(Qt::NoFocus);
        // The filter sits on the inner line edit, because that is the widget that receives the
        // keys.
        m_expiry->edit()->installEventFilter(this);
        QObject::connect(m_expiry->edit(), &QLineEdit::textChanged, this,
                         [this, holder](const QString& t) { holder->setExpiry(m_batchId, t); });
        // The connections above captured the parameter; this member is for pickMonth().
        m_holder = holder;

        m_error = new PurchaseEditError(QStringLiteral("purchaseEditLotError"));
        column->addWidget(m_error);
        // The grid is empty until a first place(). Wide is a starting guess, which the list's
        // resizeEvent() corrects once the real width is known.
        place(true);
        present(lot);
    }

    const QString& batchId() const { return m_batchId; }
    ModalTextField* numberField() const { return m_number; }
    ModalTextField* expiryField() const { return m_expiry; }

    // Moves the same four widgets between the two arrangements, so their text survives a resize.
    // m_placed lets the very first call through: m_wide starts as true and would otherwise match
    // it.
    void place(bool wide) {
        if (m_placed && m_wide == wide)
            return;
        m_placed = true;
        m_wide = wide;
        // removeWidget() takes a widget out of the grid but not away from its parent, so nothing
        // is destroyed or shown as a window between the two steps.
        for (QWidget* w : {m_nameBox, static_cast<QWidget*>(m_quantity),
                           static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_expiry)})
            m_grid->removeWidget(w);
        // Without this reset columns 2 and 3 would keep their stretch of 3 each in the narrow form
        // and claim width while empty.
        for (int c = 0; c < 4; ++c)
            m_grid->setColumnStretch(c, 0);
        if (wide) {
            m_grid->addWidget(m_nameBox, 0, 0);
            m_grid->addWidget(m_quantity, 0, 1);
            m_grid->addWidget(m_number, 0, 2);
            m_grid->addWidget(m_expiry, 0, 3);
            for (int c = 0; c < 4; ++c)
                m_grid->setColumnStretch(c, kColumnStretch[c]);
        } else {
            m_grid->addWidget(m_nameBox, 0, 0);
            // Held to the top, so that the quantity stays level with the name's first line when
            // the name box is taller.
            m_grid->addWidget(m_quantity, 0, 1, Qt::AlignLeading | Qt::AlignTop);
            m_grid->addWidget(m_number, 1, 0);
            m_grid->addWidget(m_expiry, 1, 1);
            m_grid->setColumnStretch(0, 1);
            m_grid->setColumnStretch(1, 1);
        }
    }

    // The call from the constructor comes before the row has a parent, so it leaves the visibility
    // alone. build() empties m_shownLots, so the modal's next present() visits the rows again, by
    // then inside the list, and hides those not listed.
    void present(const PurchaseEditLotView& lot) {
        // Never shown before it has its place: a parentless widget shown
        // becomes a window of its own and takes the activation.
        if (parentWidget() && isHidden() == lot.listed)
            setVisible(lot.listed);
        // Marks are set only when they turn, so that a keystroke does not restyle a field that
        // stays as it was.
        if (m_number->isError() != lot.numberMarked)
            m_number->setError(lot.numberMarked);
        if (m_expiry->isError() != lot.expiryMarked)
            m_expiry->setError(lot.expiryMarked);
        m_error->show(lot.message);
    }

protected:
    // F4 or Alt+Down in the expiry box opens the month picker. The key is used up, so the line
    // edit does not see it as well.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_expiry->edit() && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_F4 ||
                (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier)) {
                pickMonth();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The answer comes later, when a rebuild may have destroyed this row. The callback therefore
    // holds guarded pointers and a copy of the batch id, and never `this`.
    void pickMonth() {
        QPointer<PurchaseEditViewHolder> holder(m_holder);
        QPointer<ModalTextField> field(m_expiry);
        const QString id = m_batchId;
        showPosMonthPicker(this, anchorRectOf(m_expiry), parseExpiryMonth(m_expiry->text()),
                           [holder, field, id](std::optional<QDate> month) {
                               // No month means that the picker was closed without a choice, and
                               // the typed text then stays.
                               if (!month || !holder || !field)
                                   return;
                               // The holder goes first: it turns the month into its text form,
                               // which the box then copies. Setting the field from another source
                               // could make the box differ from what is saved.
                               holder->pickExpiry(id, *month);
                               field->setText(holder->input().expiries.value(id));
                               // The picker took the focus; giving it back lets the user go on
                               // with Tab from the same batch.
                               field->edit()->setFocus(Qt::OtherFocusReason);
                           });
    }

    QString m_batchId;
    PurchaseEditViewHolder* m_holder = nullptr;
    QGridLayout* m_grid;
    QWidget* m_nameBox;
    TextBlock* m_quantity;
    ModalTextField* m_number;
    ModalTextField* m_expiry;
    PurchaseEditError* m_error;
    bool m_wide = true;
    bool m_placed = false;
};

// The batches, with the table head over them while the body is wide.
class PurchaseEditLots : public QWidget {
public:
    // The head repeats the grid of the rows, with the same spacing of 10 and the same stretches,
    // so that titles stand over their columns. A change to one grid must be made in the other.
    PurchaseEditLots() {
        setObjectName(QStringLiteral("purchaseEditLots"));
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(0);
        m_head = new QWidget;
        m_head->setObjectName(QStringLiteral("purchaseEditHead"));
        auto* head = new QGridLayout(m_head);
        head->setContentsMargins(0, dpi(4), 0, dpi(4));
        head->setHorizontalSpacing(dpi(10));
        const QStringList titles{QStringLiteral("المادة"), QStringLiteral("الكمية"),
                                 QStringLiteral("رقم الوجبة"), QStringLiteral("الصلاحية")};
        for (int c = 0; c < 4; ++c) {
            head->addWidget(
                new TextBlock(titles[c],
                              AppText::sans(11).withColor(Roles::quiet.base).withWeight(700)),
                0, c);
            // The stretches add up to 13. At 600 wide, less three gaps of 10, the 570 left split
            // into about 219, 88, 132 and 132, as long as no column's content needs more.
            head->setColumnStretch(c, kColumnStretch[c]);
        }
        m_column->addWidget(m_head);
    }

    // The order of the calls is kept and matters: present() pairs row and batch by index.
    void add(PurchaseEditLotRow* row) {
        m_rows.append(row);
        m_column->addWidget(row);
    }
    const QList<PurchaseEditLotRow*>& rows() const { return m_rows; }

protected:
    // Decides once for head and rows, so that they cannot disagree about the form. Rows start out
    // wide, so a narrow dialog depends on this event coming after they were added.
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        const bool wide = width() >= dp(kTableWidth);
        m_head->setVisible(wide);
        // as_const keeps the loop from detaching the shared list. place() returns at once when the
        // form has not changed, so resizing within one form costs little.
        for (PurchaseEditLotRow* row : std::as_const(m_rows))
            row->place(wide);
    }

private:
    QVBoxLayout* m_column;
    QWidget* m_head;
    QList<PurchaseEditLotRow*> m_rows;
};

// The footer's content: the count of changes and the two buttons, on one row
// from 480 wide, else the count above the buttons with save taking the rest.
class PurchaseEditFooter : public QWidget {
public:
    // Takes over the three widgets by becoming their parent, but keeps no layout: place() sets
    // their geometry by hand.
    PurchaseEditFooter(TextBlock* count, PosModalButton* cancel, PosModalButton* save)
        : m_count(count), m_cancel(cancel), m_save(save) {
        setObjectName(QStringLiteral("purchaseEditFooter"));
        for (QWidget* w : {static_cast<QWidget*>(count), static_cast<QWidget*>(cancel),
                           static_cast<QWidget*>(save)})
            w->setParent(this);
        // Layouts ask for a height by width only when the policy says so; without the flag the
        // two-line form would be given too little height.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    // Must agree with place(): one row is as high as the taller of buttons and count, two rows are
    // the count, a gap of 10 and the buttons. If only one of them is changed, the content is
    // clipped or leaves a gap.
    int heightForWidth(int width) const override {
        const int buttons = std::max(m_cancel->sizeHint().height(), m_save->sizeHint().height());
        if (oneRow(width))
            return std::max(buttons, m_count->heightForWidth(countWidth(width)));
        return m_count->heightForWidth(width) + dpi(10) + buttons;
    }
    // Answers for a nominal width, since the true height depends on the width the layout gives
    // later.
    QSize sizeHint() const override { return {dpi(520), heightForWidth(dpi(520))}; }
    QSize minimumSizeHint() const override { return {dpi(240), heightForWidth(dpi(240))}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // The width passed in is the content's, so the 36 of margins is added before comparing. At a
    // scale of 1 the row form begins at 444: 444 + 36 = 480, while 443 gives two lines.
    bool oneRow(int width) const {
        // The footer's own width, with its margins.
        return width + dpi(36) >= dp(kFooterRowWidth);
    }
    // What the two buttons leave over, less 9 between them and 9 before the count. With buttons of
    // 130 and 90 in 520 that is 520 - 220 - 18 = 282. The floor of 60 keeps the width usable when
    // the buttons take nearly everything.
    int countWidth(int width) const {
        return std::max(
            dpi(60), width - m_cancel->sizeHint().width() - m_save->sizeHint().width() - dpi(18));
    }
    // Positions are thought of from the reading start, and `at` mirrors them for right to left. In
    // 500 of width, a button at 0 and 130 wide then lands at 500 - 0 - 130 = 370.
    void place() {
        const int w = width();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        auto at = [&](QWidget* widget, int x, int y, int width, int height) {
            widget->setGeometry(rtl ? w - x - width : x, y, width, height);
        };
        const int buttons = std::max(m_cancel->sizeHint().height(), m_save->sizeHint().height());
        const int cancelWidth = m_cancel->sizeHint().width();
        if (oneRow(w)) {
            // Start edge: save, then cancel; the count at the far end.
            const int saveWidth = m_save->sizeHint().width();
            // Count and buttons are each centred in the height, since the count may wrap and
            // become taller than the buttons.
            const int h = height();
            at(m_save, 0, (h - buttons) / 2, saveWidth, buttons);
            at(m_cancel, saveWidth + dpi(9), (h - buttons) / 2, cancelWidth, buttons);
            const int cw = countWidth(w);
            const int ch = m_count->heightForWidth(cw);
            at(m_count, w - cw, (h - ch) / 2, cw, ch);
        } else {
            const int ch = m_count->heightForWidth(w);
            at(m_count, 0, 0, w, ch);
            const int y = ch + dpi(10);
            // Cancel keeps its natural width at the far end, and save fills the rest up to a gap
            // of 9.
            at(m_cancel, w - cancelWidth, y, cancelWidth, buttons);
            at(m_save, 0, y, w - cancelWidth - dpi(9), buttons);
        }
    }

    TextBlock* m_count;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// The dialog's page. It outlives the modal inside it: build() may throw the modal away and make
// another, while holder, route and typed input stay.
class PurchaseEditModal : public QWidget {
public:
    PurchaseEditModal(ProviderContainer& container, OverlayRoute& route,
                      const PostingContext& posting, const QString& invoiceId)
        : m_route(&route) {
        setObjectName(QStringLiteral("purchaseEditPage"));
        // Created before the calls below, since the guard, the connection and build() all read its
        // state.
        m_holder = new PurchaseEditViewHolder(container, posting, invoiceId, this);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // Refuses to close while a save is running, so that the dialog does not vanish before the
        // outcome is known.
        route.addCloseGuard(this, [this] { return !m_holder->state().saving; });
        connect(m_holder, &StateHolderBase::changed, this, [this] { present(); });
        build();
    }

private:
    const PurchaseEditView& view() const { return m_holder->state(); }

    // Makes a complete modal for the current body. Order matters: forget the old widgets, create
    // the new ones, then call present() to fill in what changes later.
    void build() {
        const PurchaseEditView& v = view();
        // Recorded first, so that the present() at the end finds the body it expects and does not
        // schedule another build.
        m_builtBody = v.body;
        // Deleted by the event loop and not on the spot, so that a signal or event still being
        // handled inside the old modal can finish.
        if (m_modal)
            m_modal->deleteLater();
        // These widgets die with the old modal. Null also means "not part of this body", and
        // present() relies on that to skip fields which a loading or missing body does not have.
        m_number = nullptr;
        m_numberWas = nullptr;
        m_numberError = nullptr;
        m_supplierBox = nullptr;
        m_supplier = nullptr;
        m_supplierWas = nullptr;
        m_supplierNote = nullptr;
        m_lots = nullptr;
        m_noMatch = nullptr;
        m_error = nullptr;
        // The new widgets have shown nothing yet. With old values left here, present() would take
        // an unchanged error or batch for already shown and leave it out.
        m_shownError.clear();
        m_shownChoices.clear();
        m_shownLots.clear();

        QList<QWidget*> body;
        switch (v.body) {
            case PurchaseEditView::Body::loading: {
                auto* spinner = new QWidget;
                spinner->setObjectName(QStringLiteral("purchaseEditLoading"));
                auto* row = new QVBoxLayout(spinner);
                row->addWidget(new PosSpinner(Roles::accent.base, 2.4, 22), 0, Qt::AlignHCenter);
                body.append(spinner);
                break;
            }
            case PurchaseEditView::Body::missing: {
                auto* gone =
                    new TextBlock(QStringLiteral("لم تعد هذه القائمة موجودة"),
                                  AppText::sans(13.5).withColor(Roles::quiet.base).withWeight(600));
                gone->setObjectName(QStringLiteral("purchaseEditMissing"));
                gone->setAlign(TextBlock::Align::center);
                body.append(gone);
                break;
            }
            case PurchaseEditView::Body::editing:
                body = editingBody(v);
                break;
        }

        m_count = new TextBlock(v.countText,
                                AppText::sans(12.5).withColor(Roles::quiet.base).withWeight(600));
        m_count->setObjectName(QStringLiteral("purchaseEditCount"));
        // Both buttons start without an action; present() gives them one when the view allows it.
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("purchaseEditCancel"));
        m_cancel->setTip(QStringLiteral("إلغاء (Esc)"));
        m_save = new PosModalButton(v.saveLabel, {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("purchaseEditSave"));
        m_save->setTip(QStringLiteral("حفظ التعديلات (Enter)"));
        m_save->setDefault(true);
        // Unset differs from both true and false, so the next present() is sure to set the actions
        // of the new buttons.
        m_cancelShown.reset();
        m_saveShown.reset();
        auto* footer = new PosModalFooter({}, new PurchaseEditFooter(m_count, m_cancel, m_save));
        // The footer gets no buttons of its own, since PurchaseEditFooter carries them; its empty
        // button area is hidden so that it takes no room.
        if (auto* wrap = footer->findChild<QWidget*>(QStringLiteral("posModalFooterButtons")))
            wrap->hide();

        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.size = PosModalSize::lg;
        options.tone = Tone::accent;
        m_modal = new PosModal(QStringLiteral("تعديل قائمة الشراء"), PosIcon::edit, body, footer,
                               options, this);
        m_modal->setObjectName(QStringLiteral("purchaseEditModal"));
        m_layout->addWidget(m_modal);
        // Shown now, so that the first field can take the focus at once.
        if (isVisible())
            m_modal->show();
        // Fills in marks, messages, the supplier select and the button actions, none of which the
        // building above has set.
        present();
        if (m_number) {
            // The form came after the dialog opened: the focus moves in now.
            m_number->edit()->setProperty("velora_autofocus", true);
            // Guarded, because the route may be closed before the timer fires.
            QPointer<OverlayRoute> route(m_route);
            // Waits for the next turn of the event loop, when the new modal is in place. With
            // `this` as context the call is dropped if the page is destroyed first.
            QTimer::singleShot(0, this, [route] {
                if (route)
                    route->focusFirst();
            });
        }
    }

    // Creates the form and also sets the member pointers that present() works with, so it must run
    // after build() has cleared them. Texts come from the holder's input and not from the view, so
    // a rebuilt form shows what was typed and not the stored values.
    QList<QWidget*> editingBody(const PurchaseEditView& v) {
        const PurchaseEditInput& in = m_holder->input();
        QList<QWidget*> body;
        auto* errorBox = new QWidget;
        // Empty at first; present() puts the error note into this layout when there is one.
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);
        body.append(errorBox);

        body.append(new ModalSection(QStringLiteral("رقم القائمة"), true));
        auto* numberBox = new QWidget;
        auto* numberColumn = new QVBoxLayout(numberBox);
        numberColumn->setContentsMargins(0, 0, 0, 0);
        numberColumn->setSpacing(dpi(4));
        auto* numberRow = new QHBoxLayout;
        numberRow->setSpacing(dpi(10));
        m_number = purchaseEditField(QStringLiteral("purchaseEditNumber"),
                                     QStringLiteral("رقم قائمة المذخر"));
        // Filled before the connection further down, so that the stored number does not count as
        // an edit.
        m_number->setText(in.number);
        numberRow->addWidget(m_number, 1);
        m_numberWas = new PurchaseEditWas(QStringLiteral("purchaseEditNumberWas"), true);
        numberRow->addWidget(m_numberWas);
        numberColumn->addLayout(numberRow);
        m_numberError = new PurchaseEditError(QStringLiteral("purchaseEditNumberError"));
        numberColumn->addWidget(m_numberError);
        body.append(numberBox);
        connect(m_number->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_holder->setNumber(t); });

        // Read only while building. If the flag changed later with the same body, the section
        // would neither appear nor go until the next build.
        if (v.supplierShown) {
            body.append(new ModalSection(QStringLiteral("المذخر")));
            auto* box = new QWidget;
            auto* column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(dpi(6));
            auto* row = new QHBoxLayout;
            row->setSpacing(dpi(10));
            // Left empty here. presentSupplier() puts the select in, because it has to replace
            // that widget whenever the choices change.
            m_supplierBox = new QHBoxLayout;
            m_supplierBox->setContentsMargins(0, 0, 0, 0);
            row->addLayout(m_supplierBox, 1);
            m_supplierWas = new PurchaseEditWas(QStringLiteral("purchaseEditSupplierWas"), false);
            row->addWidget(m_supplierWas);
            column->addLayout(row);
            m_supplierNote = new QWidget;
            m_supplierNote->setObjectName(QStringLiteral("purchaseEditSupplierNote"));
            auto* note = new QHBoxLayout(m_supplierNote);
            note->setContentsMargins(0, 0, 0, 0);
            note->setSpacing(dpi(6));
            m_supplierNoteIcon = new Ic(PosIcon::wallet, 14, Roles::quiet.base);
            note->addWidget(m_supplierNoteIcon, 0, Qt::AlignTop);
            m_supplierNoteText = new TextBlock(
                QString(), AppText::sans(12).withColor(Roles::quiet.base).withWeight(600));
            m_supplierNoteText->setObjectName(QStringLiteral("purchaseEditSupplierNoteText"));
            note->addWidget(m_supplierNoteText, 1);
            m_supplierNote->hide();
            column->addWidget(m_supplierNote);
            body.append(box);
        }

        body.append(new ModalSection(v.lotsTitle));
        // Like the title above it, decided once per build. A search does not remove rows: the
        // holder marks batches as listed or not, and present() hides the rest.
        if (v.searchShown) {
            ModalTextFieldOptions search;
            search.hint = QStringLiteral("ابحث باسم المادة أو رقم الوجبة…");
            search.icon = PosIcon::search;
            auto* field = new ModalTextField(search);
            field->setObjectName(QStringLiteral("purchaseEditSearch"));
            field->setText(in.search);
            connect(field->edit(), &QLineEdit::textChanged, this,
                    [this](const QString& t) { m_holder->setSearch(t); });
            body.append(field);
        }
        m_lots = new PurchaseEditLots;
        // A row for each batch, listed or not, in the order of v.lots. Later updates go by index,
        // so a view must keep this order for as long as the body stays.
        for (const PurchaseEditLotView& lot : v.lots) {
            m_lots->add(new PurchaseEditLotRow(lot, in.batchNumbers.value(lot.batchId),
                                               in.expiries.value(lot.batchId), m_holder));
        }
        body.append(m_lots);
        m_noMatch = new TextBlock(QStringLiteral("لا توجد مادة بهذا الاسم"),
                                  AppText::sans(12.5).withColor(Roles::quiet.base).withWeight(600));
        m_noMatch->setObjectName(QStringLiteral("purchaseEditNoMatch"));
        m_noMatch->setAlign(TextBlock::Align::center);
        m_noMatch->hide();
        body.append(m_noMatch);
        auto* info = new ModalNote(
            QStringLiteral("الصلاحية ورقم الوجبة ورقم القائمة لا تغيّر الكميات ولا المبالغ، "
                           "وتغيير المذخر ينقل الدين فقط. كل تغيير يُحفظ في سجل القائمة: من "
                           "غيّره، ومن أي قيمة إلى أي قيمة، ومتى."),
            Tone::accent, PosIcon::alert);
        info->setObjectName(QStringLiteral("purchaseEditInfo"));
        body.append(info);
        return body;
    }

    // Keeps the select in step with the view. It is replaced when the choices or its enabled state
    // change, both of which are fixed at construction here; a different chosen supplier alone only
    // sets the value.
    void presentSupplier(const PurchaseEditView& v) {
        // No box means that the form was built without the supplier section, and the other
        // supplier widgets are then missing too.
        if (!m_supplierBox)
            return;
        if (!m_supplier || m_shownChoices != v.supplierChoices ||
            m_supplier->isEnabledSelect() != v.pickerEnabled) {
            m_shownChoices = v.supplierChoices;
            PageSelectItems items;
            // The id is the value and the name the label, so two suppliers with the same name
            // remain apart.
            for (const auto& [id, name] : v.supplierChoices)
                items.append({QVariant(id), name});
            // Asked before the old select is hidden, since hiding takes its focus away.
            const bool focused = m_supplier && m_supplier->hasFocus();
            if (m_supplier) {
                m_supplierBox->removeWidget(m_supplier);
                // deleteLater() leaves the old select alive until the event loop runs; hidden, it
                // cannot show beside the new one in the meantime. Deleting it at once would be
                // unsafe, as this can run inside its own choice callback, by way of
                // chooseSupplier() and the changed signal.
                m_supplier->hide();
                m_supplier->deleteLater();
            }
            m_supplier = new PageSelect(
                QVariant(v.chosenSupplier), items,
                [this](const QVariant& id) { m_holder->chooseSupplier(id.toString()); }, QString(),
                v.pickerEnabled);
            m_supplier->setObjectName(QStringLiteral("purchaseEditSupplier"));
            m_supplierBox->addWidget(m_supplier, 1);
            // A widget made late goes to the end of the Tab chain. This puts it back right after
            // the invoice number.
            if (m_number)
                QWidget::setTabOrder(m_number->edit(), m_supplier);
            if (focused)
                m_supplier->setFocus(Qt::OtherFocusReason);
        } else if (m_supplier->value().toString() != v.chosenSupplier) {
            m_supplier->setValue(QVariant(v.chosenSupplier));
        }
        m_supplierWas->show(v.supplierWas);
        m_supplierNote->setVisible(!v.supplierNote.isEmpty());
        if (!v.supplierNote.isEmpty()) {
            setTextIfChanged(m_supplierNoteText, v.supplierNote);
            // A locked supplier gets the alert icon and quiet text; otherwise the note has the
            // wallet icon and normal ink.
            m_supplierNoteIcon->setIcon(v.supplierNoteIsLock ? PosIcon::alert : PosIcon::wallet);
            m_supplierNoteText->setStyle(
                AppText::sans(12)
                    .withColor(v.supplierNoteIsLock ? Roles::quiet.base : Roles::ink.base)
                    .withWeight(600));
        }
    }

    // Brings the screen in line with the view after each change. It checks in this order: closing,
    // another kind of body, then the single widgets. The first two return early, because the
    // widgets below would belong to a dialog that is going or to the wrong body.
    void present() {
        const PurchaseEditView& v = view();
        if (v.closedWith) {
            // The route is a guarded pointer, because a save can finish after the route is gone.
            if (m_route)
                m_route->closeWith(*v.closedWith);
            return;
        }
        if (v.body != m_builtBody) {
            // Put off to the next turn of the event loop, since this may run inside a signal from
            // a widget that build() would replace.
            QTimer::singleShot(0, this, [this] {
                // Several changes can queue several of these calls. The first one builds, and the
                // others find the body already right and do nothing.
                if (view().body != m_builtBody)
                    build();
            });
            return;
        }
        // The note is made anew by showNoteIn(), so this happens only when the text differs from
        // the one last shown. An empty text goes through as well, to replace an earlier error.
        if (m_error && v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("purchaseEditError"), v.error, Tone::danger);
        }
        if (m_number) {
            if (m_number->isError() != v.numberMarked)
                m_number->setError(v.numberMarked);
            m_numberWas->show(v.numberWas);
            m_numberError->show(v.numberError);
        }
        presentSupplier(v);
        // A quick test first: lists that still share one buffer are equal, so a change elsewhere
        // in the view skips the loop. Assigning m_shownLots at the end is what makes the two
        // share.
        if (m_lots && !m_shownLots.isSharedWith(v.lots)) {
            // Only the rows that changed since they were last shown: a
            // keystroke changes one batch, or none of them.
            const QList<PurchaseEditLotRow*>& rows = m_lots->rows();
            // Bounded by both lists, so a view with fewer batches than rows is not read past its
            // end.
            for (int i = 0; i < rows.size() && i < v.lots.size(); ++i) {
                // With 40 batches and a keystroke in the third, only index 2 differs and one row
                // is updated. Just after a build m_shownLots is empty, so the first test fails and
                // each row is shown.
                if (i < m_shownLots.size() && m_shownLots[i] == v.lots[i])
                    continue;
                rows[i]->present(v.lots[i]);
            }
            m_shownLots = v.lots;
        }
        // Equal means wrong here: hidden although nothing matches, or shown although something
        // does.
        if (m_noMatch && m_noMatch->isHidden() == v.noMatch)
            m_noMatch->setVisible(v.noMatch);
        setTextIfChanged(m_count, v.countText);
        // A button given its action again is measured and painted again:
        // only when it turns on or off, not on every keystroke.
        if (m_cancelShown != v.cancelEnabled) {
            m_cancelShown = v.cancelEnabled;
            m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] {
                // Closes with false, which the caller reads as nothing saved.
                if (m_route)
                    m_route->closeWith(false);
            })
                                                : std::function<void()>());
        }
        m_save->setBusy(v.saving);
        // A new label lays the footer out again: only when it changes.
        if (m_save->label() != v.saveLabel)
            m_save->setLabel(v.saveLabel);
        if (m_saveShown != v.saveEnabled) {
            m_saveShown = v.saveEnabled;
            // An empty function turns the button off. The result of save() is not used here; it
            // comes back as a change of the view, either an error or a closing value.
            m_save->setAction(v.saveEnabled ? std::function<void()>([this] { m_holder->save(); })
                                            : std::function<void()>());
        }
    }

    // Owned by the overlay and not by this page, hence guarded and tested before each use.
    QPointer<OverlayRoute> m_route;
    PurchaseEditViewHolder* m_holder = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<PosModal> m_modal;
    // The body the present widgets were made for; present() compares it with the view to see
    // whether a rebuild is due.
    PurchaseEditView::Body m_builtBody = PurchaseEditView::Body::loading;
    // The layout that receives the error note, not the note itself. Null outside the editing body.
    QVBoxLayout* m_error = nullptr;
    QString m_shownError;
    ModalTextField* m_number = nullptr;
    PurchaseEditWas* m_numberWas = nullptr;
    PurchaseEditError* m_numberError = nullptr;
    QHBoxLayout* m_supplierBox = nullptr;
    // Guarded, since it is replaced during the life of one form and the old one is deleted later.
    QPointer<PageSelect> m_supplier;
    // The choices the current select was made from, compared with the view to decide whether it
    // must be replaced.
    QList<QPair<QString, QString>> m_shownChoices;
    PurchaseEditWas* m_supplierWas = nullptr;
    QWidget* m_supplierNote = nullptr;
    Ic* m_supplierNoteIcon = nullptr;
    TextBlock* m_supplierNoteText = nullptr;
    PurchaseEditLots* m_lots = nullptr;
    // The rows as they were last shown.
    QList<PurchaseEditLotView> m_shownLots;
    TextBlock* m_noMatch = nullptr;
    TextBlock* m_count = nullptr;
    PosModalButton* m_cancel = nullptr;
    PosModalButton* m_save = nullptr;
    // Whether the buttons were last given their actions (none yet: unset).
    std::optional<bool> m_cancelShown;
    std::optional<bool> m_saveShown;
};

}  // namespace

// The callback form. `posting` and `invoiceId` are copied into the page builder, while the
// container is held by pointer and must outlive the dialog.
OverlayRoute* showPurchaseEdit(QWidget* context, ProviderContainer& container,
                               const PostingContext& posting, const QString& invoiceId,
                               std::function<void(bool saved)> done) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, posting, invoiceId](OverlayRoute& route) -> QWidget* {
            return new PurchaseEditModal(*c, route, posting, invoiceId);
        },
        [done = std::move(done)](std::optional<bool> saved) {
            // A dialog closed without a result, such as by Escape, counts as not saved, so the
            // caller gets a plain yes or no.
            if (done)
                done(saved.value_or(false));
        });
}

// The form to await. The body has no co_await of its own, so it runs through when called and
// returns the task that answerOr() makes.
QCoro::Task<bool> showPurchaseEdit(QWidget* context, ProviderContainer& container,
                                   const PostingContext& posting, const QString& invoiceId) {
    ProviderContainer* c = &container;
    auto answer =
        showPosModal<bool>(context, [c, posting, invoiceId](OverlayRoute& route) -> QWidget* {
            return new PurchaseEditModal(*c, route, posting, invoiceId);
        });
    // Turns a missing result into false, so both forms answer alike when the dialog is dismissed.
    return answerOr(std::move(answer), false);
}

}  // namespace velora
