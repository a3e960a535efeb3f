/*
 * Builds the whole state of the audit page as plain data: filter chips, notes, alerts and the list
 * of events under day heads. AuditPageHolder keeps the choices made on the page and listens to the
 * providers, and a change in either ends in refresh(). That reads the sources again and passes
 * them with the choices to audit_page_view::of, which keeps no state of its own. There the events
 * are filtered, counted and grouped into rows, and items() turns the rows into list items.
 */
#include "features/audit/application/audit_page_view.h"

#include "core/providers/provider_container.h"
#include "core/session/root_providers.h"
#include "data/audit/audit_providers.h"
#include "domain/audit/audit_sentence.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/audit/application/audit_detail_view.h"

namespace velora {

namespace {

const QString kFactsJoin = QStringLiteral("  ·  ");
const QString kUnknownTill = QStringLiteral("جهاز غير معروف");

// Gives the form in which days are compared here, so a day text handed to auditDayLabel has to be
// an ISO date too.
QString localDay(const QDateTime& at) {
    return at.toLocalTime().date().toString(Qt::ISODate);
}

QString tillOr(const std::optional<QString>& till) {
    return till.value_or(kUnknownTill);
}

QString attempts(qsizetype n) {
    return auditCount(n, QStringLiteral("محاولات"), QStringLiteral("محاولة"));
}

// The facts are gathered in the order they are read, with the till in front for all but a reopened
// day. A type that sets no look keeps the item's default.
AuditEventItem eventItem(const AuditEvent& event, const QDateTime& now) {
    AuditEventItem item;
    item.event = event;
    item.icon = auditEventIcon(event);
    item.sentence = auditSentence(event);
    item.clock = clock12(audit_event::base(event).at);
    QStringList facts;
    std::visit(
        [&](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, ReopenEvent>) {
                item.look = AuditRowClass::reopen;
                item.reason = e.reason;
                if (!e.reclosedAt) {
                    facts << QStringLiteral("لم يُغلق مجدداً بعد");
                    item.factsWarn = true;
                } else {
                    facts << QStringLiteral("أُغلق مجدداً بيد ") +
                                 e.reclosedName.value_or(QStringLiteral("—")) + QLatin1Char(' ') +
                                 clock12(*e.reclosedAt);
                }
                // A reopened day is finished here: its line tells whether the day was closed
                // again, and names no till.
                return;
            } else {
                facts << tillOr(e.till);
            }
            if constexpr (std::is_same_v<E, LoginEvent>) {
                item.look =
                    e.kind == LoginKind::pinFailed ? AuditRowClass::failed : AuditRowClass::quiet;
            } else if constexpr (std::is_same_v<E, RefundEvent>) {
                facts << QStringLiteral("سجّلها ") + e.cashier + QLatin1Char(' ') +
                             auditWhen(e.soldAt, now);
                if (e.note)
                    facts << QStringLiteral("السبب: ") + *e.note;
            } else if constexpr (std::is_same_v<E, PriceEvent>) {
                if (e.purchaseDocNo)
                    facts << QStringLiteral("مع الشراء ") + *e.purchaseDocNo;
            }
        },
        event);
    // An empty text equals a null QString, so this drops empty facts too. Without it the join
    // would leave two separators side by side.
    facts.removeAll(QString());
    item.facts = facts.join(kFactsJoin);
    return item;
}

// The burst runs newest first and must hold at least one event, since front() and back() are read
// unchecked. The time span is written from the oldest to the newest.
AuditFailRunItem failRunItem(const FailBurst& burst) {
    const LoginEvent& newest = burst.events.front();
    const LoginEvent& oldest = burst.events.back();
    QStringList names;
    // Each name is listed once, in the order it is first met: failures on A, B and A again give A,
    // B.
    for (const LoginEvent& e : burst.events) {
        if (!names.contains(e.who))
            names << e.who;
    }
    return AuditFailRunItem{newest,
                            attempts(static_cast<qsizetype>(burst.events.size())) +
                                QStringLiteral(" PIN فاشلة متتالية على ") + tillOr(newest.till),
                            QStringLiteral("باسم ") + joinIsolated(names) + kFactsJoin +
                                clock12(oldest.at) + QStringLiteral(" — ") + clock12(newest.at),
                            clock12(newest.at)};
}

// Appends the head of a sitting and, when it is open, one line for each price. The newest event's
// id stands for the sitting, so the id changes when a newer event joins it. The burst must not be
// empty.
void sittingItems(const PriceBurst& burst, const QSet<QString>& openSittings,
                  std::vector<AuditListItem>& out) {
    const PriceEvent& newest = burst.events.front();
    const PriceEvent& oldest = burst.events.back();
    const auto n = static_cast<qsizetype>(burst.events.size());
    const int rises = burst.rises();
    AuditSittingItem head;
    head.id = newest.id;
    head.open = openSittings.contains(newest.id);
    head.title = QStringLiteral("تعديل ") +
                 auditCount(n, QStringLiteral("أسعار"), QStringLiteral("سعراً")) +
                 QStringLiteral(" في جلسة واحدة — ") + newest.who;
    // What is not a rise is counted as a cut: 7 changes with 5 rises read as 5 up and 2 down.
    head.facts = QStringList{tillOr(newest.till),
                             Iqd::format(rises) + QStringLiteral(" رفع · ") +
                                 Iqd::format(n - rises) + QStringLiteral(" تخفيض"),
                             clock12(oldest.at) + QStringLiteral(" — ") + clock12(newest.at)}
                     .join(kFactsJoin);
    head.toggle = head.open ? QStringLiteral("إخفاء") : QStringLiteral("عرض");
    // Copied out because the next line moves `head` away, and it should not be read after that.
    const bool open = head.open;
    out.emplace_back(std::move(head));
    if (!open)
        return;
    // Walked backwards, so the lines inside a sitting run oldest to newest while the list around
    // them runs newest first.
    for (auto it = burst.events.rbegin(); it != burst.events.rend(); ++it) {
        const PriceEvent& e = *it;
        AuditPriceLineItem line;
        line.event = e;
        line.product = e.product;
        // A strip price goes without a label; the other price kinds are named.
        if (e.field != PriceKind::strip)
            line.field = price_kind::label(e.field);
        line.before = priceOrDerived(e.oldPriceIqd, e.field) + QStringLiteral(" → ");
        line.after = priceOrDerived(e.newPriceIqd, e.field);
        // Without a percentage the line shows a dash and keeps its default tone. Otherwise a value
        // above zero warns, and zero or less is ok.
        if (const auto percent = e.percent()) {
            line.percent = signedPercent(*percent);
            line.percentTone = *percent > 0 ? Tone::warn : Tone::ok;
        } else {
            line.percent = QStringLiteral("—");
        }
        line.clock = clock12(e.at);
        // Walking in reverse, the last line is the newest event; it is the one whose next step
        // reaches rend().
        line.lastOfSitting = std::next(it) == burst.events.rend();
        out.emplace_back(std::move(line));
    }
}

bool involves(const AuditEvent& event, const QString& person) {
    // Tests the ids that involvedIds gathers, so choosing a person can find an event through more
    // than one role in it.
    return audit_event::involvedIds(event).contains(person);
}

}  // namespace

