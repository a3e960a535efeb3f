// The held transactions page over a seeded till: several causes at desktop
// and phone width, the card's details, the repair dialogs, and the keyboard.

#include "features/sync/presentation/held_transactions_page.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "features/sync/application/held_review.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/page/page_button.h"
#include "kit/page/stat_card.h"
#include "support/rows.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

namespace velora {
namespace {

using json = nlohmann::ordered_json;

// Runs the held transactions page as real widgets over a fixture database. A test first writes its
// data with seed and seedSeveral, then open builds the container and the window, and a wait lets
// the page's reads finish before anything is checked. Widgets are found by object names that carry
// the row id, such as "heldButton:101:latePost", so the ids in seedSeveral and the names in the
// tests must change together. Results are read from the widgets, from the sync_failures table and
// from saved snapshots.
const char* const kHeldPageShift = "0195a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// Holds the seeding, opening and waiting steps the tests share. m_page points at the page of the
// latest open call.
class HeldTransactionsPageTest : public testing::ScreenFixture {
protected:
    HeldTransactionsPageTest() : ScreenFixture(QStringLiteral("held")) {}
    // The container is made in open instead, after the rows are written, so that its providers
    // first read a seeded database.
    bool makesContainerAtSetUp() override { return false; }
    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    // The role goes into both the profile and the permission row, so the permission belongs to the
    // signed-in user's role. The device_state rows tie the till to profile u1 and terminal t1; the
    // profile id there must match the one inserted above it.
    void seed(const char* role = "owner", bool right = true) {
        std::vector<std::string> rows{
            "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
            "VALUES ('ph', 'P', '00:00', '2026-01-01', '2026-01-01')",
            std::string("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, "
                        "created_at, updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', '") +
                role + "', 1, 'x', 'x')",
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
            "('t1', 'ph', 'T-01', 'Till', 'x', 'x')",
            testing::insertRow("products", {{"id", "p1"}, {"name", "Paracetamol 500"}}),
            testing::insertRow("products", {{"id", "p2"}, {"name", "Amoxicillin 250"}}),
            testing::insertRow(
                "shifts",
                {{"id", kHeldPageShift}, {"shift_no", "SH-T01-000012"}, {"status", "closed"}}),
            "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
            "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')"};
        // Without this row the role has no explicit grant of resolve_quarantine, which is what the
        // read-only test relies on.
        if (right) {
            rows.push_back(std::string("INSERT INTO role_permissions (id, pharmacy_id, role, "
                                       "permission, allowed, updated_at) VALUES ('rp1', 'ph', '") +
                           role + "', 'resolve_quarantine', 1, 'x')");
        }
        sql(rows);
    }

