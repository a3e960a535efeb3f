// The text-drawing parts outside the dialogs: a box that is shorter than its
// text's ink cuts marks off (the dots of a final "ة", a fatha, a shadda), and a
// block laid out for fewer lines than it draws loses its last line. Each part
// is drawn with its text and without it; the difference is the text's ink,
// which must keep off the box's first and last rows and run in as many bands
// as the part computed lines.

#include <QApplication>
#include <QLayout>
#include <QPainter>

#include <gtest/gtest.h>

#include "kit/auth/auth_gate_card.h"
#include "kit/editor/editor_palette.h"
#include "kit/editor/editor_parts.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_pill.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_align.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"
#include "support/ink_rows.h"

namespace velora {
namespace {

using testing::inkBetween;
using testing::inkLayer;
using testing::inkLines;
using testing::inkOnEdgeRows;

void settle(QWidget& w) {
    for (int i = 0; i < 3; ++i) {
        if (w.layout()) {
            w.layout()->activate();
        }
        QCoreApplication::processEvents();
    }
}

// From the first inked row to the last.
int inkExtent(const QImage& layer) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < layer.height(); ++y) {
        if (testing::rowInked(layer, y, layer.rect())) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

// The rows a text's ink takes when drawn with room to spare.
int inkHeightOf(const QString& text, const TextStyle& style) {
    const ShapedText shaped = ShapedText::shape(text, style, {.singleLine = true});
    QImage image(QSize(int(shaped.width()) + 40, int(shaped.height()) + 40),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    shaped.draw(p, QRectF(20, 20, shaped.width(), shaped.height()), Qt::AlignLeading);
    p.end();
    return inkExtent(image);
}

class TextInk : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { DisplayScale::setPercent(GetParam()); }
    void TearDown() override { DisplayScale::setPercent(100); }
};

TEST_P(TextInk, ASwitchRowDrawsItsTitleAndNoteWhole) {
    // "ة" with its dots, a fatha: the marks the old box cut.
    const QString title = QStringLiteral("مادة مراقَبة · يحتاج وصفة طبية");
    const QString note = QStringLiteral("يُسجَّل صرفها في سجل المواد المراقَبة");
    EvToggle with(title, note, true, [](bool) {});
    EvToggle without(QString(), QString(), true, [](bool) {});
    with.setLayoutDirection(Qt::RightToLeft);
    without.setLayoutDirection(Qt::RightToLeft);
    for (EvToggle* t : {&with, &without}) {
        t->resize(dpi(380), with.sizeHint().height());
    }
    const QImage ink = inkBetween(inkLayer(with), inkLayer(without));
    EXPECT_FALSE(inkOnEdgeRows(ink));
    ASSERT_EQ(inkLines(ink), 2);
    // Both lines whole: as tall as their own ink drawn with room to spare.
    EXPECT_GE(inkExtent(ink), inkHeightOf(title, ev::text(ev::ink, 14, 700)) +
                                  inkHeightOf(note, ev::text(ev::muted, 12)));
}

TEST_P(TextInk, AGateCardShowsEveryLineOfItsText) {
    GateCard card({.title = QStringLiteral("لا يمكن الدخول الآن"),
                   .text = QStringLiteral("هذا الجهاز غير مسجل لدى الصيدلية بعد. اطلب من المالك "
                                          "أن يضيفه من الإعدادات ثم أعد المحاولة، وبعدها "
                                          "يمكنك الدخول.")});
    card.setLayoutDirection(Qt::RightToLeft);
    card.setAvailableWidth(dpi(900));
    card.show();
    settle(card);
    card.adjustSize();
    settle(card);
    auto* text = card.findChild<TextBlock*>(QStringLiteral("gateCardText"));
    ASSERT_NE(text, nullptr);
    const int lines = text->lineCountFor(text->width());
    ASSERT_GE(lines, 2);
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    const QImage layer = inkLayer(*text);
    EXPECT_FALSE(inkOnEdgeRows(layer));
    EXPECT_EQ(inkLines(layer), lines);
}

TEST_P(TextInk, APillStopsAtItsLinesWithAnEllipsis) {
    const QString label = QStringLiteral(
        "بانتظار موافقة المالك على تعديل السعر قبل نهاية اليوم الحالي وإرسال الطلب إلى المورد "
        "الذي يوزع الصنف في المحافظة");
    for (const int maxLines : {1, 3}) {
        SCOPED_TRACE(maxLines);
        PagePill with({.label = label, .color = T::orange, .maxLines = maxLines});
        PagePill without({.label = QString(), .color = T::orange, .maxLines = maxLines});
        const int w = dpi(170);
        const int h = maxLines > 1 ? with.heightForWidth(w) : with.sizeHint().height();
        with.resize(w, h);
        without.resize(w, h);
        const QImage ink = inkBetween(inkLayer(with), inkLayer(without));
        EXPECT_EQ(with.lineCountAt(w), maxLines);
        EXPECT_FALSE(inkOnEdgeRows(ink));
        EXPECT_EQ(inkLines(ink), maxLines);
    }
}

TEST_P(TextInk, AFloatingMessageKeepsItsInkInsideItsCard) {
    QWidget window;
    window.resize(dpi(600), dpi(400));
    window.setLayoutDirection(Qt::RightToLeft);
    window.show();
    const QString text = QStringLiteral(
        "تعذّر حفظ التعديل لأنّ الصنف مُستخدَم في فاتورة مؤجّلة؛ أغلِق الفاتورة أوّلاً ثم أعِد "
        "المحاولة مرّة أخرى");
    FloatingMessageOptions options;
    options.text = text;
    options.maxLines = 2;
    FloatingMessage* shown = FloatingMessenger::of(&window)->show(options);
    ASSERT_NE(shown, nullptr);
    QCoreApplication::processEvents();
    const QImage with = inkLayer(*shown);
    FloatingMessage* bare = FloatingMessenger::of(&window)->show(FloatingMessageOptions{});
    bare->resize(shown->size());
    QCoreApplication::processEvents();
    const QImage without = inkLayer(*bare);
    QImage ink = inkBetween(with, without);
    // The text's column: the close button at the end stays out.
    const int end = dpi(16 + 24 + 10);
    const QRect column(end, 0, ink.width() - end, ink.height());
    EXPECT_FALSE(inkOnEdgeRows(ink, column));
    // Two lines, parted by clear rows: the tails of the first line and the
    // shadda and hamza over the second keep to their own lines.
    EXPECT_EQ(inkLines(ink, column), 2);
    FloatingMessenger::of(&window)->clear();
}

TEST(ShapedTextAlign, StartAndEndFollowTheTextsDirection) {
    const TextStyle style = AppText::sans(13).withWeight(700).withColor(T::ink);
    // Where the ink of a short line lands in a wide box: its first and last
    // inked columns.
    const auto inkColumns = [&](Qt::LayoutDirection direction, TextAlign along) {
        const ShapedText shaped = ShapedText::shape(QStringLiteral("رجوع إلى القوائم"), style,
                                                    {.singleLine = true, .direction = direction});
        QImage image(400, int(shaped.height()) + 4, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        drawAligned(shaped, p, QRectF(0, 2, 400, shaped.height()), along, Qt::AlignVCenter);
        p.end();
        int first = -1;
        int last = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
            }
        }
        return std::pair{first, last};
    };
    // Right to left: the start is the right edge (Qt's AlignRight would have
    // been turned to the left there).
    EXPECT_GT(inkColumns(Qt::RightToLeft, TextAlign::start).second, 390);
    EXPECT_LT(inkColumns(Qt::RightToLeft, TextAlign::end).first, 10);
    EXPECT_LT(inkColumns(Qt::LeftToRight, TextAlign::start).first, 10);
    EXPECT_GT(inkColumns(Qt::LeftToRight, TextAlign::end).second, 390);
    const auto centre = inkColumns(Qt::RightToLeft, TextAlign::center);
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 200, 3);
}

