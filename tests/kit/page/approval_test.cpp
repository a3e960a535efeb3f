/*
 * Checks the approval of one person's act by a second person, first in the host that holds the
 * choice, the code and the note, then in the panel that shows the tiles and the code box. The host
 * gets a fake PIN check, which takes its answer from static fields and logs there what it was
 * asked, so a test sets those fields before it calls decide. Eligibility is run through both the
 * host's list and the panel's static filter and must come out the same. In the panel a tap reports
 * through a callback, and the test hands the choice back with setChosen.
 */
#include <QLineEdit>

#include <gtest/gtest.h>

#include "kit/approval/second_person.h"
#include "kit/approval/second_person_host.h"
#include "support/migrated_db.h"

namespace velora {
namespace {

// What the fake PIN check answers and what it was asked.
struct FakeCheck {
    // Static because fakeVerify is a plain function with no object to reach. The values outlive a
    // test, so a test that reads them first sets the answer and clears the log.
    static inline AuthResult answer;
    static inline QStringList asked;
};

// Logs the profile id, a colon and the code, so asking about p2 with 2468 leaves "p2:2468". One
// string then proves both who was checked and with what.
QCoro::Task<AuthResult> fakeVerify(QString pin, QString profileId) {
    FakeCheck::asked.append(profileId + QLatin1Char(':') + pin);
    co_return FakeCheck::answer;
}

// Passing false for pin makes a person with no code on this device. The role label is the same for
// all, so no result can hang on it.
ApproverProfile profile(const char* id, const QString& name, bool pin = true) {
    return ApproverProfile{QString::fromLatin1(id), name, QStringLiteral("صيدلاني"), pin};
}

// Keeps the order of the list, so comparing the result checks the order of the approvers as well
// as who is among them.
QStringList ids(const QList<Approver>& list) {
    QStringList out;
    for (const Approver& a : list) {
        out.append(a.id);
    }
    return out;
}

// The expected ids stand in the order of the profiles, with the requester's own left out.
struct EligibleCase {
    const char* name;
    QString requesterId;
    QList<ApproverProfile> profiles;
    QStringList expected;
};

class ApproverEligibilityTest : public ::testing::TestWithParam<EligibleCase> {};

// By profile id, never by name: a namesake of the requester is listed, the
// requester is not even under another name, and an empty name changes nothing.
TEST_P(ApproverEligibilityTest, ByProfileId) {
    const EligibleCase& c = GetParam();
    SecondPersonHost host(c.requesterId, fakeVerify);
    host.setProfiles(c.profiles);
    EXPECT_EQ(ids(host.approvers()), c.expected) << c.name;
    // Built from the unfiltered profiles, not from host.approvers(), so the static filter has to
    // drop the requester itself.
    QList<Approver> all;
    for (const ApproverProfile& p : c.profiles) {
        all.append(Approver{p.id, p.fullName, p.roleLabel, p.hasPin});
    }
    EXPECT_EQ(ids(SecondPerson::eligible(all, c.requesterId)), c.expected) << c.name;
}

// In the first case a filter by name would drop p2 together with p1 and leave nobody; in the
// second the empty name shared by p1 and p2 would do the same to p2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApproverEligibilityTest,
    ::testing::Values(EligibleCase{"same full name, other person",
                                   QStringLiteral("p1"),
                                   {profile("p1", QStringLiteral("علي حسن")),
                                    profile("p2", QStringLiteral("علي حسن"))},
                                   {QStringLiteral("p2")}},
                      EligibleCase{"requester with an empty name",
                                   QStringLiteral("p1"),
                                   {profile("p1", QString()), profile("p2", QString()),
                                    profile("p3", QStringLiteral("سارة"))},
                                   {QStringLiteral("p2"), QStringLiteral("p3")}},
                      EligibleCase{"requester holds the permission under another name",
                                   QStringLiteral("p3"),
                                   {profile("p2", QStringLiteral("زينب")),
                                    profile("p3", QStringLiteral("مدير الصيدلية"))},
                                   {QStringLiteral("p2")}}));

TEST(SecondPersonHostTest, PickClearsCodeAndButtonsFollowTheirRules) {
    SecondPersonHost host(QStringLiteral("p1"), fakeVerify);
    host.setProfiles(
        {profile("p2", QStringLiteral("زينب")), profile("p3", QStringLiteral("بلا رمز"), false)});
    int cleared = 0;
    QObject::connect(&host, &SecondPersonHost::codeCleared, [&cleared] { ++cleared; });
    // A person without a code is still listed, here at index 1, but picking them leaves nobody
    // chosen.
    host.pick(host.approvers()[1]);  // no code on this device
    EXPECT_FALSE(host.chosen());
    host.pick(host.approvers()[0]);
    // Three digits are too few and four are enough. Approving needs no note, while rejecting stays
    // closed until one is written.
    host.setCode(QStringLiteral("123"));
    EXPECT_FALSE(host.canApprove());
    host.setCode(QStringLiteral("1234"));
    EXPECT_TRUE(host.canApprove());
    EXPECT_FALSE(host.canReject());
    host.setNote(QStringLiteral("  عبوة مكسورة "));
    EXPECT_TRUE(host.canReject());
    host.pick(std::nullopt);
    EXPECT_EQ(host.code(), QString());
    EXPECT_FALSE(host.canApprove());
    // The total matches the three picks above, the refused one and the clearing one included.
    EXPECT_EQ(cleared, 3);
}

struct CheckCase {
    const char* name;
    AuthResult answer;
    bool decided;
    QString error;
};

class SecondPersonCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SecondPersonCheckTest, MessagesByOutcome) {
    FakeCheck::answer = GetParam().answer;
    FakeCheck::asked.clear();
    SecondPersonHost host(QStringLiteral("p1"), fakeVerify);
    host.setProfiles({profile("p1", QStringLiteral("علي")), profile("p2", QStringLiteral("علي"))});
    // The requester p1 is filtered out, so index 0 is p2 although both carry the same name; the
    // logged id below proves which of them was checked.
    host.pick(host.approvers()[0]);
    host.setCode(QStringLiteral("2468"));
    // Rejecting needs a note, and the blanks around it must be gone in the decision.
    host.setNote(QStringLiteral(" تالف "));
    const std::optional<SecondPersonDecision> d = testing::await(host.decide(false));
    EXPECT_EQ(FakeCheck::asked, QStringList{QStringLiteral("p2:2468")});
    EXPECT_EQ(d.has_value(), GetParam().decided) << GetParam().name;
    EXPECT_EQ(host.error(), GetParam().error);
    // The host has to be free again after a refusal too, or no second try could be made.
    EXPECT_FALSE(host.isBusy());
    if (d) {
        EXPECT_EQ(*d, (SecondPersonDecision{false, QStringLiteral("p2"), QStringLiteral("تالف")}));
    } else {
        // Changing the code takes the old message away, so it does not stand against a code that
        // has not been checked yet.
        host.setCode(QStringLiteral("24680"));
        EXPECT_EQ(host.error(), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SecondPersonCheckTest,
    ::testing::Values(CheckCase{"right code", AuthResult::success(), true, QString()},
                      CheckCase{"wrong code", AuthResult::fail(AuthFailure::wrongPin), false,
                                SecondPersonHost::kWrongMessage},
                      CheckCase{"locked out", AuthResult::fail(AuthFailure::pinLocked), false,
                                SecondPersonHost::kLockedMessage}));

TEST(SecondPersonTest, StepsFollowTheChoiceAndTilesByWidth) {
    SecondPersonOptions o;
    o.ask.title = QStringLiteral("إتلاف مخزون يحتاج موافقة شخص آخر");
    o.ask.body = QStringLiteral("السجل الآن «بانتظار الموافقة».");
    o.requesterId = QStringLiteral("p1");
    o.pickCaption = QStringLiteral("من يراجع");
    o.footnote = QStringLiteral("الرفض يُسجَّل أيضاً.");
    // Of p1 to p7 the requester p1 drops out, leaving six tiles. Tile n therefore holds p(n + 2):
    // tile 0 is p2, and tile 2 is p4, the one without a code.
    for (int i = 1; i <= 7; ++i) {
        o.approvers.append(Approver{QStringLiteral("p%1").arg(i), QStringLiteral("شخص %1").arg(i),
                                    QStringLiteral("صيدلاني"), i != 4});
    }
    // Declared before the panel because its callback holds both by reference.
    std::optional<Approver> picked;
    bool called = false;
    SecondPerson panel(o, [&](std::optional<Approver> a) {
        picked = a;
        called = true;
    });
    panel.resize(520, 900);
    panel.show();
    // The resize has to reach the layout before the tiles per line are read.
    QCoreApplication::processEvents();
    ASSERT_EQ(panel.tiles().size(), 6);
    EXPECT_EQ(panel.tilesPerLine(), 2);
    EXPECT_EQ(panel.codeEdit(), nullptr);
    // The sixth eligible tile starts the colours again.
    EXPECT_EQ(SecondPerson::avatarColor(5), SecondPerson::avatarColor(0));
    // No code on this device: inert.
    panel.tiles()[2]->activate();
    EXPECT_FALSE(called);
    panel.tiles()[0]->activate();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->id, QStringLiteral("p2"));
    // The tap alone only filled `picked`. The panel shows the code box, and takes the next tap on
    // that tile as a deselection, once it has been told the choice.
    panel.setChosen(picked);
    QCoreApplication::processEvents();
    ASSERT_NE(panel.codeEdit(), nullptr);
    EXPECT_EQ(panel.codeEdit()->echoMode(), QLineEdit::Password);
    // Tapping the chosen tile again deselects.
    panel.tiles()[0]->activate();
    EXPECT_FALSE(picked);
    panel.setChosen(std::nullopt);
    EXPECT_EQ(panel.codeEdit(), nullptr);
    panel.resize(330, 900);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.tilesPerLine(), 1);
}

// The only approver is the requester, so no tile is left that could use the null callback. The
// panel is never shown, so the notice must be there from construction.
TEST(SecondPersonTest, NobodyElseAndNoRequesterBlock) {
    SecondPersonOptions o;
    o.requesterId = QStringLiteral("p1");
    o.approvers = {Approver{QStringLiteral("p1"), QStringLiteral("علي"), QString(), true}};
    SecondPerson panel(o, nullptr);
    EXPECT_NE(panel.findChild<QWidget*>(QStringLiteral("secondPersonNobody")), nullptr);
    EXPECT_TRUE(panel.tiles().isEmpty());
    EXPECT_EQ(panel.findChild<QWidget*>(QStringLiteral("secondPersonRequester")), nullptr);
}

}  // namespace
}  // namespace velora
