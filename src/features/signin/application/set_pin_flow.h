#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>

#include <optional>

#include "core/providers/state_holder.h"

namespace velora {

class ProviderContainer;
class SessionActions;

struct SetPinState {
    // The accepted first entry; none during the first entry.
    std::optional<QString> firstPin;
    QString error;
    bool confirming() const { return firstPin.has_value(); }
    bool operator==(const SetPinState&) const = default;
};

// Choosing a PIN: a first entry that must not be weak, then the same digits
// again. The first PIN lives only here; nothing is stored until both match.
class SetPinFlow : public StateHolder<SetPinState> {
    Q_OBJECT
public:
    SetPinFlow(SessionActions& actions, QString profileId, QObject* parent = nullptr);
    // Over the container's session actions.
    SetPinFlow(ProviderContainer& container, QString profileId, QObject* parent = nullptr);

    bool isBusy() const;
    // The pad is complete with `pin`.
    QCoro::Task<> complete(QString pin);

signals:
    // The pad starts empty again. Also sent when the same message comes
    // again, since the pad clears itself only for a new message.
    void clearPad();

private:
    static QCoro::Task<> save(QPointer<SetPinFlow> self, QPointer<SessionActions> actions,
                              QString pin, QString profileId);
    void fail(const QString& error);

    QPointer<SessionActions> m_actions;
    QString m_profileId;
};

}  // namespace velora
