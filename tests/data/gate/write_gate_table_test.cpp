// Every guarded writer of the data layer, with the guard it writes under,
// called as a profile without rights, as a deactivated profile holding every
// right and as an id that is no profile: each is refused, and no table and no
// outbox row changes. A new writer adds its row here.

#include "data/purchasing/purchase_fixture.h"

#include "core/utils/clock.h"
#include "data/catalogue/catalogue_bulk_writer.h"
#include "data/catalogue/catalogue_repository.h"
#include "data/catalogue/category_repository.h"
#include "data/catalogue/dosage_form_repository.h"
#include "data/catalogue/generic_alias_repository.h"
#include "data/catalogue/product_editor_repository.h"
#include "data/kits/kit_repository.h"
#include "data/parties/party_repository.h"
#include "data/parties/rep_bonus_repository.h"
#include "data/parties/rep_repository.h"
#include "data/parties/voucher_repository.h"
#include "data/pharmacy/pharmacy_logo_repository.h"
#include "data/printing/printer_config.h"
#include "data/printing/printer_settings_repository.h"
#include "data/sale/inventory_repository.h"
#include "data/sale/returns_repository.h"
#include "data/sale/sales_repository.h"
#include "data/shifts/day_closure_repository.h"
#include "data/shifts/shift_repository.h"
#include "data/staff/staff_repository.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/parties/party_enums.h"
#include "domain/reps/bonus_receipt_plan.h"
#include "domain/reps/cash_settlement.h"
#include "domain/session/shift_figures.h"
#include "domain/staff/permission.h"

#include <QBuffer>
#include <QImage>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace velora::purchase_test {
namespace {

// One row of the table. The write function takes the acting profile's id, performs one call and
// must throw when the call is refused. The guard text appears in failure traces and is not
// compared with anything; the name is also matched by the test for a holder.
struct GuardedWriter {
    const char* name;
    const char* guard;  // the guard it writes under, as a reader checks it
    std::function<void(const QString& actorId)> write;
};

// Prepares the profiles that may not write, builds the table of writers and counts rows, so that
// one loop can put each writer before each profile. A new writer needs an add() call in writers(),
// plus whatever rows its arguments refer to.
class WriteGateTableTest : public PurchaseFixture {
protected:
    void SetUp() override {
        PurchaseFixture::SetUp();
        // "off" holds every right through the owner role and is deactivated;
        // "bare" is a cashier whose role holds none.
        for (Permission p : permissions::all()) {
            // OR IGNORE skips a grant that the database already has. The grants belong to the
            // owner role, so the active owner in the second test holds them too.
            sql("INSERT OR IGNORE INTO role_permissions (id, pharmacy_id, role, permission, "
                "allowed, updated_at) VALUES (?, 'ph', 'owner', ?, 1, 'x')",
                {QStringLiteral("all:") + permissions::wire(p), permissions::wire(p)});
        }
        // "off" has the rights but not the active state, and "bare" is active without the rights,
        // so each stands for one reason to refuse.
        sql("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
            "updated_at) VALUES ('off', 'ph', 'Gone', 'owner', 0, 'x', 'x'), "
            "('bare', 'ph', 'Bare', 'cashier', 1, 'x', 'x')");
        sql("INSERT INTO customers (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES ('c1', 'ph', 'Ali', 1, 'x', 'x')");
        // The rep that the update and bonus receipt rows name.
        sql("INSERT INTO reps (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES ('rep1', 'ph', 'Samer', 1, 'x', 'x')");
        // The kit that the KitRepository::remove row tries to delete.
        sql("INSERT INTO kits (id, pharmacy_id, name, is_active, created_at, updated_at) "
            "VALUES ('k1', 'ph', 'Flu', 1, 'x', 'x')");
    }

    // Rows of every table, the outbox among them.
    std::map<std::string, std::int64_t> rowCounts() {
        // The tables are counted in one read call, and the result is a map by table name, so two
        // snapshots can be compared with a single ==.
        return await(pool().read([](db::Connection& c) {
            std::map<std::string, std::int64_t> counts;
            // The names come from the schema, so a table added later is counted without a change
            // here; SQLite's internal tables are left out.
            const auto tables = c.queryAll(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'",
                {}, [](const db::Row& row) { return row.get<QString>("name"); });
            for (const QString& table : tables) {
                // A table name cannot be bound as a parameter, so it is quoted and joined into the
                // text. The names come from the schema itself.
                const std::string sql = "SELECT COUNT(*) FROM \"" + table.toStdString() + "\"";
                counts[table.toStdString()] = c.queryOne<std::int64_t>(sql).value_or(0);
            }
            return counts;
        }));
    }

