/*
 * Creates, lists and withdraws staff invitations held in the backend table staff_invites, and
 * words the outcomes in Arabic. Each operation awaits one backend request inside a try block,
 * stores what was thrown in locals, and decides on the result afterwards. Invite and revoke keep a
 * coded backend refusal apart from other exceptions, which count as offline; pending reduces both
 * to an empty list. Rows are read leniently, so a missing field does not fail a whole listing. The
 * injected clock decides what has expired and stamps withdrawals.
 */
#include "data/staff/staff_invitation_repository.h"

#include "core/backend/backend_error.h"
#include "core/utils/instant_text.h"
#include "core/utils/logger.h"
#include "domain/staff/phone_number.h"

namespace velora {

namespace {

using json = nlohmann::ordered_json;

const Logger& invitationRepositoryLog() {
    static const Logger logger(QStringLiteral("invites"));
    return logger;
}

// A missing key, a null and a value of another type all give none, so get is reached only for a
// real string and cannot throw a type error.
std::optional<QString> invitationRepositoryTextOf(const json& row, const char* key) {
    const auto it = row.find(key);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// A refusal taken out of its catch block (nothing is awaited inside one).
struct InvitationRepositoryRefusal {
    QString code;
    QString message;
};

// Maps the codes an insert can be refused with, looking at the code alone: 23505 gives duplicate,
// and a code not listed gives unknown. Revoke does its own, narrower mapping.
InviteFailure inviteFailureFor(const QString& code) {
    if (code == u"23505")
        return InviteFailure::duplicate;
    if (code == u"42501")
        return InviteFailure::notOwner;
    if (code == u"23514")
        return InviteFailure::badPhone;
    if (code == u"P0001")
        return InviteFailure::alreadyStaff;
    return InviteFailure::unknown;
}

}  // namespace

// The known reasons return a fixed sentence and ignore detail. Only unknown reaches the end, where
// a non-empty detail is added after a blank line so that the user can report it.
QString InviteResult::message() const {
    if (!failure)
        return QStringLiteral("أُرسلت الدعوة");
    switch (*failure) {
        case InviteFailure::badPhone:
            return QStringLiteral("رقم الهاتف غير صالح — اكتبه بصيغة 07XX أو +964");
        case InviteFailure::duplicate:
            return QStringLiteral("هناك دعوة سارية على هذا الرقم بالفعل — ألغِها أو انتظر انتهاءها");
        case InviteFailure::alreadyStaff:
            return QStringLiteral(
                "هذا الرقم له حساب في صيدليتك بالفعل. ابحث عنه في صفحة المستخدمين — وإن كان "
                "الحساب موقوفاً فعّله من هناك بدل إرسال دعوة جديدة");
        case InviteFailure::notOwner:
            return QStringLiteral("دعوة الموظفين تتطلب حساب صاحب الصيدلية");
        case InviteFailure::alreadyClaimed:
            return QStringLiteral(
                "لم تُلغَ الدعوة: استخدمها الموظف بالفعل وأنشأ حسابه — تجده في قائمة المستخدمين");
        case InviteFailure::offline:
            return QStringLiteral(
                "الجهاز غير متصل — الدعوة تحتاج اتصالاً بالخادم، أعد المحاولة بعد عودة الاتصال");
        case InviteFailure::unknown:
            break;
    }
    QString text = QStringLiteral("تعذّر إرسال الدعوة");
    if (detail && !detail->isEmpty())
        text += QStringLiteral("\n\nرمز الخطأ: ") + *detail;
    return text;
}

StaffInvite StaffInvite::fromRow(const json& row, const QDateTime& now) {
    StaffInvite invite;
    invite.id = invitationRepositoryTextOf(row, "id").value_or(QString());
    invite.phone = invitationRepositoryTextOf(row, "phone").value_or(QString());
    invite.fullName = invitationRepositoryTextOf(row, "full_name").value_or(QString());
    invite.claimCode = invitationRepositoryTextOf(row, "claim_code");
    const auto expiry = invitationRepositoryTextOf(row, "expires_at");
    const auto parsed = expiry ? parseInstant(*expiry) : std::nullopt;
    // With `now` as the expiry, daysLeft for the same instant gives 0, so an unreadable date shows
    // as no time left.
    invite.expiresAt = parsed ? *parsed : now;
    return invite;
}

// Both divisions drop the remainder: 47 hours 59 minutes is 47 hours and gives 1 day, 23 hours
// gives 0. A past expiry gives zero or negative hours and so also 0, never a negative count.
int StaffInvite::daysLeft(const QDateTime& now) const {
    const qint64 hours = now.secsTo(expiresAt) / 3600;
    return hours > 0 ? static_cast<int>(hours / 24) : 0;
}

QCoro::Task<InviteResult> StaffInviteRepository::invite(QString fullName, QString invitedBy,
                                                        QString pharmacyId, QString phone,
                                                        QString role) const {
    // A number that cannot be normalised ends here, before a request is made. The digits come
    // without the plus sign, which is put in front for the stored phone and for the log.
    const auto digits = PhoneNumber::normalise(phone);
    if (!digits)
        co_return InviteResult::failed(InviteFailure::badPhone);
    json row = {{"pharmacy_id", pharmacyId.toStdString()},
                {"invited_by", invitedBy.toStdString()},
                {"phone", (QStringLiteral("+") + *digits).toStdString()},
                {"full_name", fullName.trimmed().toStdString()},
                {"role", role.toStdString()}};
    std::optional<InvitationRepositoryRefusal> refusal;
    std::optional<QString> failed;
    json answer;
    try {
        // The row sent has neither expires_at nor claim_code, so both are asked back from the
        // insert to be shown to the inviter.
        auto insert = m_backend->insert(QStringLiteral("staff_invites"), row,
                                        QStringLiteral("expires_at, claim_code"));
        answer = co_await std::move(insert);
    } catch (const backend::RestError& error) {
        refusal = InvitationRepositoryRefusal{error.code(), error.message()};
    } catch (const std::exception& error) {
        failed = QString::fromUtf8(error.what());
    }
    if (refusal) {
        const QString detail = refusal->code + QLatin1Char(' ') + refusal->message;
        invitationRepositoryLog().warning(QStringLiteral("Invite refused: ") + detail);
        co_return InviteResult::failed(inviteFailureFor(refusal->code), detail);
    }
    if (failed) {
        invitationRepositoryLog().warning(QStringLiteral("Invite failed: ") + *failed);
        co_return InviteResult::failed(InviteFailure::offline, failed);
    }
    // The answer may be a list of rows or a single object; a list is reduced to its first row. The
    // JSON assignment takes its argument by value, so the row is copied before the list holding it
    // is replaced.
    if (answer.is_array() && !answer.empty())
        answer = answer.front();
    // The insert has succeeded by now, so an answer without the two fields still counts as success
    // and just leaves them empty.
    InviteResult result;
    if (answer.is_object()) {
        if (const auto expiry = invitationRepositoryTextOf(answer, "expires_at"))
            result.expiresAt = parseInstant(*expiry);
        result.claimCode = invitationRepositoryTextOf(answer, "claim_code");
    }
    invitationRepositoryLog().info(QStringLiteral("Invited +") + *digits + QStringLiteral(" as ") +
                                   role);
    co_return result;
}

QCoro::Task<QList<StaffInvite>> StaffInviteRepository::pending(QString pharmacyId) const {
    // Read once, so the expiry filter and the fallback expiry in fromRow use the same instant.
    const QDateTime now = m_clock->now();
    backend::TableQuery query;
    // Open means neither claimed nor revoked and expiring strictly later than now; an invitation
    // that expires at this very instant is left out.
    query
        .select(QStringLiteral("id, phone, full_name, role, claim_code, invited_at, expires_at, "
                               "claimed_at, revoked_at"))
        .eq(QStringLiteral("pharmacy_id"), pharmacyId)
        .isNull(QStringLiteral("claimed_at"))
        .isNull(QStringLiteral("revoked_at"))
        .gt(QStringLiteral("expires_at"), canonicalInstantText(now.toUTC()))
        .order(QStringLiteral("invited_at"), false, true);
    json rows;
    std::optional<QString> failed;
    try {
        auto select = m_backend->select(QStringLiteral("staff_invites"), query);
        rows = co_await std::move(select);
    } catch (const std::exception& error) {
        failed = QString::fromUtf8(error.what());
    }
    QList<StaffInvite> list;
    // The caller gets the same empty list as for a pharmacy without invitations; only the log
    // tells the two apart.
    if (failed) {
        invitationRepositoryLog().info(QStringLiteral("Could not list invitations: ") + *failed);
        co_return list;
    }
    if (rows.is_array()) {
        for (const json& row : rows) {
            if (row.is_object())
                list.append(StaffInvite::fromRow(row, now));
        }
    }
    co_return list;
}

QCoro::Task<InviteResult> StaffInviteRepository::revoke(QString inviteId) const {
    backend::TableQuery filters;
    // The unclaimed condition is part of the update itself. A separate read beforehand would leave
    // a gap in which the invitation could be claimed and then still be marked as revoked.
    filters.eq(QStringLiteral("id"), inviteId).isNull(QStringLiteral("claimed_at"));
    json values = {{"revoked_at", canonicalInstantText(m_clock->now().toUTC()).toStdString()}};
    std::optional<InvitationRepositoryRefusal> refusal;
    std::optional<QString> failed;
    json changed;
    try {
        auto update = m_backend->update(QStringLiteral("staff_invites"), values, filters);
        changed = co_await std::move(update);
    } catch (const backend::RestError& error) {
        refusal = InvitationRepositoryRefusal{error.code(), error.message()};
    } catch (const std::exception& error) {
        failed = QString::fromUtf8(error.what());
    }
    if (refusal) {
        invitationRepositoryLog().warning(QStringLiteral("Revoke refused: ") + refusal->code +
                                          QLatin1Char(' ') + refusal->message);
        // Only a 42501 is told apart here; the other codes become unknown.
        co_return InviteResult::failed(
            refusal->code == u"42501" ? InviteFailure::notOwner : InviteFailure::unknown,
            refusal->message);
    }
    if (failed) {
        invitationRepositoryLog().warning(QStringLiteral("Revoke failed: ") + *failed);
        co_return InviteResult::failed(InviteFailure::offline, failed);
    }
    // The update answers the rows it changed: none means the invitation was
    // claimed (or is gone) and nothing was withdrawn.
    if (!changed.is_array() || changed.empty()) {
        invitationRepositoryLog().info(QStringLiteral("Revoke matched no open invitation ") +
                                       inviteId);
        co_return InviteResult::failed(InviteFailure::alreadyClaimed);
    }
    invitationRepositoryLog().info(QStringLiteral("Revoked invitation ") + inviteId);
    co_return InviteResult{};
}

}  // namespace velora
