#pragma once

#include "core/providers/provider.h"

#include <memory>

namespace velora {

// The two short sounds the terminal answers a scan with.
enum class SystemSoundKind { click, alert };

// Plays the system's click and alert sounds. On Linux the alert is the
// display's bell (QApplication::beep) and the click is silent: the desktop
// offers no click sound of its own. Tests put a recorder in its place.
class SystemSound {
public:
    virtual ~SystemSound() = default;
    virtual void play(SystemSoundKind kind) = 0;

    // The sounds of this platform.
    static std::shared_ptr<SystemSound> platform();
};

extern const Provider<std::shared_ptr<SystemSound>> systemSoundProvider;

}  // namespace velora