    // Stores one held sale as one row per attempt, all with the same transaction id. The last
    // attempt takes the plain id and the given resolution; earlier ones get a digit appended and
    // count as reposted. Three attempts for "103" give the rows 1030, 1031 and 103, so each call
    // leaves at most one open row. The table gets no attempt count of its own.
    void hold(const char* id, const char* code, const std::string& message, int attempts = 1,
              bool withShift = false, std::int64_t total = 12500, const char* resolution = nullptr,
              const char* created = "2026-03-10T07:05:00.000Z") {
        json payload = {
            {"doc_no", std::string("INV-T01-00") + id}, {"total_iqd", total}, {"created_by", "u1"}};
        if (withShift)
            payload["shift_id"] = kHeldPageShift;
        // One invoice with two lines that point back to it through invoice_id. The product ids are
        // those inserted by seed, so the names can be looked up.
        const json ops = json::array(
            {{{"seq", 1},
              {"table", "invoices"},
              {"op", "insert"},
              {"pk", std::string("inv-") + id},
              {"payload", payload}},
             {{"seq", 2},
              {"table", "invoice_items"},
              {"op", "insert"},
              {"pk", std::string("it-") + id},
              {"payload", {{"invoice_id", std::string("inv-") + id}, {"product_id", "p1"}}}},
             {{"seq", 3},
              {"table", "invoice_items"},
              {"op", "insert"},
              {"pk", std::string("it2-") + id},
              {"payload", {{"invoice_id", std::string("inv-") + id}, {"product_id", "p2"}}}}});
        for (int attempt = 0; attempt < attempts; ++attempt) {
            const json stored = {
                {"txn_id", std::string("txn-") + id}, {"first_seq", 1}, {"ops", ops}};
            const QString rowId = attempt + 1 == attempts
                                      ? QString::fromLatin1(id)
                                      : QString::fromLatin1(id) + QString::number(attempt);
            const QString text = QString::fromStdString(stored.dump());
            const QString sqlstate = QString::fromLatin1(code);
            const QString said = QString::fromStdString(message);
            const bool last = attempt + 1 == attempts;
            // Earlier attempts are always resolved, the last one only when a resolution is given.
            // Otherwise both columns are stored as NULL, which is what marks the row as open.
            const db::SqlValue resolvedAt =
                !last || resolution ? db::SqlValue(QStringLiteral("2026-03-10T08:00:00.000Z"))
                                    : db::SqlValue(nullptr);
            const db::SqlValue resolved = !last ? db::SqlValue(QStringLiteral("reposted"))
                                          : resolution
                                              ? db::SqlValue(QString::fromLatin1(resolution))
                                              : db::SqlValue(nullptr);
            const QString at = QString::fromLatin1(created);
            // Each write is awaited before the next attempt is stored, and the lambda copies the
            // strings it needs.
            testing::await(pool().write([=](db::Connection& c) {
                c.exec(
                    "INSERT INTO sync_failures (id, op, target_table, target_id, sqlstate, "
                    "message, payload, created_at, reported, resolved_at, resolution) VALUES "
                    "(?, 'insert', 'invoices', ?, ?, ?, ?, ?, 1, ?, ?)",
                    {rowId, QStringLiteral("inv-") + rowId, sqlstate, said, text, at, resolvedAt,
                     resolved});
            }));
        }
    }

    // Six sales, of which 101 to 105 are open and 106 is discarded. Sales 102 and 103 also leave
    // earlier, resolved rows behind, so the table holds nine rows for six cards. Sales 103 and 104
    // share a cause with different messages, and 105 is alone in its group.
    void seedSeveral() {
        const std::string closed = std::string("shift ") + kHeldPageShift +
                                   " is closed; the sale cannot be posted into it";
        hold("101", "P0001", closed, 1, true, 12500);
        hold("102", "P0001", closed, 2, true, 4250);
        hold("103", "503", "HTTP 503: upstream timed out", 3, false, 7000);
        hold("104", "503", "SocketException: connection closed", 1, false, 0);
        hold("105", "23505",
             "duplicate key value violates unique constraint \"invoices_doc_no_key\"", 1, false,
             1800);
        hold("106", "503", "timed out", 1, false, 2600, "discarded");
    }

    // May be called again within a test, as the phone passes do: each call makes a new container
    // and a new page over the same stored rows. Widget pointers taken before a second call belong
    // to the earlier page and must not be used after it.
    HeldTransactionsPage* open(int width = 1280, int height = 2200) {
        makeContainer();
        // The profile and the permissions are kept before the page is built, since they decide
        // which buttons it offers.
        keep(currentProfileProvider);
        keep(grantedPermissionsProvider);
        auto* w = window(width, height);
        auto* scope = new PosLayoutScope;
        m_page = new HeldTransactionsPage(*m_container);
        scope->setChild(m_page);
        w->setCentralWidget(scope);
        settle();
        return m_page;
    }