// Follows the Arabic counting rule in which 3 to 10 take the plural and 11 upwards the singular: 5
// gets `plural`, 12 gets `singular`. Here 0, 1 and 2 get `singular` as well.
QString auditCount(qsizetype n, const QString& plural, const QString& singular) {
    return Iqd::format(n) + QLatin1Char(' ') + (n >= 3 && n <= 10 ? plural : singular);
}

QString auditDayLabel(const QString& day, const QDateTime& now) {
    if (day == localDay(now))
        return QStringLiteral("اليوم · ") + dayMonth(day);
    if (day == localDay(now.addSecs(-24 * 3600)))
        return QStringLiteral("أمس · ") + dayMonth(day);
    return dayMonth(day);
}

namespace audit_page_view {

std::vector<AuditListItem> items(const std::vector<AuditRow>& rows,
                                 const QSet<QString>& openSittings, const QDateTime& now) {
    std::vector<AuditListItem> out;
    out.reserve(rows.size() + 8);
    QString day;
    // Forces a head before the first row, when there is no earlier day to compare with, and marks
    // that head as the top one.
    bool first = true;
    for (const AuditRow& row : rows) {
        const QString rowDay = audit_row::day(row);
        // The rows run newest first, so each day's rows stand together.
        if (first || rowDay != day) {
            out.emplace_back(AuditDayHeadItem{auditDayLabel(rowDay, now), first});
            day = rowDay;
            first = false;
        }
        // The last branch takes the row to be a PriceBurst; std::get throws
        // std::bad_variant_access for anything else, so a new row type needs its own branch here.
        if (const auto* single = std::get_if<SingleRow>(&row))
            out.emplace_back(eventItem(single->event, now));
        else if (const auto* fails = std::get_if<FailBurst>(&row))
            out.emplace_back(failRunItem(*fails));
        else
            sittingItems(std::get<PriceBurst>(row), openSittings, out);
    }
    return out;
}

AuditPageView of(const AuditPageSources& s, const AuditPageChoices& c) {
    AuditPageView v;
    v.range = c.range;
    v.people = s.people;
    v.tills = s.tills;
    v.person = c.person;
    v.till = c.till;

    std::vector<const AuditTillHeard*> stale;
    for (const AuditTillHeard& t : s.heard) {
        // A till is stale when it was last heard more than an hour before `now`, in milliseconds:
        // 61 minutes is stale, exactly 60 is not. The pointers lead into s.heard and hold only
        // while `s` lives.
        if (t.lastAt.msecsTo(s.now) > 3600 * 1000)
            stale.push_back(&t);
    }

    v.notes.push_back({PosIcon::lock, QStringLiteral("السجل للقراءة فقط ولا يمكن تعديله أو حذفه")});
    v.notes.push_back(
        {PosIcon::refresh,
         s.lastSynced ? QStringLiteral("آخر مزامنة لهذا الجهاز ") + auditWhen(*s.lastSynced, s.now)
                      : QStringLiteral("لم يتصل هذا الجهاز بالخادم بعد")});
    for (const AuditTillHeard* t : stale) {
        v.notes.push_back({PosIcon::clock,
                           QStringLiteral("آخر ما وصل من ") + t->name + QLatin1Char(' ') +
                               auditWhen(t->lastAt, s.now) +
                               QStringLiteral(" — قد تكون أحداثه بعدها لم تصل بعد"),
                           true});
    }

    // Person and till are applied here, but the kinds only after the counts below. A chip that is
    // switched off can therefore still show how many events it would bring back.
    std::vector<AuditEvent> filtered;
    if (s.events) {
        filtered.reserve(s.events->size());
        for (const AuditEvent& e : *s.events) {
            if (c.person && !involves(e, *c.person))
                continue;
            if (c.till && audit_event::base(e).terminalId != c.till)
                continue;
            filtered.push_back(e);
        }
    }

    // The braces set the counts to zero. The enum value is the index, so the AuditType values must
    // run from 0 without gaps, in step with audit_type::all; a larger value would write past the
    // array.
    std::array<qsizetype, audit_type::all.size()> counts{};
    for (const AuditEvent& e : filtered)
        ++counts[static_cast<std::size_t>(audit_event::type(e))];
    for (AuditType kind : audit_type::all) {
        v.chips.push_back({kind, audit_type::label(kind), auditTypeIcon(kind),
                           c.shown.contains(kind), counts[static_cast<std::size_t>(kind)]});
    }

    // Failed PINs need an alert only while logins are hidden, since otherwise they stand in the
    // list itself. The alerts are drawn from `filtered`, so the chosen person and till narrow them
    // too.
    if (!c.shown.contains(AuditType::login)) {
        for (const FailBurst& burst : failAlerts(filtered)) {
            const LoginEvent& oldest = burst.events.back();
            v.alerts.push_back({attempts(static_cast<qsizetype>(burst.events.size())) +
                                QStringLiteral(" PIN فاشلة متتالية على ") + tillOr(oldest.till) +
                                QStringLiteral(" — ") + dayMonth(localDay(oldest.at)) +
                                QStringLiteral(" · ") + clock12(oldest.at)});
        }
    }

    // Without a list of events the page still gets its notes and chips, but `listed` stays false.
    // That tells "no list yet" apart from a list that turned out empty.
    if (!s.events)
        return v;
    v.listed = true;
    std::vector<AuditEvent> shown;
    shown.reserve(filtered.size());
    // The events are moved out of `filtered`, so the counts and alerts must be finished before
    // this loop and nothing may read `filtered` after it.
    for (AuditEvent& e : filtered) {
        if (c.shown.contains(audit_event::type(e)))
            shown.push_back(std::move(e));
    }
    const std::vector<AuditRow> rows = groupRows(shown);
    // An empty list is explained by the stale tills when there are any, as their events may still
    // be on the way; otherwise a longer period or other kinds are suggested.
    if (rows.empty()) {
        QStringList names;
        for (const AuditTillHeard* t : stale)
            names << t->name;
        v.empty = AuditEmptyView{QStringLiteral("لا أحداث في هذه المدة"),
                                 names.isEmpty() ? QStringLiteral("جرّب مدة أطول أو أنواعاً أخرى.")
                                                 : QStringLiteral("أحداث ") + joinIsolated(names) +
                                                       QStringLiteral(" قد لا تكون وصلت بعد.")};
        return v;
    }
    v.items = items(rows, c.openSittings, s.now);
    return v;
}

}  // namespace audit_page_view

