#pragma once

#include <QString>

#include <cstdint>
#include <variant>

namespace velora {

// Nothing may be posted yet: no profile or pharmacy, or the terminal or the
// active warehouse is still being read for the first time.
struct SessionLoading {
    bool operator==(const SessionLoading&) const = default;
};

// This device is not an active terminal, or no warehouse can be found for it.
struct NoTerminal {
    bool operator==(const NoTerminal&) const = default;
};

// The current business date has been sealed.
struct DayClosed {
    QString businessDate;
    bool operator==(const DayClosed&) const = default;
};

// No shift is open on this terminal.
struct NoOpenShift {
    bool operator==(const NoOpenShift&) const = default;
};

// The stamp of every posted document and cash movement. Deliberately without
// equality: each computation of the gate builds a new one, and its readers are
// told every time.
struct PostingContext {
    QString pharmacyId;
    QString actorId;  // the person who posts
    QString terminalId;
    QString terminalCode;
    QString warehouseId;
    QString shiftId;
    QString businessDate;           // YYYY-MM-DD
    std::int64_t cashRounding = 0;  // IQD
    bool allowExpiredOverride = false;
};

// Whether a document may be posted now. The cases are tested in this order;
// the first that applies wins.
//
// A variant with its equality deleted: PostingContext has none, and a
// container that compares values must see the gate as always changed rather
// than fail to compile on the variant's unconstrained operator==.
struct PostingGate
    : std::variant<SessionLoading, NoTerminal, DayClosed, NoOpenShift, PostingContext> {
    using variant::variant;
    friend bool operator==(const PostingGate&, const PostingGate&) = delete;
};

// Who settles where and when, for drawer and day settlement; available
// whenever the terminal is set up, sealed day or not.
struct SettlementContext {
    QString pharmacyId;
    QString actorId;
    QString terminalCode;
    QString businessDate;  // YYYY-MM-DD

    bool operator==(const SettlementContext&) const = default;
};

}  // namespace velora
