/*
 * Turns what the user types in the customer, supplier, representative and voucher forms, and a
 * party's statement entries, into view values, and sends saves and postings to the repositories.
 * Pure functions in a namespace per form build the view from the input; a holder per form keeps
 * that input, rebuilds the whole view in publish() after a change and passes it to setState. A
 * save goes through the same path: check the input, lock the form, publish, start a repository
 * task, then publish its outcome. The task may outlive the holder, so its result is delivered
 * through a QPointer that is tested first. After a success the lock is left on, so one holder
 * saves or posts successfully at most once.
 */
#include "features/parties/application/party_forms_view.h"
#include "domain/common/bidi_text.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/party_providers.h"
#include "data/parties/party_repository.h"
#include "data/parties/rep_providers.h"
#include "data/parties/rep_repository.h"
#include "data/parties/voucher_providers.h"
#include "data/parties/voucher_repository.h"
#include "domain/common/amount_limit.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/common/new_id.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"
#include "kit/text/figure_text.h"

#include <QDate>
#include <QPointer>
#include <limits>

namespace velora {

namespace {

// The logger is a function-local static, built on the first call, so it doesn't depend on the
// order in which static objects of other source files are initialised.
const Logger& partyFormsLog() {
    static const Logger logger(QStringLiteral("parties"));
    return logger;
}

// Kept apart from the parties logger: statement reads and voucher postings are logged under
// "vouchers", form saves under "parties".
const Logger& partyVouchersLog() {
    static const Logger logger(QStringLiteral("vouchers"));
    return logger;
}

// What a failed save shows: a refusal in its own words, anything else as the
// one fixed text (and logged).
QString partyFormsFailureText(std::exception_ptr error) {
    // Rethrowing lets the catch clauses sort the stored exception by type. The pointer must not be
    // null, which partyFormsRun ensures by calling this only when it has caught something.
    try {
        std::rethrow_exception(error);
    } catch (const PartyFailure& failure) {
        return failure.message();
    } catch (const SaleFailure& failure) {
        return failure.message();
    } catch (...) {
        // Only unforeseen errors are logged; a PartyFailure or SaleFailure is an ordinary refusal
        // whose message already tells the user what to do.
        partyFormsLog().severe(QStringLiteral("A party could not be saved"), error);
    }
    return party_forms::unexpectedSaveError();
}

// Runs a party save for `holder`: `done` gets the saved id, or the failure's
// text; nothing when the holder went first.
template <class Holder, class Repository>
QCoro::Task<> partyFormsRun(QPointer<Holder> holder,
                            std::shared_ptr<Repository> /*alive while the task runs*/,
                            QCoro::Task<QString> task,
                            std::function<void(Holder&, std::optional<QString>, QString)> done) {
    // The error is stored and handled after the try block, so an exception thrown by `done` itself
    // isn't mistaken for a failed save and reported a second time.
    std::exception_ptr error;
    QString id;
    try {
        id = co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    // The form may have been closed while the save ran. The QPointer is null by then, and `done`
    // must not be called because it would dereference the holder.
    if (!holder)
        co_return;
    // Exactly one of the two calls is made: no id with a text on failure, or an id with an empty
    // text on success. Callers tell them apart by whether the optional is set, not by whether the
    // id has characters.
    if (error)
        done(*holder, std::nullopt, partyFormsFailureText(error));
    else
        done(*holder, id, QString());
}

// Adapts a task without a result to partyFormsRun, which expects a string. The empty string still
// arrives as a set optional, so it counts as success; exceptions pass through unchanged.
QCoro::Task<QString> partyFormsIdless(QCoro::Task<> task) {
    co_await std::move(task);
    co_return QString();
}

// How far a balance stands from 0, for showing beside its word. The most
// negative 64-bit balance has no positive twin; it shows as the largest one.
std::int64_t partyMagnitude(std::int64_t amount) {
    // Negating this one value would overflow a signed integer, which is undefined behaviour in
    // C++, so it is caught before the negation below. Any other value is handled plainly: -5,000
    // gives 5,000.
    if (amount == std::numeric_limits<std::int64_t>::min())
        return std::numeric_limits<std::int64_t>::max();
    return amount < 0 ? -amount : amount;
}

}  // namespace

namespace party_forms {

// Separates three cases: blank text returns a default AmountEntry, a figure from 0 to
// kMaxAmountIqd returns valid with its value, and unreadable, negative or larger input returns
// invalid without one. "0" is therefore a real amount and not the same as a blank field.
AmountEntry readAmount(const QString& text) {
    if (text.trimmed().isEmpty())
        return {};
    const auto value = tryParseDigits(text);
    if (!value || *value < 0 || *value > kMaxAmountIqd)
        return {.valid = false, .value = std::nullopt};
    return {.valid = true, .value = value};
}

QString amountError() {
    return QStringLiteral("اكتب مبلغاً صحيحاً بالدينار");
}

QString unexpectedSaveError() {
    return QStringLiteral("تعذّر الحفظ — خطأ غير متوقّع. أعد المحاولة");
}

// Optional fields go to the repository through this, so a field left blank or filled with spaces
// is handed over as absent and not as an empty string.
std::optional<QString> trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

}  // namespace party_forms

// ---- Customer form -------------------------------------------------------

namespace customer_form {

// Fills the form from the customer being edited, or leaves the defaults for a new one. A customer
// without a credit limit gets a blank limit field, not "0", so saving it unchanged still sends no
// limit.
CustomerFormInput start(const std::optional<CustomerSummary>& initial) {
    CustomerFormInput in;
    if (!initial)
        return in;
    in.name = initial->name;
    in.phone = initial->phone.value_or(QString());
    in.address = initial->address.value_or(QString());
    if (initial->creditLimitIqd)
        in.limit = QString::number(*initial->creditLimitIqd);
    in.kind = initial->kind;
    return in;
}

// Builds the view from the input alone, without side effects, so it can be rebuilt on each
// keystroke. The subtitle keeps the stored name while the user edits the name field.
CustomerFormView of(const std::optional<CustomerSummary>& initial, const CustomerFormInput& in) {
    CustomerFormView v;
    v.title = initial ? QStringLiteral("تعديل العميل") : QStringLiteral("عميل جديد");
    v.subtitle = initial ? initial->name : QStringLiteral("يُستخدم لربط الفواتير الآجلة والديون");
    v.saveLabel = initial ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة العميل");
    const bool blank = in.name.trimmed().isEmpty();
    // A blank name is flagged only after a save was tried, so a new form doesn't open with an
    // error. Typing a name removes the flag; emptying it again brings it back, since `tried` stays
    // set.
    v.nameError = in.tried && blank;
    if (v.nameError)
        v.nameWarning = QStringLiteral("اكتب اسم العميل قبل الحفظ.");
    // Unlike the name, a bad limit is flagged at once, and its error text takes the place of the
    // usual hint under the field.
    v.limitError = !party_forms::readAmount(in.limit).valid;
    v.limitNote =
        v.limitError ? party_forms::amountError() : QStringLiteral("اتركه فارغاً لبيع نقدي فقط");
    v.busy = in.saving;
    v.cancelEnabled = !in.saving;
    v.error = in.error;
    return v;
}

// The full condition for saving: no save running, a name that isn't just spaces, and a limit that
// readAmount accepts.
bool ready(const CustomerFormInput& in) {
    return !in.saving && !in.name.trimmed().isEmpty() && party_forms::readAmount(in.limit).valid;
}

}  // namespace customer_form

// m_in is computed from m_initial, and C++ initialises members in the order they are declared, so
// m_initial must stay declared before m_in. The base starts with a blank view, which publish()
// replaces at once.
CustomerFormViewHolder::CustomerFormViewHolder(ProviderContainer& container,
                                               std::optional<CustomerSummary> initial,
                                               QObject* parent)
    : StateHolder<CustomerFormView>(CustomerFormView{}, parent),
      m_container(container),
      m_initial(std::move(initial)),
      m_in(customer_form::start(m_initial)) {
    publish();
}

// customer_form::of knows only the input, so the saved id is added here. Without this, a publish
// after the save would wipe the id from the view.
void CustomerFormViewHolder::publish() {
    CustomerFormView v = customer_form::of(m_initial, m_in);
    v.savedId = m_savedId;
    setState(std::move(v));
}

void CustomerFormViewHolder::setTexts(const QString& name, const QString& phone,
                                      const QString& limit, const QString& address) {
    m_in.name = name;
    m_in.phone = phone;
    m_in.limit = limit;
    m_in.address = address;
    // An edit makes the last failure outdated, so its text goes away with the first change after
    // it.
    if (!m_in.saving)
        m_in.error.clear();
    publish();
}

void CustomerFormViewHolder::setKind(CustomerKind kind) {
    m_in.kind = kind;
    publish();
}

void CustomerFormViewHolder::save() {
    if (m_in.saving)
        return;
    // The name is checked before ready() because a blank one must set `tried` and show its
    // warning. A bad limit needs no such step: its error is already on screen, so ready() can
    // refuse silently.
    if (m_in.name.trimmed().isEmpty()) {
        m_in.tried = true;
        publish();
        return;
    }
    if (!customer_form::ready(m_in))
        return;
    // Without a current pharmacy there is nothing to file the customer under. The return comes
    // before `saving` is set, so the form stays usable and the user can try again.
    const auto pharmacy = currentOrNone(m_container.read(pharmacyProvider));
    if (!pharmacy)
        return;
    // Must be set before the task starts: the check at the top of save() then turns a second press
    // into a no-op, and the publish locks the buttons.
    m_in.saving = true;
    m_in.error.clear();
    publish();
    const auto profile = currentOrNone(m_container.read(currentProfileProvider));
    auto repository = m_container.read(partyRepositoryProvider);
    // The customer's id is passed only when editing; for a new one it is absent and the id comes
    // back as the task's result. If no profile is held, the actor id is an empty string.
    auto task = repository->saveCustomer(
        profile ? profile->id : QString(), party_forms::trimmedOrNull(m_in.address),
        party_forms::readAmount(m_in.limit).value,
        m_initial ? std::optional<QString>(m_initial->id) : std::nullopt, m_in.kind,
        m_in.name.trimmed(), pharmacy->id, party_forms::trimmedOrNull(m_in.phone));
    runUnawaited(partyFormsRun<CustomerFormViewHolder, PartyRepository>(
        this, repository, std::move(task),
        [](CustomerFormViewHolder& self, std::optional<QString> id, QString error) {
            // On success `saving` stays true, so the form remains locked while the saved id is
            // shown to whoever follows the view. Only a failure unlocks it for another attempt.
            if (id) {
                self.m_savedId = id;
            } else {
                self.m_in.saving = false;
                self.m_in.error = error;
            }
            self.publish();
        }));
}

// ---- Supplier form -------------------------------------------------------

namespace supplier_form {

// A new supplier starts with a term of 30 days in the field.
SupplierFormInput start(const std::optional<SupplierSummary>& initial) {
    SupplierFormInput in;
    in.termDays = QStringLiteral("30");
    if (!initial)
        return in;
    in.name = initial->name;
    in.phone = initial->phone.value_or(QString());
    in.city = initial->city.value_or(QString());
    in.contact = initial->contactPerson.value_or(QString());
    in.address = initial->address.value_or(QString());
    in.rating = initial->rating;
    in.onCredit = initial->paymentTermsDays > 0;
    // Clamped to 1..3650 so that the field holds a usable term even for a cash supplier. Stored
    // terms of 45 show "45"; stored terms of 0 leave onCredit false but put "1" in the hidden
    // field, ready if credit is switched on.
    in.termDays = QString::number(std::clamp<std::int64_t>(initial->paymentTermsDays, 1, 3650));
    return in;
}

// Errors are raised only for fields that are shown: the opening balance exists just for a new
// supplier and the term just for a credit one. A bad text in a hidden field therefore can't block
// the save.
SupplierFormView of(const std::optional<SupplierSummary>& initial, const SupplierFormInput& in) {
    SupplierFormView v;
    v.title = initial ? QStringLiteral("تعديل المذخر") : QStringLiteral("مذخر جديد");
    v.subtitle = initial ? initial->name : QStringLiteral("بيانات المجهّز الذي تطلب منه الأدوية");
    v.saveLabel = initial ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة المذخر");
    v.nameError = in.tried && in.name.trimmed().isEmpty();
    if (v.nameError)
        v.nameWarning = QStringLiteral("اكتب اسم المذخر قبل الحفظ.");
    v.openingShown = !initial.has_value();
    v.openingError = v.openingShown && !party_forms::readAmount(in.opening).valid;
    v.termShown = in.onCredit;
    v.termError = in.onCredit && !party_forms::readAmount(in.termDays).valid;
    v.busy = in.saving;
    v.cancelEnabled = !in.saving;
    v.error = in.error;
    return v;
}

// Takes the field errors from of() instead of testing the fields again, so what blocks a save and
// what is marked in the form can't drift apart.
bool ready(const std::optional<SupplierSummary>& initial, const SupplierFormInput& in) {
    const SupplierFormView v = of(initial, in);
    return !in.saving && !in.name.trimmed().isEmpty() && !v.openingError && !v.termError;
}

// Zero days stands for a cash supplier, which is also how start() reads it back. With credit off
// the typed term is ignored; with credit on, "45" gives 45 and a blank field falls back to 30.
std::int64_t paymentTerms(const SupplierFormInput& in) {
    if (!in.onCredit)
        return 0;
    return party_forms::readAmount(in.termDays).value.value_or(30);
}

}  // namespace supplier_form

SupplierFormViewHolder::SupplierFormViewHolder(ProviderContainer& container,
                                               std::optional<SupplierSummary> initial,
                                               QObject* parent)
    : StateHolder<SupplierFormView>(SupplierFormView{}, parent),
      m_container(container),
      m_initial(std::move(initial)),
      m_in(supplier_form::start(m_initial)) {
    publish();
}

void SupplierFormViewHolder::publish() {
    SupplierFormView v = supplier_form::of(m_initial, m_in);
    v.savedId = m_savedId;
    setState(std::move(v));
}

void SupplierFormViewHolder::setTexts(const SupplierFormTexts& texts) {
    m_in.name = texts.name;
    m_in.phone = texts.phone;
    m_in.city = texts.city;
    m_in.contact = texts.contact;
    m_in.opening = texts.opening;
    m_in.termDays = texts.termDays;
    m_in.address = texts.address;
    if (!m_in.saving)
        m_in.error.clear();
    publish();
}

void SupplierFormViewHolder::setRating(SupplierRating rating) {
    m_in.rating = rating;
    publish();
}

void SupplierFormViewHolder::setOnCredit(bool onCredit) {
    m_in.onCredit = onCredit;
    // Switching credit can show or hide the term field, so an earlier failure text no longer fits
    // the form and is dropped, as it is in setTexts.
    if (!m_in.saving)
        m_in.error.clear();
    publish();
}

void SupplierFormViewHolder::save() {
    if (m_in.saving)
        return;
    if (m_in.name.trimmed().isEmpty()) {
        m_in.tried = true;
        publish();
        return;
    }
    if (!supplier_form::ready(m_initial, m_in))
        return;
    const auto pharmacy = currentOrNone(m_container.read(pharmacyProvider));
    if (!pharmacy)
        return;
    m_in.saving = true;
    m_in.error.clear();
    publish();
    const QString date = m_container.read(businessDateProvider);
    const auto profile = currentOrNone(m_container.read(currentProfileProvider));
    // The opening balance counts only when the supplier is created. An edit sends 0 whatever the
    // input holds, and a blank field for a new supplier is 0 as well.
    const std::int64_t opening =
        m_initial ? 0 : party_forms::readAmount(m_in.opening).value.value_or(0);
    auto repository = m_container.read(partyRepositoryProvider);
    // An empty business date is passed as absent. As in the customer form, the id is set only for
    // an edit, and optional texts are trimmed or left out.
    auto task = repository->saveSupplier(
        profile ? profile->id : QString(), party_forms::trimmedOrNull(m_in.address),
        date.isEmpty() ? std::nullopt : std::optional<QString>(date),
        party_forms::trimmedOrNull(m_in.city), party_forms::trimmedOrNull(m_in.contact),
        m_initial ? std::optional<QString>(m_initial->id) : std::nullopt, m_in.name.trimmed(),
        opening, supplier_form::paymentTerms(m_in), pharmacy->id,
        party_forms::trimmedOrNull(m_in.phone), m_in.rating);
    runUnawaited(partyFormsRun<SupplierFormViewHolder, PartyRepository>(
        this, repository, std::move(task),
        [](SupplierFormViewHolder& self, std::optional<QString> id, QString error) {
            if (id) {
                self.m_savedId = id;
            } else {
                self.m_in.saving = false;
                self.m_in.error = error;
            }
            self.publish();
        }));
}

// ---- Representative form -------------------------------------------------

namespace rep_form {

RepFormInput start(const std::optional<Rep>& existing) {
    RepFormInput in;
    if (!existing)
        return in;
    in.name = existing->name;
    in.company = existing->company.value_or(QString());
    in.phone = existing->phone.value_or(QString());
    in.notes = existing->notes.value_or(QString());
    in.supplierId = existing->defaultSupplierId.value_or(QString());
    in.active = existing->active;
    return in;
}

RepFormView of(const std::optional<Rep>& existing, const QList<SupplierSummary>& suppliers,
               const RepFormInput& in) {
    RepFormView v;
    v.title = existing ? QStringLiteral("تعديل المندوب") : QStringLiteral("مندوب جديد");
    // The first choice has an empty id and stands for no particular supplier. It matches the empty
    // supplierId that start() gives a representative without a default supplier, so the list has
    // an entry for that state too.
    v.suppliers.append({QString(), QStringLiteral("بلا مذخر محدّد")});
    for (const SupplierSummary& s : suppliers)
        v.suppliers.append({s.id, s.name});
    // A representative needs both a name and a company; spaces alone count as blank.
    v.saveEnabled = !in.saving && !in.name.trimmed().isEmpty() && !in.company.trimmed().isEmpty();
    v.busy = in.saving;
    v.cancelEnabled = !in.saving;
    v.error = in.error;
    return v;
}

}  // namespace rep_form

RepFormViewHolder::RepFormViewHolder(ProviderContainer& container, std::optional<Rep> existing,
                                     QObject* parent)
    : StateHolder<RepFormView>(RepFormView{}, parent),
      m_container(container),
      m_existing(std::move(existing)),
      m_in(rep_form::start(m_existing)) {
    // The supplier choices come from a provider that may deliver later or change while the form is
    // open, so each change rebuilds the view. The typed input lives in m_in and isn't touched by
    // that.
    container.listen(supplierSummariesProvider, this, [this](const auto&) { publish(); });
    publish();
}

void RepFormViewHolder::publish() {
    const auto suppliers = m_container.read(supplierSummariesProvider);
    // Null while the provider holds no value. The form is then published with only the "no
    // supplier" choice, and the listener adds the others once they arrive.
    const QList<SupplierSummary>* list = suppliers.valueOrNull();
    RepFormView v = rep_form::of(m_existing, list ? *list : QList<SupplierSummary>{}, m_in);
    v.saved = m_saved;
    setState(std::move(v));
}

void RepFormViewHolder::setTexts(const QString& name, const QString& company, const QString& phone,
                                 const QString& notes) {
    m_in.name = name;
    m_in.company = company;
    m_in.phone = phone;
    m_in.notes = notes;
    publish();
}

void RepFormViewHolder::setActive(bool active) {
    m_in.active = active;
    publish();
}

void RepFormViewHolder::setSupplierId(const QString& supplierId) {
    m_in.supplierId = supplierId;
    publish();
}

void RepFormViewHolder::save() {
    if (m_in.saving)
        return;
    std::optional<QString> pharmacyId;
    // Only a new representative needs the pharmacy; update() isn't given one. An edit can thus go
    // ahead without a current pharmacy, and the dereference of pharmacyId below is reached only on
    // the path that set it.
    if (!m_existing) {
        const auto pharmacy = currentOrNone(m_container.read(pharmacyProvider));
        if (!pharmacy)
            return;
        pharmacyId = pharmacy->id;
    }
    const auto profile = currentOrNone(m_container.read(currentProfileProvider));
    const QString actorId = profile ? profile->id : QString();
    auto repository = m_container.read(repRepositoryProvider);
    // Just one arm of the conditional is evaluated, so a save is either an update or a create. The
    // update has no id to return and is wrapped so that both arms have the same type; it also gets
    // a flag that is true when no supplier is chosen.
    QCoro::Task<QString> task =
        m_existing ? partyFormsIdless(repository->update(
                         actorId, m_existing->id, m_in.name, m_in.company, m_in.phone,
                         m_in.supplierId, m_in.supplierId.isEmpty(), m_in.notes, m_in.active))
                   : repository->create(actorId, m_in.company, m_in.supplierId, m_in.active,
                                        m_in.name, m_in.notes, *pharmacyId, m_in.phone);
    // Has to precede partyFormsRun. If the task has already finished, the callback runs at once,
    // and setting `saving` after it would lock the form again following a failure.
    m_in.saving = true;
    m_in.error.clear();
    publish();
    runUnawaited(partyFormsRun<RepFormViewHolder, RepRepository>(
        this, repository, std::move(task),
        [](RepFormViewHolder& self, std::optional<QString> id, QString error) {
            // After an update the id is empty but set, so the test is on the optional itself, and
            // the form records just that it was saved.
            if (id) {
                self.m_saved = true;
            } else {
                self.m_in.saving = false;
                self.m_in.error = error;
            }
            self.publish();
        }));
}

// ---- Party statement -----------------------------------------------------

namespace statement_view {

// The sign means opposite things for the two kinds of party: a positive balance is owed by a
// customer but owed to a supplier. Customer 5,000: true == true, so the party owes. Supplier
// 5,000: false == true is false, so the party is owed. Supplier -5,000: false == false, so the
// party owes.
QString balanceWord(PartyKind kind, std::int64_t balanceIqd) {
    if (balanceIqd == 0)
        return QStringLiteral("مسدد");
    const bool owesUs = (kind == PartyKind::customer) == (balanceIqd > 0);
    return owesUs ? QStringLiteral("عليه") : QStringLiteral("له");
}

// Absent entries mean the statement isn't there yet: paying is off and the party's own balance is
// shown. An empty list turns paying on and keeps that balance.
StatementView of(const PartyRef& party, const std::optional<QList<StatementEntry>>& entries) {
    StatementView v;
    v.payEnabled = entries.has_value();
    v.balanceIqd = party.balanceIqd;
    if (entries && !entries->isEmpty()) {
        v.empty = false;
        // Once there are entries, the running balance of the last one replaces the party's own
        // figure, so the total agrees with the rows. This relies on the entries coming oldest
        // first; the loop then walks them backwards to put the latest on top.
        v.balanceIqd = entries->last().balanceIqd;
        for (auto it = entries->crbegin(); it != entries->crend(); ++it) {
            StatementRowView row;
            row.title = it->label;
            // The day is taken in local time, since an entry made near midnight can fall on
            // another date in UTC. The parts are padded with zeros, so 5 March 2025 reads
            // 2025-03-05.
            const QDate d = it->occurredAt.toLocalTime().date();
            row.date = QStringLiteral("%1-%2-%3")
                           .arg(d.year(), 4, 10, QLatin1Char('0'))
                           .arg(d.month(), 2, 10, QLatin1Char('0'))
                           .arg(d.day(), 2, 10, QLatin1Char('0'));
            row.down = it->amountIqd < 1;
            // An entry of nothing reads 0, without a sign.
            row.value = figureText(it->amountIqd, {.plus = true});
            v.rows.append(row);
        }
    }
    // The balance is printed without a sign because the word beside it says which side owes. Zero
    // and negative balances are green.
    v.balanceText = Iqd::format(partyMagnitude(v.balanceIqd));
    v.balanceGreen = v.balanceIqd < 1;
    v.balanceWord = balanceWord(party.kind, v.balanceIqd);
    return v;
}

}  // namespace statement_view

// The base is initialised before m_party, so the first view reads `party` while it is still
// intact; only afterwards is it moved from.
StatementViewHolder::StatementViewHolder(ProviderContainer& container, PartyRef party,
                                         QObject* parent)
    : StateHolder<StatementView>(statement_view::of(party, std::nullopt), parent),
      m_party(std::move(party)) {
    auto repository = container.read(partyRepositoryProvider);
    // The coroutine lambda captures nothing and takes all it needs as parameters. Parameters are
    // copied into the coroutine's frame, while captures would live in the lambda object, which is
    // gone once this constructor returns.
    auto load = [](QPointer<StatementViewHolder> self,
                   std::shared_ptr<PartyRepository> /*alive while the task runs*/,
                   QCoro::Task<QList<StatementEntry>> task) -> QCoro::Task<> {
        QList<StatementEntry> entries;
        try {
            entries = co_await std::move(task);
        } catch (...) {
            partyVouchersLog().warning(QStringLiteral("A statement could not be read"),
                                       std::current_exception());
            // A failed read is only logged. The first view stays up, with the party's own balance
            // and paying off.
            co_return;
        }
        if (self)
            self->setState(statement_view::of(self->m_party, entries));
    };
    runUnawaited(load(this, repository, repository->statement(m_party.kind, m_party.id)));
}

// ---- Voucher form --------------------------------------------------------

namespace voucher_form {

// Half the debt, rounded to the nearest multiple of 250, with ties going up. 1,300 gives 650,
// remainder 150, so 750; 1,200 gives 600, remainder 100, so 500; 750 gives 375, remainder 125, so
// 500.
std::int64_t half(std::int64_t owed) {
    const std::int64_t h = owed / 2;
    const std::int64_t r = h % 250;
    if (r == 0)
        return h;
    return r < 125 ? h - r : h + (250 - r);
}

QList<QuickAmount> quickAmounts(std::int64_t owed) {
    QList<QuickAmount> out;
    if (owed <= 0)
        return out;
    out.append({QStringLiteral("كامل الرصيد"), owed});
    // Rounding can push the half of a small debt to either end: for 200 it becomes 0, for 250 it
    // becomes 250. Both are left out, as one is no payment and the other repeats the full balance.
    const std::int64_t h = half(owed);
    if (h > 0 && h < owed)
        out.append({QStringLiteral("النصف"), h});
    // Only steps strictly below the debt are offered, so no button overpays or repeats the full
    // amount. A debt of 120,000 gets 120,000, 60,000, 50,000 and 100,000, but not 250,000.
    for (const std::int64_t step : {50'000, 100'000, 250'000}) {
        if (step < owed)
            out.append({Iqd::format(step), step});
    }
    return out;
}

// An empty result means that posting is possible, and of() relies on that, so each refusal must
// return a text. The last return takes whatever alternative the tests above didn't match.
QString gateReason(const PostingGate& gate) {
    if (std::holds_alternative<PostingContext>(gate))
        return {};
    if (std::holds_alternative<SessionLoading>(gate))
        return QStringLiteral("جارٍ تحميل بيانات الجلسة…");
    if (const auto* closed = std::get_if<DayClosed>(&gate)) {
        return QStringLiteral("تم إغلاق يوم العمل (") + isolate(closed->businessDate) +
               QStringLiteral(") — لا يمكن تسجيل وصل فيه.");
    }
    if (std::holds_alternative<NoOpenShift>(gate))
        return QStringLiteral("لا توجد جلسة نقدية مفتوحة — افتح الصندوق أولاً.");
    return QStringLiteral("هذا الجهاز غير مهيّأ كنقطة بيع أو بلا مخزن فعّال — لا يمكن تسجيل وصل.");
}

// Reads the amount by keeping digits only, so grouping marks don't matter: "12,500" gives 12500.
// Text without a digit gives 0, which valid() refuses.
std::int64_t entered(const QString& amount) {
    QString digits;
    for (const QChar c : westernDigits(amount)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok, 10);
    // The field takes no more than the largest amount; a larger figure set
    // from elsewhere reads as that amount, one beyond 64 bits as nothing.
    return ok ? std::min<std::int64_t>(value, kMaxMoneyIqd) : 0;
}

// Builds the view in two stages: title, gate, permission and lock apply to any voucher, while
// balance, amount and hints need a party and are skipped until one is chosen.
VoucherFormView of(const VoucherFormSources& s, const VoucherFormInput& in) {
    VoucherFormView v;
    const bool receipt = in.direction == VoucherDirection::receipt;
    v.title = s.party ? voucher_direction::label(in.direction) : QStringLiteral("وصل جديد");
    v.subtitle = s.party   ? s.party->name
                 : receipt ? QStringLiteral("مبلغ يدخل الصندوق من عميل")
                           : QStringLiteral("مبلغ يخرج من الصندوق إلى مذخر");
    v.gateReason = gateReason(s.gate);
    // The missing permission is mentioned only when the gate is open, so the user sees one reason
    // at a time, the gate's first.
    if (!s.mayPost && v.gateReason.isEmpty()) {
        v.rightNote = receipt ? QStringLiteral("لا تملك صلاحية تسجيل وصل قبض.")
                              : QStringLiteral("لا تملك صلاحية تسجيل وصل دفع.");
    }
    v.busy = in.busy;
    v.cancelEnabled = !in.busy;
    v.error = in.error;
    // The amount plays no part here, so the button can be enabled with an empty field; valid()
    // makes that check when posting.
    v.saveEnabled = s.party && v.gateReason.isEmpty() && s.mayPost && !in.busy;
    if (!s.party)
        return v;
    v.partyShown = true;
    const std::int64_t owed = s.party->balanceIqd;
    v.balanceLabel =
        owed >= 0 ? QStringLiteral("الرصيد الحالي") : QStringLiteral("رصيد مقدَّم لدى الصيدلية");
    v.balanceText = Iqd::format(partyMagnitude(owed));
    v.balanceWord = statement_view::balanceWord(s.party->kind, owed);
    v.amountLabel = receipt ? QStringLiteral("المبلغ المستلَم") : QStringLiteral("المبلغ المدفوع");
    const std::int64_t value = entered(in.amount);
    // Overpaying is possible only against a positive balance. With 10,000 owed, 12,000 is an
    // error; with 0 or less owed, any amount is an advance and gets the info line instead.
    const bool overpaying = owed > 0 && value > owed;
    v.amountError = overpaying;
    v.quick = quickAmounts(owed);
    if (overpaying) {
        v.warning = QStringLiteral(
            "المبلغ أكبر من الرصيد المستحق — صحّح المبلغ، أو سجّل الفرق بعد تسديد الرصيد كاملاً.");
    } else if (owed <= 0 && value > 0) {
        v.info = QStringLiteral("لا يوجد رصيد مستحق — سيُسجَّل المبلغ كدفعة مقدَّمة لصالح هذا الحساب.");
    }
    // The balance left after payment: 10,000 owed and 4,000 entered shows 6,000. While the user
    // overpays, the difference is negative and 0 is shown beside the warning.
    if (value > 0 && owed > 0)
        v.afterText = Iqd::format(std::max<std::int64_t>(0, owed - value));
    return v;
}

// The final check before posting. saveEnabled is true only with a party set, which is what makes
// the dereferences of s.party below valid, so it must be tested first.
bool valid(const VoucherFormSources& s, const VoucherFormInput& in) {
    if (!of(s, in).saveEnabled)
        return false;
    const std::int64_t value = entered(in.amount);
    return value >= 1 && !(s.party->balanceIqd > 0 && value > s.party->balanceIqd);
}

}  // namespace voucher_form

// For a known party: the direction follows from its kind. The voucher id is made once per form and
// not per attempt, so a retry after a failure posts under the same id.
VoucherFormViewHolder::VoucherFormViewHolder(ProviderContainer& container, PartyRef party,
                                             QObject* parent)
    : StateHolder<VoucherFormView>(VoucherFormView{}, parent),
      m_container(container),
      m_voucherId(newId()),
      m_party(std::move(party)) {
    // The direction must be set before listen(), which ends by publishing a view that depends on
    // it.
    m_in.direction = voucher_direction::forParty(m_party->kind);
    listen();
}

// For a form where the party is still to be picked. It also follows both party lists, since the
// direction can be switched later, and announces changes so that the picker reads parties() again.
VoucherFormViewHolder::VoucherFormViewHolder(ProviderContainer& container,
                                             VoucherDirection direction, QObject* parent)
    : StateHolder<VoucherFormView>(VoucherFormView{}, parent),
      m_container(container),
      m_voucherId(newId()) {
    m_in.direction = direction;
    listen();
    auto picked = [this](const auto&) { emit partiesChanged(); };
    container.listen(customerSummariesProvider, this, picked);
    container.listen(supplierSummariesProvider, this, picked);
}

// Both permissions are followed whatever the direction is, because sources() picks between them by
// the current direction, and that can change while the form is open.
void VoucherFormViewHolder::listen() {
    auto redraw = [this](const auto&) { publish(); };
    m_container.listen(postingGateProvider, this, redraw);
    m_container.listen(canProvider(Permission::sell), this, redraw);
    m_container.listen(canProvider(Permission::manageParties), this, redraw);
    publish();
}

// Offers customers for a receipt and suppliers for a payment. No value means the list isn't
// available yet; an empty list means there really is nobody to choose.
std::optional<QList<PartyRef>> VoucherFormViewHolder::parties() const {
    QList<PartyRef> out;
    if (m_in.direction == VoucherDirection::receipt) {
        const auto rows = m_container.read(customerSummariesProvider);
        const auto* held = rows.valueOrNull();
        if (!held)
            return std::nullopt;
        for (const CustomerSummary& c : *held)
            out.append(PartyRef::ofCustomer(c));
    } else {
        const auto rows = m_container.read(supplierSummariesProvider);
        const auto* held = rows.valueOrNull();
        if (!held)
            return std::nullopt;
        for (const SupplierSummary& s : *held)
            out.append(PartyRef::ofSupplier(s));
    }
    return out;
}

// Reads the gate and the permission afresh on each call, so post() decides on the current state
// and not on what was last drawn. Paying out needs manageParties, taking money in needs sell.
VoucherFormSources VoucherFormViewHolder::sources() const {
    VoucherFormSources s;
    s.party = m_party;
    s.gate = m_container.read(postingGateProvider);
    s.mayPost = m_container.read(canProvider(m_in.direction == VoucherDirection::payment
                                                 ? Permission::manageParties
                                                 : Permission::sell));
    return s;
}

void VoucherFormViewHolder::publish() {
    VoucherFormView v = voucher_form::of(sources(), m_in);
    v.posted = m_posted;
    setState(std::move(v));
}

void VoucherFormViewHolder::setAmount(const QString& amount) {
    m_in.amount = amount;
    if (!m_in.busy)
        m_in.error.clear();
    publish();
}

void VoucherFormViewHolder::dismissError() {
    if (m_in.busy || m_in.error.isEmpty())
        return;
    m_in.error.clear();
    publish();
}

void VoucherFormViewHolder::setParty(const PartyRef& party) {
    m_party = party;
    publish();
}

// The chosen party belongs to the other list after a switch, so it is cleared, which also disables
// saving until a new one is picked. The signal comes last, when parties() already answers for the
// new direction.
void VoucherFormViewHolder::setDirection(VoucherDirection direction) {
    if (direction == m_in.direction)
        return;
    m_in.direction = direction;
    m_party.reset();
    publish();
    emit partiesChanged();
}

void VoucherFormViewHolder::post(const QString& note) {
    const VoucherFormSources s = sources();
    // valid() also fails while `busy` is set, so a second press during a posting does nothing.
    if (!voucher_form::valid(s, m_in) || !m_party)
        return;
    // The pointer refers into `s`, which has to stay alive until postPayment has been called with
    // it below.
    const auto* context = std::get_if<PostingContext>(&s.gate);
    if (!context)
        return;
    m_in.busy = true;
    m_in.error.clear();
    publish();
    auto repository = m_container.read(voucherRepositoryProvider);
    // Written like the statement loader: no captures, everything passed as parameters, so that
    // nothing is lost when post() returns before the task ends.
    auto run = [](QPointer<VoucherFormViewHolder> self,
                  std::shared_ptr<VoucherRepository> /*alive while the task runs*/,
                  QString voucherId, VoucherDirection direction,
                  QCoro::Task<PostedVoucher> task) -> QCoro::Task<> {
        QString error;
        PostedVoucher posted;
        try {
            posted = co_await std::move(task);
        } catch (const SaleFailure& failure) {
            error = failure.message();
        } catch (...) {
            partyVouchersLog().severe(
                QStringLiteral("Voucher ") + voucherId + QStringLiteral(" could not post"),
                std::current_exception());
            error =
                QStringLiteral("تعذّر تسجيل الوصل — خطأ غير متوقّع. لم يُسجَّل أي مبلغ، أعد المحاولة.");
        }
        // The posting itself isn't undone when the form has gone; only showing its outcome is
        // dropped.
        if (!self)
            co_return;
        if (!error.isEmpty()) {
            self->m_in.busy = false;
            self->m_in.error = error;
        } else {
            // Uses the direction passed in at the start, since the input's direction may have been
            // switched while the task ran. `busy` is left on, so the same form can't post again.
            self->m_postedDirection = direction;
            self->m_posted = posted;
        }
        self->publish();
    };
    runUnawaited(run(this, repository, m_voucherId, m_in.direction,
                     repository->postPayment(voucher_form::entered(m_in.amount), *context, note,
                                             m_party->id, m_party->kind, m_voucherId)));
}

}  // namespace velora
