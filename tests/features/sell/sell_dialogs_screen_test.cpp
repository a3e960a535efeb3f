// The number pad, the discount modal and the customer picker over a bill,
// by keyboard alone: open, enter a value, confirm or cancel; PNGs of each at
// desktop and phone widths.

#include "core/session/permission_providers.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/customer_picker.h"
#include "features/sell/presentation/discount_modal.h"
#include "features/sell/presentation/number_pad.h"
#include "kit/controls/hover_button.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_pill.h"
#include "kit/text/text_block.h"
#include "support/print_to.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

namespace velora {
namespace {

using testing::insertRow;

// Drives the sell dialogs with key presses as a cashier would, then checks what reached the cart.
// A test puts lines on the bill, opens a dialog on a host window, types into whichever widget has
// the focus and waits for the closing callback before it reads the cart. The helpers keep that
// order: the dialog must be visible before the first key and closed before the result is checked.
// The closed flag outlives a dialog, so a test that opens a second one has to clear it first. The
// picker tests add customers and ledger rows to the database.
CartLine sellDialogsLine(const char* id, const QString& name, std::int64_t qty,
                         std::int64_t price) {
    CartLine line;
    line.productId = QString::fromLatin1(id);
    line.productName = name;
    line.qty = qty;
    line.unitPriceIqd = price;
    line.stripPriceIqd = price;
    line.piecePriceIqd = price;
    return line;
}

class SellDialogsScreenTest : public testing::ScreenFixture {
protected:
    SellDialogsScreenTest() : ScreenFixture(QStringLiteral("sell")) {}

    // The ceiling of 5 decides when the discount warning appears and which percentage chips are
    // offered. The permission set includes applying discounts, which these tests rely on.
    std::vector<ProviderOverride> overrides() override {
        return {discountCeilingProvider.overrideWithValue(5),
                grantedPermissionsProvider.overrideWithValue(
                    PermissionSet{Permission::sell, Permission::applyDiscount})};
    }

    Cart& cart() { return m_container->read(cartProvider); }
    const CartLine* line(const char* id) { return cart().state().lineOf(QString::fromLatin1(id)); }

    // Setting a new central widget makes the window delete the previous one, so a test that opens
    // a second dialog reuses the existing central widget instead of calling this again.
    QWidget* host(int width, int height) {
        auto* w = window(width, height);
        w->setCentralWidget(new QWidget);
        return w->centralWidget();
    }
    // The route is held through a QPointer, so the wait reads null rather than a dangling pointer
    // should the dialog be deleted meanwhile.
    void opened(OverlayRoute* route) {
        m_route = route;
        settleUntil([&] { return m_route && m_route->isVisible(); });
        settle();
    }
    bool closed() { return m_closed; }
    // Returns at once if the flag is still set from an earlier dialog, so clear m_closed before
    // opening the next one.
    void waitClosed() {
        settleUntil([&] { return m_closed; });
        settle();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // The key goes to the widget that has the focus at that moment, so a dialog that failed to
    // take the focus makes the test fail instead of being worked around.
    void key(int k) {
        QTest::keyClick(focused(), static_cast<Qt::Key>(k));
        settle();
    }
    void type(const QString& text) {
        testing::typeInto(focused(), text);
        settle();
    }
    // Presses Tab up to 40 times until the target or a widget inside it has the focus, since a
    // composite control may pass the focus to a child. A failed ASSERT here ends this helper, not
    // the calling test.
    void tabTo(QWidget* target) {
        ASSERT_TRUE(target);
        for (int i = 0; i < 40 && !(target->hasFocus() || target->isAncestorOf(focused())); ++i)
            QTest::keyClick(focused(), Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus() || target->isAncestorOf(focused()));
    }
    QString textOf(const char* name) { return part<TextBlock>(name)->text(); }
    QLineEdit* edit(const char* name) { return part<ModalTextField>(name)->edit(); }

    QPointer<OverlayRoute> m_route;
    bool m_closed = false;
};

// The pad takes a unit price but stores a discount for the whole line: (4000 - 3500) * 2 = 1,000,
// with the unit price left at 4,000. The percentage is 500 / 4000 = 12.5 %, shown as 13 %.
TEST_F(SellDialogsScreenTest, ThePriceTypedOnThePadBecomesTheLinesDiscount) {
    cart().add(sellDialogsLine("p", QStringLiteral("Panadol Extra 500 mg"), 2, 4000));
    opened(showNumberPad(host(1280, 800), *m_container, PadMode::price, QStringLiteral("p"),
                         [this] { m_closed = true; }));
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("4,000"));
    ASSERT_TRUE(part<QWidget>("numberPadHints")->isVisible());
    // The first digit typed replaces the 4,000 shown at opening instead of being appended to it.
    type(QStringLiteral("3500"));
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("3,500"));
    EXPECT_EQ(textOf("numberPadPercentValue"), QStringLiteral("13%"));
    // A held key sends repeats: only its first key-down counts.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"), true);
    QApplication::sendEvent(focused(), &repeat);
    settle();
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("3,500"));
    snapshot(QStringLiteral("number-pad-price-desktop.png"));
    key(Qt::Key_Return);
    waitClosed();
    ASSERT_TRUE(line("p"));
    EXPECT_EQ(line("p")->discountIqd, 1000);
    EXPECT_EQ(line("p")->unitPriceIqd, 4000);
}

