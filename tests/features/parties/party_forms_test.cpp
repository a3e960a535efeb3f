// The party forms on screen, driven by keyboard and found by object name.

#include "features/parties/presentation/party_forms.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/parties/party_providers.h"
#include "data/parties/rep_providers.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "parties_ground.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace velora::testing {
namespace {

// Drives the customer, supplier, representative, voucher and statement dialogs as a user would,
// mostly from the keyboard, and checks both the widgets and the stored rows. The fixture seeds a
// pharmacist who may sell and manage parties, then offers helpers that tab to a button, press it
// and wait for a dialog to be destroyed. A dialog opens through a show function that returns its
// route and reports its result to a callback, so tests wait for the route to close before they
// read the result. Layouts are captured as snapshots at the sizes given here.
struct Size {
    int width;
    int height;
    const char* tag;
};

// Adds keyboard and dialog helpers to the screen fixture. The window, the lookup of parts by
// object name and the snapshots come from the base class.
class PartyFormsTest : public ScreenFixture {
protected:
    PartyFormsTest() : ScreenFixture(QStringLiteral("parties")) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        ScreenFixture::SetUp();
        std::vector<std::string> rows = partiesGround("pharmacist", {"sell", "manage_parties"});
        sql(rows);
        keep(postingGateProvider);
        keep(pharmacyProvider);
        keep(currentProfileProvider);
        keep(grantedPermissionsProvider);
        keep(canProvider(Permission::sell));
        settleUntil([&] {
            return std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)) &&
                   m_container->read(canProvider(Permission::sell));
        });
        // The wait above does not replace this check. A fatal failure in SetUp keeps the test body
        // from running, so a missing context is reported here and not as a puzzling failure inside
        // a dialog.
        ASSERT_TRUE(std::holds_alternative<PostingContext>(m_container->read(postingGateProvider)));
    }

    // QPointer turns null when the route object is destroyed, so this waits for its end and not
    // merely for it to be hidden. Without it the next lookup by object name could find a part of
    // the old dialog.
    void waitClosed(QPointer<OverlayRoute>& route) {
        settleUntil([&] { return !route; });
        // The next dialog opens on an active window, as after a person's tap.
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
    }
    // Walks the real tab order, so a control that Tab cannot reach fails the test. The limit of 30
    // steps ends the loop when the target is never reached. With no focused widget the key goes to
    // the target's window. ASSERT_TRUE returns from the enclosing function, which is why this one
    // returns void.
    void tabTo(QWidget* target) {
        for (int i = 0; i < 30 && !target->hasFocus(); ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at ? at : target->window(), Qt::Key_Tab);
        }
        ASSERT_TRUE(target->hasFocus()) << target->objectName().toStdString();
    }
    void press(QWidget* button) {
        tabTo(button);
        QTest::keyClick(button, Qt::Key_Space);
    }
    // Removes the invisible direction isolates around a figure, so that its text can be compared
    // with plain digits.
    static QString plain(QString text) {
        return text.remove(QChar(0x2066)).remove(QChar(0x2068)).remove(QChar(0x2069));
    }
    // Waits for a customer of this name to appear in the summaries, not for a particular balance;
    // a caller that needs one has to repeat the call. The name should be unique, because the last
    // match wins.
    std::optional<PartyRef> customerRef(const QString& name) {
        keep(customerSummariesProvider);
        std::optional<PartyRef> found;
        settleUntil([&] {
            // The local copy keeps alive the list that rows points into. valueOrNull gives null
            // while there is no value, and the wait then goes on.
            const auto list = m_container->read(customerSummariesProvider);
            if (const auto* rows = list.valueOrNull()) {
                for (const CustomerSummary& c : *rows) {
                    if (c.name == name)
                        found = PartyRef::ofCustomer(c);
                }
            }
            return found.has_value();
        });
        return found;
    }
};

