/*
 * Builds what is shown for a sealed day's Z report and for past days still unsealed, and starts
 * the work on them: reopening a day, catching up with the server for a missing report, sealing one
 * day or forcing a run of blocked days. Free functions turn plain values into views and messages;
 * the holders read the providers again when one they listen to changes, and publish the new state.
 * Long work runs in unawaited coroutines, and those that touch their holder afterwards reach it
 * through a QPointer, since it may be gone by then. Sealing and forcing first test the published
 * view, so a call for a disabled row or button does nothing.
 */
#include "features/shifts/application/closed_day_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/documents/z_report_text.h"
#include "data/shifts/day_close_providers.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/shifts/application/eod.h"
#include "features/shifts/application/viewed_report_date.h"
#include "kit/text/figure_text.h"

#include <QPointer>

#include <QStringList>
#include <algorithm>

namespace velora {

namespace closed_day_view {

namespace {

// A date inside an Arabic line keeps its own order ("2026-03-08", not
// "08-03-2026").
QString closedDayViewDate(const QString& date) {
    return isolate(date, {.leftToRight = true, .unbroken = true});
}

// The shortest forced-run reason, in code points (the seal refuses less).
constexpr int kClosedDayViewMinReason = 3;

}  // namespace

QList<ZSection> sectionsOf(const ZReport& report) {
    // The card writes its figures as every screen does: an amount out of the
    // drawer with the minus sign in front, 0 with none.
    return ZReportLayout::of(report, [](std::int64_t amount) { return figureText(amount); });
}

// Serves both today's page and a chosen past date: `past` and the report's forced flag together
// pick one of four titles.
ClosedDayView of(const ZReport& report, bool past, bool mayPrint, bool pastDaysShown) {
    ClosedDayView v;
    v.forced = report.forced;
    v.past = past;
    if (past) {
        v.title = report.forced ? QStringLiteral("تقرير يوم مُغلق قسرياً")
                                : QStringLiteral("تقرير يوم مختوم");
    } else {
        v.title =
            report.forced ? QStringLiteral("أُغلق اليوم قسرياً") : QStringLiteral("أُغلق يوم العمل");
    }
    v.businessDate = report.businessDate;
    // For the date 2026-03-08 and the terminal code T1 this gives "Z-2026-03-08-T1".
    v.chip = QStringLiteral("Z-") + report.businessDate + QLatin1Char('-') + report.terminalCode;
    if (report.forced) {
        v.forcedNote = QStringLiteral(
            "حركات الأجهزة التي كانت مفتوحة ستُحوَّل إلى قائمة المراجعة عند وصولها. راجعها من "
            "إعدادات النظام بعد استعادة الأجهزة.");
    }
    v.sections = sectionsOf(report);
    v.pharmacyName = report.pharmacyName;
    v.mayPrint = mayPrint;
    // The past-days card belongs to today's page only, so a past report drops the flag whatever
    // the caller passes.
    v.pastDaysShown = !past && pastDaysShown;
    return v;
}

QString previewText(const ZReport& report, int columns) {
    return ZReportText::render(report, columns).join(QLatin1Char('\n'));
}

QString previewShown(const QString& text) {
    // After an Arabic label a figure takes the label's direction, so that
    // "2026-03-10" would read "10-03-2026": a left-to-right mark before each
    // figure that follows a blank keeps it in its own order. Arabic words
    // get no mark, so that a title of several words keeps its order.
    QString out;
    // Room for the added marks, guessed at one per eight characters; a wrong guess costs only a
    // reallocation.
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A sign can start a figure too, and the minus is accepted both as the ASCII hyphen and as
        // U+2212.
        const bool figure =
            c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212);
        // Only a space before the character marks the start of a figure. In " 2026-03-10" the mark
        // goes before the first 2 alone, because the hyphens and later digits follow other
        // characters; a figure at the start of a line gets none.
        if (figure && i > 0 && text.at(i - 1) == QLatin1Char(' '))
            out.append(QChar(0x200E));
        out.append(c);
    }
    return out;
}

QString reportLabel(const QString& date) {
    return QStringLiteral("Z-") + date;
}

// A failure without a text of its own falls back to a general one; on success any failure text is
// ignored.
QString reopenMessage(const QString& date, bool reopened, const std::optional<QString>& failure) {
    if (reopened) {
        return QStringLiteral("أُعيد فتح يوم ") + closedDayViewDate(date) +
               QStringLiteral(" — تقرير Z المطبوع لاغٍ");
    }
    return failure.value_or(QStringLiteral("تعذّرت إعادة الفتح"));
}

