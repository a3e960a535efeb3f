#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A wiring fault of the dependency container: a cycle between providers, a
// required override that was not given, or a Ref used after its run ended.
// what() is the English message; for a missing required override it is the
// message the provider declared, unchanged.
class ProviderError : public std::runtime_error {
public:
    enum class Code { Cycle, MissingOverride, DuplicateOverride, Disposed, NoValue };

    ProviderError(Code code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code) {}

    Code code() const { return m_code; }

private:
    Code m_code;
};

}  // namespace velora
