/*
 * Checks the rows of a product list in turn and makes each non-blank row a refusal, a new product
 * or an addition to an existing product. validateImportRows looks up the owners of the barcodes
 * and hands the row to one of three builders, which read the cells through the parsers and
 * matchers of catalogue_import. Errors refuse a row; warnings let it through with a default or
 * without the value. One ImportFileSeen is carried through the whole run, so a row's result can
 * depend on the rows before it.
 */
#include "domain/catalogue/catalogue_import/import_validation.h"

#include "domain/catalogue/catalogue_import/catalogue_import_p.h"
#include "domain/catalogue/strength.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"

#include <QHash>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <limits>

namespace velora {

namespace {

constexpr std::int64_t kImportSaleCeiling = 10'000'000;
constexpr std::int64_t kImportMaxStrips = 500;
constexpr std::int64_t kImportMaxExpiryDays = 3650;
// Also written out as ٩٠ in the warning of importNewProduct and set as the default in
// ImportedProduct, so the three have to change together.
constexpr std::int64_t kImportDefaultExpiryDays = 90;

QString importTrimmed(const std::optional<QString>& cell) {
    return cell ? cell->trimmed() : QString();
}

std::optional<QString> importTextOrNone(const std::optional<QString>& cell) {
    QString text = importTrimmed(cell);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Compares with ASCII digits because QChar::isDigit accepts those of other scripts too, for which
// the subtraction in importDigitsValue would give wrong values.
bool importIsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Group marks of the three scripts: ",", "،" and "٬".
bool importIsGroupMark(QChar c) {
    return c == u',' || c == u'\u060C' || c == u'\u066C';
}

// The value of a run of ASCII digits, held at the largest 64-bit value when
// it is longer: a price that large is refused by its ceiling, never wrapped.
std::int64_t importDigitsValue(QStringView digits) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (const QChar c : digits) {
        const int d = c.unicode() - u'0';
        // Tests before multiplying, since signed overflow is undefined. With d = 8 the bound is
        // (kMax - 8) / 10, and value * 10 + 8 fits exactly when value does not exceed it.
        if (value > (kMax - d) / 10)
            return kMax;
        value = value * 10 + d;
    }
    return value;
}

// Ignores Latin case and outer white space, so " YES " counts. Any other text and a missing cell
// mean no, without a warning.
bool importIsYes(const std::optional<QString>& cell) {
    static const QSet<QString> yes{QStringLiteral("نعم"), QStringLiteral("yes"),
                                   QStringLiteral("y"),   QStringLiteral("true"),
                                   QStringLiteral("1"),   QStringLiteral("صح")};
    return yes.contains(importTrimmed(cell).toLower());
}

// The letters-only spellings that name a form.
const QHash<QString, DosageForm>& importAbbreviations() {
    // Keys must consist of lower-case a to z alone, because _matchDosageForm strips everything
    // else before the lookup: "Syringe / Pen" arrives as "syringepen". A key with a space, digit
    // or dot would never be found.
    static const QHash<QString, DosageForm> table = [] {
        QHash<QString, DosageForm> t;
        const auto add = [&t](std::initializer_list<const char*> texts, DosageForm form) {
            for (const char* text : texts)
                t.insert(QString::fromLatin1(text), form);
        };
        add({"sup", "supp", "supps", "ovule", "ovules"}, DosageForm::suppository);
        add({"inh"}, DosageForm::inhaler);
        add({"sach", "sachets"}, DosageForm::sachet);
        add({"pwd", "pow", "powd"}, DosageForm::powder);
        add({"cr", "crm"}, DosageForm::cream);
        add({"gtt", "gtts"}, DosageForm::drop);
        add({"sus"}, DosageForm::bottle);
        add({"ampoules", "ampules", "injection", "injections", "inj"}, DosageForm::ampule);
        add({"infusion"}, DosageForm::vial);
        add({"patches", "plaster", "plasters", "plasterpatch"}, DosageForm::patch);
        add({"oil"}, DosageForm::solution);
        add({"gummies", "gummy", "chewable", "gummieschewable"}, DosageForm::tablet);
        add({"syringe", "syringes", "pen", "syringepen", "bandage", "gauze", "bandagegauze",
             "condom", "condoms", "toothbrush"},
            DosageForm::device);
        add({"shampoo", "wash", "soap", "toothpaste", "mouthwash", "serum"}, DosageForm::cosmetic);
        return t;
    }();
    return table;
}

QString importRepeatedBarcode(const QString& barcode, bool several) {
    if (several)
        return QStringLiteral("باركود") + QStringLiteral(" «") + barcode + QStringLiteral("»") +
               QStringLiteral(" مكرر داخل الملف");
    return QStringLiteral("باركود") + QStringLiteral(" مكرر داخل الملف");
}

// The file-wide sets of one validation.
struct ImportFileSeen {
    QSet<QString> names;     // folded trade names of new-product rows
    QSet<QString> barcodes;  // new barcodes
};

// Builds the result of a row whose barcodes have no owner. No check returns early, so a refused
// row lists its errors together and keeps its warnings. Its barcodes, and its name unless already
// active, enter seen even when another check refuses the row, so a later row repeating them is
// refused too.
ImportRowResult importNewProduct(const ImportRow& row, const QStringList& barcodes,
                                 const ImportActiveNames& activeNames, ImportFileSeen& seen) {
    using namespace catalogue_import;
    QStringList errors;
    QStringList warnings;

    const QString name = importTrimmed(row.tradeName);
    if (name.isEmpty()) {
        errors << QStringLiteral("الاسم التجاري مطلوب");
    } else {
        const QString folded = foldImportName(name);
        if (activeNames.contains(folded)) {
            errors << QStringLiteral("توجد مادة بهذا الاسم مسبقاً في الكتالوج");
        } else {
            // The size before and after the insert shows whether the name was already in the set.
            const auto before = seen.names.size();
            seen.names.insert(folded);
            if (seen.names.size() == before)
                errors << QStringLiteral("اسم مكرر داخل الملف");
        }
    }

    const bool several = barcodes.size() > 1;
    for (const QString& barcode : barcodes) {
        const auto before = seen.barcodes.size();
        seen.barcodes.insert(barcode);
        if (seen.barcodes.size() == before)
            errors << importRepeatedBarcode(barcode, several);
    }

    // A cell without a digit gives none, which becomes a price of 0 with no warning. Only a price
    // above the ceiling refuses the row; the ceiling itself passes.
    const std::optional<std::int64_t> price = _parseMoney(row.salePrice);
    if (price && *price > kImportSaleCeiling)
        errors << QStringLiteral("سعر البيع أكبر من الحد المعقول");

    const std::optional<std::int64_t> cost = _cost(row, price, warnings);

    // The form starts from the name, or as tablet when the name gives none, and a recognised cell
    // overrides it. An unrecognised cell keeps that start value and warns, adding "من الاسم" when
    // it came from the name.
    const std::optional<DosageForm> fromName = dosage_form::fromProductName(name);
    DosageForm form = fromName.value_or(DosageForm::tablet);
    const QString formCell = importTrimmed(row.dosageForm);
    if (!formCell.isEmpty()) {
        if (const std::optional<DosageForm> matched = _matchDosageForm(formCell)) {
            form = *matched;
        } else {
            warnings << QStringLiteral("الشكل الدوائي «") + formCell +
                            QStringLiteral("» غير معروف — استُعمل «") + dosage_form::label(form) +
                            QStringLiteral("»") +
                            (fromName ? QStringLiteral(" من الاسم") : QString());
        }
    }

    StorageCondition storage = StorageCondition::room;
    const QString storageCell = importTrimmed(row.storage);
    if (!storageCell.isEmpty()) {
        if (const std::optional<StorageCondition> matched = _matchStorage(storageCell)) {
            storage = *matched;
        } else {
            warnings << QStringLiteral("ظرف الحفظ «") + storageCell +
                            QStringLiteral("» غير معروف — استُعمل «حرارة الغرفة»");
        }
    }

    std::int64_t shortage = 0;
    // A blank cell keeps 0 silently; "-3" or "abc" also ends at 0 but warns.
    if (!importTrimmed(row.shortageLevel).isEmpty()) {
        const std::optional<std::int64_t> level = _parseInt(row.shortageLevel);
        if (!level || *level < 0)
            warnings << QStringLiteral("حد التنبيه للنقص غير صحيح — استُعمل صفر");
        else
            shortage = *level;
    }

    // The fallback has to agree with the tail, which tells the user that 1 was used.
    const std::int64_t strips = _strips(row, warnings, QStringLiteral("استُعمل 1")).value_or(1);

    std::int64_t expiry = kImportDefaultExpiryDays;
    if (!importTrimmed(row.expiryAlertDays).isEmpty()) {
        const std::optional<std::int64_t> days = _parseInt(row.expiryAlertDays);
        if (!days || *days < 1 || *days > kImportMaxExpiryDays)
            warnings << QStringLiteral("تنبيه الصلاحية غير صحيح — استُعمل ٩٠ يوماً");
        else
            expiry = *days;
    }

    ImportRowResult result;
    result.rowNumber = row.rowNumber;
    result.warnings = std::move(warnings);
    // A refused row leaves before the product is built, so product stays none and the name is kept
    // on the result itself.
    if (!errors.isEmpty()) {
        result.errors = std::move(errors);
        if (!name.isEmpty())
            result.name = name;
        return result;
    }
    ImportedProduct product;
    product.name = name;
    product.dosageForm = form;
    product.salePrice = price.value_or(0);
    product.barcodes = barcodes;
    product.scientificName = importTextOrNone(row.scientificName);
    product.strength = importTextOrNone(row.strength);
    if (!product.strength)
        product.strength = strengthFromProductName(name);
    product.category = importTextOrNone(row.category);
    product.manufacturer = importTextOrNone(row.manufacturer);
    product.shortageLevel = shortage;
    product.expiryAlertDays = expiry;
    product.storage = storage;
    product.prescription = importIsYes(row.prescription);
    product.controlled = importIsYes(row.controlled);
    product.notes = importTextOrNone(row.notes);
    product.otherNames = importTextOrNone(row.otherNames);
    product.cost = cost;
    product.stripsPerBox = strips;
    result.product = std::move(product);
    return result;
}

// Builds the result of a row with at least one owned barcode; owners must not be empty, as front()
// is read once no error is found. A single owner has to be active, and several owners refuse the
// row whether active or not, since the row could not be tied to one product.
ImportRowResult importBarcodeMatch(const ImportRow& row, const QStringList& barcodes,
                                   const QList<ImportOwner>& owners,
                                   const ImportBarcodeOwners& barcodeOwners, ImportFileSeen& seen) {
    using namespace catalogue_import;
    QStringList errors;
    if (owners.size() == 1 && !owners.front().active) {
        errors << QStringLiteral("الباركود مسجّل على «") + owners.front().name +
                      QStringLiteral("» وهي موقوفة — فعّلها من الكتالوج أولاً");
    } else if (owners.size() > 1) {
        QStringList names;
        names.reserve(owners.size());
        for (const ImportOwner& owner : owners)
            names << QStringLiteral("«") + owner.name + QStringLiteral("»");
        errors << QStringLiteral("الباركودات في هذا الصف مسجّلة على أكثر من مادة: ") +
                      joinIsolated(names);
    }

    // Counted as seen even on a refused row, so that a later row bringing
    // one of them again is refused too.
    QStringList fresh;
    // Owned barcodes stay out of seen, so two rows with the same owned barcode can both match its
    // product. With A owned and B not, a row "A B" records and offers only B.
    for (const QString& barcode : barcodes) {
        if (!barcodeOwners.contains(barcode))
            fresh << barcode;
    }
    for (const QString& barcode : fresh) {
        const auto before = seen.barcodes.size();
        seen.barcodes.insert(barcode);
        if (seen.barcodes.size() == before)
            errors << importRepeatedBarcode(barcode, fresh.size() > 1);
    }

    ImportRowResult result;
    result.rowNumber = row.rowNumber;
    const QString tradeName = importTrimmed(row.tradeName);
    if (!errors.isEmpty()) {
        result.errors = std::move(errors);
        if (!tradeName.isEmpty())
            result.name = tradeName;
        return result;
    }

    const ImportOwner& owner = owners.front();
    QStringList warnings;
    // The sale price serves only the comparison inside _cost; an addition has no field for it.
    const std::optional<std::int64_t> cost = _cost(row, _parseMoney(row.salePrice), warnings);
    const std::optional<std::int64_t> strips =
        _strips(row, warnings, QStringLiteral("تُركت التعبئة كما هي"));
    // A name that differs by more than case or outer white space warns but does not refuse: the
    // barcode decides the product. fresh is read here and moved out below, so this step has to
    // come first.
    if (!tradeName.isEmpty() && foldImportName(tradeName) != foldImportName(owner.name)) {
        warnings << QStringLiteral("الباركود مسجّل على «") + owner.name + QStringLiteral("» — ") +
                        (fresh.isEmpty() ? QStringLiteral("لا جديد")
                                         : QStringLiteral("يُضاف إليها")) +
                        QStringLiteral("، ولا يُغيَّر اسمها");
    }
    result.warnings = std::move(warnings);
    result.addition = BarcodeAddition{.productId = owner.productId,
                                      .name = owner.name,
                                      .newBarcodes = std::move(fresh),
                                      .offeredStrength = _offeredStrength(row, owner.name),
                                      .offeredForm = _offeredForm(row, owner.name),
                                      .cost = cost,
                                      .stripsPerBox = strips};
    return result;
}

// Builds the result of a row without barcodes whose trade name is in the name index. It adds no
// errors, so an unreadable price or pack costs only that value, and it does not use
// ImportFileSeen, so several rows may match the same product.
ImportRowResult importNameMatch(const ImportRow& row, const ImportOwner& owner) {
    using namespace catalogue_import;
    QStringList warnings;
    const std::optional<std::int64_t> cost = _cost(row, _parseMoney(row.salePrice), warnings);
    const std::optional<std::int64_t> strips =
        _strips(row, warnings, QStringLiteral("تُركت التعبئة كما هي"));
    ImportRowResult result;
    result.rowNumber = row.rowNumber;
    result.warnings = std::move(warnings);
    result.addition = BarcodeAddition{.productId = owner.productId,
                                      .name = owner.name,
                                      .newBarcodes = {},
                                      .offeredStrength = _offeredStrength(row, owner.name),
                                      .offeredForm = _offeredForm(row, owner.name),
                                      .cost = cost,
                                      .stripsPerBox = strips};
    return result;
}

}  // namespace

namespace catalogue_import {

QString _latinDigits(const QString& text) {
    return westernDigits(text);
}

// Strict reading of a whole number: group marks and white space are dropped, one sign may lead,
// and everything left has to be a digit. "1,200" gives 1200, while "12.5" and "10 x 3" give none.
std::optional<std::int64_t> _parseInt(const std::optional<QString>& text) {
    const QString trimmed = importTrimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    QString s;
    s.reserve(trimmed.size());
    for (const QChar c : _latinDigits(trimmed)) {
        if (!importIsGroupMark(c) && !c.isSpace())
            s.append(c);
    }
    const qsizetype start = !s.isEmpty() && (s[0] == u'+' || s[0] == u'-') ? 1 : 0;
    if (start == s.size())
        return std::nullopt;
    for (qsizetype i = start; i < s.size(); ++i) {
        if (!importIsDigit(s[i]))
            return std::nullopt;
    }
    bool ok = false;
    // A value beyond 64 bits fails here and gives none, unlike in _parseMoney, which holds it at
    // the largest value.
    const qlonglong value = s.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Lenient reading of a price: text before the first digit and after the number is ignored, so "IQD
// 1,250" gives 1250. No sign is read, so the result is never negative, and only a cell without a
// digit gives none.
std::optional<std::int64_t> _parseMoney(const std::optional<QString>& text) {
    QString s;
    {
        const QString digits = _latinDigits(importTrimmed(text));
        s.reserve(digits.size());
        for (const QChar c : digits) {
            if (importIsGroupMark(c) || c.isSpace())
                continue;
            s.append(c == u'\u066B' ? QChar(u'.') : c);
        }
    }
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && !importIsDigit(s[i]))
        ++i;
    if (i == n)
        return std::nullopt;

    // The run: digits, then any number of "." + digits groups.
    QList<QStringView> parts;
    // The parts are views into s, which therefore has to stay unchanged until they have been read.
    const QStringView view(s);
    qsizetype start = i;
    while (i < n && importIsDigit(s[i]))
        ++i;
    parts.append(view.sliced(start, i - start));
    // A dot belongs to the number only with a digit behind it, so "250.-" ends the run at 250.
    while (i + 1 < n && s[i] == u'.' && importIsDigit(s[i + 1])) {
        start = ++i;
        while (i < n && importIsDigit(s[i]))
            ++i;
        parts.append(view.sliced(start, i - start));
    }

    // Dots are thousands marks when the first part has one to three digits and each later part
    // exactly three: "1.250" gives 1250 and "1.250.000" gives 1250000. "12.75" and "1500.250" fail
    // the test and are read as fractions.
    bool thousands = parts.size() > 1 && parts.front().size() <= 3;
    for (qsizetype k = 1; thousands && k < parts.size(); ++k)
        thousands = parts[k].size() == 3;
    if (thousands) {
        QString joined;
        for (const QStringView part : parts)
            joined += part;
        return importDigitsValue(joined);
    }
    // Only the first two parts count (1.2.3 reads as 1.2); the fraction
    // rounds to the nearest dinar, a half away from zero.
    std::int64_t whole = importDigitsValue(parts.front());
    // The first fraction digit settles the rounding: "12.75" gives 13 and "12.49" gives 12. The
    // limit test keeps ++whole from overflowing a value that importDigitsValue has held at the
    // maximum.
    if (parts.size() > 1 && parts[1].front() >= u'5' &&
        whole < std::numeric_limits<std::int64_t>::max())
        ++whole;
    return whole;
}

// Returns a purchase price from 1 up to the ceiling. A blank cell gives none silently; 0, an
// unreadable cell or a larger price gives none with a warning. It adds no errors, so a bad
// purchase price alone does not refuse a row.
std::optional<std::int64_t> _cost(const ImportRow& row, std::optional<std::int64_t> salePrice,
                                  QStringList& warnings) {
    const QString cell = importTrimmed(row.purchasePrice);
    if (cell.isEmpty())
        return std::nullopt;
    const std::optional<std::int64_t> value = _parseMoney(cell);
    if (value && *value >= 1 && *value <= kImportSaleCeiling) {
        // A cost of 900 against a sale price of 750 warns and is still returned. A missing or zero
        // sale price skips the comparison.
        if (salePrice && *salePrice > 0 && *salePrice < *value)
            warnings << QStringLiteral("سعر الشراء أعلى من سعر البيع");
        return value;
    }
    warnings << QStringLiteral("سعر الشراء «") + cell + QStringLiteral("» غير صحيح — تُرك فارغاً");
    return std::nullopt;
}

// Accepts 1 to 500. The tail ends the warning with what the caller does on none, so each caller
// has to pass wording that fits: importNewProduct falls back to 1, the matched rows leave the pack
// as it is.
std::optional<std::int64_t> _strips(const ImportRow& row, QStringList& warnings,
                                    const QString& tail) {
    const QString cell = importTrimmed(row.stripsPerBox);
    if (cell.isEmpty())
        return std::nullopt;
    const std::optional<std::int64_t> value = _parseInt(cell);
    if (value && *value >= 1 && *value <= kImportMaxStrips)
        return value;
    warnings << QStringLiteral("أشرطة في العلبة «") + cell + QStringLiteral("» غير صحيح — ") + tail;
    return std::nullopt;
}

// Tries three readings, strictest first: the whole cell as a code or built-in name, then its
// letters in the abbreviation table, then the form search used on product names. None means that
// all three failed.
std::optional<DosageForm> _matchDosageForm(const std::optional<QString>& cell) {
    // The codes and built-in names, in the declared order, made once.
    static const QList<std::pair<QString, QString>> names = [] {
        QList<std::pair<QString, QString>> list;
        for (const DosageForm form : dosage_form::values())
            list.append({dosage_form::wire(form), dosage_form::label(form)});
        return list;
    }();
    const QString t = importTrimmed(cell);
    const QString l = t.toLower();
    // Codes are compared with the lowered cell and so have to be lower-case themselves. Index i
    // fits both lists because names was filled from values() in order.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].first == l || names[i].second == t)
            return dosage_form::values()[i];
    }
    // Keeping only a to z lets "Supp." and "SUPP" both look up "supp". A cell in Arabic script
    // leaves no letters and matches no entry.
    QString letters;
    letters.reserve(l.size());
    for (const QChar c : l) {
        if (c >= u'a' && c <= u'z')
            letters.append(c);
    }
    const auto& table = importAbbreviations();
    if (const auto it = table.constFind(letters); it != table.constEnd())
        return *it;
    return dosage_form::fromProductName(cell.value_or(QString()));
}

// Matches the whole cell against code or label, with no looser reading as for dosage forms; on
// none importNewProduct warns and keeps the room condition.
std::optional<StorageCondition> _matchStorage(const std::optional<QString>& cell) {
    static const QList<std::pair<QString, QString>> names = [] {
        QList<std::pair<QString, QString>> list;
        for (const StorageCondition condition : storage_condition::values())
            list.append({storage_condition::wire(condition), storage_condition::label(condition)});
        return list;
    }();
    const QString t = importTrimmed(cell);
    const QString l = t.toLower();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].first == l || names[i].second == t)
            return storage_condition::values()[i];
    }
    return std::nullopt;
}

