/*
 * Turns rows of the open database into the live session: person, pharmacy, terminal, shift,
 * warehouse and business date. The upper providers each watch one query, and the shift and
 * warehouse queries depend on the terminal. postingGateProvider combines them into a single answer
 * on whether posting is possible, and settlementContextProvider builds on that gate with looser
 * demands. Since providers watch one another, a changed row or a new day travels up to the gate
 * without being asked for. A failed read is mostly treated as no value.
 */
#include "core/session/session_providers.h"

#include "core/providers/async_helpers.h"
#include "core/providers/from_watched_query.h"
#include "core/session/app_session_providers.h"
#include "domain/common/business_date.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

namespace velora {

namespace {

// A nullable text column, or `fallback` when it holds NULL.
QString textOr(const db::Row& row, const char* column, const QString& fallback) {
    return row.get<std::optional<QString>>(column).value_or(fallback);
}

// True just while nothing has arrived yet. A reload that still holds its earlier value is not a
// first load, so the posting gate does not drop back to loading on it.
template <class T>
bool firstLoad(const AsyncValue<T>& value) {
    return value.isLoading() && !value.hasValue();
}

// The profile stored on the device comes first, and the bound user id is used when the subquery
// yields NULL. If both are NULL the comparison is NULL too, so no row matches and there is no
// profile.
constexpr const char* kProfileSql =
    "SELECT id, pharmacy_id, full_name, role FROM profiles WHERE is_active = 1 AND id = "
    "COALESCE((SELECT NULLIF(value, '') FROM device_state WHERE id = 'profile_id'), ?) LIMIT 1";

Profile profileOf(const db::Row& row) {
    return Profile{row.get<QString>("id"), row.get<QString>("pharmacy_id"),
                   textOr(row, "full_name", QString()),
                   textOr(row, "role", QStringLiteral("cashier"))};
}

constexpr const char* kPharmacySql =
    "SELECT id, name, cash_rounding, day_start_time, allow_expired_override, "
    "default_payment_method, group_thousands FROM pharmacies LIMIT 1";

Pharmacy pharmacyOf(const db::Row& row) {
    // Starts from the defaults of Pharmacy, and a NULL column for rounding, day start or payment
    // method leaves its default in place.
    Pharmacy p;
    p.id = row.get<QString>("id");
    p.name = textOr(row, "name", QString());
    if (const auto rounding = row.get<std::optional<std::int64_t>>("cash_rounding"))
        p.cashRounding = *rounding;
    p.dayStartTime = textOr(row, "day_start_time", p.dayStartTime);
    // The two flags treat NULL in opposite ways: an unset override is off, since an empty optional
    // does not equal 1, while unset grouping below is read as 1 and so is on.
    p.allowExpiredOverride = row.get<std::optional<std::int64_t>>("allow_expired_override") == 1;
    p.defaultPaymentMethod = textOr(row, "default_payment_method", p.defaultPaymentMethod);
    p.groupThousands = row.get<std::optional<std::int64_t>>("group_thousands").value_or(1) == 1;
    return p;
}

// Without a stored terminal_id the subquery is NULL and matches no row, so a device that is not
// set up has no terminal.
constexpr const char* kTerminalSql =
    "SELECT id, code, name, default_warehouse_id FROM terminals WHERE id = "
    "(SELECT value FROM device_state WHERE id = 'terminal_id') AND is_active = 1 LIMIT 1";

Terminal terminalOf(const db::Row& row) {
    return Terminal{row.get<QString>("id"), textOr(row, "code", QString()),
                    textOr(row, "name", QString()),
                    row.get<std::optional<QString>>("default_warehouse_id")};
}

constexpr const char* kOpenShiftSql =
    "SELECT id, shift_no, opened_by, opened_at, business_date FROM shifts "
    "WHERE terminal_id = ? AND status = 'open' LIMIT 1";

Shift shiftOf(const db::Row& row) {
    const QString openedText = row.get<QString>("opened_at");
    QDateTime openedAt = QDateTime::fromString(openedText, Qt::ISODateWithMs);
    if (!openedAt.isValid())
        openedAt = QDateTime::fromString(openedText, Qt::ISODate);
    // The gate reads a failed shift query as no open shift.
    if (!openedAt.isValid()) {
        throw std::runtime_error("shifts.opened_at is not an ISO-8601 instant: " +
                                 openedText.toStdString());
    }
    // Stored as UTC, so shifts written with different offsets compare as instants.
    return Shift{row.get<QString>("id"), textOr(row, "shift_no", QString()),
                 row.get<QString>("opened_by"), openedAt.toUTC(),
                 textOr(row, "business_date", QString())};
}

}  // namespace

// The user id is watched as well as the database, so signing in or out binds the query anew.
const StreamProvider<std::optional<Profile>> currentProfileProvider{
    QStringLiteral("currentProfileProvider"), fromWatchedQuery([](Ref& ref) {
        auto database = ref.watch(databaseProvider);
        const std::optional<QString> userId = ref.watch(cloudUserIdProvider);
        return database->watchOne<Profile>(kProfileSql, {userId}, &profileOf);
    })};

const StreamProvider<std::optional<Pharmacy>> pharmacyProvider{
    QStringLiteral("pharmacyProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)->watchOne<Pharmacy>(kPharmacySql, {}, &pharmacyOf);
    })};

