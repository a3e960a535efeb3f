/*
 * Fixes a TextBlock's direction, line limit and alignment at construction; a maxLines of zero or
 * less counts as one line.
 */
#include "kit/catalogue/product_name.h"

namespace velora {

ProductName::ProductName(QString name, TextStyle style, int maxLines, Align align, QWidget* parent)
    : TextBlock(std::move(name), std::move(style), parent) {
    setObjectName(QStringLiteral("productName"));
    setLtr(true);
    if (maxLines <= 1)
        setSingleLine(true);
    else
        setMaxLines(maxLines);
    setAlign(align);
}

}  // namespace velora
