/*
 * Sorts a rejected change into one cause, from the SQLSTATE or status code, the error text and the
 * operations sent with it. diagnoseQuarantine() tries the connection and sealed-day tests first,
 * since both can decide by text under any code, and then branches on the code. Helpers refine two
 * cases: which kind of closed-session refusal it is, and which record is missing. The resulting
 * cause then gives the tier, the Arabic label and, with the day, the key for grouping. The
 * searched phrases are matched against the error text, so a change in its wording changes the
 * diagnosis.
 */
#include "domain/sync/quarantine_diagnosis.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace velora::sync {

namespace quarantine_cause {
// These names go into groupKey() and toString(), so renaming one changes the group keys.
QString name(QuarantineCause cause) {
    switch (cause) {
        case QuarantineCause::connection:
            return QStringLiteral("connection");
        case QuarantineCause::closedShiftEdit:
            return QStringLiteral("closedShiftEdit");
        case QuarantineCause::closedShift:
            return QStringLiteral("closedShift");
        case QuarantineCause::sealedDay:
            return QStringLiteral("sealedDay");
        case QuarantineCause::permission:
            return QStringLiteral("permission");
        case QuarantineCause::discountCeiling:
            return QStringLiteral("discountCeiling");
        case QuarantineCause::missingRecord:
            return QStringLiteral("missingRecord");
        case QuarantineCause::drawersOpen:
            return QStringLiteral("drawersOpen");
        case QuarantineCause::settingOff:
            return QStringLiteral("settingOff");
        case QuarantineCause::duplicate:
            return QStringLiteral("duplicate");
        case QuarantineCause::rule:
            return QStringLiteral("rule");
        case QuarantineCause::unknown:
            return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

// The cause alone decides the tier. closedShiftEdit is retried while closedShift has to be fixed,
// so the choice made in diagnosisClosedShift() also decides between these two tiers.
QuarantineTier tier(QuarantineCause cause) {
    switch (cause) {
        case QuarantineCause::connection:
        case QuarantineCause::closedShiftEdit:
        case QuarantineCause::missingRecord:
            return QuarantineTier::retry;
        case QuarantineCause::closedShift:
        case QuarantineCause::sealedDay:
        case QuarantineCause::permission:
        case QuarantineCause::discountCeiling:
        case QuarantineCause::drawersOpen:
        case QuarantineCause::settingOff:
            return QuarantineTier::fix;
        case QuarantineCause::duplicate:
        case QuarantineCause::rule:
        case QuarantineCause::unknown:
            return QuarantineTier::support;
    }
    return QuarantineTier::support;
}

// Display text only: groupKey() is built from name(), so this wording can change without moving
// items between groups.
QString label(QuarantineCause cause) {
    switch (cause) {
        case QuarantineCause::connection:
            return QStringLiteral("تعثّر الإرسال");
        case QuarantineCause::closedShiftEdit:
            return QStringLiteral("تعديل مستند من جلسة مُقفلة");
        case QuarantineCause::closedShift:
            return QStringLiteral("جلسة أُقفلت قبل وصولها");
        case QuarantineCause::sealedDay:
            return QStringLiteral("يوم مختوم");
        case QuarantineCause::permission:
            return QStringLiteral("صلاحية ناقصة");
        case QuarantineCause::discountCeiling:
            return QStringLiteral("خصم فوق السقف");
        case QuarantineCause::missingRecord:
            return QStringLiteral("سجل مرتبط غير موجود");
        case QuarantineCause::drawersOpen:
            return QStringLiteral("جلسات ما زالت مفتوحة");
        case QuarantineCause::settingOff:
            return QStringLiteral("إعداد غير مفعّل");
        case QuarantineCause::duplicate:
            return QStringLiteral("رقم مكرّر");
        case QuarantineCause::rule:
            return QStringLiteral("مخالفة قاعدة");
        case QuarantineCause::unknown:
            return QStringLiteral("غير مُصنَّف");
    }
    return QStringLiteral("غير مُصنَّف");
}
}  // namespace quarantine_cause

// Items share a group when cause and day agree, for example "sealedDay:2024-05-01", or plain
// "sealedDay" when no date was found. Subject and shiftId take no part, so missing records of
// different kinds fall into one group.
QString QuarantineDiagnosis::groupKey() const {
    QString key = quarantine_cause::name(cause);
    if (day) {
        key += QLatin1Char(':') + *day;
    }
    return key;
}

QString QuarantineDiagnosis::toString() const {
    QString text = QStringLiteral("QuarantineDiagnosis(") + quarantine_cause::name(cause);
    if (day) {
        text += QStringLiteral(", ") + *day;
    }
    if (subject) {
        text += QStringLiteral(", ") + *subject;
    }
    return text + QLatin1Char(')');
}

// value_or() turns an absent text into an empty one, so has_value() is hashed beside it to keep
// the two cases apart.
std::size_t qHash(const QuarantineDiagnosis& d, std::size_t seed) noexcept {
    return qHashMulti(seed, static_cast<int>(d.cause), d.day.value_or(QString()), d.day.has_value(),
                      d.subject.value_or(QString()), d.subject.has_value(),
                      d.shiftId.value_or(QString()), d.shiftId.has_value());
}

namespace {

const QRegularExpression& diagnosisSealedDatePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("business date ([0-9]{4}-[0-9]{2}-[0-9]{2})"));
    return pattern;
}

const QRegularExpression& diagnosisClosedShiftPattern() {
    // Run on the lower-cased message, so a-f also covers an id that was written with capitals. The
    // captured id is therefore in lower case.
    static const QRegularExpression pattern(QStringLiteral("shift ([0-9a-f-]{36}) is closed"));
    return pattern;
}

// Expects text in lower case, as the phrases are. Either a code or a phrase is enough, so a
// message containing "timed out" counts as a connection problem even under a code that has its own
// branch later.
bool diagnosisIsConnection(const QString& code, const QString& text) {
    static const std::array<const char*, 7> codes = {"401",      "408",      "429",     "57014",
                                                     "PGRST301", "PGRST302", "PGRST303"};
    for (const char* c : codes) {
        if (code == QLatin1String(c)) {
            return true;
        }
    }
    // toInt() reports whether the whole code is a number. "503" passes the range test; "P0001" and
    // an empty code fail to parse, and "23503" parses but lies outside the range.
    bool whole = false;
    const int status = code.toInt(&whole);
    if (whole && status >= 500 && status <= 599) {
        return true;
    }
    static const std::array<const char*, 5> phrases = {"socketexception", "failed host lookup",
                                                       "clientexception", "connection closed",
                                                       "timed out"};
    for (const char* p : phrases) {
        if (text.contains(QLatin1String(p))) {
            return true;
        }
    }
    return false;
}

QuarantineDiagnosis diagnosisOf(QuarantineCause cause) {
    QuarantineDiagnosis d;
    d.cause = cause;
    return d;
}

// Tells a document posted into a closed session from mere edits of documents already in it. With
// session S in the message, a lone update carrying S gives closedShiftEdit; add an insert carrying
// S and the result is closedShift with S as its shiftId. If no operation carries S, it is
// closedShift as well.
QuarantineDiagnosis diagnosisClosedShift(const QString& text, const std::vector<DiagnosedOp>& ops) {
    const auto match = diagnosisClosedShiftPattern().match(text);
    std::optional<QString> shiftId;
    if (match.hasMatch()) {
        shiftId = match.captured(1);
    }
    // Two empty optionals compare equal, so without the test of shiftId an operation that has no
    // shift would count as belonging to the session.
    if (shiftId && !ops.empty()) {
        // An insert into the closed session is a document of it; only edits
        // of its documents are the backend fault that heals.
        const auto carries = [&](const DiagnosedOp& op) { return op.shiftId == shiftId; };
        const bool inserted = std::any_of(ops.begin(), ops.end(), [&](const DiagnosedOp& op) {
            return carries(op) && op.op == QLatin1String("insert");
        });
        // The second search is needed because the absence of an insert proves nothing when no
        // operation carries the session at all.
        if (!inserted && std::any_of(ops.begin(), ops.end(), carries)) {
            return diagnosisOf(QuarantineCause::closedShiftEdit);
        }
    }
    QuarantineDiagnosis d = diagnosisOf(QuarantineCause::closedShift);
    d.shiftId = std::move(shiftId);
    return d;
}

// Names the missing record in Arabic, first by the opening words of the message and then by the
// column inside the quoted constraint name. None means that neither was recognised, and the cause
// is then reported without a subject. The text must already be in lower case.
std::optional<QString> diagnosisMissingSubject(const QString& text) {
    if (text.startsWith(QLatin1String("batch ")) && text.contains(QLatin1String("not found"))) {
        return QStringLiteral("الدفعة");
    }
    if (text.startsWith(QLatin1String("parent line"))) {
        return QStringLiteral("سطر الفاتورة الأصلية");
    }
    static const QRegularExpression constraint(QStringLiteral("constraint \"([a-z0-9_]+)\""));
    const auto match = constraint.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString name = match.captured(1);
    // Longer column names first where one ends in another.
    static const std::array<std::pair<const char*, const char*>, 16> columns = {{
        {"parent_invoice_id", "الفاتورة الأصلية"},
        {"parent_item_id", "سطر الفاتورة الأصلية"},
        {"product_id", "المادة"},
        {"batch_id", "الدفعة"},
        {"supplier_id", "المذخر"},
        {"customer_id", "العميل"},
        {"rep_id", "المندوب"},
        {"warehouse_id", "المخزن"},
        {"shift_id", "الجلسة النقدية"},
        {"invoice_id", "الفاتورة"},
        {"expense_category_id", "باب المصروف"},
        {"category_id", "التصنيف"},
        {"dosage_form_id", "الشكل الدوائي"},
        {"terminal_id", "نقطة البيع"},
        {"created_by", "المستخدم"},
        {"approved_by", "المستخدم الموافق"},
    }};
    for (const auto& [column, label] : columns) {
        // The underscores make the column match as whole words. "invoice_items_batch_id_fkey"
        // contains "_batch_id_" and gives the batch label. "invoices_parent_invoice_id_fkey"
        // contains "_invoice_id_" too, which is why parent_invoice_id has to be tried earlier.
        const QString part = QLatin1Char('_') + QLatin1String(column);
        if (name.contains(part + QLatin1Char('_')) || name.endsWith(part)) {
            return QString::fromUtf8(label);
        }
    }
    return std::nullopt;
}

}  // namespace

