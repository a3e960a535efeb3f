// The bell's sources, their gathering and the read marks of this device.

#include "features/shell/application/notification_providers.h"

#include "data/inventory/shortage_providers.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_providers.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/common/bidi_text.h"
#include "features/shifts/application/day_auto_close.h"
#include "support/print_to.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace velora {

// Lets GoogleTest print an entry readably when a comparison fails. It has to stand in velora
// itself, outside the unnamed namespace, because it is found by argument-dependent lookup through
// AppNotification's namespace. The kind is printed as its number.
void PrintTo(const AppNotification& n, std::ostream* os) {
    *os << "{" << n.id.toStdString() << ", kind " << static_cast<int>(n.kind) << ", «"
        << n.title.toStdString() << "», «" << n.detail.toStdString() << "», «"
        << n.value.toStdString() << "»}";
}

namespace {

using Kind = AppNotificationKind;
using Notes = QList<AppNotification>;

// Keeps the order of the list, so comparing the ids also checks the sorting.
QStringList idsOf(const Notes& notes) {
    QStringList ids;
    for (const AppNotification& n : notes)
        ids << n.id;
    return ids;
}

// Builds containers in which a test controls each source of the bell on its own. A test names the
// sources it cares about and start() silences the other listed ones, so an entry that turns up can
// be traced to what the test supplied.
class NotificationProvidersTest : public testing::ProviderFixture {
protected:
    // The overrides differ from test to test, and from case to case within a test, so the
    // container is built on demand by start() or makeContainer().
    bool makesContainerAtSetUp() override { return false; }

    // A container whose bell sources hold nothing unless `extra` says so.
    void start(std::vector<ProviderOverride> extra) {
        // The test's own overrides go in first. A quiet default is then added only for a provider
        // that is not yet overridden, so no provider is given twice. With just unsweptDaysProvider
        // passed in, the other five defaults are appended and the container gets six overrides.
        std::vector<ProviderOverride> all = std::move(extra);
        std::vector<ProviderOverride> quiet;
        quiet.push_back(dayAutoCloseAlertsProvider.overrideWithValue({}));
        quiet.push_back(unsweptDaysProvider.overrideWithValue({}));
        quiet.push_back(closureMismatchesProvider.overrideWithValue({}));
        quiet.push_back(openBonusCommitmentsProvider.overrideWithValue({}));
        quiet.push_back(expiryAlertsProvider.overrideWithValue({}));
        quiet.push_back(shortagesProvider.overrideWithValue({}));
        for (ProviderOverride& q : quiet) {
            const bool taken = std::any_of(all.begin(), all.end(), [&q](const ProviderOverride& o) {
                // Providers are compared by address: two overrides concern the same source when
                // they refer to the same provider object, whatever values they carry.
                return &o.provider() == &q.provider();
            });
            if (!taken)
                all.push_back(std::move(q));
        }
        makeContainer(std::move(all));
    }
    // Tells "no value yet" (nullopt) from "a value that is an empty list". Tests need the
    // difference to know when the provider has settled.
    std::optional<Notes> expiryListed() {
        const auto value = m_container->read(expiryAlertsProvider);
        const auto* list = value.valueOrNull();
        return list ? std::optional<Notes>(*list) : std::nullopt;
    }
    // Lets the event loop run before reading, because sources deliver their values asynchronously
    // and an immediate read could see the state before they arrive.
    template <class P>
    Notes of(const P& provider) {
        keep(provider);
        testing::drainEvents(10);
        return m_container->read(provider);
    }

