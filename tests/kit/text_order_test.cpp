// Mixed text in the right order: an ellipsis at the end of a name in reading
// order, a temperature's figure and degree sign together after the Arabic
// words, the review of changes reading from the old value to the new one,
// a Latin subtitle at the form's start edge and a search caret at the start
// of an empty right-to-left search box.

#include <QApplication>
#include <QGlyphRun>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <algorithm>

#include "domain/catalogue/storage_condition.h"
#include "kit/editor/editor_icon.h"
#include "kit/editor/editor_parts.h"
#include "kit/editor/editor_shell.h"
#include "kit/text/elide_text.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "support/ink_rows.h"

namespace velora::text_order {
namespace {

using testing::inkLayer;

void settle(QWidget& w) {
    for (int i = 0; i < 3; ++i) {
        if (w.layout()) {
            w.layout()->activate();
        }
        QCoreApplication::processEvents();
    }
}

// Where character `index` of a laid-out line is drawn: the middle of its
// glyphs.
qreal charX(const QTextLine& line, int index) {
    QRectF box;
    for (const QGlyphRun& run : line.glyphRuns(index, 1)) {
        box |= run.boundingRect();
    }
    return box.center().x();
}

// `text` laid out on one line in a paragraph of `direction`.
struct LaidOut {
    std::unique_ptr<QTextLayout> layout;
    QTextLine line;
};
LaidOut layOut(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
    LaidOut out;
    out.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    out.line = out.layout->createLine();
    out.line.setLineWidth(10000);
    out.layout->endLayout();
    return out;
}

enum class Side { left, right };

struct ElideCase {
    const char* name;
    QString text;
    Qt::LayoutDirection line;
    Side ellipsis;
};

TEST(ElideInReadingOrder, TheEllipsisEndsTheTextWhateverTheLinesDirection) {
    const QString arabic = QStringLiteral("باراسيتامول أقراص مغلفة للأطفال والكبار");
    const QString latin = QStringLiteral("Paracetamol Extra Strength Caplets");
    const TextStyle style = AppText::sans(14).withWeight(600);
    const QList<ElideCase> cases{
        {"Arabic in a left-to-right line", arabic, Qt::LeftToRight, Side::left},
        {"Arabic in a right-to-left line", arabic, Qt::RightToLeft, Side::left},
        {"Latin in a right-to-left line", latin, Qt::RightToLeft, Side::right},
        {"Latin in a left-to-right line", latin, Qt::LeftToRight, Side::right},
    };
    const auto expectAt = [](const QTextLine& line, int index, Side side) {
        ASSERT_GE(index, 0);
        const qreal x = charX(line, index);
        const qreal width = line.naturalTextWidth();
        if (side == Side::left) {
            EXPECT_LT(x, width * 0.2);
        } else {
            EXPECT_GT(x, width * 0.8);
        }
    };
    for (const ElideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The kit's shaped text, as product names are drawn.
        const ShapedText shaped = ShapedText::shape(
            c.text, style, {.width = 120, .singleLine = true, .direction = c.line});
        ASSERT_TRUE(shaped.isElided());
        const ShapedText::Line& line = shaped.lines().first();
        ASSERT_TRUE(line.layout);
        expectAt(line.layout->lineAt(0), int(line.text.indexOf(QChar(0x2026))), c.ellipsis);
        // The helper for text drawn with QPainter::drawText.
        const QFont font = style.font();
        const QString cut = elideAtEnd(c.text, QFontMetrics(font), 120);
        ASSERT_NE(cut, c.text);
        const LaidOut drawn = layOut(cut, font, c.line);
        expectAt(drawn.line, int(cut.indexOf(QChar(0x2026))), c.ellipsis);
    }
    // A text that fits is left as it is.
    EXPECT_EQ(elideAtEnd(latin, QFontMetrics(style.font()), 2000), latin);
}

TEST(StorageTiles, TheTemperatureReadsAfterItsWordsWithItsDegreeSign) {
    QList<EvChoice> choices;
    for (StorageCondition c : {StorageCondition::room, StorageCondition::cool,
                               StorageCondition::refrigerated, StorageCondition::frozen}) {
        choices.append(
            {QVariant(storage_condition::wire(c)), storage_condition::label(c),
             storage_condition::range(c).replace(QStringLiteral("°م"), QStringLiteral("°"))});
    }
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* grid = new EvChoiceGrid(
        choices, QVariant(), [](const QVariant&) {}, &window);
    window.resize(760, 120);
    grid->resize(760, 120);
    window.show();
    settle(window);
    const QList<HoverButton*> tiles = grid->tiles();
    ASSERT_EQ(tiles.size(), 4);
    for (int i = 0; i < tiles.size(); ++i) {
        auto* sub = tiles[i]->findChild<TextBlock*>(QStringLiteral("evChoiceSub"));
        ASSERT_NE(sub, nullptr);
        const QString& range = choices[i].sub;
        SCOPED_TRACE(range.toStdString());
        const bool words = range.contains(QStringLiteral("أقل"));
        // Words in the sans face, right to left; figures alone in the figure
        // face, left to right.
        EXPECT_EQ(sub->isLtr(), !words);
        EXPECT_EQ(sub->style().families,
                  words ? AppText::sans(11.5).families : AppText::mono(11.5).families);
        const LaidOut drawn = layOut(sub->text(), sub->style().font(),
                                     sub->isLtr() ? Qt::LeftToRight : Qt::RightToLeft);
        const QString& shown = sub->text();
        const int degree = int(shown.indexOf(QChar(0x00B0)));
        const auto firstFigure =
            std::find_if(shown.begin(), shown.end(), [](QChar ch) { return ch.isDigit(); });
        ASSERT_GE(degree, 0);
        ASSERT_NE(firstFigure, shown.end());
        // The degree sign stands right after the figures ("25°", "2–8°")...
        const qreal figureX = charX(drawn.line, int(firstFigure - shown.begin()));
        EXPECT_GT(charX(drawn.line, degree), figureX);
        // ...and the figures after the words, to their left.
        if (words) {
            EXPECT_LT(charX(drawn.line, degree), charX(drawn.line, 0));
        }
    }
}

// The columns of `image` holding ink, and the spread of inked rows in the
// first and last of them.
struct Tip {
    int left = -1;
    int right = -1;
    int leftSpread = 0;
    int rightSpread = 0;
};
Tip tipOf(const QImage& image) {
    const auto spread = [&](int x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 128) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        return top < 0 ? -1 : bottom - top;
    };
    Tip tip;
    for (int x = 0; x < image.width(); ++x) {
        if (spread(x) >= 0) {
            tip.left = tip.left < 0 ? x : tip.left;
            tip.right = x;
        }
    }
    if (tip.left >= 0) {
        tip.leftSpread = spread(tip.left);
        tip.rightSpread = spread(tip.right);
    }
    return tip;
}

TEST(ReviewOfChanges, ReadsFromTheStruckOldValueToTheNewOne) {
    {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(evDiff({{QStringLiteral("سعر البيع"), QStringLiteral("3,000 د.ع"),
                                   QStringLiteral("3,250 د.ع")}}));
        window.resize(460, 120);
        window.show();
        settle(window);
        auto* before = window.findChild<TextBlock*>(QStringLiteral("evDiffBefore"));
        auto* after = window.findChild<TextBlock*>(QStringLiteral("evDiffAfter"));
        EvIcon* arrow = nullptr;
        for (QWidget* w : window.findChildren<QWidget*>()) {
            arrow = arrow ? arrow : dynamic_cast<EvIcon*>(w);
        }
        ASSERT_TRUE(before && after && arrow);
        const auto x = [&](QWidget* w) { return w->mapTo(&window, QPoint()).x(); };
        // In reading order, from the right: old value, arrow, new value.
        EXPECT_GT(x(before), x(arrow));
        EXPECT_GT(x(arrow), x(after));
        // The arrow's tip (its narrowest end) faces the new value.
        const Tip tip = tipOf(inkLayer(*arrow));
        ASSERT_GE(tip.left, 0);
        EXPECT_LT(tip.leftSpread, tip.rightSpread);

        // The old value is struck through: one row of its ink runs across
        // the whole value, which no row of the bare figures and letters does.
        EXPECT_TRUE(before->style().struckThrough);
        EXPECT_FALSE(after->style().struckThrough);
        const QImage ink = inkLayer(*before);
        const Tip extent = tipOf(ink);
        ASSERT_GE(extent.left, 0);
        int longest = 0;
        for (int y = 0; y < ink.height(); ++y) {
            int run = 0;
            for (int px = extent.left; px <= extent.right; ++px) {
                run = qAlpha(ink.pixel(px, y)) > 128 ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        EXPECT_GE(longest, (extent.right - extent.left + 1) * 9 / 10);
    }
}

TEST(EditorFrame, ALatinSubtitleStandsAtTheStartEdgeUnderTheTitle) {
    for (const QSize size : {QSize(1366, 768), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* shell = new EvShell([] {}, [](int) {}, &window);
        shell->tabs()->setTabs({{.label = QStringLiteral("الأساسي")}}, 0);
        shell->setTitles(QStringLiteral("تعديل المادة"), QStringLiteral("Panadol 500mg"), true);
        window.resize(size);
        shell->resize(size);
        window.show();
        settle(window);
        auto* title = shell->findChild<TextBlock*>(QStringLiteral("evTitle"));
        auto* subtitle = shell->findChild<TextBlock*>(QStringLiteral("evSubtitle"));
        ASSERT_TRUE(title && subtitle);
        EXPECT_TRUE(subtitle->isLtr());
        // Both lines end at the same right edge (the start in right to
        // left): the subtitle's ink reaches it, as the title's does.
        const auto inkRight = [&](TextBlock* block) {
            return block->mapTo(&window, QPoint()).x() + tipOf(inkLayer(*block)).right;
        };
        EXPECT_NEAR(inkRight(subtitle), inkRight(title), 4);
    }
}

TEST(PickerSearch, TheCaretStartsAtTheStartEdgeAndFollowsWhatIsTyped) {
    QWidget window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(&window);
    auto* list = new EvPickerList({{QVariant(1), QStringLiteral("مسكنات"), QString()},
                                   {QVariant(2), QStringLiteral("Vitamins"), QString()}},
                                  QVariant(), [](const QVariant&) {});
    column->addWidget(list);
    window.resize(420, 400);
    window.show();
    settle(window);
    auto* search = list->findChild<QLineEdit*>(QStringLiteral("evPickerSearch"));
    ASSERT_NE(search, nullptr);
    search->setFocus();
    settle(window);
    // Where the caret is drawn: the line edit places its text when it paints.
    const auto caretX = [&] {
        search->grab();
        return search->inputMethodQuery(Qt::ImCursorRectangle).toRectF().center().x();
    };
    // Empty: at the right, where the hint stands.
    EXPECT_GT(caretX(), search->width() * 0.8);
    // A Latin word runs from the left; an Arabic one from the right.
    QTest::keyClicks(search, QStringLiteral("Vit"));
    EXPECT_LT(caretX(), search->width() * 0.5);
    search->clear();
    EXPECT_GT(caretX(), search->width() * 0.8);
    search->insert(QStringLiteral("مس"));
    EXPECT_GT(caretX(), search->width() * 0.5);
}

}  // namespace
}  // namespace velora::text_order
