#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "data/printing/argument_error.h"
#include "data/printing/code128.h"

namespace velora {
namespace {

int modules(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

TEST(Code128Test, SymbolValuesAndModuleCounts) {
    EXPECT_EQ(Code128::values(QStringLiteral("A")), (std::vector<int>{104, 33, 34, 106}));
    EXPECT_EQ(modules(Code128::widths(QStringLiteral("A"))), 46);
    // A space is value 0: the check is the start value alone.
    EXPECT_EQ(Code128::values(QStringLiteral(" ")), (std::vector<int>{104, 0, 1, 106}));
    // "AB": 104 + 1·33 + 2·34 = 205, and 205 mod 103 = 102.
    EXPECT_EQ(Code128::values(QStringLiteral("AB")), (std::vector<int>{104, 33, 34, 102, 106}));

    const QString docNo = QStringLiteral("INV-T1-0001234");
    ASSERT_EQ(docNo.size(), 14);
    const auto widths = Code128::widths(docNo);
    EXPECT_EQ(modules(widths), 189);
    EXPECT_EQ(Code128::values(docNo).size(), 17u);
    // Bar first, stop pattern's bar last: an odd number of elements.
    EXPECT_EQ(widths.size() % 2, 1u);
    EXPECT_EQ(std::vector<int>(widths.end() - 7, widths.end()),
              (std::vector<int>{2, 3, 3, 1, 1, 1, 2}));
}

TEST(Code128Test, EveryPatternOfTheTableIsWellFormed) {
    // Each data pattern is 11 modules wide, its bars cover an even number of
    // modules, and no two values share one: a slip in the table breaks one of
    // these.
    std::set<std::vector<int>> seen;
    for (int value = 0; value < 95; ++value) {
        const QString text(QChar(static_cast<char16_t>(32 + value)));
        const auto widths = Code128::widths(text);
        const std::vector<int> data(widths.begin() + 6, widths.begin() + 12);
        EXPECT_EQ(modules(data), 11) << value;
        EXPECT_EQ((data[0] + data[2] + data[4]) % 2, 0) << value;
        EXPECT_TRUE(seen.insert(data).second) << value;
    }
}

TEST(Code128Test, RefusesWhatCodeSetBCannotCarry) {
    struct Case {
        QString text;
        bool encodable;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("ABC-عربي"), false},
        {QStringLiteral("caf\u00e9"), false},
        {QStringLiteral("A\u007f"), false},
        {QStringLiteral("A\tB"), false},
        {QStringLiteral(" "), true},
        {QStringLiteral("~}|{"), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Code128::canEncode(c.text), c.encodable) << c.text.toStdString();
        if (!c.encodable) {
            try {
                Code128::widths(c.text);
                ADD_FAILURE() << "no error for " << c.text.toStdString();
            } catch (const ArgumentError& e) {
                EXPECT_EQ(e.name(), QStringLiteral("data"));
                EXPECT_EQ(e.message(), QStringLiteral("not encodable in Code 128 B"));
            }
            EXPECT_THROW(Code128::values(c.text), ArgumentError);
        }
    }
}

}  // namespace
}  // namespace velora
