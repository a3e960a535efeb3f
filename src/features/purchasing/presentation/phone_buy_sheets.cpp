/*
 * Builds the three modal sheets used while buying on a phone: one to enter a line, one for a
 * barcode that matches no product, and one to check the figures before posting. Each function
 * passes a builder to showPosModal, and the builder creates a body, a holder owned by that body,
 * and a local show function that copies the holder's state into the widgets. Input goes to the
 * holder, the holder emits changed, and show runs again, so the rules stay in the holder and the
 * widgets only mirror it. A sheet ends by closing its route with a result struct, which reaches
 * the caller through onResult. Opening the next sheet, linking a code or posting is left to that
 * caller.
 */
#include "features/purchasing/presentation/phone_buy_sheets.h"

#include "core/providers/provider_container.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/bidi_text.h"
#include "domain/purchasing/purchase_field_text.h"
#include "features/purchasing/application/buy_functions.h"
#include "features/purchasing/application/phone_buy_view.h"
#include "features/purchasing/presentation/phone_buy_parts_p.h"
#include "features/purchasing/presentation/purchase_doc_fields.h"
#include "kit/controls/note.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/picker/date_picker.h"
#include "kit/style/kit_styles.h"
#include "kit/text/elide_text.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPointer>

namespace velora {

namespace {

using phone_buy_view::FieldLook;

// Makes one left-to-right monospaced box of the entry sheet. Submitting the box runs next, which
// moves the focus on or saves; an empty next makes submitting do nothing.
ModalTextField* entrySheetField(const QString& name, const QString& hint, bool digits,
                                std::function<void()> next) {
    ModalTextFieldOptions o;
    o.hint = hint;
    o.mono = true;
    o.ltr = true;
    // This only asks for a digits keyboard on screen. Pasted text and a hardware keyboard can
    // still bring in other characters, so the figure boxes also go through entrySheetDigitsOnly.
    if (digits)
        o.keyboardType = Qt::ImhDigitsOnly;
    o.onSubmitted = [next = std::move(next)](const QString&) {
        if (next)
            next();
    };
    auto* f = new ModalTextField(o);
    f->setObjectName(name);
    return f;
}

// A figures box keeps digits only and selects its text when it takes the
// focus, so that typing replaces it.
void entrySheetDigitsOnly(ModalTextField* field) {
    QLineEdit* e = field->edit();
    // textEdited fires for the user's edits but not for setText, so the rewrite below cannot call
    // this handler again, and texts filled in by the program pass through untouched.
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& text) {
        QString kept;
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                kept.append(c);
        // The box is rewritten only when something was dropped, because setText moves the caret to
        // the end and clears the undo history. Pasting "1,250" leaves "1250"; typing "125" changes
        // nothing.
        if (kept != text)
            e->setText(kept);
    });
}

// Stacks a label over a field. The column is created without a parent: the field becomes its child
// here, and the column gets its own parent when the caller adds it to a layout.
QWidget* entrySheetColumn(const QString& title, QWidget* field, const QString& note = QString()) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(5);
    col->addWidget(phone_parts::label(title, note));
    col->addWidget(field);
    return w;
}

}  // namespace