TEST_F(SellDialogsScreenTest, TheQuantityPadConfirmsByTabAndEscapeChangesNothing) {
    cart().add(sellDialogsLine("p", QStringLiteral("Amoxil 250 mg"), 3, 1500));
    opened(showNumberPad(host(390, 844), *m_container, PadMode::qty, QStringLiteral("p"),
                         [this] { m_closed = true; }));
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("3"));
    // The keyboard hints are hidden at phone width, while the desktop test expects them.
    EXPECT_FALSE(part<QWidget>("numberPadHints")->isVisible());
    type(QStringLiteral("19"));
    // Another tab drops what was typed.
    auto* tabs = part<ModalSegmentedBase>("numberPadTabs");
    // Segment 1 is the price tab, which shows the line's 1,500, and segment 0 is the quantity tab,
    // which starts again from the cart's 3 rather than the typed 19.
    tabTo(tabs->segmentButtons().at(1));
    key(Qt::Key_Space);
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("1,500"));
    tabTo(tabs->segmentButtons().at(0));
    key(Qt::Key_Space);
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("3"));
    type(QStringLiteral("19"));
    // Backspace removes the last digit, so 19 becomes 1 and the 2 typed next makes 12. Escape then
    // discards it and the line keeps its 3.
    key(Qt::Key_Backspace);
    type(QStringLiteral("2"));
    EXPECT_EQ(textOf("numberPadDisplay"), QStringLiteral("12"));
    snapshot(QStringLiteral("number-pad-qty-phone.png"));
    key(Qt::Key_Escape);
    waitClosed();
    EXPECT_EQ(line("p")->qty, 3);

    // Without this the flag from the Escape above would let the next waitClosed return before the
    // confirm has taken effect.
    m_closed = false;
    opened(showNumberPad(m_window->centralWidget(), *m_container, PadMode::qty, QStringLiteral("p"),
                         [this] { m_closed = true; }));
    type(QStringLiteral("12"));
    tabTo(part<QWidget>("numberPadConfirm"));
    key(Qt::Key_Space);
    waitClosed();
    EXPECT_EQ(line("p")->qty, 12);
}

// The bill is 3000 + 3000 + 4000 = 10,000, so the 5 % ceiling is 500 and the typed 700 goes over
// it.
TEST_F(SellDialogsScreenTest, AnInvoiceDiscountAboveTheCeilingWarnsAndAChipBringsItBack) {
    cart().add(sellDialogsLine("a", QStringLiteral("Augmentin 1 g"), 1, 3000));
    cart().add(sellDialogsLine("b", QStringLiteral("Brufen 400 mg"), 1, 3000));
    cart().add(sellDialogsLine("c", QStringLiteral("Cataflam 50 mg"), 1, 4000));
    opened(showDiscountModal(host(1280, 800), *m_container, [this] { m_closed = true; }));
    ASSERT_TRUE(edit("discountInvoiceAmount")->hasFocus());
    type(QStringLiteral("700"));
    // The preview already uses the rounded amount, 750 as a multiple of 250, while the field still
    // holds the typed 700. The sign is U+2212, the minus sign, not a hyphen.
    EXPECT_EQ(textOf("discountCut"), QStringLiteral("\u2212750"));
    ASSERT_TRUE(part<QWidget>("discountWarning"));
    EXPECT_TRUE(part<QWidget>("discountWarning")->isVisible());
    snapshot(QStringLiteral("discount-invoice-desktop.png"));

    // Leaving the field rounds what it holds.
    auto* chips = part<ModalChipsBase>("discountChips");
    ASSERT_TRUE(chips);
    ASSERT_EQ(chips->chips().size(), 2);  // 2 % and 5 %
    // Tabbing to the chip takes the focus off the field, and that is what turns 700 into 750
    // before the chip is pressed.
    tabTo(chips->chips().at(1));
    EXPECT_EQ(edit("discountInvoiceAmount")->text(), QStringLiteral("750"));
    key(Qt::Key_Space);
    // The chip works on the bill total: 5 % of 10,000 is 500, exactly the ceiling, which no longer
    // warns.
    EXPECT_EQ(edit("discountInvoiceAmount")->text(), QStringLiteral("500"));
    EXPECT_TRUE(chips->isOn(1));
    // The warning may be gone or merely hidden; either passes.
    EXPECT_FALSE(part<QWidget>("discountWarning") && part<QWidget>("discountWarning")->isVisible());
    // The focus is still on the chip. Space presses it, while Enter applies the whole dialog.
    key(Qt::Key_Return);
    waitClosed();
    EXPECT_EQ(cart().state().invoiceDiscountIqd, 500);
}

