/*
 * Checks the theme layer from the fonts upwards: which family and face really draw a text, what
 * the named styles hold, how shadows land on pixels, and what the light theme gives to palette and
 * style sheet. The font tests lay out real text and read the font back from its glyph runs, so
 * they see the face that was used and not the one that was asked for. The display scale is shared
 * by the whole process, so a test that raises it to 125 must put it back to 100 for the tests that
 * run after it.
 */
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "kit/theme/app_fonts.h"
#include "kit/theme/app_text.h"
#include "kit/theme/app_theme.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"
#include "kit/theme/tokens.h"

namespace velora {
namespace {

// The families of the glyphs that draw `text` in `style`.
QStringList drawingFamilies(const QString& text, const TextStyle& style) {
    // Glyph runs exist only for laid-out lines, so one line is created between beginLayout and
    // endLayout. It gets no width, which keeps the text from wrapping.
    QTextLayout layout(text, style.font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    // A text drawn by several fonts yields a run for each, so a glyph that fell back to another
    // font adds its family here.
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families << run.rawFont().familyName();
    }
    // Keeps the first of each name in order. A result with one family therefore means that no
    // glyph came from elsewhere.
    families.removeDuplicates();
    return families;
}

TEST(AppFonts, BundledFamiliesAreRegisteredFromTheProgram) {
    ASSERT_TRUE(app_fonts::registerAppFonts());
    const QStringList families = app_fonts::registeredFamilies();
    for (const QString& f :
         {app_fonts::kLato, app_fonts::kArabic, app_fonts::kArabicFallback, app_fonts::kMono}) {
        EXPECT_TRUE(families.contains(f)) << f.toStdString();
    }
    EXPECT_EQ(app_fonts::familyFor(QStringLiteral("CairoArabic")), app_fonts::kArabic);
    EXPECT_EQ(app_fonts::familyFor(QStringLiteral("LatoLatinExt")), app_fonts::kLato);
    EXPECT_EQ(app_fonts::familyFor(QStringLiteral("JetBrainsMonoLatin")), app_fonts::kMono);
    // Order counts in both lists: the Latin or mono family comes first, and Arabic letters it
    // lacks are looked up in the families behind it.
    EXPECT_EQ(app_fonts::sansFamilies(),
              (QStringList{app_fonts::kLato, app_fonts::kArabic, app_fonts::kArabicFallback}));
    EXPECT_EQ(app_fonts::monoFamilies(),
              (QStringList{app_fonts::kMono, app_fonts::kArabic, app_fonts::kArabicFallback}));
    // The design's names resolve to the bundled fonts too.
    EXPECT_EQ(QFontInfo(QFont(QStringLiteral("LatoLatin"))).family(), app_fonts::kLato);
}

// The design sets titles, labels and figures apart by weight: each weight it
// uses draws Arabic with a face of its own, none collapsing into a neighbour.
TEST(AppText, EachWeightOfTheDesignDrawsArabicWithItsOwnFace) {
    QList<int> drawn;
    for (const int weight : {400, 500, 600, 700, 800}) {
        QTextLayout layout(QStringLiteral("الصيدلية"), AppText::sans(14).withWeight(weight).font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        // Stops the test here, since front() on an empty list is undefined. A second run would
        // mean that part of the word was drawn by another font.
        ASSERT_EQ(runs.size(), 1) << weight;
        EXPECT_EQ(runs.front().rawFont().familyName(), app_fonts::kArabic) << weight;
        // The weight is that of the resolved face, not of the request. Were the 500 face missing,
        // a neighbour's weight would appear twice in the list and the comparison below would fail.
        drawn << runs.front().rawFont().weight();
    }
    EXPECT_EQ(drawn, (QList<int>{400, 500, 600, 700, 800}));
}

TEST(AppText, EachScriptIsDrawnByItsFamily) {
    for (const TextStyle& style : {AppText::sans(14), AppText::pageTitle(), AppText::button()}) {
        EXPECT_EQ(drawingFamilies(QStringLiteral("الصيدلية"), style),
                  QStringList{app_fonts::kArabic});
        EXPECT_EQ(drawingFamilies(QStringLiteral("Velora"), style), QStringList{app_fonts::kLato});
    }
    EXPECT_EQ(drawingFamilies(QStringLiteral("12,500"), AppText::mono(14)),
              QStringList{app_fonts::kMono});
    // Arabic in the mono style passes over the mono family and lands on the second entry of
    // monoFamilies().
    EXPECT_EQ(drawingFamilies(QStringLiteral("دينار"), AppText::mono(14)),
              QStringList{app_fonts::kArabic});
}

TEST(AppText, MonoDigitsHaveEqualWidths) {
    const QFontMetricsF fm(AppText::mono(16).font());
    // Four digits in a row multiply any difference in width by four.
    const qreal one = fm.horizontalAdvance(QStringLiteral("1111"));
    EXPECT_DOUBLE_EQ(fm.horizontalAdvance(QStringLiteral("0000")), one);
    EXPECT_DOUBLE_EQ(fm.horizontalAdvance(QStringLiteral("8888")), one);
}

TEST(AppText, FactoriesAndNamedStyles) {
    const TextStyle sans = AppText::sans(13);
    EXPECT_EQ(sans.weight, 400);
    EXPECT_EQ(sans.color, QColor(0x1A2733));
    EXPECT_FALSE(sans.lineHeight);
    EXPECT_FALSE(sans.tabularFigures);
    const TextStyle mono = AppText::mono(13);
    EXPECT_EQ(mono.weight, 700);
    EXPECT_EQ(mono.color, QColor(0x1A2733));
    EXPECT_TRUE(mono.tabularFigures);

    struct Named {
        const TextStyle& style;
        qreal size;
        int weight;
        QColor color;
    };
    // Most colours are opaque and given as plain RGB. The session label is white at alpha 0xBF,
    // about 75 %, and needs fromRgba because QColor's constructor from a number ignores the alpha
    // byte.
    const Named named[] = {
        {AppText::pageTitle(), 20, 800, QColor(0x1A2733)},
        {AppText::pageSubtitle(), 13, 400, QColor(0x6B7B8A)},
        {AppText::sectionTitle(), 18, 700, QColor(0x1A2733)},
        {AppText::button(), 14, 700, QColor(0x1A2733)},
        {AppText::buttonGhost(), 13.5, 600, QColor(0x3D4D5C)},
        {AppText::railUserName(), 12.5, 700, QColor(0x1A2733)},
        {AppText::railUserRole(), 10.5, 400, QColor(0x6B7B8A)},
        {AppText::sessionLabel(), 11, 400, QColor::fromRgba(0xBFFFFFFF)},
        {AppText::sessionValue(), 16, 700, QColor(Qt::white)},
    };
    for (const Named& n : named) {
        EXPECT_EQ(n.style.size, n.size);
        EXPECT_EQ(n.style.weight, n.weight);
        EXPECT_EQ(n.style.color, n.color);
    }
    EXPECT_EQ(AppText::railUserName().lineHeight, 1.2);
    EXPECT_EQ(AppText::sessionLabel().letterSpacing, 0.5);
    EXPECT_TRUE(AppText::sessionValue().tabularFigures);
    // The caller chooses the colour and passes a size; the weight and the line height come with
    // the style.
    const TextStyle rail = AppText::railItem(T::brand, 11.5);
    EXPECT_EQ(rail.weight, 600);
    EXPECT_EQ(rail.color, T::brand);
    EXPECT_EQ(rail.lineHeight, 1.15);
}

TEST(AppText, FontsFollowTheDisplayScale) {
    const qreal at100 = QFontInfo(AppText::sans(20).font()).pixelSize();
    // font() reads the scale when it is called, so the same style gives 20 pixels at 100 and 20 ×
    // 1.25 = 25 at 125.
    DisplayScale::setPercent(125);
    const qreal at125 = QFontInfo(AppText::sans(20).font()).pixelSize();
    DisplayScale::setPercent(100);
    EXPECT_EQ(at100, 20);
    EXPECT_EQ(at125, 25);
}

TEST(Tokens, ClearOfAndLift) {
    // Only the alpha drops to zero. Keeping the red, green and blue lets a fade to the full colour
    // change its opacity without passing through black.
    const QColor clear = T::clearOf(QColor(0xEAF6F4));
    EXPECT_EQ(clear.alpha(), 0);
    EXPECT_EQ(clear.red(), 0xEA);
    EXPECT_EQ(clear.green(), 0xF6);
    EXPECT_EQ(clear.blue(), 0xF4);

    // The arguments are colour, blur, alpha and downward offset: 0x40 becomes the top byte of
    // 0x400087B7, and 6 the y of the offset.
    const QList<BoxShadow> lift = T::lift(T::brand, 14, 0x40, 6);
    ASSERT_EQ(lift.size(), 1);
    EXPECT_EQ(lift[0].color, QColor::fromRgba(0x400087B7));
    EXPECT_EQ(lift[0].offset, QPointF(0, 6));
    EXPECT_EQ(lift[0].blur, 14);
    EXPECT_EQ(lift[0].spread, 0);
}

TEST(Shadows, AreBlurredOffsetAndCentredUnderTheirRectangle) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the checks below read absolute alpha values.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        // The rectangle covers y 60 to 100, and the offset of 8 moves its shadow to 68 to 108,
        // whose middle is the row 88 read below.
        paintShadows(p, QRectF(60, 60, 80, 40), 12, T::lift(T::shadowBase, 16, 0x80, 8));
    }
    // Dense under the middle, fading outwards, pushed down by the offset.
    const int centre = qAlpha(image.pixel(100, 88));
    EXPECT_GT(centre, 0x60);
    // Row 122 lies 14 below the shadow's shifted edge, near the end of the blur of 16. Row 112,
    // only 4 below it, must still show some shadow.
    EXPECT_LT(qAlpha(image.pixel(100, 60 + 40 + 8 + 14)), centre / 2);
    EXPECT_GT(qAlpha(image.pixel(100, 60 + 40 + 8 + 4)), 0);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    // Both points lie 4 outside the rectangle, one below and one above, so only the downward
    // offset can make them differ.
    EXPECT_GT(qAlpha(image.pixel(100, 60 + 40 + 4)), qAlpha(image.pixel(100, 60 - 4)));
    // Columns 49 and 150 mirror each other about x = 100, the rectangle's middle, so a shadow
    // centred sideways gives them equal alpha.
    EXPECT_EQ(qAlpha(image.pixel(49, 80)), qAlpha(image.pixel(150, 80)));
}

TEST(AppTheme, LightSchemeAndPalette) {
    const AppTheme theme = AppTheme::light();
    EXPECT_EQ(theme.scheme.primary, QColor(0x0087B7));
    EXPECT_EQ(theme.scheme.secondary, QColor(0xF98330));
    EXPECT_EQ(theme.scheme.tertiary, QColor(0x0DBD2B));
    EXPECT_EQ(theme.scheme.outline, QColor(0xE5ECF1));
    EXPECT_EQ(theme.scheme.surfaceContainerLow, QColor(0xFCFDFE));
    EXPECT_EQ(theme.scheme.onSurfaceVariant, QColor(0x3D4D5C));
    EXPECT_EQ(theme.pageBackground, QColor(0xF6F8FA));
    EXPECT_EQ(theme.text.bodySmall.color, QColor(0x6B7B8A));
    EXPECT_EQ(theme.text.titleSmall.weight, 700);
    EXPECT_EQ(theme.palette().color(QPalette::WindowText), QColor(0x1A2733));
    EXPECT_TRUE(theme.styleSheet().contains(QStringLiteral("border-radius: 12px")));
    // The theme object was built at 100, yet its sheet must follow the new scale: 12 × 1.25 = 15.
    // The radius is thus worked out on each call and not stored when the theme is made.
    DisplayScale::setPercent(125);
    EXPECT_TRUE(theme.styleSheet().contains(QStringLiteral("border-radius: 15px")));
    DisplayScale::setPercent(100);
}

}  // namespace
}  // namespace velora
