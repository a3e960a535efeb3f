#include "features/parties/application/party_forms_view.h"
#include "domain/common/bidi_text.h"

#include "domain/common/digits.h"
#include "domain/common/iqd.h"

#include <QDate>

namespace velora {

namespace party_forms {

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

std::optional<QString> trimmedOrNull(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

}  // namespace party_forms

// ---- Customer form -------------------------------------------------------

namespace customer_form {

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

CustomerFormView of(const std::optional<CustomerSummary>& initial, const CustomerFormInput& in) {
    CustomerFormView v;
    v.title = initial ? QStringLiteral("تعديل العميل") : QStringLiteral("عميل جديد");
    v.subtitle = initial ? initial->name : QStringLiteral("يُستخدم لربط الفواتير الآجلة والديون");
    v.saveLabel = initial ? QStringLiteral("حفظ التعديل") : QStringLiteral("إضافة العميل");
    const bool blank = in.name.trimmed().isEmpty();
    v.nameError = in.tried && blank;
    if (v.nameError)
        v.nameWarning = QStringLiteral("اكتب اسم العميل قبل الحفظ.");
    v.limitError = !party_forms::readAmount(in.limit).valid;
    v.limitNote =
        v.limitError ? party_forms::amountError() : QStringLiteral("اتركه فارغاً لبيع نقدي فقط");
    v.busy = in.saving;
    v.cancelEnabled = !in.saving;
    v.error = in.error;
    return v;
}

bool ready(const CustomerFormInput& in) {
    return !in.saving && !in.name.trimmed().isEmpty() && party_forms::readAmount(in.limit).valid;
}

}  // namespace customer_form

// ---- Supplier form -------------------------------------------------------

namespace supplier_form {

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
    in.termDays = QString::number(std::clamp<std::int64_t>(initial->paymentTermsDays, 1, 3650));
    return in;
}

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

bool ready(const std::optional<SupplierSummary>& initial, const SupplierFormInput& in) {
    const SupplierFormView v = of(initial, in);
    return !in.saving && !in.name.trimmed().isEmpty() && !v.openingError && !v.termError;
}

std::int64_t paymentTerms(const SupplierFormInput& in) {
    if (!in.onCredit)
        return 0;
    return party_forms::readAmount(in.termDays).value.value_or(30);
}

}  // namespace supplier_form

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
    v.suppliers.append({QString(), QStringLiteral("بلا مذخر محدّد")});
    for (const SupplierSummary& s : suppliers)
        v.suppliers.append({s.id, s.name});
    v.saveEnabled = !in.saving && !in.name.trimmed().isEmpty() && !in.company.trimmed().isEmpty();
    v.busy = in.saving;
    v.cancelEnabled = !in.saving;
    v.error = in.error;
    return v;
}

}  // namespace rep_form

// ---- Party statement -----------------------------------------------------

namespace statement_view {

QString balanceWord(PartyKind kind, std::int64_t balanceIqd) {
    if (balanceIqd == 0)
        return QStringLiteral("مسدد");
    const bool owesUs = (kind == PartyKind::customer) == (balanceIqd > 0);
    return owesUs ? QStringLiteral("عليه") : QStringLiteral("له");
}

StatementView of(const PartyRef& party, const std::optional<QList<StatementEntry>>& entries) {
    StatementView v;
    v.payEnabled = entries.has_value();
    v.balanceIqd = party.balanceIqd;
    if (entries && !entries->isEmpty()) {
        v.empty = false;
        v.balanceIqd = entries->last().balanceIqd;
        for (auto it = entries->crbegin(); it != entries->crend(); ++it) {
            StatementRowView row;
            row.title = it->label;
            const QDate d = it->occurredAt.toLocalTime().date();
            row.date = QStringLiteral("%1-%2-%3")
                           .arg(d.year(), 4, 10, QLatin1Char('0'))
                           .arg(d.month(), 2, 10, QLatin1Char('0'))
                           .arg(d.day(), 2, 10, QLatin1Char('0'));
            row.down = it->amountIqd < 1;
            row.value = (row.down ? QStringLiteral("\u2212") : QStringLiteral("+")) +
                        Iqd::format(it->amountIqd < 0 ? -it->amountIqd : it->amountIqd);
            v.rows.append(row);
        }
    }
    v.balanceText = Iqd::format(v.balanceIqd < 0 ? -v.balanceIqd : v.balanceIqd);
    v.balanceGreen = v.balanceIqd < 1;
    v.balanceWord = balanceWord(party.kind, v.balanceIqd);
    return v;
}

}  // namespace statement_view