AuditPageHolder::AuditPageHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<AuditPageView>(AuditPageView{}, parent), m_container(container) {
    // The new value is ignored, because refresh() reads the sources again. The clock is not
    // listened to, so times and stale tills are worded anew only when something else causes a
    // refresh.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(auditPeopleProvider, this, redraw);
    container.listen(auditTillsProvider, this, redraw);
    container.listen(auditTillsHeardProvider, this, redraw);
    container.listen(auditLastSyncedProvider, this, redraw);
    listenToRange();
    refresh();
}

// Listens to the events of the range in m_choices, so the range must be set before this is called.
// The result takes the place of what m_events held for the former range.
void AuditPageHolder::listenToRange() {
    m_events = m_container.listen(auditEventsProvider(m_choices.range),
                                  [this](const auto&) { refresh(); });
}

// A source that has no value yet leaves its field at the default. For the events this means "no
// list", which of() treats differently from an empty one.
AuditPageSources AuditPageHolder::read() const {
    AuditPageSources s;
    const auto events = m_container.read(auditEventsProvider(m_choices.range));
    if (const auto* list = events.valueOrNull())
        s.events = *list;
    const auto people = m_container.read(auditPeopleProvider);
    if (const auto* list = people.valueOrNull())
        s.people = *list;
    const auto tills = m_container.read(auditTillsProvider);
    if (const auto* list = tills.valueOrNull())
        s.tills = *list;
    const auto heard = m_container.read(auditTillsHeardProvider);
    if (const auto* list = heard.valueOrNull())
        s.heard = *list;
    s.lastSynced = m_container.read(auditLastSyncedProvider);
    // The time is read once, so day heads, notes and stale tills are all measured against the same
    // instant.
    s.now = m_container.read(clockProvider)->now();
    return s;
}