TEST_F(SellDialogsScreenTest, LineDiscountsRoundOnLeavingAndClearingRemovesEveryDiscount) {
    cart().add(sellDialogsLine("a", QStringLiteral("Augmentin 1 g"), 2, 5000));
    cart().add(sellDialogsLine("b", QStringLiteral("Brufen 400 mg"), 1, 3000));
    // An invoice discount with no line discounts makes the dialog start in invoice mode, so the
    // test has to switch to line mode itself. It also gives Escape something to leave untouched.
    cart().setDiscounts({}, 750);
    opened(showDiscountModal(host(390, 844), *m_container, [this] { m_closed = true; }));
    tabTo(part<QWidget>("discountModeLine"));
    key(Qt::Key_Space);
    tabTo(edit("discountLine_a"));
    type(QStringLiteral("125"));
    // Moving to the next field rounds the first: 125 is half a step of 250 and goes up to 250,
    // which leaves 2 * 5000 - 250 = 9,750 net.
    tabTo(edit("discountLine_b"));
    EXPECT_EQ(edit("discountLine_a")->text(), QStringLiteral("250"));
    EXPECT_EQ(textOf("discountLineNet_a"), QStringLiteral("9,750"));
    type(QStringLiteral("9000"));  // more than the line is worth
    // The cap works while typing, before the field is left: the line is worth 3,000, so 9000
    // becomes 3,000.
    EXPECT_EQ(edit("discountLine_b")->text(), QStringLiteral("3,000"));
    snapshot(QStringLiteral("discount-lines-phone.png"));
    key(Qt::Key_Escape);
    waitClosed();
    EXPECT_EQ(cart().state().invoiceDiscountIqd, 750);
    EXPECT_EQ(line("a")->discountIqd, 0);

    m_closed = false;
    cart().setLineDiscount(QStringLiteral("a"), 500);
    opened(showDiscountModal(m_window->centralWidget(), *m_container, [this] { m_closed = true; }));
    EXPECT_TRUE(part<QWidget>("discountLines")->isVisible());  // a line discount opens line mode
    // Clear applies and closes the dialog by itself, with no separate confirm.
    tabTo(part<QWidget>("discountClear"));
    key(Qt::Key_Space);
    waitClosed();
    EXPECT_EQ(line("a")->discountIqd, 0);
    EXPECT_EQ(cart().state().invoiceDiscountIqd, 0);

    // Enter inside a line's field applies the dialog.
    m_closed = false;
    cart().setLineDiscount(QStringLiteral("b"), 250);
    opened(showDiscountModal(m_window->centralWidget(), *m_container, [this] { m_closed = true; }));
    tabTo(edit("discountLine_a"));
    // Mixes a thousands separator, Western and Arabic-Indic digits, read as 1,125. Enter rounds it
    // to 1,250 without the field being left first, and the discount of 250 on the other line
    // stays.
    type(QStringLiteral("1,1٢٥"));
    key(Qt::Key_Return);
    waitClosed();
    EXPECT_EQ(line("a")->discountIqd, 1250);
    EXPECT_EQ(line("b")->discountIqd, 250);
}

