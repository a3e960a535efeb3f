/*
 * Builds a representative's display text, treating an empty company as none.
 */
#include "domain/parties/rep.h"

namespace velora {

QString Rep::label() const {
    if (company && !company->isEmpty())
        return name + QStringLiteral(" — ") + *company;
    return name;
}

}  // namespace velora
