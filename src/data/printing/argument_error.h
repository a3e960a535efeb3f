#pragma once

#include <QString>

#include <stdexcept>

namespace velora {

// A value handed to a printing call that it cannot work with. Carries the
// argument's name beside the message, as the log shows them.
class ArgumentError : public std::invalid_argument {
public:
    ArgumentError(QString name, const QString& message)
        : std::invalid_argument((name + QStringLiteral(": ") + message).toStdString()),
          m_name(std::move(name)),
          m_message(message) {}

    const QString& name() const { return m_name; }
    const QString& message() const { return m_message; }

private:
    QString m_name;
    QString m_message;
};

}  // namespace velora
