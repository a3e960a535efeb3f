// Figures and dates inside Arabic lines: the sign in front of the digits in
// reading order, the run isolated left to right, the tone from the sign, the
// currency and any other Arabic of a monospaced figure in the sans face, dates
// that keep their order, and text fields (one line or several) in the
// interface's paragraph direction.

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QGlyphRun>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "domain/common/bidi_text.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/text/figure_text.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_fonts.h"
#include "kit/theme/app_text.h"
#include "support/ink_rows.h"

namespace velora {
namespace {

const QString kLri(QChar(0x2066));
const QString kPdi(QChar(0x2069));
const QString kMinus(QChar(0x2212));

// Where the glyph of character `index` of the shaped line is drawn (its
// origin), in the line's own coordinates. A caret position would not do: at
// the edge of a run of the other direction it stands on either side.
qreal xOf(const ShapedText& shaped, int index) {
    const QTextLine line = shaped.lines().first().layout->lineAt(0);
    qreal x = 1e9;
    for (const QGlyphRun& run : line.glyphRuns(index, 1)) {
        for (const QPointF& at : run.positions()) {
            x = std::min(x, at.x());
        }
    }
    EXPECT_LT(x, 1e9) << "no glyph for character " << index;
    return x;
}

// The visual x of `needle`'s first character and of its last.
struct Span {
    qreal first;
    qreal last;
};
Span spanOf(const ShapedText& shaped, const QString& needle) {
    const QString& text = shaped.lines().first().text;
    const int at = static_cast<int>(text.indexOf(needle));
    EXPECT_GE(at, 0) << needle.toStdString();
    return {xOf(shaped, at), xOf(shaped, at + static_cast<int>(needle.size()) - 1)};
}

TEST(FigureText, SignsIsolationAndTheCurrency) {
    const struct {
        std::int64_t amount;
        FigureOptions options;
        QString text;
    } cases[] = {
        {0, {}, kLri + QStringLiteral("0") + kPdi},
        {15000, {}, kLri + QStringLiteral("15,000") + kPdi},
        {-15000, {}, kLri + kMinus + QStringLiteral("15,000") + kPdi},
        {2500, {.plus = true}, kLri + QStringLiteral("+2,500") + kPdi},
        // Zero takes no sign, even when gains do.
        {0, {.plus = true}, kLri + QStringLiteral("0") + kPdi},
        {0, {.plus = true, .plusAtZero = true}, kLri + QStringLiteral("+0") + kPdi},
        {-3, {.plus = true, .plusAtZero = true}, kLri + kMinus + QStringLiteral("3") + kPdi},
        // The symbol stands outside the isolate, after one blank.
        {10750,
         {.currency = true},
         kLri + QStringLiteral("10,750") + kPdi + QStringLiteral(" د.ع")},
        {-5,
         {.plus = true, .currency = true},
         kLri + kMinus + QStringLiteral("5") + kPdi + QStringLiteral(" د.ع")},
        // The most negative amount keeps all its digits.
        {std::numeric_limits<std::int64_t>::min(),
         {},
         kLri + kMinus + QStringLiteral("9,223,372,036,854,775,808") + kPdi},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(figureText(c.amount, c.options), c.text) << c.amount;
        EXPECT_EQ(figureOf(c.amount, c.options).text, c.text) << c.amount;
    }
}

TEST(FigureText, TheToneFollowsTheSignOnlyWhenAsked) {
    const struct {
        std::int64_t amount;
        FigureOptions options;
        Tone tone;
    } cases[] = {
        {-15000, {.signedTone = true}, Tone::danger},
        {15000, {.signedTone = true}, Tone::ok},
        {0, {.signedTone = true}, Tone::plain},
        {0, {.signedTone = true, .tone = Tone::muted}, Tone::muted},
        // Without a signed tone a loss keeps the caller's tone.
        {-15000, {.tone = Tone::accent}, Tone::accent},
        {-15000, {}, Tone::plain},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(figureOf(c.amount, c.options).tone, c.tone) << c.amount;
    }
    EXPECT_EQ(signTone(-1), Tone::danger);
    EXPECT_EQ(signTone(1), Tone::ok);
    EXPECT_EQ(signTone(0, Tone::muted), Tone::muted);
}

TEST(FigureText, TheSignStandsBeforeTheDigitsInAnArabicLine) {
    const TextStyle styles[] = {AppText::sans(14), AppText::mono(14)};
    for (const TextStyle& style : styles) {
        // Written with the primitive, and as a screen wrote it by hand with a
        // hyphen: the kit's text sets both the same way.
        const QString lines[] = {QStringLiteral("ربح ") + figureText(-15000),
                                 QStringLiteral("ربح -15,000"),
                                 QStringLiteral("الفرق (-15,000) اليوم")};
        for (const QString& text : lines) {
            SCOPED_TRACE(text.toStdString());
            const ShapedText shaped = ShapedText::shape(text, style);
            const QString& shown = shaped.lines().first().text;
            EXPECT_TRUE(shown.contains(kLri + kMinus + QStringLiteral("15,000") + kPdi));
            const Span minus = spanOf(shaped, QString(kMinus));
            const Span digits = spanOf(shaped, QStringLiteral("15,000"));
            const Span word = spanOf(shaped, text.left(3));
            // Left to right inside the run: the minus at the left of the
            // first digit, the digits read from the left.
            EXPECT_LT(minus.first, digits.first);
            EXPECT_LT(digits.first, digits.last);
            // The Arabic word before it stands at its right.
            EXPECT_GT(word.first, digits.last);
        }
    }
}

TEST(FigureText, HyphensInsideCodesAndDatesStayHyphens) {
    const QString texts[] = {QStringLiteral("SH-1"), QStringLiteral("2026-03-10"),
                             QStringLiteral("INV-2026-0012"), QStringLiteral("1 - 5")};
    for (const QString& text : texts) {
        EXPECT_EQ(ShapedText::shape(text, AppText::mono(13)).lines().first().text, text)
            << text.toStdString();
    }
}

// The glyphs of `text` in a monospaced style that the monospaced face draws.
int monoGlyphs(const QString& text) {
    const ShapedText shaped = ShapedText::shape(text, AppText::mono(14));
    const QString mono = app_fonts::monoFamilies().first();
    int count = 0;
    for (const QGlyphRun& run : shaped.lines().first().layout->glyphRuns()) {
        if (run.rawFont().familyName().startsWith(mono.left(9))) {
            count += static_cast<int>(run.glyphIndexes().size());
        }
    }
    return count;
}

TEST(FigureText, TheMonospacedFaceDrawsTheFiguresAlone) {
    const struct {
        QString text;
        int mono;
    } cases[] = {
        // The digits and their comma; the blank and "د.ع" (its dot too) are sans.
        {QStringLiteral("10,750 د.ع"), 6},
        {figureText(10750, {.currency = true}), 6},
        {QStringLiteral("09:00 ص"), 5},
        {QStringLiteral("آجل 30 يوم"), 2},
        // A Latin code keeps the monospaced face whole.
        {QStringLiteral("INV-12"), 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(monoGlyphs(c.text), c.mono) << c.text.toStdString();
    }
}

TEST(FigureText, ArabicBesideAFigureStandsOnItsSideOfTheLine) {
    // A right-to-left line reads from the right: Arabic after a figure stands
    // at its left, Arabic before it at its right, in the sans face and in the
    // monospaced one (whose Arabic the sans face draws).
    const struct {
        QString text;
        QString figure;
        QString before;
        QString after;
    } cases[] = {
        {figureText(10000, {.currency = true}),
         QStringLiteral("10,000"),
         {},
         QStringLiteral("د.ع")},
        {figureText(-5, {.currency = true}),
         kMinus + QStringLiteral("5"),
         {},
         QStringLiteral("د.ع")},
        {QStringLiteral("09:00 ص"), QStringLiteral("09:00"), {}, QStringLiteral("ص")},
        {QStringLiteral("آجل 30 يوم"), QStringLiteral("30"), QStringLiteral("آجل"),
         QStringLiteral("يوم")},
    };
    for (const TextStyle& style :
         {AppText::sans(13.5).withWeight(800), AppText::mono(13.5).withWeight(800)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            const ShapedText shaped = ShapedText::shape(c.text, style);
            const Span figure = spanOf(shaped, c.figure);
            const qreal figureLeft = std::min(figure.first, figure.last);
            const qreal figureRight = std::max(figure.first, figure.last);
            if (!c.after.isEmpty()) {
                const Span after = spanOf(shaped, c.after);
                EXPECT_LT(std::max(after.first, after.last), figureLeft);
            }
            if (!c.before.isEmpty()) {
                const Span before = spanOf(shaped, c.before);
                EXPECT_GT(std::min(before.first, before.last), figureRight);
            }
        }
    }
}

// The columns of `image` with ink in rows [top, bottom].
std::pair<int, int> inkColumns(const QImage& image, int top, int bottom) {
    int left = image.width();
    int right = -1;
    for (int y = std::max(top, 0); y <= std::min(bottom, image.height() - 1); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 96) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    return {left, right};
}

// The rows of `image` with ink.
std::pair<int, int> inkRows(const QImage& image) {
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 96) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return {top, bottom};
}

TEST(FigureText, AMoneyRowDrawsItsSuffixAtTheLeftOfTheFigure) {
    // A dialog's money row as a sheet builds it: created alone, then put in
    // a right-to-left block.
    ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    for (const bool ltrApp : {false, true}) {
        SCOPED_TRACE(ltrApp ? "put in a right-to-left block of a left-to-right application"
                            : "in a right-to-left application");
        if (ltrApp) {
            QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        }
        QWidget block;
        block.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&block);
        ModalKeyValueOptions options;
        options.last = true;
        options.mono = true;
        auto* row = new ModalKeyValue(QStringLiteral("قيمة الإرجاع"),
                                      figureText(10000, {.currency = true}), options);
        column->addWidget(row);
        block.resize(360, block.sizeHint().height());
        block.show();
        QCoreApplication::processEvents();
        TextBlock* value = row->valueText();
        // The digits alone, drawn where the row draws them, give the rows
        // only they reach: the top of the figures, above the short Arabic
        // letters, and its foot, above the tail of "ع".
        const QString whole = value->text();
        value->setText(figureText(10000));
        const auto [digitsTop, digitsBottom] = inkRows(testing::inkLayer(*value));
        value->setText(whole);
        const QImage ink = testing::inkLayer(*value);
        const auto tall = inkColumns(ink, digitsTop, digitsTop + 2);
        const auto deep = inkColumns(ink, digitsBottom + 2, ink.height());
        ASSERT_GE(tall.second, 0) << "the figure's ink";
        ASSERT_GE(deep.second, 0) << "the suffix's ink below the figures";
        EXPECT_LT(deep.second, tall.first) << "the suffix stands at the left of the figure";
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }
}

TEST(FigureText, AMonospacedFigureAndItsSuffixFitTheRoomTheyMeasure) {
    // The sans "د.ع" is narrower than the monospaced font's own fallback for
    // it: at its natural width the one-line total is drawn whole, not cut.
    const TextStyle style = AppText::mono(24).withWeight(800);
    for (const QString& text : {QStringLiteral("3,750 د.ع"), QStringLiteral("50 د.ع"),
                                figureText(-1250000, {.currency = true})}) {
        const qreal natural = ShapedText::naturalWidth(text, style);
        ShapedTextOptions options;
        options.width = natural;
        options.singleLine = true;
        options.direction = Qt::LeftToRight;
        const ShapedText shaped = ShapedText::shape(text, style, options);
        EXPECT_FALSE(shaped.isElided()) << text.toStdString();
        ASSERT_EQ(shaped.lines().size(), 1);
        // The figure's own isolates may be added; its suffix is drawn whole.
        EXPECT_TRUE(shaped.lines().front().text.endsWith(QStringLiteral(" د.ع")))
            << shaped.lines().front().text.toStdString();
    }
}

TEST(FigureText, DatesReadInTheirOwnOrderInsideArabic) {
    EXPECT_EQ(businessDateText(QDate(2026, 3, 10)), kLri + QStringLiteral("2026-03-10") + kPdi);
    EXPECT_EQ(businessDateText(QStringLiteral("2026-03-10")),
              kLri + QStringLiteral("2026-03-10") + kPdi);
    EXPECT_EQ(expiryMonthText(QDate(2026, 3, 1)), kLri + QStringLiteral("03/2026") + kPdi);
    EXPECT_EQ(businessDateText(QDate()), QString());
    // A run with nothing strong in it is isolated left to right, also when
    // the caller asked for the first strong direction.
    EXPECT_EQ(isolate(QStringLiteral("2026-03-10")), kLri + QStringLiteral("2026-03-10") + kPdi);
    EXPECT_EQ(isolate(QStringLiteral("Lina")).front(), QChar(0x2068));

    const QString lines[] = {
        QStringLiteral("تم إغلاق يوم العمل (") + isolate(QStringLiteral("2026-03-10")) +
            QStringLiteral(") — لا يمكن ترحيل مردود فيه."),
        QStringLiteral("فُتح في ") + businessDateText(QStringLiteral("2026-03-10")) +
            QStringLiteral(" على T2 الساعة ") + ltrRun(QStringLiteral("09:05")),
        QStringLiteral("ينتهي ") + expiryMonthText(QDate(2026, 3, 1)) +
            QStringLiteral(" · Panadol 500"),
    };
    for (const QString& text : lines) {
        for (const TextStyle& style : {AppText::sans(13), AppText::mono(13)}) {
            SCOPED_TRACE(text.toStdString());
            const ShapedText shaped = ShapedText::shape(text, style);
            const QString& shown = shaped.lines().first().text;
            const bool month = shown.contains(QStringLiteral("03/2026"));
            const Span year = spanOf(shaped, QStringLiteral("2026"));
            const Span first =
                spanOf(shaped, month ? QStringLiteral("03/") : QStringLiteral("2026-"));
            const Span last =
                spanOf(shaped, month ? QStringLiteral("2026") : QStringLiteral("-10"));
            // The date reads from the left: its first part at the left.
            EXPECT_LT(first.first, last.last);
            EXPECT_LE(year.first, year.last);
            // And the Arabic that opens the line stands at its right.
            EXPECT_GT(spanOf(shaped, text.left(2)).first, last.last);
        }
    }
}

class MultiLineField : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        area.resize(320, area.sizeHint().height());
        area.show();
        QCoreApplication::processEvents();
    }
    QPlainTextEdit* edit() { return area.edit(); }
    // The left and right edges of the text's first line, in the document.
    std::pair<qreal, qreal> lineEdges() {
        const QTextBlock block = edit()->document()->firstBlock();
        const QRectF at = edit()->document()->documentLayout()->blockBoundingRect(block);
        const QRectF line = block.layout()->lineAt(0).naturalTextRect();
        return {at.left() + line.left(), at.left() + line.right()};
    }
    ModalTextArea area{QStringLiteral("ملاحظة")};
};

