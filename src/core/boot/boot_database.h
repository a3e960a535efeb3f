/*
 * Carries what start-up yields: the open database and a few display settings, with providers that
 * return the same defaults. The providers do not read a BootedApp, so a value set there does not
 * reach them, and a changed default has to be changed in both places.
 */
#pragma once

// Stand-in until the boot module lands: the same interface, defaults only.

#include "core/database/app_database.h"
#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velora {

struct BootedApp {
    std::shared_ptr<AppDatabase> database;
    int displayScale = 100;
    QStringList railKeys;
    bool homeSkip = false;
};

QCoro::Task<BootedApp> bootDatabase(std::optional<QString> key,
                                    std::optional<QString> pharmacyId = std::nullopt);

inline const Provider<int> bootDisplayScaleProvider{"bootDisplayScaleProvider",
                                                    [](Ref&) { return 100; }};
inline const Provider<QStringList> bootRailKeysProvider{"bootRailKeysProvider",
                                                        [](Ref&) { return QStringList{}; }};
inline const Provider<bool> bootHomeSkipProvider{"bootHomeSkipProvider",
                                                 [](Ref&) { return false; }};
// The callback emits nothing, so this stream brings no scale of its own; bootDisplayScaleProvider
// is the one that returns 100.
inline const StreamProvider<int> displayScaleProvider{"displayScaleProvider",
                                                      [](Ref&, Emitter<int>) {}};

}  // namespace velora
