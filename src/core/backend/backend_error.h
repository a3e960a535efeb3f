#pragma once

#include <QString>

#include <stdexcept>

namespace velora::backend {

// The one failure family of the backend client. Callers tell the cases apart
// by catching the subclass:
//   RestError        the REST interface refused (SQLSTATE or PGRST code);
//   AuthError        the account service refused (error code, HTTP status);
//   OfflineError     no answer: network failure, dropped connection, time-out;
//   AnswerShapeError an answer that is not what the call must give
//                    (AnswerTooLargeError: longer than the call's limit).
// Messages come from the backend or describe the transport; they never carry
// request bodies, passwords or tokens.
class BackendError : public std::runtime_error {
public:
    explicit BackendError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class RestError : public BackendError {
public:
    RestError(QString code, const QString& message, QString details, QString hint, int status)
        : BackendError(message),
          m_code(std::move(code)),
          m_details(std::move(details)),
          m_hint(std::move(hint)),
          m_status(status) {}
    // A Postgres SQLSTATE ("P0001", "42501", ...) or a PostgREST code ("PGRST202").
    const QString& code() const { return m_code; }
    const QString& details() const { return m_details; }
    const QString& hint() const { return m_hint; }
    int httpStatus() const { return m_status; }

private:
    QString m_code;
    QString m_details;
    QString m_hint;
    int m_status;
};

class AuthError : public BackendError {
public:
    AuthError(QString code, const QString& message, int status)
        : BackendError(message), m_code(std::move(code)), m_status(status) {}
    // The service's error code ("invalid_credentials", "user_already_exists",
    // ...); empty when the answer named none.
    const QString& code() const { return m_code; }
    int httpStatus() const { return m_status; }

private:
    QString m_code;
    int m_status;
};

class OfflineError : public BackendError {
public:
    explicit OfflineError(const QString& message, bool timedOut = false)
        : BackendError(message), m_timedOut(timedOut) {}
    bool timedOut() const { return m_timedOut; }

private:
    bool m_timedOut;
};

class AnswerShapeError : public BackendError {
public:
    using BackendError::BackendError;
};

// An answer longer than the call's limit: reading stopped there.
class AnswerTooLargeError : public AnswerShapeError {
public:
    using AnswerShapeError::AnswerShapeError;
};

}  // namespace velora::backend
