// The typed texts of the buy screens: the one expiry reading shared by every
// screen, its typing rule, the supplier's paper date and the time of the
// last opening-stock save.

#include "domain/purchasing/purchase_field_text.h"
#include "domain/common/bidi_text.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using purchase_field_text::ExpiryVerdict;

struct ExpiryCase {
    const char* text;
    ExpiryVerdict verdict;
    QDate month;
};

TEST(PurchaseFieldText, ReadsTypedExpiries) {
    const ExpiryCase cases[] = {
        {"", ExpiryVerdict::empty, {}},
        {"   ", ExpiryVerdict::empty, {}},
        {"3/26", ExpiryVerdict::ok, QDate(2026, 3, 1)},
        {"0326", ExpiryVerdict::ok, QDate(2026, 3, 1)},
        {"032026", ExpiryVerdict::ok, QDate(2026, 3, 1)},
        {" 03/2026 ", ExpiryVerdict::ok, QDate(2026, 3, 1)},
        {"05/26", ExpiryVerdict::ok, QDate(2026, 5, 1)},
        {"12/99", ExpiryVerdict::ok, QDate(2099, 12, 1)},
        {"03/20", ExpiryVerdict::partial, {}},  // a four-digit year under way
        {"0320", ExpiryVerdict::partial, {}},
        {"05/2", ExpiryVerdict::partial, {}},
        {"05/202", ExpiryVerdict::partial, {}},
        {"05/2020", ExpiryVerdict::ok, QDate(2020, 5, 1)},
        {"1", ExpiryVerdict::partial, {}},
        {"05", ExpiryVerdict::partial, {}},
        {"/26", ExpiryVerdict::partial, {}},
        {"13/26", ExpiryVerdict::bad, {}},
        {"00/26", ExpiryVerdict::bad, {}},
        {"0/26", ExpiryVerdict::bad, {}},
        {"3-26", ExpiryVerdict::bad, {}},  // no "/": month "32"
        {"3/27", ExpiryVerdict::ok, QDate(2027, 3, 1)},
        {"٠٣/٢٠٢٧", ExpiryVerdict::ok, QDate(2027, 3, 1)},
        {" 3/27 ", ExpiryVerdict::ok, QDate(2027, 3, 1)},
        {"13/2027", ExpiryVerdict::bad, {}},
        {"3/2", ExpiryVerdict::partial, {}},
        {"3/9999", ExpiryVerdict::bad, {}},  // no batch expiring in 9999
        {"3/2199", ExpiryVerdict::bad, {}},
        {"05/1999", ExpiryVerdict::bad, {}},
        {"123/26", ExpiryVerdict::bad, {}},
        // The phone sheet's steps, case by case: what they name partial stays
        // partial (no year digits, one or three, more than four, "20" alone).
        {"3", ExpiryVerdict::partial, {}},
        {"3/", ExpiryVerdict::partial, {}},
        {"3/2026", ExpiryVerdict::ok, QDate(2026, 3, 1)},
        {"00", ExpiryVerdict::bad, {}},
        {"3/1999", ExpiryVerdict::bad, {}},
        {"05/20266", ExpiryVerdict::partial, {}},
        {"3/20261", ExpiryVerdict::partial, {}},
        {"123/", ExpiryVerdict::partial, {}},
        {"123/2026", ExpiryVerdict::bad, {}},
        {"003/26", ExpiryVerdict::ok, QDate(2026, 3, 1)},  // the month read as a number
        {"0123/26", ExpiryVerdict::bad, {}},
        {"0/", ExpiryVerdict::partial, {}},
        {"06/20", ExpiryVerdict::partial, {}},
        {"0627", ExpiryVerdict::ok, QDate(2027, 6, 1)},
        {"6/27", ExpiryVerdict::ok, QDate(2027, 6, 1)},
    };
    for (const ExpiryCase& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reading = purchase_field_text::readExpiry(QString::fromUtf8(c.text));
        EXPECT_EQ(reading.verdict, c.verdict);
        EXPECT_EQ(reading.month, c.month.isValid() ? std::optional<QDate>(c.month) : std::nullopt);
        EXPECT_EQ(purchase_field_text::parseExpiry(QString::fromUtf8(c.text)), reading.month);
    }
}