// Without a strength cell, the strength is sought in the stored product name, not in the row's
// trade name, which may differ when a barcode made the match.
std::optional<QString> _offeredStrength(const ImportRow& row, const QString& productName) {
    if (std::optional<QString> strength = importTextOrNone(row.strength))
        return strength;
    return strengthFromProductName(productName);
}

// An unrecognised form cell falls through to the product name without a warning, unlike in
// importNewProduct.
std::optional<DosageForm> _offeredForm(const ImportRow& row, const QString& productName) {
    if (!importTrimmed(row.dosageForm).isEmpty()) {
        if (const std::optional<DosageForm> form = _matchDosageForm(row.dosageForm))
            return form;
    }
    return dosage_form::fromProductName(productName);
}

}  // namespace catalogue_import

// Lookups by name go through this fold, so the keys of the name index and of the active names have
// to be folded the same way. " ABC " and "abc" become equal; white space inside a name still
// counts.
QString foldImportName(const QString& name) {
    return name.trimmed().toLower();
}

// Splits on white space and keeps the first of equal barcodes, in order: "111 222 111" gives 111
// and 222. A barcode repeated within one cell is therefore not reported as a repeat in the file.
QStringList splitImportBarcodes(const std::optional<QString>& cell) {
    QStringList barcodes;
    if (!cell)
        return barcodes;
    const QString& text = *cell;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i > start) {
            QString barcode = text.sliced(start, i - start);
            if (!barcodes.contains(barcode))
                barcodes.append(std::move(barcode));
        }
    }
    return barcodes;
}