    static QByteArray picture() {
        // A real picture encoded as PNG in memory. The logo row also runs for a holder of the
        // right, where the bytes have to be accepted.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }

    static CloseDayRequest forcedClose() {
        // A close that a person forces, with the reason that goes with it.
        CloseDayRequest r;
        r.force = true;
        r.forceReason = QStringLiteral("سبب");
        return r;
    }
    static CloseDayRequest automaticSeal() {
        // The seal that runs without anyone asking; it has its own row in the table because its
        // guard differs.
        CloseDayRequest r;
        r.automatic = true;
        return r;
    }

    // The day closure calls take this context and not the posting context that ctx() makes.
    SettlementContext settlement(const QString& actor) const {
        return SettlementContext{QStringLiteral("ph"), actor, QStringLiteral("T1"), kDay};
    }

    // Builds the table and runs nothing: each call happens when a test invokes write. The
    // repositories are mostly created inside the lambdas, so each invocation starts with a fresh
    // one. The argument ids are fixed and shared by the actors, which works because a refused call
    // leaves nothing behind to clash with.
    std::vector<GuardedWriter> writers() {
        const auto pool = m_pool;
        // The lambdas capture this reference and the fixture pointer, so they are valid only as
        // long as the fixture that made them.
        const Clock& clock = *m_clock;
        const auto ctx = [this](const QString& actor) { return context(actor); };
        std::vector<GuardedWriter> w;
        // Captures the vector by reference and is used only before it is returned; the stored
        // lambdas do not hold on to it.
        const auto add = [&w](const char* name, const char* guard,
                              std::function<void(const QString&)> write) {
            w.push_back({name, guard, std::move(write)});
        };

        add("SalesRepository::postSale", "posting sell", [=, this, &clock](const QString& a) {
            // Static, so a single instance serves each invocation and outlives the repository
            // created in the call.
            static const InventoryRepository inventory;
            // A sale of one piece at 500 under a fixed id.
            SaleDraft d;
            d.id = QStringLiteral("sale-1");
            SaleDraftLine l;
            l.productId = QStringLiteral("P3");
            l.productName = QStringLiteral("Bandage");
            l.qty = 1;
            l.unitPriceIqd = 500;
            d.lines = {l};
            await(SalesRepository(pool, inventory, clock).postSale(ctx(a), d));
        });
        add("ReturnsRepository::postSaleReturn", "posting returnSale",
            [=, this, &clock](const QString& a) {
                ReturnDraft d;
                d.id = QStringLiteral("ret-1");
                d.saleId = QStringLiteral("inv-1");
                // A line with default contents is enough: this row is run for the refused profiles
                // and not for the holder.
                d.lines = {ReturnDraftLine{ReturnableLine{}, 1}};
                d.note = QStringLiteral("عبوة تالفة");
                await(ReturnsRepository(pool, clock).postSaleReturn(ctx(a), d));
            });
        add("PurchaseRepository::postPurchase", "posting receiveStock",
            [=, this](const QString& a) {
                await(m_purchases->postPurchase(ctx(a), draft({line("P1", 960, 1000)})));
            });
        add("PurchaseRepository::postOpening", "posting manageSettings",
            [=, this](const QString& a) {
                await(m_purchases->postOpening(ctx(a), draft({line("P1", 5, 1000)}, "o1")));
            });
        // The guard depends on the direction. This row pays a supplier, so manageParties is the
        // right concerned, while receiving money asks for sell.
        add("VoucherRepository::postPayment", "posting manageParties (sell to receive)",
            [=, this, &clock](const QString& a) {
                await(VoucherRepository(pool, clock)
                          .postPayment(5000, ctx(a), QString(), QStringLiteral("s1"),
                                       PartyKind::supplier, QStringLiteral("v1")));
            });
        add("VoucherRepository::edit", "right manageParties", [=, this, &clock](const QString& a) {
            await(
                VoucherRepository(pool, clock)
                    .edit(ctx(a), QStringLiteral("X"), QStringLiteral("n"), QStringLiteral("v0")));
        });
        add("VoucherRepository::voidVoucher", "posting voidVoucher",
            [=, this, &clock](const QString& a) {
                // Names the same voucher, v0, as the edit row; the two differ in the right they
                // ask for.
                await(VoucherRepository(pool, clock)
                          .voidVoucher(ctx(a), QStringLiteral("v0"), QStringLiteral("خطأ")));
            });
        add("RepBonusRepository::recordCashSettlement", "posting receiveStock",
            [=, this, &clock](const QString& a) {
                await(RepBonusRepository(pool, clock)
                          .recordCashSettlement(5000, QStringLiteral("bc1"), ctx(a),
                                                CashSettlement::toDrawer, QStringLiteral("e1")));
            });
        add("RepBonusRepository::reschedule", "right receiveStock",
            [=, this, &clock](const QString& a) {
                // Takes the bare actor id where the neighbouring settlement and close rows take a
                // context.
                await(RepBonusRepository(pool, clock)
                          .reschedule(QStringLiteral("bc1"), QDate(2026, 6, 1), a));
            });
        add("RepBonusRepository::close", "posting writeOffRepBonus",
            [=, this, &clock](const QString& a) {
                await(RepBonusRepository(pool, clock).close(QStringLiteral("bc1"), ctx(a)));
            });
        add("RepBonusRepository::postReceipt", "posting receiveStock",
            [=, this, &clock](const QString& a) {
                // One line of five pieces of P1 against commitment bc1, the commitment that the
                // other bonus rows use as well.
                BonusReceiptLine l;
                l.commitmentId = QStringLiteral("bc1");
                l.productId = QStringLiteral("P1");
                l.pieces = 5;
                Rep rep;
                rep.id = QStringLiteral("rep1");
                await(RepBonusRepository(pool, clock)
                          .postReceipt(ctx(a), QStringLiteral("br1"), {l}, rep));
            });
        add("RepRepository::create", "right manageParties", [=, this, &clock](const QString& a) {
            // A new rep, so there is no id among the arguments; the update row below changes the
            // existing rep1.
            await(RepRepository(pool, clock)
                      .create(a, std::nullopt, std::nullopt, true, QStringLiteral("Rami"),
                              std::nullopt, QStringLiteral("ph"), std::nullopt));
        });
        add("RepRepository::update", "right manageParties", [=, this, &clock](const QString& a) {
            await(RepRepository(pool, clock)
                      .update(a, QStringLiteral("rep1"), QStringLiteral("Rami"), std::nullopt,
                              std::nullopt, std::nullopt, true, std::nullopt, true));
        });
        add("PartyRepository::saveCustomer", "right manageParties",
            [=, this, &clock](const QString& a) {
                // The name "Big" is what the second test looks for after the holder's run, so the
                // two must stay the same.
                await(PartyRepository(pool, clock)
                          .saveCustomer(a, std::nullopt, 1000000000, std::nullopt,
                                        CustomerKind::walkIn, QStringLiteral("Big"),
                                        QStringLiteral("ph"), std::nullopt));
            });
        add("PartyRepository::saveSupplier", "right manageParties",
            [=, this, &clock](const QString& a) {
                // Likewise looked up later by its name, "Debt".
                await(PartyRepository(pool, clock)
                          .saveSupplier(a, std::nullopt, kDay, std::nullopt, std::nullopt,
                                        std::nullopt, QStringLiteral("Debt"), 5000000, 0,
                                        QStringLiteral("ph"), std::nullopt,
                                        SupplierRating::unrated));
            });
        add("ShiftRepository::openShift", "right openShift", [=, this, &clock](const QString& a) {
            // Opened on T2 and t2, a different terminal from the t1 that the cash movement row
            // uses.
            await(ShiftRepository(pool, clock)
                      .openShift(kDay, 1000, QStringLiteral("ph"), a, QStringLiteral("T2"),
                                 QStringLiteral("t2")));
        });
        add("ShiftRepository::moveCash", "posting moveCash", [=, this, &clock](const QString& a) {
            await(ShiftRepository(pool, clock)
                      .moveCash(1000, kDay, CashDirection::intoDrawer, QStringLiteral("ph"), a,
                                QStringLiteral("فكة"), QStringLiteral("sh1"),
                                QStringLiteral("t1")));
        });
        add("ShiftRepository::closeShift", "right closeAnyShift (closeOwnShift for one's own)",
            [=, this, &clock](const QString& a) {
                // Concerns sh1, the same shift as the cash movement above.
                await(ShiftRepository(pool, clock)
                          .closeShift(0, std::nullopt, a, QStringLiteral("sh1")));
            });
        // Closing a day has two rows because a close by a person and the automatic seal are
        // guarded differently, though both go through closeDay.
        add("DayClosureRepository::closeDay", "right closeDay (a forced close also the owner)",
            [=, this, &clock](const QString& a) {
                await(DayClosureRepository(pool, clock)
                          .closeDay(QStringLiteral("x"), settlement(a), true, forcedClose()));
            });
        // The difference lies in the request, which is marked automatic and carries no force or
        // reason.
        add("DayClosureRepository::closeDay automatic",
            "system, the last closer's closeDay read inside", [=, this, &clock](const QString& a) {
                await(DayClosureRepository(pool, clock)
                          .closeDay(QStringLiteral("x"), settlement(a), false, automaticSeal()));
            });
        add("DayClosureRepository::reopenDay", "right reopenDay",
            [=, this, &clock](const QString& a) {
                // The reason's text says that it is long enough, so a short reason should not be
                // what stops the call.
                await(DayClosureRepository(pool, clock)
                          .reopenDay(QStringLiteral("2026-05-01"), settlement(a), true,
                                     QStringLiteral("سبب طويل بما يكفي"), true));
            });
        add("StaffRepository::setActive", "right manageStaff", [=, this, &clock](const QString& a) {
            // The profile being switched off is the one called cashier, never the actor; the role
            // change below has the same target.
            await(StaffRepository(pool, clock).setActive(false, a, QStringLiteral("cashier")));
        });
        add("StaffRepository::setRole", "right manageStaff", [=, this, &clock](const QString& a) {
            await(StaffRepository(pool, clock)
                      .setRole(QStringLiteral("cashier"), QStringLiteral("manager"), a));
        });
        add("KitRepository::save", "right manageKits", [=, this, &clock](const QString& a) {
            // No id is given, so this asks for a new kit, with one line of a single P1.
            await(KitRepository(pool, clock)
                      .save(std::nullopt, QStringLiteral("Cold"), std::nullopt, true,
                            {KitLineInput{QStringLiteral("P1"), 1}}, QStringLiteral("ph"), a));
        });
        add("KitRepository::remove", "right manageKits", [=, this, &clock](const QString& a) {
            await(KitRepository(pool, clock).remove(QStringLiteral("k1"), a));
        });
        add("CategoryRepository::save", "right manageProducts",
            [=, this, &clock](const QString& a) {
                await(CategoryRepository(pool, clock)
                          .save(QStringLiteral("Pain"), QStringLiteral("ph"), a));
            });
        add("DosageFormRepository::saveAll", "right manageProducts",
            [=, this, &clock](const QString& a) {
                // Passes the built-in list of forms back as the list to save, which gives a
                // complete input without spelling one out.
                await(DosageFormRepository(pool, clock)
                          .saveAll(a, FormCatalogue::builtIn().entries(), QStringLiteral("ph")));
            });
        add("GenericAliasRepository::addAlias", "right manageProducts",
            [=, this, &clock](const QString& a) {
                await(GenericAliasRepository(pool, clock)
                          .addAlias(a, QStringLiteral("PCM"), QStringLiteral("Paracetamol"),
                                    QStringLiteral("ph")));
            });
        add("GenericAliasRepository::removeAlias", "right manageProducts",
            [=, this, &clock](const QString& a) {
                // Uses the same pair of names as the addAlias row, in the same order.
                await(GenericAliasRepository(pool, clock)
                          .removeAlias(a, QStringLiteral("PCM"), QStringLiteral("Paracetamol")));
            });
        add("CatalogueRepository::linkBarcode", "right receiveStock or manageProducts",
            [=, this](const QString& a) {
                // This row makes its own clock, which lives until the awaited call has returned,
                // and so it does not capture the shared one.
                TestClock linkClock(purchaseFixtureNow());
                const BarcodeLinkOutcome outcome =
                    await(CatalogueRepository(pool, linkClock)
                              .linkBarcode(QStringLiteral("6291041500213"), QStringLiteral("ph"),
                                           QStringLiteral("P1"), a));
                // linkBarcode reports a refusal as one of its outcomes and does not throw. Turning
                // that outcome into an exception lets the common loop judge it like the rest; a
                // different outcome returns normally and fails the check for refused profiles.
                if (std::holds_alternative<BarcodeLinkNotPermitted>(outcome))
                    throw std::runtime_error("not permitted");
            });
        add("ProductEditorRepository::deleteProduct", "right manageProducts",
            [=, this, &clock](const QString& a) {
                await(ProductEditorRepository(pool, clock)
                          .deleteProduct(ctx(a), QStringLiteral("P3")));
            });
        // The bulk rows note that the right is checked for each chunk; with one product in the
        // list there is little to split here.
        add("CatalogueBulkWriter::addBarcodes", "right manageProducts, every chunk",
            [=, this, &clock](const QString& a) {
                await(CatalogueBulkWriter(pool, clock)
                          .addBarcodes(
                              {BarcodeItem{{QStringLiteral("12345678")}, QStringLiteral("P1")}},
                              ctx(a), {}));
            });
        add("CatalogueBulkWriter::setReferenceCosts", "right manageProducts",
            [=, this, &clock](const QString& a) {
                // Pairs of a product and its cost, here the single product P1 at 5000.
                await(CatalogueBulkWriter(pool, clock)
                          .setReferenceCosts(ctx(a), {{QStringLiteral("P1"), 5000}}));
            });
        add("CatalogueBulkWriter::setPackCounts", "right manageProducts, every chunk",
            [=, this, &clock](const QString& a) {
                await(CatalogueBulkWriter(pool, clock)
                          .setPackCounts(ctx(a), {}, {PackCountInput{QStringLiteral("P3"), 3}}));
            });
        add("PharmacyLogoRepository::save", "right manageSettings",
            [=, this, &clock](const QString& a) {
                // The picture is built anew on each invocation, before the repository is asked.
                await(PharmacyLogoRepository(pool, clock).save(a, picture()));
            });
        add("PharmacyLogoRepository::clear", "right manageSettings",
            [=, this, &clock](const QString& a) {
                await(PharmacyLogoRepository(pool, clock).clear(a));
            });
        add("PrinterSettingsRepository::save", "right manageSettings",
            [=, this, &clock](const QString& a) {
                // A file printer, so the saved settings name a target without needing a device.
                PrinterConfig config;
                config.kind = PrinterKind::file;
                config.target = QStringLiteral("out.bin");
                await(PrinterSettingsRepository(pool, clock).save(a, config));
            });
        return w;
    }
};

// Goes through the whole table with three profiles each. The trace names writer, guard and actor,
// so a failure points at one combination.
TEST_F(WriteGateTableTest, EveryWriterRefusesWhoMayNotWriteAndWritesNothing) {
    // The automatic seal is judged on the person it seals for: one without
    // closeDay is refused as the account that may not close.
    const QStringList actors{QStringLiteral("bare"), QStringLiteral("off"),
                             QStringLiteral("no-such-profile")};
    // One snapshot serves the entire loop, since nothing may change at any point. A writer that
    // slips through therefore also makes the comparisons after it fail, and the first failure
    // reported is the one to look at.
    const auto before = rowCounts();
    for (const GuardedWriter& writer : writers()) {
        for (const QString& actor : actors) {
            SCOPED_TRACE(std::string(writer.name) + " [" + writer.guard + "] as " +
                         actor.toStdString());
            // The writers refuse with exceptions of different types, one of them thrown by the
            // table itself, so the type is left open here.
            EXPECT_ANY_THROW(writer.write(actor));
            // Compared after each actor and not once at the end, to tie a change to the call that
            // made it.
            EXPECT_EQ(rowCounts(), before);
        }
    }
}

// Known holes: each writes when its right is held, so the refusals above are
// the gate's and not a broken call.
TEST_F(WriteGateTableTest, TheHolesWriteForAHolder) {
    // An active owner, who receives the rights through the role grants that SetUp inserted.
    sql("INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
        "updated_at) VALUES ('boss', 'ph', 'Boss', 'owner', 1, 'x', 'x')");
    const QString boss = QStringLiteral("boss");
    for (const GuardedWriter& writer : writers()) {
        const std::string name = writer.name;
        // Eight rows are picked by their exact name. A row renamed in writers() has to be renamed
        // here too, otherwise it is skipped without a message.
        if (name != "PurchaseRepository::postPurchase" && name != "PartyRepository::saveCustomer" &&
            name != "PartyRepository::saveSupplier" && name != "RepRepository::create" &&
            name != "DosageFormRepository::saveAll" && name != "GenericAliasRepository::addAlias" &&
            name != "PrinterSettingsRepository::save" && name != "PharmacyLogoRepository::save")
            continue;
        SCOPED_TRACE(name);
        // The chosen writers run in table order on one database, so each meets what the earlier
        // ones wrote.
        EXPECT_NO_THROW(writer.write(boss));
    }
    // Not throwing is not enough: these three counts confirm that a row was really written.
    // Exactly one is expected, so the fixture must not contain a purchase, or a party with these
    // names, beforehand.
    EXPECT_EQ(count("SELECT COUNT(*) FROM invoices WHERE doc_type = 'purchase'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM suppliers WHERE name = 'Debt'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE name = 'Big'"), 1);
}

}  // namespace
}  // namespace velora::purchase_test
