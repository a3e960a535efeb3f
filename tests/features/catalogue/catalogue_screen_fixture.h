/*
 * Seeds a local database and hosts catalogue screens over it for tests. A test calls seedSession
 * first, which writes the session rows and waits until the providers have read them, and then
 * seedCatalogue or its own product and stock statements. show puts a screen into m_window, which
 * the lookup, tap and PNG helpers work on, so it has to come before them; tests of view holders
 * can do without a window. The helpers that change the window drain the event loop before they
 * return, so queued updates have had their turn when the test looks.
 */
#pragma once

// A signed-in manager at a till with a realistic catalogue, the screens in
// one window on a test clock, and helpers to find parts and save PNGs.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "core/database/synced_transaction.h"
#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "data/catalogue/catalogue_providers.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_button.h"
#include "support/screen_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace velora::testing {

class CatalogueScreenTest : public ProviderFixture {
protected:
    // The seeded dates are chosen around this noon: p3's batch, for one, expires 15 days after it,
    // on 15 April.
    CatalogueScreenTest() : ProviderFixture(QDateTime(QDate(2026, 3, 31), QTime(12, 0), Qt::UTC)) {}

    std::vector<ProviderOverride> overrides() override { return {noCloudIdentity()}; }

    void SetUp() override {
        // Set before the base set-up so that motion is instant from the start. The switch outlives
        // the fixture object, so TearDown puts it back for later tests.
        kit_motion::setInstant(true);
        ProviderFixture::SetUp();
    }
    void TearDown() override {
        // The window goes first, while the providers its screens read from still exist.
        m_window.reset();
        ProviderFixture::TearDown();
        kit_motion::setInstant(false);
    }

    // Makes an SQL text literal by doubling each single quote: O'Neil becomes 'O''Neil'. Used for
    // values that tests pass in.
    static std::string q(const std::string& text) {
        std::string out = "'";
        for (char c : text) {
            out += c;
            if (c == '\'')
                out += '\'';
        }
        return out + "'";
    }

    // The till, the manager and, when asked, the right to manage products.
    void seedSession(bool canManage) {
        std::vector<std::string> rows = {
            "INSERT INTO pharmacies (id, name, day_start_time, created_at, updated_at) "
            "VALUES ('ph', 'صيدلية الشفاء', '00:00', '2026-01-01', '2026-01-01')",
            "INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('u1', 'ph', 'سارة الكاتب', 'manager', 1, 'x', 'x')",
            "INSERT INTO terminals (id, pharmacy_id, code, name, created_at, updated_at) VALUES "
            "('t1', 'ph', 'T1', 'Till', 'x', 'x')",
            "INSERT INTO warehouses (id, pharmacy_id, name, kind, is_active, created_at, "
            "updated_at) VALUES ('w1', 'ph', 'المخزن الرئيسي', 'main', 1, 'x', 'x')",
            "INSERT INTO device_state (id, value) VALUES ('profile_id', 'u1')",
            "INSERT INTO device_state (id, value) VALUES ('terminal_id', 't1')",
            "INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
            "updated_at) VALUES ('rp1', 'ph', 'manager', 'manage_products', " +
                std::string(canManage ? "1" : "0") + ", 'x')"};
        sql(rows);
        auto none = [](const auto&) {};
        // The subscriptions are stored in m_keep so that these providers stay alive and follow the
        // database after this method returns; the callback has nothing to do.
        m_keep.push_back(m_container->listen(currentProfileProvider, none));
        m_keep.push_back(m_container->listen(grantedPermissionsProvider, none));
        m_keep.push_back(m_container->listen(pharmacyProvider, none));
        m_keep.push_back(m_container->listen(catalogueProvider, none));
        m_keep.push_back(m_container->listen(categoriesProvider, none));
        // Waits for the whole session, not just the right. When canManage is false, the right
        // could read as false before the grants have loaded, so hasValue is asked for first. The
        // pharmacy must be loaded and also found.
        settleUntil([&] {
            const auto granted = m_container->read(grantedPermissionsProvider);
            return granted.hasValue() &&
                   m_container->read(canProvider(Permission::manageProducts)) == canManage &&
                   m_container->read(pharmacyProvider).valueOr(std::nullopt).has_value() &&
                   m_container->read(catalogueProvider).hasValue();
        });
        ASSERT_EQ(m_container->read(canProvider(Permission::manageProducts)), canManage);
    }

    // Builds one INSERT and runs nothing. extra and extraValues go into the SQL as they are, so
    // each must start with a comma, name and fill the same columns in the same order, and carry
    // its own quotes. id, name and form are quoted here.
    static std::string product(const std::string& id, const std::string& name,
                               const std::string& form, int perStrip, int perPack, int price,
                               int low, std::string extra = "", std::string extraValues = "") {
        return "INSERT INTO products (id, pharmacy_id, name, dosage_form, units_per_strip, "
               "units_per_pack, default_price_iqd, low_stock_units, created_at, updated_at" +
               extra + ") VALUES (" + q(id) + ", 'ph', " + q(name) + ", " + q(form) + ", " +
               std::to_string(perStrip) + ", " + std::to_string(perPack) + ", " +
               std::to_string(price) + ", " + std::to_string(low) +
               ", '2026-01-02T03:04:05.000Z', 'x'" + extraValues + ")";
    }
    // Gives two statements, the batch first because the movement refers to it. The id makes the
    // keys: "1" yields batch b1, movement m1 and batch number L-1, so it must be unique across
    // calls. A negative quantity is written as a sale; zero and above count as a purchase.
    static std::vector<std::string> stock(const std::string& id, const std::string& productId,
                                          long long qty, const std::string& expiry = "2027-06-30",
                                          const std::string& at = "2026-03-20T09:00:00.000Z") {
        return {
            "INSERT INTO batches (id, pharmacy_id, product_id, batch_number, expiry_date, "
            "received_at, created_at, updated_at) VALUES (" +
                q("b" + id) + ", 'ph', " + q(productId) + ", 'L-" + id + "', " + q(expiry) +
                ", 'x', 'x', 'x')",
            "INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) VALUES (" +
                q("m" + id) + ", 'ph', 'w1', " + q("b" + id) + ", " + q(productId) + ", " +
                (qty < 0 ? "'sale_out'" : "'purchase_in'") + ", " + std::to_string(qty) + ", " +
                q(at) + ", 'x', 'x')"};
    }

