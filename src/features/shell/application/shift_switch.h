#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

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

// The role label under a person's name: "الحساب الرئيسي", "مدير", "صيدلي",
// "كاشير", and "—" for any other role or none.
QString roleLabelOf(const QString& role);

}  // namespace velora
