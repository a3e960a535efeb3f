// The stock documents of ReportExportRepository: the stock movement of a
// window over every warehouse, read here; and the stock value, shortages and
// expiry of one warehouse as of the business date, from the stock value and
// inventory areas' own reads, with the warehouse named in the note.

#include "core/database/connection.h"
#include "core/database/row.h"
#include "core/utils/clock.h"
#include "data/inventory/expiry_repository.h"
#include "data/inventory/shortage_repository.h"
#include "data/reports/report_export_repository.h"
#include "data/reports/report_frame_p.h"
#include "data/reports/stock_value_repository.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/iqd.h"
#include "domain/reports/report_math.h"
#include "domain/sale/batch_number.h"

#include <QSet>

namespace velora {

namespace {

// Per product (of the movement's batch), over the movements of every
// warehouse up to the window's last day (?2): the stock before its first day
// (?1), each kind of movement from that day on, and the closing stock. A
// product neither moved in the window nor holding stock from before it is
// left out.
#define STOCK_FROM_ON " AND m.business_date >= ?1"
// Stock movements carry signed quantities, so the two outgoing kinds are negated to print as
// positive numbers, while the adjustment column keeps its sign because it mixes movements in both
// directions. There is no lower date bound in the WHERE, since the opening stock needs the
// movements before ?1. With 100 pieces before the window, then +50 purchased, -30 sold and +5
// returned by customers, the row reads 100, 50, 0, 30, 5, 0 and closes at 125. Closing adds every
// delta whatever its type, so a new movement type needs a place in one of the lists to show in a
// column of its own.
constexpr const char* kStockMovementRowsSql =
    "SELECT p.id, p.name, p.name_ar, p.dosage_form, MAX(p.units_per_strip, 1) AS per_strip,"
    " COALESCE(SUM(CASE WHEN m.business_date < ?1 THEN m.qty_delta END), 0) AS opening,"
    " COALESCE(SUM(CASE WHEN m.movement_type = 'purchase_in'" STOCK_FROM_ON
    "   THEN m.qty_delta END), 0) AS purchased,"
    " -COALESCE(SUM(CASE WHEN m.movement_type = 'purchase_return_out'" STOCK_FROM_ON
    "   THEN m.qty_delta END), 0) AS purchase_returned,"
    " -COALESCE(SUM(CASE WHEN m.movement_type = 'sale_out'" STOCK_FROM_ON
    "   THEN m.qty_delta END), 0) AS sold,"
    " COALESCE(SUM(CASE WHEN m.movement_type = 'sale_return_in'" STOCK_FROM_ON
    "   THEN m.qty_delta END), 0) AS sale_returned,"
    " COALESCE(SUM(CASE WHEN m.movement_type IN ('opening', 'adjustment_in', 'adjustment_out',"
    "   'damage_out', 'transfer_in', 'transfer_out')" STOCK_FROM_ON
    "   THEN m.qty_delta END), 0) AS adjusted,"
    " COALESCE(SUM(m.qty_delta), 0) AS closing,"
    " COALESCE(SUM(CASE WHEN m.business_date >= ?1 THEN 1 ELSE 0 END), 0) AS moves "
    "FROM stock_movements m JOIN batches b ON b.id = m.batch_id"
    " JOIN products p ON p.id = b.product_id "
    "WHERE m.business_date <= ?2 "
    "GROUP BY p.id "
    "HAVING moves > 0 OR opening <> 0 "
    "ORDER BY p.name, p.id";
#undef STOCK_FROM_ON

// The day counts of the stock value document: grouped, then " يوم".
QString stockReportDays(std::int64_t days) {
    return Iqd::grouped(days) + QStringLiteral(" يوم");
}

// The catalogue's label of a form, from the catalogue taken when the
// document was asked for.
QString stockReportForm(const FormCatalogue& forms, DosageForm form) {
    return forms.entryOf(form).label();
}

// Zero-padded ISO text, so 4 March 2025 becomes "2025-03-04".
QString stockReportDate(const QDate& date) {
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

}  // namespace

const char* const ReportExportRepository::kStockMovementSql = kStockMovementRowsSql;

// Builds the frame of the document first, then fills it inside one database read, so the pharmacy
// name and the rows come from the same connection. This is a plain function that hands back a task
// and not a coroutine: its locals may be gone when the read runs, which is why the callback owns
// its own copy of the document and is mutable.
QCoro::Task<ReportDoc> ReportExportRepository::stockMovement(QString businessDate,
                                                             ReportDetail detail,
                                                             ReportRange range) const {
    using namespace report_frame;
    ReportDoc doc = rangedDoc(QStringLiteral("stock-movement"), QStringLiteral("حركة المواد"),
                              range, detail, businessDate);
    const bool full = detail == ReportDetail::full;
    // The note tells the reader which unit each number is in: strips in both details, with the
    // exact pieces added in the full one.
    doc.note =
        QStringLiteral("كل المخازن · الكميات بالشريط") +
        (full ? QStringLiteral("، والصافي والرصيد بالحبة بلا تقريب") : QStringLiteral("، مقرّبة"));
    return stamped(m_clock, m_database->read([doc, full](db::Connection& c) mutable {
        doc.pharmacyName = pharmacyName(c);
        // Columns and cells are matched by position alone. The short detail has 8 columns and the
        // full one 11, so a column added here needs its cell at the same place in the row
        // callback, under the same test of the detail.
        doc.columns = {textColumn(QStringLiteral("المادة"), 8)};
        if (full)
            doc.columns.append(textColumn(QStringLiteral("الشكل"), 3));
        for (const char* title : {"أول المدة", "مشتريات", "مرتجع شراء", "مبيعات", "مرتجع بيع",
                                  "جرد وتسويات", "آخر المدة"})
            doc.columns.append(summedColumn(QString::fromUtf8(title), 3));
        if (full) {
            doc.columns.append(summedColumn(QStringLiteral("الصافي (حبة)"), 3));
            doc.columns.append(summedColumn(QStringLiteral("الرصيد (حبة)"), 3));
        }
        std::int64_t purchasedStrips = 0;
        std::int64_t soldStrips = 0;
        std::int64_t negative = 0;
        c.queryAll(kStockMovementSql, {doc.window.from, doc.window.to}, [&](const db::Row& row) {
            // Reads a quantity in pieces by its alias in the statement; a NULL counts as 0.
            const auto pieces = [&row](const char* name) {
                return row.get<std::optional<std::int64_t>>(name).value_or(0);
            };
            // The two-argument MAX in the statement gives NULL when units_per_strip is NULL, so
            // the floor of 1 has to be applied again here for the division into strips.
            const std::int64_t perStrip =
                row.get<std::optional<std::int64_t>>("per_strip").value_or(1);
            // Each figure is turned into strips by itself, so a printed row need not add up. With
            // 10 pieces to the strip, an opening of 14 and a purchase of 14 close at 28 pieces,
            // which rounded to the nearest strip read 1, 1 and 3. The piece columns of the full
            // detail exist to settle such differences.
            const auto strips = [&](const char* name) {
                return reports::stripsNearest(pieces(name), perStrip);
            };
            const std::int64_t opening = pieces("opening");
            const std::int64_t closing = pieces("closing");
            // Adds the rounded strips and not the pieces, so that the summary figure equals the
            // sum of the numbers printed in the column.
            purchasedStrips += strips("purchased");
            soldStrips += strips("sold");
            // Tested on the pieces, before rounding: a balance of -3 pieces in strips of 10 still
            // counts as negative, though its strip figure may round to nothing.
            if (closing < 0)
                ++negative;
            const QString name = row.get<std::optional<QString>>("name").value_or(QString());
            QList<ReportCell> cells{textCell(
                !name.isEmpty() ? name
                                : row.get<std::optional<QString>>("name_ar").value_or(QString()))};
            if (full) {
                cells.append(textCell(dosage_form::label(
                    dosage_form::fromWire(row.get<std::optional<QString>>("dosage_form")))));
            }
            // These are the aliases of the statement in the order of the titles above; changing
            // the order in one place without the other would put numbers under the wrong heading.
            for (const char* column : {"opening", "purchased", "purchase_returned", "sold",
                                       "sale_returned", "adjusted", "closing"})
                cells.append(numberCell(strips(column)));
            if (full) {
                // The net change in pieces is closing less opening, which takes in every movement
                // of the window: from 100 to 125 it shows 25.
                cells.append(numberCell(closing - opening));
                cells.append(numberCell(closing));
            }
            doc.rows.append(std::move(cells));
            // The rows are collected in the document as a side effect; the returned 0 is discarded
            // with the result of queryAll.
            return 0;
        });
        doc.summary = {
            numberFigure(QStringLiteral("مواد تحركت"), static_cast<std::int64_t>(doc.rows.size())),
            numberFigure(QStringLiteral("وحدات مشتراة"), purchasedStrips),
            numberFigure(QStringLiteral("وحدات مباعة"), soldStrips),
            numberFigure(QStringLiteral("مواد برصيد سالب"), negative)};
        // Totals are worked out from the finished rows and the column kinds, so this has to follow
        // the query.
        doc.totals = totalsFor(doc.rows, doc.columns);
        return doc;
    }));
}

QCoro::Task<ReportDoc> ReportExportRepository::stockValue(QString businessDate, ReportDetail detail,
                                                          QString warehouseId) const {
    return stockValueDoc(
        m_database, m_clock,
        report_frame::asOfDoc(QStringLiteral("stock-value"), QStringLiteral("القيمة المخزنية"),
                              detail, businessDate),
        std::move(warehouseId));
}

// A coroutine that awaits three separate reads in turn: the pharmacy name, the positions, then the
// warehouse name. It gets the pool, the document and the id by value and uses no member, so it
// does not need the repository that started it to stay alive. The clock is a bare pointer used
// again at the end and must outlive the task.
QCoro::Task<ReportDoc> ReportExportRepository::stockValueDoc(
    std::shared_ptr<db::ConnectionPool> database, const Clock* clock, ReportDoc doc,
    QString warehouseId) {
    using namespace report_frame;
    const FormCatalogue forms = dosage_form::catalogue();
    auto naming = database->read([](db::Connection& c) { return pharmacyName(c); });
    doc.pharmacyName = co_await std::move(naming);
    // Kept in the coroutine's frame, so it lives across the suspension below. The id is passed on
    // as a copy because the warehouse name is looked up with it afterwards.
    const StockValueRepository source(database, *clock);
    auto reading = source.positions(warehouseId);
    const QList<StockPosition> positions = co_await std::move(reading);
    auto warehouse =
        database->read([warehouseId](db::Connection& c) { return warehouseName(c, warehouseId); });
    const QString warehouseLabel = co_await std::move(warehouse);

    // Idle: unsold for this many days or never sold.
    constexpr std::int64_t kIdleDays = 60;
    const bool full = doc.detail == ReportDetail::full;
    doc.note = QStringLiteral("المخزن: ") + warehouseLabel +
               QStringLiteral(" · الراكد: بلا بيع منذ ") + QString::number(kIdleDays) +
               QStringLiteral(" يوماً أو أكثر");
    // The short detail has 5 columns and the full one 10. The row loop appends its cells under the
    // same tests, and the two sequences must stay in step.
    doc.columns = {textColumn(QStringLiteral("المادة"), 8)};
    if (full)
        doc.columns.append(textColumn(QStringLiteral("الشكل"), 3));
    doc.columns.append(summedColumn(QStringLiteral("الكمية"), 3));
    doc.columns.append(summedColumn(QStringLiteral("بالكلفة"), 4));
    doc.columns.append(summedColumn(QStringLiteral("بسعر البيع"), 4));
    if (full) {
        doc.columns.append(summedColumn(QStringLiteral("الربح الكامن"), 4));
        doc.columns.append(numberColumn(QStringLiteral("آخر بيع"), 3));
        doc.columns.append(numberColumn(QStringLiteral("أقرب صلاحية"), 3));
        doc.columns.append(textColumn(QStringLiteral("الإجراء المقترح"), 4));
    }
    doc.columns.append(textColumn(QStringLiteral("المذخر"), 5));

    std::int64_t atCost = 0;
    std::int64_t atSale = 0;
    std::int64_t idleCost = 0;
    for (const StockPosition& p : positions) {
        atCost += p.atCost;
        atSale += p.atSale;
        // Idle stock is measured at cost, the money tied up in it, and not at what it might sell
        // for. A product counts with its whole cost or not at all.
        if (p.isIdle(kIdleDays))
            idleCost += p.atCost;
        QList<ReportCell> cells{textCell(p.name)};
        if (full)
            cells.append(textCell(stockReportForm(forms, p.dosageForm)));
        cells.append(numberCell(p.qty));
        cells.append(numberCell(p.atCost));
        cells.append(numberCell(p.atSale));
        if (full) {
            // The profit still in the stock: 12,000 at sale price against 9,000 at cost gives
            // 3,000. It goes below zero when the stock is priced under its cost.
            cells.append(numberCell(p.atSale - p.atCost));
            // Number columns whose cells are text only: the workbook keeps
            // them as text.
            cells.append(textCell(p.daysSinceSale ? stockReportDays(*p.daysSinceSale)
                                                  : QStringLiteral("لم تُبع")));
            // The days come from the nearest expiry among the product's batches and turn negative
            // once it has passed, so an expiry 5 days ago arrives as -5. The dash stands for a
            // product with no readable expiry date.
            cells.append(
                textCell(p.daysToExpiry ? stockReportDays(*p.daysToExpiry) : QStringLiteral("—")));
            cells.append(textCell(idle_action::label(p.action())));
        }
        cells.append(textCell(p.supplierName.value_or(QStringLiteral("—"))));
        doc.rows.append(std::move(cells));
    }
    // The profit figure is the difference of the two sums, which equals the sum of the per-row
    // differences, so it is available in the short detail too, where that column is absent.
    doc.summary = {numberFigure(QStringLiteral("رأس المال بالكلفة"), atCost),
                   numberFigure(QStringLiteral("بسعر البيع"), atSale),
                   numberFigure(QStringLiteral("الربح الكامن"), atSale - atCost),
                   numberFigure(QStringLiteral("رأس مال راكد"), idleCost)};
    doc.totals = totalsFor(doc.rows, doc.columns);
    // Taken after the reads and the row loop, so it is the local time at which the document was
    // finished, not when it was requested.
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

QCoro::Task<ReportDoc> ReportExportRepository::shortages(QString businessDate, ReportDetail detail,
                                                         QString warehouseId) const {
    return shortagesDoc(m_database, m_clock,
                        report_frame::asOfDoc(QStringLiteral("shortages"),
                                              QStringLiteral("نواقص المخزن"), detail, businessDate),
                        std::move(warehouseId));
}

// Works like stockValueDoc, with three reads awaited in turn and nothing taken from a repository
// object, but its rows come from the shortage list. Every row of that list is printed, so the
// number of shortages is simply the size of the list.
QCoro::Task<ReportDoc> ReportExportRepository::shortagesDoc(
    std::shared_ptr<db::ConnectionPool> database, const Clock* clock, ReportDoc doc,
    QString warehouseId) {
    using namespace report_frame;
    const FormCatalogue forms = dosage_form::catalogue();
    auto naming = database->read([](db::Connection& c) { return pharmacyName(c); });
    doc.pharmacyName = co_await std::move(naming);
    const ShortageRepository source(database);
    auto reading = source.shortages(warehouseId);
    const QList<ShortageRow> rows = co_await std::move(reading);
    auto warehouse =
        database->read([warehouseId](db::Connection& c) { return warehouseName(c, warehouseId); });
    const QString warehouseLabel = co_await std::move(warehouse);

    const bool full = doc.detail == ReportDetail::full;
    doc.note = QStringLiteral("المخزن: ") + warehouseLabel;
    doc.columns = {textColumn(QStringLiteral("المادة"), 8)};
    if (full)
        doc.columns.append(textColumn(QStringLiteral("الشكل"), 3));
    doc.columns.append(textColumn(QStringLiteral("الحالة"), 3));
    doc.columns.append(summedColumn(QStringLiteral("المتوفر"), 3));
    // A plain number column, as is the last cost below: adding up reorder points or unit costs of
    // different products would give a meaningless total. Quantities and amounts use summed
    // columns.
    doc.columns.append(numberColumn(QStringLiteral("حد الطلب"), 3));
    doc.columns.append(summedColumn(QStringLiteral("المقترح طلبه"), 3));
    if (full) {
        doc.columns.append(numberColumn(QStringLiteral("آخر كلفة"), 4));
        doc.columns.append(summedColumn(QStringLiteral("الكلفة المقدّرة"), 4));
    }
    doc.columns.append(textColumn(QStringLiteral("المذخر"), 6));

    std::int64_t out = 0;
    std::int64_t orderCost = 0;
    // Holds names, so a supplier behind ten shortages counts once, two suppliers with the same
    // name count as one, and rows without a supplier add nothing.
    QSet<QString> suppliers;
    for (const ShortageRow& r : rows) {
        const ShortageLevel level = r.level();
        if (level == ShortageLevel::out)
            ++out;
        // A last cost of 0 or less means the cost is unknown. At a cost of 250 and a suggested 40,
        // the estimate is 10,000 and joins the order cost; at a cost of 0 the full detail shows
        // dashes and the row stays out of the sum. The order cost therefore covers just the rows
        // whose cost is known.
        const bool knownCost = r.lastCostIqd > 0;
        const std::int64_t estimate = r.lastCostIqd * r.suggestedQty;
        if (knownCost)
            orderCost += estimate;
        if (r.supplierName)
            suppliers.insert(*r.supplierName);
        QList<ReportCell> cells{textCell(r.displayName)};
        if (full)
            cells.append(textCell(stockReportForm(forms, r.dosageForm)));
        cells.append(textCell(shortage_level::label(level)));
        cells.append(numberCell(r.onHand));
        cells.append(numberCell(r.effectiveReorderPoint));
        cells.append(numberCell(r.suggestedQty));
        if (full) {
            cells.append(knownCost ? numberCell(r.lastCostIqd) : dashCell());
            cells.append(knownCost ? numberCell(estimate) : dashCell());
        }
        cells.append(textCell(r.supplierName.value_or(QStringLiteral("—"))));
        doc.rows.append(std::move(cells));
    }
    doc.summary = {
        numberFigure(QStringLiteral("مواد ناقصة"), static_cast<std::int64_t>(rows.size())),
        numberFigure(QStringLiteral("غير متوفرة"), out),
        numberFigure(QStringLiteral("كلفة الطلب المقترح"), orderCost),
        numberFigure(QStringLiteral("عدد المذاخر"), static_cast<std::int64_t>(suppliers.size()))};
    doc.totals = totalsFor(doc.rows, doc.columns);
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

QCoro::Task<ReportDoc> ReportExportRepository::expiry(QString businessDate, ReportDetail detail,
                                                      QString warehouseId) const {
    return expiryDoc(m_database, m_clock,
                     report_frame::asOfDoc(QStringLiteral("expiry"), QStringLiteral("الصلاحيات"),
                                           detail, businessDate),
                     std::move(warehouseId));
}

// Same course as the two documents above, except that not every row it reads is printed: batches
// in the ok band are dropped in the loop, and all counts and sums are taken from those that
// remain.
QCoro::Task<ReportDoc> ReportExportRepository::expiryDoc(
    std::shared_ptr<db::ConnectionPool> database, const Clock* clock, ReportDoc doc,
    QString warehouseId) {
    using namespace report_frame;
    const FormCatalogue forms = dosage_form::catalogue();
    auto naming = database->read([](db::Connection& c) { return pharmacyName(c); });
    doc.pharmacyName = co_await std::move(naming);
    const ExpiryRepository source(database, *clock);
    auto reading = source.batches(warehouseId);
    const QList<ExpiringBatch> batches = co_await std::move(reading);
    auto warehouse =
        database->read([warehouseId](db::Connection& c) { return warehouseName(c, warehouseId); });
    const QString warehouseLabel = co_await std::move(warehouse);

    // The warning horizon travels with the batches, so it is read from the first one on the
    // understanding that all of them share it. Without batches 90 days stands in, so that the note
    // and the band labels still have a number.
    const std::int64_t horizon = batches.isEmpty() ? 90 : batches.first().horizon;
    const bool full = doc.detail == ReportDetail::full;
    doc.note = QStringLiteral("المخزن: ") + warehouseLabel +
               QStringLiteral(" · التشغيلات المنتهية أو التي تنتهي خلال ") +
               QString::number(horizon) + QStringLiteral(" يوماً");
    doc.columns = {textColumn(QStringLiteral("المادة"), 7)};
    if (full)
        doc.columns.append(textColumn(QStringLiteral("الشكل"), 3));
    // Batch numbers and dates mix digits, hyphens and possibly Latin letters, whose visible order
    // can change inside right-to-left text; these two columns are therefore set left to right.
    doc.columns.append(ltrColumn(QStringLiteral("الدفعة"), 4));
    doc.columns.append(ltrColumn(QStringLiteral("تاريخ الانتهاء"), 4));
    doc.columns.append(numberColumn(QStringLiteral("المتبقي (يوم)"), 3));
    doc.columns.append(textColumn(QStringLiteral("الحالة"), 3));
    doc.columns.append(summedColumn(QStringLiteral("الكمية"), 3));
    if (full)
        doc.columns.append(numberColumn(QStringLiteral("كلفة الوحدة"), 4));
    doc.columns.append(summedColumn(QStringLiteral("القيمة"), 4));
    if (full)
        doc.columns.append(textColumn(QStringLiteral("المذخر"), 5));

    std::int64_t expired = 0;
    std::int64_t soon = 0;
    std::int64_t watch = 0;
    std::int64_t atRisk = 0;
    std::int64_t listed = 0;
    for (const ExpiringBatch& b : batches) {
        const ExpiryBand band = b.band();
        // The value is the stock on hand at unit cost: 120 pieces at 250 make 30,000.
        const std::int64_t value = b.onHand * b.unitCostIqd;
        // Skipped before anything is added, so the listed value agrees with the value column of
        // the printed rows.
        if (band == ExpiryBand::ok)
            continue;
        listed += value;
        // Expired and soon-expiring stock counts as at risk, while watched stock is only listed.
        // With 30,000 expired, 20,000 soon and 50,000 watched, the value at risk is 50,000 and the
        // listed value 100,000.
        if (band == ExpiryBand::expired) {
            ++expired;
            atRisk += value;
        } else if (band == ExpiryBand::soon) {
            ++soon;
            atRisk += value;
        } else {
            // Takes whatever band is left after ok, expired and soon; a band added to the enum
            // would be counted here unless it gets a branch of its own.
            ++watch;
        }
        QList<ReportCell> cells{textCell(b.productName)};
        if (full)
            cells.append(textCell(stockReportForm(forms, b.dosageForm)));
        cells.append(textCell(b.batchNumber.isEmpty() ? QStringLiteral("—")
                                                      : displayBatchNumber(b.batchNumber)));
        cells.append(textCell(stockReportDate(b.expiryDate)));
        cells.append(numberCell(b.daysLeft));
        cells.append(textCell(expiry_band::label(band, horizon)));
        cells.append(numberCell(b.onHand));
        if (full)
            cells.append(numberCell(b.unitCostIqd));
        cells.append(numberCell(value));
        if (full)
            cells.append(textCell(b.supplierName.value_or(QStringLiteral("—"))));
        doc.rows.append(std::move(cells));
    }
    // The soon and watch figures take their titles from the same label function and horizon as the
    // status cells, so the summary and the rows use the same words.
    doc.summary = {numberFigure(QStringLiteral("منتهية"), expired),
                   numberFigure(expiry_band::label(ExpiryBand::soon, horizon), soon),
                   numberFigure(expiry_band::label(ExpiryBand::watch, horizon), watch),
                   numberFigure(QStringLiteral("قيمة معرّضة للخسارة"), atRisk),
                   numberFigure(QStringLiteral("قيمة التشغيلات المدرجة"), listed)};
    doc.totals = totalsFor(doc.rows, doc.columns);
    doc.generatedAt = clock->now().toLocalTime();
    co_return doc;
}

}  // namespace velora
