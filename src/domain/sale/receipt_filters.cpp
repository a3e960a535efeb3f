/*
 * Narrows the receipt ledger to the rows that pass the current filters and picks the row to show
 * in detail. `copyWith` derives a new filter set from a change, `visible` applies such a set to
 * the rows, and `shown` resolves the selection against a list of visible rows. The functions keep
 * no state of their own.
 */
#include "domain/sale/receipt_filters.h"

#include "domain/common/matches_search.h"

namespace velora {

// A clear flag wins over a value given in the same change, and fields the change does not mention
// are kept. The search text has no flag; an empty string clears it.
ReceiptFilters ReceiptFilters::copyWith(const Change& change) const {
    ReceiptFilters next = *this;
    if (change.clearKind)
        next.kind.reset();
    else if (change.kind)
        next.kind = change.kind;
    if (change.clearMethod)
        next.method.reset();
    else if (change.method)
        next.method = change.method;
    if (change.search)
        next.search = *change.search;
    if (change.clearRange) {
        next.range.reset();
    } else if (change.from || change.to) {
        // Changing one end keeps the other; without an earlier range the other end takes the
        // default of `ReceiptRange`.
        ReceiptRange range = next.range.value_or(ReceiptRange{});
        if (change.from)
            range.from = *change.from;
        if (change.to)
            range.to = *change.to;
        next.range = range;
    }
    return next;
}

namespace receipt_ledger {

bool matchesKind(const ReceiptRow& row, ReceiptKind kind) {
    switch (kind) {
        case ReceiptKind::sale:
            return row.docType == QStringLiteral("sale");
        case ReceiptKind::purchase:
            return row.docType == QStringLiteral("purchase");
        case ReceiptKind::returns:
            return row.isReturn();
    }
    return true;
}

bool matchesMethod(const ReceiptRow& row, ReceiptMethod method) {
    const bool cash = row.paymentMethod == QStringLiteral("cash");
    // Any method other than "cash" falls on the other side, so credit and mixed receipts match
    // together.
    return method == ReceiptMethod::cash ? cash : !cash;
}

std::vector<ReceiptRow> visible(const std::vector<ReceiptRow>& ledger,
                                const std::optional<std::vector<ReceiptRow>>& searched,
                                const ReceiptFilters& filters) {
    const QString key = filters.search.trimmed().toLower();
    std::vector<ReceiptRow> base;
    // Supplied search results replace the ledger and are not matched against the key again, but
    // the filters below still apply to them. With an empty key they are ignored.
    if (!key.isEmpty() && searched) {
        base = *searched;
    } else {
        for (const ReceiptRow& row : ledger) {
            if (matchesSearch(key, {row.docNo, row.supplierDocNo, row.partyName}))
                base.push_back(row);
        }
    }
    std::vector<ReceiptRow> out;
    for (ReceiptRow& row : base) {
        if (filters.kind && !matchesKind(row, *filters.kind))
            continue;
        if (filters.method && !matchesMethod(row, *filters.method))
            continue;
        // Both ends of the range are included.
        if (filters.range &&
            (row.businessDate < filters.range->from || row.businessDate > filters.range->to))
            continue;
        // `base` holds copies, so moving out of it leaves the caller's rows intact.
        out.push_back(std::move(row));
    }
    return out;
}

std::optional<ReceiptRow> shown(const std::vector<ReceiptRow>& visible,
                                const std::optional<QString>& selectedId,
                                const std::optional<ReceiptRow>& selectedById) {
    if (!selectedId)
        return visible.empty() ? std::nullopt : std::optional<ReceiptRow>(visible.front());
    for (const ReceiptRow& row : visible) {
        if (row.id == *selectedId)
            return row;
    }
    // Lets a selected row stay shown when the filters hide it. The id check rejects a row loaded
    // for an earlier selection.
    if (selectedById && selectedById->id == *selectedId)
        return selectedById;
    return std::nullopt;
}

QString daysCutoff(const QDate& today) {
    // Going back 89 days gives a window of 90 with today counted.
    return today.addDays(-89).toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace receipt_ledger

}  // namespace velora
