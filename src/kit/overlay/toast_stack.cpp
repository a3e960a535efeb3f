/*
 * Keeps one entry per toast, in joining order, and works out from those entries how far down each
 * toast rests. Toasts report through setShown(), which emits changed() when places may have
 * shifted; offsetOf() then adds up the room above on demand, so no offset is stored.
 */
#include "kit/overlay/toast_stack.h"

#include <QWidget>

namespace velora {

ToastStack::ToastStack(QWidget* host) : QObject(host) {
    setObjectName(QStringLiteral("toastStack"));
}

ToastStack* ToastStack::of(QWidget* host) {
    if (auto* stack = host->findChild<ToastStack*>(QString(), Qt::FindDirectChildrenOnly)) {
        return stack;
    }
    return new ToastStack(host);
}

void ToastStack::setShown(QWidget* toast, int rank, bool shown, qreal height) {
    if (!shown) {
        height = 0;
    }
    for (Entry& e : m_entries) {
        if (e.toast == toast) {
            // The 1 added to both sides is needed because qFuzzyCompare is unreliable against
            // zero, the height of a hidden toast.
            if (e.rank == rank && e.shown == shown && qFuzzyCompare(e.height + 1, height + 1)) {
                return;
            }
            e.rank = rank;
            e.shown = shown;
            e.height = height;
            emit changed();
            return;
        }
    }
    m_entries.append(Entry{toast, rank, shown, height});
    if (shown) {
        emit changed();
    }
}

qreal ToastStack::offsetOf(const QWidget* toast) const {
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).toast == toast) {
            at = i;
        }
    }
    if (at < 0) {
        return 0;
    }
    const int rank = m_entries.at(at).rank;
    qreal offset = 0;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries.at(i);
        // With rank 0 shown 40 high, a rank 1 toast rests at 40 + 10 = 50.
        const bool above = e.rank < rank || (e.rank == rank && i < at);
        if (above && e.toast && e.shown) {
            offset += e.height + kGap;
        }
    }
    return offset;
}

}  // namespace velora
