// GS1 element strings, GTIN spellings and the link check.

#include "domain/catalogue/gs1.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

const QString kGs(QChar(0x1D));

TEST(Gs1, ReadsDataMatrixTexts) {
    const QString plain = QStringLiteral(
        "]d20100012345678905172612311"
        "0ABC12321XYZ");
    const auto scan = parseGs1(plain);
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->gtin, QStringLiteral("00012345678905"));
    EXPECT_EQ(scan->expiry, QDate(2026, 12, 31));
    // The shortest batch that lets the rest read as a serial.
    EXPECT_EQ(scan->batch, QStringLiteral("ABC123"));

    const auto separated = parseGs1(QStringLiteral("]d2010001234567890517261231"
                                                   "10ABC12321") +
                                    kGs + QStringLiteral("21XYZ"));
    ASSERT_TRUE(separated);
    EXPECT_EQ(separated->batch, QStringLiteral("ABC12321"));

    const auto leadingGs = parseGs1(kGs + QStringLiteral("0100012345678905") + kGs);
    ASSERT_TRUE(leadingGs);
    EXPECT_EQ(leadingGs->gtin, QStringLiteral("00012345678905"));
}

TEST(Gs1, RefusesWhatIsNotConvincing) {
    EXPECT_FALSE(parseGs1(QStringLiteral("]C11234567")));
    EXPECT_FALSE(parseGs1(QStringLiteral("4006381333931")));
    EXPECT_FALSE(parseGs1(QStringLiteral("04006381333931")));
    // A wrong check digit in 01 is no reading.
    EXPECT_FALSE(parseGs1(QStringLiteral("0100012345678906")));
    // Without 01: 15+ characters, two AIs and a valid date.
    const auto carton = parseGs1(QStringLiteral("17260200") + QStringLiteral("10LOT77"));
    ASSERT_TRUE(carton);
    EXPECT_FALSE(carton->gtin);
    EXPECT_EQ(carton->batch, QStringLiteral("LOT77"));
    EXPECT_EQ(carton->expiry, QDate(2026, 2, 28));
    EXPECT_FALSE(parseGs1(QStringLiteral("17261300") + QStringLiteral("10LOT77")));
    EXPECT_FALSE(parseGs1(QStringLiteral("1726020010LOT")));
}

TEST(Gs1, ExpiryDates) {
    struct Case {
        const char* date;
        std::optional<QDate> expiry;
    };
    const std::vector<Case> cases = {
        {"270200", QDate(2027, 2, 28)}, {"280200", QDate(2028, 2, 29)},
        {"270230", std::nullopt},       {"270015", std::nullopt},
        {"271315", std::nullopt},       {"270131", QDate(2027, 1, 31)},
    };
    for (const auto& c : cases) {
        const auto scan = parseGs1(QStringLiteral("0100012345678905") + QStringLiteral("17") +
                                   QString::fromLatin1(c.date));
        ASSERT_TRUE(scan) << c.date;
        EXPECT_EQ(scan->expiry, c.expiry) << c.date;
    }
}

TEST(Gs1, StepBudgetBoundsTheSearch) {
    // Each try of a batch length costs a step; the end of the text costs
    // none. A budget spent before the serial is tried leaves only the reading
    // that runs the batch to the end, and a smaller one leaves none at all.
    const QString text = QStringLiteral(
        "0100012345678905172612311"
        "0ABC12321XYZ");
    EXPECT_EQ(gs1::parseWithBudget(text, gs1::kStepBudget)->batch, QStringLiteral("ABC123"));
    EXPECT_EQ(gs1::parseWithBudget(text, 8)->batch, QStringLiteral("ABC12321XYZ"));
    EXPECT_FALSE(gs1::parseWithBudget(text, 2));
    // Variable fields full of AI-like digits and no reading: the search stops
    // at its budget.
    QString hard;
    for (int i = 0; i < 12; ++i)
        hard += QStringLiteral("1021710711");
    hard += QStringLiteral("!");
    EXPECT_FALSE(parseGs1(hard));
}

TEST(Gtin, SpellingsInOrder) {
    EXPECT_EQ(gtinSpellings(QStringLiteral(" 0012345678905 ")),
              (QStringList{"0012345678905", "12345678905", "012345678905", "00012345678905"}));
    EXPECT_EQ(gtinSpellings(QStringLiteral("40063813")),
              (QStringList{"40063813", "000040063813", "0000040063813", "00000040063813"}));
    EXPECT_EQ(normaliseGtin(QStringLiteral("0000")), QStringLiteral("0000"));
    EXPECT_EQ(gtinSpellings(QStringLiteral("0000")),
              (QStringList{"0000", "00000000", "000000000000", "0000000000000", "00000000000000"}));
    EXPECT_EQ(barcodeMatchForms(QStringLiteral("012345670")).size(), 5);
    EXPECT_EQ(barcodeMatchForms(QStringLiteral("0AB")), QStringList{"0AB"});
    EXPECT_TRUE(gtinCheckDigitOk(QStringLiteral("4006381333931")));
    EXPECT_FALSE(gtinCheckDigitOk(QStringLiteral("4006381333932")));
    EXPECT_FALSE(gtinCheckDigitOk(QStringLiteral("0123456")));
    // Arabic-Indic digits are not digits of a GTIN.
    EXPECT_FALSE(gtinCheckDigitOk(QStringLiteral("\u0664006381333931")));
}

// A normalised code comes back unchanged, also when blanks stand between its
// leading zeros and the rest.
TEST(Gtin, NormalisingTwiceChangesNothing) {
    const std::pair<const char*, const char*> cases[] = {
        {" 0012345678905 ", "12345678905"},
        {"00 12", "12"},
        {"0 0 5", "5"},
        {"00 12 34", "12 34"},
        {"0000", "0000"},
        {" 0 0 ", "0 0"},
        {"\t012\n", "12"},
        {"AB 01", "AB 01"},
        {"", ""},
    };
    for (const auto& [code, normalised] : cases) {
        const QString once = normaliseGtin(QString::fromUtf8(code));
        EXPECT_EQ(once, QString::fromUtf8(normalised)) << code;
        EXPECT_EQ(normaliseGtin(once), once) << code;
        EXPECT_EQ(gtinSpellings(once), gtinSpellings(normaliseGtin(once))) << code;
    }
}

TEST(Gtin, LinkProblems) {
    const std::vector<std::pair<QString, std::optional<QString>>> cases = {
        {"  ", QStringLiteral("الرمز فارغ")},
        {"01234" + kGs + "5", QStringLiteral("رمز مربّع لم يُقرأ كاملاً")},
        {"]d2010001", QStringLiteral("رمز مربّع لم يُقرأ كاملاً")},
        {"ABCDEFGHIJKLMNOPQRSTU",
         QStringLiteral("الرمز أطول من أي باركود مادة — قراءة غير صحيحة لرمز مربّع")},
        {"ABCDEFGHIJKLMNOPQRST", std::nullopt},
        {"123456789012345", QStringLiteral("رقم أطول من أي باركود مادة")},
        {"4006381333932", QStringLiteral("رقم التحقق في الباركود غير صحيح — قراءة أو كتابة خاطئة")},
        {"4006381333931", std::nullopt},
        {"1234567890", std::nullopt},
    };
    for (const auto& [code, problem] : cases)
        EXPECT_EQ(barcodeLinkProblem(code), problem) << code.toStdString();
}

}  // namespace
}  // namespace velora