// Opens the entry sheet for a new line, or for an existing one when index has a value. Saving,
// asking for extras and asking for another batch each close with a PhoneEntryResult whose kind
// tells the caller what to do next. Removing the line dismisses the sheet without building a
// result.
OverlayRoute* showPhoneEntrySheet(QWidget* context, ProviderContainer& container,
                                  const PurchaseDraftLine& line, std::optional<int> index,
                                  bool fromScan,
                                  std::function<void(std::optional<PhoneEntryResult>)> onResult) {
    // The line and index are copied, so the sheet works on its own values whatever happens to the
    // caller's. The container is held by reference and has to outlive the sheet.
    ModalBuilder builder = [&container, line, index, fromScan](OverlayRoute& route) -> QWidget* {
        // The actions below run long after this builder returns, and some change the draft before
        // they close the sheet. The guarded pointer turns null if the route is gone by then, so
        // each of them tests it before closing.
        QPointer<OverlayRoute> r(&route);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("phoneEntrySheet"));
        // The body owns the holder, so the raw holder pointer captured by the lambdas stays valid
        // as long as the widgets that call them.
        auto* holder = new PhoneEntrySheetHolder(container, line, index, fromScan, body);
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(9);

        ModalTextField* qty = nullptr;
        ModalTextField* cost = nullptr;
        ModalTextField* price = nullptr;
        ModalTextField* expiry = nullptr;
        ModalTextField* batch = nullptr;
        // The batch box needs the save action before it can be written, as saving depends on boxes
        // that do not exist yet. The shared function is empty for now and is filled further down;
        // the lambdas call it through the pointer.
        auto save = std::make_shared<std::function<void()>>();
        // Gives the submit handlers access to boxes created after them. The order is quantity 0,
        // cost 1, price 2, expiry 3, batch 4, and the handlers use these numbers, so a reordering
        // must change both.
        auto fields = std::make_shared<std::array<ModalTextField*, 5>>();
        qty = entrySheetField(QStringLiteral("phoneEntryQty"), QStringLiteral("0"), true,
                              [fields] { (*fields)[1]->edit()->setFocus(); });
        // Submitting the cost jumps to the expiry and passes over the price. The quick path is
        // therefore quantity, cost, expiry, batch, save; the price is visited only when the user
        // taps it, and it too leads on to the expiry.
        cost = entrySheetField(QStringLiteral("phoneEntryCost"), QStringLiteral("0"), true,
                               [fields] { (*fields)[3]->edit()->setFocus(); });
        price = entrySheetField(QStringLiteral("phoneEntryPrice"), holder->state().priceHint, true,
                                [fields] { (*fields)[3]->edit()->setFocus(); });
        ModalTextFieldOptions expiryOptions;
        expiryOptions.hint = QStringLiteral("06/27");
        expiryOptions.mono = true;
        expiryOptions.ltr = true;
        expiryOptions.keyboardType = Qt::ImhDigitsOnly;
        expiryOptions.icon = PosIcon::calendar;
        expiryOptions.onSubmitted = [fields](const QString&) { (*fields)[4]->edit()->setFocus(); };
        // The calendar at the box's end opens the month picker under it.
        expiryOptions.onIconTap = [fields, holder] {
            ModalTextField* box = (*fields)[3];
            // The picker starts from the month typed in the box if it can be read. Otherwise it
            // takes the line's own date, but only when that date was really entered; failing both,
            // it gets no starting month.
            const auto read = buy_functions::readExpiry(box->text());
            std::optional<QDate> initial = read.month;
            if (!initial && holder->line().expiryEntered)
                initial = holder->line().expiryDate;
            // The picker answers later, when the sheet may already be closed, so the box is held
            // by a guarded pointer. Cancelling gives no month and leaves the text as it was.
            QPointer<ModalTextField> field(box);
            const QRect anchor(box->mapToGlobal(QPoint(0, 0)), box->size());
            showPosMonthPicker(box, anchor, initial, [field](std::optional<QDate> month) {
                if (field && month)
                    field->setText(buy_functions::expiryShort(*month));
            });
        };
        expiry = new ModalTextField(expiryOptions);
        expiry->setObjectName(QStringLiteral("phoneEntryExpiry"));
        batch = entrySheetField(QStringLiteral("phoneEntryBatch"), QString(), false,
                                [save] { (*save)(); });
        *fields = {qty, cost, price, expiry, batch};
        // Expiry and batch are left out: the expiry contains a "/" and has its own rewriting, and
        // a batch number may contain letters.
        for (ModalTextField* f : {qty, cost, price})
            entrySheetDigitsOnly(f);

        // Quantity with the level beside it.
        col->addWidget(phone_parts::label(QStringLiteral("العدد")));
        auto* qtyRow = new QHBoxLayout;
        qtyRow->setSpacing(8);
        qtyRow->addWidget(qty, 1);
        ModalSegmented<PackLevel>* level = nullptr;
        // The strip or box switch exists only when the holder offers a choice of level. Without it
        // the quantity box takes the whole row.
        if (holder->state().levelChoice) {
            // The switch's callback has to reach the switch itself, which does not exist while the
            // callback is being written. This shared cell is filled right after construction.
            auto levelRef = std::make_shared<ModalSegmented<PackLevel>*>(nullptr);
            level = new ModalSegmented<PackLevel>(
                holder->state().level,
                {ModalSegmented<PackLevel>::Option{PackLevel::strip, holder->state().stripName,
                                                   std::nullopt},
                 ModalSegmented<PackLevel>::Option{PackLevel::box, QStringLiteral("علبة"),
                                                   std::nullopt}},
                [holder, qty, cost, price, levelRef](PackLevel chosen) {
                    // The texts are taken as a copy on purpose. Each setText below sends all the
                    // boxes back to the holder while later boxes still show the old level's
                    // figures; the copy is not disturbed by that, and the last box that changes
                    // sends the complete new set.
                    const phone_buy_view::EntryTexts t = holder->setLevel(chosen);
                    qty->setText(t.qty);
                    cost->setText(t.cost);
                    price->setText(t.price);
                    if (*levelRef)
                        (*levelRef)->setValue(chosen);
                });
            *levelRef = level;
            level->setObjectName(QStringLiteral("phoneEntryLevel"));
            qtyRow->addWidget(level, 1);
        }
        col->addLayout(qtyRow);
        TextBlock* boxHint = phone_parts::hint(QStringLiteral("phoneEntryBoxHint"));
        col->addWidget(boxHint);

        auto* prices = new QHBoxLayout;
        prices->setSpacing(10);
        // Both captions start empty because their wording comes from the holder; show fills them
        // before the sheet is returned.
        TextBlock* costLabel = phone_parts::label(QString());
        TextBlock* priceLabel = phone_parts::label(QString());
        auto* costCol = new QVBoxLayout;
        costCol->setSpacing(5);
        costCol->addWidget(costLabel);
        costCol->addWidget(cost);
        auto* priceCol = new QVBoxLayout;
        priceCol->setSpacing(5);
        priceCol->addWidget(priceLabel);
        priceCol->addWidget(price);
        prices->addLayout(costCol, 1);
        prices->addLayout(priceCol, 1);
        col->addLayout(prices);
        TextBlock* priceLine = phone_parts::hint(QStringLiteral("phoneEntryPriceHint"));
        TextBlock* priceChange = phone_parts::hint(QStringLiteral("phoneEntryPriceChange"));
        col->addWidget(priceLine);
        col->addWidget(priceChange);

        auto* dates = new QHBoxLayout;
        dates->setSpacing(10);
        dates->addWidget(
            entrySheetColumn(QStringLiteral("تاريخ الانتهاء"), expiry, QStringLiteral("شهر/سنة")),
            1);
        dates->addWidget(
            entrySheetColumn(QStringLiteral("رقم الدفعة"), batch, QStringLiteral("اختياري")), 1);
        col->addLayout(dates);
        TextBlock* expiryHint = phone_parts::hint(QStringLiteral("phoneEntryExpiryHint"));
        col->addWidget(expiryHint);

        // One link a row: side by side they would not fit a phone.
        auto* links = new QVBoxLayout;
        links->setSpacing(0);
        HoverButton* extras = phone_parts::link(holder->state().extrasLabel, PosIcon::gift, {},
                                                QStringLiteral("phoneEntryExtras"));
        HoverButton* another =
            phone_parts::link(QStringLiteral("دفعة أخرى بتاريخ انتهاء مختلف"), PosIcon::plus, {},
                              QStringLiteral("phoneEntryAnotherBatch"));
        links->addWidget(extras);
        links->addWidget(another);
        col->addLayout(links);
        TextBlock* movesHint = phone_parts::hint(QStringLiteral("phoneEntryMovesHint"));
        // The wording is fixed and only its visibility changes: show reveals it when the holder
        // says the box just scanned will move to the new batch.
        movesHint->setText(QStringLiteral("العلبة التي مُسحت الآن تُحسب على الدفعة الجديدة"));
        col->addWidget(movesHint);

        // The foot: remove, the line's sum, save.
        QList<QWidget*> buttons;
        PosModalButton* remove = nullptr;
        // Only a line that already has a place in the draft can be removed, so a new entry gets no
        // remove button and the pointer stays null, which is tested again wherever it is used.
        if (index) {
            remove = new PosModalButton(QStringLiteral("حذف"), {}, Tone::danger);
            remove->setObjectName(QStringLiteral("phoneEntryRemove"));
        }
        // The button starts without an action. show gives it one when the line can be saved and
        // takes it away again when it cannot.
        auto* saveButton = new PosModalButton(holder->state().saveLabel, {});
        saveButton->setObjectName(QStringLiteral("phoneEntrySave"));
        buttons << saveButton;
        if (remove)
            buttons << remove;
        auto* sum = new TextBlock(QString(), AppText::mono(15).withWeight(800));
        sum->setObjectName(QStringLiteral("phoneEntryTotal"));
        auto* sumBox = new QWidget;
        auto* sumCol = new QVBoxLayout(sumBox);
        sumCol->setContentsMargins(0, 0, 0, 0);
        sumCol->setSpacing(0);
        sumCol->addWidget(
            new TextBlock(QStringLiteral("المجموع"), AppText::sans(11).withColor(Roles::ink.soft)));
        sumCol->addWidget(sum);
        auto* footer = new PosModalFooter(buttons, sumBox);

        QPointer<ModalTextField> expiryField(expiry);
        // Reads all five boxes at once, in the member order of EntryTexts. The holder is handed
        // the whole set on every edit, so it does not need to know which box changed.
        auto typedNow = [qty, cost, price, expiry, batch] {
            return phone_buy_view::EntryTexts{qty->text(), cost->text(), price->text(),
                                              expiry->text(), batch->text()};
        };
        // The common gate of save, extras and another batch. Despite its name it commits nothing:
        // it returns true when the line can be saved, and otherwise puts the focus on the box to
        // correct and returns false.
        auto commitOrFocus = [holder, expiryField, qty]() -> bool {
            if (holder->state().canSave)
                return true;
            // The expiry gets the focus when it is what blocks saving; for any other obstacle the
            // focus goes to the quantity.
            if (holder->state().expiryBlocks && expiryField)
                expiryField->edit()->setFocus();
            else
                qty->edit()->setFocus();
            return false;
        };
        *save = [holder, r, commitOrFocus] {
            // The save button has no action while saving is blocked, but submitting the batch box
            // comes here directly, so the check is needed here as well.
            if (!commitOrFocus())
                return;
            // The line is committed before the sheet closes. If the commit gives nothing back, the
            // sheet stays open with the typed texts in place.
            if (holder->commit() && r) {
                PhoneEntryResult result;
                result.productId = holder->line().productId;
                r->closeWith(result);
            }
        };
        // Copies the holder's state into captions, hints, looks and the sum. It does not write the
        // text of the boxes, so typing, which updates the holder and brings control back here,
        // cannot overwrite what is being typed or run in a loop.
        auto show = [=] {
            const phone_buy_view::EntrySheetView& v = holder->state();
            boxHint->setVisible(v.boxHint.has_value());
            boxHint->setText(v.boxHint.value_or(QString()));
            costLabel->setText(v.costLabel);
            priceLabel->setText(v.priceLabel);
            phone_parts::showHint(priceLine, v.priceLine);
            // The holder gives the price change as bare text, so it is wrapped in a hint with the
            // warning tone here. No text means no hint.
            phone_parts::showHint(priceChange, v.priceChange ? std::optional<phone_buy_view::Hint>(
                                                                   {*v.priceChange, Tone::warn})
                                                             : std::nullopt);
            // All three flags are set on every pass, so the look from the previous state is
            // cleared. At most one is true, and a look outside these three turns all of them off.
            price->setError(v.priceLook == FieldLook::bad);
            price->setWarning(v.priceLook == FieldLook::needed);
            price->setChanged(v.priceLook == FieldLook::changed);
            expiry->setError(v.expiryLook == FieldLook::bad);
            expiry->setWarning(v.expiryLook == FieldLook::needed);
            expiry->setChanged(v.expiryLook == FieldLook::changed);
            phone_parts::showHint(expiryHint, v.expiryHint);
            movesHint->setVisible(v.movesScannedBox);
            sum->setText(v.total);
            // An empty function replaces the action when the line cannot be saved, so a tap has
            // nothing to run.
            saveButton->setAction(v.canSave ? std::function<void()>([save] { (*save)(); })
                                            : std::function<void()>{});
        };
        QObject::connect(holder, &StateHolderBase::changed, body, show);

        // The boxes are filled before their textChanged signals are connected. The other way
        // round, each setText would send the holder a half-filled set, for example a quantity with
        // an empty cost, as if the user had typed it.
        const phone_buy_view::EntryTexts first = holder->texts();
        qty->setText(first.qty);
        cost->setText(first.cost);
        price->setText(first.price);
        expiry->setText(first.expiry);
        batch->setText(first.batch);
        show();
        // The expiry is missing from this list because its handler below must also keep track of
        // the previous text.
        for (ModalTextField* f : {qty, cost, price, batch})
            QObject::connect(f->edit(), &QLineEdit::textChanged, body,
                             [holder, typedNow] { holder->setTexts(typedNow()); });
        // The expiry box writes "/" after the month as digits are typed.
        auto previous = std::make_shared<QString>(first.expiry);
        QObject::connect(
            expiry->edit(), &QLineEdit::textEdited, body, [expiry, previous](const QString& text) {
                // The rule returns the text to show and where the caret belongs. The caret is set
                // after the text because setText sends it to the end.
                const TextEditValue out = phone_buy_view::expiryTyping(*previous, text);
                *previous = out.text;
                if (out.text != text) {
                    expiry->edit()->setText(out.text);
                    expiry->edit()->setCursorPosition(out.selectionEnd);
                }
            });
        QObject::connect(expiry->edit(), &QLineEdit::textChanged, body,
                         [holder, typedNow, previous, expiry] {
                             // A text set by the program (the month picker, the
                             // rewrite above) is the next edit's starting point.
                             if (!expiry->edit()->isModified())
                                 *previous = expiry->text();
                             // Qt emits textEdited before textChanged, so the rewrite above is
                             // already in the box here. The texts are read from the boxes, not
                             // from the signal's argument, which could still be the text before
                             // the rewrite.
                             holder->setTexts(typedNow());
                         });
        // Lots are kept in capitals.
        QObject::connect(batch->edit(), &QLineEdit::textEdited, body, [batch](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                // setText would throw the caret to the end, which disturbs a correction in the
                // middle of the code. Typing "b" after the "A" of "A12" gives "AB12" with the
                // caret still after the "B".
                const int caret = batch->edit()->cursorPosition();
                batch->edit()->setText(upper);
                batch->edit()->setCursorPosition(caret);
            }
        });
        extras->setOnTap([holder, r, commitOrFocus] {
            if (!commitOrFocus())
                return;
            // The line is stored first, so the caller receives the index of a line that is already
            // in the draft and can attach the extras to it.
            if (const auto at = holder->commit(); at && r) {
                PhoneEntryResult result;
                result.kind = PhoneEntryResult::Kind::extras;
                result.index = at;
                r->closeWith(result);
            }
        });
        another->setOnTap([holder, r, commitOrFocus] {
            if (!commitOrFocus())
                return;
            // The current entry must pass the gate before another batch starts. The holder then
            // supplies the next line and its index, and the result carries both so that the caller
            // can open a new entry sheet on them.
            if (const auto next = holder->anotherBatch(); next && r) {
                PhoneEntryResult result;
                result.kind = PhoneEntryResult::Kind::anotherBatch;
                result.line = next->line;
                result.index = next->index;
                r->closeWith(result);
            }
        });
        if (remove)
            remove->setAction([holder, r] {
                // Removing skips the gate, since a line with missing or wrong figures must be
                // removable too. The route is tested only after the removal.
                holder->remove();
                if (r)
                    r->dismiss();
            });
        // Title and subtitle are read once, as are the save and extras captions, the price
        // placeholder and the strip name. show does not refresh them, so anything that can change
        // while the sheet is open has to be set there instead.
        PosModalOptions options;
        options.subtitle = holder->state().subtitle;
        auto* modal = new PosModal(holder->state().title, PosIcon::box, {body}, footer, options);
        modal->setObjectName(QStringLiteral("phoneEntrySheetModal"));
        return modal;
    };
    return showPosModal<PhoneEntryResult>(context, builder, std::move(onResult));
}

