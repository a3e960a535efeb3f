// The product form: one editor for a new or an existing product. Its state
// (values, problems, steps, the save) is ProductFormViewHolder's: the form
// lays out the view, forwards what is typed and tapped, and keeps the sheets
// and confirmations.

#include "features/products/presentation/show_product_form.h"

#include "core/providers/provider_container.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/products/application/product_form_view.h"
#include "kit/editor/editor_buttons.h"
#include "kit/editor/editor_input.h"
#include "kit/editor/editor_palette.h"
#include "kit/editor/editor_parts.h"
#include "kit/editor/editor_shell.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace velora {

namespace {

// Hand-overs that end the form's route instead of a result.
struct OpenOther {
    // Sent by openOwner(). showProductForm() answers it by opening this item in a new form and
    // passing on the first form's barcode and callback.
    CatalogueItem item;
};
// Sent by pickSuggestion() when the form holds no barcode. It leads to the product's own sheet,
// and the caller gets an empty result once that sheet is done.
struct OpenSheet {
    CatalogueItem item;
};

using Field = ProductFormField;

// An empty function is how this form withholds a button's action, so callers can pass the enabled
// flag and the action together.
std::function<void()> productFormTapIf(bool enabled, std::function<void()> tap) {
    return enabled ? std::move(tap) : std::function<void()>();
}

// Gives the box contents in one line, or nothing for a product without a box level. By strip it
// names both numbers, such as 3 strips × 10 pieces; otherwise it multiplies them, so 20 and 1 read
// as 20 pieces.
QString productFormPagePackLine(const PackConfig& p) {
    if (!p.offers(PackLevel::box))
        return {};
    if (p.sellsByStrip())
        return QStringLiteral("علبة: ") + QString::number(p.stripsPerBox()) + QLatin1Char(' ') +
               p.nameOf(PackLevel::strip) + QStringLiteral(" × ") +
               QString::number(p.piecesPerStrip()) + QLatin1Char(' ') + p.pieceName();
    return QStringLiteral("علبة: ") + QString::number(p.stripsPerBox() * p.piecesPerStrip()) +
           QLatin1Char(' ') + p.pieceName();
}

// " (500mg، علبة: 3 شريط × 10 حبة)" for the adoption's confirmation.
QString productFormIdentity(const CatalogueItem& item) {
    // Strength and pack line are each left out when empty, and with neither the result is empty,
    // so no bare brackets end up in the sentence.
    QStringList parts;
    const QString strength = item.strength.value_or(QString()).trimmed();
    if (!strength.isEmpty())
        parts.append(strength);
    const QString line = productFormPagePackLine(item.pack());
    if (!line.isEmpty())
        parts.append(line);
    if (parts.isEmpty())
        return {};
    // Joined with joinIsolated() because a Latin strength next to Arabic pack text could otherwise
    // change its visual order.
    return QStringLiteral(" (") + joinIsolated(parts) + QStringLiteral(")");
}

// Data runs in a circle: inputs and taps call the view holder, its changed signal calls show(),
// and show() writes the state back into the widgets. Inputs and fields are built once and updated
// in place, while lists and notes sit in slots that are emptied and refilled. A decision about the
// product belongs in the holder, since the next show() overwrites what is set on the widgets here.
class ProductFormPage : public QWidget {
public:
    ProductFormPage(ProviderContainer& container, ProductFormOptions options)
        : m_container(container) {
        setObjectName(QStringLiteral("productForm"));
        m_view = new ProductFormViewHolder(container, std::move(options.existing),
                                           options.initialBarcode, this);
        // The holder reports the end of its work here, and the result travels through the route to
        // the callback in showProductForm(). A page outside a route has nothing to close, hence
        // the test.
        m_view->setOnDone([this](ProductFormResult result) {
            if (auto* route = OverlayRoute::of(this))
                route->closeWith(result);
        });
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_shell = new EvShell([this] { close(); }, [this](int i) { m_view->selectTab(i); });
        layout->addWidget(m_shell);
        // The inputs have to exist before the pages, because buildPages() puts them into their
        // fields.
        buildInputs();
        buildPages();
        // Hands the shell all three pages, last to first, so the first page is the one set when
        // the loop ends. show() then picks the page of the current tab.
        for (int i = 2; i >= 0; --i)
            m_shell->setBody(m_pages[i]);
        connect(m_view, &StateHolderBase::changed, this, [this] { show(); });
        // The footer's shape and the columns of the storage grid depend on whether the shell is a
        // dialog, so a switch of layout needs a full pass.
        connect(m_shell, &EvShell::dialogChanged, this, [this] { show(); });
        show();
    }

    // The frame's close request: close button, backdrop, Escape.
    void close() {
        const ProductFormView& v = m_view->state();
        // A running save can't be interrupted by closing.
        if (v.saving)
            return;
        // With unsaved changes the request turns into a question. The sheet's discard button
        // dismisses the route itself and doesn't come back through here.
        if (!v.changes.isEmpty()) {
            openSheet(QStringLiteral("leave"));
            return;
        }
        if (auto* route = OverlayRoute::of(this))
            route->dismiss();
    }

private:
    // ---- inputs -------------------------------------------------------------

    EvInput* input(Field field, const char* name, EvInputOptions options) {
        // Creates an input, fills it from the holder and connects it, in that order, so the
        // initial text isn't reported back as an edit.
        auto* in = new EvInput(std::move(options));
        in->setObjectName(QString::fromLatin1(name));
        in->setText(m_view->input().text(field));
        // The input's text as it stands: an input that reformats what was
        // typed (digits, grouping) reports the typed text after its own.
        connect(in->edit(), &QLineEdit::textChanged, this,
                [this, field, in] { m_view->setText(field, in->text()); });
        // The table is indexed by field number; show() walks it to write the holder's texts back
        // into the inputs.
        m_inputs[int(field)] = in;
        return in;
    }