QList<ImportRowResult> validateImportRows(const QList<ImportRow>& rows,
                                          const ImportBarcodeOwners& barcodeOwners,
                                          const ImportNameIndex& nameIndex,
                                          const ImportActiveNames& activeNames) {
    QList<ImportRowResult> results;
    results.reserve(rows.size());
    ImportFileSeen seen;
    for (const ImportRow& row : rows) {
        if (row.isBlank())
            continue;
        const QStringList barcodes = splitImportBarcodes(row.barcodes);
        // Distinct owners by product, in the order first met.
        QList<ImportOwner> owners;
        for (const QString& barcode : barcodes) {
            const auto it = barcodeOwners.constFind(barcode);
            if (it == barcodeOwners.constEnd())
                continue;
            // Two barcodes of one product have to count as one owner, since importBarcodeMatch
            // refuses a row with several.
            const bool known = std::any_of(owners.cbegin(), owners.cend(), [&](const auto& o) {
                return o.productId == it->productId;
            });
            if (!known)
                owners.append(*it);
        }
        if (!owners.isEmpty()) {
            results.append(importBarcodeMatch(row, barcodes, owners, barcodeOwners, seen));
            continue;
        }
        // The name makes a match only for a row without barcodes. A row with unknown barcodes and
        // a known name goes on to importNewProduct, which refuses it if the name is among the
        // active ones.
        if (barcodes.isEmpty()) {
            const auto it = nameIndex.constFind(foldImportName(importTrimmed(row.tradeName)));
            if (it != nameIndex.constEnd()) {
                results.append(importNameMatch(row, *it));
                continue;
            }
        }
        results.append(importNewProduct(row, barcodes, activeNames, seen));
    }
    return results;
}

}  // namespace velora
