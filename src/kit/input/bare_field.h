#pragma once

// A line edit that lies bare inside a box drawing its own frame (a count box,
// a quantity box): none of the application's fill, frame, padding or minimum
// height for line edits, so that a field of fixed height shows its text whole
// and centred at every display scale.

#include <QColor>
#include <QString>

#include <optional>

namespace velora {

// The style sheet of such a field; its text in `ink` when given, else in the
// application's line-edit ink.
QString bareFieldSheet(std::optional<QColor> ink = std::nullopt);

}  // namespace velora