// Lists the sealable days, then explains what blocks the rest. At most one of these is shown, in
// this order: the refusal, the advice to close this device's own drawer, the owner's forced-run
// panel, or the note that forcing is for the owner.
PastDaysCardView pastDaysOf(const PastDaysSources& s, const PastDaysInput& input) {
    PastDaysCardView v;
    // Any set date means work is running, even the empty one a forced run can carry, so the test
    // is has_value and not the text. While one day is being sealed every row is disabled, and only
    // the row of that date changes its label.
    const bool busy = s.seal.date.has_value();
    for (const QString& date : s.plan.sealable) {
        PastDayRow row;
        row.date = date;
        row.label = s.seal.date == date ? QStringLiteral("جارٍ الختم…") : QStringLiteral("اختم");
        row.enabled = !busy && !s.refusal;
        v.rows.append(row);
    }
    QStringList codes;
    bool mineOpen = false;
    for (const OpenTerminal& drawer : s.plan.blockedBy) {
        codes.append(drawer.code);
        // An empty code means this terminal is not known yet; without the guard it would match a
        // drawer whose code is empty too.
        mineOpen = mineOpen || (!s.terminalCode.isEmpty() && drawer.code == s.terminalCode);
    }
    if (s.plan.blockedDate) {
        QString note = QStringLiteral("يوم ") + closedDayViewDate(*s.plan.blockedDate) +
                       QStringLiteral(": ما زال درج مفتوحاً");
        // The terminals are named only when the plan lists any; the sentence also reads whole
        // without them.
        if (!codes.isEmpty()) {
            note += QStringLiteral(" على ") + joinIsolated(codes);
        }
        note += QStringLiteral(" — يُغلق أولاً، ولا يُختم ما بعده قبله.");
        v.blockedNote = note;
    }
    if (s.refusal) {
        v.plainNote = s.refusal->message();
    } else if (s.plan.blockedDate) {
        // This comes before the owner test: a drawer open on this very device can be counted and
        // closed here, so even the owner is not offered the forced run.
        if (mineOpen) {
            v.plainNote = QStringLiteral(
                "الدرج مفتوح على هذا الجهاز — أنهِه من «إنهاء الجلسة» بعدّه، فتُختم الأيام بعدها "
                "دون إغلاق قسري.");
        } else if (s.owner) {
            // The last day the forced run would seal. A run of 2026-03-08 to 2026-03-10 names
            // 2026-03-10; with an empty run the blocked date itself stands in.
            const QString last = closedDayViewDate(
                s.plan.blockedRun.isEmpty() ? *s.plan.blockedDate : s.plan.blockedRun.last());
            // The reason is trimmed and then measured in code points, so a character stored as a
            // surrogate pair counts once. " ab " has two and is too short, "abc" is enough.
            const bool ready = input.ticked &&
                               input.reason.trimmed().toUcs4().size() >= kClosedDayViewMinReason &&
                               !busy;
            v.forcePanel = true;
            v.tickLabel =
                QStringLiteral("إغلاق قسري للأيام حتى ") + last + QStringLiteral(" (مالك)");
            v.ticked = input.ticked;
            v.tickEnabled = !busy;
            if (input.ticked) {
                v.forceExplanation =
                    QStringLiteral("تُختم كل الأيام السابقة حتى ") + last +
                    QStringLiteral(
                        "، واليوم الحالي يبقى مفتوحاً. الدرج المفتوح يبقى مفتوحاً على جهازه: أي "
                        "بيع أجراه بعد «آخر ما وصل» ولم يُرفع بعد سيُرفض ويُحوَّل إلى قائمة "
                        "المراجعة.");
            }
            v.reasonEnabled = !busy;
            // While forcing, an empty date means no day is being sealed yet, so the label speaks
            // of reaching the server; once a date is set the label follows it. This test must come
            // first, or the next branch would print an empty date.
            if (s.seal.forcing && s.seal.date && s.seal.date->isEmpty()) {
                v.forceLabel = QStringLiteral("جارٍ الاتصال بالخادم…");
            } else if (s.seal.forcing && s.seal.date) {
                v.forceLabel = QStringLiteral("جارٍ ختم ") + closedDayViewDate(*s.seal.date) +
                               QStringLiteral("…");
            } else {
                v.forceLabel = QStringLiteral("إغلاق قسري حتى ") + last;
            }
            v.forceReady = ready;
        } else {
            v.plainNote = QStringLiteral("الإغلاق القسري متاح للمالك فقط.");
        }
    }
    // Set outside the branches above, so the last error shows whichever of them was taken.
    v.error = s.seal.error;
    return v;
}

