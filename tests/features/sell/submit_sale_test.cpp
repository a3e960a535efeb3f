// The complete-sale action after the checkout: what the screen says, and what
// goes to the printer: the automatic receipt with the drawer for cash, the
// drawer alone for a cash sale when no receipt goes out, nothing otherwise.

#include "features/sell/application/submit_sale.h"
#include "checkout_fixture.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/printing/application/printer_providers.h"
#include "support/loopback_printer.h"
#include "support/print_to.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

using checkout_test::pieceLine;
using testing::await;

TEST(AfterSalePrint, ReceiptDrawerOrNothing) {
    PrinterConfig set;
    set.kind = PrinterKind::network;
    set.target = QStringLiteral("10.0.0.9");
    // The configurations build on one another: automatic is the set printer plus automatic
    // receipts, and noTarget is automatic with its target removed. That makes noTarget prove that
    // a missing target outweighs the automatic setting.
    PrinterConfig automatic = set;
    automatic.autoPrintReceipt = true;
    PrinterConfig noTarget = automatic;
    noTarget.target.clear();
    const struct {
        std::optional<PrinterConfig> config;
        bool cash;
        AfterSalePrint print;
    } cases[] = {
        {std::nullopt, true, AfterSalePrint::nothing},  // settings not read yet
        {PrinterConfig{}, true, AfterSalePrint::nothing},
        {noTarget, true, AfterSalePrint::nothing},
        {automatic, true, AfterSalePrint::receipt},
        {automatic, false, AfterSalePrint::receipt},
        {set, true, AfterSalePrint::drawerOnly},
        {set, false, AfterSalePrint::nothing},
    };
    // With a usable printer, automatic receipts go out for cash and credit alike. Without them the
    // payment decides: cash opens the drawer and credit sends nothing.
    for (const auto& c : cases)
        EXPECT_EQ(afterSalePrint(c.config, c.cash), c.print);
}

TEST(SubmitNotice, PostedAndRefused) {
    // The values expected below are the text, the warning flag, the duration in milliseconds and
    // the width. A refusal stays for 4000 against 2600 for a posted sale. The invoice number is
    // isolated so that its Latin characters keep their order within the message.
    const CheckoutState posted =
        CheckoutPosted{PostedSale{"i", "INV-T1-000007", 12500, false}, std::nullopt};
    EXPECT_EQ(submitNoticeFor(posted),
              (SubmitNotice{QStringLiteral("✓ ") + isolate(QStringLiteral("INV-T1-000007")) +
                                QStringLiteral(" • ") + Iqd::withSymbol(12500),
                            false, 2600, 340}));
    EXPECT_EQ(submitNoticeFor(CheckoutFailed{SaleFailure::emptyCart(), std::nullopt}),
              (SubmitNotice{QStringLiteral("لا توجد أصناف في السلة"), true, 4000, 340}));
    // A checkout that is idle or still posting has no outcome yet, so there is no notice to show.
    EXPECT_EQ(submitNoticeFor(CheckoutPosting{}), std::nullopt);
    EXPECT_EQ(submitNoticeFor(CheckoutIdle{}), std::nullopt);
}

// Runs whole sales against a loopback printer and looks at the jobs that reach it.
class SubmitSalePrintTest : public checkout_test::CheckoutFixture {
protected:
    std::vector<ProviderOverride> overrides() override {
        auto all = CheckoutFixture::overrides();
        PrinterConfig config;
        config.kind = PrinterKind::network;
        config.target = QStringLiteral("127.0.0.1");
        // The port belongs to this test's own printer object, which exists as a fixture member
        // before the overrides are built.
        config.port = printer.port();
        config.autoPrintReceipt = autoReceipt;
        all.push_back(printerConfigProvider.overrideWithValue(config));
        return all;
    }
    // The container is left for the test to make, because overrides() reads autoReceipt when it
    // builds the printer settings. Setting the flag after makeContainer() would not alter those
    // settings.
    bool makesContainerAtSetUp() override { return false; }

    // Sells 2 × 1000 on the current cart. The payment kind is set just for credit, so a cash call
    // relies on the cart being at cash already, also right after a credit sale. Credit needs a
    // customer, and the checkout refuses it without one.
    SubmitOutcome sell(PaymentKind kind) {
        cart().add(pieceLine("q", 2, 1000));
        if (kind == PaymentKind::credit) {
            cart().setPaymentKind(PaymentKind::credit);
            cart().setCustomer(QStringLiteral("c1"), QStringLiteral("زبون"));
        }
        return await(runSubmitSale(*m_container));
    }

    testing::LoopbackPrinter printer;
    bool autoReceipt = false;
};

TEST_F(SubmitSalePrintTest, WithoutAutomaticReceiptsOnlyACashSaleOpensTheDrawer) {
    makeContainer();
    // The credit sale below names customer c1, so that record is put into the database first.
    await(db::applyTransaction(
        pool(), [](db::Connection& c) { sales_test::customer(c, "c1", std::nullopt); }));
    // The cart sheet is marked open beforehand to show that a completed sale closes it.
    m_container->read(cartSheetOpenProvider).set(true);
    const SubmitOutcome cash = sell(PaymentKind::cash);
    ASSERT_TRUE(cash.sale);
    EXPECT_FALSE(m_container->read(cartSheetOpenProvider).state());
    ASSERT_TRUE(printer.waitForJobs(1));
    // The job is compared whole, so anything sent besides the drawer command would fail here.
    EXPECT_EQ(printer.jobs()[0], QByteArray::fromHex("1b401b70001919"));

    // On account, nothing is sent: the next cash sale's kick is the second job.
    ASSERT_TRUE(sell(PaymentKind::credit).sale);
    ASSERT_TRUE(sell(PaymentKind::cash).sale);
    ASSERT_TRUE(printer.waitForJobs(2));
    // Three sales should give two jobs. Waiting for two would not notice a third, so events are
    // drained a little longer before the count is checked.
    testing::drainEvents(20);
    EXPECT_EQ(printer.jobs().size(), 2);
}

TEST_F(SubmitSalePrintTest, TheAutomaticReceiptOfACashSaleCarriesTheDrawerPulse) {
    // This has to come before makeContainer(), which fixes the printer settings.
    autoReceipt = true;
    makeContainer();
    const SubmitOutcome outcome = sell(PaymentKind::cash);
    ASSERT_TRUE(outcome.sale);
    ASSERT_TRUE(outcome.notice);
    EXPECT_FALSE(outcome.notice->warning);
    ASSERT_TRUE(printer.waitForJobs(1));
    const QByteArray job = printer.jobs()[0];
    // The drawer command and the receipt are looked for in the same job, so the pulse travels with
    // the receipt. The check uses contains because the rest of the job depends on the receipt's
    // content.
    EXPECT_TRUE(job.contains(QByteArray::fromHex("1b70001919")));
    EXPECT_TRUE(job.contains(QByteArray::fromHex("1d7630")));  // a raster image
}

}  // namespace
}  // namespace velora
