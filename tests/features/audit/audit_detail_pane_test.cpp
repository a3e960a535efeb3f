// The audit event's detail pane on screen: a link closes it and opens its
// screen, the keyboard alone reaches and follows the link or closes the pane,
// and the pictures of one pane per kind at each width.

#include "features/audit/presentation/audit_detail_pane.h"

#include "features/navigation/application/navigation_providers.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QJsonObject>
#include <QMainWindow>

#include <algorithm>

namespace velora::audit_detail_pane_test {
namespace {

// 10 March 2026, 09:00 local time (the fixture's clock).
QDateTime local(int day, int h, int m = 0) {
    // The clock time is taken in the machine's own time zone and then turned to UTC, so the pane,
    // which shows local time, reads the same hour wherever the test runs.
    return QDateTime(QDate(2026, 3, day), QTime(h, m)).toUTC();
}

// Fills the fields the event kinds share and leaves those of the one kind to the caller. The name
// goes through fromUtf8 because it is Arabic text; the actor stays "u1" whatever name is given.
template <class Event>
Event by(const char* who = "سارة الكاتب") {
    Event e;
    e.id = QStringLiteral("e1");
    e.at = local(10, 8, 40);
    e.actorId = QStringLiteral("u1");
    e.who = QString::fromUtf8(who);
    e.terminalId = QStringLiteral("t1");
    e.till = QStringLiteral("الكاونتر 1");
    return e;
}

// The names serve as keys for the link test and as parts of the picture names. The order counts
// too: the keyboard test takes the refund by its index, 3, so a new kind belongs after it or that
// index must move.
std::vector<std::pair<const char*, AuditEvent>> oneOfEachKind() {
    auto override = by<OverrideEvent>();
    override.kind = SaleOverrideKind::belowCost;
    override.docNo = QStringLiteral("S-000412");
    override.productName = QStringLiteral("Panadol Extra 500mg");
    override.approvedBy = QStringLiteral("u2");
    override.approver = QStringLiteral("ليلى حسن");
    // The figures agree with one another: 2 × 1,750 is a cost of 3,500, and a net of 3,000 leaves
    // a loss of 500.
    override.detail = {{"qty", 2}, {"unit_cost_iqd", 1750}, {"net_iqd", 3000}, {"loss_iqd", 500}};

    auto discount = by<DiscountEvent>();
    discount.docNo = QStringLiteral("S-000418");
    discount.subtotalIqd = 40000;
    discount.discountIqd = 5000;
    // The same id as the actor's, so this discount is approved by the person who asked for it,
    // while the override above has a second person.
    discount.approvedBy = QStringLiteral("u1");
    discount.approver = discount.who;

    auto failed = by<LoginEvent>();
    failed.kind = LoginKind::pinFailed;
    failed.forApproval = true;
    failed.attempt = 3;
    failed.lockedUntil = local(10, 8, 45);

    auto refund = by<RefundEvent>("عمر الراوي");
    refund.returnDocNo = QStringLiteral("R-000031");
    refund.invoiceDocNo = QStringLiteral("S-000377");
    refund.invoiceTotalIqd = 27500;
    // Less than the invoice's 27,500, so the pane words this as a return from an invoice and not
    // as a cancellation.
    refund.amountIqd = 7500;
    refund.cashierId = QStringLiteral("u1");
    refund.cashier = QStringLiteral("سارة الكاتب");
    refund.soldAt = local(9, 19, 10);
    refund.note = QStringLiteral("أعاد الزبون علبة لم تُفتح.");

    auto price = by<PriceEvent>();
    price.product = QStringLiteral("Augmentin 1g");
    price.field = PriceKind::box;
    // A cut of 1,500, the figure that the picture test looks for in the change row.
    price.oldPriceIqd = 12000;
    price.newPriceIqd = 10500;

    auto reopen = by<ReopenEvent>();
    // by() has set a till; a reopened day is shown here without one, so both the id and the name
    // are taken away again.
    reopen.terminalId.reset();
    reopen.till.reset();
    reopen.businessDate = QStringLiteral("2026-03-08");
    reopen.reason = QStringLiteral("فاتورة شراء سُجّلت بعد الإغلاق ويجب أن تدخل في اليوم نفسه.");
    reopen.totalSalesIqd = 1250000;
    reopen.invoiceCount = 84;
    reopen.closingCashIqd = 990000;

    return {{"override", override}, {"discount", discount}, {"failed-pin", failed},
            {"refund", refund},     {"price", price},       {"reopen", reopen}};
}

class AuditDetailPaneTest : public testing::ScreenFixture {
protected:
    AuditDetailPaneTest() : ScreenFixture(QStringLiteral("audit")) {}

    void TearDown() override {
        // The percentage is set through a static call and would outlive the test, so it goes back
        // to 100 for the tests that follow one drawn at 125.
        DisplayScale::setPercent(100);
        ScreenFixture::TearDown();
    }

