// Every text box of the kit, drawn alone on a transparent layer, keeps its ink
// off its own outer rows and columns: a glyph that reaches its box's edge has
// been cut there. Checked for Arabic, Latin, figures and mixed text, in a
// dialog and in a sheet, at 100 % and 125 %.

#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "kit/chart/chart_text_p.h"
#include "kit/controls/alert_badge.h"
#include "kit/controls/loading_pane.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_list.h"
#include "kit/modal/modal_list_row.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_section.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/kit_tool_tip.h"
#include "kit/page/stat_card.h"
#include "kit/picker/picker_parts_p.h"
#include "kit/style/kit_styles.h"
#include "kit/text/fit_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tone.h"
#include "modal_test_support.h"
#include "support/ink_rows.h"

namespace velora {
namespace {

// One text to draw; the name only labels failures in the trace.
struct Sample {
    const char* name;
    QString text;
};

// The samples reach far up and down: Arabic with marks above and below its letters, a Latin
// capital with an accent, and letters with descenders.
const Sample kSamples[] = {
    {"arabic", QStringLiteral("تخطي شاشة الترحيب — آإؤئ لأنّ")},
    {"latin", QStringLiteral("Paracetamol Ágy 500mg")},
    {"digits", QStringLiteral("7,250 د.ع")},
    {"mixed", QStringLiteral("باراسيتامول Paracetamol ٥٠٠ — 12,500 د.ع")},
};

// A title that needs several lines in a small dialog.
const QString kLongTitle = QStringLiteral(
    "إلغاء الفاتورة المؤجلة للزبون وإعادة الأصناف إلى المخزون وإلغاء القيود المرتبطة بها");

// Paints the widget and its children into a clear image of exactly its size. Leaving out
// DrawWindowBackground keeps the window's colour away, so a pixel with any alpha was painted by
// the widget or a child, and whatever would reach past the box is clipped at its edge.
QImage layerOf(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Where on the outer rows and columns ink was found, or empty. Without
// `columns` only the rows count (a line edit scrolls a long text sideways).
QString inkOnEdge(const QImage& image, bool columns = true) {
    const int w = image.width();
    const int h = image.height();
    // Below three pixels a side there is no inner row or column left, so the box counts as a
    // failure instead of passing by accident.
    if (w < 3 || h < 3) {
        return QStringLiteral("box %1x%2 too small for its text").arg(w).arg(h);
    }
    for (int x = 0; x < w; ++x) {
        // Any alpha above zero counts, so even the faint rim of an antialiased glyph is reported.
        if (qAlpha(image.pixel(x, 0)) > 0) {
            return QStringLiteral("top row at x=%1").arg(x);
        }
        if (qAlpha(image.pixel(x, h - 1)) > 0) {
            return QStringLiteral("bottom row at x=%1").arg(x);
        }
    }
    for (int y = 0; y < h && columns; ++y) {
        if (qAlpha(image.pixel(0, y)) > 0) {
            return QStringLiteral("left column at y=%1").arg(y);
        }
        if (qAlpha(image.pixel(w - 1, y)) > 0) {
            return QStringLiteral("right column at y=%1").arg(y);
        }
    }
    // An empty string means that no ink was found; callers test it with isEmpty().
    return {};
}

// Looks for any ink in the rows from top up to but not including bottom. The range is clamped to
// the image, and an empty range gives false.
bool rowsInked(const QImage& image, int top, int bottom) {
    for (int y = std::max(0, top); y < std::min(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return true;
            }
        }
    }
    return false;
}

// Names a widget in failure messages by its own object name and that of the nearest named
// ancestor, since many text blocks on the page may share a name.
QString describe(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* p = w->parentWidget(); p && name.size() < 120; p = p->parentWidget()) {
        if (!p->objectName().isEmpty()) {
            name += QStringLiteral(" in ") + p->objectName();
            break;
        }
    }
    return name;
}

// Builds one dialog that shows the same text in the kit's text parts, so a single page covers them
// all for a sample. The parts without a distinctive name of their own get an object name here,
// which describe() prints when one of them fails.
QWidget* inkPage(OverlayRoute& route, const QString& text, const QString& title) {
    ModalTextFieldOptions hinted;
    // This field is left without text, so what it draws is its hint.
    hinted.hint = text;
    ModalTextFieldOptions filled;
    filled.suffix = QStringLiteral("د.ع");
    auto* filledField = new ModalTextField(filled);
    filledField->setText(text);
    ModalTextFieldOptions mono;
    mono.mono = true;
    auto* monoField = new ModalTextField(mono);
    // The mono field takes a fixed row of digits, whatever the sample.
    monoField->setText(QStringLiteral("6281000000012"));
    auto* fitWide = new FitText(text, AppText::sans(14).withWeight(700));
    fitWide->setObjectName(QStringLiteral("fitWide"));
    auto* fitNarrow = new FitText(text, AppText::sans(14).withWeight(700));
    fitNarrow->setObjectName(QStringLiteral("fitNarrow"));
    // The fixed small box forces the text to be fitted, while fitWide takes the width the dialog
    // gives it.
    fitNarrow->setFixedSize(dpi(60), dpi(24));
    auto* plain = new TextBlock(text, AppText::sans(13.5));
    plain->setObjectName(QStringLiteral("plainBlock"));
    // Three copies against a limit of two lines aim at the cut text as well as the whole one.
    auto* twoLines = new TextBlock(text + QLatin1Char(' ') + text + QLatin1Char(' ') + text,
                                   AppText::sans(12.5).withLineHeight(1.2));
    twoLines->setObjectName(QStringLiteral("twoLineBlock"));
    twoLines->setMaxLines(2);
    auto* filledArea = new ModalTextArea(QString(), 3);
    // Three paragraphs for an area three lines high. The text has to fit, because the viewport's
    // edges are checked and a scrolled line would touch them.
    filledArea->setText(text + QLatin1Char('\n') + text + QLatin1Char('\n') + text);
    auto* leading = new QWidget();
    leading->setFixedSize(8, 8);
    QPointer<OverlayRoute> r(&route);
    auto* footer =
        new PosModalFooter({new PosModalButton(
                                text, [r] { r->closeWith(1); }, Tone::accent, PosIcon::check),
                            new PosModalButton(
                                QStringLiteral("إلغاء"), [r] { r->dismiss(); }, Tone::plain)});
    PosModalOptions options;
    options.subtitle = text;
    options.size = PosModalSize::sm;
    return new PosModal(
        title, PosIcon::plus,
        {new ModalSection(text, true),
         new ModalField(new ModalTextField(hinted),
                        {.label = text, .required = true, .help = text + QLatin1Char(' ') + text}),
         new ModalField(filledField, text), new ModalField(monoField, text),
         new ModalField(new ModalTextArea(text, 2), text), new ModalField(filledArea, text),
         new ModalField(
             new ModalSegmented<int>(1, {{1, text, PosIcon::box}, {2, text, {}}}, [](int) {}),
             text),
         new ModalChips<int>({{1, text}, {2, QStringLiteral("حبة")}}, {1}, [](int) {}),
         new ModalSection(text), new ModalKeyValue(text, text),
         new ModalKeyValue(
             text, QStringLiteral("7,250 د.ع"),
             ModalKeyValueOptions{.last = true, .mono = true, .color = std::nullopt, .ltr = true}),
         new ModalNote(text + QLatin1Char(' ') + text, Tone::danger, PosIcon::alert),
         new ModalList(
             {new ModalListRow(text, text, QStringLiteral("1,250,000"), leading, T::greenDark,
                               true),
              new ModalListRow(text, text, QStringLiteral("-45,000"), nullptr, T::danger)}),
         fitWide, fitNarrow, plain, twoLines, new LoadingPane(8)},
        footer, options);
}

// One run of the suite: the display scale in percent, and whether the window is narrow enough for
// the modal to open as a sheet.
struct InkCase {
    int percent;
    bool sheet;
};

// Sets the display scale before the test body builds any widget, so sizes computed with dp() and
// dpi() follow it. The scale is static and would leak into later tests, hence the return to 100
// afterwards.
class Ink : public ::testing::TestWithParam<InkCase> {
protected:
    void SetUp() override { DisplayScale::setPercent(GetParam().percent); }
    void TearDown() override { DisplayScale::setPercent(100); }
};

// For each sample a fresh window shows the page, waits for it to settle, and then every visible
// text widget is rendered alone and its edges searched for ink. Failures are expectations rather
// than assertions, so one run lists all the boxes that cut their text.
TEST_P(Ink, NoTextBoxCutsItsGlyphs) {
    const InkCase c = GetParam();
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        // The window's width alone picks the form: 420 gives the sheet, 1100 the dialog. The
        // height of 1400 leaves room for the long page.
        auto window = modal_test::window(c.sheet ? 420 : 1100, 1400);
        const QString text = sample.text;
        auto* route = showPosModal<int>(
            window.get(), [text](OverlayRoute& r) { return inkPage(r, text, text); },
            [](std::optional<int>) {});
        modal_test::settle(route);
        // Handles events still queued after the dialog has settled, so that sizes are final before
        // they are read.
        QCoreApplication::processEvents();
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();  // no caret in the layers
        }
        auto* modal = window->findChild<PosModal*>();
        ASSERT_NE(modal, nullptr);
        int boxes = 0;
        // Checks one box and counts it. Widgets hidden within the window or without width are
        // skipped, since they draw nothing that could be cut.
        auto check = [&](QWidget* w, bool columns = true) {
            if (!w->isVisibleTo(window.get()) || w->width() <= 0) {
                return;
            }
            ++boxes;
            const QString edge = inkOnEdge(layerOf(w), columns);
            EXPECT_TRUE(edge.isEmpty())
                << describe(w).toStdString() << ": ink on the " << edge.toStdString() << " ("
                << w->width() << "x" << w->height() << ")";
        };
        for (auto* t : modal->findChildren<TextBlock*>()) {
            check(t);
            if (t->isVisibleTo(window.get()) && t->hasHeightForWidth()) {
                // Never shorter than its lines, and a label given the width
                // it asked for never wraps.
                EXPECT_GE(t->height(), t->heightForWidth(t->width()))
                    << describe(t).toStdString() << " at " << t->width();
                // The width asked for must hold the text on one line; a hint even slightly too
                // narrow would wrap the last word and give 2.
                EXPECT_EQ(t->lineCountFor(t->sizeHint().width()), 1) << describe(t).toStdString();
            }
        }
        for (auto* f : modal->findChildren<FitText*>()) {
            check(f);
        }
        for (auto* l : modal->findChildren<LoadingPane*>()) {
            check(l);
        }
        // A long text runs out at the sides of a line edit by design, so only its top and bottom
        // rows are checked.
        for (auto* e : modal->findChildren<QLineEdit*>()) {
            check(e, false);
        }
        // A text area shows every line of its text whole.
        for (auto* e : modal->findChildren<QPlainTextEdit*>()) {
            // The text is painted on the viewport, so rendering that alone leaves the area's own
            // frame out of the picture.
            check(e->viewport());
        }
        // A button's label: its ink alone (the button with and without it)
        // stays clear of the button's edges.
        for (auto* b : modal->findChildren<PosModalButton*>()) {
            // A button's fill reaches its edges, so its picture cannot be searched directly. It is
            // rendered with its label and without, and only the pixels that differ are kept as
            // ink; the fill is the same in both and drops out.
            const QImage with = layerOf(b);
            const QString label = b->label();
            b->setLabel(QString());
            const QImage without = layerOf(b);
            // The label goes back at once, so the button is left as it was found.
            b->setLabel(label);
            QImage ink(with.size(), QImage::Format_ARGB32_Premultiplied);
            ink.fill(Qt::transparent);
            // Both pictures are read at the same coordinates, which needs the button to keep its
            // size while the label is away.
            for (int y = 0; y < with.height(); ++y) {
                for (int x = 0; x < with.width(); ++x) {
                    if (with.pixel(x, y) != without.pixel(x, y)) {
                        ink.setPixel(x, y, qRgba(0, 0, 0, 255));
                    }
                }
            }
            const QString edge = inkOnEdge(ink);
            EXPECT_TRUE(edge.isEmpty())
                << "button " << label.toStdString() << ": " << edge.toStdString();
        }
        // Guards against an empty pass: if the searches found no widgets, no edge would be checked
        // and the test would succeed. Buttons are not in this count.
        EXPECT_GT(boxes, 20);
        // The dialog is closed and its exit finished before the window is destroyed at the end of
        // the loop body.
        route->dismiss();
        modal_test::settle(route);
    }
}

