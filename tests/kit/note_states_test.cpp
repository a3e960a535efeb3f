// The note family: every note style in both reading directions: the tint,
// hairline and ink it paints, the icon at the start padded in, the text after
// it, and the parts after and under the text.

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "kit/controls/note.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/colour_roles.h"
#include "kit_test_support.h"
#include "state_test_support.h"

namespace velora {
namespace {

const QColor kPartMarker(255, 0, 0);

// A block of the marker colour, standing in for a note's link or action.
class PartBlock : public QWidget {
public:
    explicit PartBlock(QSize size) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kPartMarker); }
};

// For each distance in from the start edge, whether that column holds ink
// near `colour`.
std::vector<bool> inkFromStart(const QImage& image, const QColor& colour,
                               Qt::LayoutDirection direction) {
    std::vector<bool> ink(image.width(), false);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() >= 140 && kit_test::near(c, colour)) {
                ink[direction == Qt::RightToLeft ? image.width() - 1 - x : x] = true;
                break;
            }
        }
    }
    return ink;
}

std::optional<int> firstFrom(const std::vector<bool>& ink, int from) {
    for (int d = std::max(0, from); d < int(ink.size()); ++d) {
        if (ink[d]) {
            return d;
        }
    }
    return std::nullopt;
}

struct NoteCase {
    const char* name;
    const NoteStyle* style;
    QColor fill;
    QColor ink;
    QColor border;
};

TEST(NoteStates, EveryStylePaintsItsToneWithTheIconAtTheStart) {
    const QColor none = Roles::none();
    const NoteCase cases[] = {
        {"dialog info", &st::infoNote, T::hoverTint, T::brandDeep, none},
        {"dialog warn", &st::warnNote, T::orangeSoft, QColor(0xB8, 0x5C, 0x12), none},
        {"dialog error", &st::errorNote, QColor(0xFD, 0xEC, 0xEC), QColor(0xB0, 0x39, 0x2B), none},
        {"compact info", &st::infoNoteCompact, T::hoverTint, T::brandDeep, none},
        {"compact error", &st::errorNoteCompact, QColor(0xFD, 0xEC, 0xEC), QColor(0xB0, 0x39, 0x2B),
         none},
        {"compact ok", &st::okNoteCompact, T::greenSoft, T::greenDark, none},
        {"framed info", &st::infoNoteFramed, T::hoverTint, T::brandDeep, Roles::accentMint},
        {"framed warn", &st::warnNoteFramed, T::orangeSoft, T::orangeDeep, T::orange},
        {"plain warn", &st::warnNotePlain, T::orangeSoft, T::ink2, none},
        {"plain info", &st::infoNotePlain, T::brandSoft, T::ink2, none},
    };
    // Long enough to wrap: no line runs into the padding at the end.
    const QString text =
        QStringLiteral("يُحفظ الوصل عند الإغلاق ويُرسل إلى الخادم حين يعود الاتصال بالشبكة");
    for (const NoteCase& c : cases) {
        const NoteStyle& style = *c.style;
        EXPECT_EQ(style.fill.rgba(), c.fill.rgba()) << c.name;
        EXPECT_EQ(style.ink.rgba(), c.ink.rgba()) << c.name;
        int iconAt[2] = {0, 0};
        int textAt[2] = {0, 0};
        for (const Qt::LayoutDirection direction : kit_test::kDirections) {
            SCOPED_TRACE(kit_test::trace(c.name, direction));
            const int i = direction == Qt::RightToLeft ? 0 : 1;
            const bool icon = style.iconSide > 0;
            Note::Parts parts;
            if (icon) {
                parts.icon = PosIcon::alert;
            }
            Note note(text, style, parts);
            note.setLayoutDirection(direction);
            note.resize(320, note.hasHeightForWidth() ? note.heightForWidth(320)
                                                      : note.sizeHint().height());
            testing::drainEvents(2);
            const QImage image = kit_test::render(note);
            const int w = image.width();
            // The tint fills the box, the hairline (when the style has one)
            // runs along its edges, and the corners are round.
            EXPECT_EQ(image.pixelColor(w / 2, 4).rgb(), c.fill.rgb());
            const QColor edge = c.border.alpha() > 0 ? c.border : c.fill;
            EXPECT_EQ(image.pixelColor(w / 2, 0).rgb(), edge.rgb());
            EXPECT_EQ(image.pixelColor(0, image.height() / 2).rgb(), edge.rgb());
            EXPECT_EQ(image.pixelColor(w - 1, image.height() / 2).rgb(), edge.rgb());
            EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
            // The icon the padding in from the start edge, the text the
            // icon's side and the gap after it, both in the note's ink.
            const std::vector<bool> ink = inkFromStart(image, c.ink, direction);
            const int padH = int(style.padH);
            const int textFrom = icon ? padH + int(style.iconSide + style.gap / 2) : 0;
            if (icon) {
                const auto at = firstFrom(ink, 0);
                ASSERT_TRUE(at);
                EXPECT_GE(*at, padH - 1);
                EXPECT_LE(*at, padH + 3);
                iconAt[i] = *at;
            }
            const auto textStart = firstFrom(ink, textFrom);
            ASSERT_TRUE(textStart);
            const int textBegins = icon ? padH + int(style.iconSide + style.gap) : padH;
            EXPECT_GE(*textStart, textBegins - 1);
            EXPECT_LE(*textStart, textBegins + 4);
            textAt[i] = *textStart;
            // Nothing is written in the padding at the end.
            EXPECT_FALSE(firstFrom(ink, w - padH + 1));
        }
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(iconAt[0], iconAt[1], 2);
        EXPECT_NEAR(textAt[0], textAt[1], 3);
    }
}

// A part after the text stands at the end of the row, one under the text at
// the start of the text's column; a note with an inset paints its box inside
// it.
TEST(NoteStates, PartsAfterAndUnderTheTextFollowTheDirection) {
    const NoteStyle& style = st::infoNoteCompact;
    for (const Qt::LayoutDirection direction : kit_test::kDirections) {
        SCOPED_TRACE(kit_test::nameOf(direction));
        for (const bool after : {true, false}) {
            Note::Parts parts;
            parts.icon = PosIcon::alert;
            parts.inset = QMargins(4, 4, 4, 4);
            (after ? parts.after : parts.below) = new PartBlock(QSize(24, 12));
            Note note(QStringLiteral("تعذّر الاتصال"), style, parts);
            note.setLayoutDirection(direction);
            note.resize(320, note.heightForWidth(320));
            testing::drainEvents(2);
            const QImage image = kit_test::render(note);
            EXPECT_EQ(image.pixelColor(2, image.height() / 2).alpha(), 0);
            EXPECT_EQ(image.pixelColor(6, image.height() / 2).rgb(), style.fill.rgb());
            const auto block = kit_test::inkColumns(image, kPartMarker);
            ASSERT_TRUE(block);
            const int start = kit_test::startGap(*block, image.width(), direction);
            const int endGap =
                direction == Qt::RightToLeft ? block->first : image.width() - 1 - block->second;
            const int padH = 4 + int(style.padH);
            if (after) {
                EXPECT_NEAR(endGap, padH, 1);
            } else {
                EXPECT_NEAR(start, padH + int(style.iconSide + style.gap), 1);
            }
        }
    }
}

}  // namespace
}  // namespace velora
