/*
 * Reduces generic names to keys that ignore case and surrounding blanks.
 */
#include "domain/catalogue/generic_aliases.h"

#include "domain/catalogue/text_classes.h"

namespace velora {

QString GenericAliases::keyOf(const QString& text) {
    return text_classes::trimmed(text).toLower();
}

}  // namespace velora
