#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "data/shifts/sessions_repository.h"
#include "kit/theme/tone.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// Which sessions the table lists.
enum class SessionsFilter { all, open, offBy };

// The glyph beside an empty table, a verdict or a statistic.
enum class SessionGlyph { cash, check, clock, alert, receipt, percent };

struct SessionPill {
    QString text;
    Tone tone = Tone::muted;
    bool dot = false;
    friend bool operator==(const SessionPill&, const SessionPill&) = default;
};

struct SessionFigure {
    QString label;
    QString value;
    friend bool operator==(const SessionFigure&, const SessionFigure&) = default;
};

struct SessionStat {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    SessionGlyph glyph = SessionGlyph::cash;
    friend bool operator==(const SessionStat&, const SessionStat&) = default;
};

// The open session, above the statistics.
struct SessionBannerView {
    QString title;  // "جلسة مفتوحة — " and the shift number
    QString line;   // who opened it, when, and the sales so far
    QList<SessionFigure> figures;
    friend bool operator==(const SessionBannerView&, const SessionBannerView&) = default;
};

struct SessionRowView {
    QString id;
    QString shiftNo;
    QString name;  // the opener, or "غير معروف"
    bool nameKnown = true;
    QString businessDate;
    QString period;
    QString invoices;
    QString cashSales;
    QString counted;
    SessionPill pill;
    bool selected = false;
    friend bool operator==(const SessionRowView&, const SessionRowView&) = default;
};

struct SessionCashLine {
    QString label;
    QString value;
    Tone tone = Tone::plain;
    bool total = false;  // the emphasised line with a rule above it
    friend bool operator==(const SessionCashLine&, const SessionCashLine&) = default;
};

struct SessionVerdict {
    SessionGlyph glyph = SessionGlyph::clock;
    QString text;
    Tone tone = Tone::muted;
    friend bool operator==(const SessionVerdict&, const SessionVerdict&) = default;
};

// The card of the selected session.
struct SessionDetailView {
    QString id;
    QString shiftNo;
    QString openerName;  // the phone view's subtitle; empty when unknown
    SessionPill status;
    QList<SessionFigure> fields;  // two per line
    QList<SessionCashLine> cash;
    SessionVerdict verdict;
    friend bool operator==(const SessionDetailView&, const SessionDetailView&) = default;
};

struct SessionsEmptyView {
    SessionGlyph glyph = SessionGlyph::cash;
    QString title;
    QString message;
    friend bool operator==(const SessionsEmptyView&, const SessionsEmptyView&) = default;
};

// Everything the cash sessions page shows.
struct SessionsView {
    bool moveCashShown = false;
    std::optional<SessionBannerView> banner;
    QList<SessionStat> stats;
    SessionsFilter filter = SessionsFilter::all;
    std::optional<SessionsEmptyView> empty;  // the filtered list has nothing
    QList<SessionRowView> rows;
    std::optional<SessionDetailView> detail;
    bool phoneDetailOpen = false;
    friend bool operator==(const SessionsView&, const SessionsView&) = default;
};

// What the view is made of, read from the providers.
struct SessionsSources {
    QList<CashSession> sessions;  // empty while the list loads
    bool mayMoveCash = false;
    // This terminal has a shift open: a cash move books on it.
    bool terminalShiftOpen = false;
    // The drawer of the open session's business date; none until read.
    std::optional<std::int64_t> drawerIqd;
};

// What the person has chosen on the page.
struct SessionsInput {
    SessionsFilter filter = SessionsFilter::all;
    std::optional<QString> selectedId;
    bool phoneDetailOpen = false;
};

namespace sessions_view {

SessionsView of(const SessionsSources& sources, const SessionsInput& input);

// A clock time on the 12-hour dial: "01:30 م", "12:05 ص".
QString clock(const QDateTime& at);
// The mean of the sessions' cash sales, halves away from zero; 0 for none.
std::int64_t averageSales(const QList<CashSession>& sessions);
// "+2,000", "−5,000" (U+2212), "0", isolated left to right (figureText).
QString signedAmount(std::int64_t amount);
// The first open session of the list (the most recently opened), if any.
std::optional<CashSession> openSession(const QList<CashSession>& sessions);

}  // namespace sessions_view

// The cash sessions page's state: it listens to the sessions, the rights and
// this terminal's shift, keeps the filter, the selection and the phone detail
// flag, and holds the page's ways out.
class SessionsViewHolder : public StateHolder<SessionsView> {
    Q_OBJECT
public:
    explicit SessionsViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void setFilter(SessionsFilter filter);
    // A row was pressed; on a phone its detail view opens over the page.
    void press(const QString& sessionId, bool phone);
    // The phone detail view went back; the selection stays.
    void closePhoneDetail();
    void goToDayClose();
    void goToReceipts();

private:
    SessionsSources read();
    void refresh();
    void followDrawer(const std::optional<QString>& businessDate);

    ProviderContainer& m_container;
    SessionsInput m_input;
    std::optional<QString> m_drawerDate;
    bool m_drawerListened = false;
    ProviderSubscription m_drawer;
};

}  // namespace velora
