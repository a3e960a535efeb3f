#pragma once

#include "core/providers/async_value.h"
#include "domain/purchasing/purchase_draft.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// One line of a part already posted: the product and "12 علبة".
struct SupplierDocClashLine {
    QString name;
    QString quantity;

    friend bool operator==(const SupplierDocClashLine&, const SupplierDocClashLine&) = default;
};

// One posted part of the paper, as its card shows it.
struct SupplierDocClashCard {
    QString docNo;
    std::optional<QString> partLabel;  // "الجزء 2", only when the paper has several parts
    QString businessDate;
    QString total;                      // with the currency symbol
    QList<SupplierDocClashLine> lines;  // empty: "بلا مواد"

    friend bool operator==(const SupplierDocClashCard&, const SupplierDocClashCard&) = default;
};

// The dialog asked when a supplier's invoice number is already posted for it:
// what was posted under it, and whether the further part may be chosen yet.
struct SupplierDocClashView {
    enum class Parts { loading, failed, none, shown };
    QString title;
    QString subtitle;  // "" without a supplier name
    Parts parts = Parts::loading;
    QString partsText;  // the text of failed and none
    QList<SupplierDocClashCard> cards;
    // "مادة ناقصة من نفس القائمة" is active once the parts were read.
    bool furtherEnabled = false;

    friend bool operator==(const SupplierDocClashView&, const SupplierDocClashView&) = default;
};

namespace supplier_doc_clash_view {

SupplierDocClashView of(const QString& supplierDocNo, const QString& supplierName,
                        const AsyncValue<QList<SupplierDocPart>>& parts);

// The warning under the title.
QString warning();

}  // namespace supplier_doc_clash_view

}  // namespace velora