namespace {

// A framed choice: the icon in a tinted square, the title over the
// subtitle, and a chevron pointing forward.
HoverButton* unknownSheetTile(const QString& name, PosIcon icon, const QString& title,
                              const QString& subtitle, std::function<void()> action) {
    auto* b = phone_parts::tapRow(std::move(action), 70);
    b->setObjectName(name);
    b->setFocusRadius(14);
    // The painter runs at every repaint, long after this function has returned, so the icon and
    // both texts are captured by value.
    b->setPainter(
        [icon, title, subtitle](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            const bool lit = look.hovered || look.pressed;
            paintRoundedBox(p, r.adjusted(0.5, 0.5, -0.5, -0.5), dp(14),
                            look.pressed ? Roles::accent.soft : Roles::surface.base,
                            lit ? Roles::accent.base : Roles::surface.strong);
            // Start and end are turned into left and right by this helper, so the same measures
            // serve both reading directions: in a right-to-left layout the icon is on the right
            // and the chevron points left.
            const PaintDirection dir(p);
            const QRectF inner = r.adjusted(dp(12), 0, -dp(12), 0);
            const QRectF tileBand = dir.atStart(inner, dp(40));
            const QRectF tile(tileBand.left(), r.center().y() - dp(20), dp(40), dp(40));
            paintRoundedBox(p, tile, dp(11), Roles::accent.soft, Roles::none());
            Ic::paint(p, tile.adjusted(dp(10), dp(10), -dp(10), -dp(10)), icon, Roles::accent.base);
            const QRectF chevBand = dir.atEnd(inner, dp(18));
            Ic::paint(p, QRectF(chevBand.left(), r.center().y() - dp(9), dp(18), dp(18)),
                      dir.rtl() ? PosIcon::chevL : PosIcon::chevR, Roles::ink.soft);
            // The text starts 52 in, for the 40 icon tile and a gap of 12, and stops 26 short, for
            // the 18 chevron and a gap of 8. In a row 320 wide the inner width is 296, which
            // leaves 218 for the text; longer text is elided.
            const QRectF text = dir.beforeEnd(dir.afterStart(inner, dp(52)), dp(26));
            p.setPen(Roles::ink.base);
            p.setFont(AppText::sans(14).withWeight(700).font());
            // The start side is already a real left or right here. AlignAbsolute stops Qt from
            // mirroring it a second time in a right-to-left layout.
            const int align = int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute;
            p.drawText(QRectF(text.left(), r.top() + dp(10), text.width(), dp(26)), align,
                       elideAtEnd(title, p.fontMetrics(), int(text.width())));
            p.setPen(Roles::ink.soft);
            p.setFont(AppText::sans(11.5).font());
            p.drawText(QRectF(text.left(), r.top() + dp(36), text.width(), dp(24)), align,
                       elideAtEnd(subtitle, p.fontMetrics(), int(text.width())));
        });
    return b;
}

// A product to link the code to: its name, its form and stock, and "ربط".
HoverButton* unknownSheetMatch(const CatalogueItem& item, std::function<void()> action) {
    auto* b = phone_parts::tapRow(std::move(action), 56);
    b->setObjectName(QStringLiteral("phoneUnknownMatch"));
    b->setFocusRadius(10);
    // Both texts are worked out once and captured as strings, so the row does not depend on the
    // item reference after this function returns.
    const QString name = item.name;
    const QString sub = dosage_form::catalogue().entryOf(item.dosageForm).label() +
                        QStringLiteral(" · بالمخزن ") + item.pack().formatShort(item.qtyOnHand);
    b->setPainter([name, sub](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        if (look.hovered || look.pressed)
            paintRoundedBox(p, r, dp(10), Roles::accent.soft, Roles::none());
        const PaintDirection dir(p);
        const QRectF inner = r.adjusted(dp(10), 0, -dp(10), 0);
        const QRectF end = dir.atEnd(inner, dp(40));
        p.setPen(Roles::accent.base);
        p.setFont(AppText::sans(13).withWeight(700).font());
        p.drawText(end, int(dir.endAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                   QStringLiteral("ربط"));
        // Keeps the text clear of the link word: 40 for the word and a gap of 8.
        const QRectF text = dir.beforeEnd(inner, dp(48));
        p.setPen(Roles::ink.base);
        p.setFont(AppText::sans(13.5).withWeight(700).font());
        // Sets the base direction used to order a name that mixes scripts. The position of the
        // text does not follow it, because the alignment is absolute.
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(QRectF(text.left(), r.top() + dp(6), text.width(), dp(24)),
                   int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                   elideAtEnd(name, p.fontMetrics(), int(text.width())));
        p.setPen(Roles::ink.soft);
        p.setFont(AppText::sans(11.5).font());
        p.drawText(QRectF(text.left(), r.top() + dp(29), text.width(), dp(22)),
                   int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute, sub);
    });
    return b;
}

}  // namespace

// Opens the sheet for an unknown code. Its body holds two blocks, the choices and the product
// search, and the holder's linking flag decides which one is visible. A result carries either the
// chosen product with false, or no product with true to ask for a new one. The code itself is not
// linked here.
OverlayRoute* showPhoneUnknownSheet(
    QWidget* context, ProviderContainer& container, const QString& code,
    std::function<void(std::optional<PhoneUnknownResult>)> onResult) {
    ModalBuilder builder = [&container, code](OverlayRoute& route) -> QWidget* {
        QPointer<OverlayRoute> r(&route);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("phoneUnknownSheet"));
        auto* holder = new PhoneUnknownSheetHolder(container, code, body);
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto* codeLine = new TextBlock(
            isolate(code),
            AppText::mono(14).withWeight(700).withLetterSpacing(1.2).withColor(Roles::ink.base));
        codeLine->setObjectName(QStringLiteral("phoneUnknownCode"));
        col->addWidget(codeLine);

        // Choice mode.
        auto* choices = new QWidget;
        auto* choiceCol = new QVBoxLayout(choices);
        choiceCol->setContentsMargins(0, 0, 0, 0);
        choiceCol->setSpacing(10);
        auto* ask =
            new TextBlock(QStringLiteral("هذا الباركود ليس لأي مادة في المخزن. ماذا تريد أن تفعل؟"),
                          AppText::sans(13).withColor(Roles::ink.base));
        ask->setMaxLines(3);
        choiceCol->addWidget(ask);
        HoverButton* create = unknownSheetTile(
            QStringLiteral("phoneUnknownCreate"), PosIcon::plus, QStringLiteral("إضافة مادة جديدة"),
            QStringLiteral("مادة لم تُسجَّل من قبل — الباركود يُكتب تلقائياً"), [r] {
                if (r)
                    r->closeWith(PhoneUnknownResult{std::nullopt, true});
            });
        choiceCol->addWidget(create);
        HoverButton* linkTile = unknownSheetTile(
            QStringLiteral("phoneUnknownLink"), PosIcon::tag, QStringLiteral("ربط بمادة موجودة"),
            QStringLiteral("نفس المادة وصلت بعلبة أو باركود جديد"),
            [holder] { holder->setLinking(true); });
        choiceCol->addWidget(linkTile);
        // Takes the place of the create tile when the holder says the user may not create
        // products; show makes exactly one of the two visible.
        Note* rightNote = new Note(
            phone_buy_view::createRightNote(), st::infoNote,
            Note::Parts{
                PosIcon::alert, nullptr, nullptr, {}, QStringLiteral("phoneUnknownRight"), {}});
        choiceCol->addWidget(rightNote);
        col->addWidget(choices);

        // Linking mode.
        auto* linking = new QWidget;
        auto* linkCol = new QVBoxLayout(linking);
        linkCol->setContentsMargins(0, 0, 0, 0);
        linkCol->setSpacing(8);
        ModalTextFieldOptions searchOptions;
        searchOptions.hint = QStringLiteral("ابحث باسم المادة");
        searchOptions.icon = PosIcon::search;
        // Submitting the search picks the first match, so a name narrowed down to one product
        // needs no tap. With no matches it does nothing.
        searchOptions.onSubmitted = [holder, r](const QString&) {
            if (!holder->state().matches.isEmpty() && r)
                r->closeWith(PhoneUnknownResult{holder->state().matches.first(), false});
        };
        auto* search = new ModalTextField(searchOptions);
        search->setObjectName(QStringLiteral("phoneUnknownSearch"));
        linkCol->addWidget(search);
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("phoneUnknownResults"));
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(2);
        linkCol->addWidget(box);
        auto* hint =
            new TextBlock(QStringLiteral("كل علبة تحمل هذا الرمز ستُقرأ كالمادة التي تختارها."),
                          AppText::sans(12).withColor(Roles::ink.soft));
        hint->setMaxLines(2);
        linkCol->addWidget(hint);
        auto* backRow = new QHBoxLayout;
        backRow->addWidget(phone_parts::link(
            QStringLiteral("رجوع"), std::nullopt,
            [holder, search] {
                // The search is cleared before leaving, which also empties the holder's query
                // through textChanged. Opening the link block again then starts from the prompt
                // and not from old matches.
                search->setText(QString());
                holder->setLinking(false);
            },
            QStringLiteral("phoneUnknownBack")));
        backRow->addStretch(1);
        linkCol->addLayout(backRow);
        col->addWidget(linking);
        // The search text only goes to the holder; the matches come back through its state, and
        // show rebuilds the rows from them.
        QObject::connect(search->edit(), &QLineEdit::textChanged, body,
                         [holder](const QString& text) { holder->setQuery(text); });