    // Whether the commitment really is late depends on the expected date against the business date
    // of the test: the same helper also builds one that is due three days ahead.
    static BonusCommitment late(const QString& id, const QString& repId, QDate expected) {
        BonusCommitment c;
        c.id = id;
        c.repId = repId;
        c.promisedQty = 10;
        c.promisedOn = QDate(2026, 1, 5);
        c.expectedBy = expected;
        return c;
    }
    static Rep rep(const QString& id, const QString& name) {
        Rep r;
        r.id = id;
        r.name = name;
        return r;
    }
    // The reorder point is fixed at 10, so the stock on hand alone decides the kind: 0 or -1 makes
    // the product out of stock, 4 or 9 makes it low.
    static ShortageRow shortage(const QString& id, std::int64_t onHand) {
        ShortageRow row;
        row.productId = id;
        row.displayName = QStringLiteral("دواء ") + id;
        row.onHand = onHand;
        row.effectiveReorderPoint = 10;
        return row;
    }

    // The business date that tests hand to bonusTodayProvider; days late are counted from it.
    const QDate kToday{2026, 3, 10};
};

// Late on the business date, counted, and named after the oldest one's
// representative: the first late one in the list's order.
TEST_F(NotificationProvidersTest, LateBonusCommitmentsMakeOneEntry) {
    const QList<Rep> reps = {rep("r1", "سامر"), rep("r2", "ليث")};
    // Due on 2026-03-13, so it is open but not late. It is mixed into the cases to show that it is
    // not counted.
    const BonusCommitment dueSoon = late("c0", "r1", kToday.addDays(3));
    // An absent value in reps or today stands for something not read yet, which differs from an
    // empty list. Without a date nothing can be called late, so there is no entry; without the
    // representatives the entry remains and its detail falls back to a general sentence. The id
    // carries the count, so going from one late commitment to two gives a new id, which the read
    // marks treat as unread.
    const struct {
        const char* name;
        QList<BonusCommitment> open;
        std::optional<QList<Rep>> reps;
        std::optional<QDate> today;
        QStringList expected;  // id, title, detail
    } cases[] = {
        {"nothing open", {}, reps, kToday, {}},
        {"none late", {dueSoon}, reps, kToday, {}},
        {"no business date yet", {late("c1", "r2", kToday.addDays(-2))}, reps, std::nullopt, {}},
        {"one late",
         {late("c1", "r2", kToday.addDays(-2)), dueSoon},
         reps,
         kToday,
         {"bonus-overdue-1", "التزام متأخر على مندوب", "أقدمها على ليث، متأخر 2 يوم"}},
        {"two late",
         {late("c1", "r2", kToday.addDays(-5)), late("c2", "r1", kToday.addDays(-1)), dueSoon},
         reps,
         kToday,
         {"bonus-overdue-2", "2 التزامات متأخرة على المندوبين", "أقدمها على ليث، متأخر 5 يوم"}},
        {"its representative unknown",
         {late("c1", "r9", kToday.addDays(-5)), late("c2", "r1", kToday.addDays(-1))},
         reps,
         kToday,
         {"bonus-overdue-2", "2 التزامات متأخرة على المندوبين",
          "وعود لم تصل بعد موعدها — راجع صفحة بونص المندوبين"}},
        {"the representatives not read",
         {late("c1", "r2", kToday.addDays(-5))},
         std::nullopt,
         kToday,
         {"bonus-overdue-1", "التزام متأخر على مندوب",
          "وعود لم تصل بعد موعدها — راجع صفحة بونص المندوبين"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ProviderOverride> overrides = {
            openBonusCommitmentsProvider.overrideWithValue(c.open),
            bonusTodayProvider.overrideWithValue(c.today)};
        if (c.reps) {
            overrides.push_back(repsProvider.overrideWithValue(*c.reps));
        } else {
            // This override never emits, so the provider stays without a value for the whole case.
            overrides.push_back(repsProvider.overrideWith([](Ref&, Emitter<QList<Rep>>) {}));
        }
        start(std::move(overrides));
        const Notes notes = of(repBonusAlertsProvider);
        // An empty expectation means no entry at all, not an entry with empty texts.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(notes, Notes{});
            continue;
        }
        // The size is asserted because front() on an empty list would be undefined behaviour.
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.front().kind, Kind::repBonusOverdue);
        EXPECT_EQ((QStringList{notes.front().id, notes.front().title, notes.front().detail}),
                  c.expected);
    }
}

// Works on dayAutoCloseAlertsOf directly, a plain function from the state to the entries, so no
// container is needed.
TEST_F(NotificationProvidersTest, TheAutomaticDayCloseShowsItsRunFailureOrOutcome) {
    // Builds the state of a run that has finished without an error: not running, with an outcome.
    // Held dates are optional.
    const auto outcome = [](QList<QString> closed, QList<QString> held = {}) {
        AutoCloseOutcome o;
        o.closed = std::move(closed);
        o.held = std::move(held);
        return AutoCloseState{false, o, std::nullopt};
    };
    // A run that closed one date and then stopped at the next because of two open drawers. It must
    // give a single entry, titled after the blocked date, with a dash instead of a count; the
    // closed date remains only in the id.
    AutoCloseState blocked = outcome({"2025-03-01"});
    blocked.outcome->blockedDate = QStringLiteral("2025-03-02");
    for (const char* code : {"T2", "T3"}) {
        OpenTerminal drawer;
        drawer.code = QString::fromLatin1(code);
        blocked.outcome->blockedBy.append(drawer);
    }
    // Closed dates are merged into one entry, with their number as its value, and held dates into
    // a second one. The id joins the dates, so closing 2025-03-01 and 2025-03-02 gives
    // eod-2025-03-01,2025-03-02--, where the empty place after the dates would hold a blocked
    // date. A failed run has no dates and gives eod---, without the error text in the id.
    const struct {
        const char* name;
        AutoCloseState state;
        QStringList expected;  // id | title | value of each entry
    } cases[] = {
        {"no run yet", {}, {}},
        {"running first", {true, std::nullopt, std::nullopt}, {}},
        {"nothing to do", outcome({}), {}},
        {"one date",
         outcome({"2025-03-01"}),
         {"eod-2025-03-01-- | أُغلق يوم 2025-03-01 تلقائياً | 1"}},
        {"two dates, days held",
         outcome({"2025-03-01", "2025-03-02"}, {"2025-03-03"}),
         {"eod-2025-03-01,2025-03-02-- | أُغلقت 2 أيام تلقائياً | 2",
          "eod-await-2025-03-03 | يوم 2025-03-03 بانتظار الاتصال ليُختم | 1"}},
        {"only held",
         outcome({}, {"2025-03-03", "2025-03-04"}),
         {"eod-await-2025-03-03,2025-03-04 | 2 أيام بانتظار الاتصال لتُختم | 2"}},
        {"blocked by two drawers",
         blocked,
         {"eod-2025-03-01-2025-03-02- | يوم لم يُغلق: 2025-03-02 | —"}},
        {"the run failed",
         {false, std::nullopt, QStringLiteral("disk I/O error")},
         {"eod--- | تعذّر إغلاق اليوم تلقائياً | —"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList listed;
        for (const AppNotification& n : dayAutoCloseAlertsOf(c.state)) {
            EXPECT_EQ(n.kind, Kind::dayClosed);
            listed << n.id + " | " + n.title + " | " + n.value;
        }
        EXPECT_EQ(listed, c.expected);
    }
    // The drawers' codes are checked apart from the table, whose rows cover only id, title and
    // value. The expected text uses joinIsolated as well, so it includes the marks put around the
    // codes.
    EXPECT_EQ(dayAutoCloseAlertsOf(blocked).front().detail,
              "الأدراج المفتوحة: " + joinIsolated({"T2", "T3"}));
    EXPECT_TRUE(dayAutoCloseAlertsOf({false, std::nullopt, QStringLiteral("x")})
                    .front()
                    .detail.startsWith(QStringLiteral("تعذّر تشغيل الإغلاق التلقائي")));
}

// This terminal's own days (automatic closing off here) and other
// terminals' days are two entries; codes once each, in order of appearance.
TEST_F(NotificationProvidersTest, DaysNotSweptSplitBetweenThisTerminalAndOthers) {
    // The flag in each day is true for this terminal's own days, which end in "-off" in the id;
    // the others end in "-on". T2, T3, T2 gives one entry with all three dates but names T2 and T3
    // once each. In the last case this terminal's entry comes first although its date is the later
    // one.
    const struct {
        const char* name;
        QList<UnsweptDay> days;
        QStringList expected;  // id | detail
    } cases[] = {
        {"none", {}, {}},
        {"this terminal's",
         {{"2025-03-01", "T1", true}},
         {"eod-unswept-2025-03-01-off | الإغلاق التلقائي متوقف على هذا الجهاز — فعّل «يغلق اليوم "
          "تلقائياً» من الإعدادات، أو اختم اليوم يدوياً"}},
        {"two other terminals",
         {{"2025-03-01", "T2", false}, {"2025-03-02", "T3", false}, {"2025-03-03", "T2", false}},
         {"eod-unswept-2025-03-01,2025-03-02,2025-03-03-on | يختم كل يومٍ الجهازُ الذي أُغلق عليه "
          "آخر درج فيه، عند تشغيله واتصاله (" +
          joinIsolated({"T2", "T3"}) + ") — أو اختمها يدوياً"}},
        {"both",
         {{"2025-03-01", "T2", false}, {"2025-03-02", "T1", true}},
         {"eod-unswept-2025-03-02-off | الإغلاق التلقائي متوقف على هذا الجهاز — فعّل «يغلق اليوم "
          "تلقائياً» من الإعدادات، أو اختم اليوم يدوياً",
          "eod-unswept-2025-03-01-on | سيختمه الجهاز " + isolate("T2") +
              " تلقائياً عند تشغيله واتصاله بالإنترنت — أو اختمه الآن يدوياً"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the raw days are overridden; unsweptDayAlertsProvider then has to derive the
        // entries from them.
        start({unsweptDaysProvider.overrideWithValue(c.days)});
        QStringList listed;
        for (const AppNotification& n : of(unsweptDayAlertsProvider))
            listed << n.id + " | " + n.detail;
        EXPECT_EQ(listed, c.expected);
    }
}

TEST_F(NotificationProvidersTest, EachMismatchedClosingIsAnEntry) {
    // Two dates closed twice with different figures, such as 250000 and 245000. Unlike closed or
    // unswept days they are not merged: each date keeps its own entry and id.
    start({closureMismatchesProvider.overrideWithValue(
        {{"2025-03-01", 250000, 245000}, {"2025-03-04", 1000, 0}})});
    const Notes notes = of(closureMismatchAlertsProvider);
    EXPECT_EQ(idsOf(notes), (QStringList{"eod-mismatch-2025-03-01", "eod-mismatch-2025-03-04"}));
    EXPECT_EQ(notes.front().value, QStringLiteral("—"));
    EXPECT_EQ(notes.front().title, QStringLiteral("أُغلق يوم 2025-03-01 مرتين بأرقام مختلفة"));
    // Without a value yet, nothing.
    start({closureMismatchesProvider.overrideWith([](Ref&, Emitter<QList<ClosureMismatch>>) {})});
    // A source that has not delivered reads as an empty list, so the bell does not have to wait
    // for it.
    EXPECT_EQ(of(closureMismatchAlertsProvider), Notes{});
}

// Every source in one list, sorted by kind in the bell's order; entries of
// one kind keep the order they were gathered in.
TEST_F(NotificationProvidersTest, TheListGathersEverySourceSortedByKind) {
    // These entries are built with the same functions the sources are expected to use, so their
    // ids can be compared without being spelled out here. The arguments must match the overrides
    // below: one commitment two days late, for instance, corresponds to repBonusOverdue(1, 2,
    // ...).
    const AppNotification closed = AppNotification::dayClosed({"2025-03-01"}, std::nullopt, {});
    const AppNotification mismatch = AppNotification::closureMismatch("2025-02-27", 10, 9);
    const AppNotification notSwept = AppNotification::daysNotSwept({"2025-02-28"}, {}, true);
    const AppNotification bonus = AppNotification::repBonusOverdue(1, 2, std::nullopt);
    const AppNotification expired{"exp-p9", Kind::expired, "Amox", "انتهت", "02/2026"};
    const AppNotification soon{"soon-p8", Kind::expiring, "Zinc", "تنتهي", "04/2026"};
    // The shortages alternate on purpose between out (0, -1) and low (4, 9). A correct list puts
    // p1 and p3 together before p2 and p4 and keeps each pair in its given order.
    start({dayAutoCloseAlertsProvider.overrideWithValue({closed}),
           unsweptDaysProvider.overrideWithValue({{"2025-02-28", "T1", true}}),
           closureMismatchesProvider.overrideWithValue({{"2025-02-27", 10, 9}}),
           openBonusCommitmentsProvider.overrideWithValue({late("c1", "r1", kToday.addDays(-2))}),
           bonusTodayProvider.overrideWithValue(kToday), repsProvider.overrideWithValue({}),
           expiryAlertsProvider.overrideWithValue({expired, soon}),
           shortagesProvider.overrideWithValue(
               {shortage("p1", 0), shortage("p2", 4), shortage("p3", -1), shortage("p4", 9)})});
    // The first three entries are all of the day-closing kind, so their order comes from the
    // gathering: the automatic close, then the unswept days, then the mismatch.
    EXPECT_EQ(idsOf(of(appNotificationsProvider)),
              (QStringList{closed.id, notSwept.id, mismatch.id, bonus.id, "exp-p9", "soon-p8",
                           "out-p1", "out-p3", "low-p2", "low-p4"}));

    // Sources without a value yet add nothing; nothing to report is empty.
    start({expiryAlertsProvider.overrideWith([](Ref&, Emitter<Notes>) {}),
           shortagesProvider.overrideWith([](Ref&, Emitter<QList<ShortageRow>>) {}),
           unsweptDaysProvider.overrideWith([](Ref) -> QCoro::Task<QList<UnsweptDay>> {
               // A source that fails with an exception is treated like one without a value: it
               // adds nothing and does not bring down the whole list.
               throw std::runtime_error("unreadable");
           })});
    EXPECT_EQ(of(appNotificationsProvider), Notes{});
    start({});
    EXPECT_EQ(of(appNotificationsProvider), Notes{});
    // start() has no quiet override for the idle shift alerts, so this reads the provider as it
    // stands.
    EXPECT_EQ(of(idleShiftAlertsProvider), Notes{});
}

// The expiry alerts follow the settled warehouse: one empty list without one.
TEST_F(NotificationProvidersTest, ExpiryAlertsFollowTheSettledWarehouse) {
    // Five units of one batch that expires on 2026-03-20, with an alert period of 30 days.
    sql({testing::insertRow("warehouses", {{"id", "w1"}}),
         testing::insertRow("products",
                            {{"id", "p1"}, {"name", "Amox"}, {"expiry_alert_days", "30"}}),
         testing::insertRow("batches",
                            {{"id", "b1"}, {"product_id", "p1"}, {"expiry_date", "2026-03-20"}}),
         testing::insertRow("stock_movements", {{"id", "m1"},
                                                {"warehouse_id", "w1"},
                                                {"batch_id", "b1"},
                                                {"product_id", "p1"},
                                                {"qty_delta", "5"}})});
    const auto alerts = [this] { return expiryListed(); };
    // The warehouse is settled here, but as "none", which differs from a warehouse still being
    // looked up.
    makeContainer({activeWarehouseIdProvider.overrideWithValue(std::nullopt)});
    keep(expiryAlertsProvider);
    // Waiting for a value first makes the next check meaningful: an empty list is then an answer
    // and not a list still loading.
    settleUntil([&] { return alerts().has_value(); });
    EXPECT_EQ(alerts(), Notes{});

    makeContainer({activeWarehouseIdProvider.overrideWithValue(QStringLiteral("w1"))});
    keep(expiryAlertsProvider);
    // Waits for the entry itself, because a first value could still be empty.
    settleUntil([&] { return alerts() && alerts()->size() == 1; });
    ASSERT_EQ(alerts()->size(), 1);
    EXPECT_EQ(alerts()->front().id, QStringLiteral("soon-p1"));
    // From 2026-03-10 to 2026-03-20 is 10 days, within the 30 days of the alert. The value below
    // shows only the month and year of the expiry.
    EXPECT_EQ(alerts()->front().detail, QStringLiteral("تنتهي خلال 10 يوم · تنبيه قبل 30 يوم"));
    EXPECT_EQ(alerts()->front().value, QStringLiteral("03/2026"));
}

// Adds direct access to the stored read marks, one row in device_state under the id
// notifications_seen. Writing and reading that row past the provider lets a test prepare any
// content, even broken text, and check exactly what the provider saved.
class NotificationReadMarksTest : public NotificationProvidersTest {
protected:
    // No value means no row is written, which is a case of its own beside an empty text.
    void store(const std::optional<QString>& value) {
        if (!value)
            return;
        testing::await(m_pool->write([value](db::Connection& c) {
            // A plain insert that does not replace an existing row, so a test that stores
            // repeatedly has to delete the old row first.
            c.exec(
                "INSERT INTO device_state (id, value, updated_at) "
                "VALUES ('notifications_seen', ?, 'x')",
                {*value});
        }));
    }
    std::optional<QString> stored() {
        return testing::await(m_pool->read([](db::Connection& c) {
            return c.queryOne<QString>("SELECT value FROM device_state WHERE id = ?",
                                       {QStringLiteral("notifications_seen")});
        }));
    }
    // Looked up afresh on each call, so after a new container is made it refers to the notifier of
    // that one.
    NotificationSeen& seen() { return m_container->read(notificationSeenProvider); }
    // The state is nullopt until the stored marks have been read. Waiting for a value separates
    // "loaded, no marks" from "not loaded".
    std::optional<QSet<QString>> loadedMarks() {
        keep(notificationSeenProvider);
        settleUntil([&] { return seen().state().has_value(); });
        return seen().state();
    }
    // Counts as the bell does, from the current list and the current marks, so both must have
    // settled for the number to mean anything.
    int unread() {
        return unreadCount(m_container->read(appNotificationsProvider), seen().state());
    }
};

// Marks that cannot be read count as none; a list keeps its strings only.
TEST_F(NotificationReadMarksTest, StoredMarksReadAsTheirStringsOrAsNone) {
    // Blank text, a cut-off array, an object and a bare string all read as no marks. In the mixed
    // array the number, the null and the nested list are dropped, and the repeated out-p1 counts
    // once, which leaves two marks.
    const struct {
        std::optional<QString> value;
        QSet<QString> marks;
    } cases[] = {
        {std::nullopt, {}},
        {QStringLiteral(""), {}},
        {QStringLiteral("  \n "), {}},
        {QStringLiteral("[\"out-p1\", "), {}},
        {QStringLiteral("{\"ids\": [\"out-p1\"]}"), {}},
        {QStringLiteral("\"out-p1\""), {}},
        {QStringLiteral("[\"out-p1\", 7, null, [\"x\"], \"low-p2\", \"out-p1\"]"),
         {QStringLiteral("out-p1"), QStringLiteral("low-p2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or(QStringLiteral("(no row)")).toStdString());
        // Clears what the previous case stored, so that the "no row" case really has none and an
        // insert does not meet an old row.
        testing::await(
            m_pool->write([](db::Connection& conn) { conn.exec("DELETE FROM device_state", {}); }));
        store(c.value);
        start({});
        EXPECT_EQ(loadedMarks(), c.marks);
    }
}

// Marking all read stores exactly the listed ids (not a union with the old
// ones); an entry with a new id is unread again.
TEST_F(NotificationReadMarksTest, MarkingAllReadStoresThePresentAndANewSituationIsUnread) {
    // Starts from unreadable marks to show that they neither block loading nor survive the first
    // marking.
    store(QStringLiteral("not json"));
    // Both products have a reorder point of 10 and no stock movements, so they start as out of
    // stock: out-p1 and out-p2.
    sql({testing::insertRow("warehouses", {{"id", "w1"}}),
         testing::insertRow("products",
                            {{"id", "p1"}, {"name", "Amox"}, {"reorder_point_units", "10"}}),
         testing::insertRow("products",
                            {{"id", "p2"}, {"name", "Zinc"}, {"reorder_point_units", "10"}})});
    // makeContainer() is used instead of start(), since start() would silence the shortages. Here
    // the shortages and expiry alerts follow the database while the other sources stay empty.
    makeContainer({activeWarehouseIdProvider.overrideWithValue(QStringLiteral("w1")),
                   dayAutoCloseAlertsProvider.overrideWithValue({}),
                   unsweptDaysProvider.overrideWithValue({}),
                   closureMismatchesProvider.overrideWithValue({}),
                   openBonusCommitmentsProvider.overrideWithValue({})});
    keep(appNotificationsProvider);
    EXPECT_EQ(loadedMarks(), QSet<QString>{});
    settleUntil([&] { return m_container->read(appNotificationsProvider).size() == 2; });
    EXPECT_EQ(unread(), 2);

    // The caller passes the ids to mark; the notifier does not collect them from the list itself.
    testing::await(seen().markAllRead(idsOf(m_container->read(appNotificationsProvider))));
    EXPECT_EQ(unread(), 0);
    // Compares the stored text itself, which fixes both the JSON form and the order of the ids as
    // they were listed.
    EXPECT_EQ(stored(), QStringLiteral("[\"out-p1\",\"out-p2\"]"));

    // p1 is no longer short, p3 is: one unread, and marking again forgets p1.
    sql({"UPDATE products SET is_active = 0 WHERE id = 'p1'",
         testing::insertRow("products",
                            {{"id", "p3"}, {"name", "Bisacodyl"}, {"reorder_point_units", "4"}})});
    // The list has two entries before and after the change, so its size would not show that the
    // update has arrived. The wait compares the ids instead.
    settleUntil([&] {
        return idsOf(m_container->read(appNotificationsProvider)) ==
               QStringList{"out-p3", "out-p2"};
    });
    // p2 was marked before and its id is unchanged, so only out-p3 counts as unread.
    EXPECT_EQ(unread(), 1);
    testing::await(seen().markAllRead(idsOf(m_container->read(appNotificationsProvider))));
    EXPECT_EQ(unread(), 0);
    EXPECT_EQ(stored(), QStringLiteral("[\"out-p3\",\"out-p2\"]"));

    // The marks outlive the container: a new one reads them back.
    start({});
    // In this container the shortages are silenced and the list is empty, yet both marks come
    // back: loading does not drop marks whose entries are not listed.
    EXPECT_EQ(loadedMarks(), (QSet<QString>{"out-p3", "out-p2"}));
}

// A mark made before the stored marks have been read is the newer of the two.
TEST_F(NotificationReadMarksTest, AMarkMadeWhileLoadingIsNotUndoneByTheLoad) {
    store(QStringLiteral("[\"old\"]"));
    start({});
    keep(notificationSeenProvider);
    // Called straight after keep(), without waiting for the stored marks as loadedMarks() would,
    // so that the marking can overtake the load.
    auto marking = seen().markAllRead({QStringLiteral("new")});
    testing::await(std::move(marking));
    // Gives a load still under way the time to finish; without this the check could pass before
    // the old marks had a chance to return.
    testing::drainEvents(10);
    // Both the state in memory and the stored row must hold the new mark alone, neither replaced
    // by the old one nor joined with it.
    EXPECT_EQ(seen().state(), QSet<QString>{QStringLiteral("new")});
    EXPECT_EQ(stored(), QStringLiteral("[\"new\"]"));
}

}  // namespace
}  // namespace velora
