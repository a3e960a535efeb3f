#pragma once

#include "data/documents/receipt_data.h"
#include "data/printing/print_doc.h"

namespace velora {

// The paper form of a receipt or payment voucher, with the party's balance
// before and after it. Pure, like ReceiptDoc.
class VoucherDoc {
public:
    // Named after the voucher's number.
    static PrintDoc build(const VoucherData& data);
};

}  // namespace velora