    // Null means that there is no window or no button of that name, so a test can use the result
    // to show that a button is absent.
    PageButton* button(const QString& name) const {
        return m_window ? m_window->findChild<PageButton*>(name) : nullptr;
    }
    // The number of cards alone is not enough, as the cards can be there before their buttons are
    // enabled, so it also waits for the late post button of 101. That ties it to seedSeveral and
    // to a user with the review right; a read-only test needs another condition. The discarded
    // card counts too, which is why callers pass 6 for five open sales.
    void waitForCards(int cards) {
        settleUntil([&] {
            return m_window &&
                   m_window->findChildren<QWidget*>(
                               QRegularExpression(QStringLiteral("^heldCard:")))
                           .size() == cards &&
                   button(QStringLiteral("heldButton:101:latePost")) &&
                   button(QStringLiteral("heldButton:101:latePost"))->isEnabledButton();
        });
        settle();
    }
    PosModal* dialog() const { return m_window ? m_window->findChild<PosModal*>() : nullptr; }
    // Waits until the dialog is gone, so that the next call to dialog cannot find the old one. A
    // failed assertion here ends only this helper, not the test that called it.
    void closeDialog() {
        PosModal* modal = dialog();
        ASSERT_TRUE(modal);
        QTest::keyClick(modal, Qt::Key_Escape);
        settleUntil([this] { return dialog() == nullptr; });
    }

    HeldTransactionsPage* m_page = nullptr;
};

TEST_F(HeldTransactionsPageTest, SeveralCausesAtDesktopAndPhoneWidth) {
    seed();
    seedSeveral();
    open();
    waitForCards(6);
    auto* openStat = part<StatCard>("heldStatOpen");
    ASSERT_TRUE(openStat);
    EXPECT_EQ(openStat->options().value, QStringLiteral("5"));
    auto* value = part<StatCard>("heldStatValue");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->options().label, QStringLiteral("قيمة المستندات الموقوفة"));
    // 12,500 + 4,250 + 7,000 + 0 + 1,800 = 25,550. The 2,600 of the discarded 106 is left out, and
    // the earlier attempts of 102 and 103 add nothing.
    EXPECT_EQ(value->options().value, QStringLiteral("25,550"));
    auto* lateAll = button(QStringLiteral("heldGroupAction:closedShift"));
    ASSERT_TRUE(lateAll);
    EXPECT_EQ(lateAll->options().label, QStringLiteral("ترحيل الكل إلى جلساتها (2)"));
    ASSERT_TRUE(button(QStringLiteral("heldGroupAction:connection")));
    // The duplicate group has no bulk action, while the two connection failures above do.
    EXPECT_FALSE(button(QStringLiteral("heldGroupAction:duplicate")));
    EXPECT_TRUE(button(QStringLiteral("heldButton:105:support")));
    EXPECT_TRUE(part("heldSupportDetails:105"));
    EXPECT_TRUE(button(QStringLiteral("heldButton:101:cancel")));
    // Sale 103 was stored with three attempts, the count at which the warning line is expected.
    EXPECT_TRUE(part("heldSupportWarning:103"));
    EXPECT_FALSE(part("heldReadOnlyNote"));
    snapshot(QStringLiteral("held-page-desktop.png"));
    auto* card = part("heldCard:101");
    ASSERT_TRUE(card);
    snapshot(card, QStringLiteral("held-card-desktop.png"));

