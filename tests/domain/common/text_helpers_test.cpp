/*
 * Checks small text helpers for screens that mix Arabic and Latin: wrapping runs in Unicode
 * isolates, making a counted noun agree with its figure, taking initials from a name and matching
 * a search query against several fields. They are called as plain functions and need no fixture or
 * set-up order. Most tests walk a table of inputs and expected strings, in which invisible
 * characters are written as escapes or named constants.
 */
#include <gtest/gtest.h>

#include "domain/common/bidi_text.h"
#include "domain/common/counted.h"
#include "domain/common/initials.h"
#include "domain/common/isolated_path.h"
#include "domain/common/matches_search.h"

namespace velora {
namespace {

// First strong isolate: the run takes its direction from its own first strong character, and
// U+2069 closes it. Neither character is visible, so the expectations are built from these
// constants.
const QChar kFsi(0x2068);
const QChar kPdi(0x2069);

// Empty text gains no marks, so a caller can still test the result for emptiness. In joined texts
// the separator stands outside the isolates and follows the direction of the surrounding line.
TEST(Isolate, WrapsNonEmptyTextsOnly) {
    EXPECT_EQ(isolate(QString()), QString());
    EXPECT_EQ(isolate(QStringLiteral("ABC-12")), kFsi + QStringLiteral("ABC-12") + kPdi);
    EXPECT_EQ(joinIsolated({QStringLiteral("Sara"), QStringLiteral("Ali")}),
              kFsi + QStringLiteral("Sara") + kPdi + QStringLiteral("، ") + kFsi +
                  QStringLiteral("Ali") + kPdi);
    EXPECT_EQ(joinIsolated({}), QString());
    // A menu path reads from the right: each step isolated, the arrows between.
    EXPECT_EQ(isolatedPath({QStringLiteral("Supabase"), QStringLiteral("Hooks")}),
              kFsi + QStringLiteral("Supabase") + kPdi + QStringLiteral(" ← ") + kFsi +
                  QStringLiteral("Hooks") + kPdi);
}

TEST(Isolate, LeftToRightAndUnbrokenRuns) {
    // Left-to-right isolate: fixes the direction whatever the content, and is closed by the same
    // U+2069.
    const QChar lri(0x2066);
    struct Case {
        QString text;
        IsolateOptions options;
        QString isolated;
    };
    // An unbroken run must not wrap, so blanks become no-break spaces (U+00A0) and a word joiner
    // (U+2060) follows the hyphen, which would otherwise allow a line break. That option alone
    // does not change the direction: "A-B C" keeps the first strong isolate.
    const Case cases[] = {
        {QStringLiteral("2026-03-09"),
         {.leftToRight = true},
         lri + QStringLiteral("2026-03-09") + kPdi},
        {QStringLiteral("T2 · SH-1"),
         {.leftToRight = true, .unbroken = true},
         lri +
             QStringLiteral("T2\u00A0·\u00A0SH-\u2060"
                            "1") +
             kPdi},
        {QStringLiteral("A-B C"),
         {.unbroken = true},
         kFsi + QStringLiteral("A-\u2060B\u00A0C") + kPdi},
        {QString(), {.leftToRight = true, .unbroken = true}, QString()},
        // Nothing strong inside (a date, a time, a signed figure): left to
        // right, not the direction of the Arabic line around it.
        {QStringLiteral("2026-03-10"), {}, lri + QStringLiteral("2026-03-10") + kPdi},
        {QStringLiteral("09:05"), {}, lri + QStringLiteral("09:05") + kPdi},
        {QStringLiteral("\u2212250,000"), {}, lri + QStringLiteral("\u2212250,000") + kPdi},
        // One letter of either direction keeps the first strong isolate.
        {QStringLiteral("12 ص"), {}, kFsi + QStringLiteral("12 ص") + kPdi},
        {QStringLiteral("3 mg"), {}, kFsi + QStringLiteral("3 mg") + kPdi},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isolate(c.text, c.options), c.isolated) << c.text.toStdString();
}

TEST(CountedAr, TheNounAgreesWithTheFigure) {
    // The forms stand in the order one, two, 3 to 10, 11 to 99, and whole hundreds. The last two
    // digits choose: 103 counts as 3 and 111 as 11, while 102 takes the last form, as 100 does.
    // Only 1 and 2 themselves drop the figure, as the noun already says it, and 0 takes the form
    // for 3 to 10.
    const CountedWord items{QStringLiteral("صنف واحد"), QStringLiteral("صنفان"),
                            QStringLiteral("أصناف"), QStringLiteral("صنفاً"), QStringLiteral("صنف")};
    const std::pair<std::int64_t, const char*> cases[] = {
        {1, "صنف واحد"},    {2, "صنفان"},      {3, "3 أصناف"},   {10, "10 أصناف"},
        {11, "11 صنفاً"},    {99, "99 صنفاً"},   {100, "100 صنف"}, {102, "102 صنف"},
        {103, "103 أصناف"}, {111, "111 صنفاً"}, {0, "0 أصناف"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(countedAr(n, items), QString::fromUtf8(text)) << n;
    }
    EXPECT_EQ(daysAr(7), QStringLiteral("7 أيام"));
    // The dual here is in the oblique case, unlike the nominative one in the items above.
    EXPECT_EQ(daysAr(2), QStringLiteral("يومين"));
    EXPECT_EQ(daysAr(30), QStringLiteral("30 يوماً"));
}

TEST(Initials, TakesTheFirstLettersOfTheFirstTwoWords) {
    struct Case {
        QString name;
        QString initials;
    };
    // Runs of blanks and tabs separate words without creating empty ones, and a third word is
    // ignored. The result may be longer than two characters, since a letter keeps its own
    // diacritics, as in the name with a damma.
    const Case cases[] = {
        {QStringLiteral("  Ahmad   Kareem  Ali "), QStringLiteral("AK")},
        {QStringLiteral("sara ali"), QStringLiteral("sa")},  // case kept
        {QStringLiteral("Omar"), QStringLiteral("O")},
        {QStringLiteral("   "), QString()},
        {QString(), QString()},
        {QStringLiteral("أحمد\tعلي"), QStringLiteral("أع")},
        // a tatweel or a stray diacritic before the first real letter
        {QStringLiteral("ـمحمد ـعلي"), QStringLiteral("مع")},
        {QStringLiteral("\u064Eعُمر حسن"), QStringLiteral("عُح")},
        // a word without a letter gives nothing and the next word counts
        {QStringLiteral("ـ Zaid Noor"), QStringLiteral("ZN")},
        {QStringLiteral("\u2068Lina\u2069 Haddad"), QStringLiteral("LH")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(initialsOf(c.name), c.initials) << c.name.toStdString();
    }
}

TEST(FirstLetter, SkipsWhatIsNotALetterAndKeepsItsOwnMarks) {
    struct Case {
        QString word;
        QString letter;
    };
    // Marks count only when they follow the chosen character; a diacritic after a tatweel has no
    // letter to belong to, so that word gives an empty result. The emoji has to come back whole,
    // because cutting it after one UTF-16 unit would leave half a surrogate pair.
    const Case cases[] = {
        {QStringLiteral("ـــبَّكر"), QStringLiteral("بَّ")},  // shadda and fatha stay with it
        {QStringLiteral("\u200F\u061Cسلام"), QStringLiteral("س")},
        {QStringLiteral("\uFEFF\u00A0x"), QStringLiteral("x")},
        {QStringLiteral("e\u0301clair"), QStringLiteral("e\u0301")},
        {QStringLiteral("😀ab"), QStringLiteral("😀")},  // one code point, two UTF-16 units
        {QStringLiteral("ـ\u064B"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstLetter(c.word), c.letter) << c.word.toStdString();
    }
}

// An empty query matches even with no fields at all, so an empty search box hides nothing. Absent
// fields are skipped, and the query may stand anywhere in a field, not just at its start.
TEST(MatchesSearch, FindsTheLowerCaseQueryInAnyPresentField) {
    EXPECT_TRUE(matchesSearch(QString(), {std::nullopt, std::nullopt}));
    EXPECT_TRUE(matchesSearch(QString(), {}));
    EXPECT_TRUE(matchesSearch(QStringLiteral("para"), {QStringLiteral("PARACETAMOL")}));
    EXPECT_TRUE(
        matchesSearch(QStringLiteral("0770"), {std::nullopt, QStringLiteral("07701234567")}));
    EXPECT_TRUE(matchesSearch(QStringLiteral("أحمد"), {QStringLiteral("د. أحمد علي")}));
    EXPECT_FALSE(matchesSearch(QStringLiteral("x"), {std::nullopt, std::nullopt}));
    EXPECT_FALSE(matchesSearch(QStringLiteral("x"), {}));
    EXPECT_FALSE(matchesSearch(QStringLiteral("ibu"), {QStringLiteral("Paracetamol")}));
    // The query is the caller's to lower-case; an upper-case one finds nothing.
    EXPECT_FALSE(matchesSearch(QStringLiteral("PARA"), {QStringLiteral("Paracetamol")}));
}

}  // namespace
}  // namespace velora
