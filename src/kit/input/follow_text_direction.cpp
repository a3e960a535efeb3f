#include "kit/input/follow_text_direction.h"

#include "kit/nav/page_search_field.h"

namespace velora {

namespace {

// Sets the edit's direction from its text; the alignment follows either that
// direction or the field's own.
void setDirectionFromText(QLineEdit* edit, Qt::LayoutDirection fallback, bool alignToField) {
    const Qt::LayoutDirection d = PageSearchField::directionFor(edit->text(), fallback);
    if (edit->layoutDirection() != d) {
        edit->setLayoutDirection(d);
    }
    const Qt::LayoutDirection align = alignToField ? fallback : d;
    edit->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                       (align == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

}  // namespace

void followTextDirection(QLineEdit* edit, Qt::LayoutDirection fallback) {
    setDirectionFromText(edit, fallback, false);
}

void followTypedDirection(QLineEdit* edit, Qt::LayoutDirection field) {
    setDirectionFromText(edit, field, true);
}

}  // namespace velora
