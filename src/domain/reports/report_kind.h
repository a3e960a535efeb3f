#pragma once

namespace velora {

// The reports a page can write to a file, in their fixed order. The value
// names the report and nothing else; the export decides everything by it.
enum class ReportKind {
    invoices,
    vouchers,
    sales,
    profits,
    bestsellers,
    stockMovement,
    stockValue,
    shortages,
    expiry,
    sessions,
    repBonus,
    losses,
    audit,
};

namespace report_kind {

// The kinds that describe the present state on the business date, without a
// period: stock value, shortages, expiry and the representatives' bonus.
inline bool isAsOf(ReportKind kind) {
    return kind == ReportKind::stockValue || kind == ReportKind::shortages ||
           kind == ReportKind::expiry || kind == ReportKind::repBonus;
}

// The kinds read in the active warehouse: stock value, shortages and expiry.
inline bool needsWarehouse(ReportKind kind) {
    return kind == ReportKind::stockValue || kind == ReportKind::shortages ||
           kind == ReportKind::expiry;
}

}  // namespace report_kind

}  // namespace velora