// Shows a dialog whose title is far too long for one line and checks that the title block, the ink
// in it and the header around it all have room for each line.
TEST_P(Ink, AWrappedTitleShowsEveryLine) {
    const InkCase c = GetParam();
    auto window = modal_test::window(c.sheet ? 420 : 1100, 900);
    auto* route = showPosModal<int>(
        window.get(),
        [](OverlayRoute& r) {
            Q_UNUSED(r);
            PosModalOptions options;
            options.size = PosModalSize::sm;
            return new PosModal(kLongTitle, PosIcon::alert,
                                {new TextBlock(QStringLiteral("نص"), AppText::sans(13))}, nullptr,
                                options);
        },
        [](std::optional<int>) {});
    modal_test::settle(route);
    QCoreApplication::processEvents();
    auto* title = window->findChild<TextBlock*>(QStringLiteral("posModalTitle"));
    ASSERT_NE(title, nullptr);
    const int lines = title->lineCountFor(title->width());
    // With a single line the checks below would prove nothing, so wrapping is required first.
    ASSERT_GE(lines, 2);
    EXPECT_GE(title->height(), title->heightForWidth(title->width()));
    const QImage layer = layerOf(title);
    EXPECT_TRUE(inkOnEdge(layer).isEmpty()) << inkOnEdge(layer).toStdString();
    // Each line's band of the box holds ink.
    for (int i = 0; i < lines; ++i) {
        // Multiplying before dividing lets the bands cover the box without a gap. A height of 50
        // with 3 lines gives rows 0 to 15, 16 to 32 and 33 to 49. An empty band means that a line
        // was counted but not drawn.
        EXPECT_TRUE(
            rowsInked(layer, title->height() * i / lines, title->height() * (i + 1) / lines))
            << "line " << i + 1 << " of " << lines;
    }
    // The header holds the whole title.
    auto* header = window->findChild<QWidget*>(QStringLiteral("posModalHeader"));
    ASSERT_NE(header, nullptr);
    // The point mapped is one row past the title's last, so equality with the header's height is
    // an exact fit.
    EXPECT_LE(title->mapTo(header, QPoint(0, title->height())).y(), header->height());
}

