#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;

// The person block of the rail and the launcher: hands the till over by
// locking the terminal, so the next person unlocks with their PIN; with a
// shift open for posting it first asks whether to end the shift (the
// question and the hand-over dialog are screens of their own, so it is
// defined with the shell's screens).
QCoro::Task<> askShiftSwitch(QWidget* context, ProviderContainer* container, QString name,
                             QString roleLabel);

// The answers of the question asked before the till is handed over.
enum class ShiftSwitchAnswer { handOver, lock };

// The screens the switch asks through.
struct ShiftSwitchSteps {
    // The question; none when it was closed without an answer.
    std::function<QCoro::Task<std::optional<ShiftSwitchAnswer>>()> ask;
    // Opens the hand-over dialog; `closed` learns whether the shift was closed.
    std::function<void(std::function<void(bool closed)>)> handOver;
    // The asking screen is still there.
    std::function<bool()> shown;
};

// The switch itself: with a shift open for posting it asks first (through
// `steps`); otherwise, or for "لا، قفل فقط", it locks at once. No answer, or
// the screen going away, locks nothing; a hand-over locks only once the
// shift is closed.
QCoro::Task<> switchShift(ProviderContainer* container, ShiftSwitchSteps steps);

// The role label under a person's name: "الحساب الرئيسي", "مدير", "صيدلي",
// "كاشير", and "—" for any other role or none.
QString roleLabelOf(const QString& role);

}  // namespace velora
