#include "kit/input/follow_text_direction.h"

#include "kit/nav/page_search_field.h"

namespace velora {

void followTextDirection(QLineEdit* edit, Qt::LayoutDirection fallback) {
    const Qt::LayoutDirection d = PageSearchField::directionFor(edit->text(), fallback);
    if (edit->layoutDirection() != d) {
        edit->setLayoutDirection(d);
    }
    edit->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                       (d == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

void followTypedDirection(QLineEdit* edit, Qt::LayoutDirection field) {
    const Qt::LayoutDirection d = PageSearchField::directionFor(edit->text(), field);
    if (edit->layoutDirection() != d) {
        edit->setLayoutDirection(d);
    }
    edit->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                       (field == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

}  // namespace velora
