/*
 * Wraps UpdateScreen in a top-level window and turns window events into its terms. The done
 * callback goes straight to the screen, while closing the window is reported by a signal, so the
 * caller can tell putting off from closing.
 */
#include "app/startup/update_app.h"

#include "app/startup/update_screen.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace velora {

UpdateApp::UpdateApp(UpdateOffer offer, QString runningVersion, UpdateSteps steps,
                     std::function<void()> done, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("updateApp"));
    setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(QStringLiteral("Velora"));
    m_screen = new UpdateScreen(std::move(offer), std::move(runningVersion), std::move(steps),
                                std::move(done), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);

    // 960 x 680, but never larger than the screen's free area less room for
    // the window frame.
    QSize size = dpSize(960, 680);
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    }
    resize(size);
}

// The signal comes after the base class has handled the event. The window is hidden by closing,
// not deleted; its owner still has to free it.
void UpdateApp::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

// When escape() finds nothing to cancel, the key takes its normal course.
void UpdateApp::keyPressEvent(QKeyEvent* event) {
    // With nothing focused the window gets the key.
    if (event->key() == Qt::Key_Escape && m_screen->escape()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UpdateApp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Roles::surface.soft);
}

}  // namespace velora