const StreamProvider<std::optional<Terminal>> activeTerminalProvider{
    QStringLiteral("activeTerminalProvider"), fromWatchedQuery([](Ref& ref) {
        return ref.watch(databaseProvider)->watchOne<Terminal>(kTerminalSql, {}, &terminalOf);
    })};

const StreamProvider<std::optional<Shift>> openShiftProvider{
    QStringLiteral("openShiftProvider"), [](Ref& ref, Emitter<std::optional<Shift>> out) {
        auto database = ref.watch(databaseProvider);
        const auto terminal = currentOrNone(ref.watch(activeTerminalProvider));
        if (!terminal) {
            // Emitting none settles the provider; returning without a value would leave it
            // loading.
            out(std::nullopt);
            return;
        }
        const QString terminalId = terminal->id;
        auto watchShift = fromWatchedQuery([database, terminalId](Ref&) {
            return database->watchOne<Shift>(kOpenShiftSql, {terminalId}, &shiftOf);
        });
        watchShift(ref, out);
    }};

// Re-evaluates one second after each day start: a timer per boundary, not a
// poll. Each run cancels the previous run's timer, so at most one is pending.
const Provider<QString> businessDateProvider{
    QStringLiteral("businessDateProvider"), [](Ref& ref) {
        const auto pharmacy = currentOrNone(ref.watch(pharmacyProvider));
        const QString dayStart = pharmacy ? pharmacy->dayStartTime : QStringLiteral("00:00");
        Clock* clock = ref.watch(clockProvider);
        // The clock is read once, so the date and the next boundary belong to the same moment even
        // when the day turns during this run.
        const QDateTime now = clock->now();
        const QDate date = BusinessDate::resolve(now, dayStart);
        const QDateTime boundary = BusinessDate::nextBoundary(now, dayStart);
        // The extra 1000 ms put the next run past the boundary, so it resolves to the new day.
        // With the boundary 10 seconds away the timer is set to 11,000 ms.
        std::shared_ptr<ClockTimer> timer = clock->callAfter(
            now.msecsTo(boundary) + 1000, ref.lifetime(), [ref] { ref.invalidateSelf(); });
        ref.onDispose([timer] { timer->cancel(); });
        // Zero padding gives 2024-03-07 rather than 2024-3-7. The text is matched against stored
        // dates in SQL and compared as text for stale drawers, so the fixed width has to stay.
        return QStringLiteral("%1-%2-%3")
            .arg(date.year(), 4, 10, QLatin1Char('0'))
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'));
    }};

// The answer is whether a row exists, not what it holds: the second mapper turns no row into
// false. A date with one reopened closure and another still in force counts as sealed.
const StreamProviderFamily<bool, QString> dayClosedProvider{
    QStringLiteral("dayClosedProvider"), fromWatchedQuery([](Ref& ref, const QString& date) {
        return ref.watch(databaseProvider)
            ->watchOne<bool>(
                "SELECT 1 AS sealed FROM day_closures WHERE business_date = ? AND "
                "reopened_at IS NULL LIMIT 1",
                {date}, [](const db::Row&) { return true; },
                [](std::optional<bool> sealed) { return sealed.has_value(); });
    }),
    Lifetime::KeepAlive};

const StreamProvider<std::optional<QString>> activeWarehouseIdProvider{
    QStringLiteral("activeWarehouseIdProvider"), [](Ref& ref, Emitter<std::optional<QString>> out) {
        auto database = ref.watch(databaseProvider);
        const auto terminalValue = ref.watch(activeTerminalProvider);
        // Nothing is emitted while the terminal loads. Going on would publish the main warehouse
        // first and then switch to the terminal's own default.
        if (terminalValue.isLoading())
            return;                                          // recomputed once the terminal settles
        const auto terminal = currentOrNone(terminalValue);  // a failed read counts as none
        if (terminal && terminal->defaultWarehouseId) {
            out(terminal->defaultWarehouseId);
            return;
        }
        auto watchMain = fromWatchedQuery([database](Ref&) {
            return database->watchOne<QString>(
                "SELECT id FROM warehouses WHERE kind = 'main' AND is_active = 1 "
                "ORDER BY created_at LIMIT 1");
        });
        watchMain(ref, out);
    }};