namespace {

PastDayMessage closedDayViewMessage(const QString& date, QString text, bool warn) {
    PastDayMessage m;
    m.title = QStringLiteral("تقرير يوم ") + closedDayViewDate(date);
    m.message = std::move(text);
    m.warn = warn;
    return m;
}

}  // namespace

PastDayMessage voidMessage(const QString& date) {
    return closedDayViewMessage(
        date,
        QStringLiteral("أُعيد فتح هذا اليوم — التقرير لاغٍ. يظهر التقرير الجديد هنا بعد أن يُختم "
                       "اليوم مرة أخرى."),
        true);
}

PastDayMessage failedReadMessage(const QString& date) {
    return closedDayViewMessage(date, QStringLiteral("تعذّر قراءة تقرير هذا اليوم"), true);
}

PastDayMessage missingMessage(const QString& date, PastReportSync sync) {
    // Before the catch-up has started the message is the same as while it runs, so the page does
    // not claim that the day is unsealed before the server was asked. Only a finished catch-up
    // lets a missing report mean that; a failed one offers a retry.
    switch (sync) {
        case PastReportSync::idle:
        case PastReportSync::running: {
            auto m = closedDayViewMessage(date, QStringLiteral("جارٍ المزامنة…"), false);
            m.busy = true;
            return m;
        }
        case PastReportSync::done:
            return closedDayViewMessage(date, QStringLiteral("لم يُختم هذا اليوم بعد."), false);
        case PastReportSync::failed: {
            auto m = closedDayViewMessage(
                date,
                QStringLiteral("تعذّر الاتصال بالخادم — لا يوجد تقرير لهذا اليوم على هذا الجهاز "
                               "بعد. حاول مرة أخرى بعد الاتصال."),
                true);
            m.retry = true;
            return m;
        }
    }
    // Reached only by a value outside the enumeration, since each named state returns above.
    return {};
}

}  // namespace closed_day_view

// The report is fixed for the holder's life; only the print right and the presence of past days
// can change the view. A past date never shows the card, so it does not listen for the plan.
ClosedDayViewHolder::ClosedDayViewHolder(ProviderContainer& container, ZReport report, bool past,
                                         QObject* parent)
    : StateHolder<ClosedDayView>(ClosedDayView{}, parent),
      m_container(container),
      m_report(std::move(report)),
      m_past(past) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(canProvider(Permission::printZ), this, redraw);
    if (!past) {
        container.listen(pastDaysProvider, this, redraw);
    }
    refresh();
}

void ClosedDayViewHolder::refresh() {
    bool pastDays = false;
    if (!m_past) {
        const auto plan = m_container.read(pastDaysProvider);
        // While the plan is unread this stays false, and the card appears once a plan with content
        // arrives.
        pastDays = plan.valueOrNull() && !plan.valueOrNull()->isEmpty();
    }
    setState(closed_day_view::of(m_report, m_past,
                                 m_container.read(canProvider(Permission::printZ)), pastDays));
}

void ClosedDayViewHolder::back() {
    m_container.read(viewedReportDateProvider).clear();
}

void ClosedDayViewHolder::done() {
    m_container.read(eodProvider).reset();
}

// The day and the reason are copied into the coroutine, so they outlast the holder; the container
// is held by plain pointer and must outlive the wait.
void ClosedDayViewHolder::reopen(const QString& reason) {
    auto run = [](QPointer<ClosedDayViewHolder> self, ProviderContainer* container, QString day,
                  QString why) -> QCoro::Task<> {
        Eod& eod = container->read(eodProvider);
        auto task = eod.reopen(day, why);
        const bool reopened = co_await std::move(task);
        // With the view gone there is nobody to tell, but the reopening itself has already run its
        // course.
        if (!self)
            co_return;
        // The call returns only success or failure, so the text of a refusal is taken from the
        // end-of-day state after it.
        std::optional<QString> failure;
        if (const auto* failed = std::get_if<EodFailed>(&eod.state()))
            failure = failed->failure.message();
        emit self->reopened(closed_day_view::reopenMessage(day, reopened, failure), !reopened);
    };
    runUnawaited(run(this, &m_container, m_report.businessDate, reason));
}

PastReportViewHolder::PastReportViewHolder(ProviderContainer& container, QString date,
                                           QObject* parent)
    : StateHolder<PastReportState>(PastReportState{}, parent),
      m_container(container),
      m_date(std::move(date)) {
    // The provider is chosen by date, so one holder follows one date; another date needs another
    // holder.
    container.listen(pastReportProvider(m_date), this, [this](const auto&) { refresh(); });
    refresh();
}

