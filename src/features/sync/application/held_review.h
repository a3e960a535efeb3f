#pragma once

#include "core/providers/future_provider.h"
#include "core/providers/provider.h"
#include "core/providers/provider_container.h"
#include "core/providers/state_holder.h"
#include "core/sync/held_repairs.h"
#include "core/sync/late_post.h"
#include "data/documents/export_result.h"
#include "features/sync/application/held_review_view.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velora {

// How many held transactions healed themselves in the last 24 hours; read
// again with the review list, 0 on any error.
extern const FutureProvider<int> quarantineAutoHealedProvider;
// The person at the till may cancel held transactions: holds
// resolveQuarantine and is the owner. False while loading and on any error.
extern const Provider<bool> quarantineMayCancelProvider;

// The message bar a repair ends with.
struct HeldMessage {
    QString text;
    bool warning = false;
    // Logical pixels.
    int width = 420;
    friend bool operator==(const HeldMessage&, const HeldMessage&) = default;
};

// What the repair flows reach outside the database; tests put stand-ins here.
struct HeldRepairSeams {
    std::function<std::shared_ptr<sync::LatePostSink>(ProviderContainer&)> sink;
    std::function<QCoro::Task<>(ProviderContainer&, int budgetMs)> flush;
    // The day close's reopen: true when reopened.
    std::function<QCoro::Task<bool>(ProviderContainer&, QString day, QString reason)> reopen;
    // The Arabic message of the day close's last failure, if it failed.
    std::function<std::optional<QString>(ProviderContainer&)> reopenFailure;
    std::function<QCoro::Task<ExportResult>(ProviderContainer&, QString text, QString stem)>
        saveSupportFile;
    std::function<std::optional<QString>()> logPath;
};
extern const Provider<HeldRepairSeams> heldRepairSeamsProvider;

namespace held_review {
// What each cancel result says, and whether it is a warning.
HeldMessage cancelMessage(const std::optional<sync::CancelBlock>& block, const QString& label);
// The bar after a late post of a list.
HeldMessage latePostMessage(const sync::LatePostRun& run);
// The bar after a reopening and resend.
HeldMessage reopenMessage(const QString& day, const sync::ReopenRun& run);
}  // namespace held_review

// The held transactions page: the review list, the right to act, the counts,
// and the repair flows the page, its group heads and its cards start. Every
// flow a person starts is checked here against resolveQuarantine (a cancel
// also against the owner role), on the connection of the repair's own
// transaction; the system's own repairs (healing, the resend after a reopen)
// are not. A flow runs once at a time per button and member: a second press
// while it runs does nothing.
class HeldReview : public StateHolder<HeldPageView> {
    Q_OBJECT
public:
    explicit HeldReview(ProviderContainer& container, QObject* parent = nullptr);

    void toggleDetails(const QString& id);

    // Retry, retry all, send what it waits for first, and the details
    // dialog's retry: reposts each in turn.
    QCoro::Task<> retry(QString key, QStringList ids);
    QCoro::Task<> latePost(QString key, QStringList ids);
    QCoro::Task<> reopenAndResend(QString key, QString day, QString reason, QStringList ids);
    QCoro::Task<> discard(QString id);
    QCoro::Task<> cancel(QString id);
    QCoro::Task<> sendToSupport(QString id);
    void go(HeldAction action);

    // The same, once the person's confirmation (`asking`) answers yes.
    void latePostOnceConfirmed(QString key, QStringList ids,
                               QCoro::Task<std::optional<bool>> asking);
    void discardOnceConfirmed(QString id, QCoro::Task<std::optional<bool>> asking);
    void cancelOnceConfirmed(QString id, QCoro::Task<std::optional<bool>> asking);
    // reopenAndResend with the reason the reopen dialog gives, once it gives one.
    void reopenAndResendOnceGiven(QString key, QString day, QStringList ids,
                                  QCoro::Task<std::optional<QString>> reasoning);

    // Whether a flow of this button or of one of these members runs.
    bool busy(const QString& key, const QStringList& ids) const;
    std::optional<sync::QuarantinedTransaction> find(const QString& id) const;

signals:
    void message(velora::HeldMessage message);
    void exported(velora::ExportResult result);

private:
    HeldPageSources read() const;
    void refresh();
    bool begin(const QString& key, const QStringList& ids, const QString& verb);
    void end(const QString& key);
    void progress(const QString& key, int done, int total);
    // The check of the person at the till; a refusal when nobody is.
    sync::HeldRightCheck check(bool ownerOnly) const;
    void refused(const std::exception_ptr& error);

    ProviderContainer& m_container;
    HeldPageInput m_input;
};

}  // namespace velora
