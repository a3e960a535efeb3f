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

}  // namespace dosage_form

}  // namespace velora