    open(390, 3600);
    waitForCards(6);
    snapshot(QStringLiteral("held-page-phone.png"));
    snapshot(part("heldCard:101"), QStringLiteral("held-card-phone.png"));
}

TEST_F(HeldTransactionsPageTest, EachRepairDialogAtDesktopAndPhoneWidth) {
    seed();
    seedSeveral();
    for (const auto& [width, form] :
         {std::pair{1280, QStringLiteral("desktop")}, std::pair{390, QStringLiteral("phone")}}) {
        open(width, 1400);
        waitForCards(6);
        // Pairs the button that opens each dialog with the middle part of its snapshot name; the
        // last pair at phone width gives "held-dialog-late-post-all-phone.png".
        const std::vector<std::pair<const char*, const char*>> dialogs{
            {"heldButton:104:discard", "discard"},
            {"heldButton:104:cancel", "cancel"},
            {"heldButton:103:details", "details"},
            {"heldButton:101:latePost", "late-post"},
            {"heldGroupAction:closedShift", "late-post-all"}};
        for (const auto& [name, file] : dialogs) {
            PageButton* b = button(QString::fromLatin1(name));
            ASSERT_TRUE(b) << name;
            // Triggers the button directly, so its position in the window does not matter.
            b->activate();
            settleUntil([this] { return dialog() != nullptr; });
            settle();
            snapshot(QStringLiteral("held-dialog-") + QString::fromLatin1(file) + QLatin1Char('-') +
                     form + QStringLiteral(".png"));
            closeDialog();
        }
    }
    // Closing without confirming changed nothing.
    const auto stillOpen = testing::await(pool().read([](db::Connection& c) {
        // Counts in the table, not on the page, so a change that the page did not show would still
        // be noticed.
        return c
            .queryOne<std::int64_t>("SELECT count(*) FROM sync_failures WHERE resolved_at IS NULL")
            .value_or(0);
    }));
    // The five are 101 to 105; the earlier attempts and 106 were stored as resolved.
    EXPECT_EQ(stillOpen, 5);
}

TEST_F(HeldTransactionsPageTest, DiscardIsConfirmedByKeyboardAndLeavesTheRecord) {
    seed();
    seedSeveral();
    open();
    waitForCards(6);
    PageButton* discard = button(QStringLiteral("heldButton:104:discard"));
    ASSERT_TRUE(discard);
    discard->setFocus();
    QTest::keyClick(discard, Qt::Key_Return);
    settleUntil([this] { return dialog() != nullptr; });
    // Tab from the cancel button to the confirm button, then Enter.
    PosModal* modal = dialog();
    // The confirm button is told from the others by its label, so this text must match the
    // dialog's wording. If nothing matches, confirm stays null and the assertion below stops the
    // test before it is used.
    QList<PosModalButton*> buttons = modal->findChildren<PosModalButton*>();
    PosModalButton* confirm = nullptr;
    for (PosModalButton* b : buttons) {
        if (b->label() == QStringLiteral("اترك الرفع"))
            confirm = b;
    }
    ASSERT_TRUE(confirm);
    // Focus is set directly, so what this step checks is that Return on the focused button
    // confirms.
    confirm->setFocus();
    QTest::keyClick(confirm, Qt::Key_Return);
    // The row must still exist and carry the resolution "discarded"; a deleted row would never
    // meet this condition.
    settleUntil([this] {
        return testing::await(pool().read([](db::Connection& c) {
                   return c.queryOne<QString>(
                       "SELECT resolution FROM sync_failures WHERE id = '104'");
               })) == QStringLiteral("discarded");
    });
    // The page must then follow the table: the card stays, now without its discard button.
    settleUntil([this] {
        return part("heldCard:104") && !button(QStringLiteral("heldButton:104:discard"));
    });
}

TEST_F(HeldTransactionsPageTest, WithoutTheRightTheButtonsAreShownDisabled) {
    seed("pharmacist", false);
    seedSeveral();
    open();
    // waitForCards cannot serve here, because it waits for an enabled late post button that this
    // user never gets. The read-only note marks the point where the permissions have been read.
    settleUntil([this] { return part("heldReadOnlyNote") != nullptr; });
    settle();
    auto* lateAll = button(QStringLiteral("heldGroupAction:closedShift"));
    ASSERT_TRUE(lateAll);
    EXPECT_FALSE(lateAll->isEnabledButton());
    ASSERT_TRUE(button(QStringLiteral("heldButton:103:retry")));
    EXPECT_FALSE(button(QStringLiteral("heldButton:103:retry"))->isEnabledButton());
    EXPECT_TRUE(button(QStringLiteral("heldButton:103:details"))->isEnabledButton());
    // Cancel is left out altogether, whereas retry is shown disabled.
    EXPECT_FALSE(button(QStringLiteral("heldButton:103:cancel")));
    snapshot(QStringLiteral("held-page-read-only-desktop.png"));
}

}  // namespace
}  // namespace velora
