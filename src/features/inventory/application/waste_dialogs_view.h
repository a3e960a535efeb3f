#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "domain/inventory/waste_record.h"
#include "features/inventory/application/damaged_page_view.h"
#include "kit/approval/second_person_host.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velora {

// The report dialog's state: the search and its candidates, the chosen
// batch with its quantity, level and reason, and a scan's batch code still
// waiting for the candidates of its search. Writes nothing.
class WasteReportHolder : public QObject {
    Q_OBJECT
public:
    static constexpr int kShown = 8;

    WasteReportHolder(ProviderContainer& container, std::optional<WasteScan> scan,
                      QObject* parent = nullptr);

    const waste_report::Entry& entry() const { return m_entry; }
    const QString& search() const { return m_search; }
    // The first eight of the current search's candidates; empty while they
    // load or when they failed.
    QList<WasteCandidate> candidates() const;
    QString emptyText() const;
    bool hasPendingCode() const { return m_pendingCode.has_value(); }

    void setSearch(const QString& text);
    void setQuantity(const QString& text);
    void setReason(WasteReason reason);
    void setNote(const QString& note) { m_note = note; }
    void choose(const WasteCandidate& candidate);
    void unchoose();
    void switchTo(PackLevel level);
    // A new scan: searches for its query and lands on its batch once the
    // candidates are there (after the next turn of the event loop).
    void applyScan(const WasteScan& scan);
    std::optional<WasteDraft> draft() const;

signals:
    void changed();
    // The search text was replaced by a scan.
    void searchReplaced();

private:
    void watchCandidates();
    void landLot();

    ProviderContainer& m_container;
    waste_report::Entry m_entry;
    QString m_search;
    QString m_note;
    std::optional<QString> m_pendingCode;
    ProviderSubscription m_candidates;
    ProviderSubscription m_scans;
};

// The review dialog's state: the second-person host over the holders of
// `approveWaste` without the reporter (by profile id), and the decision.
class WasteReviewHolder : public QObject {
    Q_OBJECT
public:
    WasteReviewHolder(ProviderContainer& container, WasteRecord record, QObject* parent = nullptr);

    const WasteRecord& record() const { return m_record; }
    SecondPersonHost& host() const { return *m_host; }
    // Checks the PIN; the decision when it held, else none (see the host's
    // error).
    QCoro::Task<std::optional<WasteDecision>> decide(bool approve);
    // The same without waiting: `decided` follows when the PIN held.
    void decideNow(bool approve);

    // Every profile may be picked: one without a PIN on this device is
    // offered too, and its check always fails.
    static QList<ApproverProfile> pickable(QList<ApproverProfile> profiles);

signals:
    void changed();
    void decided(const WasteDecision& decision);

private:
    void readApprovers();

    ProviderContainer& m_container;
    WasteRecord m_record;
    SecondPersonHost* m_host;
    ProviderSubscription m_approvers;
};

}  // namespace velora