// The cases are tested in their order and only as far as needed, so a gate
// that stops early does not depend on what it did not reach.
const Provider<PostingGate> postingGateProvider{
    QStringLiteral("postingGateProvider"), [](Ref& ref) -> PostingGate {
        // These four are watched before any test, so a change in one of them reruns the gate even
        // when it stopped early. A missing profile or pharmacy reads as loading, also when its
        // query has finished without a row.
        const auto profile = currentOrNone(ref.watch(currentProfileProvider));
        const auto pharmacy = currentOrNone(ref.watch(pharmacyProvider));
        const auto terminalValue = ref.watch(activeTerminalProvider);
        const auto warehouseValue = ref.watch(activeWarehouseIdProvider);
        if (!profile || !pharmacy)
            return SessionLoading{};
        // A terminal read that failed is no longer loading, so it passes here and ends as
        // NoTerminal below instead of leaving the gate loading for good. The warehouse is handled
        // the same way.
        if (firstLoad(terminalValue))
            return SessionLoading{};
        if (firstLoad(warehouseValue))
            return SessionLoading{};
        const auto terminal = currentOrNone(terminalValue);
        const auto warehouseId = currentOrNone(warehouseValue);
        if (!terminal || !warehouseId)
            return NoTerminal{};
        const QString businessDate = ref.watch(businessDateProvider);
        const auto closed = ref.watch(dayClosedProvider(businessDate));
        if (closed.hasValue() && closed.value())
            return DayClosed{businessDate};
        const auto shift = currentOrNone(ref.watch(openShiftProvider));
        if (!shift)
            return NoOpenShift{};
        // Each optional used here was tested above, which is what allows the plain dereferences.
        // Keep a new field's test ahead of this point.
        return PostingContext{pharmacy->id,
                              profile->id,
                              terminal->id,
                              terminal->code,
                              *warehouseId,
                              shift->id,
                              businessDate,
                              pharmacy->cashRounding,
                              pharmacy->allowExpiredOverride};
    }};

// Stops for a loading session or a missing terminal, but lets DayClosed and NoOpenShift through,
// so settling does not need an open day or drawer. Those two results do not carry the ids, so the
// values are watched again here.
const Provider<std::optional<SettlementContext>> settlementContextProvider{
    QStringLiteral("settlementContextProvider"), [](Ref& ref) -> std::optional<SettlementContext> {
        const PostingGate gate = ref.watch(postingGateProvider);
        if (std::holds_alternative<SessionLoading>(gate) ||
            std::holds_alternative<NoTerminal>(gate))
            return std::nullopt;
        const auto profile = currentOrNone(ref.watch(currentProfileProvider));
        const auto pharmacy = currentOrNone(ref.watch(pharmacyProvider));
        const auto terminal = currentOrNone(ref.watch(activeTerminalProvider));
        if (!profile || !pharmacy || !terminal)
            return std::nullopt;
        return SettlementContext{pharmacy->id, profile->id, terminal->code,
                                 ref.watch(businessDateProvider)};
    }};

const Provider<std::optional<Shift>> staleDrawerProvider{
    QStringLiteral("staleDrawerProvider"),
    [](Ref& ref) -> std::optional<Shift> {
        const auto shift = currentOrNone(ref.watch(openShiftProvider));
        if (!shift)
            return std::nullopt;
        // Comparing text works because year, month and day stand in that order at fixed width:
        // 2024-03-09 sorts before 2024-03-10. A shift opened today is equal and so not stale.
        if (shift->businessDate < ref.watch(businessDateProvider))
            return shift;
        return std::nullopt;
    },
    Lifetime::AutoDispose};

// Returns at once when the value has settled, otherwise waits on a future that a listener fills
// with the first value that is no longer loading.
QCoro::Task<std::optional<QString>> settledWarehouseId(Ref ref) {
    const auto value = ref.watch(activeWarehouseIdProvider);
    if (!value.isLoading())
        co_return currentOrNone(value);
    // QPromise can be moved but not copied, so the listener and this coroutine share it through a
    // pointer.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    ref.listen(activeWarehouseIdProvider,
               [promise](const AsyncValue<std::optional<QString>>& next) {
                   // Later changes still reach the listener, so a finished promise is left alone
                   // and the first settled value stands.
                   if (next.isLoading() || promise->future().isFinished())
                       return;
                   promise->addResult(currentOrNone(next));
                   promise->finish();
               });
    co_return co_await future;
}

}  // namespace velora