// ---- Voucher form --------------------------------------------------------

namespace voucher_form {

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
    const std::int64_t h = half(owed);
    if (h > 0 && h < owed)
        out.append({QStringLiteral("النصف"), h});
    for (const std::int64_t step : {50'000, 100'000, 250'000}) {
        if (step < owed)
            out.append({Iqd::format(step), step});
    }
    return out;
}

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
    return ok ? static_cast<std::int64_t>(value) : 0;
}

VoucherFormView of(const VoucherFormSources& s, const VoucherFormInput& in) {
    VoucherFormView v;
    const bool receipt = in.direction == VoucherDirection::receipt;
    v.title = s.party ? voucher_direction::label(in.direction) : QStringLiteral("وصل جديد");
    v.subtitle = s.party   ? s.party->name
                 : receipt ? QStringLiteral("مبلغ يدخل الصندوق من عميل")
                           : QStringLiteral("مبلغ يخرج من الصندوق إلى مذخر");
    v.gateReason = gateReason(s.gate);
    if (!s.mayPost && v.gateReason.isEmpty()) {
        v.rightNote = receipt ? QStringLiteral("لا تملك صلاحية تسجيل وصل قبض.")
                              : QStringLiteral("لا تملك صلاحية تسجيل وصل دفع.");
    }
    v.busy = in.busy;
    v.cancelEnabled = !in.busy;
    v.error = in.error;
    v.saveEnabled = s.party && v.gateReason.isEmpty() && s.mayPost && !in.busy;
    if (!s.party)
        return v;
    v.partyShown = true;
    const std::int64_t owed = s.party->balanceIqd;
    v.balanceLabel =
        owed >= 0 ? QStringLiteral("الرصيد الحالي") : QStringLiteral("رصيد مقدَّم لدى الصيدلية");
    v.balanceText = Iqd::format(owed < 0 ? -owed : owed);
    v.balanceWord = statement_view::balanceWord(s.party->kind, owed);
    v.amountLabel = receipt ? QStringLiteral("المبلغ المستلَم") : QStringLiteral("المبلغ المدفوع");
    const std::int64_t value = entered(in.amount);
    const bool overpaying = owed > 0 && value > owed;
    v.amountError = overpaying;
    v.quick = quickAmounts(owed);
    if (overpaying) {
        v.warning = QStringLiteral(
            "المبلغ أكبر من الرصيد المستحق — صحّح المبلغ، أو سجّل الفرق بعد تسديد الرصيد كاملاً.");
    } else if (owed <= 0 && value > 0) {
        v.info = QStringLiteral("لا يوجد رصيد مستحق — سيُسجَّل المبلغ كدفعة مقدَّمة لصالح هذا الحساب.");
    }
    if (value > 0 && owed > 0)
        v.afterText = Iqd::format(std::max<std::int64_t>(0, owed - value));
    return v;
}

bool valid(const VoucherFormSources& s, const VoucherFormInput& in) {
    if (!of(s, in).saveEnabled)
        return false;
    const std::int64_t value = entered(in.amount);
    return value >= 1 && !(s.party->balanceIqd > 0 && value > s.party->balanceIqd);
}

}  // namespace voucher_form

}  // namespace velora
