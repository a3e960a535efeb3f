/*
 * Keeps both profiles in one static table, built on first use, which byName searches for an exact,
 * case-sensitive match.
 */
#include "data/printing/paper_profile.h"

namespace velora {

const PaperProfile* PaperProfile::all() {
    static const PaperProfile profiles[count] = {mm58(), mm80()};
    return profiles;
}

PaperProfile PaperProfile::byName(const QString& name) {
    for (int i = 0; i < count; ++i) {
        if (all()[i].name == name) {
            return all()[i];
        }
    }
    return mm80();
}

}  // namespace velora
