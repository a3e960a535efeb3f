/*
 * Gives failed import expectations a readable text and builds the matched rows that several tests
 * start from. The PrintTo overloads stand in the namespace of the types they print, because gtest
 * finds them there by argument-dependent lookup. Both write optional texts through one helper, so
 * a missing value looks alike in rows and outcomes.
 */
#pragma once

// Small builders and printers shared by the import suites.

#include "domain/catalogue/catalogue_import/import_outcome.h"
#include "domain/catalogue/catalogue_import/import_row_result.h"

#include <ostream>

namespace velora {

// The quotes tell an empty text, printed as "", from an absent one, printed as none.
inline std::string importTestText(const std::optional<QString>& text) {
    return text ? '"' + text->toStdString() + '"' : std::string("none");
}

inline void PrintTo(const ImportRowResult& r, std::ostream* os) {
    *os << "{row " << r.rowNumber << " errors [" << r.errors.join(" | ").toStdString()
        << "] warnings [" << r.warnings.join(" | ").toStdString() << "]";
    // Optional parts are printed just when set, which keeps the text of a plain row short.
    if (r.product)
        *os << " product \"" << r.product->name.toStdString() << '"';
    if (r.addition)
        *os << " addition " << r.addition->productId.toStdString() << " new ["
            << r.addition->newBarcodes.join(' ').toStdString() << ']';
    if (r.name)
        *os << " name " << importTestText(r.name);
    if (r.packUpdate)
        *os << " pack " << r.packUpdate->from << "->" << r.packUpdate->to
            << (r.packUpdate->locked ? " locked" : "");
    if (r.fill)
        *os << " fill " << importTestText(r.fill->strength) << ' '
            << (r.fill->form ? dosage_form::wire(*r.fill->form).toStdString() : "none");
    if (r.cost)
        *os << " cost " << *r.cost;
    *os << '}';
}

inline void PrintTo(const ImportOutcome& o, std::ostream* os) {
    *os << "{row " << o.rowNumber << " \"" << o.name.toStdString() << "\" kind "
        << static_cast<int>(o.kind) << " notes [" << o.notes.join(" | ").toStdString() << "] "
        << importTestText(o.productId) << '}';
}

namespace import_test {

// A result matched to `productId`, as the validation leaves it.
inline ImportRowResult matched(int row, const QString& productId, QStringList newBarcodes = {}) {
    ImportRowResult r;
    r.rowNumber = row;
    // The stored name is made from the id, so matched(4, "p4") carries "Stored p4". The outcome
    // tests rely on this prefix to see that the catalogue's name is reported.
    r.addition = BarcodeAddition{.productId = productId,
                                 .name = QStringLiteral("Stored ") + productId,
                                 .newBarcodes = std::move(newBarcodes)};
    return r;
}

}  // namespace import_test

}  // namespace velora