// The lines the charts and pickers paint on their canvases: each line drawn
// alone into the box it reports (or, fitted, into the box it is given) keeps
// its ink off that box's edges, in both directions and every alignment.
TEST_P(Ink, CanvasLinesStayInTheirBoxes) {
    using chart::detail::Align;
    const TextStyle style = AppText::sans(12.5).withWeight(700).withColor(T::ink);
    for (const Sample& sample : kSamples) {
        for (const bool rtl : {true, false}) {
            SCOPED_TRACE(std::string(sample.name) + (rtl ? " rtl" : " ltr"));
            const QSizeF size = chart::detail::lineSize(sample.text, style, rtl);
            for (const Align align : {Align::start, Align::center, Align::end}) {
                for (const bool above : {false, true}) {
                    // The anchor moves with the alignment so that the box should land at the
                    // image's origin each time. For a width of 80 the anchors are 0, 40 and 80.
                    // Start is the left end here in both text directions.
                    const qreal x = align == Align::start    ? 0
                                    : align == Align::center ? size.width() / 2
                                                             : size.width();
                    // The image is exactly the reported box, rounded to whole pixels, so ink
                    // beyond it is clipped and shows up on the edge.
                    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
                    image.fill(Qt::transparent);
                    QPainter p(&image);
                    // With `above` the point is the bottom of the line, so y is the full height;
                    // otherwise it is the line's middle, at half the height.
                    const QRectF box = chart::detail::paintLine(
                        p, sample.text, style, align,
                        QPointF(x, above ? size.height() : size.height() / 2), above, rtl);
                    // The painter is ended before the image is read.
                    p.end();
                    EXPECT_NEAR(box.left(), 0, 0.01);
                    EXPECT_NEAR(box.top(), 0, 0.01);
                    const QString edge = inkOnEdge(image);
                    EXPECT_TRUE(edge.isEmpty()) << "line: " << edge.toStdString();
                }
            }
            // Fitted into a box of its own height and half its width: shrunk
            // whole, never cut.
            for (const qreal share : {1.0, 0.5}) {
                // The width is truncated and the height rounded, so a share of 1.0 may already be
                // a fraction of a pixel narrower than the line and need a slight shrink.
                const QSize box(static_cast<int>(size.width() * share), size.toSize().height());
                QImage image(box, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                picker_detail::paintFitted(p, sample.text, style, QRectF(QPointF(), QSizeF(box)),
                                           rtl);
                p.end();
                const QString edge = inkOnEdge(image);
                EXPECT_TRUE(edge.isEmpty()) << "fitted at " << share << ": " << edge.toStdString();
            }
        }
    }
}

// The tooltip's text keeps to its padded box: outside it the tip shows only
// its own fill.
TEST_P(Ink, TheToolTipKeepsItsTextInsideItsPadding) {
    auto window = modal_test::window(600, 300);
    for (const Sample& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        KitToolTip::showText(window->mapToGlobal(QPoint(200, 100)), sample.text, window.get());
        KitToolTip* tip = KitToolTip::current();
        ASSERT_NE(tip, nullptr);
        const QImage layer = layerOf(tip);
        const QRect text = tip->textRect();
        // The loop below skips everything inside this rectangle, so it has to lie within the
        // picture; otherwise the padding would not be what is examined.
        ASSERT_TRUE(QRect(QPoint(), layer.size()).contains(text));
        QString stray;
        // The search stops at the first stray pixel: the break leaves the row, and the condition
        // on `stray` ends the outer loop.
        for (int y = 0; y < layer.height() && stray.isEmpty(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                const QRgb px = layer.pixel(x, y);
                // Pixels that are not fully opaque are passed over, as the smoothed rim of the tip
                // mixes its fill with the clear background.
                if (text.contains(x, y) || qAlpha(px) < 255) {
                    continue;
                }
                // A difference of up to 8 in each channel still counts as the fill; more than that
                // in any one of them is taken for text.
                if (std::abs(qRed(px) - T::ink.red()) > 8 ||
                    std::abs(qGreen(px) - T::ink.green()) > 8 ||
                    std::abs(qBlue(px) - T::ink.blue()) > 8) {
                    stray = QStringLiteral("text ink at %1,%2").arg(x).arg(y);
                    break;
                }
            }
        }
        EXPECT_TRUE(stray.isEmpty()) << stray.toStdString();
        // The tip is reached through a static accessor, so it is hidden before the next sample is
        // shown.
        KitToolTip::hideText();
    }
}

// The badge's "!" sits whole inside the red disc, centred on it.
TEST_P(Ink, TheAlertMarkSitsInsideItsDisc) {
    for (const qreal diameter : {17.0, 24.0}) {
        SCOPED_TRACE(diameter);
        AlertBadge badge(diameter);
        // The badge is never shown and no layout sizes it, so it takes its hint here; the picture
        // has the widget's size.
        badge.resize(badge.sizeHint());
        const QImage layer = layerOf(&badge);
        const QPointF centre(layer.width() / 2.0, layer.height() / 2.0);
        // The disc's radius less 2 dp. Where dp() leaves 24 unchanged this is 10: white closer
        // than 8.5 to the centre belongs to the mark, white from 8.5 up to 9.5 means that the mark
        // touches the edge, and anything farther out is ignored as border.
        const qreal inner = dp(diameter) / 2 - dp(2);
        QRect mark;
        bool outside = false;
        for (int y = 0; y < layer.height(); ++y) {
            for (int x = 0; x < layer.width(); ++x) {
                const QRgb px = layer.pixel(x, y);
                // White over the red fill: the mark (the border lies outside).
                if (qAlpha(px) < 255 || qGreen(px) < 160) {
                    continue;
                }
                // Adding 0.5 measures from the middle of the pixel, which matters with bands only
                // one pixel wide.
                const qreal r = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                if (r < inner - 1.5) {
                    // Grows the rectangle to take in this pixel; starting from a null rectangle,
                    // the first pixel becomes the whole of it.
                    mark |= QRect(x, y, 1, 1);
                } else if (r < inner - 0.5) {
                    outside = true;  // the mark touches the disc's edge
                }
            }
        }
        ASSERT_FALSE(mark.isEmpty());
        EXPECT_FALSE(outside);
        // QRectF keeps the half pixel in the centre, which QRect::center() would round away.
        EXPECT_NEAR(QRectF(mark).center().x(), centre.x(), 1.5);
        EXPECT_NEAR(QRectF(mark).center().y(), centre.y(), 1.5);
    }
}

// QLineEdit centres the ink of its text, and Arabic drawn by the fallback
// family reaches far above the first family's ascent: the field keeps the
// baseline where a line of the first family stands, whatever the text.
TEST(ModalTextFieldInk, ArabicStandsOnTheBaselineOfTheFirstFamily) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new ModalTextField(ModalTextFieldOptions{});
    // A second field gives the focus somewhere to go, so the first can be measured both with and
    // without it.
    auto* other = new ModalTextField(ModalTextFieldOptions{});
    column->addWidget(field);
    column->addWidget(other);
    window.resize(dpi(420), dpi(200));
    window.show();
    modal_test::drain();
    QLineEdit* edit = field->edit();
    const int heightBefore = edit->height();
    // The run of joining strokes forms one long flat line on the baseline, so the row with the
    // most ink tells where the text stands.
    field->setText(QStringLiteral("ـــــــــــــــ صيدلية"));
    modal_test::drain();
    const QFontMetrics fm = edit->fontMetrics();
    // If the text were no taller than the font's line, centring by ink and centring by line would
    // agree and the test could not tell them apart.
    ASSERT_GT(fm.boundingRect(edit->text()).height(), fm.height()) << "Arabic outgrows the font";
    // The top of a line of the first family centred in the field, rounded up, plus its ascent.
    // With a height of 40, a line of 17 and an ascent of 13 this is 24 / 2 + 13 = 25.
    const int baseline = (edit->height() - fm.height() + 1) / 2 + fm.ascent();
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused);
        (focused ? edit : other->edit())->setFocus();
        modal_test::drain();
        const int row = testing::inkiestRow(*field, *edit);
        EXPECT_LE(row, baseline);
        // The stroke has some thickness and lies on the baseline, so its fullest row may be up to
        // three rows above it but not below.
        EXPECT_GE(row, baseline - 3);
    }
    EXPECT_EQ(edit->height(), heightBefore) << "the field does not move";
}

