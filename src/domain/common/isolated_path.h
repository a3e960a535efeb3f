#pragma once

#include <QString>
#include <QStringList>

namespace velora {

// A menu path ("Supabase", "Authentication", "Hooks") for an Arabic line:
// each step isolated, joined with " ← " so that it reads from the right.
QString isolatedPath(const QStringList& steps);

}  // namespace velora
