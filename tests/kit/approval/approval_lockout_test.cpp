#include <gtest/gtest.h>

#include "data/session/account_fixture.h"
#include "kit/approval/second_person_host.h"

namespace velora {
namespace {

class ApprovalLockoutTest : public testing::AccountFixture {};

// The approval checks codes through the device's PIN check: wrong codes are
// counted for the chosen approver and the fifth starts a lockout, which the
// host words as such.
TEST_F(ApprovalLockoutTest, WrongCodesLockTheApproverOut) {
    seedPharmacy();
    seedProfile(QStringLiteral("p1"), "cashier", QStringLiteral("unreadable"), 1, "علي");
    seedProfile(QStringLiteral("p2"), "owner", QStringLiteral("unreadable"), 1, "علي");
    AuthRepository* repo = &repository();
    SecondPersonHost host(QStringLiteral("p1"), [repo](QString pin, QString id) {
        return repo->verifyPin(std::move(pin), std::move(id));
    });
    host.setProfiles(
        {ApproverProfile{QStringLiteral("p1"), QStringLiteral("علي"), QString(), true},
         ApproverProfile{QStringLiteral("p2"), QStringLiteral("علي"), QString(), true}});
    ASSERT_EQ(host.approvers().size(), 1);
    host.pick(host.approvers().first());
    for (int attempt = 1; attempt <= 5; ++attempt) {
        host.setCode(QStringLiteral("246%1").arg(attempt));
        EXPECT_FALSE(testing::await(host.decide(true))) << attempt;
        EXPECT_EQ(host.error(),
                  attempt < 5 ? SecondPersonHost::kWrongMessage : SecondPersonHost::kLockedMessage)
            << attempt;
    }
    EXPECT_EQ(testing::await(repository().failedAttempts(QStringLiteral("p2"))), 5);
    EXPECT_EQ(testing::await(repository().failedAttempts(QStringLiteral("p1"))), 0);
}

}  // namespace
}  // namespace velora
