/*
 * Builds the three modal forms that add or edit a customer, a supplier or a representative. Each
 * page creates a view holder as its child, fills its boxes from the holder's input, then sends
 * edits back to the holder and redraws from the holder's state in its own show(). Saving follows
 * the same loop: the page asks the holder to save, and closes the overlay route with a result once
 * the state reports success. The boxes are filled before their signals are connected, and the
 * first push and first show() come last, when the widgets they touch exist. The functions at the
 * end wrap each page in a factory for showPosModal.
 */
#include "core/providers/provider_container.h"
#include "features/parties/application/party_forms_view.h"
#include "features/parties/presentation/party_forms.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/theme/display_scale.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// The height passes through dpi(), so callers give unscaled design units. The widget is created
// without a parent, so the caller has to place it in something that takes ownership.
QWidget* partyEditGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// The name is decoded as Latin-1, so it must stay plain ASCII like the names used here. Options
// arrive by value and are moved on, so a caller that passes a named variable keeps its own copy
// intact.
ModalTextField* partyEditField(const char* name, ModalTextFieldOptions options) {
    auto* field = new ModalTextField(std::move(options));
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// Shared by the money boxes and the credit term in days; only the hint and the suffix differ.
// Left-to-right is forced because digits are entered inside a right-to-left form. The digits flag
// is a Qt input method hint, which guides on-screen keyboards and is no substitute for validation,
// so number errors still come from the view state.
ModalTextFieldOptions partyEditAmountOptions(const QString& hint, const QString& suffix) {
    ModalTextFieldOptions o;
    o.hint = hint;
    o.suffix = suffix;
    o.mono = true;
    o.ltr = true;
    o.keyboardType = Qt::ImhDigitsOnly;
    return o;
}

// Dialable characters are hinted instead of digits alone, so that signs such as + remain available
// on an on-screen keyboard.
ModalTextFieldOptions partyEditPhoneOptions() {
    ModalTextFieldOptions o;
    o.hint = QStringLiteral("0770 000 0000");
    o.icon = PosIcon::phone;
    o.mono = true;
    o.ltr = true;
    o.keyboardType = Qt::ImhDialableCharactersOnly;
    return o;
}

// ---- Customer ------------------------------------------------------------

class CustomerFormPage : public QWidget {
public:
    // The title, subtitle and save label are read from the state once, while the modal is being
    // built. show() doesn't refresh them, so a later state that changed them would not reach the
    // screen.
    CustomerFormPage(ProviderContainer& container, OverlayRoute& route,
                     std::optional<CustomerSummary> initial)
        : m_view(new CustomerFormViewHolder(container, std::move(initial), this)), m_route(&route) {
        const CustomerFormInput& in = m_view->input();
        const CustomerFormView& v = m_view->state();

        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("الاسم الثلاثي أو اسم الجهة");
        nameOptions.icon = PosIcon::user;
        nameOptions.autofocus = true;
        // Submitting the name box goes straight to the view holder's save(), the same call the
        // save button makes.
        nameOptions.onSubmitted = [this](const QString&) { m_view->save(); };
        m_name = partyEditField("customerName", nameOptions);
        m_phone = partyEditField("customerPhone", partyEditPhoneOptions());
        m_limit = partyEditField(
            "customerLimit", partyEditAmountOptions(QStringLiteral("0"), QStringLiteral("د.ع")));
        m_limitField = new ModalField(m_limit, {.label = QStringLiteral("سقف الدين المسموح"),
                                                .help = QStringLiteral("اتركه فارغاً لبيع "
                                                                       "نقدي فقط")});
        m_kind = new ModalSegmented<CustomerKind>(
            in.kind,
            {{CustomerKind::walkIn, QStringLiteral("عابر"), std::nullopt},
             {CustomerKind::chronic, QStringLiteral("مزمن"), std::nullopt},
             {CustomerKind::wholesale, QStringLiteral("جملة"), std::nullopt}},
            [this](CustomerKind kind) {
                // The control is moved explicitly after the holder has the new kind, since show()
                // never touches it. The lambda reads m_kind through this when a choice is made, by
                // which time the constructor has assigned the member.
                m_view->setKind(kind);
                m_kind->setValue(kind);
            });
        m_kind->setObjectName(QStringLiteral("customerKind"));
        m_address = new ModalTextArea(QStringLiteral("المنطقة، أقرب نقطة دالة…"), 2);
        m_address->setObjectName(QStringLiteral("customerAddress"));
        // These fills must come before the connections below. The changed lambda sends all four
        // texts at once, so filling the name with the signals already connected would send the
        // holder its phone, limit and address as empty text.
        m_name->setText(in.name);
        m_phone->setText(in.phone);
        m_limit->setText(in.limit);
        m_address->setText(in.address);

        auto* grid = new ModalGrid(
            {{true,
              new ModalField(m_name, {.label = QStringLiteral("اسم العميل"), .required = true})},
             {false, new ModalField(m_phone, QStringLiteral("رقم الهاتف"))},
             {false, m_limitField},
             {true, new ModalField(m_kind, QStringLiteral("نوع العميل"))},
             {true, new ModalField(m_address, QStringLiteral("العنوان"))}});
        // The note area starts as an empty box without margins, and show() puts a note into it
        // when there is one to display.
        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);

        // Cancel begins without an action because show() assigns one from cancelEnabled. Save gets
        // its action here for good, and show() changes only its busy mark.
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("customerCancel"));
        m_save = new PosModalButton(
            v.saveLabel, [this] { m_view->save(); }, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("customerSave"));
        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.tone = Tone::accent;
        options.size = PosModalSize::md;
        auto* modal = new PosModal(v.title, PosIcon::users, {grid, partyEditGap(12), notes},
                                   new PosModalFooter({m_save, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("customerModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // All four texts travel together on every edit, so the holder receives a complete set and
        // no box needs its own setter. The customer kind is sent separately by its control.
        auto changed = [this] {
            m_view->setTexts(m_name->text(), m_phone->text(), m_limit->text(), m_address->text());
        };
        connect(m_name->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_phone->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_limit->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_address->edit(), &QPlainTextEdit::textChanged, this, changed);
        // Connected before changed() runs, so a state change caused by that first push is already
        // followed.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        changed();
        // The explicit call draws the first state even if the push above caused no change signal.
        // It needs the note layout and both buttons, so it has to stay after their creation.
        show(m_view->state());
    }

private:
    // A saved id ends the form: the route is closed with it and the rest of the state is not
    // drawn. Otherwise the errors, the busy mark, the cancel action and the note are brought into
    // line with the state.
    void show(const CustomerFormView& v) {
        if (v.savedId) {
            m_route->closeWith(*v.savedId);
            return;
        }
        m_name->setError(v.nameError);
        m_limit->setError(v.limitError);
        m_save->setBusy(v.busy);
        // The action is replaced on each pass. While cancel is not enabled the button holds an
        // empty function, so pressing it has no handler that could dismiss the route.
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
        // One note is shown at a time: a save error first, then the name warning, then the limit
        // note. With no error, a name warning and a limit error together, the name warning is the
        // text shown, while the limit box still carries its own error mark.
        QString note = !v.error.isEmpty() ? v.error : v.nameWarning;
        if (note.isEmpty() && v.limitError)
            note = v.limitNote;
        // showNoteIn runs only when the text differs from the last one, so ordinary typing doesn't
        // rebuild the note. m_shownNote starts empty, and a first state without a note therefore
        // builds nothing.
        if (note != m_shownNote) {
            m_shownNote = note;
            showNoteIn(m_notes,
                       v.error.isEmpty() ? QStringLiteral("customerWarning")
                                         : QStringLiteral("customerError"),
                       note, v.error.isEmpty() ? Tone::warn : Tone::danger);
        }
    }

    CustomerFormViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    ModalTextField* m_name;
    ModalTextField* m_phone;
    ModalTextField* m_limit;
    ModalField* m_limitField;
    ModalSegmented<CustomerKind>* m_kind;
    ModalTextArea* m_address;
    QVBoxLayout* m_notes;
    // Text of the note now on screen, kept only for the comparison in show().
    QString m_shownNote;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// ---- Supplier ------------------------------------------------------------

class SupplierFormPage : public QWidget {
public:
    // m_adding is initialised from m_view->state(). Members are initialised in declaration order,
    // so m_view must stay declared ahead of m_adding. The flag is read once, and the choice to
    // show the opening balance then holds for the life of the page.
    SupplierFormPage(ProviderContainer& container, OverlayRoute& route,
                     std::optional<SupplierSummary> initial)
        : m_view(new SupplierFormViewHolder(container, std::move(initial), this)),
          m_route(&route),
          m_adding(m_view->state().openingShown) {
        const SupplierFormInput& in = m_view->input();
        const SupplierFormView& v = m_view->state();

        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("مذخر الرافدين الطبي");
        nameOptions.icon = PosIcon::building;
        nameOptions.autofocus = true;
        m_name = partyEditField("supplierName", nameOptions);
        m_phone = partyEditField("supplierPhone", partyEditPhoneOptions());
        ModalTextFieldOptions cityOptions;
        cityOptions.hint = QStringLiteral("بغداد / الشورجة");
        cityOptions.icon = PosIcon::pin;
        m_city = partyEditField("supplierCity", cityOptions);
        ModalTextFieldOptions contactOptions;
        contactOptions.hint = QStringLiteral("اختياري");
        contactOptions.icon = PosIcon::user;
        m_contact = partyEditField("supplierContact", contactOptions);
        // This is the one text box not filled from the input below, so the first push sends it as
        // empty text. When m_adding is false, relayGrid() keeps its field hidden.
        m_opening = partyEditField(
            "supplierOpening", partyEditAmountOptions(QStringLiteral("0"), QStringLiteral("د.ع")));
        m_rating = new ModalSegmented<SupplierRating>(
            in.rating,
            {{SupplierRating::a, supplier_rating::label(SupplierRating::a), std::nullopt},
             {SupplierRating::b, supplier_rating::label(SupplierRating::b), std::nullopt},
             {SupplierRating::c, supplier_rating::label(SupplierRating::c), std::nullopt},
             {SupplierRating::unrated, supplier_rating::label(SupplierRating::unrated),
              std::nullopt}},
            [this](SupplierRating rating) {
                // As show() leaves the rating alone, this callback both records the choice and
                // moves the control.
                m_view->setRating(rating);
                m_rating->setValue(rating);
            });
        m_rating->setObjectName(QStringLiteral("supplierRating"));
        m_dealing = new ModalSegmented<bool>(in.onCredit,
                                             {{false, QStringLiteral("نقد"), PosIcon::wallet},
                                              {true, QStringLiteral("آجل"), PosIcon::calendar}},
                                             [this](bool credit) {
                                                 m_dealing->setValue(credit);
                                                 // The holder must learn the choice before
                                                 // relayGrid() runs, because that method reads
                                                 // onCredit back from the holder's input. In the
                                                 // opposite order the grid would be laid out for the
                                                 // previous choice.
                                                 m_view->setOnCredit(credit);
                                                 relayGrid();
                                             });
        m_dealing->setObjectName(QStringLiteral("supplierDealing"));
        m_term = partyEditField(
            "supplierTerm", partyEditAmountOptions(QStringLiteral("30"), QStringLiteral("يوم")));
        m_address = new ModalTextArea(QStringLiteral("الشارع، أقرب نقطة دالة…"), 2);
        m_address->setObjectName(QStringLiteral("supplierAddress"));
        m_name->setText(in.name);
        m_phone->setText(in.phone);
        m_city->setText(in.city);
        m_contact->setText(in.contact);
        m_term->setText(in.termDays);
        m_address->setText(in.address);

        // A lasting container for the grid, which is replaced whenever the dealing changes. The
        // modal holds this container, so it needs no rebuilding itself.
        m_gridHolder = new QWidget;
        m_gridLayout = new QVBoxLayout(m_gridHolder);
        m_gridLayout->setContentsMargins(0, 0, 0, 0);
        // The order matters: relayGrid() picks fields by position. For example, 4 is the opening
        // balance, 6 the dealing and 7 the term, so inserting or moving an entry here means
        // changing the indexes there.
        m_fields = {
            new ModalField(m_name, {.label = QStringLiteral("اسم المذخر"), .required = true}),
            new ModalField(m_phone, QStringLiteral("رقم الهاتف")),
            new ModalField(m_city, QStringLiteral("المدينة / المنطقة")),
            new ModalField(m_contact, QStringLiteral("اسم المندوب")),
            new ModalField(m_opening, {.label = QStringLiteral("رصيد افتتاحي (دين سابق)"),
                                       .help = QStringLiteral("ما تدين به للمذخر قبل استخدام "
                                                              "البرنامج")}),
            new ModalField(m_rating, {.label = QStringLiteral("التقييم"),
                                      .help = QStringLiteral("يساعدك على ترتيب المذاخر عند "
                                                             "الطلب")}),
            new ModalField(m_dealing, QStringLiteral("طريقة التعامل الافتراضية")),
            new ModalField(m_term, QStringLiteral("مدة الآجل")),
            new ModalField(m_address, QStringLiteral("العنوان"))};
        // Gives every field an owner before the first grid is made. A grid may leave some out,
        // such as the term for a cash supplier, and those would otherwise have no parent to delete
        // them.
        for (QWidget* f : m_fields)
            f->setParent(m_gridHolder);
        // Needs the holder, its layout and the full field list. On this first run m_grid is still
        // null, so there is no old grid to take down.
        relayGrid();
        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("supplierCancel"));
        m_save = new PosModalButton(
            v.saveLabel, [this] { m_view->save(); }, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("supplierSave"));
        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.size = PosModalSize::md;
        auto* modal =
            new PosModal(v.title, PosIcon::building, {m_gridHolder, partyEditGap(12), notes},
                         new PosModalFooter({m_save, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("supplierModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Sends every text box, including an opening balance or term that is currently hidden.
        // What was typed in a hidden box therefore still reaches the holder. Rating and dealing go
        // through their own callbacks.
        auto changed = [this] {
            m_view->setTexts({.name = m_name->text(),
                              .phone = m_phone->text(),
                              .city = m_city->text(),
                              .contact = m_contact->text(),
                              .opening = m_opening->text(),
                              .termDays = m_term->text(),
                              .address = m_address->text()});
        };
        for (ModalTextField* f : {m_name, m_phone, m_city, m_contact, m_opening, m_term})
            connect(f->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_address->edit(), &QPlainTextEdit::textChanged, this, changed);
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // One full push after the boxes are filled, then an explicit draw, so the first screen
        // doesn't depend on whether the push raised a change signal.
        changed();
        show(m_view->state());
    }

private:
    // The grid again: the opening balance only when adding, the term beside
    // the dealing while on credit.
    void relayGrid() {
        // Takes down the previous grid but keeps its fields, so typed text and signal connections
        // survive a switch between cash and credit.
        if (m_grid) {
            m_gridLayout->removeWidget(m_grid);
            // Qt deletes children along with their parent, so the fields are moved out before the
            // old grid is scheduled for deletion.
            for (QWidget* f : m_fields)
                f->setParent(m_gridHolder);
            // Deletion is deferred because this method can run inside the callback of the dealing
            // control, which was sitting in that same grid. The click can finish before the grid
            // goes.
            m_grid->deleteLater();
        }
        // The item list varies with two flags. Adding on credit uses all nine fields; editing a
        // cash supplier uses seven, leaving out 4 and 7.
        QList<ModalGrid::Item> items = {
            {true, m_fields[0]}, {false, m_fields[1]}, {false, m_fields[2]}, {false, m_fields[3]}};
        const bool onCredit = m_view->input().onCredit;
        if (m_adding)
            items.append({false, m_fields[4]});
        items.append({true, m_fields[5]});
        // The flag is true for cash, when the dealing has no companion, and false on credit, when
        // the term follows it in the list.
        items.append({!onCredit, m_fields[6]});
        if (onCredit)
            items.append({false, m_fields[7]});
        items.append({true, m_fields[8]});
        // All fields are hidden first and only the chosen ones shown again. A child that was never
        // hidden explicitly would appear with its parent even though no layout places it. The
        // show() loop is also needed because changing a widget's parent in Qt hides it.
        for (QWidget* f : m_fields)
            f->hide();
        for (const auto& item : items)
            item.widget->show();
        m_grid = new ModalGrid(items);
        m_gridLayout->addWidget(m_grid);
    }
    // Works as the customer page does: a saved id closes the route and skips the drawing, and any
    // other state updates the marks, buttons and note. The grid is not touched here, as only the
    // dealing callback lays it out again.
    void show(const SupplierFormView& v) {
        if (v.savedId) {
            m_route->closeWith(*v.savedId);
            return;
        }
        m_name->setError(v.nameError);
        m_opening->setError(v.openingError);
        m_term->setError(v.termError);
        m_save->setBusy(v.busy);
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
        // The save error wins over the name warning, and the amount message comes last. The
        // opening balance and the term share that one message, so two wrong numbers give one note
        // and two marked boxes.
        QString note = v.error;
        if (note.isEmpty())
            note = v.nameWarning;
        if (note.isEmpty() && (v.openingError || v.termError))
            note = party_forms::amountError();
        if (note != m_shownNote) {
            m_shownNote = note;
            showNoteIn(m_notes,
                       v.error.isEmpty() ? QStringLiteral("supplierWarning")
                                         : QStringLiteral("supplierError"),
                       note, v.error.isEmpty() ? Tone::warn : Tone::danger);
        }
    }

    SupplierFormViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    // True when the state asked for the opening balance as the page was created.
    bool m_adding;
    ModalTextField* m_name;
    ModalTextField* m_phone;
    ModalTextField* m_city;
    ModalTextField* m_contact;
    ModalTextField* m_opening;
    ModalSegmented<SupplierRating>* m_rating;
    ModalSegmented<bool>* m_dealing;
    ModalTextField* m_term;
    ModalTextArea* m_address;
    QWidget* m_gridHolder;
    QVBoxLayout* m_gridLayout;
    // Must start as null, because relayGrid() tests it on its first run to decide whether there is
    // a grid to remove.
    ModalGrid* m_grid = nullptr;
    // The nine fields in fixed positions. They belong to the page's holder or the current grid and
    // are reused by each new grid.
    QList<QWidget*> m_fields;
    QVBoxLayout* m_notes;
    QString m_shownNote;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// ---- Representative ------------------------------------------------------

class RepFormPage : public QWidget {
public:
    // Both buttons start without an action here, and show() supplies them. The supplier picker
    // isn't built in the constructor either, since its options come from the state and may change
    // later.
    RepFormPage(ProviderContainer& container, OverlayRoute& route, std::optional<Rep> existing)
        : m_view(new RepFormViewHolder(container, std::move(existing), this)), m_route(&route) {
        const RepFormInput& in = m_view->input();
        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("علي حسين الموسوي");
        nameOptions.autofocus = true;
        m_name = partyEditField("repName", nameOptions);
        ModalTextFieldOptions companyOptions;
        companyOptions.hint = QStringLiteral("Rameda");
        companyOptions.ltr = true;
        m_company = partyEditField("repCompany", companyOptions);
        m_phone = partyEditField("repPhone", partyEditPhoneOptions());
        m_status = new ModalSegmented<bool>(in.active,
                                            {{true, QStringLiteral("نشط"), std::nullopt},
                                             {false, QStringLiteral("غير نشط"), std::nullopt}},
                                            [this](bool active) {
                                                // Records the choice and moves the control itself,
                                                // since show() doesn't set the status.
                                                m_view->setActive(active);
                                                m_status->setValue(active);
                                            });
        m_status->setObjectName(QStringLiteral("repStatus"));
        m_name->setText(in.name);
        m_company->setText(in.company);
        m_phone->setText(in.phone);
        auto* grid = new ModalGrid(
            {{false, new ModalField(m_name, {.label = QStringLiteral("الاسم"), .required = true})},
             {false,
              new ModalField(m_company, {.label = QStringLiteral("الشركة"), .required = true})},
             {false, new ModalField(m_phone, QStringLiteral("الهاتف"))},
             {false, new ModalField(m_status, QStringLiteral("الحالة"))}});
        // Only an empty box goes into the modal. show() fills it with a picker and can swap that
        // picker without rebuilding the form around it.
        auto* selectBox = new QWidget;
        m_selectHolder = new QVBoxLayout(selectBox);
        m_selectHolder->setContentsMargins(0, 0, 0, 0);
        auto* supplierField = new ModalField(
            selectBox, {.label = QStringLiteral("المذخر الافتراضي"),
                        .help = QStringLiteral("المذخر الذي تصل بضاعته عبره عادة — اختياري")});
        m_notesField = new ModalTextArea(QStringLiteral("يمر كل خميس"), 3);
        m_notesField->setObjectName(QStringLiteral("repNotes"));
        m_notesField->setText(in.notes);
        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("repCancel"));
        m_save = new PosModalButton(QStringLiteral("حفظ"), {}, Tone::accent, PosIcon::check);
        m_save->setObjectName(QStringLiteral("repSave"));
        PosModalOptions options;
        options.subtitle = QStringLiteral("المندوب يمثّل شركة مصنّعة — وهو من يَعِد بالبونص");
        options.size = PosModalSize::md;
        auto* modal = new PosModal(
            m_view->state().title, PosIcon::users,
            {grid, partyEditGap(13), supplierField, partyEditGap(13),
             new ModalField(m_notesField, QStringLiteral("ملاحظات")), partyEditGap(12), errorBox},
            new PosModalFooter({m_save, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("repModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Sends the three line edits and the notes as one set. The status and the supplier are
        // left out because their controls report on their own.
        auto changed = [this] {
            m_view->setTexts(m_name->text(), m_company->text(), m_phone->text(),
                             m_notesField->text());
        };
        for (ModalTextField* f : {m_name, m_company, m_phone})
            connect(f->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_notesField->edit(), &QPlainTextEdit::textChanged, this, changed);
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        changed();
        show(m_view->state());
    }

private:
    // After the check for a finished save, the supplier picker is refreshed first, then the
    // buttons and the error. The route's result is simply true, with no id.
    void show(const RepFormView& v) {
        if (v.saved) {
            m_route->closeWith(true);
            return;
        }
        // The picker is rebuilt only when the option list differs from the one last shown, so
        // other state changes don't replace it under the user. m_shownSuppliers starts empty: an
        // empty first list builds no picker, and a later list of two options builds one with two
        // items.
        if (v.suppliers != m_shownSuppliers) {
            m_shownSuppliers = v.suppliers;
            clearLayout(m_selectHolder);
            PageSelectItems items;
            for (const RepSupplierOption& o : v.suppliers)
                items.append({QVariant(o.value), o.label});
            // A new picker starts from the holder's current supplier, so a choice made before the
            // list changed is carried over.
            auto* select = new PageSelect(QVariant(m_view->input().supplierId), items,
                                          [this](const QVariant& value) {
                                              m_view->setSupplierId(value.toString());
                                              // Telling the holder may raise a change signal and
                                              // run show(), which can replace the picker. Reading
                                              // the guarded pointer afterwards reaches the current
                                              // picker, or none if it has been destroyed.
                                              if (m_select)
                                                  m_select->setValue(value);
                                          });
            select->setObjectName(QStringLiteral("repSupplier"));
            m_select = select;
            m_selectHolder->addWidget(select);
        }
        m_save->setBusy(v.busy);
        // Save is switched through its action: the handler is present only while the state enables
        // saving, and is put back on a later pass once it does.
        m_save->setAction(v.saveEnabled ? std::function<void()>([this] { m_view->save(); })
                                        : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
        // The error is redrawn only when its text changes. Clearing it also counts as a change, so
        // an empty text is passed on to showNoteIn as well.
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("repError"), v.error, Tone::danger);
        }
    }

    RepFormViewHolder* m_view;
    QPointer<OverlayRoute> m_route;
    ModalTextField* m_name;
    ModalTextField* m_company;
    ModalTextField* m_phone;
    ModalSegmented<bool>* m_status;
    QVBoxLayout* m_selectHolder;
    // A guarded pointer, which Qt resets to null when the picker is destroyed. It is also null
    // until the first non-empty supplier list arrives.
    QPointer<PageSelect> m_select;
    QList<RepSupplierOption> m_shownSuppliers;
    ModalTextArea* m_notesField;
    QVBoxLayout* m_error;
    QString m_shownError;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

}  // namespace

// The summary is captured by value because this parameter is gone once the function returns. The
// container is captured as a pointer, so it must outlive the factory and the page built from it.
OverlayRoute* showCustomerForm(QWidget* context, ProviderContainer& container,
                               std::optional<CustomerSummary> initial,
                               std::function<void(std::optional<QString>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, initial](OverlayRoute& route) -> QWidget* {
            return new CustomerFormPage(*c, route, initial);
        },
        std::move(onResult));
}

// The result type is bool, and the page only ever closes with true. Leaving without saving goes
// through dismiss(), which passes no value.
OverlayRoute* showRepFormModal(QWidget* context, ProviderContainer& container,
                               std::optional<Rep> existing,
                               std::function<void(std::optional<bool>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context,
        [c, existing](OverlayRoute& route) -> QWidget* {
            return new RepFormPage(*c, route, existing);
        },
        std::move(onResult));
}

// The same ownership holds as for the customer form: a copied summary and a borrowed container.
// The result is the id the page passes to closeWith().
OverlayRoute* showSupplierForm(QWidget* context, ProviderContainer& container,
                               std::optional<SupplierSummary> initial,
                               std::function<void(std::optional<QString>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, initial](OverlayRoute& route) -> QWidget* {
            return new SupplierFormPage(*c, route, initial);
        },
        std::move(onResult));
}

}  // namespace velora
