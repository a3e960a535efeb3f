/*
 * Decides whether the reopen-day modal shows its form or a locked row, and whether what was typed
 * is enough to confirm. The rules are plain functions of their arguments. The holder reads the
 * rights and the profile, joins them with the typed input it keeps, and sets the result as its
 * state. A change of a right, of the profile or of a text goes through the same refresh, which
 * rebuilds the view whole.
 */
#include "features/shifts/application/reopen_day_view.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "domain/staff/staff_roles.h"

namespace velora {

namespace reopen_day_view {

bool confirmsClosedDay(const QString& typed, const QString& isoDate) {
    QString text = typed;
    for (QChar& c : text) {
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669)
            c = QChar(u'0' + (c.unicode() - 0x0660));
    }
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    // For a date ending in "-05" the day is "05" and the bare day "5", so a typed ٥ matches too.
    // The loop stops at one character and leaves a lone zero in place.
    const QString day = isoDate.mid(isoDate.lastIndexOf(QLatin1Char('-')) + 1);
    QString bare = day;
    while (bare.size() > 1 && bare.startsWith(QLatin1Char('0')))
        bare.remove(0, 1);
    return text == isoDate || text == day || text == bare;
}

bool reasonValid(const QString& reason) {
    // Counted in code points: a character that takes two UTF-16 units counts once.
    return reason.trimmed().toUcs4().size() >= 10;
}

ReopenDayView of(const ReopenDaySources& s, const ReopenDayInput& in) {
    ReopenDayView v;
    // Set before the early returns, so a locked view still carries the typed texts, with dateError
    // and confirmEnabled left false.
    v.allowed = s.may && s.account;
    v.reasonText = in.reasonText;
    v.dateText = in.dateText;
    // Tested before the account, so a person who lacks the right gets this reason even when the
    // account lacks it too.
    if (!s.may) {
        v.lockedReason = QStringLiteral(
            "يفتح اليوم المختوم صاحب الصيدلية فقط. دورك الحالي لا يملك ذلك، والخادم يرفض الطلب "
            "حتى لو ظهر الزر.");
        v.lockedRemedy = QStringLiteral("اطلب من صاحب الصيدلية فتحه على حسابه.");
        return v;
    }
    if (!s.account) {
        v.lockedReason = QStringLiteral(
            "هذا الجهاز مسجّل بحساب لا يملك صلاحية إعادة فتح اليوم، والخادم يحكم على الحساب "
            "المسجّل لا على من فتح برمز PIN — فيرفض العملية.");
        v.lockedRemedy =
            QStringLiteral("سجّل الدخول بكلمة مرور صاحب الصيدلية على هذا الجهاز ثم أعد المحاولة.");
        return v;
    }
    const bool confirms = confirmsClosedDay(in.dateText, in.date);
    v.dateError = !in.dateText.trimmed().isEmpty() && !confirms;
    v.confirmEnabled = confirms && reasonValid(in.reasonText);
    return v;
}

}  // namespace reopen_day_view

ReopenDayViewHolder::ReopenDayViewHolder(ProviderContainer& container, QString date,
                                         QObject* parent)
    : StateHolder<ReopenDayView>(ReopenDayView{}, parent), m_container(container) {
    // Must be set before the first refresh, which compares the typed date with it.
    m_input.date = std::move(date);
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(canProvider(Permission::reopenDay), this, redraw);
    container.listen(sessionAccountCanProvider(Permission::reopenDay), this, redraw);
    container.listen(currentProfileProvider, this, redraw);
    refresh();
}

void ReopenDayViewHolder::refresh() {
    ReopenDaySources s;
    const auto profile = currentOrNone(m_container.read(currentProfileProvider));
    // Only the owner reopens a sealed day, whatever rows grant the right.
    s.may = profile && profile->role == roles::owner &&
            m_container.read(canProvider(Permission::reopenDay));
    s.account = m_container.read(sessionAccountCanProvider(Permission::reopenDay));
    setState(reopen_day_view::of(s, m_input));
}

void ReopenDayViewHolder::setReasonText(const QString& text) {
    m_input.reasonText = text;
    refresh();
}

void ReopenDayViewHolder::setDateText(const QString& text) {
    m_input.dateText = text;
    refresh();
}

std::optional<QString> ReopenDayViewHolder::confirmedReason() const {
    // Each setter refreshes, so the state tested here matches the reason returned below.
    if (!state().allowed || !state().confirmEnabled)
        return std::nullopt;
    return m_input.reasonText.trimmed();
}

}  // namespace velora