    void buildInputs() {
        m_price = input(Field::price, "productFormPrice",
                        {.placeholder = QStringLiteral("0"),
                         .money = true,
                         .kind = EvInputKind::price,
                         .suffix = QStringLiteral("د.ع")});
        m_cost =
            input(Field::cost, "productFormCost",
                  {.money = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("د.ع")});
        m_name = input(Field::name, "productFormName",
                       {.placeholder = QStringLiteral("Augmentin 1g"), .ltr = true});
        m_strength = input(Field::strength, "productFormStrength", {.ltr = true});
        m_strips = input(Field::strips, "productFormStrips",
                         {.digits = true, .kind = EvInputKind::suffixed});
        m_pills = input(Field::pills, "productFormPills",
                        {.digits = true, .kind = EvInputKind::suffixed});
        m_stripPrice =
            input(Field::stripPrice, "productFormStripPrice",
                  {.money = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("د.ع")});
        m_piecePrice =
            input(Field::piecePrice, "productFormPiecePrice",
                  {.money = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("د.ع")});
        // Enter in this input does the same as the plus button beside it.
        m_barcode = input(Field::barcode, "productFormBarcodeInput",
                          {.placeholder = QStringLiteral("اكتب الرمز"),
                           .ltr = true,
                           .mono = true,
                           .onSubmitted = [this](const QString&) { m_view->addBarcode(); }});
        m_generic = input(Field::generic, "productFormGeneric", {.ltr = true});
        m_maker = input(Field::maker, "productFormMaker", {.ltr = true});
        m_aliases = input(Field::aliases, "productFormAliases",
                          {.placeholder = QStringLiteral("GS، G.S، DNS")});
        m_minQty = input(Field::minQty, "productFormMinQty",
                         {.digits = true, .kind = EvInputKind::suffixed});
        m_expiry =
            input(Field::expiry, "productFormExpiry",
                  {.digits = true, .kind = EvInputKind::suffixed, .suffix = QStringLiteral("يوم")});
        // Made without input(), so it has no field number, no connection to the holder and no
        // place in m_inputs. show() sets its text separately.
        m_qty = new EvInput({.kind = EvInputKind::suffixed, .readOnly = true});
        m_qty->setObjectName(QStringLiteral("productFormQty"));
        m_note = input(Field::note, "productFormNote",
                       {.placeholder = QStringLiteral("تظهر على بطاقة المادة")});
    }

    // ---- pages --------------------------------------------------------------

