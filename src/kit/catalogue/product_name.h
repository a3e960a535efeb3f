#pragma once

#include "kit/text/text_block.h"

namespace velora {

// A product's name as one text, always laid out left to right (trade names
// are Latin even on the right-to-left screens), cut with an ellipsis after
// `maxLines` lines. Lists use one line aligned to the right; the picker card
// two lines, centred.
class ProductName : public TextBlock {
    Q_OBJECT
public:
    ProductName(QString name, TextStyle style, int maxLines = 1, Align align = Align::end,
                QWidget* parent = nullptr);
};

}  // namespace velora
