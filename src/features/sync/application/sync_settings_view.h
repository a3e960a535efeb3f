#pragma once

#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "core/sync/checksum_verifier.h"
#include "core/sync/resync_service.h"
#include "core/sync/sync_state.h"
#include "kit/theme/tone.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace velora {

// One row of a card: label, hint and trailing value.
struct SyncRowView {
    QString label;
    QString hint;
    QString value;
    Tone tone = Tone::muted;
    // Tinted as a warning.
    bool warning = false;
    // Times, codes and counts keep their own direction.
    bool ltr = false;
    friend bool operator==(const SyncRowView&, const SyncRowView&) = default;
};

// The rebuild's confirmation: the terminal's code typed back.
struct SyncRebuildConfirmView {
    QString prompt;
    QString typed;
    bool confirmEnabled = false;
    std::optional<QString> error;
    friend bool operator==(const SyncRebuildConfirmView&, const SyncRebuildConfirmView&) = default;
};

// Everything the sync section shows.
struct SyncSettingsView {
    // "حالة المزامنة"
    SyncRowView connection;
    SyncRowView firstSync;
    SyncRowView lastSync;
    QString syncNowLabel;
    bool syncNowEnabled = true;

    // The comparison with the backend.
    SyncRowView verdict;
    std::optional<SyncRowView> lastCheck;
    QList<SyncRowView> deltas;
    QString verifyLabel;
    bool verifyEnabled = true;
    // Under the verify button when the last verify failed.
    std::optional<QString> verifyError;
    bool rebuildShown = false;
    QString rebuildLabel;
    bool rebuildEnabled = false;
    // Under the rebuild button: the pages and rows received while it runs,
    // then its outcome.
    std::optional<QString> rebuildMessage;
    std::optional<SyncRebuildConfirmView> confirm;

    // The queue.
    SyncRowView pending;
    SyncRowView held;
    bool reviewShown = false;

    // This terminal.
    SyncRowView terminalCode;
    SyncRowView localDatabase;
    bool autoClose = true;

    std::optional<QString> uploadErrorNote;
    std::optional<QString> downloadErrorNote;
    friend bool operator==(const SyncSettingsView&, const SyncSettingsView&) = default;
};

// What the view is made of, read from the providers.
struct SyncSettingsSources {
    sync::SyncState state;
    std::optional<QString> terminalCode;
    std::optional<QString> uploadError;
    std::optional<QString> downloadError;
    std::optional<sync::DivergenceReport> divergence;
    // None while unknown.
    std::optional<bool> autoClose;
    // The signed-in account may change the settings (rebuild).
    bool mayManageSettings = false;
};

// What the person has started or typed on the section.
struct SyncSettingsInput {
    bool verifying = false;
    bool verifyFailed = false;
    bool rebuilding = false;
    // Received so far by the running rebuild.
    std::optional<std::pair<int, qint64>> progress;
    std::optional<QString> rebuildMessage;
    bool confirming = false;
    QString typedCode;
    std::optional<QString> confirmError;
};

namespace sync_settings_view {

SyncSettingsView of(const SyncSettingsSources& sources, const SyncSettingsInput& input);

// Local time as "2026-03-05 14:07:09".
QString stamp(const QDateTime& at);
// The message under the rebuild button for an outcome.
QString outcomeText(const sync::ResyncOutcome& outcome);
// While the rebuild runs: what has been received.
QString progressText(int pages, qint64 rows);
// Whether the typed text is the terminal's code (blanks around it and the
// letter case do not count).
bool codeMatches(const QString& typed, const std::optional<QString>& code);

}  // namespace sync_settings_view

// What the section calls of the sync engine and the day close, each given the
// container; a seam for the screen's tests.
struct SyncSettingsActions {
    // Starts a pull and an upload, waiting for neither.
    std::function<void(ProviderContainer&)> syncNow;
    std::function<QCoro::Task<>(ProviderContainer&)> verify;
    std::function<QCoro::Task<sync::ResyncOutcome>(ProviderContainer&,
                                                   std::function<void(int, qint64)> progress)>
        rebuild;
    std::function<QCoro::Task<>(ProviderContainer&, bool)> designateAutoClose;
};

extern const Provider<SyncSettingsActions> syncSettingsActionsProvider;

// The sync section's state: it listens to the sync state, the terminal code,
// the stored errors and divergence, the auto-close switch and the settings
// right, keeps what runs and what was typed, and holds the section's actions.
class SyncSettingsViewHolder : public StateHolder<SyncSettingsView> {
    Q_OBJECT
public:
    explicit SyncSettingsViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void syncNow();
    QCoro::Task<> verify();
    // The rebuild button: asks for the terminal's code first.
    void askRebuild();
    void setTypedCode(const QString& text);
    void cancelRebuild();
    // Runs the rebuild once the code typed back matches and the signed-in
    // account holds manageSettings, both checked here.
    QCoro::Task<> confirmRebuild();
    void setAutoClose(bool on);
    void review();

private:
    SyncSettingsSources read();
    void refresh();

    ProviderContainer& m_container;
    SyncSettingsInput m_input;
};

}  // namespace velora