    QWidget* page(QVBoxLayout*& layout) {
        // Returns a hidden page without a parent; its layout comes back through the reference
        // argument. The caller passes the same variable for each page, so after the call it adds
        // to the new one.
        auto* w = new QWidget;
        layout = new QVBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(dpi(16));
        w->hide();
        return w;
    }
    // A slot whose content is rebuilt on every view.
    QVBoxLayout* slot(QVBoxLayout* into, const char* name) {
        // The layout is returned, not the widget. Callers reach the widget with parentWidget() and
        // hide it when the slot is empty, because a visible empty widget would still take up the
        // spacing around it.
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(dpi(12));
        into->addWidget(w);
        return l;
    }
    // Empties a layout whose items are widgets. Don't use it on one with nested layouts: their
    // widgets would stay behind on the parent.
    static void clear(QVBoxLayout* layout) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->setParent(nullptr);
                // The widget may be the one whose tap led to this call, as with the button that
                // hides the similar products. Deferred deletion lets its handler finish first.
                w->deleteLater();
            }
            // takeAt() hands the item over to the caller, so it has to be deleted here, apart from
            // the widget.
            delete item;
        }
    }
    // The explicit show() makes the widget visible within this pass, even when the page is already
    // on screen.
    static void put(QVBoxLayout* slot, QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        slot->addWidget(w);
        w->show();
    }
    // The note keeps its action text either way, but gets a working callback only if the holder
    // has enabled the action.
    static EvNote* note(const ProductFormNote& n, std::function<void()> onAction = {}) {
        return new EvNote(n.text, n.warn, n.action,
                          n.actionEnabled ? std::move(onAction) : std::function<void()>());
    }

    // Builds the fixed skeleton of the three tabs once. Texts, errors, visibility and the contents
    // of the slots are left to show(), which the constructor calls afterwards.
    void buildPages() {
        QVBoxLayout* l;
        // Tab 0
        m_pages[0] = page(l);
        m_errorSlot = slot(l, "productFormErrorSlot");
        // The price block.
        auto* priceBlock = new QWidget;
        auto* pb = new QVBoxLayout(priceBlock);
        pb->setContentsMargins(0, 0, 0, 0);
        pb->setSpacing(dpi(8));
        m_priceLabel = new EvField(QStringLiteral("سعر البيع"), m_price, true);
        pb->addWidget(m_priceLabel);
        // The line under the price pairs a text with the margin pill; show() fills both and hides
        // the pill when there is no margin to give.
        m_priceLine = new QWidget;
        auto* pl = new QHBoxLayout(m_priceLine);
        pl->setContentsMargins(0, 0, 0, 0);
        m_priceLineText = new TextBlock(QString(), ev::text(ev::muted, 12));
        m_priceLineText->setObjectName(QStringLiteral("productFormPriceLine"));
        pl->addWidget(m_priceLineText, 1);
        m_margin = new EvMarginPill(0);
        pl->addWidget(m_margin);
        pb->addWidget(m_priceLine);
        m_costField = new EvField(QStringLiteral("سعر الشراء"), m_cost);
        pb->addWidget(m_costField);
        l->addWidget(priceBlock);
        l->addWidget(evSep());
        m_nameField = new EvField(QStringLiteral("الاسم التجاري"), m_name, true);
        l->addWidget(m_nameField);
        m_similarSlot = slot(l, "productFormSimilarSlot");
        m_strengthField = new EvField(QStringLiteral("التركيز"), m_strength);
        // Opens the list of forms as a sheet; the chosen value comes back through the holder and
        // show().
        m_formRow = new EvPickRow(
            QStringLiteral("الشكل الدوائي"), [this] { openSheet(QStringLiteral("form")); }, true);
        m_formRow->setObjectName(QStringLiteral("productFormFormRow"));
        l->addWidget(evTwo(m_strengthField, m_formRow));
        // The pack box: persistent inputs, rebuilt chips and notes.
        m_packBox = new QWidget;
        m_packBox->setObjectName(QStringLiteral("productFormPack"));
        auto* pk = new QVBoxLayout(m_packBox);
        pk->setContentsMargins(0, 0, 0, 0);
        pk->setSpacing(dpi(12));
        pk->addWidget(evSep());
        pk->addWidget(evSub(QStringLiteral("الوحدات"), true));
        m_stripsField = new EvField(QStringLiteral("أشرطة في العلبة"), m_strips);
        m_pillsField = new EvField(QStringLiteral("حبات في العلبة"), m_pills);
        pk->addWidget(evTwo(m_stripsField, m_pillsField));
        m_chipsSlot = slot(pk, "productFormChipsSlot");
        m_stripPriceField = new EvField(QString(), m_stripPrice);
        m_piecePriceField = new EvField(QString(), m_piecePrice);
        // The pair is kept as a widget of its own so that showPack() can hide both prices at once,
        // as well as either one alone.
        m_levelPrices = evTwo(m_stripPriceField, m_piecePriceField);
        pk->addWidget(m_levelPrices);
        m_packNoteSlot = slot(pk, "productFormPackNoteSlot");
        l->addWidget(m_packBox);
        // The stretch takes the spare height, so the fields stay together at the top of the page.
        l->addStretch(1);

        // Tab 1
        m_pages[1] = page(l);
        l->setSpacing(dpi(14));
        auto* codes = new QWidget;
        auto* cl = new QVBoxLayout(codes);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(dpi(6));
        cl->addWidget(evLabel(QStringLiteral("الباركود"), false,
                              QStringLiteral("يمكن إضافة أكثر من رمز، فالشركات تغيّر الباركود "
                                             "والعلب القديمة تبقى على الرف")));
        // A bare layout instead of a slot: it has no widget of its own to hide, and without codes
        // it is simply empty.
        m_barcodeRows = new QVBoxLayout;
        m_barcodeRows->setSpacing(dpi(6));
        cl->addLayout(m_barcodeRows);
        auto* addRow = new QHBoxLayout;
        addRow->setSpacing(dpi(8));
        addRow->addWidget(m_barcode, 1);
        // Gets its action in show(), which withholds it while the typed code can't be added.
        m_addBarcode = new EvSquareButton(EvGlyph::plus, nullptr, QStringLiteral("إضافة الباركود"));
        m_addBarcode->setObjectName(QStringLiteral("productFormBarcodeAdd"));
        addRow->addWidget(m_addBarcode);
        cl->addLayout(addRow);
        l->addWidget(codes);
        m_barcodeNoteSlot = slot(l, "productFormBarcodeNotes");
        m_categoryRow = new EvPickRow(QStringLiteral("التصنيف"),
                                      [this] { openSheet(QStringLiteral("category")); });
        m_categoryRow->setObjectName(QStringLiteral("productFormCategoryRow"));
        l->addWidget(m_categoryRow);
        l->addWidget(new EvField(QStringLiteral("الاسم العلمي"), m_generic));
        l->addWidget(new EvField(QStringLiteral("الشركة المصنعة"), m_maker));
        m_aliasesField = new EvField(QStringLiteral("أسماء أخرى"), m_aliases);
        l->addWidget(m_aliasesField);
        l->addStretch(1);

        // Tab 2
        m_pages[2] = page(l);
        m_minQtyField = new EvField(QStringLiteral("الحد الأدنى للتنبيه"), m_minQty);
        m_minQtyField->setHint(QStringLiteral("يظهر في نواقص المخزن وعلى بطاقة البيع"));
        auto* expiryField = new EvField(QStringLiteral("التنبيه قبل الانتهاء"), m_expiry);
        expiryField->setHint(QStringLiteral("يظهر في جرس التنبيهات، بالأيام"));
        l->addWidget(evTwo(m_minQtyField, expiryField));
        auto* qty = new QWidget;
        auto* ql = new QVBoxLayout(qty);
        ql->setContentsMargins(0, 0, 0, 0);
        ql->setSpacing(dpi(6));
        ql->addWidget(evLabel(QStringLiteral("الكمية الابتدائية")));
        ql->addWidget(m_qty);
        ql->addWidget(new TextBlock(QStringLiteral("تدخل من قائمة الشراء أو الرصيد الافتتاحي"),
                                    ev::text(ev::muted, 11.5)));
        l->addWidget(qty);
        l->addWidget(evSub(QStringLiteral("الصرف")));
        // The toggle reports to the holder, and show() sets its value from the state afterwards.
        // The same goes for the toggle below.
        m_rx = new EvToggle(QStringLiteral("يحتاج وصفة طبية"),
                            QStringLiteral("يُنبَّه الكاشير عند إضافتها إلى الفاتورة"), false,
                            [this](bool v) { m_view->setRx(v); });
        m_rx->setObjectName(QStringLiteral("productFormRx"));
        m_ctrl = new EvToggle(QStringLiteral("مادة مراقَبة"),
                              QStringLiteral("تظهر بعلامة «مراقبة» ويُنبَّه الكاشير عند بيعها"), false,
                              [this](bool v) { m_view->setControlled(v); });
        m_ctrl->setObjectName(QStringLiteral("productFormCtrl"));
        l->addWidget(evToggles({m_rx, m_ctrl}));
        auto* storage = new QWidget;
        auto* sl = new QVBoxLayout(storage);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->setSpacing(dpi(6));
        sl->addWidget(evLabel(QStringLiteral("ظروف الحفظ")));
        QList<EvChoice> choices;
        for (StorageCondition c : {StorageCondition::room, StorageCondition::cool,
                                   StorageCondition::refrigerated, StorageCondition::frozen}) {
            // The wire string is the choice's key, so the grid's selection in show() and the
            // conversion back in the callback both work on it. The range loses the letter after
            // the degree sign to keep the tile text short.
            choices.append(
                {QVariant(storage_condition::wire(c)), storage_condition::label(c),
                 storage_condition::range(c).replace(QStringLiteral("°م"), QStringLiteral("°"))});
        }
        m_storageGrid = new EvChoiceGrid(choices, QVariant(), [this](const QVariant& v) {
            m_view->setStorage(storage_condition::fromWire(v.toString()));
        });
        m_storageGrid->setObjectName(QStringLiteral("productFormStorage"));
        sl->addWidget(m_storageGrid);
        sl->addWidget(
            new TextBlock(QStringLiteral("المبرّد والمجمّد يظهران بعلامة ثلجية بجانب اسم المادة"),
                          ev::text(ev::muted, 11.5)));
        l->addWidget(storage);
        l->addWidget(new EvField(QStringLiteral("ملاحظات"), m_note));
        l->addStretch(1);
    }

    // ---- the view -----------------------------------------------------------

    void show() {
        // Writing to an input in the pass below can send its text to the holder, whose changed
        // signal leads back here. Instead of nesting, the call leaves a mark and returns, and the
        // running loop makes one more pass.
        if (m_showing) {
            m_showAgain = true;
            return;
        }
        m_showing = true;
        // Each pass reads the state anew, and the loop ends with the first pass that caused no
        // further change. Code added to the pass must therefore settle, or the loop won't end.
        do {
            m_showAgain = false;
            show(m_view->state());
        } while (m_showAgain);
        m_showing = false;
    }

    void show(const ProductFormView& v) {
        // Brings the inputs in line with the holder, for instance after it has cleared or filled a
        // text itself. A field number without an input is skipped.
        for (int i = 0; i < kProductFormFieldCount; ++i) {
            if (m_inputs[i])
                m_inputs[i]->setText(v.texts[i]);
        }
        m_shell->setTitles(v.title, v.subtitle, !v.isNew);
        QList<EvTab> tabs;
        // Copies the holder's tab states into the kit's own type, which keeps the holder free of
        // widget types.
        for (const ProductFormTabView& t : v.tabs) {
            EvTab tab;
            tab.label = t.label;
            tab.locked = t.locked;
            tab.stepped = t.stepped;
            tab.done = t.done;
            tab.error = t.error;
            tab.changed = t.changed;
            tabs.append(tab);
        }
        m_shell->tabs()->setTabs(tabs, v.tab);
        m_shell->setBody(m_pages[v.tab]);
        // False on the first pass, when no tab has been shown yet, so opening the form doesn't
        // move the focus from here.
        const bool tabMoved = m_shownTab && *m_shownTab != v.tab;
        m_shownTab = v.tab;

        // Tab 0.
        clear(m_errorSlot);
        if (v.error)
            put(m_errorSlot, note(*v.error, [this] { m_view->adoptNameClash(); }),
                "productFormError");
        // parentWidget() is the slot's own widget; hiding it removes the gap an empty slot would
        // leave above the price.
        m_errorSlot->parentWidget()->setVisible(v.error.has_value());
        m_priceLabel->setLabel(v.priceLabel);
        m_price->setInvalid(v.priceInvalid);
        m_priceLineText->setStyle(v.priceLineIsError ? ev::text(ev::error, 12, 700)
                                                     : ev::text(ev::muted, 12));
        m_priceLineText->setText(v.priceLine);
        // Without a margin the pill keeps its last percentage, but it is hidden in the next step.
        if (v.marginPct)
            m_margin->setPercent(*v.marginPct);
        m_margin->setVisible(v.marginPct.has_value());
        m_costField->setLabel(v.costLabel);
        m_costField->setHint(v.costHint);
        m_nameField->setError(v.nameError);
        // The error text belongs to the field and the marking to the input inside it, so both are
        // set from the same value.
        m_name->setInvalid(v.nameError.has_value());
        showSimilar(v);
        m_formRow->setVisible(v.formRowShown);
        m_formRow->setValue(v.formValue);
        m_formRow->setError(v.formError);
        m_packBox->setVisible(v.packShown);
        showPack(v);

        // Tab 1.
        clear(m_barcodeRows);
        for (int i = 0; i < v.barcodes.size(); ++i) {
            // The tap handler needs its own copy of the code, since the list it comes from can
            // change before the user taps.
            const QString code = v.barcodes[i];
            auto* row = new EvBarcodeRow(code, i == 0, [this, code] { removeBarcode(code); });
            m_barcodeRows->addWidget(row);
            row->show();
        }
        m_barcode->setInvalid(v.barcodeInvalid);
        m_addBarcode->setOnTap(
            productFormTapIf(v.addBarcodeEnabled, [this] { m_view->addBarcode(); }));
        clear(m_barcodeNoteSlot);
        if (v.barcodeProblem)
            put(m_barcodeNoteSlot, note(*v.barcodeProblem), "productFormBarcodeProblem");
        if (v.clashNote)
            put(m_barcodeNoteSlot, note(*v.clashNote, [this] { openOwner(); }),
                "productFormClashNote");
        // Either of the two notes above keeps the slot visible, so what counts is what was really
        // added.
        m_barcodeNoteSlot->parentWidget()->setVisible(m_barcodeNoteSlot->count() > 0);
        m_categoryRow->setValue(v.categoryValue);
        m_aliasesField->setHint(v.aliasHint);

        // Tab 2.
        m_minQty->setSuffix(v.minQtySuffix);
        // Set by hand because this display isn't part of the m_inputs loop above.
        m_qty->setText(v.qtyText);
        m_qty->setSuffix(v.qtySuffix);
        m_rx->setValue(v.rx);
        m_ctrl->setValue(v.controlled);
        m_storageGrid->setSelected(QVariant(storage_condition::wire(v.storage)));
        // Four conditions fit in one row in the dialog and in two rows of two otherwise.
        m_storageGrid->setColumns(m_shell->isDialog() ? 4 : 2);

        showFooter(v);
        m_shell->setToast(v.flash);
        // A tab reached by "Next", "Back" or its header is worked from its
        // first field: the rebuilt footer stands last in the Tab chain, and
        // the Tab after it would wrap round to the close button.
        if (tabMoved)
            firstFieldOf(v.tab)->edit()->setFocus(Qt::TabFocusReason);
    }

    // Names the input that takes the focus when a tab is opened. The clamp keeps an unexpected tab
    // number inside the array: 5 would give the input of tab 2.
    EvInput* firstFieldOf(int tab) const {
        EvInput* const first[3] = {m_price, m_barcode, m_minQty};
        return first[std::clamp(tab, 0, 2)];
    }

    // Updates the units block in place. The inputs stay, so typing a count isn't interrupted,
    // while the chips and the note are built anew on each pass.
    void showPack(const ProductFormView& v) {
        m_pillsField->setVisible(v.pillsShown);
        m_stripsField->setLabel(v.stripsLabel);
        m_strips->setSuffix(v.stripsSuffix);
        m_pills->setSuffix(v.pillsSuffix);
        // Both counts are locked together, since they describe one pack. The note further down can
        // then lead to the correction sheet.
        m_strips->setReadOnly(v.packReadOnly);
        m_pills->setReadOnly(v.packReadOnly);
        m_stripsField->setHint(v.stripsHint);
        m_pillsField->setHint(v.pillsHint);
        m_pillsField->setError(v.pillsError);
        m_pills->setInvalid(v.pillsError.has_value());
        clear(m_chipsSlot);
        QList<EvUnitChip> chips;
        for (const ProductFormUnitChip& c : v.chips)
            chips.append({c.unit, c.count, c.other});
        if (!chips.isEmpty()) {
            QWidget* row = evUnitChips(chips);
            m_chipsSlot->addWidget(row);
            row->show();
        }
        m_chipsSlot->parentWidget()->setVisible(!chips.isEmpty());
        // The wrapper and the two prices are switched separately: a product may have a price for
        // one level and not for the other.
        m_levelPrices->setVisible(v.levelPricesShown);
        m_stripPriceField->setVisible(v.stripPriceShown);
        m_piecePriceField->setVisible(v.piecePriceShown);
        m_stripPriceField->setLabel(v.stripPriceLabel);
        m_stripPrice->setPlaceholder(v.stripPricePlaceholder);
        m_stripPriceField->setHint(v.stripPriceHint);
        m_piecePriceField->setLabel(v.piecePriceLabel);
        m_piecePrice->setPlaceholder(v.piecePricePlaceholder);
        m_piecePriceField->setHint(v.piecePriceHint);
        clear(m_packNoteSlot);
        // The note's action opens the pack sheet, which decides there whether the correction can
        // start.
        if (v.packNote)
            put(m_packNoteSlot, note(*v.packNote, [this] { openSheet(QStringLiteral("pack")); }),
                "productFormPackNote");
        m_packNoteSlot->parentWidget()->setVisible(v.packNote.has_value());
    }

    // The footer's buttons are built again only when its shape changes (the
    // tab, the layout), so that the focus stays on them while values change.
    void showFooter(const ProductFormView& v) {
        const bool dialog = m_shell->isDialog();
        // A new product on tab 2 in a dialog gives 0|2|1. For an existing product the tab is
        // written as 0, giving 1|0|1 on all its tabs, so its footer survives a change of tab.
        // Whatever else comes to decide which buttons exist has to be added to this string, or the
        // old footer stays.
        const QString shape = QStringLiteral("%1|%2|%3")
                                  .arg(v.isNew ? 0 : 1)
                                  .arg(v.isNew ? v.tab : 0)
                                  .arg(dialog ? 1 : 0);
        if (shape != m_footerShape) {
            m_footerShape = shape;
            // Asked before the footer is replaced, because the focused button goes away with it.
            const bool hadFocus = m_footer && m_footer->isAncestorOf(QApplication::focusWidget());
            auto* footer = new QWidget;
            auto* row = new QHBoxLayout(footer);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(dpi(8));
            // The old button belongs to the outgoing footer, so the pointer is reset before a new
            // one is made, if one is.
            m_back = nullptr;
            if (v.backShown) {
                m_back = new EvGhostButton(QStringLiteral("السابق"), nullptr);
                m_back->setObjectName(QStringLiteral("productFormBack"));
            }
            const bool last = v.primary != ProductFormView::Primary::next;
            // Created blank; the label, glyphs and action are set further down, where that happens
            // on every pass.
            m_primary = new EvSaveButton(QString(), nullptr, std::nullopt, std::nullopt);
            m_primary->setObjectName(last ? QStringLiteral("productFormSave")
                                          : QStringLiteral("productFormNext"));
            m_primary->setDefault(true);
            // In a dialog the buttons stand at the end of the row with a minimum width. In the
            // other layout they fill the width, alone for an existing product and as a pair for a
            // new one.
            if (dialog) {
                row->addStretch(1);
                if (m_back)
                    row->addWidget(m_back);
                m_primary->setMinimumWidth(dpi(v.isNew ? 200 : 240));
                m_primary->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
                row->addWidget(m_primary);
            } else if (!v.isNew) {
                row->addWidget(m_primary, 1);
            } else {
                // m_back may be null here when the tab shows no way back; the pair is still built
                // with the primary button.
                row->addWidget(evButtonPair(m_back, m_primary), 1);
            }
            m_shell->setFooter(footer);
            footer->show();
            m_footer = footer;
            // The focus moves to the new primary button, so the keyboard doesn't lose its place
            // when the footer changes under it.
            if (hadFocus)
                m_primary->setFocus();
        }
        // Actions are renewed on each pass, because whether they are enabled can change while the
        // shape stays the same.
        if (m_back)
            m_back->setOnTap(productFormTapIf(v.backEnabled, [this] { m_view->back(); }));
        m_primary->setLabel(v.primaryLabel);
        switch (v.primary) {
            // An existing product's changes aren't saved from here: the button opens the review,
            // and the save follows from the button in that sheet.
            case ProductFormView::Primary::review:
                m_primary->setGlyphs(EvGlyph::check, std::nullopt);
                m_primary->setOnTap(productFormTapIf(
                    v.primaryEnabled, [this] { openSheet(QStringLiteral("confirm")); }));
                break;
            case ProductFormView::Primary::next:
                m_primary->setGlyphs(std::nullopt, EvGlyph::chevL);
                m_primary->setOnTap(productFormTapIf(v.primaryEnabled, [this] { m_view->next(); }));
                break;
            case ProductFormView::Primary::save:
                m_primary->setGlyphs(EvGlyph::check, std::nullopt);
                m_primary->setOnTap(
                    productFormTapIf(v.primaryEnabled, [this] { m_view->finish(); }));
                break;
        }
    }

    // ---- similar products and codes of others -------------------------------

    void showSimilar(const ProductFormView& v) {
        // Builds the box of similar products anew on each pass, or hides the whole slot when there
        // are none.
        clear(m_similarSlot);
        const bool show = !v.similar.isEmpty();
        m_similarSlot->parentWidget()->setVisible(show);
        if (!show)
            return;
        auto* box = new QWidget;
        box->setObjectName(QStringLiteral("productFormSimilar"));
        box->setAttribute(Qt::WA_StyledBackground);
        // The selector is the box's own object name, so the background and the rounding don't
        // spread to the widgets inside it.
        box->setStyleSheet(
            QStringLiteral("#productFormSimilar { background: %1; border-radius: 12px; }")
                .arg(cssColour(T::orangeSoft)));
        auto* l = new QVBoxLayout(box);
        l->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        l->setSpacing(dpi(6));
        auto* head = new QHBoxLayout;
        head->addWidget(new TextBlock(v.similarHead, ev::text(ev::body, 12.5, 700)), 1);
        auto* hide = new HoverButton([this] { m_view->hideSimilar(); });
        hide->setObjectName(QStringLiteral("productFormSimilarHide"));
        hide->setAccessibleName(QStringLiteral("إخفاء"));
        auto* hl = new QHBoxLayout(hide);
        hl->setContentsMargins(dpi(4), dpi(2), dpi(4), dpi(2));
        auto* hideText =
            new TextBlock(QStringLiteral("إخفاء"), ev::text(ev::primaryText, 12.5, 800));
        hideText->setSingleLine(true);
        hl->addWidget(hideText);
        head->addWidget(hide, 0, Qt::AlignTop);
        l->addLayout(head);
        for (const ProductFormSimilar& similar : v.similar) {
            // A copy, because the row's tap handler may run after the list it came from has been
            // replaced.
            const CatalogueItem item = similar.item;
            auto* row = new HoverButton(
                productFormTapIf(v.similarEnabled, [this, item] { pickSuggestion(item); }));
            row->setObjectName(QStringLiteral("productFormSimilarRow"));
            row->setAccessibleName(item.name);
            // The highlight follows the hover value: at 0 nothing is painted, at 0.5 the white has
            // an alpha of 0.35, and at 1 it reaches 0.7.
            row->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                if (look.hover > 0) {
                    p.setRenderHint(QPainter::Antialiasing);
                    p.setPen(Qt::NoPen);
                    QColor c = T::white;
                    c.setAlphaF(0.7 * look.hover);
                    p.setBrush(c);
                    p.drawRoundedRect(r, dp(10), dp(10));
                }
            });
            auto* rl = new QHBoxLayout(row);
            rl->setContentsMargins(dpi(8), dpi(6), dpi(8), dpi(6));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(dpi(2));
            auto* name = new TextBlock(item.name, ev::text(ev::ink, 14, 700));
            name->setSingleLine(true);
            // Trade names are shown left to right even inside the right-to-left form.
            name->setLtr(true);
            name->setAlign(TextBlock::Align::start);
            texts->addWidget(name);
            auto* factLine = new TextBlock(similar.facts, ev::text(ev::muted, 12));
            factLine->setSingleLine(true);
            texts->addWidget(factLine);
            rl->addLayout(texts, 1);
            auto* action = new TextBlock(v.similarAction, ev::text(ev::primaryText, 12.5, 800));
            action->setSingleLine(true);
            rl->addWidget(action);
            l->addWidget(row);
        }
        m_similarSlot->addWidget(box);
        box->show();
    }

    // Asks before a code is taken off, and the holder removes it after a yes. The rows change
    // through the changed signal, not here.
    void removeBarcode(const QString& code) {
        PosConfirmOptions options;
        options.subtitle = m_view->input().text(Field::name).trimmed();
        options.consequence = QStringLiteral("العلب التي تحمل هذا الرمز لن تُقرأ بعد الآن.");
        // The answer comes later, when the page may already be closed; the guarded pointer turns
        // that case into no action.
        QPointer<ProductFormPage> self(this);
        showPosConfirm(
            this,
            QStringLiteral("سيُحذف الرمز ") + isolate(code) + QStringLiteral(" من هذه المادة."),
            QStringLiteral("حذف"), QStringLiteral("حذف الباركود؟"), options,
            [self, code](std::optional<bool> ok) {
                // The optional covers a dialog closed without an answer. Comparing with true
                // treats that the same as a no.
                if (self && ok == true)
                    self->m_view->removeBarcode(code);
            });
    }

    // Leads from a barcode clash to the product that already has the code. The form ends on the
    // way, so the user has to confirm that unsaved entries go.
    void openOwner() {
        const auto owner = m_view->clashOwner();
        if (!owner)
            return;
        PosConfirmOptions options;
        options.tone = Tone::warn;
        QPointer<ProductFormPage> self(this);
        // Copied now, since the clash held by the holder may have changed by the time the answer
        // comes.
        const CatalogueItem item = *owner;
        showPosConfirm(this, QStringLiteral("سيُغلق هذا النموذج، وما لم يُحفظ فيه لن يبقى."),
                       QStringLiteral("فتح"),
                       QStringLiteral("فتح «") + item.name + QStringLiteral("»؟"), options,
                       [self, item](std::optional<bool> ok) {
                           if (!self || ok != true)
                               return;
                           // The route closes with a hand-over in place of a result;
                           // showProductForm() recognises it by its type.
                           if (auto* route = OverlayRoute::of(self))
                               route->closeWith(OpenOther{item});
                       });
    }

    // Takes one of two paths for a tapped similar product. Without a barcode in the form it offers
    // to open that product; with one or more it offers to attach them to it, so no second product
    // is created.
    void pickSuggestion(const CatalogueItem& item) {
        // Taken from the holder's current input at the moment of the tap, and used for both the
        // choice of path and the wording of the question.
        const QStringList codes = product_form_view::effectiveBarcodes(m_view->input());
        QPointer<ProductFormPage> self(this);
        PosConfirmOptions options;
        options.tone = Tone::warn;
        if (codes.isEmpty()) {
            showPosConfirm(this, QStringLiteral("سيُغلق هذا النموذج، وما لم يُحفظ فيه لن يبقى."),
                           QStringLiteral("فتح"),
                           QStringLiteral("فتح «") + item.name + QStringLiteral("»؟"), options,
                           [self, item](std::optional<bool> ok) {
                               if (!self || ok != true)
                                   return;
                               if (auto* route = OverlayRoute::of(self))
                                   route->closeWith(OpenSheet{item});
                           });
            return;
        }
        // Attaching codes writes to the product, which needs posting; without it the tap has no
        // effect.
        if (!m_view->sources().posting)
            return;
        options.subtitle = item.name;
        options.consequence = QStringLiteral("كل علبة تحمل هذا الرمز ستُقرأ كهذه المادة.");
        // One code gets the singular wording and two or more the plural. Strength and pack are
        // added to the name, so the user can tell similar products apart before agreeing.
        const QString message =
            (codes.size() == 1 ? QStringLiteral("سيُضاف الرمز") : QStringLiteral("ستُضاف الرموز")) +
            QLatin1Char(' ') + joinIsolated(codes) + QStringLiteral(" إلى «") + isolate(item.name) +
            QStringLiteral("»") + productFormIdentity(item) +
            QStringLiteral("، ولن تُنشأ مادة جديدة.");
        showPosConfirm(this, message, QStringLiteral("ربط"),
                       QStringLiteral("ربط الباركود بهذه المادة؟"), options,
                       [self, item](std::optional<bool> ok) {
                           // The holder carries out the attaching; the form stays open until the
                           // holder reports that it is done.
                           if (self && ok == true)
                               self->m_view->adopt(item.id, item.name);
                       });
    }

    // ---- sheets -------------------------------------------------------------

    void closeSheet() {
        m_shell->setSheet(nullptr);
        show();
    }

    // Builds the sheet with the given name and hands it to the shell. A name that matches no
    // branch leaves the pointer null, which closes the present sheet just as closeSheet() does.
    void openSheet(const QString& name) {
        // A copy of the state, so the rows and texts of one sheet all come from the same moment.
        const ProductFormView v = m_view->state();
        const ProductFormSources& s = m_view->sources();
        const std::optional<DosageForm> form = m_view->input().form;
        const std::optional<QString> categoryId = m_view->input().categoryId;
        QWidget* sheet = nullptr;
        auto dismiss = [this] { closeSheet(); };
        if (name == QLatin1String("form")) {
            QList<EvPickerItem> items;
            for (DosageForm f : formsFor(form))
                items.append({QVariant(dosage_form::wire(f)),
                              dosage_form::catalogue().entryOf(f).label(),
                              dosage_form::toString(f)});
            auto* list =
                new EvPickerList(items, form ? QVariant(dosage_form::wire(*form)) : QVariant(),
                                 [this](const QVariant& value) {
                                     // The value has to reach the holder before the sheet closes,
                                     // because closeSheet() runs show() and the row then displays
                                     // the new form.
                                     m_view->pickForm(value.toString());
                                     closeSheet();
                                     // The focus is back on the row that opened the
                                     // picker: on to the next field.
                                     m_shell->moveFocusOn();
                                 });
            list->setObjectName(QStringLiteral("productFormFormPicker"));
            sheet = new EvSheet(QStringLiteral("الشكل الدوائي"), {list}, dismiss);
        } else if (name == QLatin1String("category")) {
            QList<EvPickerItem> items;
            for (const auto& c : s.categories)
                items.append({QVariant(c.id), c.name, QString()});
            auto* list = new EvPickerList(
                items, categoryId ? QVariant(*categoryId) : QVariant(),
                [this](const QVariant& value) {
                    // Same order as for the form picker: store, close, then move the focus on.
                    m_view->pickCategory(value.toString());
                    closeSheet();
                    m_shell->moveFocusOn();
                },
                QStringLiteral("لا توجد تصنيفات — تُضاف من شاشة التصنيفات."));
            list->setObjectName(QStringLiteral("productFormCategoryPicker"));
            sheet = new EvSheet(QStringLiteral("التصنيف"), {list}, dismiss);
        } else if (name == QLatin1String("confirm")) {
            QList<EvChange> rows;
            for (const ProductFormChange& c : v.changes)
                rows.append({c.label, c.before, c.after});
            QList<QWidget*> children{evDiff(rows)};
            if (v.priceChanged)
                children.append(new EvNote(
                    QStringLiteral("السعر الجديد يسري على المبيعات القادمة فقط."), false));
            // Without posting the review can still be read, but the confirm button has no action.
            auto* confirm = new EvSaveButton(QStringLiteral("تأكيد الحفظ"),
                                             productFormTapIf(s.posting.has_value(),
                                                              [this] {
                                                                  // The review is taken away before the save starts,
                                                                  // so progress and a possible error appear on the
                                                                  // form itself.
                                                                  m_shell->setSheet(nullptr);
                                                                  m_view->save();
                                                              }),
                                             EvGlyph::check);
            confirm->setObjectName(QStringLiteral("productFormConfirm"));
            confirm->setDefault(true);
            auto* back = new EvGhostButton(QStringLiteral("رجوع"), dismiss);
            back->setObjectName(QStringLiteral("productFormReviewBack"));
            children.append(evButtonPair(back, confirm));
            sheet = new EvSheet(QStringLiteral("مراجعة التعديلات"), children, dismiss);
            sheet->setObjectName(QStringLiteral("productFormReview"));
        } else if (name == QLatin1String("leave")) {
            const int n = int(v.changes.size());
            // The noun changes with the number: 1 and 2 use the singular form, 3 and above the
            // plural.
            auto* text =
                new TextBlock(QStringLiteral("عدّلت ") + QString::number(n) + QLatin1Char(' ') +
                                  (n <= 2 ? QStringLiteral("حقل") : QStringLiteral("حقول")) +
                                  QStringLiteral(". إذا خرجت الآن ستضيع."),
                              ev::text(ev::body, 14));
            text->setObjectName(QStringLiteral("productFormLeaveText"));
            auto* discard = new EvGhostButton(
                QStringLiteral("تجاهل التعديلات"),
                [this] {
                    // Dismisses the route directly. Going through close() would find the same
                    // unsaved changes and open this question again.
                    if (auto* route = OverlayRoute::of(this))
                        route->dismiss();
                },
                true);
            discard->setObjectName(QStringLiteral("productFormLeaveDiscard"));
            auto* stay = new EvSaveButton(QStringLiteral("متابعة التعديل"), dismiss);
            stay->setObjectName(QStringLiteral("productFormLeaveStay"));
            // Staying is the default button, so Enter doesn't throw the changes away.
            stay->setDefault(true);
            sheet = new EvSheet(QStringLiteral("تعديلات غير محفوظة"),
                                {text, evButtonPair(discard, stay)}, dismiss);
            sheet->setObjectName(QStringLiteral("productFormLeave"));
        } else if (name == QLatin1String("pack")) {
            const auto& factory = product_form_seam::packCorrectionSheetFactory();
            // The correction needs three things: a form without unsaved changes, a registered
            // factory and a stored product. If one of them fails, a sheet with an explanation
            // opens instead.
            if (v.changes.isEmpty() && factory && s.existing) {
                QPointer<ProductFormPage> self(this);
                sheet = factory(m_container, {s.existing->id, s.posting,
                                              [self](const QString& message) {
                                                  if (!self)
                                                      return;
                                                  // The sheet goes first; then the holder learns of
                                                  // the correction and receives the message to report.
                                                  self->m_shell->setSheet(nullptr);
                                                  self->m_view->packCorrected(message);
                                              },
                                              dismiss});
            } else {
                auto* text =
                    new TextBlock(v.changes.isEmpty()
                                      ? QStringLiteral("تصحيح التعبئة غير متاح على هذا الجهاز بعد.")
                                      : QStringLiteral("في النموذج تعديلات غير محفوظة. احفظها أو "
                                                       "تجاهلها أولاً — التصحيح يُغلق النموذج."),
                                  ev::text(ev::body, 14));
                auto* back = new EvSaveButton(QStringLiteral("رجوع"), dismiss);
                sheet = new EvSheet(QStringLiteral("تصحيح التعبئة"),
                                    {text, evButtonPair(nullptr, back)}, dismiss);
            }
            // Applies to both branches, so the factory has to return a sheet and not a null
            // pointer.
            sheet->setObjectName(QStringLiteral("productFormPackSheet"));
        }
        // Replaces a sheet that is already open, so there is one at a time.
        m_shell->setSheet(sheet);
        show();
    }

    // Held by reference for the correction sheet, so the container has to outlive the page.
    ProviderContainer& m_container;
    ProductFormViewHolder* m_view;
    EvShell* m_shell;
    QWidget* m_pages[3]{};
    // Indexed by ProductFormField. Entries without an input stay null, and show() tests for that.
    EvInput* m_inputs[kProductFormFieldCount]{};
    // A guarded pointer, since setFooter() hands the footer to the shell and an old one may be
    // deleted there.
    QPointer<QWidget> m_footer;
    QString m_footerShape;
    // Null whenever the present footer has no back button, so it is tested before each use.
    EvGhostButton* m_back = nullptr;
    EvSaveButton* m_primary = nullptr;
    // The pair guards show() against itself: the first flag says that a pass is running, the
    // second that the state changed during it.
    bool m_showing = false;
    bool m_showAgain = false;
    // The tab of the last pass, empty before the first one; comparing it with the new tab shows
    // when the focus has to move.
    std::optional<int> m_shownTab;

    // These pointers have no initial value. buildInputs() and buildPages() set them in the
    // constructor, and nothing may call show() before both have run.
    EvInput *m_price, *m_cost, *m_name, *m_strength, *m_strips, *m_pills, *m_stripPrice,
        *m_piecePrice, *m_barcode, *m_generic, *m_maker, *m_aliases, *m_minQty, *m_expiry, *m_qty,
        *m_note;
    EvField *m_priceLabel, *m_costField, *m_nameField, *m_strengthField, *m_stripsField,
        *m_pillsField, *m_stripPriceField, *m_piecePriceField, *m_aliasesField, *m_minQtyField;
    QWidget* m_priceLine;
    TextBlock* m_priceLineText;
    EvMarginPill* m_margin;
    EvPickRow *m_formRow, *m_categoryRow;
    QWidget *m_packBox, *m_levelPrices;
    QVBoxLayout *m_errorSlot, *m_similarSlot, *m_chipsSlot, *m_packNoteSlot, *m_barcodeRows,
        *m_barcodeNoteSlot;
    EvSquareButton* m_addBarcode;
    EvToggle *m_rx, *m_ctrl;
    EvChoiceGrid* m_storageGrid;
};

}  // namespace

