/*
 * Holds the process-wide list of offered dosage forms and answers lookups on it. applyCatalogue
 * swaps a shared pointer, catalogue() reads through it and falls back to the built-in list while
 * it is null, and formsFor builds a picker's choices from the result. The two shared pointers have
 * no lock, so replacing and reading belong on one thread.
 */
#include "domain/catalogue/form_catalogue.h"

#include "domain/catalogue/text_classes.h"

#include <memory>

namespace velora {

namespace {

// The current catalogue. Replaced whole, never edited; the previous one is
// kept alive until the next replacement so references handed out stay valid
// for the frame that asked.
std::shared_ptr<const FormCatalogue>& current() {
    static std::shared_ptr<const FormCatalogue> catalogue;
    return catalogue;
}
std::shared_ptr<const FormCatalogue>& previous() {
    static std::shared_ptr<const FormCatalogue> catalogue;
    return catalogue;
}

}  // namespace

namespace dosage_form {

const FormCatalogue& catalogue() {
    const auto& c = current();
    return c ? *c : FormCatalogue::builtIn();
}

const FormCatalogue& applyCatalogue(const std::optional<QList<FormEntry>>& entries) {
    // Moving out of current() keeps the outgoing catalogue alive, so a reference obtained before
    // this call survives it but not the next one. The move also leaves current() null, which
    // already means the built-in list.
    previous() = std::move(current());
    // An empty list counts as no list, as it would leave pickers with nothing to offer.
    if (entries && !entries->isEmpty())
        current() = std::make_shared<const FormCatalogue>(*entries);
    else
        current().reset();
    return catalogue();
}

}  // namespace dosage_form

QList<DosageForm> formsFor(std::optional<DosageForm> current) {
    QList<DosageForm> forms = dosage_form::catalogue().offered();
    if (current && !forms.contains(*current))
        forms.append(*current);
    return forms;
}

QString FormEntry::label() const {
    if (name) {
        const QString trimmedName = text_classes::trimmed(*name);
        if (!trimmedName.isEmpty())
            return trimmedName;
    }
    return dosage_form::label(form);
}

FormEntry FormEntry::copyWith(std::optional<bool> newActive,
                              std::optional<std::optional<QString>> newName) const {
    FormEntry copy = *this;
    if (newActive)
        copy.active = *newActive;
    // An outer none keeps the name, while an outer value holding none clears it, which brings the
    // built-in label back.
    if (newName)
        copy.name = *newName;
    return copy;
}

const FormCatalogue& FormCatalogue::builtIn() {
    static const FormCatalogue catalogue = [] {
        QList<FormEntry> entries;
        for (DosageForm form : dosage_form::values()) {
            const bool hidden = form == DosageForm::suppository || form == DosageForm::sachet ||
                                form == DosageForm::patch || form == DosageForm::device;
            entries.append(FormEntry{form, std::nullopt, !hidden});
        }
        return FormCatalogue(std::move(entries));
    }();
    return catalogue;
}

FormEntry FormCatalogue::entryOf(DosageForm form) const {
    for (const auto& entry : m_entries) {
        if (entry.form == form)
            return entry;
    }
    return FormEntry{form, std::nullopt, true};
}

QList<DosageForm> FormCatalogue::offered() const {
    QList<DosageForm> forms;
    for (const auto& entry : m_entries) {
        if (entry.active)
            forms.append(entry.form);
    }
    return forms;
}

}  // namespace velora
