#pragma once

#include <QString>
#include <QStringList>

namespace velora {

// Wraps a text in FIRST STRONG ISOLATE (U+2068) and POP DIRECTIONAL ISOLATE
// (U+2069) so that a Latin name, a number or a code keeps its own direction
// inside an Arabic line. An empty text stays empty.
QString isolate(const QString& text);

// Each text isolated, joined with "، " (Arabic comma and a blank).
QString joinIsolated(const QStringList& texts);

}  // namespace velora
