#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "data/audit/audit_log_repository.h"
#include "domain/audit/audit_range.h"
#include "domain/audit/audit_row.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace velora {

class ProviderContainer;

// The person's choices on the audit page; they start afresh with the page.
struct AuditPageChoices {
    AuditRange range = AuditRange::today;
    QSet<AuditType> shown = {AuditType::reopen, AuditType::price, AuditType::refund,
                             AuditType::discount, AuditType::override};
    std::optional<QString> person;
    std::optional<QString> till;
    // Price sittings shown open, by the id of their newest change.
    QSet<QString> openSittings;
};

// What the page reads from the audit's providers.
struct AuditPageSources {
    // None while the range's first list is loading, or when it failed
    // before giving one.
    std::optional<std::vector<AuditEvent>> events;
    std::vector<AuditNamed> people;
    std::vector<AuditNamed> tills;
    std::vector<AuditTillHeard> heard;
    std::optional<QDateTime> lastSynced;
    QDateTime now;
};

// "3 محاولات", "2 محاولة", "11 محاولة": the plural word for 3 to 10 only.
QString auditCount(qsizetype n, const QString& plural, const QString& singular);
// "اليوم · 10/03", "أمس · 09/03", or the day and month alone.
QString auditDayLabel(const QString& day, const QDateTime& now);

// One item of the note strip; muted grey unless warn.
struct AuditNoteItem {
    PosIcon icon = PosIcon::lock;
    QString text;
    bool warn = false;
    friend bool operator==(const AuditNoteItem&, const AuditNoteItem&) = default;
};

struct AuditChipView {
    AuditType kind = AuditType::reopen;
    QString label;
    PosIcon icon = PosIcon::lock;
    bool selected = false;
    qsizetype count = 0;
    friend bool operator==(const AuditChipView&, const AuditChipView&) = default;
};

// A banner over a burst of three or more failed PINs; its tap shows logins.
struct AuditAlertView {
    QString text;
    friend bool operator==(const AuditAlertView&, const AuditAlertView&) = default;
};

// The list's items, flat and in order: a day's head, then its rows.
struct AuditDayHeadItem {
    QString label;
    bool first = false;
    friend bool operator==(const AuditDayHeadItem&, const AuditDayHeadItem&) = default;
};
enum class AuditRowClass { reopen, failed, quiet, plain };
struct AuditEventItem {
    AuditEvent event;
    AuditRowClass look = AuditRowClass::plain;
    PosIcon icon = PosIcon::user;
    QString sentence;
    // A reopened day's reason (its second line); empty for other rows.
    QString reason;
    // The facts joined by "  ·  "; warn for a day not closed again.
    QString facts;
    bool factsWarn = false;
    QString clock;
    friend bool operator==(const AuditEventItem&, const AuditEventItem&) = default;
};
struct AuditFailRunItem {
    LoginEvent newest;  // what its tap opens
    QString title;
    QString facts;
    QString clock;
    friend bool operator==(const AuditFailRunItem&, const AuditFailRunItem&) = default;
};
struct AuditSittingItem {
    QString id;  // its newest change's, which keeps it open
    bool open = false;
    QString title;
    QString facts;
    QString toggle;  // "إخفاء" or "عرض"
    friend bool operator==(const AuditSittingItem&, const AuditSittingItem&) = default;
};
// One change of an open sitting, oldest first.
struct AuditPriceLineItem {
    PriceEvent event;
    QString product;
    QString field;   // the price's label for a box or piece price, else empty
    QString before;  // the old price and " → "
    QString after;
    QString percent;
    Tone percentTone = Tone::muted;  // warn a rise, ok otherwise, muted none
    QString clock;
    bool lastOfSitting = false;
    friend bool operator==(const AuditPriceLineItem&, const AuditPriceLineItem&) = default;
};
using AuditListItem = std::variant<AuditDayHeadItem, AuditEventItem, AuditFailRunItem,
                                   AuditSittingItem, AuditPriceLineItem>;

struct AuditEmptyView {
    QString title;
    QString subtitle;
    friend bool operator==(const AuditEmptyView&, const AuditEmptyView&) = default;
};

// Everything the audit page shows.
struct AuditPageView {
    std::vector<AuditNoteItem> notes;
    std::vector<AuditChipView> chips;
    AuditRange range = AuditRange::today;
    std::vector<AuditNamed> people;
    std::vector<AuditNamed> tills;
    std::optional<QString> person;
    std::optional<QString> till;
    std::vector<AuditAlertView> alerts;
    // No list yet: nothing at all below the banners.
    bool listed = false;
    std::optional<AuditEmptyView> empty;
    std::vector<AuditListItem> items;
    friend bool operator==(const AuditPageView&, const AuditPageView&) = default;
};

namespace audit_page_view {
AuditPageView of(const AuditPageSources& sources, const AuditPageChoices& choices);
// The items of the rows, under one head per day.
std::vector<AuditListItem> items(const std::vector<AuditRow>& rows,
                                 const QSet<QString>& openSittings, const QDateTime& now);
}  // namespace audit_page_view

// The audit page's state: it follows the audit's providers (the events of
// the chosen range), keeps the person's choices and words the page.
class AuditPageHolder : public StateHolder<AuditPageView> {
    Q_OBJECT
public:
    explicit AuditPageHolder(ProviderContainer& container, QObject* parent = nullptr);

    const AuditPageChoices& choices() const { return m_choices; }
    // Shows the kind when hidden, hides it when shown.
    void toggle(AuditType kind);
    void setRange(AuditRange range);
    void setPerson(std::optional<QString> person);
    void setTill(std::optional<QString> till);
    // Opens a closed sitting and closes an open one.
    void toggleSitting(const QString& id);

private:
    AuditPageSources read() const;
    void listenToRange();
    void refresh();

    ProviderContainer& m_container;
    AuditPageChoices m_choices;
    ProviderSubscription m_events;
};

}  // namespace velora
