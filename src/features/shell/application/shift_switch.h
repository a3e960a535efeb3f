#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

class QWidget;

namespace velora {

class ProviderContainer;

// The person block of the rail and the launcher: hands the till over by
// locking the terminal, so the next person unlocks with their PIN. Asking
// whether to end the shift first belongs to the shift hand-over, which
// offers it from the session pill for now.
QCoro::Task<> askShiftSwitch(QWidget* context, ProviderContainer* container, QString name,
                             QString roleLabel);

// The role label under a person's name: "الحساب الرئيسي", "مدير", "صيدلي",
// "كاشير", and "—" for any other role or none.
QString roleLabelOf(const QString& role);

}  // namespace velora
