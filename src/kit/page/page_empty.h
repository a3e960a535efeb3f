#pragma once

#include <QWidget>

#include <optional>

#include "kit/icon/pos_icon.h"
#include "kit/page/page_button.h"

namespace velora {

// The block a list shows when it has nothing: an icon tile, the title, an
// optional message and an optional button, centred.
class PageEmpty : public QWidget {
    Q_OBJECT
public:
    PageEmpty(PosIcon icon, QString title, QString message = {},
              std::optional<PageButtonOptions> action = std::nullopt, QWidget* parent = nullptr);
};

}  // namespace velora
