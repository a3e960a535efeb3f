/*
 * Puts a caption above a value widget in a tight column that takes over both as children.
 */
#include "kit/page/page_figure.h"

#include <QVBoxLayout>

#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora {

PageFigure::PageFigure(QString label, QWidget* value, QWidget* parent)
    : QWidget(parent), m_value(value) {
    setObjectName(QStringLiteral("pageFigure"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(3));
    m_label =
        new TextBlock(std::move(label), AppText::sans(11).withWeight(600).withColor(T::muted));
    m_label->setSingleLine(true);
    column->addWidget(m_label, 0, Qt::AlignLeading);
    column->addWidget(value, 0, Qt::AlignLeading);
    // The width may shrink but not grow past the hint, and the height stays at it, so spare room
    // in the card goes elsewhere.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

}  // namespace velora
