/*
 * Looks up the name by variant index, so the table must keep the order of AppSession's
 * alternatives: index 5 gives "SessionLocked".
 */
#include "core/session/app_session.h"

namespace velora {

QString appSessionName(const AppSession& session) {
    static const char* const names[] = {
        "SessionStarting",      "SessionNeedsSignIn", "SessionHookMissing",
        "SessionNeedsPharmacy", "SessionSyncing",     "SessionLocked",
        "SessionNeedsTerminal", "SessionNeedsPin",    "SessionReady"};
    return QString::fromLatin1(names[session.index()]);
}

}  // namespace velora
