/*
 * Turns stock, representative and day-close facts into finished bell entries, with Arabic title
 * and detail, a short figure and an id. Each factory works from its arguments alone and keeps no
 * state, so the same facts give the same entry and id on every run. The four day-close factories
 * share the kind dayClosed and differ in their id prefix. Which facts enter an id decides when an
 * entry counts as new, so changing an id's make-up also changes which read marks still apply.
 */
#include "domain/inventory/app_notification.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/inventory/shortage_row.h"

namespace velora {

namespace {

const QString& appNotificationDash() {
    static const QString dash = QStringLiteral("—");
    return dash;
}

QString appNotificationCount(qsizetype count) {
    return Iqd::format(static_cast<std::int64_t>(count));
}

}  // namespace

AppNotification AppNotification::fromShortage(const ShortageRow& row) {
    // Critical and low rows share the branch below and its prefix, so a product moving between
    // those two levels keeps its id, while running out gives it a new one. The figure here is a
    // fixed "0" because onHand may be negative.
    if (row.level() == ShortageLevel::out) {
        return {QStringLiteral("out-") + row.productId, AppNotificationKind::out, row.displayName,
                QStringLiteral("نفدت الكمية"), QStringLiteral("0")};
    }
    return {QStringLiteral("low-") + row.productId, AppNotificationKind::low, row.displayName,
            QStringLiteral("أقل من حد النقص (") + Iqd::format(row.effectiveReorderPoint) +
                QLatin1Char(')'),
            Iqd::format(row.onHand) + QStringLiteral(" وحدة")};
}

AppNotification AppNotification::repBonusOverdue(std::int64_t count, std::int64_t daysLate,
                                                 const std::optional<QString>& repName) {
    AppNotification n;
    // Only the count goes into the id, so the growing daysLate does not turn the entry into a new
    // one each day; going from 2 commitments to 3 does.
    n.id = QStringLiteral("bonus-overdue-") + QString::number(count);
    n.kind = AppNotificationKind::repBonusOverdue;
    n.title = count == 1 ? QStringLiteral("التزام متأخر على مندوب")
                         : Iqd::format(count) + QStringLiteral(" التزامات متأخرة على المندوبين");
    // Without a name the general sentence is used and daysLate is not shown.
    n.detail = repName ? QStringLiteral("أقدمها على ") + *repName + QStringLiteral("، متأخر ") +
                             Iqd::format(daysLate) + QStringLiteral(" يوم")
                       : QStringLiteral("وعود لم تصل بعد موعدها — راجع صفحة بونص المندوبين");
    n.value = Iqd::format(count);
    return n;
}

// The title is first written for the closed dates, then replaced when something went wrong. A
// refusal outranks a blocked date, and the closed-days title stays only when neither is present.
AppNotification AppNotification::dayClosed(const QStringList& closed,
                                           const std::optional<QString>& refusal,
                                           const DayClosedFacts& facts) {
    AppNotification n;
    n.kind = AppNotificationKind::dayClosed;
    n.title = closed.size() == 1
                  ? QStringLiteral("أُغلق يوم ") + closed.front() + QStringLiteral(" تلقائياً")
                  : QStringLiteral("أُغلقت ") + appNotificationCount(closed.size()) +
                        QStringLiteral(" أيام تلقائياً");
    if (refusal) {
        n.title = facts.failedDate ? QStringLiteral("تعذّر إغلاق يوم ") + *facts.failedDate +
                                         QStringLiteral(" تلقائياً")
                                   : QStringLiteral("تعذّر إغلاق اليوم تلقائياً");
        n.detail = *refusal +
                   QStringLiteral(" — يبقى اليوم مفتوحاً، وتُعاد المحاولة بعد إقفال الدرج القادم");
    } else if (!facts.blockedDate) {
        // Reached only with no refusal and no blocked date, so the run went through and the text
        // merely offers the Z report.
        n.detail = QStringLiteral("راجع تقرير Z إن أردت — ويمكن لصاحب الصيدلية إعادة فتح اليوم");
    } else {
        n.title = QStringLiteral("يوم لم يُغلق: ") + *facts.blockedDate;
        n.detail =
            facts.blockedTerminals.isEmpty()
                ? QStringLiteral("ما زال هناك درج مفتوح — أغلقه ثم يُغلق اليوم تلقائياً")
                : QStringLiteral("الأدراج المفتوحة: ") + joinIsolated(facts.blockedTerminals);
    }
    // All three date facts go into the id, even those the chosen text leaves out. Closing D1 and
    // D2 cleanly gives "eod-D1,D2--"; with D3 blocked it becomes "eod-D1,D2-D3-", so the entry is
    // unread again. The separators stay when a part is empty, which keeps a blocked date distinct
    // from a failed one.
    n.id = QStringLiteral("eod-") + closed.join(QLatin1Char(',')) + QLatin1Char('-') +
           facts.blockedDate.value_or(QString()) + QLatin1Char('-') +
           facts.failedDate.value_or(QString());
    // The count of closed days is shown only for a run without trouble; otherwise a dash avoids
    // suggesting success.
    n.value = !facts.blockedDate && !refusal ? appNotificationCount(closed.size())
                                             : appNotificationDash();
    return n;
}

AppNotification AppNotification::daysAwaitingSync(const QStringList& dates) {
    AppNotification n;
    // The dates are joined in the order given, so callers must keep that order steady for the id
    // to stay the same.
    n.id = QStringLiteral("eod-await-") + dates.join(QLatin1Char(','));
    n.kind = AppNotificationKind::dayClosed;
    n.title =
        dates.size() == 1
            ? QStringLiteral("يوم ") + dates.front() + QStringLiteral(" بانتظار الاتصال ليُختم")
            : appNotificationCount(dates.size()) + QStringLiteral(" أيام بانتظار الاتصال لتُختم");
    n.detail = QStringLiteral(
        "يُختم تلقائياً بعد أن يتصل الجهاز بالإنترنت ويستلم آخر البيانات — البيع مستمر كالمعتاد");
    n.value = appNotificationCount(dates.size());
    return n;
}

AppNotification AppNotification::daysNotSwept(const QStringList& dates, const QStringList& codes,
                                              bool off) {
    AppNotification n;
    // The on/off suffix makes switching automatic closing a new situation for the same dates,
    // since the advice in the detail changes with it.
    n.id = QStringLiteral("eod-unswept-") + dates.join(QLatin1Char(',')) + QLatin1Char('-') +
           (off ? QStringLiteral("off") : QStringLiteral("on"));
    n.kind = AppNotificationKind::dayClosed;
    n.title =
        dates.size() == 1
            ? QStringLiteral("يوم ") + dates.front() + QStringLiteral(" جاهز للختم ولم يُختم بعد")
            : appNotificationCount(dates.size()) + QStringLiteral(" أيام جاهزة للختم ولم تُختم بعد");
    // Tested first: while closing is off here, the advice concerns this device's own setting and
    // codes is not read.
    if (off) {
        n.detail = QStringLiteral(
            "الإغلاق التلقائي متوقف على هذا الجهاز — فعّل «يغلق اليوم تلقائياً» من الإعدادات، أو "
            "اختم اليوم يدوياً");
    } else if (codes.size() == 1) {
        // The terminal code is isolated so that its direction does not disturb the surrounding
        // Arabic text.
        n.detail = QStringLiteral("سيختمه الجهاز ") + isolate(codes.front()) +
                   QStringLiteral(" تلقائياً عند تشغيله واتصاله بالإنترنت — أو اختمه الآن يدوياً");
    } else {
        n.detail =
            QStringLiteral("يختم كل يومٍ الجهازُ الذي أُغلق عليه آخر درج فيه، عند تشغيله واتصاله (") +
            joinIsolated(codes) + QStringLiteral(") — أو اختمها يدوياً");
    }
    n.value = appNotificationCount(dates.size());
    return n;
}

// The value is a dash because two net figures compete; both stand in the detail, the valid one
// first.
AppNotification AppNotification::closureMismatch(const QString& date, std::int64_t validNetIqd,
                                                 std::int64_t otherNetIqd) {
    return {QStringLiteral("eod-mismatch-") + date, AppNotificationKind::dayClosed,
            QStringLiteral("أُغلق يوم ") + date + QStringLiteral(" مرتين بأرقام مختلفة"),
            QStringLiteral("المعتمد: صافي ") + Iqd::format(validNetIqd) +
                QStringLiteral(" — النسخة الأخرى: ") + Iqd::format(otherNetIqd) +
                QStringLiteral(". راجع تقرير Z لهذا اليوم"),
            appNotificationDash()};
}

}  // namespace velora
