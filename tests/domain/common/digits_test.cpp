/*
 * Checks the path a typed number takes: Arabic digits become ASCII ones, text is parsed into an
 * optional 64-bit integer, and a text field is regrouped after an edit while its caret stays by
 * the same digit. The caret tests write each field state as a marked string, which at() turns into
 * a TextEditValue, so an edit reads as before, after and expected. Grouping depends on the
 * process-wide Iqd::groupThousands, so the tests that rely on it share a fixture that sets the
 * flag back to true after each of them.
 */
#include "domain/common/digits.h"

#include <gtest/gtest.h>

#include "domain/common/iqd.h"
#include "domain/common/text_input_formatters.h"

namespace velora {
namespace {

TEST(WesternDigits, ConvertsBothArabicSetsAndKeepsTheRest) {
    EXPECT_EQ(westernDigits(QStringLiteral("٠١٢٣٤٥٦٧٨٩")), QStringLiteral("0123456789"));
    EXPECT_EQ(westernDigits(QStringLiteral("۰۱۲۳۴۵۶۷۸۹")), QStringLiteral("0123456789"));
    // Both Arabic digit sets, an ASCII 4 and Arabic letters meet in one string, so the conversion
    // has to decide character by character.
    EXPECT_EQ(westernDigits(QStringLiteral("رقم ١٢ و۳4")), QStringLiteral("رقم 12 و34"));
    // No Arabic digit: the very same string comes back.
    const QString plain = QStringLiteral("abc 123 ٬");
    const QString out = westernDigits(plain);
    EXPECT_EQ(out, plain);
    // Equal data pointers prove that the result still shares the input's buffer through Qt's
    // implicit sharing; comparing the text alone would also pass for a fresh copy.
    EXPECT_EQ(out.constData(), plain.constData());
}

TEST(TryParseDigits, ReadsTypedNumbers) {
    struct Case {
        std::optional<QString> text;
        std::optional<std::int64_t> value;
    };
    // Missing, blank and unreadable texts give nullopt rather than 0, so an empty field stays
    // distinct from a typed zero. Outer blanks are dropped but an inner one is refused, and a lone
    // separator or sign is no number. The largest 64-bit value is read, while one more gives
    // nullopt instead of wrapping round.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral(","), std::nullopt},
        {QStringLiteral("12a"), std::nullopt},
        {QStringLiteral("1 234"), std::nullopt},
        {QStringLiteral("0x1F"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QStringLiteral("0"), 0},
        {QStringLiteral("007"), 7},
        {QStringLiteral(" 12,500 "), 12500},
        {QStringLiteral("-1,500"), -1500},
        {QStringLiteral("+42"), 42},
        // the three digit sets with both separators
        {QStringLiteral("1,234"), 1234},
        {QStringLiteral("1٬234"), 1234},
        {QStringLiteral("١٬٢٣٤"), 1234},
        {QStringLiteral("١,٢٣٤"), 1234},
        {QStringLiteral("۱٬۲۳۴"), 1234},
        {QStringLiteral("۱,۲۳۴"), 1234},
        {QStringLiteral("\t١٢٣٤٥\n"), 12345},
        {QStringLiteral("9,223,372,036,854,775,807"), 9223372036854775807},
        {QStringLiteral("9223372036854775808"), std::nullopt},  // beyond 64 bits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tryParseDigits(c.text), c.value)
            << c.text.value_or(QStringLiteral("<none>")).toStdString();
    }
}

// Each case is one edit: the old value, the value the edit produced, and what
// the field must show afterwards. '|' marks a collapsed caret.
TextEditValue at(const QString& marked) {
    // The mark's index equals the caret offset once the mark is removed, because only the
    // characters before it count: "12|,345" gives "12,345" with the caret at 2. Each marked string
    // must hold exactly one mark, since indexOf returns -1 when there is none and a second one
    // would stay in the text.
    const int caret = static_cast<int>(marked.indexOf(QLatin1Char('|')));
    QString text = marked;
    text.remove(caret, 1);
    return TextEditValue::collapsed(text, caret);
}

// The name becomes the end of the generated test name, so it must be unique in the list and use
// only characters GoogleTest accepts there, such as ASCII letters and digits.
struct FormatterCase {
    const char* name;
    QString before;
    QString after;
    QString expected;
};

// Serves both TEST_P and TEST_F; the latter must not call GetParam, which has a value only in a
// parameterized test.
class GroupThousandsTest : public ::testing::TestWithParam<FormatterCase> {
protected:
    void TearDown() override { Iqd::groupThousands = true; }
};

TEST_P(GroupThousandsTest, KeepsTheCaretAfterTheSameDigit) {
    const FormatterCase& c = GetParam();
    EXPECT_EQ(GroupThousands::format(at(c.before), at(c.after)), at(c.expected));
}

// The caret lands after as many digits as it had before it, and ahead of a comma that follows:
// "1|234" becomes "1|,234". In BackspaceOverComma the edit removed only the comma, so regrouping
// alone would bring it back and the key would seem dead; the digit before the caret goes instead,
// leaving "|234". Eighteen digits are grouped, while nineteen stay as typed even when, as here,
// the value would fit in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Edits, GroupThousandsTest,
    ::testing::Values(FormatterCase{"TypeFourth", QStringLiteral("123|"), QStringLiteral("1234|"),
                                    QStringLiteral("1,234|")},
                      FormatterCase{"TypeInMiddle", QStringLiteral("12|,345"),
                                    QStringLiteral("126|,345"), QStringLiteral("126|,345")},
                      FormatterCase{"TypeAtStart", QStringLiteral("|234"), QStringLiteral("1|234"),
                                    QStringLiteral("1|,234")},
                      FormatterCase{"BackspaceOverComma", QStringLiteral("1,|234"),
                                    QStringLiteral("1|234"), QStringLiteral("|234")},
                      FormatterCase{"BackspaceDigit", QStringLiteral("1,234|"),
                                    QStringLiteral("1,23|"), QStringLiteral("123|")},
                      FormatterCase{"BackspaceUngroups", QStringLiteral("12,3|45"),
                                    QStringLiteral("12,|45"), QStringLiteral("1,2|45")},
                      FormatterCase{"LettersDropped", QStringLiteral("12|"), QStringLiteral("12a|"),
                                    QStringLiteral("12|")},
                      FormatterCase{"NoDigitsLeft", QStringLiteral("1|"), QStringLiteral("|"),
                                    QStringLiteral("|")},
                      FormatterCase{"OnlyLetters", QStringLiteral("|"), QStringLiteral("x|"),
                                    QStringLiteral("|")},
                      FormatterCase{"LeadingZerosVanish", QStringLiteral("|"),
                                    QStringLiteral("0012|"), QStringLiteral("12|")},
                      FormatterCase{"NineteenDigitsAsTyped", QStringLiteral("123456789012345678|"),
                                    QStringLiteral("1234567890123456789|"),
                                    QStringLiteral("1234567890123456789|")},
                      FormatterCase{"EighteenDigitsGrouped", QStringLiteral("12345678901234567|"),
                                    QStringLiteral("123456789012345678|"),
                                    QStringLiteral("123,456,789,012,345,678|")},
                      FormatterCase{"AlreadyGrouped", QStringLiteral("1,23|4"),
                                    QStringLiteral("1,23|4"), QStringLiteral("1,23|4")}),
    [](const ::testing::TestParamInfo<FormatterCase>& info) { return info.param.name; });

TEST_F(GroupThousandsTest, PassesEveryEditWhileTheFlagIsOff) {
    Iqd::groupThousands = false;
    const TextEditValue typed = at(QStringLiteral("1234|"));
    EXPECT_EQ(GroupThousands::format(at(QStringLiteral("123|")), typed), typed);
}

TEST_F(GroupThousandsTest, CaretOutsideTheTextCountsAsItsEnd) {
    // Offsets of -1 stand for a field without a valid caret; taken as the end, all four digits lie
    // before it, so the caret follows the last digit of "1,234".
    const TextEditValue typed{QStringLiteral("1234"), -1, -1};
    EXPECT_EQ(GroupThousands::format(TextEditValue{}, typed), at(QStringLiteral("1,234|")));
}

TEST_F(GroupThousandsTest, ArabicDigitsGoThroughWesternDigitsFirst) {
    const TextInputFormatter chain[] = {WesternDigits{}, GroupThousands{}};
    // Only the new value is handed from one formatter to the next; each formatter gets the same
    // old value, the field as it was before the edit.
    auto apply = [&](const TextEditValue& oldValue, TextEditValue newValue) {
        for (const auto& formatter : chain) {
            newValue = formatter(oldValue, newValue);
        }
        return newValue;
    };
    EXPECT_EQ(apply(at(QStringLiteral("|")), at(QStringLiteral("١٢٣٤٥|"))),
              at(QStringLiteral("12,345|")));
    // A digit typed in the middle keeps the caret after it.
    EXPECT_EQ(apply(at(QStringLiteral("12,|345")), at(QStringLiteral("12,٦|345"))),
              at(QStringLiteral("126|,345")));
    // Two digits lie before the caret, so in "1,234" it moves to offset 3, past the inserted
    // comma.
    EXPECT_EQ(apply(at(QStringLiteral("|")), at(QStringLiteral("۱۲|۳۴"))),
              at(QStringLiteral("1,2|34")));
}

TEST(WesternDigitsFormatter, KeepsTheSelection) {
    // The selection from 1 to 3 covers both Arabic digits. Each is replaced by one ASCII digit of
    // the same length in UTF-16 units, so the offsets stay right without adjustment.
    const TextEditValue typed{QStringLiteral("a١٢b"), 1, 3};
    EXPECT_EQ(WesternDigits::format(TextEditValue{}, typed),
              (TextEditValue{QStringLiteral("a12b"), 1, 3}));
    const TextEditValue plain{QStringLiteral("abc"), 0, 2};
    EXPECT_EQ(WesternDigits::format(TextEditValue{}, plain), plain);
}

}  // namespace
}  // namespace velora
