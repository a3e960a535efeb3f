#pragma once

#include <QString>

#include <optional>

namespace velora {

// One row of a product list as the reader gave it: every cell untrimmed, none
// when the sheet has no such column or leaves the cell out. The fields follow
// the columns of the list, each named in its comment by its header.
struct ImportRow {
    int rowNumber = 0;                   // the sheet's row, counted from the header as 1
    std::optional<QString> tradeName{};  // "الاسم التجاري" (the one required column)
    std::optional<QString> barcodes{};   // "الباركود": one or more, white space between
    std::optional<QString> scientificName{};  // "الاسم العلمي"
    std::optional<QString> strength{};        // "التركيز"
    std::optional<QString> dosageForm{};  // "الشكل الدوائي": a code, a built-in name or a word
    std::optional<QString> category{};         // "التصنيف"
    std::optional<QString> manufacturer{};     // "الشركة المصنعة"
    std::optional<QString> salePrice{};        // "سعر البيع": of the box, in dinars
    std::optional<QString> shortageLevel{};    // "حد التنبيه للنقص"
    std::optional<QString> expiryAlertDays{};  // "تنبيه الصلاحية (أيام)"
    std::optional<QString> storage{};          // "ظرف الحفظ"
    std::optional<QString> prescription{};     // "وصفة طبية": yes or no
    std::optional<QString> controlled{};       // "مادة مراقبة": yes or no
    std::optional<QString> notes{};            // "ملاحظات"
    std::optional<QString> otherNames{};       // "أسماء أخرى": search aliases
    std::optional<QString> purchasePrice{};    // "سعر الشراء"
    std::optional<QString> stripsPerBox{};     // "أشرطة في العلبة"

    // All seventeen cells none or empty after trimming white space.
    bool isBlank() const;

    friend bool operator==(const ImportRow&, const ImportRow&) = default;
};

}  // namespace velora
