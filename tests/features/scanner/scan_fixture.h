/*
 * Puts known rows in the database and replaces the providers around the scan router, so that a
 * test sets the catalogue and the posting gate by hand and reads back what a scan did. A setter
 * changes a small state holder, and the override watching that holder passes the new value on.
 * SetUp fills the database, then the catalogue, then waits for the bills. The till starts closed,
 * so a test that sells calls open() first. The accessors ask m_container on each call, so they
 * still work after a test has made a new container.
 */
#pragma once

// A till for the scan router: a few products with their barcodes and a posted
// sale in the database; the catalogue, the posting gate and the person at the
// till driven by the test; the sounds recorded.

#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "core/session/session_providers.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/catalogue/catalogue_list.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/scanner/application/scan_router.h"
#include "features/sell/application/bills.h"
#include "features/sell/application/cart_providers.h"
#include "kit/platform/system_sound.h"
#include "support/provider_fixture.h"
#include "support/rows.h"

#include <memory>
#include <vector>

namespace velora::scan_test {

// No value stands for a catalogue that is still loading: the override then emits nothing, and a
// scan that needs a product from it has to wait. An empty list would instead be a loaded catalogue
// without products.
class TestCatalogue : public StateHolder<std::optional<CatalogueList>> {
public:
    void set(std::optional<CatalogueList> list) { setState(std::move(list)); }
};
inline const StateHolderProvider<TestCatalogue> scanTestCatalogueProvider{
    QStringLiteral("scanTestCatalogueProvider"),
    [](Ref&) { return std::make_unique<TestCatalogue>(); }};

class TestGate : public StateHolder<PostingGate> {
public:
    // Closed from the start, so a test that never calls open() runs without a shift.
    TestGate() : StateHolder(PostingGate(NoOpenShift{})) {}
    void set(PostingGate gate) { setState(std::move(gate)); }
};
inline const StateHolderProvider<TestGate> scanTestGateProvider{
    QStringLiteral("scanTestGateProvider"), [](Ref&) { return std::make_unique<TestGate>(); }};

// Kinds are kept in the order they were played and are not cleared between scans, so a test
// compares the whole list or its last entry.
class RecordedSounds : public SystemSound {
public:
    void play(SystemSoundKind kind) override { played.push_back(kind); }
    std::vector<SystemSoundKind> played;
};

// Both sizes count single pieces. With the defaults of 1 the item has no unit larger than the
// piece.
inline CatalogueItem scanItem(const char* id, const char* name, std::int64_t perBox = 1,
                              std::int64_t perStrip = 1) {
    CatalogueItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromLatin1(name);
    item.defaultPriceIqd = 1000;
    item.qtyOnHand = 100;
    item.unitsPerPack = perBox;
    item.unitsPerStrip = perStrip;
    return item;
}

// What the catalogue holds at first: Amox by the piece, Bruf in boxes of 3
// strips of 10.
inline QList<CatalogueItem> scanTestItems() {
    return {scanItem("p1", "Amox"), scanItem("p2", "Bruf", 30, 10)};
}

// The ids agree with the rest of the fixture: "ph" and "w1" are the overridden pharmacy and
// warehouse, and "m1" is the default actor, who also has a profile row.
inline PostingContext scanContext() {
    PostingContext context;
    context.pharmacyId = QStringLiteral("ph");
    context.actorId = QStringLiteral("m1");
    context.terminalId = QStringLiteral("t1");
    context.terminalCode = QStringLiteral("T1");
    context.warehouseId = QStringLiteral("w1");
    context.shiftId = QStringLiteral("s1");
    context.businessDate = QStringLiteral("2026-03-10");
    context.cashRounding = 250;
    return context;
}

class ScanFixture : public testing::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        using testing::insertRow;
        // Cold and Dexa are in the database but not in scanTestItems(), so their codes are known
        // while the catalogue lacks them. AMB-1 belongs to two products the catalogue holds, AMB-2
        // to two it does not. Only 4006381333931 counts more than one piece per scan: six. The
        // manager is given manage_products and the cashier has no such row.
        sql({insertRow("products", {{"id", "p1"}, {"name", "Amox"}}),
             insertRow("products", {{"id", "p2"}, {"name", "Bruf"}}),
             insertRow("products", {{"id", "p3"}, {"name", "Cold"}}),
             insertRow("products", {{"id", "p4"}, {"name", "Dexa"}}),
             barcode("6291041500213", "p1"), barcode("012345678905", "p1"),
             barcode("4006381333931", "p2", 6), barcode("AMB-1", "p1"), barcode("AMB-1", "p2"),
             barcode("AMB-2", "p3"), barcode("AMB-2", "p4"), barcode("COLD-1", "p3"),
             insertRow("invoices", {{"id", "inv1"},
                                    {"doc_type", "sale"},
                                    {"doc_no", "INV-T1-000123"},
                                    {"status", "posted"}}),
             insertRow("profiles", {{"id", "m1"}, {"full_name", "Mona"}, {"role", "manager"}}),
             insertRow("profiles", {{"id", "c1"}, {"full_name", "Cash"}, {"role", "cashier"}}),
             insertRow("role_permissions", {{"id", "rp1"},
                                            {"role", "manager"},
                                            {"permission", "manage_products"},
                                            {"allowed", "1"}})});
        // Needs the container, so it comes after the base SetUp.
        catalogue().set(CatalogueList{scanTestItems()});
        // Scans wait for the stored bills: the cases start once they are back.
        ASSERT_TRUE(testing::waitUntil([this] { return bills().state().restored; }, 3000));
    }

    std::vector<ProviderOverride> overrides() override {
        Pharmacy pharmacy;
        pharmacy.id = QStringLiteral("ph");
        auto sounds = m_sounds;
        return {
            noCloudIdentity(),
            catalogueProvider.overrideWith([](Ref& ref, Emitter<CatalogueList> out) {
                // Watching, not just reading, makes this run again after each set(), which is how
                // a list set in the middle of a scan reaches the router.
                const auto& list = ref.watch(scanTestCatalogueProvider).state();
                if (list)
                    out(*list);
            }),
            activeWarehouseIdProvider.overrideWithValue(std::optional<QString>("w1")),
            postingGateProvider.overrideWith(
                [](Ref& ref) { return ref.watch(scanTestGateProvider).state(); }),
            pharmacyProvider.overrideWithValue(std::optional<Pharmacy>(pharmacy)),
            currentProfileProvider.overrideWith([this](Ref&, Emitter<std::optional<Profile>> out) {
                // The actor is read when this provider runs, so a test that changes m_actor makes
                // a new container afterwards. The last value stays "manager" for every actor; what
                // tells m1 from c1 in the database is the seeded rows.
                out(Profile{m_actor, QStringLiteral("ph"), QStringLiteral("x"),
                            QStringLiteral("manager")});
            }),
            systemSoundProvider.overrideWithValue(std::shared_ptr<SystemSound>(sounds))};
    }

    static std::string barcode(const char* code, const char* product, int perScan = 1) {
        // Static, so ids go on counting across calls and tests: rows a test adds later cannot
        // clash with those from SetUp.
        static int n = 0;
        return testing::insertRow("product_barcodes",
                                  {{"id", "bc" + std::to_string(++n)},
                                   {"product_id", product},
                                   {"barcode", code},
                                   {"units_per_scan", std::to_string(perScan)}});
    }

    // Opens the till by giving the gate a full posting context. Nothing else in the fixture
    // changes, so it may also be called in the middle of a test.
    void open() { m_container->read(scanTestGateProvider).set(PostingGate(scanContext())); }
    void closeTill() { m_container->read(scanTestGateProvider).set(PostingGate(NoOpenShift{})); }
    void show(Destination d) { m_container->read(activeDestinationProvider).select(d); }
    Destination showing() { return m_container->read(activeDestinationProvider).state(); }

    TestCatalogue& catalogue() { return m_container->read(scanTestCatalogueProvider); }
    ScanRouter& router() { return m_container->read(scanRouterProvider); }
    Cart& cart() { return m_container->read(cartProvider); }
    Bills& bills() { return m_container->read(billsProvider); }
    std::optional<ScanOutcome> last() { return m_container->read(lastScanProvider).state(); }
    std::optional<QString> pending() {
        return m_container->read(pendingBarcodeLinkProvider).state();
    }

    // Waits for the outcome before returning. A test that must act while a scan is still waiting
    // calls router().handle() itself and awaits the result later.
    ScanOutcome scan(const char* code) {
        return testing::await(router().handle(QString::fromUtf8(code)));
    }

    QString m_actor = QStringLiteral("m1");
    // Created with the fixture and shared with the container, so the test can read the sounds the
    // router played.
    std::shared_ptr<RecordedSounds> m_sounds = std::make_shared<RecordedSounds>();
};

}  // namespace velora::scan_test
