/*
 * Checks that a typed phone number becomes one canonical digit string starting with 964, or
 * nothing, and checks the display text and login e-mail made from a phone. Separators are skipped,
 * one leading 0 is dropped and the country code is added where it is missing: 07701234567 becomes
 * 9647701234567. The digits form the login identity, so two spellings of one number must not give
 * two different results.
 */
#include "domain/staff/phone_number.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

struct NormaliseCase {
    const char* typed;
    const char* expected;  // nullptr: none
};

class PhoneNormalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(PhoneNormalise, GivesTheCanonicalDigits) {
    const auto& c = GetParam();
    const auto result = PhoneNumber::normalise(QString::fromUtf8(c.typed));
    if (c.expected == nullptr) {
        // The dereference in the message runs just when the expectation fails, and then there is a
        // value to print.
        EXPECT_FALSE(result.has_value()) << c.typed << " -> " << result->toStdString();
    } else {
        ASSERT_TRUE(result.has_value()) << c.typed;
        EXPECT_EQ(result->toStdString(), c.expected);
    }
}

// After 964, nine digits are accepted while 8 and 12 are refused. 0123456789012 loses its 0 and
// leaves 12 digits, too many as well. Arabic digits are refused, not converted, and a number
// already starting with 964 does not get the code twice.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhoneNormalise,
    ::testing::Values(
        NormaliseCase{"07701234567", "9647701234567"},
        NormaliseCase{"0770 123 4567", "9647701234567"},
        NormaliseCase{"+964 770 123 4567", "9647701234567"},
        NormaliseCase{"770-123-4567", "9647701234567"},
        NormaliseCase{"(0770)1234567", "9647701234567"},
        NormaliseCase{"9647701234567", "9647701234567"},
        // "00" + country code: one "0" dropped leaves 14 digits
        NormaliseCase{"00964 770 123 4567", nullptr},
        // a national part that begins with "0" is refused on both paths,
        // so one subscriber has one identity
        NormaliseCase{"007701234567", nullptr}, NormaliseCase{"96407701234567", nullptr},
        NormaliseCase{"964 0770 1234567", nullptr}, NormaliseCase{"+964 0770 123 4567", nullptr},
        NormaliseCase{"000770123456", nullptr}, NormaliseCase{"12345678", nullptr},
        NormaliseCase{"0123456789012", nullptr},
        NormaliseCase{"96412345678", nullptr},      // 8 after 964
        NormaliseCase{"964123456789012", nullptr},  // 12 after 964
        NormaliseCase{"964123456789", "964123456789"}, NormaliseCase{"٠٧٧٠١٢٣٤٥٦٧", nullptr},
        NormaliseCase{"", nullptr}, NormaliseCase{"abc", nullptr}));

TEST(PhoneNumber, NormaliseIsIdempotentOnWhatItProduces) {
    const char* inputs[] = {"07701234567", "770123456", "096412345678", "+964 7801234567",
                            "0 7512 34567 8"};
    // 096412345678 is the awkward one: 964 follows a leading 0, and the result must still come
    // back unchanged when normalised again.
    for (const char* in : inputs) {
        const auto once = PhoneNumber::normalise(QString::fromUtf8(in));
        ASSERT_TRUE(once.has_value()) << in;
        EXPECT_EQ(PhoneNumber::normalise(*once), once) << in;
        // Login e-mails built from a normalised phone name the same account.
        EXPECT_EQ(PhoneNumber::toLoginEmail(*once),
                  PhoneNumber::toLoginEmail(QString::fromUtf8(in)));
    }
}

TEST(PhoneNumber, EverySpellingOfOneNumberGivesOneIdentity) {
    const char* spellings[] = {"07701234567",     "+9647701234567",     "007701234567",
                               "96407701234567",  "+964 0770 123 4567", "00964 770 123 4567",
                               "(0770) 123-4567", "0 0770 123 4567"};
    for (const char* typed : spellings) {
        const auto phone = PhoneNumber::normalise(QString::fromUtf8(typed));
        // A refusal passes: 007701234567 gives no value in the table above. What fails is a value
        // that differs, which would be a second identity.
        if (phone) {
            EXPECT_EQ(*phone, QStringLiteral("9647701234567")) << typed;
        }
    }
}

// Formatting does not ask for a complete number: seven digits are grouped as 0770 123, six stay
// ungrouped, and letters alone leave an empty string. A leading 964 is shown as 0.
TEST(PhoneNumber, DisplayForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"9647701234567", "0770 123 4567"},
        {"0770123", "0770 123"},
        {"077012", "077012"},
        {"", "—"},
        {"+964 (770) 123-4567", "0770 123 4567"},
        {"abc", ""},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(PhoneNumber::forDisplay(QString::fromUtf8(in)).toStdString(), out) << in;
    }
}

TEST(PhoneNumber, LoginEmails) {
    const QString domain = PhoneNumber::loginDomain;
    EXPECT_EQ(PhoneNumber::toLoginEmail(QStringLiteral("0770 123 4567")),
              QStringLiteral("9647701234567@") + domain);
    // The pharmacy id becomes a label in front of the domain, lower-cased and without its hyphens,
    // so one phone gives a different login per pharmacy.
    EXPECT_EQ(PhoneNumber::toLoginEmail(QStringLiteral("07701234567"),
                                        QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301")),
              QStringLiteral("9647701234567@3f2504e04f8911d39a0c0305e82c3301.") + domain);
    // A pharmacy id that makes no label gives none, never the plain login.
    EXPECT_EQ(PhoneNumber::toLoginEmail(QStringLiteral("07701234567"), QStringLiteral("abc")),
              std::nullopt);
    EXPECT_EQ(PhoneNumber::toLoginEmail(QStringLiteral("07701234567"), QString()), std::nullopt);
    EXPECT_EQ(PhoneNumber::toLoginEmail(QStringLiteral("123"),
                                        QStringLiteral("3f2504e04f8911d39a0c0305e82c3301")),
              std::nullopt);
    // .invalid is a reserved top-level domain, so no mail can be delivered to these addresses.
    EXPECT_TRUE(domain.endsWith(QLatin1String(".invalid")));
}

}  // namespace
}  // namespace velora
