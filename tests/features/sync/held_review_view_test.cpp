// The held transactions page as a view: statistics, groups and their
// actions, the buttons of a card, and a running flow's buttons.

#include "features/sync/application/held_review_view.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <algorithm>

namespace velora {
namespace {

using json = nlohmann::ordered_json;
using sync::QuarantinedTransaction;

// Builds quarantined transactions in memory, passes them through held_review_view::of and checks
// the statistics, groups, cards and buttons that come back. heldViewTxn expands a compact
// HeldViewRow into a full transaction, heldViewSources wraps a list of them as the page's input,
// and heldViewActions and heldViewButton read the buttons off a resulting card. Two parameterised
// suites run tables of causes through that path, one for the action of a group and one for the
// buttons of a card. The remaining tests cover counts, missing rights, running flows, group order
// and time text.
const char* const kHeldViewShift = "0195a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// The cases below fill this by position, so the field order matters: {"a", "503", "", 1, {}, 900,
// true} means one attempt, no known day state, a total of 900 and discarded. A field added in the
// middle would shift the values of the existing rows.
struct HeldViewRow {
    const char* id;
    const char* code;
    const char* message;
    int attempts = 1;
    // Three states count here: empty when nothing is known, true when the day is still sealed,
    // false when it has been reopened. The group cases expect a different action for true and for
    // false.
    std::optional<bool> daySealed = std::nullopt;
    std::int64_t total = 0;
    bool discarded = false;
    // When false the payload carries no shift_id, which together with a message that names no
    // shift gives a sale whose shift cannot be told.
    bool withShift = true;
};

// The row id seeds the other identifiers: "a" gives the transaction "a-txn", the document "INV-a"
// and the key "inv-a". The creation time is the same for all rows, so no test can lean on it for
// order.
QuarantinedTransaction heldViewTxn(const HeldViewRow& r) {
    QuarantinedTransaction t;
    t.id = QString::fromLatin1(r.id);
    t.createdAt = QDateTime(QDate(2026, 3, 10), QTime(13, 5), QTimeZone::utc());
    t.txnId = t.id + QStringLiteral("-txn");
    t.sqlstate = QString::fromLatin1(r.code);
    t.message = QString::fromUtf8(r.message);
    t.attempts = r.attempts;
    t.daySealed = r.daySealed;
    // The amount travels inside the payload as total_iqd, not as a field of the transaction; the
    // value statistic is checked against it.
    json payload = {{"doc_no", std::string("INV-") + r.id}, {"total_iqd", r.total}};
    if (r.withShift)
        payload["shift_id"] = kHeldViewShift;
    // json::array makes the outer braces a list even with a single operation in it; the inner key
    // and value pairs become an object.
    t.ops = json::array({{{"seq", 1},
                          {"table", "invoices"},
                          {"op", "insert"},
                          {"pk", std::string("inv-") + r.id},
                          {"payload", payload}}});
    // A discarded row gets its resolution time and its resolution together; an open row keeps both
    // at their defaults.
    if (r.discarded) {
        t.resolvedAt = t.createdAt;
        t.resolution = QStringLiteral("discarded");
    }
    return t;
}

// HeldViewRow holds a plain pointer to its message, so the composed text must outlive the call.
// The static string keeps the returned pointer valid for the rest of the run.
const char* heldViewClosed() {
    static const std::string text =
        std::string("shift ") + kHeldViewShift + " is closed; the sale cannot be posted into it";
    return text.c_str();
}

// The date differs on purpose from the creation date of 2026-03-10 that heldViewTxn sets, so a
// label showing 2026-03-09 can only have taken it from this message.
const char* const kHeldViewSealed = "business date 2026-03-09 is closed for pharmacy x";

// The open count is set to 0 and not derived from the list; a test that checks the count sets it
// afterwards, as it does for mayCancel.
HeldPageSources heldViewSources(std::vector<QuarantinedTransaction> list, bool canReview = true) {
    HeldPageSources s;
    s.list = std::move(list);
    s.canReview = canReview;
    s.openCount = 0;
    return s;
}

// Keeps the order of the buttons, so comparing the result checks their sequence as well as which
// ones are there.
std::vector<HeldAction> heldViewActions(const HeldCardView& card) {
    std::vector<HeldAction> out;
    for (const HeldButtonView& b : card.buttons)
        out.push_back(b.action);
    return out;
}

// The result points into the card's own button list, so it is good only while that card lives.
// Null means the card has no such button.
const HeldButtonView* heldViewButton(const HeldCardView& card, HeldAction action) {
    for (const HeldButtonView& b : card.buttons) {
        if (b.action == action)
            return &b;
    }
    return nullptr;
}

TEST(HeldReviewView, TheHeldCountIsTheOpenCountNotTheListedRows) {
    HeldPageSources s = heldViewSources({heldViewTxn({"a", "503", "", 1, {}, 1000}),
                                         heldViewTxn({"b", "23505", "dup", 1, {}, 2500}),
                                         heldViewTxn({"c", "503", "", 1, {}, 700, true})});
    // The listing stops at 500 rows; 612 are open.
    s.openCount = 612;
    const HeldPageView v = held_review_view::of(s, {});
    ASSERT_EQ(v.stats.size(), 3);
    EXPECT_EQ(v.stats[0].label, QStringLiteral("عمليات محجوزة"));
    EXPECT_EQ(v.stats[0].value, QStringLiteral("612"));
    EXPECT_TRUE(v.stats[0].warn);
    EXPECT_EQ(v.stats[1].value, QStringLiteral("1"));
    // Every kind of document together: not called a sum of one kind.
    EXPECT_EQ(v.stats[2].label, QStringLiteral("قيمة المستندات الموقوفة"));
    // 1,000 + 2,500 = 3,500; the discarded row's 700 is left out.
    EXPECT_EQ(v.stats[2].value, QStringLiteral("3,500"));
}

// The only row is discarded, so it counts as neither open nor grouped, yet the page is not empty
// because the abandoned section still shows it. Its card keeps the details button and loses every
// action that would change something.
TEST(HeldReviewView, OnlyDiscardedShowsNoGroupAndAnAbandonedSection) {
    const HeldPageView v = held_review_view::of(
        heldViewSources({heldViewTxn({"a", "503", "", 1, {}, 900, true})}), {});
    EXPECT_EQ(v.stats[0].value, QStringLiteral("0"));
    EXPECT_FALSE(v.stats[0].warn);
    EXPECT_TRUE(v.groups.isEmpty());
    ASSERT_TRUE(v.abandoned.has_value());
    EXPECT_EQ(v.abandoned->title, QStringLiteral("متروكة"));
    EXPECT_EQ(heldViewActions(v.abandoned->cards.front()),
              std::vector<HeldAction>{HeldAction::details});
    EXPECT_FALSE(v.empty);
}

// An empty action means the group must offer none, and the label is then not compared.
struct HeldGroupCase {
    const char* name;
    std::vector<HeldViewRow> rows;
    std::optional<HeldAction> action;
    QString label;
};

class HeldGroupActions : public ::testing::TestWithParam<HeldGroupCase> {};

TEST_P(HeldGroupActions, EachGroupHasAtMostTheActionItsCauseNeeds) {
    std::vector<QuarantinedTransaction> list;
    for (const HeldViewRow& r : GetParam().rows)
        list.push_back(heldViewTxn(r));
    const HeldPageView v = held_review_view::of(heldViewSources(list), {});
    // All rows of a case must fall into one group. The assertion also stops the test before
    // front() is called on an empty list.
    ASSERT_EQ(v.groups.size(), 1);
    const auto& action = v.groups.front().action;
    // Comparing presence first means the expected action is dereferenced below only when it
    // exists.
    ASSERT_EQ(action.has_value(), GetParam().action.has_value());
    if (action) {
        EXPECT_EQ(action->action, *GetParam().action);
        EXPECT_EQ(action->label, GetParam().label);
        EXPECT_TRUE(action->enabled);
    }
}

// A bulk action needs two rows it can act on: one connection failure offers none, while "503" and
// "PGRST302" share a group and give a retry of 2. Of three closed shift rows only the two that
// name their shift are counted, and with one named the action disappears. Reopening a day is
// offered even for a single row. The name of a case becomes part of the test name, so it must be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Causes, HeldGroupActions,
    ::testing::Values(
        HeldGroupCase{"OneConnection", {{"a", "503", ""}}, std::nullopt, {}},
        HeldGroupCase{"TwoConnections",
                      {{"a", "503", ""}, {"b", "PGRST302", ""}},
                      HeldAction::retryAll,
                      QStringLiteral("إعادة محاولة الكل (2)")},
        HeldGroupCase{
            "TwoDuplicates", {{"a", "23505", "d"}, {"b", "23505", "d"}}, std::nullopt, {}},
        HeldGroupCase{"ClosedShiftTwoOfThreeNamed",
                      {{"a", "P0001", heldViewClosed()},
                       {"b", "P0001", heldViewClosed()},
                       {"c", "P0001", "the sale cannot be posted into it", 1, {}, 0, false, false}},
                      HeldAction::latePostAll,
                      QStringLiteral("ترحيل الكل إلى جلساتها (2)")},
        HeldGroupCase{"ClosedShiftOneNamed",
                      {{"a", "P0001", heldViewClosed()},
                       {"c", "P0001", "the sale cannot be posted into it", 1, {}, 0, false, false}},
                      std::nullopt,
                      {}},
        HeldGroupCase{"SealedDayStillSealed",
                      {{"a", "P0002", kHeldViewSealed, 1, true}},
                      HeldAction::reopenDay,
                      QStringLiteral("إعادة فتح يوم 2026-03-09")},
        HeldGroupCase{
            "SealedDayReopenedHere",
            {{"a", "P0002", kHeldViewSealed, 1, false}, {"b", "P0002", kHeldViewSealed, 1, false}},
            HeldAction::retryAll,
            QStringLiteral("إعادة محاولة الكل (2)")}),
    [](const auto& info) { return std::string(info.param.name); });

// mayCancel is a property of the page's sources, not of the row, so it stands beside the row. The
// expected actions are listed in display order.
struct HeldCardCase {
    const char* name;
    HeldViewRow row;
    bool mayCancel;
    std::vector<HeldAction> actions;
    bool detailsShown;
    bool warningLine;
};

class HeldCardButtons : public ::testing::TestWithParam<HeldCardCase> {};

TEST_P(HeldCardButtons, ACardOffersWhatItsDiagnosisAllows) {
    HeldPageSources s = heldViewSources({heldViewTxn(GetParam().row)});
    s.mayCancel = GetParam().mayCancel;
    const HeldPageView v = held_review_view::of(s, {});
    ASSERT_EQ(v.groups.size(), 1);
    const HeldCardView& card = v.groups.front().cards.front();
    EXPECT_EQ(heldViewActions(card), GetParam().actions);
    EXPECT_EQ(card.detailsShown, GetParam().detailsShown);
    EXPECT_EQ(card.supportWarning.has_value(), GetParam().warningLine);
}

using A = HeldAction;
// A duplicate offers support in place of retry and opens its details at once. A connection failure
// gains the support button and the warning line at three attempts, with neither at one. A sealed
// day message without a date leaves nothing to reopen, so the card falls back to retry. Cancel
// appears only in the case where mayCancel is true, just before discard.
INSTANTIATE_TEST_SUITE_P(
    Diagnoses, HeldCardButtons,
    ::testing::Values(HeldCardCase{"Duplicate",
                                   {"a", "23505", "dup"},
                                   false,
                                   {A::support, A::details, A::discard},
                                   true,
                                   false},
                      HeldCardCase{"ConnectionOnce",
                                   {"a", "503", ""},
                                   false,
                                   {A::retry, A::details, A::discard},
                                   false,
                                   false},
                      HeldCardCase{"ConnectionThirdAttempt",
                                   {"a", "503", "", 3},
                                   false,
                                   {A::retry, A::support, A::details, A::discard},
                                   false,
                                   true},
                      HeldCardCase{"SealedDayWithoutDate",
                                   {"a", "P0002", "closed"},
                                   false,
                                   {A::retry, A::details, A::discard},
                                   false,
                                   false},
                      HeldCardCase{"ClosedShiftForTheOwner",
                                   {"a", "P0001", heldViewClosed()},
                                   true,
                                   {A::latePost, A::details, A::cancel, A::discard},
                                   false,
                                   false},
                      HeldCardCase{"PermissionGoesToPermissions",
                                   {"a", "42501", "permission denied"},
                                   false,
                                   {A::retry, A::permissions, A::details, A::discard},
                                   false,
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// Two rows are needed here because a single connection failure has no group action to check. The
// buttons stay in place but disabled, and details remains usable since it only shows information.
TEST(HeldReviewView, WithoutTheReviewRightEveryReviewButtonIsDisabled) {
    const HeldPageView v = held_review_view::of(
        heldViewSources({heldViewTxn({"a", "503", ""}), heldViewTxn({"b", "503", ""})}, false), {});
    ASSERT_TRUE(v.readOnlyNote.has_value());
    ASSERT_TRUE(v.groups.front().action.has_value());
    EXPECT_FALSE(v.groups.front().action->enabled);
    const HeldCardView& card = v.groups.front().cards.front();
    EXPECT_FALSE(heldViewButton(card, A::retry)->enabled);
    EXPECT_FALSE(heldViewButton(card, A::discard)->enabled);
    EXPECT_TRUE(heldViewButton(card, A::details)->enabled);
}

TEST(HeldReviewView, ARunningFlowShowsItsProgressAndHoldsItsMembersButtons) {
    const HeldPageSources s = heldViewSources({heldViewTxn({"a", "P0001", heldViewClosed()}),
                                               heldViewTxn({"b", "P0001", heldViewClosed()}),
                                               heldViewTxn({"c", "503", ""})});
    HeldPageInput input;
    // The run's key is the group's key with "group:" in front, and the ids name the transactions
    // it holds. Its progress of 3 out of 10 is given separately and need not match the two members
    // listed.
    input.running.push_back(HeldRun{QStringLiteral("group:closedShift"),
                                    {QStringLiteral("a"), QStringLiteral("b")},
                                    QStringLiteral("جارٍ الترحيل"),
                                    3,
                                    10});
    const HeldPageView v = held_review_view::of(s, input);
    const HeldGroupView& closed = v.groups.front();
    ASSERT_EQ(closed.key, QStringLiteral("closedShift"));
    ASSERT_TRUE(closed.action.has_value());
    EXPECT_TRUE(closed.action->running);
    EXPECT_FALSE(closed.action->enabled);
    // The running label joins the run's text with its progress in Arabic-Indic digits, unlike the
    // bulk labels, which count in Latin digits.
    EXPECT_EQ(closed.action->label, QStringLiteral("جارٍ الترحيل ٣ من ١٠"));
    // Each member's own buttons are held too, so that a sale cannot be discarded while the flow is
    // posting it.
    for (const HeldCardView& card : closed.cards) {
        EXPECT_FALSE(heldViewButton(card, A::latePost)->enabled) << card.id.toStdString();
        EXPECT_FALSE(heldViewButton(card, A::discard)->enabled);
        EXPECT_TRUE(heldViewButton(card, A::details)->enabled);
    }
    // A transaction the flow does not touch stays at hand.
    const HeldCardView& other = v.groups.back().cards.front();
    EXPECT_EQ(other.id, QStringLiteral("c"));
    EXPECT_TRUE(heldViewButton(other, A::retry)->enabled);
}

// The rows go in as duplicate, connection, closed shift, the exact reverse of the expected order,
// so the result cannot simply follow the input.
TEST(HeldReviewView, GroupsGoFixThenRetryThenSupport) {
    const HeldPageView v = held_review_view::of(
        heldViewSources({heldViewTxn({"a", "23505", "d"}), heldViewTxn({"b", "503", ""}),
                         heldViewTxn({"c", "P0001", heldViewClosed()})}),
        {});
    QStringList keys;
    for (const HeldGroupView& g : v.groups)
        keys.append(g.key);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("closedShift"), QStringLiteral("connection"),
                                 QStringLiteral("duplicate")}));
    EXPECT_EQ(v.groups.front().tierLine, QStringLiteral("يُصلحها المسؤول من هنا"));
}

// The second argument is the offset from UTC in seconds. 21:05 plus three hours is 00:05 on the
// next day, so the date moves to the 11th and the hour reads 12, not 0. With no offset 21:05 reads
// 9:05, without a leading zero. Passing the offset in keeps the result independent of the
// machine's time zone.
TEST(HeldReviewView, HeldTimeIsLocalOnATwelveHourClock) {
    const QDateTime at(QDate(2026, 3, 10), QTime(21, 5), QTimeZone::utc());
    EXPECT_EQ(held_review_view::heldTime(at, 3 * 3600), QStringLiteral("2026-03-11 · 12:05 ص"));
    EXPECT_EQ(held_review_view::heldTime(at, 0), QStringLiteral("2026-03-10 · 9:05 م"));
}

}  // namespace
}  // namespace velora
