#pragma once

#include <QString>

#include <cstdint>

namespace velora {

// What posting a sale answers: the invoice, its number and total, and whether
// the invoice already existed (a retried posting of the same bill), in which
// case nothing was written.
struct PostedSale {
    QString invoiceId;  // the draft's id
    QString docNo;
    std::int64_t totalIqd = 0;
    bool alreadyPosted = false;

    friend bool operator==(const PostedSale&, const PostedSale&) = default;
};

}  // namespace velora