    // A page under the pane, in the window's scaler and layout scope.
    QWidget* openPage(int width, int height = 800, int percent = 100) {
        // Built from the inside out: the page goes into the scope, the scope into the scaler, and
        // the main window takes ownership of the scaler as its central widget. The page is
        // returned once the layout has settled, since the pane is opened over it.
        auto* w = window(width, height);
        auto* scaler = new DisplayScaler(percent);
        auto* scope = new PosLayoutScope;
        auto* page = new QWidget;
        scope->setChild(page);
        scaler->setChild(scope);
        w->setCentralWidget(scaler);
        settle();
        return page;
    }
    // Looks through the whole widget tree and gives the first visible match, or null. A pane that
    // is hidden but not yet deleted therefore counts as closed.
    template <class W = QWidget>
    W* shown(const char* name) const {
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }
    // Sends the key to the widget that holds the focus, as a real keyboard would, or to the window
    // when nothing has it. It settles afterwards, so the caller can check the result at once.
    void key(Qt::Key k) {
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : m_window.get(), k);
        settle();
    }
    Destination active() { return m_container->read(activeDestinationProvider).state(); }
};

TEST_F(AuditDetailPaneTest, ALinkClosesThePaneAndOpensItsScreen) {
    const struct {
        const char* kind;
        Destination to;
    } cases[] = {{"override", Destination::receipts},
                 {"price", Destination::materials},
                 {"reopen", Destination::endOfDay}};
    const auto events = oneOfEachKind();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QWidget* page = openPage(1280);
        // Starts from the audit screen each time, so that the destination checked at the end can
        // only come from the link.
        m_container->read(activeDestinationProvider).select(Destination::audit);
        // The reference points into events, which outlives the loop. The kinds are compared as
        // strings, not as pointers, and a kind in the cases must be a name that oneOfEachKind
        // gives, because the iterator is followed directly.
        const auto& event = std::find_if(events.begin(), events.end(), [&](const auto& e) {
                                return std::string(e.first) == c.kind;
                            })->second;
        showAuditDetail(page, *m_container, event);
        settle();
        ASSERT_TRUE(shown("auditDetail"));
        auto* link = shown<HoverButton>("auditDetailLink");
        ASSERT_TRUE(link);
        QTest::mouseClick(link, Qt::LeftButton);
        settle();
        EXPECT_FALSE(shown("auditDetail"));
        EXPECT_EQ(active(), c.to);
    }
}

TEST_F(AuditDetailPaneTest, ThePaneWithTheKeyboardAlone) {
    QWidget* page = openPage(1366, 768);
    m_container->read(activeDestinationProvider).select(Destination::audit);
    // Index 3 is the refund, whose link leads to the receipts. The copy is needed because the
    // vector is gone after this line.
    const AuditEvent refund = oneOfEachKind()[3].second;

    // Tab reaches the link and Enter follows it.
    showAuditDetail(page, *m_container, refund);
    settle();
    ASSERT_TRUE(shown("auditDetail"));
    // Stops after ten Tabs, so a link that the keyboard can't reach fails the check below instead
    // of looping for ever.
    for (int i = 0; i < 10 && QApplication::focusWidget() != shown("auditDetailLink"); ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), shown("auditDetailLink"));
    key(Qt::Key_Return);
    EXPECT_FALSE(shown("auditDetail"));
    EXPECT_EQ(active(), Destination::receipts);

    // Esc closes it and leaves the screen as it was.
    m_container->read(activeDestinationProvider).select(Destination::audit);
    // The same page takes a second pane after the first was closed by its link.
    showAuditDetail(page, *m_container, refund);
    settle();
    ASSERT_TRUE(shown("auditDetail"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(shown("auditDetail"));
    EXPECT_EQ(active(), Destination::audit);
}

TEST_F(AuditDetailPaneTest, PicturesOfEachKindAtEachWidth) {
    const struct {
        int width;
        int height;
        int percent;
        const char* tag;
    } sizes[] = {{1366, 768, 100, "1366"},
                 {1280, 800, 100, "1280"},
                 {900, 1000, 100, "900"},
                 {1366, 768, 125, "1366-125"},
                 {640, 1100, 100, "640"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.tag);
        QWidget* page = openPage(size.width, size.height, size.percent);
        for (const auto& [kind, event] : oneOfEachKind()) {
            showAuditDetail(page, *m_container, event);
            settle();
            auto* pane = shown<PosModal>("auditDetail");
            ASSERT_TRUE(pane);
            // Only the 640 wide window is at the limit; at 900 and above the pane is a dialog.
            EXPECT_EQ(pane->isSheet(), size.width <= 640);
            if (QString::fromLatin1(kind) == QStringLiteral("price")) {
                // A cut reads its minus sign before the digits, its "د.ع" after
                // the figure's run in the row's right-to-left order.
                QString change;
                // Rows have no names of their own, so the change row is found by its label. If no
                // row matches, change stays empty and the check below fails.
                for (auto* row : pane->findChildren<ModalKeyValue*>()) {
                    auto* label = row->findChild<TextBlock*>(QStringLiteral("modalKeyValueLabel"));
                    if (label && label->text() == QStringLiteral("التغيير"))
                        change = row->valueText()->text();
                }
                EXPECT_TRUE(change.startsWith(QStringLiteral("\u2066\u22121,500\u2069 د.ع")))
                    << change.toStdString();
            }
            // The price pane at the enlarged size, for example, becomes detail-price-1366-125.png.
            snapshot(QStringLiteral("detail-%1-%2.png")
                         .arg(QString::fromLatin1(kind), QString::fromLatin1(size.tag)));
            // Closed before the next kind opens; otherwise shown() could find the old pane and the
            // next checks would read the wrong one.
            key(Qt::Key_Escape);
            ASSERT_FALSE(shown("auditDetail"));
        }
    }
}

}  // namespace
}  // namespace velora::audit_detail_pane_test