    // Arabic and Latin names, a long name, zero and negative stock, a cold and
    // a controlled product, an expiring batch and notes.
    void seedCatalogue() {
        // Six optional columns; each product that uses them has to list its six values in this
        // order.
        const std::string rx =
            ", requires_prescription, is_controlled, storage, generic_name, "
            "strength, notes";
        sql({product("p1", "Augmentin 1g", "tablet", 7, 14, 9500, 10, rx,
                     ", 1, 0, 'room', 'Amoxicillin + Clavulanate', '1 g', NULL"),
             product("p2", "Amoxil 500", "capsule", 10, 20, 4000, 10),
             product("p3", "Panadol Extra", "tablet", 12, 24, 2500, 12, rx,
                     ", 0, 0, 'room', 'Paracetamol', '500 mg', '  على الرف العلوي  '"),
             product("p4", "شراب السعال للأطفال", "bottle", 1, 1, 3500, 5),
             product("p5", "Insulin Mixtard 30 Penfill Cartridges for subcutaneous use", "vial", 1,
                     5, 18000, 4, rx, ", 1, 0, 'refrigerated', 'Insulin', '100 IU/ml', NULL"),
             product("p6", "Tramadol 50", "capsule", 10, 10, 6000, 5, rx,
                     ", 1, 1, 'room', 'Tramadol', '50 mg', NULL"),
             product("p7", "مرهم فيوسيدين", "ointment", 1, 1, 5000, 3),
             product("p8", "Ventolin Inhaler", "inhaler", 1, 1, 7500, 2),
             product("p9", "Otrivin Drops", "drop", 1, 1, 3000, 5)});
        std::vector<std::string> rows{
            "INSERT INTO product_barcodes (id, pharmacy_id, product_id, barcode, units_per_scan, "
            "created_at) VALUES ('k1', 'ph', 'p1', '6291100012345', 1, 'x')"};
        // p1 appears twice, 56 in and 14 out, which leaves 42 units, or three packs of 14. The
        // sale sits on a batch of its own, b10. Each stock call gives two statements, so they are
        // flattened into one list.
        for (const auto& part :
             {stock("1", "p1", 56), stock("2", "p2", 8), stock("3", "p3", 240, "2026-04-15"),
              stock("4", "p4", 0), stock("5", "p5", 3), stock("6", "p6", -2), stock("7", "p7", 12),
              stock("8", "p8", 1), stock("9", "p9", 30),
              stock("10", "p1", -14, "2027-06-30", "2026-03-25T10:00:00.000Z")})
            rows.insert(rows.end(), part.begin(), part.end());
        sql(rows);
    }

    // The screen in a window of the given size inside a layout scope.
    template <class W>
    W* show(W* screen, QSize size) {
        // m_window owns the scope, and the screen is placed inside it. A second call deletes the
        // earlier window, so pointers found in that one must not be used again. Sizing comes
        // before showing, so the first layout already has the wanted size.
        auto* scope = new PosLayoutScope;
        scope->setChild(screen);
        m_window.reset(scope);
        scope->resize(size);
        scope->show();
        drain();
        return screen;
    }
    void resizeWindow(QSize size) {
        m_window->resize(size);
        drain();
    }

    template <class T = QWidget>
    T* find(const QString& name) const {
        // Null when nothing has been shown yet or no child has that name and type.
        return m_window ? m_window->findChild<T*>(name) : nullptr;
    }
    OverlayRoute* topRoute() const {
        // Walks the routes from the last child back, so the latest one wins. A route that is
        // closing is still in the tree and is passed over; null means no route is open.
        const auto routes = m_window->findChildren<OverlayRoute*>();
        for (auto it = routes.rbegin(); it != routes.rend(); ++it) {
            if (!(*it)->isClosing())
                return *it;
        }
        return nullptr;
    }
    void settleRoutes() {
        // Brings routes and buttons to their end state before events are drained, so a picture
        // does not catch them halfway.
        for (auto* route : m_window->findChildren<OverlayRoute*>())
            route->settle();
        for (auto* button : m_window->findChildren<HoverButton*>())
            button->settle();
        drain();
        // Closed routes go with their deferred deletion, not in a later PNG.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deleting a route can queue further events, such as layout and repaint, and these are
        // handled here.
        drain();
    }
    // A page button by its label (heroes rebuild their buttons with the layout).
    PageButton* labelled(const QString& label) const {
        // The whole label must match, and the first such button is returned, or null.
        for (auto* button : m_window->findChildren<PageButton*>()) {
            if (button->options().label == label)
                return button;
        }
        return nullptr;
    }
    void tap(const QString& name) {
        auto* button = find<HoverButton>(name);
        // Stops before a missing button is used and names it in the failure. activate is called
        // directly, so no mouse event or position is involved.
        ASSERT_TRUE(button) << name.toStdString();
        button->activate();
        drain();
    }

    void savePng(const QString& area, const QString& file) {
        settleRoutes();
        saveScreen(m_window.get(), area, file + QStringLiteral(".png"));
    }

    static void drain() { drainEvents(10); }

    std::unique_ptr<QWidget> m_window;
};

}  // namespace velora::testing
