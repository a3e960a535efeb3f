#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace velora {

// The 22 dosage forms, in the order of the built-in catalogue. Each is stored
// under a code equal to its name.
enum class DosageForm {
    tablet,
    capsule,
    bottle,
    ampule,
    vial,
    drop,
    ointment,
    cream,
    lotion,
    paste,
    gel,
    suppository,
    sachet,
    inhaler,
    spray,
    patch,
    solution,
    powder,
    lozenge,
    gummy,
    device,
    cosmetic,
};

class FormCatalogue;
struct FormEntry;

namespace dosage_form {

// Every form in enumeration order.
const QList<DosageForm>& values();
// The stored code ("tablet", …).
QString wire(DosageForm form);
// The built-in English label ("Syrup" for bottle).
QString label(DosageForm form);
// "DosageForm.tablet".
QString toString(DosageForm form);
// None reads as tablet; a code matching no form exactly (case counts) reads as
// device.
DosageForm fromWire(const std::optional<QString>& code);
// The form named by the last matching word of a Latin product name, or none.
std::optional<DosageForm> fromProductName(const QString& name);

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
