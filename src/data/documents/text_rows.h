#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// What the product list readers hand back: rows of nullable cell texts, in
// file order. A cell is none when the file leaves it out or empty.
using TextCell = std::optional<QString>;
using TextRow = QList<TextCell>;
using TextRows = QList<TextRow>;

}  // namespace velora
