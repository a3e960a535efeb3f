/*
 * Seeds a migrated test database and reads report documents back through a ReportExportRepository.
 * The seeding helpers build cells or SQL that pass through `sql`, so each call runs as its own
 * transaction and is waited for before the test goes on. The document helpers ask the repository
 * for one day, wait for the task and return the finished ReportDoc. Rows are tied together only by
 * the ids the caller gives; `stockMove` and `stockSnapshot` look their batch up, so the batch has
 * to be seeded first. The free functions at the end flatten a document into string lists that one
 * assertion can compare.
 */
#pragma once

// A migrated database seeded row by row with the documents, cash entries and
// corrections the report documents read, and the export repository over it.

#include "core/database/synced_transaction.h"
#include "core/utils/clock.h"
#include "data/reports/report_export_repository.h"
#include "support/migrated_db.h"
#include "support/print_to.h"
#include "support/rows.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace velora::reports_test {

using testing::await;
using testing::RowCells;

// Gives an integer as the text a row cell takes. The optional return type lets a call stand in a
// conditional against std::nullopt, as `line` and `stockBatch` do for a column that may stay null.
inline std::optional<std::string> n(std::int64_t v) {
    return std::to_string(v);
}

class ReportsDbTest : public testing::MigratedDbTest {
protected:
    // The base class goes first because the repository is built on its pool. The clock is set
    // before the repository receives it. 18:30 UTC is 21:30 in Baghdad, so the day is 10 March in
    // both zones, the same day the document helpers ask for by default.
    void SetUp() override {
        MigratedDbTest::SetUp();
        m_clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(18, 30), QTimeZone::utc()));
        m_repo = std::make_unique<ReportExportRepository>(m_pool, m_clock);
    }

    // The lambda holds its own copies of the statement and the arguments, so it does not depend on
    // the caller's references while it runs on a connection. `await` blocks until the transaction
    // is done, which lets a test read its rows on the next line.
    void sql(const std::string& statement, db::SqlArgs args = {}) {
        await(db::applyTransaction(
            pool(), [statement, args](db::Connection& c) { c.exec(statement, args); }));
    }
    // Inserts one row built from the named cells. Values go in as text, which is why numbers pass
    // through `n` first.
    void row(const std::string& table, const RowCells& cells) {
        sql(testing::insertRow(table, cells));
    }
    // The id has to be "ph": `stockMove` and `stockSnapshot` write that literal as the pharmacy of
    // their rows.
    void pharmacy(const char* name = "صيدلية النور") {
        row("pharmacies", {{"id", "ph"}, {"name", name}});
    }

    // The defaults describe a posted sale of 10 March 2026, so a test names only what differs.
    // `date` and `at` are independent: moving the business date leaves the instant at 09:00 UTC on
    // 10 March unless `at` is set too.
    struct Invoice {
        std::string id = {};
        std::string type = "sale";
        std::string docNo = {};
        std::string date = "2026-03-10";
        std::int64_t total = 0;
        std::int64_t paid = 0;
        std::int64_t cogs = 0;
        std::string status = "posted";
        std::string at = "2026-03-10T09:00:00.000Z";
        std::optional<std::string> customerId = std::nullopt;
        std::optional<std::string> supplierId = std::nullopt;
        std::optional<std::string> snapshot = std::nullopt;
        std::optional<std::string> shift = std::nullopt;
    };
    void invoice(const Invoice& i) {
        // An empty document number falls back to the invoice id. A missing shift is written as the
        // text "x", not as null, while a missing customer, supplier or snapshot name stays null.
        row("invoices", {{"id", i.id},
                         {"doc_type", i.type},
                         {"doc_no", i.docNo.empty() ? i.id : i.docNo},
                         {"status", i.status},
                         {"business_date", i.date},
                         {"occurred_at", i.at},
                         {"total_iqd", n(i.total)},
                         {"paid_iqd", n(i.paid)},
                         {"cogs_iqd", n(i.cogs)},
                         {"customer_id", i.customerId},
                         {"supplier_id", i.supplierId},
                         {"customer_name_snapshot", i.snapshot},
                         {"shift_id", i.shift.value_or("x")}});
    }
    // A line known by its printed snapshots rather than by a product id; `item` writes the kind
    // that is tied to a product. Nothing computes `total` from `qty` and `price`, so a test that
    // needs them to agree must set all three.
    struct Line {
        std::string invoiceId = {};
        int lineNo = 1;
        std::string name = "باراسيتامول";
        std::string batch = "B1";
        std::int64_t qty = 1;
        std::int64_t price = 0;
        std::int64_t total = 0;
        std::optional<std::int64_t> factor = std::nullopt;
        std::optional<std::string> unitName = std::nullopt;
    };
    void line(const Line& l) {
        // A line without a factor stores null instead of 1, which keeps "no unit recorded" apart
        // from a unit of one piece.
        row("invoice_items", {{"invoice_id", l.invoiceId},
                              {"line_no", n(l.lineNo)},
                              {"product_name_snapshot", l.name},
                              {"batch_number_snapshot", l.batch},
                              {"qty_base_units", n(l.qty)},
                              {"unit_price_iqd", n(l.price)},
                              {"line_total_iqd", n(l.total)},
                              {"unit_factor", l.factor ? n(*l.factor) : std::nullopt},
                              {"unit_name_snapshot", l.unitName}});
    }
    // `id` has no useful default and must be given. The default shift "x" is the same text
    // `invoice` writes for a missing shift, so entries and invoices left at their defaults share
    // one shift id.
    struct Cash {
        std::string id = {};
        std::string type = "customer_payment_in";
        std::int64_t amount = 0;
        std::string date = "2026-03-10";
        std::string at = "2026-03-10T10:00:00.000Z";
        std::optional<std::string> memo = std::nullopt;
        std::optional<std::string> partyKind = std::nullopt;
        std::optional<std::string> partyId = std::nullopt;
        std::optional<std::string> reverses = std::nullopt;
        std::string by = "u1";
        std::string shift = "x";
    };
    void cash(const Cash& c) {
        // The amount is stored just as given, with no sign derived from the entry type. `reverses`
        // holds the id of another entry, and that entry is not touched by this insert.
        row("cash_ledger", {{"id", c.id},
                            {"entry_type", c.type},
                            {"amount_iqd", n(c.amount)},
                            {"business_date", c.date},
                            {"occurred_at", c.at},
                            {"memo", c.memo},
                            {"party_kind", c.partyKind},
                            {"party_id", c.partyId},
                            {"reverses_entry_id", c.reverses},
                            {"created_by", c.by},
                            {"shift_id", c.shift}});
    }
    // A catalogue product: `perStrip` pieces a strip, a box of one strip.
    void productRow(const std::string& id, const std::string& name, std::int64_t perStrip = 1,
                    const std::string& form = "tablet",
                    std::optional<std::string> nameAr = std::nullopt) {
        // The same count goes into the pack and the strip, so 12 means a box holding one strip of
        // 12 pieces. With the default of 1, a piece, a strip and a box are the same quantity.
        row("products", {{"id", id},
                         {"name", name},
                         {"name_ar", nameAr},
                         {"dosage_form", form},
                         {"units_per_pack", n(perStrip)},
                         {"units_per_strip", n(perStrip)}});
    }
    // A line of `productId` on an invoice: its pieces, line total and unit cost.
    void item(const std::string& invoiceId, const std::string& productId, std::int64_t qty,
              std::int64_t total, std::int64_t unitCost) {
        // These amounts belong to the line alone. The invoice's own total and cost are set through
        // `invoice` and are not updated from here.
        row("invoice_items", {{"invoice_id", invoiceId},
                              {"product_id", productId},
                              {"qty_base_units", n(qty)},
                              {"line_total_iqd", n(total)},
                              {"unit_cost_iqd", n(unitCost)}});
    }
    // A batch of `productId`: its own unit cost, selling price (none: the
    // product's), expiry, receipt, quarantine and supplier.
    struct Batch {
        // Only the id, product and cost usually need thought: the default expiry lies more than a
        // year after the fixture's day, and the batch is not quarantined. A batch holds no
        // quantity, which comes from movements and snapshots.
        std::string id = {};
        std::string product = {};
        std::int64_t cost = 0;
        std::optional<std::int64_t> price = std::nullopt;
        std::string expiry = "2027-06-30";
        std::string received = "2026-01-05T08:00:00.000Z";
        bool quarantined = false;
        std::string number = {};
        std::optional<std::string> supplier = std::nullopt;
    };
    void stockBatch(const Batch& b) {
        // A missing price is stored as null and an empty number becomes "L-" plus the id, so b1
        // gets "L-b1". A batch with a truly blank number therefore needs an UPDATE after this
        // call.
        row("batches", {{"id", b.id},
                        {"product_id", b.product},
                        {"unit_cost_iqd", n(b.cost)},
                        {"unit_price_iqd", b.price ? n(*b.price) : std::nullopt},
                        {"expiry_date", b.expiry},
                        {"received_at", b.received},
                        {"is_quarantined", b.quarantined ? "1" : "0"},
                        {"batch_number", b.number.empty() ? "L-" + b.id : b.number},
                        {"supplier_id", b.supplier}});
    }
    // A movement of a batch (of its product), at an instant and on a business date.
    void stockMove(const std::string& batchId, std::int64_t delta, const std::string& date,
                   const std::string& type = "purchase_in", const std::string& warehouse = "w1",
                   const std::string& at = {}) {
        // The product id is read from the batch row, so the two cannot disagree. If the batch does
        // not exist, the SELECT yields nothing and no movement is inserted, without an error. The
        // random id lets a test repeat the same movement. The arguments must keep the order of the
        // question marks: warehouse, type, delta, instant, business date, batch. Without `at`, the
        // instant is 08:00 UTC on the business date.
        sql("INSERT INTO stock_movements (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "movement_type, qty_delta, occurred_at, business_date, created_at) "
            "SELECT lower(hex(randomblob(16))), 'ph', ?, id, product_id, ?, ?, ?, ?, 'x' "
            "FROM batches WHERE id = ?",
            {QString::fromStdString(warehouse), QString::fromStdString(type), delta,
             QString::fromStdString(at.empty() ? date + "T08:00:00.000Z" : at),
             QString::fromStdString(date), QString::fromStdString(batchId)});
    }
    void stockSnapshot(const std::string& batchId, std::int64_t qty, const std::string& asOf,
                       const std::string& warehouse = "w1") {
        // Works like `stockMove`: product from the batch, random id, nothing inserted for an
        // unknown batch. The arguments are bound with `asOf` before `qty`, the reverse of the
        // parameter order, because the columns come that way.
        sql("INSERT INTO stock_snapshots (id, pharmacy_id, warehouse_id, batch_id, product_id, "
            "as_of, qty_base_units, created_at) "
            "SELECT lower(hex(randomblob(16))), 'ph', ?, id, product_id, ?, ?, 'x' "
            "FROM batches WHERE id = ?",
            {QString::fromStdString(warehouse), QString::fromStdString(asOf), qty,
             QString::fromStdString(batchId)});
    }
    void edit(const std::string& docId, const std::string& field, const std::string& value,
              const std::string& at) {
        // Adds a correction record only. The document named by `docId` keeps its stored values, so
        // a report has to combine the two itself.
        row("document_edits",
            {{"doc_id", docId}, {"field", field}, {"new_value", value}, {"occurred_at", at}});
    }

    // The pattern of all the document helpers: start the repository task, move it into `await`,
    // return the result. The default day matches the fixture's clock, and `day` must be plain
    // ASCII because it is read as Latin-1.
    ReportDoc invoices(ReportDetail detail, ReportRange range = ReportRange::month,
                       const char* day = "2026-03-10") {
        auto task = m_repo->invoices(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    ReportDoc vouchers(ReportDetail detail, ReportRange range = ReportRange::month,
                       const char* day = "2026-03-10") {
        auto task = m_repo->vouchers(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    ReportDoc sales(ReportDetail detail, ReportRange range = ReportRange::month,
                    const char* day = "2026-03-10") {
        auto task = m_repo->sales(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    ReportDoc profits(ReportDetail detail, ReportRange range = ReportRange::month,
                      const char* day = "2026-03-10") {
        auto task = m_repo->profits(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    // The metric has no default, so each test states which ranking it asks for.
    ReportDoc bestsellers(ReportDetail detail, BestsellerMetric metric,
                          ReportRange range = ReportRange::month, const char* day = "2026-03-10") {
        auto task = m_repo->bestsellers(QString::fromLatin1(day), detail, metric, range);
        return await(std::move(task));
    }
    ReportDoc sessions(ReportDetail detail, ReportRange range = ReportRange::month,
                       const char* day = "2026-03-10") {
        auto task = m_repo->sessions(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    // Takes a day but no range, unlike the sales and voucher helpers.
    ReportDoc repBonus(ReportDetail detail, const char* day = "2026-03-10") {
        auto task = m_repo->repBonus(QString::fromLatin1(day), detail);
        return await(std::move(task));
    }
    // Takes a range and no warehouse, since this document covers every warehouse at once.
    ReportDoc stockMovement(ReportDetail detail, ReportRange range = ReportRange::month,
                            const char* day = "2026-03-10") {
        auto task = m_repo->stockMovement(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }
    // Takes a warehouse where the period reports take a range. The default "w1" is also the
    // default warehouse of `stockMove` and `stockSnapshot`.
    ReportDoc stockValue(ReportDetail detail, const char* warehouse = "w1",
                         const char* day = "2026-03-10") {
        auto task =
            m_repo->stockValue(QString::fromLatin1(day), detail, QString::fromLatin1(warehouse));
        return await(std::move(task));
    }
    ReportDoc shortages(ReportDetail detail, const char* warehouse = "w1",
                        const char* day = "2026-03-10") {
        auto task =
            m_repo->shortages(QString::fromLatin1(day), detail, QString::fromLatin1(warehouse));
        return await(std::move(task));
    }
    ReportDoc expiry(ReportDetail detail, const char* warehouse = "w1",
                     const char* day = "2026-03-10") {
        auto task =
            m_repo->expiry(QString::fromLatin1(day), detail, QString::fromLatin1(warehouse));
        return await(std::move(task));
    }
    ReportDoc losses(ReportDetail detail, ReportRange range = ReportRange::month,
                     const char* day = "2026-03-10") {
        auto task = m_repo->losses(QString::fromLatin1(day), detail, range);
        return await(std::move(task));
    }

    // Declared before the repository, so it is destroyed after it.
    TestClock m_clock;
    std::unique_ptr<ReportExportRepository> m_repo;
};

// The texts of one row, or of the totals.
inline QStringList texts(const QList<ReportCell>& cells) {
    // Keeps only the displayed text. A cell's numeric amount is not compared through this list and
    // has to be checked on the cell itself.
    QStringList out;
    for (const ReportCell& c : cells)
        out.append(c.text);
    return out;
}
inline QStringList titles(const QList<ReportColumn>& columns) {
    QStringList out;
    for (const ReportColumn& c : columns)
        out.append(c.title);
    return out;
}
// Joins each figure as "label=value", so one comparison covers the labels, the values and their
// order.
inline QStringList figureValues(const ReportDoc& doc) {
    QStringList out;
    for (const ReportSummaryFigure& f : doc.summary)
        out.append(f.label + QStringLiteral("=") + f.value);
    return out;
}

}  // namespace velora::reports_test
