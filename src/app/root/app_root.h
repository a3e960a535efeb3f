#pragma once

#include "core/database/database_index.h"
#include "core/database/database_index_store.h"
#include "data/boot/boot_database.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace velora {

class ProviderContainer;
namespace db {
class ConnectionPool;
}
namespace backend {
class BackendClient;
}

// What the root shows: the switching screen while `switching`, else the
// picker while `choosing`, else the container of the booted database.
struct RootState {
    BootedApp booted;
    DatabaseIndex index;
    bool switching = false;
    bool choosing = false;
    std::optional<QString> error;  // the text of the last failed switch
};

// The outermost screen. It owns the dependency container of the open database
// (keyed by its file name, so another file means a new container and nothing
// of the old one survives) and replaces it on a pharmacy switch, asked for by
// the picker or by accountPharmacyRequest (a sign-in to another pharmacy's
// account). The container is gone whenever the picker or the switching screen
// shows. States:
//   container <-> choosing -> switching -> container (new) | choosing + error
class AppRoot : public QWidget {
    Q_OBJECT
public:
    // `client` is fixed as supabaseProvider in every container (tests may pass
    // none: reading it then fails with its required-override message).
    AppRoot(BootedApp booted, DatabaseIndex index, std::optional<QString> key,
            backend::BackendClient* client = nullptr, QWidget* parent = nullptr);
    ~AppRoot() override;

    const RootState& state() const { return m_state; }
    // The container on show, or none while the picker or switching screen is.
    ProviderContainer* container() const { return m_container.get(); }
    const QString& containerKey() const { return m_containerKey; }
    QWidget* content() const { return m_content; }

signals:
    void stateChanged();
    // A switch (or its shortcut back to the open database) has ended.
    void switchSettled();

protected:
    // The shut-down seam: with a flush set (shutdown::setFlush), the first
    // close waits for it and then closes the window.
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<> flushThenClose();
    bool m_closeAllowed = false;
    bool m_hostListening = false;
    void setState(RootState state);
    void render();
    void showContent(QWidget* widget);
    QWidget* buildPicker();
    QWidget* buildSwitching();
    void onSignedInElsewhere();

    QCoro::Task<> _switchTo(QString pharmacyId, std::optional<QString> signedInAs);
    static QCoro::Task<> recordLastSync(std::shared_ptr<db::ConnectionPool> pool, QString fileName,
                                        QDateTime pulledAt);
    static QCoro::Task<> _recordTenant(DatabaseIndexStore store,
                                       std::shared_ptr<AppDatabase> database);

    RootState m_state;
    std::optional<QString> m_key;
    QPointer<backend::BackendClient> m_client;
    std::unique_ptr<ProviderContainer> m_container;
    QString m_containerKey;
    QPointer<QWidget> m_content;
    bool m_flushed = false;
    bool m_flushing = false;
};

}  // namespace velora
