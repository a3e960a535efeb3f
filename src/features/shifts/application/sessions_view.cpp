/*
 * Turns the list of cash sessions into the finished texts, tones and rows of the sessions page.
 * The holder's read() gathers the sources from the providers, of() builds the whole view from them
 * and from the person's choices, and refresh() sets it as the state. A provider change and a
 * choice on the page both end in that refresh, so no part of the view is patched alone. The drawer
 * subscription is the one thing that moves along the way: read() points it at the business date of
 * the open session before it reads the balance.
 */
#include "features/shifts/application/sessions_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "data/shifts/sessions_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "kit/text/figure_text.h"

#include <cmath>
#include <limits>

namespace velora {

namespace sessions_view {

namespace {

// Also writes plain counts, such as invoices and sessions, so they share the format of the
// amounts.
QString sessionsViewAmount(std::int64_t amount) {
    return Iqd::format(amount);
}

// The magnitude of an amount, written without its sign.
QString sessionsViewMagnitude(std::int64_t amount) {
    if (amount >= 0)
        return Iqd::format(amount);
    // The negation of the lowest value does not fit; its digits are the same.
    const QString text = Iqd::format(amount);
    // Iqd::format may or may not lead with an ASCII minus; one character is cut only when it does.
    return text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
}

// Shift numbers stand inside right-to-left sentences; the isolate keeps the number in one
// left-to-right run.
QString sessionsViewShiftNo(const QString& shiftNo) {
    return isolate(shiftNo, {.leftToRight = true, .unbroken = true});
}

// A name of blanks alone counts as unknown. A known name is returned as stored, untrimmed.
QString sessionsViewName(const CashSession& s, const QString& unknown) {
    return s.openedByName && !s.openedByName->trimmed().isEmpty() ? *s.openedByName : unknown;
}

// Open is tested first, so an open session keeps its dotted pill whatever its difference. A
// difference of -5,000 reads as the word for a shortage and 5,000 without a sign, since the word
// already tells the direction.
SessionPill sessionsViewPill(const CashSession& s) {
    if (s.isOpen())
        return {QStringLiteral("مفتوحة"), Tone::accent, true};
    const auto difference = s.difference();
    if (!difference)
        return {QStringLiteral("بلا عدّ"), Tone::muted, false};
    if (*difference == 0)
        return {QStringLiteral("مطابق"), Tone::ok, false};
    if (*difference < 0)
        return {QStringLiteral("نقص ") + sessionsViewMagnitude(*difference), Tone::danger, false};
    return {QStringLiteral("زيادة ") + sessionsViewAmount(*difference), Tone::accent, false};
}

// Here the difference comes first, unlike in the pill; being open only picks the wording when
// there is no difference to judge.
SessionVerdict sessionsViewVerdict(const CashSession& s) {
    const auto difference = s.difference();
    if (!difference) {
        return {SessionGlyph::clock,
                s.isOpen() ? QStringLiteral("الجلسة ما زالت مفتوحة")
                           : QStringLiteral("لم تُعدّ النقدية بعد"),
                Tone::muted};
    }
    if (*difference == 0)
        return {SessionGlyph::check, QStringLiteral("مطابق"), Tone::ok};
    if (*difference < 0)
        return {SessionGlyph::alert, QStringLiteral("نقص ") + sessionsViewMagnitude(*difference),
                Tone::danger};
    return {SessionGlyph::alert, QStringLiteral("زيادة ") + sessionsViewAmount(*difference),
            Tone::accent};
}

// What went through the drawer in the session: every cash entry but the
// correction a count booked, which is the session's difference and not a
// movement of cash.
std::int64_t sessionsViewMovement(const CashSession& s) {
    // With 120,000 expected and a correction of -5,000 the movement is 125,000. If the subtraction
    // does not fit in 64 bits, the expected amount stands in.
    return checked::sub(s.expected, s.overShortIqd).value_or(s.expected);
}

// A session without a difference is not off: it is left out of the offBy filter.
bool sessionsViewOffBy(const CashSession& s) {
    const auto difference = s.difference();
    return difference && *difference != 0;
}

bool sessionsViewKeeps(SessionsFilter filter, const CashSession& s) {
    switch (filter) {
        case SessionsFilter::all:
            return true;
        case SessionsFilter::open:
            return s.status == QLatin1String("open");
        case SessionsFilter::offBy:
            return sessionsViewOffBy(s);
    }
    // Reached only by a value outside the enumerators; the session is then listed rather than
    // hidden.
    return true;
}

SessionDetailView sessionsViewDetail(const CashSession& s) {
    SessionDetailView d;
    d.id = s.id;
    d.shiftNo = s.shiftNo;
    // Empty when unknown, while the employee field below shows a dash for the same case.
    d.openerName = sessionsViewName(s, QString());
    d.status = s.isOpen() ? SessionPill{QStringLiteral("مفتوحة"), Tone::accent, true}
                          : SessionPill{QStringLiteral("مغلقة"), Tone::muted, false};
    d.fields = {{QStringLiteral("الموظف"), sessionsViewName(s, QStringLiteral("—"))},
                {QStringLiteral("التاريخ"), s.businessDate},
                {QStringLiteral("الفتح"), clock(s.openedAt)},
                {QStringLiteral("الإغلاق"), s.closedAt ? clock(*s.closedAt) : QStringLiteral("—")}};
    // Every kind of entry on its own line, so that the lines add up to the
    // session's movement: cash moved by hand is not taken from customers or
    // paid to them, and the opening line is the float this shift booked. A
    // count's over-or-short entry is left to the verdict.
    // A line's sign and tone are its own: money in reads "+" in green, money
    // out "−" in red, and a kind of entry that moved nothing reads 0, with no
    // sign and in the plain ink.
    const auto line = [](const QString& label, std::int64_t v) {
        const Figure f = figureOf(v, {.plus = true, .signedTone = true});
        return SessionCashLine{label, f.text, f.tone};
    };
    // Money out is held as a positive amount and negated for display: 3,000 paid reads as minus
    // 3,000. The lowest 64-bit value has no negation and stays as it is.
    const auto out = [](std::int64_t v) { return checked::neg(v).value_or(v); };
    const std::int64_t fromCustomers = checked::sub(s.receipts, s.movedInIqd).value_or(s.receipts);
    const std::int64_t paidOut = checked::sub(s.payments, s.movedOutIqd).value_or(s.payments);
    d.cash = {{QStringLiteral("رصيد الافتتاح"), sessionsViewAmount(s.openingEntriesIqd)},
              {QStringLiteral("مبيعات نقدية"), sessionsViewAmount(s.cashSales)},
              line(QStringLiteral("قبض من عملاء"), fromCustomers),
              line(QStringLiteral("دفع ومصاريف"), out(paidOut))};
    // The optional lines are left out at zero, which does not change what the lines add up to.
    if (s.movedInIqd != 0)
        d.cash.append(line(QStringLiteral("إيداع في الدرج"), s.movedInIqd));
    if (s.movedOutIqd != 0)
        d.cash.append(line(QStringLiteral("سحب من الدرج"), out(s.movedOutIqd)));
    if (s.repBonusIqd != 0)
        d.cash.append(line(QStringLiteral("بونص مندوب نقداً"), s.repBonusIqd));
    d.cash.append({QStringLiteral("حركة هذه الجلسة"), sessionsViewAmount(sessionsViewMovement(s)),
                   Tone::accent, true});
    // Stands after the total because it is not part of the sum; a session without a count has no
    // such line.
    if (s.countedCashIqd)
        d.cash.append({QStringLiteral("النقد المعدود"), sessionsViewAmount(*s.countedCashIqd)});
    d.verdict = sessionsViewVerdict(s);
    return d;
}

}  // namespace

QString clock(const QDateTime& at) {
    // Hour 0 becomes 12 with the morning mark, 12 stays 12 with the afternoon mark, and 13 becomes
    // 1, padded to "01".
    const QTime t = at.time();
    const int hour = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() >= 12 ? QStringLiteral("م") : QStringLiteral("ص"));
}

std::int64_t averageSales(const QList<CashSession>& sessions) {
    if (sessions.isEmpty())
        return 0;
    // Turns to none at the first addition that does not fit and stays none for the rest of the
    // loop.
    std::optional<std::int64_t> sum = 0;
    for (const CashSession& s : sessions)
        sum = sum ? checked::add(*sum, s.cashSales) : std::nullopt;
    const auto n = static_cast<std::int64_t>(sessions.size());
    if (!sum) {
        // Past 64 bits in total: the mean itself still fits.
        long double total = 0;
        for (const CashSession& s : sessions)
            total += static_cast<long double>(s.cashSales);
        // llround also takes halves away from zero, so both branches round alike.
        return static_cast<std::int64_t>(std::llround(total / static_cast<long double>(n)));
    }
    // Halves away from zero.
    std::int64_t mean = *sum / n;
    const std::int64_t rest = *sum % n;
    // For a sum of 5 over 2 sessions the mean is 2 with rest 1, and 2 >= 2 lifts it to 3; -5 gives
    // -3 in the same way. For 7 over 3 the rest is 1, and 2 < 3 leaves 2.
    if (2 * (rest < 0 ? -rest : rest) >= n)
        mean += rest < 0 ? -1 : 1;
    return mean;
}

QString signedAmount(std::int64_t amount) {
    return figureText(amount, {.plus = true});
}

std::optional<CashSession> openSession(const QList<CashSession>& sessions) {
    for (const CashSession& s : sessions) {
        if (s.isOpen())
            return s;
    }
    return std::nullopt;
}

SessionsView of(const SessionsSources& sources, const SessionsInput& input) {
    const QList<CashSession>& all = sources.sessions;
    SessionsView v;
    v.filter = input.filter;
    v.phoneDetailOpen = input.phoneDetailOpen;
    // Looked up in the whole list, so the banner does not depend on the filter.
    const std::optional<CashSession> open = openSession(all);
    v.moveCashShown = sources.terminalShiftOpen && sources.mayMoveCash;

    if (open) {
        SessionBannerView banner;
        banner.title = QStringLiteral("جلسة مفتوحة — ") + sessionsViewShiftNo(open->shiftNo);
        banner.line = sessionsViewName(*open, QStringLiteral("غير معروف")) +
                      QStringLiteral(" · فُتحت ") + clock(open->openedAt) + QStringLiteral(" · ") +
                      sessionsViewAmount(open->invoices) + QStringLiteral(" فاتورة حتى الآن");
        // The opening figure here is openingFloatIqd, while the card's opening line takes
        // openingEntriesIqd, so the two may differ.
        banner.figures = {
            {QStringLiteral("رصيد الافتتاح"), sessionsViewAmount(open->openingFloatIqd)},
            {QStringLiteral("مبيعات نقدية"), sessionsViewAmount(open->cashSales)},
            {QStringLiteral("حركة هذه الجلسة"), sessionsViewAmount(sessionsViewMovement(*open))},
            {QStringLiteral("الموجود في الدرج الآن"),
             sessionsViewAmount(sources.drawerIqd.value_or(0))}};
        v.banner = banner;
    }

    // Sessions without a difference enter neither figure. Differences of -5,000 and 5,000 count as
    // two unmatched sessions with a net of 0. An addition can only overflow when both terms have
    // the same sign, so the sign of the new difference tells which bound to take.
    std::int64_t unmatched = 0;
    std::int64_t netIqd = 0;
    for (const CashSession& s : all) {
        if (const auto difference = s.difference()) {
            // Differences are small; a sum past 64 bits stays at its bound.
            netIqd = checked::add(netIqd, *difference)
                         .value_or(*difference < 0 ? std::numeric_limits<std::int64_t>::min()
                                                   : std::numeric_limits<std::int64_t>::max());
            if (*difference != 0)
                ++unmatched;
        }
    }
    // Computed over all sessions: changing the filter leaves the statistics as they are.
    v.stats = {{QStringLiteral("جلسات مسجلة"), sessionsViewAmount(all.size()), QString(),
                Tone::accent, SessionGlyph::cash},
               {QStringLiteral("متوسط مبيعات الجلسة"), sessionsViewAmount(averageSales(all)),
                QStringLiteral("د.ع"), Tone::plain, SessionGlyph::receipt},
               {QStringLiteral("جلسات غير مطابقة"), sessionsViewAmount(unmatched), QString(),
                unmatched >= 1 ? Tone::warn : Tone::plain, SessionGlyph::alert},
               {QStringLiteral("صافي الفروقات"), signedAmount(netIqd), QStringLiteral("د.ع"),
                netIqd < 0 ? Tone::warn : Tone::plain, SessionGlyph::percent}};

    // Holds pointers into the caller's list, which this function does not change, so they stay
    // valid until it returns.
    QList<const CashSession*> filtered;
    for (const CashSession& s : all) {
        if (sessionsViewKeeps(input.filter, s))
            filtered.append(&s);
    }
    if (filtered.isEmpty()) {
        if (all.isEmpty()) {
            v.empty = SessionsEmptyView{SessionGlyph::cash, QStringLiteral("لا توجد جلسات"),
                                        QStringLiteral("ستظهر هنا كل جلسة يُفتح فيها الصندوق")};
        } else {
            // Some sessions exist here, and the `all` filter keeps each of them, so only `open`
            // and `offBy` can lead to this branch.
            v.empty =
                SessionsEmptyView{SessionGlyph::check, QStringLiteral("لا جلسات في هذا التصنيف"),
                                  input.filter == SessionsFilter::open
                                      ? QStringLiteral("لا يوجد صندوق مفتوح الآن")
                                      : QStringLiteral("كل الجلسات المعدودة مطابقة")};
        }
    }
    for (const CashSession* s : filtered) {
        SessionRowView row;
        row.id = s->id;
        row.shiftNo = s->shiftNo;
        // Must stay the same test as in sessionsViewName, or the flag would disagree with the name
        // shown beside it.
        row.nameKnown = s->openedByName && !s->openedByName->trimmed().isEmpty();
        row.name = sessionsViewName(*s, QStringLiteral("غير معروف"));
        row.businessDate = s->businessDate;
        row.period = clock(s->openedAt) + QStringLiteral(" — ") +
                     (s->closedAt ? clock(*s->closedAt) : QStringLiteral("…"));
        row.invoices = sessionsViewAmount(s->invoices);
        row.cashSales = sessionsViewAmount(s->cashSales);
        row.counted =
            s->countedCashIqd ? sessionsViewAmount(*s->countedCashIqd) : QStringLiteral("—");
        row.pill = sessionsViewPill(*s);
        // Marks only the pressed session; when the card falls back to the first row, no row is
        // marked.
        row.selected = input.selectedId && *input.selectedId == s->id;
        v.rows.append(row);
    }

    // The selected session (from the whole list), else the first listed, else
    // the open one.
    const CashSession* shown = nullptr;
    // Searching the whole list keeps the card on the chosen session even when the filter hides its
    // row. An id that is no longer in the list falls through to the fallbacks.
    if (input.selectedId) {
        for (const CashSession& s : all) {
            if (s.id == *input.selectedId)
                shown = &s;
        }
    }
    if (!shown && !filtered.isEmpty())
        shown = filtered.front();
    if (shown)
        v.detail = sessionsViewDetail(*shown);
    else if (open)
        v.detail = sessionsViewDetail(*open);
    return v;
}

}  // namespace sessions_view

