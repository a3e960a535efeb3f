#pragma once

#include "domain/catalogue/dosage_form.h"

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// One row of a pharmacy's dosage-form list.
struct FormEntry {
    DosageForm form = DosageForm::tablet;
    // The pharmacy's own name for the form.
    std::optional<QString> name;
    // Offered in pickers.
    bool active = true;

    // The name without surrounding blanks, or the built-in label when blank.
    QString label() const;
    FormEntry copyWith(std::optional<bool> newActive,
                       std::optional<std::optional<QString>> newName = std::nullopt) const;

    friend bool operator==(const FormEntry&, const FormEntry&) = default;
};

// Which forms the pharmacy offers, in which order, under which names. The
// list may miss forms.
class FormCatalogue {
public:
    explicit FormCatalogue(QList<FormEntry> entries) : m_entries(std::move(entries)) {}

    // One entry per form in enumeration order, without names; all active but
    // suppository, sachet, patch and device.
    static const FormCatalogue& builtIn();

    const QList<FormEntry>& entries() const { return m_entries; }
    // The first entry of the form; a form the list does not name is offered
    // under its built-in label.
    FormEntry entryOf(DosageForm form) const;
    // The forms of the active entries, in list order.
    QList<DosageForm> offered() const;

    friend bool operator==(const FormCatalogue&, const FormCatalogue&) = default;

private:
    QList<FormEntry> m_entries;
};

namespace dosage_form {

// The process-wide catalogue every label and picker reads; starts as the
// built-in one.
const FormCatalogue& catalogue();
// Installs a catalogue of `entries`, or the built-in one again when none or
// empty, and returns what it installed. Call on the UI thread.
const FormCatalogue& applyCatalogue(const std::optional<QList<FormEntry>>& entries);

}  // namespace dosage_form

// The forms a picker offers: the current catalogue's offered forms, plus
// `current` at the end when the pharmacy has hidden it.
QList<DosageForm> formsFor(std::optional<DosageForm> current);

}  // namespace velora
