#pragma once

#include "core/database/connection_pool.h"
#include "core/database/watched_query.h"
#include "core/utils/clock.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace velora {

// A picture that cannot be made into the pharmacy logo. `message` is for the
// person (Arabic); what() and details() name the decoder's reason, for the log.
class LogoFailure : public std::runtime_error {
public:
    LogoFailure(QString code, QString message, const QString& details)
        : std::runtime_error(details.toStdString()),
          m_code(std::move(code)),
          m_message(std::move(message)),
          m_details(details) {}

    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QString m_details;
};

// The pharmacy logo of this terminal: the "pharmacy_logo" row of
// `device_state`, a PNG of at most 256 pixels on its longer side in standard
// Base64. No row, or text that is not Base64, is no logo.
class PharmacyLogoRepository {
public:
    static inline const QString kKey = QStringLiteral("pharmacy_logo");
    static constexpr int kMaxSide = 256;

    PharmacyLogoRepository(std::shared_ptr<db::ConnectionPool> db, const Clock& clock)
        : m_db(std::move(db)), m_clock(&clock) {}

    // The logo's PNG bytes, or none; re-read after every write to
    // `device_state`, passed on only when it changed.
    std::shared_ptr<db::WatchedQuery<std::optional<QByteArray>>> watch() const;

    // Shrinks the picture and stores it with the current time. A picture the
    // decoder cannot read fails with LogoFailure and writes nothing, so the
    // earlier logo stays.
    // Both need the acting profile to hold manageSettings.
    QCoro::Task<> save(QString actorId, QByteArray image) const;
    QCoro::Task<> clear(QString actorId) const;

    // The picture as a PNG of at most 256 pixels on its longer side, decoded
    // straight at that size (the decoder is told the size before it reads, so
    // a large photo never lies in memory whole). On a worker thread.
    static QCoro::Task<QByteArray> shrinkLogo(QByteArray image);
    // The size shrinkLogo gives a picture of `size`.
    static QSize targetSize(QSize size);

private:
    std::shared_ptr<db::ConnectionPool> m_db;
    const Clock* m_clock;
};

}  // namespace velora
