/*
 * Builds the guards that captured writes carry and answers them on the write's own connection. A
 * factory fills in just the fields its kind needs, and check() picks the questions by that kind.
 * Returning from check() means the write may go on; a refusal leaves it as an exception, thrown by
 * the area's Refuse or, failing that, by refuse() itself. The two free functions at the end ask
 * the shift and day questions singly, while a posting guard asks them together with the right in
 * one statement.
 */
#include "data/gate/write_guard.h"

#include "core/utils/logger.h"
#include "data/staff/staff_rights.h"
#include "domain/sale/sale_failure.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace velora::gate {

namespace {

constexpr const char* kShiftOnTerminalSql =
    "SELECT 1 FROM shifts WHERE id = ?1 AND status = 'open' AND terminal_id = ?2 LIMIT 1";
// A closure with reopened_at set no longer seals its date, so a reopened day takes postings again
// until a further closure row without it exists.
constexpr const char* kDaySealedSql =
    "SELECT 1 FROM day_closures WHERE business_date = ? AND reopened_at IS NULL LIMIT 1";
// A NULL is_active counts as active; only a stored value other than 1 shuts the profile out.
constexpr const char* kActiveProfileSql =
    "SELECT 1 FROM profiles WHERE id = ? AND COALESCE(is_active, 1) = 1 LIMIT 1";

// A posting asks three things of the same transaction; one statement answers
// them all, since a posted sale pays for every step it takes before its rows.
const std::string& postingCheckSql() {
    // Built once, on first use. The shift and day answers are columns of the acting-right row, so
    // when that row is missing they are missing too. ?3, ?4 and ?5 are the shift, terminal and
    // date, and check() must bind its values in that order after the actor and the right.
    static const std::string sql =
        std::string("SELECT ") + std::string(staff_rights::kActingRightColumns) +
        ", EXISTS (SELECT 1 FROM shifts WHERE id = ?3 AND status = 'open' "
        "AND terminal_id = ?4) AS shift_open, "
        "EXISTS (SELECT 1 FROM day_closures WHERE business_date = ?5 "
        "AND reopened_at IS NULL) AS day_sealed FROM " +
        std::string(staff_rights::kActingRightFrom) + " LIMIT 1";
    return sql;
}

// The defaults stand for "no row came back": nothing is held and no shift is open, so a missing
// answer cannot let a posting through.
struct PostingAnswer {
    bool holds = false;
    bool shiftOpen = false;
    bool daySealed = false;
};

}  // namespace

WriteGuard WriteGuard::right(QString actorId, Permission permission, Refuse refuse) {
    WriteGuard g;
    g.m_kind = Kind::right;
    g.m_actorId = std::move(actorId);
    g.m_permission = permission;
    g.m_refuse = std::move(refuse);
    return g;
}

WriteGuard WriteGuard::posting(PostingContext context, Permission permission, Refuse refuse) {
    WriteGuard g;
    g.m_kind = Kind::posting;
    // Copied before the context is moved from two lines below; the other way round the actor could
    // be read from an emptied context.
    g.m_actorId = context.actorId;
    g.m_permission = permission;
    g.m_context = std::move(context);
    g.m_refuse = std::move(refuse);
    return g;
}

WriteGuard WriteGuard::own(QString actorId, Refuse refuse) {
    WriteGuard g;
    g.m_kind = Kind::own;
    g.m_actorId = std::move(actorId);
    g.m_refuse = std::move(refuse);
    return g;
}

// Carries no Refuse, since check() has no refusing path for this kind.
WriteGuard WriteGuard::system(QString reason) {
    WriteGuard g;
    g.m_kind = Kind::system;
    g.m_reason = std::move(reason);
    return g;
}

// Callable only on an expiring guard, as in a chain straight after the factory. Just the right and
// posting kinds look at the alternative, and a refusal still names the first permission.
WriteGuard WriteGuard::orRight(Permission alternative) && {
    m_alternative = alternative;
    return std::move(*this);
}

void WriteGuard::refuse(Refusal refusal) const {
    // An own() guard passes a value-initialised Permission here, as none was asked for, so its
    // Refuse should not build a message from it.
    if (m_refuse)
        m_refuse(refusal, m_permission, m_context ? m_context->businessDate : QString());
    throw std::logic_error("a write guard's refusal returned instead of throwing");
}

void WriteGuard::check(db::Connection& c) const {
    switch (m_kind) {
        case Kind::system:
            Logger(QStringLiteral("write")).fine(QStringLiteral("system write: ") + m_reason);
            return;
        case Kind::own:
            // The test is whether a row exists, not the value in it. An empty actor is refused
            // without a query.
            if (m_actorId.isEmpty() || !c.queryOne<bool>(kActiveProfileSql, {m_actorId}))
                refuse(Refusal::notPermitted);
            return;
        case Kind::right:
            if (!staff_rights::actorHolds(c, m_actorId, m_permission) &&
                !(m_alternative && staff_rights::actorHolds(c, m_actorId, *m_alternative)))
                refuse(Refusal::notPermitted);
            return;
        case Kind::posting: {
            const Permission permission = m_permission;
            const auto answer =
                c.queryOne(postingCheckSql(),
                           {m_actorId, permissions::wire(permission), m_context->shiftId,
                            m_context->terminalId, m_context->businessDate},
                           [permission](const db::Row& row) {
                               return PostingAnswer{staff_rights::holdsIn(row, permission),
                                                    row.get<bool>("shift_open"),
                                                    row.get<bool>("day_sealed")};
                           })
                    .value_or(PostingAnswer{});
            // The alternative costs a second query, run only when the first right is not held.
            const bool holds =
                (!m_actorId.isEmpty() && answer.holds) ||
                (m_alternative && staff_rights::actorHolds(c, m_actorId, *m_alternative));
            // The order decides which reason is reported: someone without the right, posting to a
            // closed shift on a sealed day, hears notPermitted, not noOpenShift or dayClosed.
            if (!holds)
                refuse(Refusal::notPermitted);
            if (!answer.shiftOpen)
                refuse(Refusal::noOpenShift);
            if (answer.daySealed)
                refuse(Refusal::dayClosed);
            return;
        }
    }
}

bool shiftOpenOnTerminal(db::Connection& c, const QString& shiftId, const QString& terminalId) {
    return c.queryOne<bool>(kShiftOnTerminalSql, {shiftId, terminalId}).value_or(false);
}

bool daySealed(db::Connection& c, const QString& businessDate) {
    return c.queryOne<bool>(kDaySealedSql, {businessDate}).value_or(false);
}

// Each case throws, as check() needs; a Refusal added to the enum needs its own case here, or it
// ends in the gate's logic error.
Refuse saleRefusals() {
    return [](Refusal refusal, Permission permission, const QString& businessDate) {
        switch (refusal) {
            case Refusal::notPermitted:
                throw SaleFailure::notPermitted(permissions::label(permission));
            case Refusal::noOpenShift:
                throw SaleFailure::noOpenShift();
            case Refusal::dayClosed:
                throw SaleFailure::dayClosed(businessDate);
        }
    };
}

}  // namespace velora::gate
