#pragma once

#include "domain/session/shift.h"

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velora {

class WindowChannel;

// The answers of the question asked when the window closes with a shift open.
enum class CloseChoice { cancel, closeAnyway, endShift };

// What handling a close request does, given by the guard on screen (tests
// give their own).
struct CloseGuardSteps {
    // This terminal's open shift as known now; none while not read yet.
    std::function<std::optional<Shift>()> openShift;
    // Asks the question; none when it was closed without an answer.
    std::function<QCoro::Task<std::optional<CloseChoice>>(Shift)> ask;
    // The hand-over dialog; true when the shift was closed.
    std::function<QCoro::Task<bool>()> handOver;
    // Queued uploads get their budget (six seconds); never fails.
    std::function<QCoro::Task<>()> flush;
    // The guard is still on screen.
    std::function<bool()> shown;
};

// Answers the window host's close requests: one at a time, asking before a
// shift is left open and giving queued uploads their time before the window
// goes. Registered on the channel for as long as it lives.
class CloseRequestHandler : public QObject {
    Q_OBJECT
public:
    CloseRequestHandler(WindowChannel& channel, CloseGuardSteps steps, QObject* parent = nullptr);
    ~CloseRequestHandler() override;

    // One method from the host; completes when its handling has ended.
    QCoro::Task<> handle(QString method);
    bool handling() const { return m_handling; }

    static constexpr const char* kErrorContext = "asking whether to close with a shift open";

private:
    QCoro::Task<bool> decide();

    WindowChannel& m_channel;
    CloseGuardSteps m_steps;
    bool m_handling = false;
};

}  // namespace velora