void AuditPageHolder::refresh() {
    setState(audit_page_view::of(read(), m_choices));
}

// The last kind may be switched off too; the set is then empty and no event passes the filter by
// kind.
void AuditPageHolder::toggle(AuditType kind) {
    if (m_choices.shown.contains(kind))
        m_choices.shown.remove(kind);
    else
        m_choices.shown.insert(kind);
    refresh();
}

void AuditPageHolder::setRange(AuditRange range) {
    // Choosing the same range again ends here, without listening or drawing anew.
    if (range == m_choices.range)
        return;
    // The range is stored first because both calls below read it: the first to pick the provider,
    // the second to fetch and draw its events.
    m_choices.range = range;
    listenToRange();
    refresh();
}

// An empty optional lifts the filter. It works together with the till filter: an event must pass
// both.
void AuditPageHolder::setPerson(std::optional<QString> person) {
    m_choices.person = std::move(person);
    refresh();
}

void AuditPageHolder::setTill(std::optional<QString> till) {
    m_choices.till = std::move(till);
    refresh();
}

// `id` is the one sittingItems put in the head. An id whose sitting has left the list stays in the
// set and simply matches nothing.
void AuditPageHolder::toggleSitting(const QString& id) {
    if (m_choices.openSittings.contains(id))
        m_choices.openSittings.remove(id);
    else
        m_choices.openSittings.insert(id);
    refresh();
}

}  // namespace velora
