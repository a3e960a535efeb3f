#pragma once

#include "core/session/app_session.h"

#include <QPointer>
#include <QWidget>

namespace velora {

class ProviderContainer;

// The home of the application frame: one screen per session state. A change
// of the state's kind replaces the screen at once (there is no history
// between these screens); a change within the same kind keeps the screen, so
// an unlock in progress or a first PIN typed survives a pull that changes the
// staff list. The screens of the set-PIN and provisioning states are made
// afresh when the person they serve changes.
class AppGate : public QWidget {
    Q_OBJECT
public:
    explicit AppGate(ProviderContainer& container, QWidget* parent = nullptr);
    ~AppGate() override;

    // The session shown now, and its screen.
    const AppSession& session() const { return m_session; }
    QWidget* screen() const { return m_screen; }

private:
    void show(const AppSession& session);
    bool keeps(const AppSession& next) const;
    QWidget* build(const AppSession& session);
    void update(const AppSession& session);

    ProviderContainer& m_container;
    AppSession m_session;
    bool m_shown = false;
    QPointer<QWidget> m_screen;
};

}  // namespace velora