// The first matching test wins. An absent code or message is read as empty: without a code only
// the connection phrases and the sealed-day phrase can still match, and anything else is unknown.
// Without a message the code decides alone, so "P0001" gives rule and "42501" gives permission.
QuarantineDiagnosis diagnoseQuarantine(const std::optional<QString>& message,
                                       const std::vector<DiagnosedOp>& ops,
                                       const std::optional<QString>& sqlstate) {
    const QString code = sqlstate.value_or(QString());
    const QString received = message.value_or(QString());
    const QString text = received.toLower();

    if (diagnosisIsConnection(code, text)) {
        return diagnosisOf(QuarantineCause::connection);
    }
    // Has to come before the P0001 branch, where a message with this phrase could otherwise end as
    // a plain rule violation.
    if (code == QLatin1String("P0002") || text.contains(QLatin1String("is closed for pharmacy"))) {
        QuarantineDiagnosis d = diagnosisOf(QuarantineCause::sealedDay);
        // When the message holds no such date, day stays empty and the item joins the group that
        // has no day.
        const auto match = diagnosisSealedDatePattern().match(received);
        if (match.hasMatch()) {
            d.day = match.captured(1);
        }
        return d;
    }
    // This code covers several refusals that only their wording separates; a message with none of
    // the phrases below falls through to rule.
    if (code == QLatin1String("P0001")) {
        if (text.contains(QLatin1String("cannot be posted into it"))) {
            return diagnosisClosedShift(text, ops);
        }
        if (text.contains(QLatin1String("a return must post into an open drawer"))) {
            QuarantineDiagnosis d = diagnosisOf(QuarantineCause::closedShift);
            // The session is taken from the first inserted invoice that has one. If there is none,
            // the cause stays closedShift with no shiftId.
            for (const DiagnosedOp& op : ops) {
                if (op.table == QLatin1String("invoices") && op.op == QLatin1String("insert") &&
                    op.shiftId) {
                    d.shiftId = op.shiftId;
                    break;
                }
            }
            return d;
        }
        if (text.contains(QLatin1String("still open on or before"))) {
            return diagnosisOf(QuarantineCause::drawersOpen);
        }
        if (text.contains(QLatin1String("dispensing expired stock is disabled"))) {
            // The subject carries the name of the setting concerned, which separates this case
            // from the next one, as both have the cause settingOff.
            QuarantineDiagnosis d = diagnosisOf(QuarantineCause::settingOff);
            d.subject = QStringLiteral("السماح بصرف دفعة منتهية الصلاحية");
            return d;
        }
        if (text.contains(QLatin1String("batch substitution on purchase returns is disabled"))) {
            QuarantineDiagnosis d = diagnosisOf(QuarantineCause::settingOff);
            d.subject = QStringLiteral("استبدال الدفعة في مردود الشراء");
            return d;
        }
        return diagnosisOf(QuarantineCause::rule);
    }
    // One code serves two causes: the phrase about a profile's ceiling marks a discount above the
    // limit, and any other text under this code is read as a missing permission.
    if (code == QLatin1String("42501")) {
        return diagnosisOf(text.contains(QLatin1String("ceiling for profile"))
                               ? QuarantineCause::discountCeiling
                               : QuarantineCause::permission);
    }
    if (code == QLatin1String("23503")) {
        QuarantineDiagnosis d = diagnosisOf(QuarantineCause::missingRecord);
        d.subject = diagnosisMissingSubject(text);
        return d;
    }
    if (code == QLatin1String("23505")) {
        return diagnosisOf(QuarantineCause::duplicate);
    }
    if (code == QLatin1String("23514")) {
        return diagnosisOf(QuarantineCause::rule);
    }
    return diagnosisOf(QuarantineCause::unknown);
}

}  // namespace velora::sync