        PosModalOptions options;
        options.subtitle = isolate(code);
        auto* modal = new PosModal(QStringLiteral("باركود غير مسجّل"), PosIcon::barcode, {body},
                                   nullptr, options);
        modal->setObjectName(QStringLiteral("phoneUnknownSheetModal"));
        // The modal's subtitle already shows the code, so this label is kept in the body but
        // hidden.
        codeLine->hide();
        TextBlock* titleBlock = nullptr;
        // The title label is found by comparing texts, so this must run before show, which may
        // change the title. If nothing matches, the pointer stays null and the title is simply
        // left alone.
        for (TextBlock* t : modal->findChildren<TextBlock*>())
            if (t->text() == modal->title())
                titleBlock = t;

        // Switches the two blocks and rebuilds the result area from nothing on each change. The
        // area shows one of three things: a prompt, a line saying that nothing was found, or the
        // matches.
        auto show = [=] {
            const UnknownSheetView& v = holder->state();
            choices->setVisible(!v.linking);
            linking->setVisible(v.linking);
            create->setVisible(v.mayCreate);
            rightNote->setVisible(!v.mayCreate);
            clearLayout(rows);
            // Spaces alone count as an empty query, so they bring up the prompt and not the
            // message that no product was found.
            const QString key = v.query.trimmed();
            if (key.isEmpty()) {
                auto* t =
                    new TextBlock(QStringLiteral("اكتب اسم المادة التي يعود لها هذا الباركود"),
                                  AppText::sans(12.5).withColor(Roles::ink.soft));
                t->setObjectName(QStringLiteral("phoneUnknownTyping"));
                rows->addWidget(t);
            } else if (v.matches.isEmpty()) {
                auto* line = new QHBoxLayout;
                auto* t = new TextBlock(QStringLiteral("لا توجد مادة بهذا الاسم"),
                                        AppText::sans(12.5).withColor(Roles::ink.soft));
                t->setObjectName(QStringLiteral("phoneUnknownNone"));
                line->addWidget(t);
                // The shortcut to create a product follows the same permission as the create tile;
                // without it, only the message is shown.
                if (v.mayCreate) {
                    line->addWidget(new TextBlock(QStringLiteral(" — "),
                                                  AppText::sans(12.5).withColor(Roles::ink.soft)));
                    line->addWidget(phone_parts::link(
                        QStringLiteral("أضفها كمادة جديدة"), std::nullopt,
                        [r] {
                            if (r)
                                r->closeWith(PhoneUnknownResult{std::nullopt, true});
                        },
                        QStringLiteral("phoneUnknownAddNew")));
                }
                line->addStretch(1);
                rows->addLayout(line);
            } else {
                // Each row's action keeps its own copy of the item, because the list in the
                // holder's state can change with the next query.
                for (const CatalogueItem& item : v.matches)
                    rows->addWidget(unknownSheetMatch(item, [r, item] {
                        if (r)
                            r->closeWith(PhoneUnknownResult{item, false});
                    }));
            }
            if (titleBlock)
                titleBlock->setText(v.linking ? QStringLiteral("ربط بمادة موجودة")
                                              : QStringLiteral("باركود غير مسجّل"));
            // This comes after the link block has been made visible, so the user can type at once
            // after choosing to link. It also runs on later refreshes, which keeps the focus in
            // the search while rows are replaced.
            if (v.linking)
                search->edit()->setFocus();
        };
        QObject::connect(holder, &StateHolderBase::changed, body, show);
        show();
        return modal;
    };
    return showPosModal<PhoneUnknownResult>(context, builder, std::move(onResult));
}

