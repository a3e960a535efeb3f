/*
 * Plays the alert as the application's bell, leaves the click silent, and offers this player
 * through a provider.
 */
#include "kit/platform/system_sound.h"

#include <QApplication>

namespace velora {

namespace {

class BellSystemSound final : public SystemSound {
public:
    void play(SystemSoundKind kind) override {
        // Without a QApplication, as under a plain QCoreApplication, the cast gives null and
        // nothing sounds.
        if (kind == SystemSoundKind::alert &&
            qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
    }
};

}  // namespace

std::shared_ptr<SystemSound> SystemSound::platform() {
    return std::make_shared<BellSystemSound>();
}

const Provider<std::shared_ptr<SystemSound>> systemSoundProvider{
    QStringLiteral("systemSoundProvider"), [](Ref&) { return SystemSound::platform(); }};

}  // namespace velora