// Opens the form in its route and turns the way it ended into one call of done. A result is passed
// on, a hand-over opens the next screen first, and a plain dismissal gives an empty optional.
OverlayRoute* showProductForm(QWidget* context, ProviderContainer& container,
                              ProductFormOptions options,
                              std::function<void(std::optional<ProductFormResult>)> done) {
    // options is copied rather than moved, because its barcode is read again below.
    auto* page = new ProductFormPage(container, options);
    // The widget that asked for the form may be gone by the time it closes, so it is tracked and
    // tested before a follow-up screen is opened on it.
    QPointer<QWidget> caller(context);
    // The callback runs long after this function has returned. It keeps a pointer to the
    // container, which therefore has to live longer than the route.
    ProviderContainer* held = &container;
    const std::optional<QString> initialBarcode = options.initialBarcode;
    return showEvPanel(
        context, page, [page] { page->close(); },
        [caller, held, done, initialBarcode](std::any result) {
            // done may be empty, and wrapping it here spares each exit below the test.
            auto finish = [done](std::optional<ProductFormResult> r) {
                if (done)
                    done(std::move(r));
            };
            // The pointer form of any_cast gives null for another type instead of throwing, so the
            // possible endings can be tried one after the other.
            if (const auto* other = std::any_cast<OpenOther>(&result)) {
                if (!caller)
                    return finish(std::nullopt);
                // The same done goes to the new form, so the original caller hears once, from the
                // last form in the chain. The first barcode is carried along.
                showProductForm(caller, *held, {other->item, initialBarcode}, done);
                return;
            }
            if (const auto* sheet = std::any_cast<OpenSheet>(&result)) {
                const auto& opener = product_form_seam::productSheetOpener();
                if (!caller || !opener)
                    return finish(std::nullopt);
                // Opening the product's sheet changes nothing through this form, so the caller
                // gets an empty result, and gets it when the sheet calls back.
                opener(caller, *held, sheet->item.id, [finish] { finish(std::nullopt); });
                return;
            }
            if (const auto* r = std::any_cast<ProductFormResult>(&result))
                return finish(*r);
            // Reached when the route was dismissed, where the value matches none of the types
            // above.
            finish(std::nullopt);
        });
}

}  // namespace velora
