#pragma once

#include "core/providers/async_value.h"
#include "core/providers/state_holder.h"
#include "data/documents/z_report.h"
#include "data/documents/z_report_layout.h"
#include "data/shifts/day_status.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/session/day_closure_failure.h"
#include "features/shifts/application/past_day_seal.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the view of a sealed day shows above and around its Z report.
struct ClosedDayView {
    bool forced = false;  // the warning badge in place of the check
    QString title;
    QString businessDate;
    QString chip;                       // "Z-" + date + "-" + terminal code
    std::optional<QString> forcedNote;  // the devices that were open
    QList<ZSection> sections;           // the card's lines, screen money format
    QString pharmacyName;
    bool mayPrint = false;       // the print button, else the permission text
    bool pastDaysShown = false;  // today only, while past days are unsealed
    bool past = false;           // one "رجوع" action instead of today's three

    friend bool operator==(const ClosedDayView&, const ClosedDayView&) = default;
};

// One unsealed past date of the card.
struct PastDayRow {
    QString date;
    QString label;  // "اختم", or "جارٍ الختم…" for the date being sealed
    bool enabled = false;
    friend bool operator==(const PastDayRow&, const PastDayRow&) = default;
};

// What the past-days card shows.
struct PastDaysCardView {
    QList<PastDayRow> rows;
    std::optional<QString> blockedNote;  // warning tone
    std::optional<QString> plainNote;    // refusal, own drawer or owner only
    // The owner's forced run over the blocked days.
    bool forcePanel = false;
    QString tickLabel;
    bool ticked = false;
    bool tickEnabled = false;
    std::optional<QString> forceExplanation;  // shown with the reason while ticked
    bool reasonEnabled = false;
    QString forceLabel;
    bool forceReady = false;
    std::optional<QString> error;  // warning tone, at the bottom

    friend bool operator==(const PastDaysCardView&, const PastDaysCardView&) = default;
};

struct PastDaysSources {
    PastDaysPlan plan;
    PastDaySealState seal;
    std::optional<DayClosureFailure> refusal;
    bool owner = false;
    QString terminalCode;  // this terminal's
};

struct PastDaysInput {
    bool ticked = false;
    QString reason;
};

// The message a chosen past date shows in place of its report.
struct PastDayMessage {
    QString title;
    QString message;
    bool warn = false;
    bool busy = false;
    bool retry = false;
    friend bool operator==(const PastDayMessage&, const PastDayMessage&) = default;
};

// How far the catch-up of a past date without a report has gone.
enum class PastReportSync { idle, running, done, failed };

namespace closed_day_view {

inline const QString kPrintLabel = QStringLiteral("طباعة تقرير Z");
inline const QString kNoPrintRight =
    QStringLiteral("حسابك لا يملك صلاحية «طباعة تقرير Z» — يفعّلها صاحب الصيدلية من الصلاحيات.");

ClosedDayView of(const ZReport& report, bool past, bool mayPrint, bool pastDaysShown);
// The card's sections: the layout's lines with amounts as screens write them.
QList<ZSection> sectionsOf(const ZReport& report);
// The preview's text at 32 or 48 columns: the plain lines joined by line feeds.
QString previewText(const ZReport& report, int columns);
// The preview's text as the screen shows it: every figure after a blank
// keeps its own left-to-right order beside an Arabic label.
QString previewShown(const QString& text);
// "Z-" + the date: the label of the report the reopen voids.
QString reportLabel(const QString& date);
// The transient message after a reopen: success, or the refusal when one
// was given.
QString reopenMessage(const QString& date, bool reopened, const std::optional<QString>& failure);

PastDaysCardView pastDaysOf(const PastDaysSources& sources, const PastDaysInput& input);

// The message of a past date known only as void, or missing by the sync.
PastDayMessage voidMessage(const QString& date);
PastDayMessage missingMessage(const QString& date, PastReportSync sync);
PastDayMessage failedReadMessage(const QString& date);

}  // namespace closed_day_view

// The closed view's state: the report it shows and what the session allows.
class ClosedDayViewHolder : public StateHolder<ClosedDayView> {
    Q_OBJECT
public:
    ClosedDayViewHolder(ProviderContainer& container, ZReport report, bool past,
                        QObject* parent = nullptr);

    const ZReport& report() const { return m_report; }
    // "رجوع" of a past date: back to today's page.
    void back();
    // "تم": the end-of-day state back to idle.
    void done();
    // Reopens the report's day for `reason`; `reopened` tells how it went.
    void reopen(const QString& reason);

signals:
    // The transient message after a reopen, on the warning colour when the
    // day stayed sealed.
    void reopened(const QString& message, bool warning);

private:
    void refresh();

    ProviderContainer& m_container;
    ZReport m_report;
    bool m_past;
};

// What the past report view is drawn from: the date's report as read, and
// the server catch-up that looks for it when it is missing.
struct PastReportState {
    AsyncValue<PastReport> report;
    PastReportSync sync = PastReportSync::idle;
};

class PastReportViewHolder : public StateHolder<PastReportState> {
    Q_OBJECT
public:
    PastReportViewHolder(ProviderContainer& container, QString date, QObject* parent = nullptr);

    // Asks the server for what this device misses; nothing while it runs.
    void catchUp();

private:
    void refresh();

    ProviderContainer& m_container;
    QString m_date;
    PastReportSync m_sync = PastReportSync::idle;
};

// The past-days card's state and its actions.
class PastDaysCardHolder : public StateHolder<PastDaysCardView> {
    Q_OBJECT
public:
    explicit PastDaysCardHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setTicked(bool ticked);
    void setReason(const QString& reason);
    void seal(const QString& date);
    void force();

signals:
    // A forced run succeeded: the reason field is emptied.
    void forcedDone();

private:
    void refresh();

    ProviderContainer& m_container;
    PastDaysInput m_input;
};

}  // namespace velora
