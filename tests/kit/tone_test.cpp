// The one tone: what each meaning is painted in, through the colour roles,
// and the style each family takes for it.

#include <QImage>

#include <gtest/gtest.h>

#include <optional>

#include "kit/auth/auth_note.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_button.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/tone.h"
#include "kit_test_support.h"

namespace velora {
namespace {

QColor hex(QRgb rgb) {
    return QColor::fromRgb(rgb);
}

TEST(ToneRoles, EachToneIsPaintedInItsOwnRole) {
    const struct {
        Tone tone;
        const char* name;
        QRgb base, soft, strong, on;
    } cases[] = {
        {Tone::plain, "plain", 0x1A2733, 0x6B7B8A, 0x3D4D5C, 0xFFFFFF},
        {Tone::accent, "accent", 0x0087B7, 0xE6F4F8, 0x006B91, 0xFFFFFF},
        {Tone::ok, "ok", 0x09831E, 0xE6F8E9, 0x0AA122, 0xFFFFFF},
        {Tone::warn, "warn", 0xBB5005, 0xFFF0E2, 0xD9691B, 0xFFFFFF},
        {Tone::danger, "danger", 0xC0392B, 0xFDECEA, 0xB02E1E, 0xFFFFFF},
        {Tone::muted, "muted", 0x6B7B8A, 0xF0F4F7, 0x3D4D5C, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourRole& role = roleOf(c.tone);
        EXPECT_EQ(role.base, hex(c.base));
        EXPECT_EQ(role.soft, hex(c.soft));
        EXPECT_EQ(role.strong, hex(c.strong));
        EXPECT_EQ(role.on, hex(c.on));
    }
}

TEST(ToneRoles, EachFamilyTakesTheStyleOfTheTone) {
    // The tones each family draws; the others fall back to its plainest.
    const struct {
        Tone tone;
        const char* name;
        // A dialog's footer button and a page's action: fill and ink at rest.
        std::optional<std::pair<QRgb, QRgb>> dialogButton, pageButton;
        // A dialog's note and a sign-in note: tint and ink.
        std::optional<std::pair<QRgb, QRgb>> dialogNote, signInNote;
        // A dialog's icon tile: fill and icon.
        std::optional<std::pair<QRgb, QRgb>> tile;
    } cases[] = {
        // Its filled buttons carry white labels on the brand a shade darker.
        {Tone::accent,
         "accent",
         {{0x007CA8, 0xFFFFFF}},
         {{0x007CA8, 0xFFFFFF}},
         {{0xEAF6F4, 0x006B91}},
         {{0xEAF6F4, 0x006B91}},
         {{0xE6F4F8, 0x0087B7}}},
        // Plain is the outlined ghost.
        {Tone::plain, "plain", {{0xFFFFFF, 0x3D4D5C}}, {{0xFFFFFF, 0x3D4D5C}}, {}, {}, {}},
        {Tone::danger,
         "danger",
         {{0xC0392B, 0xFFFFFF}},
         {},
         {{0xFDECEC, 0xB0392B}},
         {{0xFDECEC, 0xB0392B}},
         {{0xFDECEC, 0xC0392B}}},
        {Tone::warn,
         "warn",
         {{0xBB5005, 0xFFFFFF}},
         {{0xBB5005, 0xFFFFFF}},
         {{0xFFF0E2, 0xB85C12}},
         {},
         {{0xFFF0E2, 0xD9691B}}},
        {Tone::ok, "ok", {}, {}, {}, {{0xE6F8E9, 0x0A9B22}}, {}},
    };
    const QString text = QStringLiteral("تعذّر الحفظ");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.dialogButton) {
            PosModalButton button(
                QStringLiteral("حفظ"), [] {}, c.tone);
            EXPECT_EQ(button.fill().rgb(), hex(c.dialogButton->first).rgb());
            EXPECT_EQ(button.ink().rgb(), hex(c.dialogButton->second).rgb());
        }
        if (c.pageButton) {
            PageButton button({.label = QStringLiteral("إضافة"),
                               .icon = std::nullopt,
                               .onTap = [] {},
                               .kind = c.tone});
            EXPECT_EQ(button.fill().rgb(), hex(c.pageButton->first).rgb());
            EXPECT_EQ(button.content().rgb(), hex(c.pageButton->second).rgb());
        }
        if (c.dialogNote) {
            // Painted as well as said.
            ModalNote note(text, c.tone);
            note.resize(280, note.heightForWidth(280));
            const QImage image = kit_test::render(note);
            EXPECT_EQ(image.pixelColor(image.width() / 2, 4).rgb(), hex(c.dialogNote->first).rgb());
            EXPECT_EQ(note.noteStyle().ink.rgb(), hex(c.dialogNote->second).rgb());
        }
        if (c.signInNote) {
            EXPECT_EQ(AuthNote::fillOf(c.tone).rgb(), hex(c.signInNote->first).rgb());
            EXPECT_EQ(AuthNote::inkOf(c.tone).rgb(), hex(c.signInNote->second).rgb());
        }
        if (c.tile) {
            EXPECT_EQ(PosModal::tileColor(c.tone).rgb(), hex(c.tile->first).rgb());
            EXPECT_EQ(PosModal::iconColor(c.tone).rgb(), hex(c.tile->second).rgb());
        }
    }
}

}  // namespace
}  // namespace velora
