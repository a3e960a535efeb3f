#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/party_providers.h"
#include "data/parties/party_repository.h"
#include "data/parties/rep_providers.h"
#include "data/parties/rep_repository.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"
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

const Logger& partyEditFormsLog() {
    static const Logger logger(QStringLiteral("parties"));
    return logger;
}

QWidget* partyEditGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

ModalTextField* partyEditField(const char* name, ModalTextFieldOptions options) {
    auto* field = new ModalTextField(std::move(options));
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

ModalTextFieldOptions partyEditAmountOptions(const QString& hint, const QString& suffix) {
    ModalTextFieldOptions o;
    o.hint = hint;
    o.suffix = suffix;
    o.mono = true;
    o.ltr = true;
    o.keyboardType = Qt::ImhDigitsOnly;
    return o;
}

ModalTextFieldOptions partyEditPhoneOptions() {
    ModalTextFieldOptions o;
    o.hint = QStringLiteral("0770 000 0000");
    o.icon = PosIcon::phone;
    o.mono = true;
    o.ltr = true;
    o.keyboardType = Qt::ImhDialableCharactersOnly;
    return o;
}

// What a failed save shows: a refusal in its own words, anything else as the
// one fixed text (and logged).
QString partyEditFailureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const PartyFailure& failure) {
        return failure.message();
    } catch (const SaleFailure& failure) {
        return failure.message();
    } catch (...) {
        partyEditFormsLog().severe(QStringLiteral("A party could not be saved"), error);
    }
    return party_forms::unexpectedSaveError();
}

// ---- Customer ------------------------------------------------------------

class CustomerFormPage : public QWidget {
public:
    CustomerFormPage(ProviderContainer& container, OverlayRoute& route,
                     std::optional<CustomerSummary> initial)
        : m_container(container), m_route(&route), m_initial(std::move(initial)) {
        m_in = customer_form::start(m_initial);
        const CustomerFormView v = customer_form::of(m_initial, m_in);

        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("الاسم الثلاثي أو اسم الجهة");
        nameOptions.icon = PosIcon::user;
        nameOptions.autofocus = true;
        nameOptions.onSubmitted = [this](const QString&) { save(); };
        m_name = partyEditField("customerName", nameOptions);
        m_phone = partyEditField("customerPhone", partyEditPhoneOptions());
        m_limit = partyEditField(
            "customerLimit", partyEditAmountOptions(QStringLiteral("0"), QStringLiteral("د.ع")));
        m_limitField = new ModalField(m_limit, {.label = QStringLiteral("سقف الدين المسموح"),
                                                .help = QStringLiteral("اتركه فارغاً لبيع "
                                                                       "نقدي فقط")});
        m_kind = new ModalSegmented<CustomerKind>(
            m_in.kind,
            {{CustomerKind::walkIn, QStringLiteral("عابر"), std::nullopt},
             {CustomerKind::chronic, QStringLiteral("مزمن"), std::nullopt},
             {CustomerKind::wholesale, QStringLiteral("جملة"), std::nullopt}},
            [this](CustomerKind kind) {
                m_in.kind = kind;
                m_kind->setValue(kind);
            });
        m_kind->setObjectName(QStringLiteral("customerKind"));
        m_address = new ModalTextArea(QStringLiteral("المنطقة، أقرب نقطة دالة…"), 2);
        m_address->setObjectName(QStringLiteral("customerAddress"));
        m_name->setText(m_in.name);
        m_phone->setText(m_in.phone);
        m_limit->setText(m_in.limit);
        m_address->setText(m_in.address);

        auto* grid = new ModalGrid(
            {{true,
              new ModalField(m_name, {.label = QStringLiteral("اسم العميل"), .required = true})},
             {false, new ModalField(m_phone, QStringLiteral("رقم الهاتف"))},
             {false, m_limitField},
             {true, new ModalField(m_kind, QStringLiteral("نوع العميل"))},
             {true, new ModalField(m_address, QStringLiteral("العنوان"))}});
        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("customerCancel"));
        m_save = new PosModalButton(
            v.saveLabel, [this] { save(); }, Tone::accent, PosIcon::check);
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

