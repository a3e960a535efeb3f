/*
 * Draws three dialogs in real windows and passes each window to saveScreen: a confirmation, a
 * product form that mixes the field kinds, and a shift summary in a narrow window. The test
 * parameter is the display scale, which the fixture sets before the body runs, so windows and
 * dialogs have to be built inside the body. The bodies state no expectations of their own, and
 * their result callbacks are empty because nothing answers a dialog before its picture is taken.
 */
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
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
#include "kit/theme/display_scale.h"
#include "modal_test_support.h"
#include "support/screen_fixture.h"

namespace velora {
namespace {

// Serves as the page builder for showPosModal<int>, which calls it with the route the page will
// live in. It works from the inside out: inputs, then the grid that holds them, then the footer,
// then the modal that takes them all.
QWidget* formPage(OverlayRoute& route) {
    ModalTextFieldOptions name;
    name.hint = QStringLiteral("مثال: باراسيتامول ٥٠٠");
    ModalTextFieldOptions barcode;
    barcode.mono = true;
    barcode.icon = PosIcon::barcode;
    // The error state is set by hand, together with the help text given to its ModalField below;
    // no validation runs to produce it.
    ModalTextFieldOptions price;
    price.grouped = true;
    price.suffix = QStringLiteral("د.ع");
    price.error = true;
    auto* priceField = new ModalTextField(price);
    // Sample figures that belong together: 12,500 less the cost of 9,750 is the 2,750 shown as
    // profit in the summary. They are separate literals, so a change to one needs the others
    // changed by hand.
    priceField->setText(QStringLiteral("12,500"));
    auto* barcodeField = new ModalTextField(barcode);
    barcodeField->setText(QStringLiteral("6281000000012"));
    auto* grid = new ModalGrid({
        {true, new ModalField(new ModalTextField(name),
                              {.label = QStringLiteral("اسم المنتج"), .required = true})},
        {false, new ModalField(barcodeField, QStringLiteral("الباركود"))},
        {false, new ModalField(priceField, {.label = QStringLiteral("سعر البيع"),
                                            .required = true,
                                            .help = QStringLiteral("أقل من الكلفة: راجع السعر")})},
        {true, new ModalField(new ModalSegmented<int>(1,
                                                      {{1, QStringLiteral("علبة"), PosIcon::box},
                                                       {2, QStringLiteral("شريط"), std::nullopt},
                                                       {3, QStringLiteral("حبة"), std::nullopt}},
                                                      [](int) {}),
                              QStringLiteral("وحدة البيع"))},
        {true, new ModalField(new ModalTextArea(QStringLiteral("ملاحظات للصيدلي"), 3),
                              QStringLiteral("ملاحظات"))},
    });
    // Copied into the button handlers, which can run only after this function has returned. The 1
    // given to closeWith matches the int result type of the showPosModal call.
    QPointer<OverlayRoute> r(&route);
    // The third button has an empty handler: it is there so that the busy state is drawn beside
    // the accent and plain ones.
    auto* footer = new PosModalFooter(
        {new PosModalButton(
             QStringLiteral("حفظ المنتج"), [r] { r->closeWith(1); }, Tone::accent, PosIcon::check),
         new PosModalButton(
             QStringLiteral("إلغاء"), [r] { r->dismiss(); }, Tone::plain),
         new PosModalButton(
             QStringLiteral("جارٍ الحفظ"), [] {}, PosModalButtonOptions{.busy = true})});
    PosModalOptions options;
    options.subtitle = QStringLiteral("يُضاف إلى الكتالوج ويظهر في البيع فوراً");
    return new PosModal(
        QStringLiteral("منتج جديد"), PosIcon::plus,
        {new ModalSection(QStringLiteral("البيانات الأساسية"), true), grid,
         new ModalSection(QStringLiteral("ملخص")),
         new ModalKeyValue(QStringLiteral("الكلفة"), QStringLiteral("9,750")),
         new ModalKeyValue(
             QStringLiteral("الربح"), QStringLiteral("2,750"),
             ModalKeyValueOptions{.last = false, .mono = true, .color = T::greenDark, .ltr = true}),
         new ModalNote(QStringLiteral("السعر الجديد يسري على الفواتير القادمة."), Tone::accent,
                       PosIcon::alert)},
        footer, options);
}

// Every dialog is written at 100 and 125 % (name-<percent>.png).
class Screens : public ::testing::TestWithParam<int> {
protected:
    // The scale is a static setting, so it must be in place before the body creates its first
    // widget.
    void SetUp() override { DisplayScale::setPercent(GetParam()); }
    // Without this the last scale, such as 125, would leak into whatever test runs next in the
    // same process.
    void TearDown() override { DisplayScale::setPercent(100); }
    // Held as a member because GoogleTest makes a new fixture object for each test: the scope then
    // covers SetUp, the body and TearDown, where a local in SetUp would end too early.
    kit_motion::InstantScope m_motion;
    // With "form" at 125 this gives "form-125.png". The scale in the name keeps the two runs of a
    // test from writing over each other.
    QString png(const char* name) const {
        return QStringLiteral("%1-%2.png").arg(QLatin1String(name)).arg(GetParam());
    }
};

TEST_P(Screens, Confirmation) {
    auto window = modal_test::window(1100, 700);
    PosConfirmOptions options;
    options.subtitle = QStringLiteral("INV-2024-00042");
    options.consequence = QStringLiteral("سيُعاد المخزون وتُلغى القيود المرتبطة بها.");
    showPosConfirm(window.get(),
                   QStringLiteral("هل تريد إلغاء هذه الفاتورة؟ لا يمكن التراجع "
                                  "عن هذه الخطوة بعد تأكيدها."),
                   QStringLiteral("إلغاء الفاتورة"), QStringLiteral("إلغاء فاتورة"), options,
                   [](std::optional<bool>) {});
    // The window is saved rather than the dialog, so the picture has the screen behind it too.
    testing::saveScreen(window.get(), QStringLiteral("modal"), png("confirm"));
}

TEST_P(Screens, FormDialog) {
    auto window = modal_test::window(1280, 860);
    showPosModal<int>(window.get(), formPage, [](std::optional<int>) {});
    testing::saveScreen(window.get(), QStringLiteral("modal"), png("form"));
}

// The options ask for a tone and the md size but never mention a sheet; what sets this case apart
// is the window, 420 wide against 1100 and 1280 in the other tests.
TEST_P(Screens, Sheet) {
    auto window = modal_test::window(420, 860);
    showPosModal<int>(
        window.get(),
        [](OverlayRoute& route) -> QWidget* {
            // A bare QWidget has no size hint of its own, so the fixed size is what gives this
            // marker its 8 by 8 pixels. Only the first row gets it; the second passes nullptr,
            // which shows a row without one.
            auto* leading = new QWidget();
            leading->setFixedSize(8, 8);
            QPointer<OverlayRoute> r(&route);
            return new PosModal(
                QStringLiteral("تفاصيل الوردية"), PosIcon::clock,
                {new ModalList(
                     {new ModalListRow(QStringLiteral("نقدي"), QStringLiteral("٤٢ فاتورة"),
                                       QStringLiteral("1,250,000"), leading, T::greenDark, true),
                      new ModalListRow(QStringLiteral("مرتجعات"), QStringLiteral("٣ فواتير"),
                                       QStringLiteral("-45,000"), nullptr, T::danger)}),
                 new ModalNote(QStringLiteral("الفرق في الدرج يُسجل عند الإغلاق."), Tone::warn,
                               PosIcon::warn)},
                new PosModalFooter({new PosModalButton(
                    QStringLiteral("إغلاق الوردية"), [r] { r->closeWith(1); }, Tone::warn)}),
                PosModalOptions{.subtitle = QStringLiteral("اليوم ٠٨:٠٠ – ١٦:٠٠"),
                                .tone = Tone::warn,
                                .size = PosModalSize::md});
        },
        [](std::optional<int>) {});
    testing::saveScreen(window.get(), QStringLiteral("modal"), png("sheet"));
}

// Three tests at two scales make six runs. The lambda names each run by its percentage, as in
// "FormDialog/125", where GoogleTest would otherwise use the index 0 or 1.
INSTANTIATE_TEST_SUITE_P(Scales, Screens, ::testing::Values(100, 125),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace velora