TEST(PurchaseFieldText, ExpiryTypingInsertsTheSlashAfterTheMonth) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},
        {"05", "05"},
        {"052", "05/2"},
        {"0526", "05/26"},
        {"052026", "05/2026"},
        {"0520261", "05/2026"},
        {"05/26x", "05/26"},
        {"", ""},
        // A single month digit closed by "/" is that month, typed key by key:
        // "3", "3/", then "2" and "6" after "03/".
        {"3", "3"},
        {"3/", "03/"},
        {"03/2", "03/2"},
        {"03/26", "03/26"},
        {"3/26", "03/26"},
        {"3/2026", "03/2026"},
        {"0326", "03/26"},
        {"03", "03"},
    };
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        const auto out = purchase_field_text::formatExpiryTyping(
            {}, TextEditValue::collapsed(QString::fromUtf8(typed), 1));
        EXPECT_EQ(out.text, QString::fromUtf8(shown));
        EXPECT_EQ(out.selectionStart, out.text.size());
        EXPECT_EQ(out.selectionEnd, out.text.size());
    }
    EXPECT_EQ(purchase_field_text::expiryText(QDate(2026, 3, 1)), QStringLiteral("03/2026"));
}

// The desktop line's own reading (the line card and the table row): month,
// a separator, a year of two to four digits in 2000..2199.
TEST(PurchaseFieldText, TheLineReadsItsExpiryByItsOwnRule) {
    const std::pair<const char*, QDate> cases[] = {
        {"05/20", QDate(2020, 5, 1)},  // a month at once, before more digits follow
        {"05/26", QDate(2026, 5, 1)},
        {"05/2026", QDate(2026, 5, 1)},
        {"5/26", QDate(2026, 5, 1)},
        {"05-26", QDate(2026, 5, 1)},
        {"05.2026", QDate(2026, 5, 1)},
        {" 12/2199 ", QDate(2199, 12, 1)},
        {"05/2", {}},
        {"05/202", {}},
        {"05/1999", {}},
        {"13/26", {}},
        {"00/26", {}},
        {"0526", {}},
        {"05/20266", {}},
        {"", {}},
    };
    for (const auto& [typed, month] : cases) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(purchase_field_text::parseLineExpiry(QString::fromUtf8(typed)),
                  month.isValid() ? std::optional<QDate>(month) : std::nullopt);
    }
}

TEST(PurchaseFieldText, ReadsPaperDates) {
    const std::pair<const char*, QDate> cases[] = {
        {"5/3/2025", QDate(2025, 3, 5)},
        {"05-03-2025", QDate(2025, 3, 5)},
        {"05.03.2025", QDate(2025, 3, 5)},
        {" 29/2/2024 ", QDate(2024, 2, 29)},
        {"1/1/2100", QDate(2100, 1, 1)},
        {"1/1/2000", QDate(2000, 1, 1)},
        {"2025/03/05", {}},
        {"29/2/2025", {}},
        {"31/04/2025", {}},
        {"1/13/2025", {}},
        {"0/1/2025", {}},
        {"1/1/1999", {}},
        {"1/1/2101", {}},
        {"1/2025", {}},
        {"", {}},
        {"a/b/2025", {}},
        {"1/1/2025/1", {}},
    };
    for (const auto& [text, day] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(purchase_field_text::parseDocDate(QString::fromUtf8(text)),
                  day.isValid() ? std::optional<QDate>(day) : std::nullopt);
    }
    EXPECT_EQ(purchase_field_text::docDateText(QDate(2025, 3, 5)), QStringLiteral("05/03/2025"));
}

TEST(PurchaseFieldText, SavedWhenTellsTheDayAgainstNow) {
    const QDateTime now(QDate(2025, 3, 9), QTime(0, 10));
    EXPECT_EQ(purchase_field_text::savedWhen(QDateTime(QDate(2025, 3, 9), QTime(9, 5)), now),
              QStringLiteral("اليوم ") + isolate(QStringLiteral("09:05")));
    EXPECT_EQ(purchase_field_text::savedWhen(QDateTime(QDate(2025, 3, 8), QTime(23, 59)), now),
              QStringLiteral("أمس ") + isolate(QStringLiteral("23:59")));
    EXPECT_EQ(purchase_field_text::savedWhen(QDateTime(QDate(2025, 3, 7), QTime(12, 0)), now),
              isolate(QStringLiteral("2025-03-07")));
    // A save stamped after now (a clock put back) shows its date.
    EXPECT_EQ(purchase_field_text::savedWhen(QDateTime(QDate(2025, 3, 10), QTime(8, 0)), now),
              isolate(QStringLiteral("2025-03-10")));
}

}  // namespace
}  // namespace velora