        auto changed = [this] { refresh(); };
        connect(m_name->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_phone->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_limit->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_address->edit(), &QPlainTextEdit::textChanged, this, changed);
        refresh();
    }

private:
    void read() {
        m_in.name = m_name->text();
        m_in.phone = m_phone->text();
        m_in.limit = m_limit->text();
        m_in.address = m_address->text();
    }
    void refresh() {
        read();
        if (!m_in.saving)
            m_in.error.clear();
        show(customer_form::of(m_initial, m_in));
    }
    void show(const CustomerFormView& v) {
        m_name->setError(v.nameError);
        m_limit->setError(v.limitError);
        m_save->setBusy(v.busy);
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
        QString note = !v.error.isEmpty() ? v.error : v.nameWarning;
        if (note.isEmpty() && v.limitError)
            note = v.limitNote;
        if (note != m_shownNote) {
            m_shownNote = note;
            showNoteIn(m_notes,
                       v.error.isEmpty() ? QStringLiteral("customerWarning")
                                         : QStringLiteral("customerError"),
                       note, v.error.isEmpty() ? Tone::warn : Tone::danger);
        }
    }
    void save() {
        read();
        if (m_in.saving)
            return;
        if (m_in.name.trimmed().isEmpty()) {
            m_in.tried = true;
            show(customer_form::of(m_initial, m_in));
            return;
        }
        if (!customer_form::ready(m_in))
            return;
        const auto pharmacy = currentOrNone(m_container.read(pharmacyProvider));
        if (!pharmacy)
            return;
        m_in.saving = true;
        m_in.error.clear();
        show(customer_form::of(m_initial, m_in));
        const auto profile = currentOrNone(m_container.read(currentProfileProvider));
        auto repository = m_container.read(partyRepositoryProvider);
        runUnawaited(
            run(QPointer<CustomerFormPage>(this), repository,
                repository->saveCustomer(
                    profile ? profile->id : QString(), party_forms::trimmedOrNull(m_in.address),
                    party_forms::readAmount(m_in.limit).value,
                    m_initial ? std::optional<QString>(m_initial->id) : std::nullopt, m_in.kind,
                    m_in.name.trimmed(), pharmacy->id, party_forms::trimmedOrNull(m_in.phone))));
    }
    static QCoro::Task<> run(QPointer<CustomerFormPage> self,
                             std::shared_ptr<PartyRepository> /*alive while the task runs*/,
                             QCoro::Task<QString> task) {
        std::exception_ptr error;
        QString id;
        try {
            id = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error) {
            self->m_in.saving = false;
            self->m_in.error = partyEditFailureText(error);
            self->show(customer_form::of(self->m_initial, self->m_in));
            co_return;
        }
        self->m_route->closeWith(id);
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    std::optional<CustomerSummary> m_initial;
    CustomerFormInput m_in;
    ModalTextField* m_name;
    ModalTextField* m_phone;
    ModalTextField* m_limit;
    ModalField* m_limitField;
    ModalSegmented<CustomerKind>* m_kind;
    ModalTextArea* m_address;
    QVBoxLayout* m_notes;
    QString m_shownNote;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// ---- Supplier ------------------------------------------------------------

class SupplierFormPage : public QWidget {
public:
    SupplierFormPage(ProviderContainer& container, OverlayRoute& route,
                     std::optional<SupplierSummary> initial)
        : m_container(container), m_route(&route), m_initial(std::move(initial)) {
        m_in = supplier_form::start(m_initial);
        const SupplierFormView v = supplier_form::of(m_initial, m_in);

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
        m_opening = partyEditField(
            "supplierOpening", partyEditAmountOptions(QStringLiteral("0"), QStringLiteral("د.ع")));
        m_rating = new ModalSegmented<SupplierRating>(
            m_in.rating,
            {{SupplierRating::a, supplier_rating::label(SupplierRating::a), std::nullopt},
             {SupplierRating::b, supplier_rating::label(SupplierRating::b), std::nullopt},
             {SupplierRating::c, supplier_rating::label(SupplierRating::c), std::nullopt},
             {SupplierRating::unrated, supplier_rating::label(SupplierRating::unrated),
              std::nullopt}},
            [this](SupplierRating rating) {
                m_in.rating = rating;
                m_rating->setValue(rating);
            });
        m_rating->setObjectName(QStringLiteral("supplierRating"));
        m_dealing = new ModalSegmented<bool>(m_in.onCredit,
                                             {{false, QStringLiteral("نقد"), PosIcon::wallet},
                                              {true, QStringLiteral("آجل"), PosIcon::calendar}},
                                             [this](bool credit) {
                                                 m_in.onCredit = credit;
                                                 m_dealing->setValue(credit);
                                                 relayGrid();
                                                 refresh();
                                             });
        m_dealing->setObjectName(QStringLiteral("supplierDealing"));
        m_term = partyEditField(
            "supplierTerm", partyEditAmountOptions(QStringLiteral("30"), QStringLiteral("يوم")));
        m_address = new ModalTextArea(QStringLiteral("الشارع، أقرب نقطة دالة…"), 2);
        m_address->setObjectName(QStringLiteral("supplierAddress"));
        m_name->setText(m_in.name);
        m_phone->setText(m_in.phone);
        m_city->setText(m_in.city);
        m_contact->setText(m_in.contact);
        m_term->setText(m_in.termDays);
        m_address->setText(m_in.address);

        m_gridHolder = new QWidget;
        m_gridLayout = new QVBoxLayout(m_gridHolder);
        m_gridLayout->setContentsMargins(0, 0, 0, 0);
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
        for (QWidget* f : m_fields)
            f->setParent(m_gridHolder);
        relayGrid();
        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("supplierCancel"));
        m_save = new PosModalButton(
            v.saveLabel, [this] { save(); }, Tone::accent, PosIcon::check);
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

        auto changed = [this] { refresh(); };
        for (ModalTextField* f : {m_name, m_phone, m_city, m_contact, m_opening, m_term})
            connect(f->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_address->edit(), &QPlainTextEdit::textChanged, this, changed);
        refresh();
    }

private:
    // The grid again: the opening balance only when adding, the term beside
    // the dealing while on credit.
    void relayGrid() {
        if (m_grid) {
            m_gridLayout->removeWidget(m_grid);
            for (QWidget* f : m_fields)
                f->setParent(m_gridHolder);
            m_grid->deleteLater();
        }
        QList<ModalGrid::Item> items = {
            {true, m_fields[0]}, {false, m_fields[1]}, {false, m_fields[2]}, {false, m_fields[3]}};
        if (!m_initial)
            items.append({false, m_fields[4]});
        items.append({true, m_fields[5]});
        items.append({!m_in.onCredit, m_fields[6]});
        if (m_in.onCredit)
            items.append({false, m_fields[7]});
        items.append({true, m_fields[8]});
        for (QWidget* f : m_fields)
            f->hide();
        for (const auto& item : items)
            item.widget->show();
        m_grid = new ModalGrid(items);
        m_gridLayout->addWidget(m_grid);
    }
    void read() {
        m_in.name = m_name->text();
        m_in.phone = m_phone->text();
        m_in.city = m_city->text();
        m_in.contact = m_contact->text();
        m_in.opening = m_opening->text();
        m_in.termDays = m_term->text();
        m_in.address = m_address->text();
    }
    void refresh() {
        read();
        if (!m_in.saving)
            m_in.error.clear();
        show(supplier_form::of(m_initial, m_in));
    }
    void show(const SupplierFormView& v) {
        m_name->setError(v.nameError);
        m_opening->setError(v.openingError);
        m_term->setError(v.termError);
        m_save->setBusy(v.busy);
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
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
    void save() {
        read();
        if (m_in.saving)
            return;
        if (m_in.name.trimmed().isEmpty()) {
            m_in.tried = true;
            show(supplier_form::of(m_initial, m_in));
            return;
        }
        if (!supplier_form::ready(m_initial, m_in))
            return;
        const auto pharmacy = currentOrNone(m_container.read(pharmacyProvider));
        if (!pharmacy)
            return;
        m_in.saving = true;
        m_in.error.clear();
        show(supplier_form::of(m_initial, m_in));
        const QString date = m_container.read(businessDateProvider);
        const auto profile = currentOrNone(m_container.read(currentProfileProvider));
        const std::int64_t opening =
            m_initial ? 0 : party_forms::readAmount(m_in.opening).value.value_or(0);
        auto repository = m_container.read(partyRepositoryProvider);
        runUnawaited(
            run(QPointer<SupplierFormPage>(this), repository,
                repository->saveSupplier(
                    profile ? profile->id : QString(), party_forms::trimmedOrNull(m_in.address),
                    date.isEmpty() ? std::nullopt : std::optional<QString>(date),
                    party_forms::trimmedOrNull(m_in.city), party_forms::trimmedOrNull(m_in.contact),
                    m_initial ? std::optional<QString>(m_initial->id) : std::nullopt,
                    m_in.name.trimmed(), opening, supplier_form::paymentTerms(m_in), pharmacy->id,
                    party_forms::trimmedOrNull(m_in.phone), m_in.rating)));
    }
    static QCoro::Task<> run(QPointer<SupplierFormPage> self,
                             std::shared_ptr<PartyRepository> /*alive while the task runs*/,
                             QCoro::Task<QString> task) {
        std::exception_ptr error;
        QString id;
        try {
            id = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error) {
            self->m_in.saving = false;
            self->m_in.error = partyEditFailureText(error);
            self->show(supplier_form::of(self->m_initial, self->m_in));
            co_return;
        }
        self->m_route->closeWith(id);
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    std::optional<SupplierSummary> m_initial;
    SupplierFormInput m_in;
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
    ModalGrid* m_grid = nullptr;
    QList<QWidget*> m_fields;
    QVBoxLayout* m_notes;
    QString m_shownNote;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

// ---- Representative ------------------------------------------------------

class RepFormPage : public QWidget {
public:
    RepFormPage(ProviderContainer& container, OverlayRoute& route, std::optional<Rep> existing)
        : m_container(container), m_route(&route), m_existing(std::move(existing)) {
        m_in = rep_form::start(m_existing);
        ModalTextFieldOptions nameOptions;
        nameOptions.hint = QStringLiteral("علي حسين الموسوي");
        nameOptions.autofocus = true;
        m_name = partyEditField("repName", nameOptions);
        ModalTextFieldOptions companyOptions;
        companyOptions.hint = QStringLiteral("Rameda");
        companyOptions.ltr = true;
        m_company = partyEditField("repCompany", companyOptions);
        m_phone = partyEditField("repPhone", partyEditPhoneOptions());
        m_status = new ModalSegmented<bool>(m_in.active,
                                            {{true, QStringLiteral("نشط"), std::nullopt},
                                             {false, QStringLiteral("غير نشط"), std::nullopt}},
                                            [this](bool active) {
                                                m_in.active = active;
                                                m_status->setValue(active);
                                            });
        m_status->setObjectName(QStringLiteral("repStatus"));
        m_name->setText(m_in.name);
        m_company->setText(m_in.company);
        m_phone->setText(m_in.phone);
        auto* grid = new ModalGrid(
            {{false, new ModalField(m_name, {.label = QStringLiteral("الاسم"), .required = true})},
             {false,
              new ModalField(m_company, {.label = QStringLiteral("الشركة"), .required = true})},
             {false, new ModalField(m_phone, QStringLiteral("الهاتف"))},
             {false, new ModalField(m_status, QStringLiteral("الحالة"))}});
        auto* selectBox = new QWidget;
        m_selectHolder = new QVBoxLayout(selectBox);
        m_selectHolder->setContentsMargins(0, 0, 0, 0);
        auto* supplierField = new ModalField(
            selectBox, {.label = QStringLiteral("المذخر الافتراضي"),
                        .help = QStringLiteral("المذخر الذي تصل بضاعته عبره عادة — اختياري")});
        m_notesField = new ModalTextArea(QStringLiteral("يمر كل خميس"), 3);
        m_notesField->setObjectName(QStringLiteral("repNotes"));
        m_notesField->setText(m_in.notes);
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
            rep_form::of(m_existing, {}, m_in).title, PosIcon::users,
            {grid, partyEditGap(13), supplierField, partyEditGap(13),
             new ModalField(m_notesField, QStringLiteral("ملاحظات")), partyEditGap(12), errorBox},
            new PosModalFooter({m_save, m_cancel}), options, this);
        modal->setObjectName(QStringLiteral("repModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        auto changed = [this] { refresh(); };
        for (ModalTextField* f : {m_name, m_company, m_phone})
            connect(f->edit(), &QLineEdit::textChanged, this, changed);
        connect(m_notesField->edit(), &QPlainTextEdit::textChanged, this, changed);
        container.listen(supplierSummariesProvider, this, [this](const auto&) { refresh(); });
        refresh();
    }

private:
    void refresh() {
        m_in.name = m_name->text();
        m_in.company = m_company->text();
        m_in.phone = m_phone->text();
        m_in.notes = m_notesField->text();
        const auto suppliers = m_container.read(supplierSummariesProvider);
        const QList<SupplierSummary>* list = suppliers.valueOrNull();
        show(rep_form::of(m_existing, list ? *list : QList<SupplierSummary>{}, m_in));
    }
    void show(const RepFormView& v) {
        if (v.suppliers != m_shownSuppliers) {
            m_shownSuppliers = v.suppliers;
            clearLayout(m_selectHolder);
            PageSelectItems items;
            for (const RepSupplierOption& o : v.suppliers)
                items.append({QVariant(o.value), o.label});
            auto* select =
                new PageSelect(QVariant(m_in.supplierId), items, [this](const QVariant& value) {
                    m_in.supplierId = value.toString();
                    if (m_select)
                        m_select->setValue(value);
                });
            select->setObjectName(QStringLiteral("repSupplier"));
            m_select = select;
            m_selectHolder->addWidget(select);
        }
        m_save->setBusy(v.busy);
        m_save->setAction(v.saveEnabled ? std::function<void()>([this] { save(); })
                                        : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("repError"), v.error, Tone::danger);
        }
    }
    void save() {
        if (m_in.saving)
            return;
        std::optional<QString> pharmacyId;
        if (!m_existing) {
            const auto pharmacy = currentOrNone(m_container.read(pharmacyProvider));
            if (!pharmacy)
                return;
            pharmacyId = pharmacy->id;
        }
        const auto profile = currentOrNone(m_container.read(currentProfileProvider));
        const QString actorId = profile ? profile->id : QString();
        auto repository = m_container.read(repRepositoryProvider);
        QCoro::Task<> task =
            m_existing ? repository->update(actorId, m_existing->id, m_in.name, m_in.company,
                                            m_in.phone, m_in.supplierId, m_in.supplierId.isEmpty(),
                                            m_in.notes, m_in.active)
                       : partyEditDrop(repository->create(actorId, m_in.company, m_in.supplierId,
                                                          m_in.active, m_in.name, m_in.notes,
                                                          *pharmacyId, m_in.phone));
        m_in.saving = true;
        m_in.error.clear();
        refresh();
        runUnawaited(run(QPointer<RepFormPage>(this), repository, std::move(task)));
    }
    static QCoro::Task<> partyEditDrop(QCoro::Task<QString> task) { co_await std::move(task); }
    static QCoro::Task<> run(QPointer<RepFormPage> self,
                             std::shared_ptr<RepRepository> /*alive while the task runs*/,
                             QCoro::Task<> task) {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error) {
            self->m_in.saving = false;
            self->m_in.error = partyEditFailureText(error);
            self->refresh();
            co_return;
        }
        self->m_route->closeWith(true);
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    std::optional<Rep> m_existing;
    RepFormInput m_in;
    ModalTextField* m_name;
    ModalTextField* m_company;
    ModalTextField* m_phone;
    ModalSegmented<bool>* m_status;
    QVBoxLayout* m_selectHolder;
    QPointer<PageSelect> m_select;
    QList<RepSupplierOption> m_shownSuppliers;
    ModalTextArea* m_notesField;
    QVBoxLayout* m_error;
    QString m_shownError;
    PosModalButton* m_cancel;
    PosModalButton* m_save;
};

}  // namespace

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