INSTANTIATE_TEST_SUITE_P(Scales, Ink,
                         ::testing::Values(InkCase{100, false}, InkCase{125, false},
                                           InkCase{100, true}, InkCase{125, true}),
                         [](const auto& info) {
                             // Names the runs dialog100, dialog125, sheet100 and sheet125. The
                             // percent sign is left out because test names may hold only letters,
                             // digits and underscores.
                             return std::string(info.param.sheet ? "sheet" : "dialog") +
                                    std::to_string(info.param.percent);
                         });

// The contrast of two opaque colours by their relative luminance, 1 to 21.
double contrast(const QColor& a, const QColor& b) {
    // Each sRGB channel is made linear before weighting. Alpha is not looked at, so a see-through
    // colour has to be replaced by the ground behind it first.
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // Dividing the lighter by the darker makes the order of the arguments irrelevant. White and
    // black give 1.05 / 0.05 = 21, and two equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(InkContrast, TextReadsOnEveryToneItIsDrawnOn) {
    // Body text needs 4.5:1; a large bold figure or label 3:1.
    constexpr double body = 4.5;
    constexpr double large = 3.0;
    // Each row carries its own limit, since the same tone may serve small text in one place and
    // only large marks in another.
    const struct {
        const char* what;
        QColor ink;
        QColor ground;
        double least;
    } cases[] = {
        // White labels and figures on the filled tones.
        {"white on warn", Roles::warn.on, Roles::warn.base, body},
        {"white on ok", Roles::ok.on, Roles::ok.base, body},
        {"white on danger", Roles::danger.on, Roles::danger.base, body},
        {"white on the filled accent", Roles::accentFill.on, Roles::accentFill.base, body},
        {"white on accent", Roles::accent.on, Roles::accent.base, large},
        // Signed figures: a loss and a gain on a white card and on the page.
        {"loss on white", roleOf(Tone::danger).base, T::white, body},
        {"gain on white", roleOf(Tone::ok).base, T::white, body},
        {"warning on white", roleOf(Tone::warn).base, T::white, body},
        {"warning on the page", roleOf(Tone::warn).base, T::page, body},
        {"gain on the page", roleOf(Tone::ok).base, T::page, body},
        {"loss on the page", roleOf(Tone::danger).base, T::page, body},
        // Ink on each tone's soft fill (its strong shade).
        {"ok on its tint", Roles::ok.strong, Roles::ok.soft, large},
        {"warn on its tint", Roles::warn.strong, Roles::warn.soft, large},
        {"danger on its tint", Roles::danger.strong, Roles::danger.soft, body},
        {"accent on its tint", Roles::accent.strong, Roles::accent.soft, body},
        {"ink on white", Roles::ink.base, T::white, body},
    };
    for (const auto& c : cases) {
        EXPECT_GE(contrast(c.ink, c.ground), c.least)
            << c.what << ": " << c.ink.name().toStdString() << " on "
            << c.ground.name().toStdString();
    }
    // Every filled button's label on its fill, at rest and under the pointer
    // (the icons alone of the square and the add button as large marks); on
    // a gradient, at both of its ends.
    const struct {
        const char* what;
        const ButtonStyle* style;
        double least;
    } buttons[] = {
        {"dialog primary", &st::primaryButton, body},
        {"dialog danger", &st::dangerButton, body},
        {"dialog warn", &st::warnButton, body},
        {"fitted primary", &st::primaryButtonFit, body},
        {"fitted warn", &st::warnButtonFit, body},
        {"pill primary", &st::primaryButtonPill, body},
        {"pill warn", &st::warnButtonPill, body},
        {"round primary", &st::primaryButtonRound, large},
        {"large primary", &st::primaryButtonLarge, body},
        {"compact primary", &st::primaryButtonCompact, body},
        {"square", &st::primaryButtonSquare, large},
        {"add button", &st::primaryButtonFab, large},
        {"sign-in bar", &st::primaryButtonBar, body},
    };
    for (const auto& b : buttons) {
        // Only the two ends of the hover transition are measured, not the blends between them.
        for (const qreal hover : {0.0, 1.0}) {
            const QColor ink = b.style->ink(true, hover);
            QList<QColor> grounds{b.style->fill(true, hover)};
            // A style with an end colour is a gradient. That colour is one fixed value, so it is
            // compared with the ink of both states.
            if (b.style->fillEnd) {
                grounds.append(*b.style->fillEnd);
            }
            for (const QColor& fill : grounds) {
                EXPECT_GE(contrast(ink, fill), b.least)
                    << b.what << (hover > 0 ? " hovered: " : ": ") << ink.name().toStdString()
                    << " on " << fill.name().toStdString();
            }
        }
    }
    // A stat card's large bold figure on its own ground, as a card and as a
    // strip's cell, in every tone.
    for (const Tone tone :
         {Tone::plain, Tone::accent, Tone::ok, Tone::warn, Tone::danger, Tone::muted}) {
        for (const bool framed : {true, false}) {
            StatCardOptions options;
            options.label = QStringLiteral("الربح");
            options.value = QStringLiteral("15,000");
            options.tone = tone;
            options.framed = framed;
            StatCard card(options);
            for (const bool cell : {false, true}) {
                card.setCell(cell);
                // A card with a clear fill shows what lies behind it, taken here as white. Without
                // this the contrast would be computed from the channels of an invisible colour.
                const QColor ground = card.fill().alpha() == 0 ? T::white : card.fill();
                EXPECT_GE(contrast(card.valueColor(), ground), large)
                    << int(tone) << (framed ? " framed" : "") << (cell ? " cell" : "");
            }
        }
    }
}

}  // namespace
}  // namespace velora
