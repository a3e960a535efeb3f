#pragma once

#include "app/startup/update_steps.h"

#include <QWidget>

#include <functional>

namespace velora {

class UpdateScreen;

// The whole application while an update is offered at launch, before the
// backend client, the key or the database exist: a window holding the
// update screen, right to left in the application's theme and locale. The
// done callback runs once, when an optional update is put off; closing the
// window says `closed`.
class UpdateApp : public QWidget {
    Q_OBJECT
public:
    UpdateApp(UpdateOffer offer, QString runningVersion, UpdateSteps steps,
              std::function<void()> done, QWidget* parent = nullptr);

    UpdateScreen* screen() const { return m_screen; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    UpdateScreen* m_screen;
};

}  // namespace velora
