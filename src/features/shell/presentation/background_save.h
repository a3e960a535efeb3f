#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

class QWidget;

namespace velora {

// Starts a save that nobody waits for (the dialog or arrangement that asked
// for it may already be gone). A failure is logged as every unawaited error
// is, and told to the person by a short message while `shown` is still on
// screen, so a database failure never vanishes silently.
void saveInBackground(QWidget* shown, QCoro::Task<> save);

// The message shown for a failed save.
QString saveFailedText();

}  // namespace velora
