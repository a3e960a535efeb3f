// Precompiled for every layer library: the standard library, Qt Core, QCoro
// and the JSON library, which nearly every source of the core and data layers
// includes. Only headers that change when a dependency is upgraded belong
// here, never one of ours.
#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>