// Sets up the three balances the picker tells apart: c1 owes 15,000, c4 has 2,500 in credit
// through a negative ledger sum, and c3 has no ledger rows and counts as settled. c2 is inactive
// and must not be listed.
class CustomerPickerScreenTest : public SellDialogsScreenTest {
protected:
    void SetUp() override {
        SellDialogsScreenTest::SetUp();
        sql({insertRow("customers", {{"id", "c1"},
                                     {"name", "أحمد كريم"},
                                     {"phone", "07701234567"},
                                     {"is_active", "1"}}),
             insertRow("customers", {{"id", "c2"}, {"name", "بشير"}, {"is_active", "0"}}),
             insertRow("customers", {{"id", "c3"}, {"name", "Sara Adel"}, {"is_active", "1"}}),
             insertRow("customers", {{"id", "c4"},
                                     {"name", "علي حسين"},
                                     {"phone", "07809998877"},
                                     {"is_active", "1"}}),
             insertRow("party_ledger",
                       {{"party_kind", "customer"}, {"party_id", "c1"}, {"amount_iqd", "15000"}}),
             insertRow("party_ledger",
                       {{"party_kind", "customer"}, {"party_id", "c4"}, {"amount_iqd", "-2500"}})});
        cart().add(sellDialogsLine("p", QStringLiteral("Panadol"), 1, 1000));
    }
    // The size matters only when no window exists yet; otherwise the picker opens over the current
    // one. Rows arrive after the dialog does, so the wait for c1 needs that customer to stay
    // active in the test data.
    void open(int width, int height) {
        m_closed = false;
        m_choice.reset();
        QWidget* context = m_window ? m_window->centralWidget() : host(width, height);
        opened(
            showCustomerPicker(context, *m_container, [this](std::optional<CustomerChoice> choice) {
                // The choice is both recorded and applied to the cart, so a test can tell what the
                // picker answered from what it did to the bill.
                m_closed = true;
                m_choice = choice;
                applyCustomerChoice(*m_container, choice);
            }));
        settleUntil([&] { return part<QWidget>("customerRow_c1") != nullptr; });
        settle();
    }
    std::optional<CustomerChoice> m_choice;
};

TEST_F(CustomerPickerScreenTest, APhoneTypedInArabicDigitsFindsTheCustomer) {
    open(1280, 800);
    EXPECT_FALSE(part<QWidget>("customerRow_c2"));  // inactive
    EXPECT_EQ(part<PagePill>("customerDebt_c1")->options().label, QStringLiteral("15,000"));
    EXPECT_EQ(part<PagePill>("customerDebt_c3")->options().label, QStringLiteral("مسدد"));
    EXPECT_EQ(part<PagePill>("customerDebt_c4")->options().label, QStringLiteral("له 2,500"));
    snapshot(QStringLiteral("customer-picker-desktop.png"));
    ASSERT_TRUE(edit("customerPickerSearch")->hasFocus());
    // These digits are 0770 in Arabic-Indic form. They match the stored 07701234567 of c1 but not
    // the 0780 of c4.
    type(QStringLiteral("٠٧٧٠"));
    EXPECT_TRUE(part<QWidget>("customerRow_c1"));
    EXPECT_FALSE(part<QWidget>("customerRow_c4"));
    tabTo(part<QWidget>("customerRow_c1"));
    key(Qt::Key_Space);
    waitClosed();
    ASSERT_TRUE(m_choice);
    EXPECT_EQ(m_choice->id, QStringLiteral("c1"));
    EXPECT_EQ(cart().state().customerId, QStringLiteral("c1"));
    EXPECT_EQ(cart().state().customerName, QStringLiteral("أحمد كريم"));
}

TEST_F(CustomerPickerScreenTest, CancelKeepsTheCustomerAndTheCashOptionRemovesIt) {
    cart().setCustomer(QStringLiteral("c4"), QStringLiteral("علي حسين"));
    host(390, 844);
    open(390, 844);
    type(QStringLiteral("zzz"));
    EXPECT_EQ(textOf("customerPickerNone"), QStringLiteral("لا توجد نتائج مطابقة"));
    key(Qt::Key_Escape);
    waitClosed();
    // No value means the picker was cancelled, and the cart keeps its customer. The closed flag
    // shows that the callback did run, since m_choice is also empty before it.
    EXPECT_EQ(m_choice, std::nullopt);
    EXPECT_EQ(cart().state().customerId, QStringLiteral("c4"));

    open(390, 844);
    snapshot(QStringLiteral("customer-picker-phone.png"));
    tabTo(part<QWidget>("customerPickerCash"));
    key(Qt::Key_Space);
    waitClosed();
    // The cash option answers with an empty CustomerChoice, which differs from no answer: it takes
    // the customer off the bill.
    EXPECT_EQ(m_choice, CustomerChoice{});
    EXPECT_EQ(cart().state().customerId, std::nullopt);
}

}  // namespace
}  // namespace velora