SessionsViewHolder::SessionsViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<SessionsView>(SessionsView{}, parent), m_container(container) {
    // The new value is ignored because refresh() reads all the sources again.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(cashSessionsProvider, this, redraw);
    container.listen(canProvider(Permission::moveCash), this, redraw);
    container.listen(openShiftProvider, this, redraw);
    refresh();
}

void SessionsViewHolder::followDrawer(const std::optional<QString>& businessDate) {
    // The flag tells a first call from a later one with no date, as m_drawerDate is none in both
    // cases.
    if (m_drawerListened && businessDate == m_drawerDate)
        return;
    // The date is stored before the new subscription is taken, so a refresh that comes back here
    // for the same date returns at once instead of subscribing again.
    m_drawerListened = true;
    m_drawerDate = businessDate;
    m_drawer = {};
    if (businessDate) {
        m_drawer = m_container.listen(drawerBalanceOnProvider(*businessDate),
                                      [this](const auto&) { refresh(); });
    }
}

SessionsSources SessionsViewHolder::read() {
    SessionsSources s;
    const auto sessions = m_container.read(cashSessionsProvider);
    // Without a loaded value the list stays empty, and the view is built as for no sessions.
    if (const auto* list = sessions.valueOrNull())
        s.sessions = *list;
    s.mayMoveCash = m_container.read(canProvider(Permission::moveCash));
    const auto shift = m_container.read(openShiftProvider);
    const auto* held = shift.valueOrNull();
    // Two layers: the provider must have a value, and that value must hold a shift.
    s.terminalShiftOpen = held && held->has_value();
    const auto open = sessions_view::openSession(s.sessions);
    // Has to run before the balance is read, since it sets m_drawerDate. It also makes read() more
    // than a plain read: it may replace the subscription.
    followDrawer(open ? std::optional<QString>(open->businessDate) : std::nullopt);
    if (m_drawerDate) {
        const auto balance = m_container.read(drawerBalanceOnProvider(*m_drawerDate));
        if (const auto* b = balance.valueOrNull())
            s.drawerIqd = *b;
    }
    return s;
}

void SessionsViewHolder::refresh() {
    setState(sessions_view::of(read(), m_input));
}

void SessionsViewHolder::setFilter(SessionsFilter filter) {
    // The selection is kept, so the card can go on showing a session the new filter leaves out.
    m_input.filter = filter;
    refresh();
}

void SessionsViewHolder::press(const QString& sessionId, bool phone) {
    m_input.selectedId = sessionId;
    // Only raises the flag; a press with `phone` false does not lower one that is already up.
    if (phone)
        m_input.phoneDetailOpen = true;
    refresh();
}

void SessionsViewHolder::closePhoneDetail() {
    m_input.phoneDetailOpen = false;
    refresh();
}

// Like goToReceipts(), only selects a destination and leaves the filter and the selection in
// m_input untouched.
void SessionsViewHolder::goToDayClose() {
    m_container.read(activeDestinationProvider).select(Destination::endOfDay);
}

void SessionsViewHolder::goToReceipts() {
    m_container.read(activeDestinationProvider).select(Destination::receipts);
}

}  // namespace velora