// A style's line height is kept once measured: it stays the height of that
// style's own font, whichever scale or style was asked for before it.
TEST(ShapedTextLineHeight, IsTheStylesOwnAtEveryScale) {
    // The glyphs the style's line is measured by.
    const QString sample = QStringLiteral("Ágآأإجيبٍّ");
    TextStyle firstFamilyOnly = AppText::sans(13);
    firstFamilyOnly.families = firstFamilyOnly.families.mid(0, 1);
    const TextStyle styles[] = {
        AppText::sans(13), firstFamilyOnly, AppText::mono(13).withWeight(800),
        AppText::sans(12).withLineHeight(1.6), AppText::sans(11).withLetterSpacing(0.5)};
    qreal at100 = 0;
    for (const int scale : {100, 125, 100}) {
        DisplayScale::setPercent(scale);
        for (const TextStyle& style : styles) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3 at %4%")
                             .arg(style.families.join(QLatin1Char(',')))
                             .arg(style.size)
                             .arg(style.weight)
                             .arg(scale)
                             .toStdString());
            EXPECT_DOUBLE_EQ(ShapedText::lineHeight(style), ShapedText::lineHeight(style, sample));
        }
        if (scale == 100)
            at100 = ShapedText::lineHeight(styles[0]);
        else
            EXPECT_GT(ShapedText::lineHeight(styles[0]), at100 * 1.15);
    }
    DisplayScale::setPercent(100);
}

// Shaped texts are kept and handed out again: one asked for in another
// colour or at another scale is its own, never the one kept for the other.
TEST(ShapedTextKept, AnotherColourOrScaleIsShapedForItself) {
    const QString text = QStringLiteral("ترحيل الجرد 125");
    const TextStyle base = AppText::sans(13).withWeight(700);
    // The colour of the most opaque pixel the text draws.
    const auto drawnColour = [&](const QColor& colour) {
        const ShapedText shaped = ShapedText::shape(text, base.withColor(colour));
        QImage image(int(shaped.width()) + 4, int(shaped.height()) + 4,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        shaped.draw(p, QRectF(2, 2, shaped.width(), shaped.height()), Qt::AlignLeading);
        p.end();
        QRgb best = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                    best = image.pixel(x, y);
            }
        }
        return QColor::fromRgb(qUnpremultiply(best)).rgb() & 0xffffff;
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(drawnColour(QColor(255, 0, 0)), 0xff0000u) << round;
        EXPECT_EQ(drawnColour(QColor(0, 0, 255)), 0x0000ffu) << round;
    }

    const qreal atHundred = ShapedText::naturalWidth(text, base);
    DisplayScale::setPercent(125);
    const qreal atScale = ShapedText::naturalWidth(text, base);
    DisplayScale::setPercent(100);
    EXPECT_GT(atScale, atHundred * 1.15);
    EXPECT_EQ(ShapedText::naturalWidth(text, base), atHundred);
}

INSTANTIATE_TEST_SUITE_P(Scales, TextInk, ::testing::Values(100, 125));

}  // namespace
}  // namespace velora