void PastReportViewHolder::refresh() {
    setState(
        PastReportState{.report = m_container.read(pastReportProvider(m_date)), .sync = m_sync});
}

void PastReportViewHolder::catchUp() {
    if (m_sync == PastReportSync::running)
        return;
    // Raised before the work starts, so a second call returns at once. A finished or failed
    // catch-up does not block a new one, which is what a retry relies on.
    m_sync = PastReportSync::running;
    auto run = [](QPointer<PastReportViewHolder> self, ServerCatchUp catchUp) -> QCoro::Task<> {
        auto task = catchUp();
        const bool synced = co_await std::move(task);
        if (self) {
            self->m_sync = synced ? PastReportSync::done : PastReportSync::failed;
            self->refresh();
        }
    };
    runUnawaited(run(this, m_container.read(serverCatchUpProvider)));
    // The sync stage is the holder's own field and no provider announces it, so it has to be
    // published by hand. If the task has already finished by now, this merely publishes its result
    // again.
    refresh();
}

PastDaysCardHolder::PastDaysCardHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<PastDaysCardView>(PastDaysCardView{}, parent), m_container(container) {
    // The five listeners match the five providers that refresh reads; a source added there needs
    // its listener here, or the card goes stale.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(pastDaysProvider, this, redraw);
    container.listen(pastDaySealProvider, this, redraw);
    container.listen(closeDayRefusalProvider, this, redraw);
    container.listen(currentProfileProvider, this, redraw);
    container.listen(settlementContextProvider, this, redraw);
    refresh();
}

void PastDaysCardHolder::refresh() {
    PastDaysSources s;
    const auto plan = m_container.read(pastDaysProvider);
    // An unread plan leaves the default one in place instead of keeping the previous rows.
    if (const auto* held = plan.valueOrNull()) {
        s.plan = *held;
    }
    s.seal = m_container.read(pastDaySealProvider).state();
    s.refusal = m_container.read(closeDayRefusalProvider);
    const auto profile = m_container.read(currentProfileProvider);
    // False until the profile is known, so the forced run is not offered while it loads.
    s.owner = profile.valueOrNull() && profile.valueOrNull()->has_value() &&
              (*profile.valueOrNull())->role == QLatin1String("owner");
    if (const auto context = m_container.read(settlementContextProvider)) {
        s.terminalCode = context->terminalCode;
    }
    setState(closed_day_view::pastDaysOf(s, m_input));
}

// The box is enabled only while the forced-run panel is shown and nothing runs, so a late click
// during a run leaves the tick as it was.
void PastDaysCardHolder::setTicked(bool ticked) {
    if (!state().tickEnabled) {
        return;
    }
    m_input.ticked = ticked;
    refresh();
}

// Each change redraws the card, because the length of the reason decides whether the forced run is
// ready.
void PastDaysCardHolder::setReason(const QString& reason) {
    m_input.reason = reason;
    refresh();
}

void PastDaysCardHolder::seal(const QString& date) {
    const auto& rows = state().rows;
    // The date must be one of the rows now shown and enabled, which also turns away a date that
    // has left the plan since.
    const bool usable = std::any_of(rows.begin(), rows.end(), [&](const PastDayRow& row) {
        return row.date == date && row.enabled;
    });
    if (!usable) {
        return;
    }
    // The result is not used here: progress and errors come back through the listener on the seal
    // provider, so the coroutine needs no pointer to the card.
    auto run = [](PastDaySeal* seal, QString day) -> QCoro::Task<> {
        auto task = seal->seal(day);
        co_await std::move(task);
    };
    runUnawaited(run(&m_container.read(pastDaySealProvider), date));
}

void PastDaysCardHolder::force() {
    if (!state().forceReady) {
        return;
    }
    auto run = [](QPointer<PastDaysCardHolder> self, PastDaySeal* seal,
                  QString reason) -> QCoro::Task<> {
        auto task = seal->forceRun(reason);
        const bool ok = co_await std::move(task);
        // Only a success clears the tick and the reason; after a failure both stay for another
        // try. The emptied view is published before the signal, so its receivers already see the
        // new state.
        if (ok && self) {
            self->m_input = {};
            self->refresh();
            emit self->forcedDone();
        }
    };
    runUnawaited(run(QPointer<PastDaysCardHolder>(this), &m_container.read(pastDaySealProvider),
                     m_input.reason));
}

}  // namespace velora
