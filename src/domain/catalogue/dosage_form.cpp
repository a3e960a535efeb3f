/*
 * Translates dosage forms between enum values, stored codes, English labels and the words of a
 * Latin product name. One constant table backs the code, the label and the list of values, while a
 * separate hash of lower-case words serves the guess from a name. The table is fixed at compile
 * time; the hash and the list are built on first use and do not change afterwards, so references
 * to them stay good.
 */
#include "domain/catalogue/dosage_form.h"

#include <QHash>
#include <QRegularExpression>

#include <array>

namespace velora {

namespace {

struct FormInfo {
    DosageForm form;
    const char* wire;
    const char* label;
};

// Rows stand in the order of the DosageForm enumerators, because info() finds a row by position
// and never compares `form`. A row out of place would give a form another one's code and label,
// and the count 22 has to grow with the enum.
constexpr std::array<FormInfo, 22> kForms{{
    {DosageForm::tablet, "tablet", "Tablet"},
    {DosageForm::capsule, "capsule", "Capsule"},
    {DosageForm::bottle, "bottle", "Syrup"},
    {DosageForm::ampule, "ampule", "Ampule"},
    {DosageForm::vial, "vial", "Vial"},
    {DosageForm::drop, "drop", "Drops"},
    {DosageForm::ointment, "ointment", "Ointment"},
    {DosageForm::cream, "cream", "Cream"},
    {DosageForm::lotion, "lotion", "Lotion"},
    {DosageForm::paste, "paste", "Paste"},
    {DosageForm::gel, "gel", "Gel"},
    {DosageForm::suppository, "suppository", "Suppository"},
    {DosageForm::sachet, "sachet", "Sachet"},
    {DosageForm::inhaler, "inhaler", "Inhaler"},
    {DosageForm::spray, "spray", "Spray"},
    {DosageForm::patch, "patch", "Patch"},
    {DosageForm::solution, "solution", "Solution"},
    {DosageForm::powder, "powder", "Powder"},
    {DosageForm::lozenge, "lozenge", "Lozenges"},
    {DosageForm::gummy, "gummy", "Gummies"},
    {DosageForm::device, "device", "Device"},
    {DosageForm::cosmetic, "cosmetic", "Cosmetic"},
}};

const FormInfo& info(DosageForm form) {
    return kForms[static_cast<std::size_t>(form)];
}

// Keys are lower case and made of the letters a to z only, since fromProductName looks up nothing
// else. Some words lead to a form of another name: "syrup" gives bottle, "spray" gives inhaler and
// "sachet" gives powder.
const QHash<QString, DosageForm>& nameWords() {
    static const QHash<QString, DosageForm> words = [] {
        QHash<QString, DosageForm> w;
        const auto add = [&w](std::initializer_list<const char*> list, DosageForm form) {
            for (const char* word : list)
                w.insert(QString::fromLatin1(word), form);
        };
        add({"tab", "tabs", "tablet", "tablets"}, DosageForm::tablet);
        add({"cap", "caps", "capsule", "capsules"}, DosageForm::capsule);
        add({"syr", "syrup", "susp", "suspension"}, DosageForm::bottle);
        add({"amp", "ampule", "ampoule"}, DosageForm::ampule);
        add({"vial", "vials"}, DosageForm::vial);
        add({"drop", "drops"}, DosageForm::drop);
        add({"oint", "ointment"}, DosageForm::ointment);
        add({"cream"}, DosageForm::cream);
        add({"lotion"}, DosageForm::lotion);
        add({"gel"}, DosageForm::gel);
        add({"paste"}, DosageForm::paste);
        add({"spray", "inhaler"}, DosageForm::inhaler);
        add({"sol", "solution"}, DosageForm::solution);
        add({"powder", "sachet"}, DosageForm::powder);
        add({"loz", "lozenge", "lozenges"}, DosageForm::lozenge);
        add({"gummy", "gummies", "gummi"}, DosageForm::gummy);
        return w;
    }();
    return words;
}

}  // namespace

namespace dosage_form {

const QList<DosageForm>& values() {
    static const QList<DosageForm> list = [] {
        QList<DosageForm> l;
        for (const auto& f : kForms)
            l.append(f.form);
        return l;
    }();
    return list;
}

QString wire(DosageForm form) {
    return QString::fromLatin1(info(form).wire);
}

QString label(DosageForm form) {
    return QString::fromLatin1(info(form).label);
}

QString toString(DosageForm form) {
    return QStringLiteral("DosageForm.") + wire(form);
}

DosageForm fromWire(const std::optional<QString>& code) {
    if (!code)
        return DosageForm::tablet;
    for (const auto& f : kForms) {
        if (*code == QLatin1String(f.wire))
            return f.form;
    }
    return DosageForm::device;
}

std::optional<DosageForm> fromProductName(const QString& name) {
    // Anything outside a to z splits words, digits included, so "500mg" leaves "mg" and "20Tabs"
    // leaves "tabs".
    static const QRegularExpression separator(QStringLiteral("[^a-z]+"));
    std::optional<DosageForm> found;
    const auto& words = nameWords();
    for (const QString& word : name.toLower().split(separator, Qt::SkipEmptyParts)) {
        const auto it = words.constFind(word);
        // Later hits overwrite earlier ones: "Drop Cream 5g" splits into drop, cream and g, and
        // ends as cream.
        if (it != words.constEnd())
            found = *it;
    }
    return found;
}

}  // namespace dosage_form

}  // namespace velora