TEST_F(PartyFormsTest, AddACustomerTakeAReceiptAndSeeTheStatement) {
    auto* w = window(1280, 800);
    w->setCentralWidget(new QWidget);
    std::optional<QString> savedId;
    QPointer<OverlayRoute> route =
        showCustomerForm(w->centralWidget(), *m_container, std::nullopt,
                         [&](std::optional<QString> id) { savedId = id; });
    settleUntil([&] { return route && route->isVisible(); }, 3000);
    auto* name = part<ModalTextField>("customerName");
    ASSERT_NE(name, nullptr);
    settleUntil([&] { return name->edit()->hasFocus(); }, 2000);
    ASSERT_TRUE(name->edit()->hasFocus()) << "the name takes the focus";

    // Enter with a blank name only marks the attempt.
    QTest::keyClick(name->edit(), Qt::Key_Return);
    EXPECT_TRUE(name->isError());
    ASSERT_NE(part("customerWarning"), nullptr);
    snapshot(QStringLiteral("customer-form-blank-desktop.png"));

    // The spaces around the name are deliberate: the query after the save expects it trimmed.
    typeInto(name->edit(), QStringLiteral("  أحمد الجبوري "));
    EXPECT_FALSE(name->isError());
    auto* limit = part<ModalTextField>("customerLimit");
    tabTo(limit->edit());
    typeInto(limit->edit(), QStringLiteral("12.5"));
    EXPECT_TRUE(limit->isError()) << "a fraction is not a limit";
    // Enter goes to the name field twice, first while the limit has the focus and then with the
    // focus moved to the name. Neither may save while the limit is invalid.
    QTest::keyClick(name->edit(), Qt::Key_Return);
    name->edit()->setFocus();
    QTest::keyClick(name->edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(count("SELECT count(*) FROM customers"), 0) << "12.5 must not be stored as 125";
    snapshot(QStringLiteral("customer-form-bad-limit-desktop.png"));

    // Clearing the field keeps the rejected 12.5 out of the next entry, which uses Arabic digits
    // and the Arabic thousands separator and must be stored as 250000.
    limit->edit()->clear();
    typeInto(limit->edit(), QStringLiteral("٢٥٠٬٠٠٠"));
    EXPECT_FALSE(limit->isError());
    press(part("customerSave"));
    waitClosed(route);
    // The callback must have delivered the new id by now; the ledger row below is written for that
    // customer.
    ASSERT_TRUE(savedId.has_value());
    EXPECT_EQ(value("SELECT name FROM customers"), db::SqlValue(QStringLiteral("أحمد الجبوري")));
    EXPECT_EQ(count("SELECT credit_limit_iqd FROM customers"), 250000);

    // A charge of 30,000, then a receipt of 10,000 through the form.
    sql(
        {"INSERT INTO party_ledger (id, pharmacy_id, party_kind, party_id, amount_iqd, "
         "doc_type, occurred_at, business_date, created_at, memo) VALUES ('pl1', 'ph', "
         "'customer', '" +
         savedId->toStdString() +
         "', 30000, 'sale', '2026-03-09T08:00:00.000Z', '2026-03-09', 'x', NULL)"});
    std::optional<PartyRef> party;
    // The ledger row was written straight to the database, so the summaries catch up with it
    // later. The loop reads them again until the balance is 30,000.
    settleUntil([&] {
        party = customerRef(QStringLiteral("أحمد الجبوري"));
        return party && party->balanceIqd == 30000;
    });
    ASSERT_TRUE(party && party->balanceIqd == 30000);

    std::optional<PostedVoucher> posted;
    route = showPaymentForm(w->centralWidget(), *m_container, *party,
                            [&](std::optional<PostedVoucher> v) { posted = v; });
    settleUntil([&] { return route && route->isVisible(); }, 3000);
    auto* amount = part<ModalTextField>("voucherAmount");
    settleUntil([&] { return amount->edit()->hasFocus(); }, 2000);
    ASSERT_TRUE(amount->edit()->hasFocus()) << "the amount takes the focus";
    // One more than the 30,000 owed, the smallest overpayment. The field turns to an error while
    // typing, and Enter must not post it.
    typeInto(amount->edit(), QStringLiteral("30001"));
    EXPECT_TRUE(amount->isError());
    ASSERT_NE(part("voucherWarning"), nullptr);
    QTest::keyClick(amount->edit(), Qt::Key_Return);
    settle();
    EXPECT_EQ(count("SELECT count(*) FROM cash_ledger"), 0) << "an overpayment is not posted";
    snapshot(QStringLiteral("voucher-form-overpaying-desktop.png"));
    amount->edit()->clear();
    typeInto(amount->edit(), QStringLiteral("10000"));
    EXPECT_FALSE(amount->isError());
    press(part("voucherSave"));
    waitClosed(route);
    ASSERT_TRUE(posted.has_value());
    // This is the only cash row, since the overpayment above left the table empty.
    EXPECT_EQ(count("SELECT amount_iqd FROM cash_ledger"), 10000);

    std::optional<PartyRef> toPay;
    // The statement is given the balance from before the receipt on purpose. It must show 30,000 -
    // 10,000 = 20,000 from the ledger and not repeat the figure it was handed.
    route = showStatement(w->centralWidget(), *m_container, party->withBalance(30000),
                          [&](std::optional<PartyRef> p) { toPay = p; });
    settleUntil([&] { return part("statementList") != nullptr; });
    ASSERT_NE(part("statementList"), nullptr);
    EXPECT_EQ(plain(part<TextBlock>("statementBalance")->text()), QStringLiteral("20,000"));
    EXPECT_EQ(part<TextBlock>("statementWord")->text(), QStringLiteral("عليه"));
    snapshot(QStringLiteral("statement-desktop.png"));
    press(part("statementPay"));
    waitClosed(route);
    ASSERT_TRUE(toPay.has_value());
    // The pay button passes on the fresh balance, so a payment form opened from it would not start
    // from the old 30,000.
    EXPECT_EQ(toPay->balanceIqd, 20000);
}

TEST_F(PartyFormsTest, FormsAtPhoneWidthAndEscapeClosesWithNothing) {
    for (const Size size : {Size{1280, 800, "desktop"}, Size{420, 820, "phone"}}) {
        SCOPED_TRACE(size.tag);
        auto* w = window(size.width, size.height);
        w->setCentralWidget(new QWidget);
        // Becomes true only if the callback runs with no id. A callback that never came and one
        // that carried an id would both leave it false.
        bool closed = false;
        QPointer<OverlayRoute> route =
            showSupplierForm(w->centralWidget(), *m_container, std::nullopt,
                             [&](std::optional<QString> id) { closed = !id.has_value(); });
        settleUntil([&] { return route && route->isVisible(); }, 3000);
        ASSERT_NE(part("supplierOpening"), nullptr);
        snapshot(QStringLiteral("supplier-form-%1.png").arg(QLatin1String(size.tag)));
        press(part("supplierCancel"));
        waitClosed(route);
        settleUntil([&] { return closed; });
        EXPECT_TRUE(closed);

        route = showCustomerForm(w->centralWidget(), *m_container, std::nullopt);
        settleUntil([&] { return route && route->isVisible(); }, 3000);
        snapshot(QStringLiteral("customer-form-%1.png").arg(QLatin1String(size.tag)));
        // dismiss() closes the dialog from code, with no button pressed; no result callback is
        // given here.
        route->dismiss();
        waitClosed(route);

        // This party is built by hand and has no row in the database. The payment form works from
        // the balance it is given, while the statement looks for movements and finds none.
        PartyRef party;
        party.kind = PartyKind::customer;
        party.id = QStringLiteral("none");
        party.name = QStringLiteral("عميل بلا حركات");
        party.balanceIqd = 60000;
        route = showPaymentForm(w->centralWidget(), *m_container, party);
        settleUntil([&] { return route && route->isVisible(); }, 3000);
        // The quick amounts are numbered from 0, so three of them end at voucherQuick2 and
        // voucherQuick3 must not exist.
        ASSERT_NE(part("voucherQuick2"), nullptr);
        EXPECT_EQ(part("voucherQuick3"), nullptr) << "only three quick amounts below 60,000";
        press(part("voucherQuick1"));
        // A quick amount fills the field with its grouped text, as the user would read it, and not
        // with bare digits.
        EXPECT_EQ(part<ModalTextField>("voucherAmount")->text(), QStringLiteral("30,000"));
        snapshot(QStringLiteral("voucher-form-%1.png").arg(QLatin1String(size.tag)));
        route->dismiss();
        waitClosed(route);

        route = showStatement(w->centralWidget(), *m_container, party);
        // The empty state appears although the party carries a balance of 60,000, because it
        // depends on the movements alone.
        settleUntil([&] { return part("statementEmpty") != nullptr; });
        snapshot(QStringLiteral("statement-empty-%1.png").arg(QLatin1String(size.tag)));
        route->dismiss();
        waitClosed(route);
    }
}

TEST_F(PartyFormsTest, ARefusedSaveClearsTheBusyStateAndKeepsTheEntries) {
    // Editing a supplier that is gone: the repository refuses, the dialog
    // shows why with its buttons live again.
    SupplierSummary gone;
    gone.id = QStringLiteral("missing");
    gone.name = QStringLiteral("مذخر محذوف");
    // Above what the term field accepts: the form opens with 3650 in its place, as checked below.
    gone.paymentTermsDays = 5000;
    auto* w = window(1280, 800);
    w->setCentralWidget(new QWidget);
    QPointer<OverlayRoute> route = showSupplierForm(w->centralWidget(), *m_container, gone);
    settleUntil([&] { return route && route->isVisible(); }, 3000);
    EXPECT_EQ(part<ModalTextField>("supplierTerm")->text(), QStringLiteral("3650"));
    // The opening balance field exists but is hidden when a supplier is edited; it belongs to
    // adding one.
    EXPECT_EQ(part("supplierOpening")->isVisible(), false);
    auto* save = part<PosModalButton>("supplierSave");
    press(save);
    // The error part is created only after the repository has answered, so its appearance also
    // marks the end of the save. The button states are read after that.
    settleUntil([&] { return part("supplierError") != nullptr; });
    ASSERT_NE(part("supplierError"), nullptr);
    EXPECT_FALSE(save->isBusy());
    EXPECT_TRUE(save->isEnabledButton());
    EXPECT_TRUE(part<PosModalButton>("supplierCancel")->isEnabledButton());
    EXPECT_EQ(part<ModalTextField>("supplierName")->text(), QStringLiteral("مذخر محذوف"));
    snapshot(QStringLiteral("supplier-form-refused-desktop.png"));
}

TEST_F(PartyFormsTest, ARepresentativeIsSavedByKeyboardWithItsDefaultSupplier) {
    sql(
        {"INSERT INTO suppliers (id, pharmacy_id, name, is_active, created_at, updated_at) "
         "VALUES ('s1', 'ph', 'مذخر النور', 1, 'x', 'x')"});
    keep(supplierSummariesProvider);
    for (const Size size : {Size{1280, 800, "desktop"}, Size{420, 820, "phone"}}) {
        SCOPED_TRACE(size.tag);
        auto* w = window(size.width, size.height);
        w->setCentralWidget(new QWidget);
        bool saved = false;
        QPointer<OverlayRoute> route =
            showRepFormModal(w->centralWidget(), *m_container, std::nullopt,
                             [&](std::optional<bool> done) { saved = done.value_or(false); });
        settleUntil([&] { return route && route->isVisible(); }, 3000);
        auto* name = part<ModalTextField>("repName");
        settleUntil([&] { return name->edit()->hasFocus(); }, 2000);
        ASSERT_TRUE(name->edit()->hasFocus());
        auto* save = part<PosModalButton>("repSave");
        typeInto(name->edit(), QStringLiteral("  علي حسين "));
        EXPECT_FALSE(save->isEnabledButton()) << "a company is needed too";
        auto* company = part<ModalTextField>("repCompany");
        tabTo(company->edit());
        // Spaces alone do not count as a company, so saving stays disabled until real text is
        // typed.
        typeInto(company->edit(), QStringLiteral("   "));
        EXPECT_FALSE(save->isEnabledButton());
        company->edit()->clear();
        typeInto(company->edit(), QStringLiteral("Rameda"));
        EXPECT_TRUE(save->isEnabledButton());
        snapshot(QStringLiteral("rep-form-%1.png").arg(QLatin1String(size.tag)));
        // The phone pass checks the layout and the button rules, then leaves without saving. The
        // desktop pass thus stores the only representative, and the queries below need no WHERE
        // clause.
        if (size.width < 900) {
            route->dismiss();
            waitClosed(route);
            continue;
        }
        press(save);
        waitClosed(route);
        EXPECT_TRUE(saved);
        EXPECT_EQ(value("SELECT name FROM reps"), db::SqlValue(QStringLiteral("علي حسين")));
        EXPECT_EQ(count("SELECT is_active FROM reps"), 1);
        // The form does not pick a supplier by itself: s1 exists, but nothing was chosen, so NULL
        // is stored.
        EXPECT_EQ(value("SELECT default_supplier_id FROM reps"), db::SqlValue(nullptr));
    }
}

// Covers a failure the repository does not expect, in contrast to the refusal of a missing
// supplier: the dialog must still show an error, drop its busy state and keep what was typed.
TEST_F(PartyFormsTest, AnUnexpectedFailureLeavesTheFormUsableWithTheFixedText) {
    auto* w = window(1280, 800);
    w->setCentralWidget(new QWidget);
    QPointer<OverlayRoute> route = showCustomerForm(w->centralWidget(), *m_container, std::nullopt);
    settleUntil([&] { return route && route->isVisible(); }, 3000);
    typeInto(part<ModalTextField>("customerName")->edit(), QStringLiteral("سعاد"));
    // The table is gone under the form: a database error, not a refusal.
    sql({"ALTER TABLE customers RENAME TO customers_away"});
    auto* save = part<PosModalButton>("customerSave");
    press(save);
    settleUntil([&] { return part("customerError") != nullptr; });
    ASSERT_NE(part("customerError"), nullptr);
    EXPECT_FALSE(save->isBusy());
    EXPECT_TRUE(part<PosModalButton>("customerCancel")->isEnabledButton());
    EXPECT_EQ(part<ModalTextField>("customerName")->text(), QStringLiteral("سعاد"));
    snapshot(QStringLiteral("customer-form-unexpected-desktop.png"));
    // The dialog is still open at this point, so the table gets its name back before the test
    // ends.
    sql({"ALTER TABLE customers_away RENAME TO customers"});
}

}  // namespace
}  // namespace velora::testing
