/*
 * Checks that timestamps in the forms the backend sends become one fixed text: UTC, three digits
 * of milliseconds and a final Z. A table drives the parsing test, with refused input marked by a
 * null result. A second test checks why the fixed form matters: comparing two such texts as
 * strings compares them as times.
 */
#include "core/utils/instant_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velora {
namespace {

struct InstantCase {
    const char* in;
    const char* out;  // nullptr: refused
};

class InstantTextTest : public ::testing::TestWithParam<InstantCase> {};

TEST_P(InstantTextTest, ReadsEveryBackendFormIntoTheCanonicalText) {
    const auto& c = GetParam();
    // Read as UTF-8 because one case holds digits outside ASCII.
    const auto got = canonicalInstantFrom(QString::fromUtf8(c.in));
    if (c.out == nullptr) {
        // value_or keeps the failure message printable, as it is evaluated only when a value came
        // back by mistake.
        EXPECT_FALSE(got.has_value()) << c.in << " -> " << got.value_or(QString()).toStdString();
    } else {
        ASSERT_TRUE(got.has_value()) << c.in;
        EXPECT_EQ(got->toStdString(), c.out) << c.in;
    }
}

// Extra fraction digits are cut, not rounded: .9999 becomes .999. A missing zone is read as UTC
// and missing seconds as zero. Offsets are subtracted, so 02:30 at +03:00 is 23:30 on the day
// before, and 12:00 at -0130 is 13:30. Dates and hours that do not exist are refused rather than
// carried over.
INSTANTIATE_TEST_SUITE_P(
    Forms, InstantTextTest,
    ::testing::Values(InstantCase{"2026-01-01T12:00:00.000Z", "2026-01-01T12:00:00.000Z"},
                      InstantCase{"2026-01-01T12:00:00.123456+00:00", "2026-01-01T12:00:00.123Z"},
                      InstantCase{"2026-01-01 12:00:00.9999+00", "2026-01-01T12:00:00.999Z"},
                      InstantCase{"2026-01-01T12:00:00Z", "2026-01-01T12:00:00.000Z"},
                      InstantCase{"2026-01-01T12:00:00.5Z", "2026-01-01T12:00:00.500Z"},
                      InstantCase{"2026-01-01T12:00:00", "2026-01-01T12:00:00.000Z"},
                      InstantCase{"2026-01-01T02:30:00+03:00", "2025-12-31T23:30:00.000Z"},
                      InstantCase{"2026-01-01T12:00:00-0130", "2026-01-01T13:30:00.000Z"},
                      InstantCase{"2026-01-01T12:00", "2026-01-01T12:00:00.000Z"},
                      InstantCase{"2026-02-30T12:00:00Z", nullptr},
                      InstantCase{"2026-01-01T25:00:00Z", nullptr},
                      InstantCase{"٢٠٢٦-01-01T12:00:00Z", nullptr},
                      InstantCase{"yesterday", nullptr}, InstantCase{"", nullptr}));

TEST(InstantText, CanonicalTextOrdersAsTime) {
    // Rounding up would make this equal to the second instant, and the strict comparison would
    // fail.
    const auto a = canonicalInstantFrom(QStringLiteral("2026-01-01T12:00:00.999999+00:00"));
    const auto b = canonicalInstantFrom(QStringLiteral("2026-01-01T12:00:01Z"));
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b);
    // Each field has a different value, so swapped fields would show, and the 8 ms must be padded
    // to 008.
    EXPECT_EQ(
        canonicalInstantText(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 8), QTimeZone::utc())),
        QStringLiteral("2026-03-04T05:06:07.008Z"));
}

}  // namespace
}  // namespace velora
