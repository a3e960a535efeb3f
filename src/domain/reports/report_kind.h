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

}  // namespace velora
