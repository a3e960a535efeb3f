// The expiry month as a purchase correction reads and writes it: a required
// separator, a two- or four-digit year from 2000 to 2199.

#include "domain/purchasing/expiry_month.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

struct MonthCase {
    const char* text;
    QDate month;  // invalid: unreadable
};

TEST(ExpiryMonth, ReadsTheFormsOfOneMonth) {
    const MonthCase cases[] = {
        {"3/26", QDate(2026, 3, 1)},
        {"03/26", QDate(2026, 3, 1)},
        {"3/2026", QDate(2026, 3, 1)},
        {"03-2026", QDate(2026, 3, 1)},
        {"3.26", QDate(2026, 3, 1)},
        {" 3 / 2026 ", QDate(2026, 3, 1)},
        {"12 - 26", QDate(2026, 12, 1)},
        {"1 .2199", QDate(2199, 1, 1)},
        {"01/00", QDate(2000, 1, 1)},
        {"7/2000", QDate(2000, 7, 1)},
        // Unreadable: month out of range, year out of range or of the wrong
        // length, no separator, anything else around it.
        {"0/26", {}},
        {"00/2026", {}},
        {"13/26", {}},
        {"05/1999", {}},
        {"05/2200", {}},
        {"05/202", {}},
        {"05/20261", {}},
        {"0526", {}},
        {"5 26", {}},
        {"123/26", {}},
        {"05/26x", {}},
        {"", {}},
    };
    for (const MonthCase& c : cases) {
        const std::optional<QDate> read = parseExpiryMonth(QString::fromUtf8(c.text));
        if (c.month.isValid()) {
            ASSERT_TRUE(read.has_value()) << c.text;
            EXPECT_EQ(*read, c.month) << c.text;
        } else {
            EXPECT_FALSE(read.has_value()) << c.text;
        }
    }
}

TEST(ExpiryMonth, WritesTheMonthPaddedAndReadsItBack) {
    EXPECT_EQ(formatExpiryMonth(QDate(2026, 3, 17)), QStringLiteral("03/2026"));
    EXPECT_EQ(formatExpiryMonth(QDate(2131, 11, 1)), QStringLiteral("11/2131"));
    EXPECT_EQ(parseExpiryMonth(formatExpiryMonth(QDate(2026, 3, 17))), QDate(2026, 3, 1));
    EXPECT_EQ(formatExpiryMonth(QDate()), QString());
}

}  // namespace
}  // namespace velora
