#pragma once

#include "core/database/connection_pool.h"
#include "data/documents/report_doc.h"
#include "domain/audit/audit_event.h"
#include "domain/reports/sales_records.h"

#include <qcoro/qcorotask.h>
#include <QString>

#include <memory>
#include <vector>

namespace velora {

class Clock;

namespace db {
class Connection;
}

// Turns the local database into one report document per kind, ready for
// DocumentExporter::report. Reads only, keeps nothing between calls. The
// business date is "YYYY-MM-DD"; a ranged document covers the range's window
// ending on it, compared with the documents' business dates, bounds included.
// A failing query ends the operation with its error; missing data is never an
// error (no pharmacy row gives an empty name, an empty window a document
// without rows).
class ReportExportRepository {
public:
    ReportExportRepository(std::shared_ptr<db::ConnectionPool> database, const Clock& clock)
        : m_database(std::move(database)), m_clock(&clock) {}

    // "سجل الفواتير": the posted invoices of every type, one row per invoice,
    // or at full detail one row per invoice line.
    QCoro::Task<ReportDoc> invoices(QString businessDate, ReportDetail detail,
                                    ReportRange range) const;
    // "سجل الوصولات": receipt and payment vouchers, voided ones marked.
    QCoro::Task<ReportDoc> vouchers(QString businessDate, ReportDetail detail,
                                    ReportRange range) const;
    // "تقرير المبيعات": net sales day by day.
    QCoro::Task<ReportDoc> sales(QString businessDate, ReportDetail detail,
                                 ReportRange range) const;

    // "الأرباح": every product sold in the window, net of customer returns,
    // with its revenue, cost, profit and margin, the largest revenue first.
    QCoro::Task<ReportDoc> profits(QString businessDate, ReportDetail detail,
                                   ReportRange range) const;
    // "الأكثر مبيعاً": the same products ranked by `metric`, each with its share
    // of the metric's total.
    QCoro::Task<ReportDoc> bestsellers(QString businessDate, ReportDetail detail,
                                       BestsellerMetric metric, ReportRange range) const;
    // "الجلسات النقدية": the cash sessions of the window, oldest first, with
    // their counted differences.
    QCoro::Task<ReportDoc> sessions(QString businessDate, ReportDetail detail,
                                    ReportRange range) const;
    // "بونص المندوبين" as of the business date: what representatives still owe
    // (at full detail also the settled and written-off commitments).
    QCoro::Task<ReportDoc> repBonus(QString businessDate, ReportDetail detail) const;
    // "تقرير الخسائر": the waste records of the window, of every status, valued
    // at cost; never a totals row.
    QCoro::Task<ReportDoc> losses(QString businessDate, ReportDetail detail,
                                  ReportRange range) const;

    // "حركة المواد": per product over every warehouse, its opening stock, its
    // movements by kind in the window and its closing stock, in strips.
    QCoro::Task<ReportDoc> stockMovement(QString businessDate, ReportDetail detail,
                                         ReportRange range) const;
    // "القيمة المخزنية" of the warehouse as of the business date.
    QCoro::Task<ReportDoc> stockValue(QString businessDate, ReportDetail detail,
                                      QString warehouseId) const;
    // "نواقص المخزن": the warehouse's products below their reorder point.
    QCoro::Task<ReportDoc> shortages(QString businessDate, ReportDetail detail,
                                     QString warehouseId) const;
    // "الصلاحيات": the warehouse's batches expired or expiring within the
    // pharmacy's warning horizon.
    QCoro::Task<ReportDoc> expiry(QString businessDate, ReportDetail detail,
                                  QString warehouseId) const;

    // "سجل النشاط": the activity audit of the window's local days (from the
    // first date's midnight to the midnight after the last), newest first;
    // the summary level keeps only the failed PINs among the login events.
    // Text cells only, no totals row; landscape exactly at full detail.
    QCoro::Task<ReportDoc> audit(QString businessDate, ReportDetail detail,
                                 ReportRange range) const;
    // The audit's columns, rows and figures of `events` at `doc.detail`.
    static void fillAudit(ReportDoc& doc, const std::vector<AuditEvent>& events);
    // The details text of one audit event, its parts joined by " — ".
    static QString auditDetail(const AuditEvent& event);

    // The full-detail invoice lines as they are read, for the benchmark.
    static const char* const kInvoiceDetailSql;
    // The products sold in a window (?1, ?2) net of returns, as profits reads
    // them, for the benchmark beside the bare aggregate.
    static const char* const kProfitsSql;
    // The stock movement of a window (?1 first, ?2 last business date), for
    // the benchmark beside the bare statement.
    static const char* const kStockMovementSql;

private:
    // The document of a ranged kind before its reads: title, slug, range,
    // detail and window; portrait, not as of a date.
    static ReportDoc rangedDoc(const QString& slug, const QString& title, ReportRange range,
                               ReportDetail detail, const QString& businessDate);
    // Stamps the document with the local time once its reads are done.
    static QCoro::Task<ReportDoc> stamped(const Clock* clock, QCoro::Task<ReportDoc> reads);

    static QList<QList<ReportCell>> invoiceSummaryRows(db::Connection& c, const QString& from,
                                                       const QString& to);
    static QList<QList<ReportCell>> invoiceDetailRows(db::Connection& c, const QString& from,
                                                      const QString& to);
    static QList<ReportColumn> voucherColumns(ReportDetail detail);
    static QCoro::Task<ReportDoc> sessionsDoc(std::shared_ptr<db::ConnectionPool> database,
                                              const Clock* clock, ReportDoc doc);
    static QCoro::Task<ReportDoc> auditDoc(std::shared_ptr<db::ConnectionPool> database,
                                           const Clock* clock, ReportDoc doc);
    static QCoro::Task<ReportDoc> repBonusDoc(std::shared_ptr<db::ConnectionPool> database,
                                              const Clock* clock, ReportDoc doc);
    static QCoro::Task<ReportDoc> stockValueDoc(std::shared_ptr<db::ConnectionPool> database,
                                                const Clock* clock, ReportDoc doc,
                                                QString warehouseId);
    static QCoro::Task<ReportDoc> shortagesDoc(std::shared_ptr<db::ConnectionPool> database,
                                               const Clock* clock, ReportDoc doc,
                                               QString warehouseId);
    static QCoro::Task<ReportDoc> expiryDoc(std::shared_ptr<db::ConnectionPool> database,
                                            const Clock* clock, ReportDoc doc, QString warehouseId);

    std::shared_ptr<db::ConnectionPool> m_database;
    const Clock* m_clock;
};

}  // namespace velora