// Opens the last check before posting. Confirming posts nothing here: it closes with a result
// whose flag is true, and the caller acts on it. The other way out gives the index of a line to
// complete, with the flag false.
OverlayRoute* showPhoneFinishSheet(QWidget* context, ProviderContainer& container,
                                   std::function<void(std::optional<PhoneFinishResult>)> onResult) {
    ModalBuilder builder = [&container](OverlayRoute& route) -> QWidget* {
        QPointer<OverlayRoute> r(&route);
        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("phoneFinishSheet"));
        auto* holder = new PhoneFinishSheetHolder(container, body);
        auto* col = new QVBoxLayout(body);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        // Whether the settlement fields appear is decided once, when the sheet is built; later
        // changes of state do not add or remove them.
        if (holder->state().settle) {
            auto* settle = new PurchaseDocFields(container, PurchaseDocFields::Parts::settlement);
            settle->setObjectName(QStringLiteral("phoneFinishSettle"));
            col->addWidget(settle);
        }
        auto* figures = new QWidget;
        figures->setObjectName(QStringLiteral("phoneFinishFigures"));
        auto* rows = new QVBoxLayout(figures);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(4);
        col->addWidget(figures);
        auto* warnBox = new QWidget;
        auto* warnCol = new QVBoxLayout(warnBox);
        warnCol->setContentsMargins(0, 0, 0, 0);
        col->addWidget(warnBox);

        auto* confirm = new PosModalButton(holder->state().confirmLabel, {});
        confirm->setObjectName(QStringLiteral("phoneFinishConfirm"));
        auto* footer = new PosModalFooter({confirm});

        // Rebuilds the figures and the warning from the state each time, so rows that no longer
        // apply vanish without being tracked one by one.
        auto show = [=] {
            const phone_buy_view::FinishSheetView& v = holder->state();
            clearLayout(rows);
            for (const phone_buy_view::FinishRow& f : v.rows) {
                // A large row, such as a closing sum, is set apart by a thin rule above it as well
                // as by heavier and bigger text.
                if (f.large) {
                    auto* rule = new QWidget;
                    rule->setFixedHeight(1);
                    // A plain QWidget does not paint its palette's window colour by itself when it
                    // is a child; with this switched on, the one-pixel strip becomes visible.
                    rule->setAutoFillBackground(true);
                    QPalette pal = rule->palette();
                    pal.setColor(QPalette::Window, Roles::surface.strong);
                    rule->setPalette(pal);
                    rows->addWidget(rule);
                }
                auto* line = new QHBoxLayout;
                auto* label = new TextBlock(
                    f.label, AppText::sans(f.large ? 14 : 13)
                                 .withWeight(f.large ? 800 : 400)
                                 .withColor(f.large ? Roles::ink.base : Roles::ink.soft));
                // A muted figure is drawn in the base ink so that it stays easy to read beside its
                // softer label; the other tones keep their own colour.
                auto* value = new TextBlock(
                    f.value, AppText::mono(f.large ? 18 : 13.5)
                                 .withWeight(f.large ? 800 : 700)
                                 .withColor(f.tone == Tone::muted ? Roles::ink.base
                                                                  : phone_parts::toneInk(f.tone)));
                value->setObjectName(QStringLiteral("phoneFinish_") + f.key);
                line->addWidget(label, 1);
                line->addWidget(value);
                rows->addLayout(line);
            }
            clearLayout(warnCol);
            if (v.warning) {
                QWidget* after = nullptr;
                // The link exists only when the warning concerns a line that can be completed. The
                // index is copied out of the state, since the tap comes later, when the state may
                // have changed.
                if (v.completeIndex) {
                    const int at = *v.completeIndex;
                    after = phone_parts::link(
                        QStringLiteral("أكملها"), std::nullopt,
                        [r, at] {
                            if (r)
                                r->closeWith(PhoneFinishResult{at, false});
                        },
                        QStringLiteral("phoneFinishComplete"));
                }
                warnCol->addWidget(new Note(*v.warning, st::warnNote,
                                            Note::Parts{PosIcon::alert,
                                                        after,
                                                        nullptr,
                                                        {},
                                                        QStringLiteral("phoneFinishWarning"),
                                                        {}}));
            }
            // Label, busy mark and action are refreshed together. When the state does not allow
            // confirming, the action is an empty function, so a tap cannot close the sheet with a
            // request to post.
            confirm->setLabel(v.confirmLabel);
            confirm->setBusy(v.busy);
            confirm->setAction(v.confirmEnabled ? std::function<void()>([r] {
                if (r)
                    r->closeWith(PhoneFinishResult{std::nullopt, true});
            })
                                                : std::function<void()>{});
        };
        QObject::connect(holder, &StateHolderBase::changed, body, show);
        show();
        PosModalOptions options;
        options.subtitle = holder->state().subtitle;
        auto* modal =
            new PosModal(holder->state().title, PosIcon::receipt, {body}, footer, options);
        modal->setObjectName(QStringLiteral("phoneFinishSheetModal"));
        return modal;
    };
    return showPosModal<PhoneFinishResult>(context, builder, std::move(onResult));
}

}  // namespace velora
