#pragma once

#include <QString>

#include <exception>

namespace velora {

// The text of a caught failure for a log line or a report: its what(), or
// "unknown failure" for anything that is not a std::exception.
inline QString errorTextOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

}  // namespace velora
