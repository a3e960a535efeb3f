#pragma once

#include "app/kit/layout_clearing.h"
#include "core/providers/provider_container.h"
#include "core/providers/stream_provider.h"

#include "app/kit/modal_note.h"
#include "app/kit/pos_icon.h"
#include "app/kit/text_block.h"

#include <QColor>
#include <QString>

class QVBoxLayout;

namespace velora {

// The parts the users page, the permissions page and the invitation dialog
// share among themselves.
namespace staff_parts {

// The colour that marks a role wherever a person is shown.
QColor roleColour(const QString& role);

TextBlock* text(const QString& text, qreal size, const QColor& color, int weight = 500);

// A stream's latest data, or an empty value while it loads or after a failure.
template <class T>
T valueOf(ProviderContainer& container, const StreamProvider<T>& provider) {
    const auto value = container.read(provider);
    const T* held = value.valueOrNull();
    return held ? *held : T{};
}

// Draws `widget` at `opacity`.
void dim(QWidget* widget, qreal opacity);

}  // namespace staff_parts
}  // namespace velora
