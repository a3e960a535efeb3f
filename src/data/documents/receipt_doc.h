#pragma once

#include "data/documents/receipt_data.h"
#include "data/printing/print_doc.h"

namespace velora {

// The paper form of a sale or return receipt: a pure function of its record
// (no database, no clock, no printer). Every figure is grouped "#,##0"
// whatever the pharmacy's grouping setting.
class ReceiptDoc {
public:
    // Named after the document number.
    static PrintDoc build(const ReceiptData& data);
};

}  // namespace velora
