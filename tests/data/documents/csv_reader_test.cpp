/*
 * Checks how CSV bytes become rows of cells, covering quoting, line ends, the choice of delimiter,
 * decoding and size limits. The tests hand bytes straight to CsvReader::rows and compare the
 * result with nested lists, in which a missing cell differs from an empty one. A refusal arrives
 * as a CsvReadFailure, which failureOf reduces to its message and its size flag. The last test
 * feeds in randomly damaged bytes and accepts either rows or the one decoding failure.
 */
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <random>

#include "data/documents/csv_reader.h"
#include "support/print_to.h"

namespace velora {
namespace csv_reader_test {
namespace {

// t("") is a cell that is present but empty, which a quoted "" gives. Nothing at all between two
// delimiters gives none instead.
TextCell t(const char* text) {
    return QString::fromUtf8(text);
}
const TextCell none = std::nullopt;

// Returns an empty string when the read succeeds, and then leaves tooLarge untouched. Callers
// therefore preset the flag to the opposite of what they expect.
QString failureOf(const QByteArray& bytes, bool* tooLarge = nullptr) {
    try {
        CsvReader::rows(bytes);
    } catch (const CsvReadFailure& f) {
        if (tooLarge) {
            *tooLarge = f.tooLarge();
        }
        return f.message();
    }
    return {};
}

// Works on 16-bit units, so a character such as the emoji goes out as its two surrogates. U+0627
// becomes 27 06 in little endian and 06 27 in big endian.
QByteArray utf16(const QString& text, bool littleEndian) {
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        out.append(littleEndian ? lo : hi);
        out.append(littleEndian ? hi : lo);
    }
    return out;
}

TEST(CsvReader, SplitsCellsByTheUsualQuotingRules) {
    // A blank line is a row without cells, while a final line end adds no row. A quote inside an
    // unquoted cell is plain text, text after a closing quote joins the cell, and an unclosed
    // quote runs to the end of the input.
    const struct {
        QByteArray text;
        TextRows rows;
    } cases[] = {
        {"a,,\"\",b", {{t("a"), none, t(""), t("b")}}},
        {"a,b\n\nc,d", {{t("a"), t("b")}, {}, {t("c"), t("d")}}},
        {"a,b\r\nc\rd\ne", {{t("a"), t("b")}, {t("c")}, {t("d")}, {t("e")}}},
        {"a,b\n", {{t("a"), t("b")}}},
        {"\"line\none\",x\ny", {{t("line\none"), t("x")}, {t("y")}}},
        {"\"say \"\"hi\"\"\",2", {{t("say \"hi\""), t("2")}}},
        {"x\"y\",\"b\"c", {{t("x\"y\""), t("bc")}}},
        {"a, b ,", {{t("a"), t(" b "), none}}},
        {"\"open,\nto the end", {{t("open,\nto the end")}}},
        {"\"\"", {{t("")}}},
        {",", {{none, none}}},
        {"", {}},
        {"\n\n", {{}, {}}},
        {"\xD8\xA7\xD9\x84\xD8\xA7\xD8\xB3\xD9\x85,1", {{t("الاسم"), t("1")}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvReader::rows(c.text), c.rows) << c.text.toStdString();
    }
}

TEST(CsvReader, TakesTheDelimiterOfTheFirstLine) {
    // The most frequent delimiter outside quotes wins: two semicolons beat one comma in the first
    // case. On a tie, comma goes before semicolon and semicolon before tab. A first line with none
    // means comma, even if later lines hold semicolons.
    const struct {
        QByteArray text;
        TextRows rows;
    } cases[] = {
        {"a;b;c,d\n1;2;3,4", {{t("a"), t("b"), t("c,d")}, {t("1"), t("2"), t("3,4")}}},
        {"a;b,c", {{t("a;b"), t("c")}}},
        {"a\tb\tc", {{t("a"), t("b"), t("c")}}},
        {"a\tb;c", {{t("a\tb"), t("c")}}},
        {"\"x;y;z\",b\n", {{t("x;y;z"), t("b")}}},
        {"one\na;b;c", {{t("one")}, {t("a;b;c")}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CsvReader::rows(c.text), c.rows) << c.text.toStdString();
    }
}

TEST(CsvReader, DecodesByTheByteOrderMark) {
    const QString text = QString::fromUtf8("الاسم التجاري,سعر\nباراسيتامول 😀,1500");
    const TextRows expected = {{t("الاسم التجاري"), t("سعر")}, {t("باراسيتامول 😀"), t("1500")}};
    EXPECT_EQ(CsvReader::rows(text.toUtf8()), expected);
    EXPECT_EQ(CsvReader::rows("\xEF\xBB\xBF" + text.toUtf8()), expected);
    EXPECT_EQ(CsvReader::rows(utf16(text, true)), expected);
    EXPECT_EQ(CsvReader::rows(utf16(text, false)), expected);
    // A last odd byte is dropped; a lone surrogate is kept.
    EXPECT_EQ(CsvReader::rows(utf16(text, true) + "\x41"), expected);
    // The length is given because the bytes contain zeros, which would otherwise end the string
    // early.
    EXPECT_EQ(CsvReader::rows(QByteArray("\xFF\xFE\x00\xD8,\x00", 6)),
              TextRows({{QString(QChar(0xD800)), none}}));
    // Only the first mark is skipped.
    EXPECT_EQ(CsvReader::rows(QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF") + "a"),
              TextRows({{QString(QChar(0xFEFF)) + "a"}}));
    // A replacement character written in the file is text like any other.
    EXPECT_EQ(CsvReader::rows("a\xEF\xBF\xBD,b"),
              TextRows({TextRow{QString::fromUtf8("a\xEF\xBF\xBD"), QStringLiteral("b")}}));

    QStringEncoder cp1256("windows-1256");
    QByteArray arabic = "\xC7\xE1\xC7\xD3\xE3,1500";
    // Not every Qt build has this codec, so the literal bytes stand in when it is absent. Either
    // way the result is not valid UTF-8.
    if (cp1256.isValid()) {
        arabic = cp1256.encode(QString::fromUtf8("الاسم,1500"));
    }
    const QByteArray malformed[] = {
        arabic,
        "\xC0\xAF",          // overlong
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // past U+10FFFF
        "ok,\xD8",           // cut off at the end
        "a\x80z",            // a lone continuation byte
    };
    for (const QByteArray& bytes : malformed) {
        bool large = true;
        EXPECT_EQ(failureOf(bytes, &large), "not utf-8") << bytes.toHex().toStdString();
        EXPECT_FALSE(large);
    }
}

TEST(CsvReader, RefusesMoreRowsOrCellsThanAListHolds) {
    bool large = false;
    EXPECT_EQ(failureOf(QByteArray(5'000'000, ','), &large), "too many cells");
    EXPECT_TRUE(large);
    large = false;
    // Each line end closes one row, so this makes two million rows, while the commas above make a
    // single row of 5,000,001 cells.
    EXPECT_EQ(failureOf(QByteArray(2'000'000, '\n'), &large), "too many rows");
    EXPECT_TRUE(large);
    // Up to the limit is read.
    EXPECT_EQ(CsvReader::rows(QByteArray(CsvReader::kMaxRows, '\n')).size(), CsvReader::kMaxRows);
}

TEST(CsvReader, SurvivesDamagedFiles) {
    const QByteArray seed =
        "\xEF\xBB\xBF\"الاسم التجاري\";الباركود;سعر\r\n\"a;\"\"b\"\"\";111 "
        "222;1500\r\n;;\n\"x\ny\"";
    // The raw output of mt19937 is fixed by the standard, so the same damage comes back on every
    // platform.
    std::mt19937 random(17);
    for (int i = 0; i < 300; ++i) {
        QByteArray bytes = seed;
        for (int k = 0; k < 4; ++k) {
            const auto at = static_cast<qsizetype>(random() % static_cast<unsigned>(bytes.size()));
            // The literal holds exactly eight bytes, so the index never reaches its terminating
            // zero. Bytes are replaced, never added, so the input stays far below the size limits
            // and only the decoding failure is acceptable.
            bytes[at] = "\"\r\n;,\t\xFF\xFE"[random() % 8];
        }
        try {
            CsvReader::rows(bytes);
        } catch (const CsvReadFailure& f) {
            EXPECT_EQ(f.message(), "not utf-8");
        }
    }
}

}  // namespace
}  // namespace csv_reader_test
}  // namespace velora
