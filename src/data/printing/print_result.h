#pragma once

#include <QString>

#include <optional>

namespace velora {

// The outcome of a print; printing never throws.
struct PrintResult {
    bool ok = false;
    // Bytes sent; 0 on failure.
    int bytes = 0;
    // The height in dots of one copy; 0 on failure.
    int dotRows = 0;
    // The message to show; none on success.
    std::optional<QString> error;
    // Whether trying again may help.
    bool retryable = false;
    // Where the job went when it went into a file (its path); none for a
    // printer and on failure.
    std::optional<QString> file;

    static PrintResult success(int bytes, int dotRows) {
        return {true, bytes, dotRows, {}, false, {}};
    }
    static PrintResult failure(QString message, bool retryable = false) {
        return {false, 0, 0, std::move(message), retryable, {}};
    }

    bool operator==(const PrintResult&) const = default;
};

}  // namespace velora