TEST_F(MultiLineField, StandsAtTheRightAndReadsWhatIsTyped) {
    const int width = edit()->viewport()->width();
    // Empty: the caret at the right.
    EXPECT_GT(edit()->cursorRect().center().x(), width * 3 / 4);

    const struct {
        QString text;
        Qt::LayoutDirection reads;
    } cases[] = {
        {QStringLiteral("يُحفظ بعيداً عن الضوء 2 علبة"), Qt::RightToLeft},
        {QStringLiteral("ملاحظة: call 0770 at 9."), Qt::RightToLeft},
        // A Latin value reads left to right and keeps the field's right edge.
        {QStringLiteral("Keep cold, 2-8 C."), Qt::LeftToRight},
        {QStringLiteral("0770 123 4567"), Qt::LeftToRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        area.setText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit()->document()->firstBlock().textDirection(), c.reads);
        const auto [left, right] = lineEdges();
        EXPECT_GT(right, width - 40);
        EXPECT_GT(left, 40) << "a short line leaves the left side empty";
    }
    // The interface's direction set again keeps the field as it is.
    area.setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    area.setText(QStringLiteral("Keep cold."));
    QCoreApplication::processEvents();
    EXPECT_GT(lineEdges().second, width - 40);
}

// A one-line field of a right-to-left dialog reads what is typed in its own
// direction and keeps it at the field's right edge, where the caret of the
// empty field stands; a field made left to right (a code, a figure) stays at
// the left.
TEST(SingleLineField, StandsAtTheRightAndReadsWhatIsTyped) {
    ASSERT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    ModalTextField::Options options;
    options.hint = QStringLiteral("الاسم");
    ModalTextField field(options);
    field.resize(320, field.sizeHint().height());
    field.show();
    QCoreApplication::processEvents();
    QLineEdit* edit = field.edit();
    const int width = edit->width();
    // The caret's x at character `at`.
    const auto caretAt = [edit](int at) {
        edit->setCursorPosition(at);
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    EXPECT_GT(caretAt(0), width * 3 / 4) << "empty: the caret at the right";

    const struct {
        QString text;
        Qt::LayoutDirection reads;
    } cases[] = {
        {QStringLiteral("باراسيتامول 500 ملغ"), Qt::RightToLeft},
        {QStringLiteral("شراب Panadol للأطفال"), Qt::RightToLeft},
        // A Latin value reads left to right and keeps the field's right edge.
        {QStringLiteral("Panadol Extra"), Qt::LeftToRight},
        {QStringLiteral("500 mg"), Qt::LeftToRight},
        {QStringLiteral("Panadol باراسيتامول"), Qt::LeftToRight},
        // Figures alone read left to right.
        {QStringLiteral("0770 123 4567"), Qt::LeftToRight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        edit->setText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(edit->layoutDirection(), c.reads);
        // The caret before the first character stands at the start edge of
        // the text's own direction: its left end reading left to right, its
        // right end reading right to left.
        int left = width;
        int right = 0;
        for (int at = 0; at <= int(c.text.size()); ++at) {
            left = std::min(left, caretAt(at));
            right = std::max(right, caretAt(at));
        }
        EXPECT_EQ(caretAt(0), c.reads == Qt::LeftToRight ? left : right);
        EXPECT_GT(right, width - 16) << "at the field's right edge";
        EXPECT_GT(left, 40) << "a short value leaves the left side empty";
    }
    // Cleared, the caret goes back to the right.
    edit->clear();
    QCoreApplication::processEvents();
    EXPECT_GT(caretAt(0), width * 3 / 4);

    // A field made left to right keeps Arabic at the left too.
    ModalTextField::Options ltr;
    ltr.ltr = true;
    ModalTextField code(ltr);
    code.resize(320, code.sizeHint().height());
    code.show();
    code.edit()->setText(QStringLiteral("AB-12"));
    QCoreApplication::processEvents();
    EXPECT_EQ(code.edit()->layoutDirection(), Qt::LeftToRight);
    code.edit()->setCursorPosition(0);
    EXPECT_LT(code.edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(), 16);
}

}  // namespace
}  // namespace velora
