/*
 * Holds the input of a three-tab product form and derives all that the form shows from it. The
 * functions in product_form_view are pure: they turn sources (what providers and reads supplied)
 * and input (what was typed or picked) into comparable values, errors, a draft to save and a full
 * view. ProductFormViewHolder owns both halves; a setter or finished read alters them and calls
 * refresh, which rebuilds the view. The orig snapshot has to exist before loadStored patches it,
 * since changed compares against it. Writes need an open posting gate and keep the form in its
 * saving state until they end.
 */
#include "features/products/application/product_form_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/gs1.h"
#include "domain/catalogue/strength.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

using F = ProductFormField;

// One row per form value. key is the name shared by the values, orig and error maps, tab is the
// zero-based tab whose marks it feeds, and review is the label in the list of changes.
struct ProductFormViewKey {
    const char* key;
    int tab;
    const char16_t* review;
};
// The registry, in the order values are collected and reviewed.
constexpr ProductFormViewKey kProductFormViewKeys[] = {
    {"price", 0, u"سعر البيع"},        {"cost", 0, u"سعر الشراء"},
    {"name", 0, u"الاسم التجاري"},     {"strength", 0, u"التركيز"},
    {"form", 0, u"الشكل الدوائي"},     {"barcodes", 1, u"الباركود"},
    {"category", 1, u"التصنيف"},       {"generic", 1, u"الاسم العلمي"},
    {"maker", 1, u"الشركة"},           {"aliases", 1, u"أسماء أخرى"},
    {"minQty", 2, u"الحد الأدنى"},     {"expiry", 2, u"التنبيه قبل الانتهاء"},
    {"strips", 0, u"أشرطة في العلبة"}, {"pills", 0, u"حبات في العلبة"},
    {"stripPrice", 0, u"سعر الشريط"},  {"piecePrice", 0, u"سعر الحبة"},
    {"rx", 2, u"يحتاج وصفة"},          {"ctrl", 2, u"مادة مراقَبة"},
    {"storage", 2, u"ظروف الحفظ"},     {"note", 2, u"ملاحظات"},
};
// Indexed by tab number without a range check, so it needs an entry for each of the kTabs tabs.
const char16_t* const kProductFormViewTabNames[] = {u"الأساسي", u"التعريف", u"المزيد"};

// A category counts as supplies by this exact name, not by an id. Renaming the category switches
// off the special handling in isSupply.
const QString kProductFormViewSupplies = QStringLiteral("مستلزمات طبية");

// Rounds up twice, first to a whole amount per strip and then to a multiple of 250: 10000 over 3
// strips is 3334, which becomes 3500. strips must be at least 1.
std::int64_t productFormRoundUp250(std::int64_t amount, std::int64_t strips) {
    const std::int64_t perStrip = (amount + strips - 1) / strips;
    return (perStrip + 249) / 250 * 250;
}

// The fallback covers empty and unreadable text alike. Draft and values must pass the same
// fallback for a field, or a change would be judged on another number than the one saved.
std::int64_t productFormDecimalOr(const QString& text, std::int64_t fallback) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

// Unreadable or empty text counts as 0, which errors reports as a missing price and margin treats
// as unknown.
std::int64_t productFormMoney(const QString& text) {
    return tryParseDigits(text).value_or(0);
}
// Gives none instead of 0 for an empty field, so that "no price of its own" stays distinct from an
// amount.
std::optional<std::int64_t> productFormOptionalMoney(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return tryParseDigits(text);
}
// Never returns less than 1, which lets callers divide by the result.
std::int64_t productFormCount(const QString& text) {
    const auto v = tryParseDigits(text);
    return v && *v >= 1 ? *v : 1;
}

// What the form works out from the sources and the input, shared by the view,
// the errors and the draft.
struct ProductFormFacts {
    // Held by reference, so an instance must not outlive the sources and input it was made from.
    // Nothing is cached: each method computes its answer again.
    const ProductFormSources& s;
    const ProductFormInput& in;

    std::int64_t price() const { return productFormMoney(in.text(F::price)); }
    std::int64_t cost() const { return productFormMoney(in.text(F::cost)); }

    // The pills field holds the count for the whole box: 30 with 3 strips gives 10. A 1 with 3
    // strips would divide to 0 and is raised to 1, while 31 is cut to 10 and left to piecesProblem
    // to report.
    std::int64_t piecesPerStripOf(std::int64_t strips) const {
        const auto v = tryParseDigits(in.text(F::pills));
        const std::int64_t pieces = v && *v >= 1 ? *v : 1;
        if (strips == 1)
            return pieces;
        return std::max<std::int64_t>(1, pieces / strips);
    }
    // Also false while the categories are not loaded, because the id then finds no name.
    bool isSupply() const {
        if (!in.categoryId)
            return false;
        for (const auto& c : s.categories) {
            if (c.id == *in.categoryId)
                return c.name.trimmed() == kProductFormViewSupplies;
        }
        return false;
    }
    // Supplies are stored as a device whatever form was picked. The tablet default only lets the
    // pack be worked out before a choice is made; errors still asks for a form.
    DosageForm storedForm() const {
        if (isSupply())
            return DosageForm::device;
        return in.form.value_or(DosageForm::tablet);
    }
    PackConfig pack() const {
        const std::int64_t strips = productFormCount(in.text(F::strips));
        return PackConfig(storedForm(), strips, piecesPerStripOf(strips));
    }
    // Gives 0 when there is no price. A box of 3 strips at 10000 suggests 3500, whereas a pack
    // without a box level returns the price itself, unrounded.
    std::int64_t suggestedStrip(const PackConfig& p) const {
        const std::int64_t amount = price();
        if (amount < 1)
            return 0;
        return p.stripsPerBox() > 1 ? productFormRoundUp250(amount, p.stripsPerBox()) : amount;
    }
    // With fewer than 2 strips the price field already is the strip price, and leftover text in
    // the strip price field is ignored. Otherwise typed text wins over the suggestion.
    std::int64_t stripIqd(const PackConfig& p) const {
        if (p.stripsPerBox() < 2)
            return price();
        if (!in.text(F::stripPrice).trimmed().isEmpty())
            return productFormMoney(in.text(F::stripPrice));
        return suggestedStrip(p);
    }
    // Profit as a percentage of the selling price, to one decimal: price 3000 and cost 2000 give
    // 333 / 10 = 33.3. It is negative when the cost is higher than the price.
    std::optional<double> margin() const {
        const std::int64_t amount = price();
        const std::int64_t paid = cost();
        if (amount < 1 || paid < 1)
            return std::nullopt;
        return std::round(1000.0 * double(amount - paid) / double(amount)) / 10.0;
    }
    // A count of 1 is accepted with any number of strips, since it means the pack is not sold by
    // the piece. 30 with 4 strips is a problem, 30 with 3 is not.
    std::optional<QString> piecesProblem(const PackConfig& p) const {
        const std::int64_t strips = p.stripsPerBox();
        if (!p.sellsByStrip() || strips <= 1)
            return std::nullopt;
        const auto pieces = tryParseDigits(in.text(F::pills));
        if (pieces && *pieces > 1 && *pieces % strips != 0)
            return QStringLiteral("عدد الحبات في العلبة لا ينقسم على عدد الأشرطة (") +
                   QString::number(strips) + QStringLiteral(")");
        return std::nullopt;
    }
    // The typed text is checked first because pack() has already cut an uneven count: 31 in 3
    // strips reaches the draft as a valid 3 × 10. The draft must not call errors or this method,
    // or the two would recurse.
    std::optional<QString> packProblem() const {
        if (auto problem = piecesProblem(pack()))
            return problem;
        return product_form_view::draft(s, in).packProblem();
    }
    // An error shows only after its tab has been tried, so an untouched new form is not full of
    // complaints. The error still exists in the map and still blocks saving.
    std::optional<QString> visible(const std::map<QString, QString>& e, const char* key) const {
        const auto it = e.find(QString::fromLatin1(key));
        if (it == e.end() || !in.tried.contains(product_form_view::tabOf(it->first)))
            return std::nullopt;
        return it->second;
    }
    std::optional<QString> categoryName() const {
        if (!in.categoryId)
            return std::nullopt;
        for (const auto& c : s.categories) {
            if (c.id == *in.categoryId)
                return c.name;
        }
        return std::nullopt;
    }
    bool gateOpen() const { return s.posting.has_value(); }
    // Changing a pack touches both the product and its stock count, so both permissions are
    // required.
    bool mayCorrectPack() const { return s.canManage && s.canCount; }

    // Both sides go through keyOf, so the typed generic and the stored one are compared in the
    // same reduced form. An empty key, no match or a match without aliases falls back to the plain
    // hint.
    std::optional<QString> aliasHint() const {
        const QString plain = QStringLiteral("أسماء مختصرة يُبحث بها، تفصلها فاصلة — للبحث فقط");
        const QString key = GenericAliases::keyOf(in.text(F::generic));
        if (key.isEmpty())
            return plain;
        for (const auto& g : s.generics) {
            if (GenericAliases::keyOf(g.generic) == key) {
                if (g.aliases.isEmpty())
                    return plain;
                return QStringLiteral("يُعثر عليه أيضاً بأسماء «") + g.generic +
                       QStringLiteral("»: ") + joinIsolated(g.aliases) +
                       QStringLiteral(" — تُعدَّل من التصنيفات");
            }
        }
        return plain;
    }
};

// Returns empty text for a pack not offered by the box, and the caller then leaves the line out.
QString productFormPackLine(const PackConfig& p) {
    if (!p.offers(PackLevel::box))
        return {};
    if (p.sellsByStrip())
        return QStringLiteral("علبة: ") + QString::number(p.stripsPerBox()) + QLatin1Char(' ') +
               p.nameOf(PackLevel::strip) + QStringLiteral(" × ") +
               QString::number(p.piecesPerStrip()) + QLatin1Char(' ') + p.pieceName();
    return QStringLiteral("علبة: ") + QString::number(p.stripsPerBox() * p.piecesPerStrip()) +
           QLatin1Char(' ') + p.pieceName();
}

// Fills the pack section from one computed pack, so labels, chips, price fields and suggestions
// agree with each other and with what draft would save.
void productFormViewPack(const ProductFormFacts& f, const std::map<QString, QString>& e,
                         ProductFormView& v) {
    const PackConfig p = f.pack();
    const std::int64_t s = p.stripsPerBox();
    const std::int64_t pp = p.piecesPerStrip();
    const QString stripName = p.nameOf(PackLevel::strip);
    const QString pieceName = p.pieceName();
    const bool byStrip = p.sellsByStrip();
    // A form without strips uses a single field: the strips field becomes the count in the box and
    // the pills field is hidden.
    v.pillsShown = byStrip;
    v.stripsLabel = byStrip ? QStringLiteral("أشرطة في العلبة") : QStringLiteral("العدد في العلبة");
    v.stripsSuffix = byStrip ? QStringLiteral("شريط") : pieceName;
    v.pillsSuffix = pieceName;
    v.packReadOnly = f.s.packLocked;
    // Hints that explain how to fill the fields make no sense on read-only ones.
    if (f.s.packLocked) {
        v.stripsHint.reset();
        v.pillsHint.reset();
    } else if (byStrip) {
        v.stripsHint = QStringLiteral("يفتح البيع والشراء بالعلبة · 1 = بلا علبة");
        v.pillsHint = s > 1 ? QStringLiteral("كما على العلبة — تُقسم على الأشرطة · ") +
                                  QString::number(s) + QStringLiteral(" = لا تُباع بالحبة")
                            : QStringLiteral("كما على العلبة · 1 = لا تُباع بالحبة");
    } else {
        v.stripsHint = QStringLiteral("يُباع بالعلبة أو ب") + pieceName +
                       QStringLiteral(" واحدة · 1 = العلبة وحدة واحدة");
    }
    (void)e;
    // Goes straight to the facts instead of through visible, so a pack problem appears while
    // typing and does not wait for the tab to be tried.
    v.pillsError = f.packProblem();
    if (byStrip && s > 1)
        v.chips.append({QStringLiteral("علبة"), s, QStringLiteral("شريط")});
    // For 3 strips of 10 this adds 30 pieces beside the chip of 3 strips. Strips of one piece get
    // no second chip, as both numbers would be equal.
    if ((byStrip && pp > 1) || (!byStrip && s * pp > 1))
        v.chips.append({QStringLiteral("علبة"), s * pp, pieceName});
    v.levelPricesShown = s > 1 || pp > 1;
    // A strip price differs from the main price only when a box holds several strips, and a piece
    // price needs a strip that can be divided.
    v.stripPriceShown = s > 1;
    v.piecePriceShown = pp > 1;
    const std::int64_t price = f.price();
    v.stripPriceLabel = QStringLiteral("سعر ال") + stripName;
    // The same figure that stripIqd uses when the field is empty, so the placeholder shows what
    // would really be saved.
    const std::int64_t suggested = f.suggestedStrip(p);
    v.stripPricePlaceholder = price >= 1 ? Iqd::format(suggested) : QString();
    v.stripPriceHint = price < 1
                           ? QStringLiteral("فارغ = سعر العلبة ÷ عدد الأشرطة، مقرّبة لأعلى 250")
                           : QStringLiteral("فارغ = ") + Iqd::format(suggested) +
                                 QStringLiteral(" (") + Iqd::format(price) + QStringLiteral(" ÷ ") +
                                 QString::number(s) + QStringLiteral("، مقرّبة لأعلى 250)");
    v.piecePriceLabel = QStringLiteral("سعر ال") + pieceName;
    // Based on the strip price in effect, typed or suggested, so editing the strip price moves the
    // piece suggestion as well.
    const std::int64_t piece = suggestPiecePrice(f.s.pieceMarginPct, pp, f.stripIqd(p));
    v.piecePricePlaceholder = price >= 1 ? Iqd::format(piece) : QString();
    v.piecePriceHint = QStringLiteral("فارغ = المقترح بهامش ") +
                       QString::number(f.s.pieceMarginPct) +
                       QStringLiteral("% — ليس سعر الشريط ÷ العدد");
    if (f.s.packLocked) {
        v.packNote = ProductFormNote{
            QStringLiteral("العدد في العلبة والشريط ثابت بعد أول حركة مخزنية: المخزون يُعدّ بال") +
                pieceName +
                QStringLiteral(". إن كان خطأً أو غيّرت الشركة التعبئة، صحّحه — يُعاد حساب الرصيد "
                               "والكلفة معه."),
            false, f.mayCorrectPack() ? QStringLiteral("تصحيح التعبئة") : QString(),
            f.mayCorrectPack() && !f.s.saving};
    }
}

// Warns about products with close names, for a new product only. hiddenFor holds the name the list
// was dismissed for, so editing the name brings the list back.
void productFormViewSimilar(const ProductFormFacts& f, ProductFormView& v) {
    const QString& name = f.in.text(F::name);
    if (f.s.existing || name == f.in.hiddenFor)
        return;
    const CatalogueList items = similarProducts(f.s.catalogue, name);
    if (items.isEmpty())
        return;
    // A code that was typed but not yet added counts here too. With a code at hand the useful
    // action is to link it to the existing product, without one to open that product.
    const bool hasCodes = !product_form_view::effectiveBarcodes(f.in).isEmpty();
    v.similarHead = hasCodes ? QStringLiteral(
                                   "مواد موجودة بأسماء قريبة — إن كانت إحداها هي "
                                   "نفسها فاربط الباركود بها بدل إضافة مادة ثانية")
                             : QStringLiteral(
                                   "مواد موجودة بأسماء قريبة — إن كانت إحداها هي "
                                   "نفسها فافتحها بدل إضافة مادة ثانية");
    v.similarAction = hasCodes ? QStringLiteral("ربط الباركود") : QStringLiteral("فتح");
    v.similarEnabled = !f.s.saving;
    for (const auto& item : items) {
        QStringList facts;
        const QString strength = item.strength.value_or(QString()).trimmed();
        if (!strength.isEmpty())
            facts.append(strength);
        const QString line = productFormPackLine(item.pack());
        if (!line.isEmpty())
            facts.append(line);
        facts.append(QStringLiteral("المخزون ") + item.pack().formatStock(item.qtyOnHand));
        v.similar.append({item, facts.join(QStringLiteral(" · "))});
    }
}

// Chooses the footer button from three cases: reviewing an existing product, stepping through the
// first tabs of a new one, or saving on its last tab.
void productFormViewFooter(const ProductFormFacts& f, const std::map<QString, QString>& e,
                           const QStringList& keys, ProductFormView& v) {
    const bool isNew = !f.s.existing;
    v.backShown = isNew && f.in.tab > 0;
    v.backEnabled = v.backShown && !f.s.saving;
    if (!isNew) {
        v.primary = ProductFormView::Primary::review;
        if (!e.empty())
            v.primaryLabel = QStringLiteral("أكمل الحقول المطلوبة");
        else if (!keys.isEmpty())
            v.primaryLabel =
                QStringLiteral("حفظ (") + QString::number(keys.size()) + QStringLiteral(")");
        else
            v.primaryLabel = QStringLiteral("لا توجد تعديلات");
        // fieldsLoaded is part of the test because maker and category arrive by a later read;
        // saving before then would send them empty.
        v.primaryEnabled =
            e.empty() && !keys.isEmpty() && !f.s.saving && f.gateOpen() && f.s.fieldsLoaded;
    } else if (f.in.tab < 2) {
        v.primary = ProductFormView::Primary::next;
        v.primaryLabel = QStringLiteral("التالي: ") + product_form_view::tabName(f.in.tab + 1);
        // Enabled even when the tab has errors: next() refuses to move on and marks the tab as
        // tried, which makes the errors visible.
        v.primaryEnabled = true;
    } else {
        v.primary = ProductFormView::Primary::save;
        v.primaryLabel = f.s.saving ? QStringLiteral("جارٍ الحفظ…") : QStringLiteral("حفظ المادة");
        // Errors do not disable this button either, because finish() uses the press to show them
        // and jump to the first tab that has one.
        v.primaryEnabled = !f.s.saving && f.gateOpen();
    }
}

}  // namespace

namespace product_form_view {

// tab must be within 0 to 2; the array is read without a check.
QString tabName(int tab) {
    return QString::fromUtf16(kProductFormViewTabNames[tab]);
}

// An unknown key lands on tab 0, so an error under a name missing from the registry would mark the
// first tab.
int tabOf(const QString& key) {
    for (const ProductFormViewKey& k : kProductFormViewKeys) {
        if (key == QLatin1String(k.key))
            return k.tab;
    }
    return 0;
}

// Counts a typed code as if it had been added, so it is not lost on save. With A in the list,
// typing " B " gives A and B, while typing A again adds nothing.
QStringList effectiveBarcodes(const ProductFormInput& input) {
    QStringList out = input.barcodes;
    const QString typed = input.text(F::barcode).trimmed();
    if (!typed.isEmpty() && !out.contains(typed))
        out.append(typed);
    return out;
}

// Reduces the input to trimmed text and parsed numbers, so that spacing alone is not a change.
// Each key of the registry must be set here, because changed reads them without checking.
ProductFormValues values(const ProductFormInput& in) {
    ProductFormValues v;
    auto text = [&in](F f) { return QVariant(in.text(f).trimmed()); };
    v["price"] = QVariant::fromValue<qint64>(productFormMoney(in.text(F::price)));
    v["cost"] = QVariant::fromValue<qint64>(productFormMoney(in.text(F::cost)));
    v["name"] = text(F::name);
    v["strength"] = text(F::strength);
    v["form"] = in.form ? QVariant(dosage_form::wire(*in.form)) : QVariant();
    // One string in list order. loadStored has to write orig in the same form, or stored codes
    // would look edited.
    v["barcodes"] = effectiveBarcodes(in).join(QLatin1Char('\n'));
    v["category"] = in.categoryId ? QVariant(*in.categoryId) : QVariant();
    v["generic"] = text(F::generic);
    v["maker"] = text(F::maker);
    v["aliases"] = text(F::aliases);
    v["minQty"] = QVariant::fromValue<qint64>(productFormDecimalOr(in.text(F::minQty), 0));
    v["expiry"] = QVariant::fromValue<qint64>(productFormDecimalOr(in.text(F::expiry), 90));
    v["strips"] = QVariant::fromValue<qint64>(productFormCount(in.text(F::strips)));
    v["pills"] = QVariant::fromValue<qint64>(productFormCount(in.text(F::pills)));
    const auto strip = productFormOptionalMoney(in.text(F::stripPrice));
    // An invalid QVariant stands for "no price" and is shown as a dash; it compares unequal to a
    // stored amount.
    v["stripPrice"] = strip ? QVariant::fromValue<qint64>(*strip) : QVariant();
    const auto piece = productFormOptionalMoney(in.text(F::piecePrice));
    v["piecePrice"] = piece ? QVariant::fromValue<qint64>(*piece) : QVariant();
    v["rx"] = in.rx;
    v["ctrl"] = in.controlled;
    v["storage"] = storage_condition::wire(in.storage);
    v["note"] = text(F::note);
    return v;
}

// Lists the keys whose value differs from orig, in registry order, which is also the order of the
// review. A key absent from orig is compared with an invalid QVariant.
QStringList changed(const ProductFormSources& sources, const ProductFormInput& input) {
    const ProductFormValues now = values(input);
    QStringList keys;
    for (const ProductFormViewKey& k : kProductFormViewKeys) {
        const QString key = QString::fromLatin1(k.key);
        const auto a = now.find(key);
        const auto b = sources.orig.find(key);
        const QVariant before = b == sources.orig.end() ? QVariant() : b->second;
        // a is dereferenced unchecked: a registry row without a matching entry in values() would
        // be undefined behaviour here.
        if (a->second != before)
            keys.append(key);
    }
    return keys;
}

// Builds what is sent to the repository from the same facts the view uses. Hidden fields may still
// hold text, so the pack decides below which prices count.
ProductDraft draft(const ProductFormSources& sources, const ProductFormInput& in) {
    const ProductFormFacts f{sources, in};
    const PackConfig p = f.pack();
    ProductDraft d;
    d.name = in.text(F::name);
    d.dosageForm = f.storedForm();
    d.stripPriceIqd = f.stripIqd(p);
    d.genericName = in.text(F::generic);
    d.manufacturer = in.text(F::maker);
    d.strength = in.text(F::strength);
    d.categoryId = in.categoryId;
    d.barcodes = effectiveBarcodes(in);
    // The field is in strips and the draft in pieces: 5 with 10 pieces per strip becomes 50.
    // initialInput divides by the same number.
    d.lowStockUnits = productFormDecimalOr(in.text(F::minQty), 0) * p.piecesPerStrip();
    d.expiryAlertDays = int(productFormDecimalOr(in.text(F::expiry), 90));
    d.requiresPrescription = in.rx;
    d.isControlled = in.controlled;
    d.storage = in.storage;
    d.notes = in.text(F::note);
    d.stripsPerBox = p.stripsPerBox();
    d.piecesPerStrip = p.piecesPerStrip();
    // Without a box level the price field has already gone into stripPriceIqd, so no box price is
    // sent.
    d.boxPriceIqd = p.stripsPerBox() >= 2 ? std::optional(f.price()) : std::nullopt;
    // Text left in the piece price field is dropped once a strip holds a single piece.
    d.piecePriceIqd =
        p.piecesPerStrip() >= 2 ? productFormOptionalMoney(in.text(F::piecePrice)) : std::nullopt;
    d.searchAliases = in.text(F::aliases);
    d.referenceCostIqd = f.cost();
    if (sources.existing) {
        // What the person did not touch stays as stored.
        const QStringList keys = changed(sources, in);
        // The field shows whole strips, so 55 stored pieces at 10 per strip read as 5 and would go
        // back as 50. The flag marks the field as untouched.
        d.keep.lowStock = !keys.contains(QStringLiteral("minQty"));
        d.keep.referenceCost = !keys.contains(QStringLiteral("cost"));
        // Set only when no box price was stored: the price on the form was then derived from the
        // strip price and should not become a stored box price unasked.
        d.keep.boxPrice = !keys.contains(QStringLiteral("price")) && !sources.existing->boxPriceIqd;
    }
    return d;
}

// Collects every error regardless of the tab shown; visible and errorIn decide later where each
// one appears. Keys must come from the registry so that tabOf finds their tab.
std::map<QString, QString> errors(const ProductFormSources& sources, const ProductFormInput& in) {
    const ProductFormFacts f{sources, in};
    std::map<QString, QString> e;
    if (in.text(F::name).trimmed().isEmpty())
        e["name"] = QStringLiteral("الاسم مطلوب");
    // Catches an empty field, an unreadable one and a 0, since all three parse to 0.
    if (f.price() < 1)
        e["price"] = QStringLiteral("أدخل سعر البيع");
    // Supplies are exempt because their form is fixed by storedForm and the form row is hidden.
    if (!in.form && !f.isSupply())
        e["form"] = QStringLiteral("اختر الشكل الدوائي");
    if (auto problem = f.packProblem())
        e["pills"] = *problem;
    // A known owner outranks the format check, so the message names the product that holds the
    // code.
    if (sources.clash) {
        e["barcodes"] =
            QStringLiteral("هذا الباركود مسجّل على «") + sources.clash->name + QStringLiteral("»");
    } else {
        // A typed code that was never added is saved too: it must be
        // readable like every listed one.
        const QString typed = in.text(F::barcode).trimmed();
        if (!typed.isEmpty() && !in.barcodes.contains(typed)) {
            if (auto problem = barcodeLinkProblem(typed))
                e["barcodes"] = *problem;
        }
    }
    return e;
}

bool errorIn(const std::map<QString, QString>& e, int tab) {
    for (const auto& [key, _] : e) {
        if (tabOf(key) == tab)
            return true;
    }
    return false;
}

// Words one value for the review list, for both the old and the new side. The key selects the
// wording because a bare QVariant does not say whether a number is money.
QString shown(const ProductFormSources& sources, const QString& key, const QVariant& value) {
    if (!value.isValid())
        return QStringLiteral("—");
    if (key == QLatin1String("price") || key == QLatin1String("cost") ||
        key == QLatin1String("stripPrice") || key == QLatin1String("piecePrice")) {
        const qint64 v = value.toLongLong();
        // A price of 0 reads as a dash, the same as no price.
        return v == 0 ? QStringLiteral("—") : Iqd::format(v) + QStringLiteral(" د.ع");
    }
    if (key == QLatin1String("form"))
        return dosage_form::catalogue().entryOf(dosage_form::fromWire(value.toString())).label();
    if (key == QLatin1String("barcodes")) {
        const QString t = value.toString().trimmed();
        // Splitting empty text yields one empty entry, so an empty list needs its own case to be
        // counted as 0.
        return QString::number(t.isEmpty() ? 0 : t.split(QLatin1Char('\n')).size()) +
               QStringLiteral(" رمز");
    }
    if (key == QLatin1String("category")) {
        for (const auto& c : sources.categories) {
            if (c.id == value.toString())
                return c.name;
        }
        // Reached when the id is not among the loaded categories, which includes the time before
        // they arrive.
        return QStringLiteral("—");
    }
    if (key == QLatin1String("storage"))
        return storage_condition::label(storage_condition::fromWire(value.toString()));
    if (key == QLatin1String("rx") || key == QLatin1String("ctrl"))
        return value.toBool() ? QStringLiteral("نعم") : QStringLiteral("لا");
    const QString text = value.toString();
    return text.isEmpty() ? QStringLiteral("—") : text;
}

// Writes a stored product back into form text, the inverse of draft. The holder takes its orig
// snapshot from the result, so text that does not parse back to the stored value would distort
// later comparisons.
ProductFormInput initialInput(const std::optional<CatalogueItem>& existing,
                              const std::optional<QString>& initialBarcode) {
    ProductFormInput in;
    // Same defaults as the fallbacks in values and draft, so clearing one of these fields equals
    // leaving it at its default.
    in.text(F::minQty) = QStringLiteral("0");
    in.text(F::expiry) = QStringLiteral("90");
    if (existing) {
        const CatalogueItem& item = *existing;
        in.text(F::name) = item.name;
        in.text(F::generic) = item.genericName.value_or(QString());
        in.text(F::strength) = item.strength.value_or(QString());
        const PackConfig pack = item.pack();
        const std::int64_t s = pack.stripsPerBox();
        if (s < 2) {
            in.text(F::price) = Iqd::format(item.defaultPriceIqd);
        } else {
            // A missing box price is shown as the strip price times the strips: 3 strips at 500
            // give 1500. The keep.boxPrice flag in draft stops that derived figure from being
            // taken for an entered one.
            const std::int64_t a = item.boxPriceIqd.value_or(s * item.defaultPriceIqd);
            in.text(F::price) = Iqd::format(a);
            const std::int64_t suggested = a < 1 ? 0 : productFormRoundUp250(a, s);
            // The strip price is filled in only when it departs from the suggestion. For a box of
            // 3 at 10000, a stored 3500 leaves the field empty and follows later price edits,
            // while 3400 is written out.
            if (item.defaultPriceIqd != suggested)
                in.text(F::stripPrice) = Iqd::format(item.defaultPriceIqd);
        }
        in.text(F::minQty) = QString::number(item.lowStockUnits / pack.piecesPerStrip());
        if (s > 1)
            in.text(F::strips) = QString::number(s);
        // The field takes the box total, so 3 strips of 10 are written as 30 and piecesPerStripOf
        // divides them again.
        if (pack.piecesPerStrip() > 1)
            in.text(F::pills) = QString::number(s * pack.piecesPerStrip());
        if (item.piecePriceIqd)
            in.text(F::piecePrice) = Iqd::format(*item.piecePriceIqd);
        in.text(F::expiry) = QString::number(item.expiryAlertDays);
        in.form = item.dosageForm;
        in.rx = item.requiresPrescription;
        in.controlled = item.isControlled;
        in.storage = item.storage;
        in.text(F::note) = item.notes.value_or(QString());
        in.text(F::aliases) = item.searchAliases.value_or(QString());
        in.reached = 2;
        // A stored product has no steps to walk through: each tab is open and its errors show at
        // once.
        in.tried = {0, 1, 2};
        // Both flags stop setText from replacing the stored form and strength with guesses when
        // the name is edited.
        in.formPicked = true;
        in.strengthTouched = true;
    } else {
        // A code passed in for a new product goes directly into the list. It is not used when an
        // existing product is opened.
        const QString code = initialBarcode.value_or(QString()).trimmed();
        if (!code.isEmpty())
            in.barcodes.append(code);
    }
    if (in.text(F::strips).isEmpty())
        in.text(F::strips) = QStringLiteral("1");
    if (in.text(F::pills).isEmpty())
        in.text(F::pills) = QStringLiteral("1");
    return in;
}

// Builds the complete view from scratch without touching its inputs, so it can be called after any
// change. Errors and changed keys are computed once and shared by the tabs, fields, footer and
// review list.
ProductFormView of(const ProductFormSources& sources, const ProductFormInput& in) {
    const ProductFormFacts f{sources, in};
    const auto e = errors(sources, in);
    const QStringList keys = changed(sources, in);
    const bool isNew = !sources.existing;
    const PackConfig p = f.pack();
    const QString stripName = p.nameOf(PackLevel::strip);
    // Labels speak of a box price only if the largest level of the pack is named a box; otherwise
    // the price belongs to a smaller unit.
    const bool topIsBox = p.nameOf(p.levels().first()) == QStringLiteral("علبة");

    ProductFormView v;
    v.isNew = isNew;
    v.title = isNew ? QStringLiteral("مادة جديدة") : QStringLiteral("تعديل المادة");
    v.subtitle =
        isNew ? QStringLiteral("الكمية تدخل لاحقاً من قائمة الشراء") : sources.existing->name;
    for (int i = 0; i < kTabs; ++i) {
        ProductFormTabView t;
        t.label = tabName(i);
        // reached is the furthest tab so far. With reached at 1, tabs 0 and 1 open and tab 2 stays
        // locked.
        t.locked = i > in.reached;
        t.stepped = isNew;
        // A step counts as done only once it was passed and still has no error, so a later edit
        // can take the mark away.
        t.done = isNew && i < in.reached && !errorIn(e, i);
        t.error = in.tried.contains(i) && errorIn(e, i);
        bool tabChanged = false;
        for (const QString& k : keys)
            tabChanged = tabChanged || tabOf(k) == i;
        t.changed = !isNew && tabChanged;
        v.tabs.append(t);
    }
    v.tab = in.tab;
    for (int i = 0; i < kProductFormFieldCount; ++i)
        v.texts[i] = in.texts[i];

    // Tab 0.
    if (sources.error) {
        // A name clash turns the error into an offer to add the barcode to the existing product.
        // save() keeps the clash only when there is a barcode to add.
        if (sources.nameClash) {
            v.error = ProductFormNote{
                QStringLiteral("«") + isolate(sources.nameClash->name) +
                    QStringLiteral("» موجودة مسبقاً. إن كان هذا باركوداً جديداً "
                                   "لها، أضفه إليها بدل إنشاء مادة ثانية بالاسم "
                                   "نفسه."),
                true, QStringLiteral("أضف الباركود إليها"), !sources.saving && f.gateOpen()};
        } else {
            v.error = ProductFormNote{*sources.error, true, {}, false};
        }
    }
    v.priceLabel = topIsBox ? QStringLiteral("سعر بيع العلبة") : QStringLiteral("سعر البيع");
    const auto priceError = f.visible(e, "price");
    v.priceInvalid = priceError.has_value();
    // The line under the price has one place for three messages: a visible error wins, then cost
    // with margin, then the note that no cost is known.
    if (priceError) {
        v.priceLineIsError = true;
        v.priceLine = *priceError;
    } else if (f.cost() > 0) {
        v.priceLine = (isNew ? QStringLiteral("الكلفة ") : QStringLiteral("آخر كلفة ")) +
                      Iqd::format(f.cost());
        v.marginPct = f.margin();
    } else {
        v.priceLine = QStringLiteral("الكلفة تأتي مع أول قائمة شراء");
    }
    v.costLabel = topIsBox ? QStringLiteral("سعر شراء العلبة") : QStringLiteral("سعر الشراء");
    v.costHint = isNew ? QStringLiteral("يُحفظ كسعر مبدئي يُملأ به الرصيد الافتتاحي وقوائم الشراء")
                       : QStringLiteral("آخر كلفة معروفة — تتحدّث مع كل قائمة شراء");
    v.nameError = f.visible(e, "name");
    productFormViewSimilar(f, v);
    v.formRowShown = !f.isSupply();
    v.formValue =
        in.form ? std::optional(dosage_form::catalogue().entryOf(*in.form).label()) : std::nullopt;
    v.formError = f.visible(e, "form");
    // Before a form is chosen it is unknown whether strips exist, so the pack section waits for
    // it. Supplies need no choice.
    v.packShown = in.form.has_value() || f.isSupply();
    productFormViewPack(f, e, v);

    // Tab 1.
    v.barcodes = in.barcodes;
    v.barcodeInvalid = sources.clash.has_value() || sources.barcodeProblem.has_value() ||
                       f.visible(e, "barcodes").has_value();
    v.addBarcodeEnabled = !in.text(F::barcode).trimmed().isEmpty() && !sources.clash;
    // A failed attempt to add a code comes before the check of the code still being typed. That
    // second note is left out on a clash, which has a note of its own below.
    if (sources.barcodeProblem) {
        v.barcodeProblem = ProductFormNote{
            *sources.barcodeProblem + QStringLiteral(" — لم يُضف. أعد المسح أو اكتب الرقم المطبوع."),
            true,
            {},
            false};
    } else if (const auto problem = f.visible(e, "barcodes"); problem && !sources.clash) {
        v.barcodeProblem =
            ProductFormNote{*problem + QStringLiteral(" — لن يُحفظ هذا الرمز."), true, {}, false};
    }
    if (sources.clash) {
        bool owned = false;
        // The owner may not be in the loaded catalogue. The open action is offered only if it is,
        // because clashOwner searches the same list.
        for (const auto& item : sources.catalogue)
            owned = owned || item.id == sources.clash->productId;
        v.clashNote = ProductFormNote{
            QStringLiteral("هذا الباركود مسجّل على «") + sources.clash->name + QStringLiteral("»."),
            true, owned ? QStringLiteral("فتح المادة") : QString(), owned};
    }
    v.categoryValue = f.categoryName();
    v.aliasHint = f.aliasHint();

    // Tab 2.
    v.minQtySuffix = stripName;
    const std::int64_t q = sources.existing ? sources.existing->qtyOnHand : 0;
    const PackConfig itemPack =
        sources.existing ? sources.existing->pack() : PackConfig(DosageForm::tablet, 1, 1);
    // wholeStrips was settled when the holder was built, for stock that divides evenly: 50 pieces
    // at 10 per strip read as 5. Other stock goes through formatStock and carries no suffix.
    v.qtyText = sources.wholeStrips ? QString::number(q / itemPack.piecesPerStrip())
                                    : itemPack.formatStock(q);
    v.qtySuffix = sources.wholeStrips ? stripName : QString();
    v.rx = in.rx;
    v.controlled = in.controlled;
    v.storage = in.storage;

    productFormViewFooter(f, e, keys, v);
    v.saving = sources.saving;
    v.flash = sources.flash;

    const ProductFormValues now = values(in);
    // Walks the registry once more to pair each changed key with its label and its old and new
    // wording.
    for (const ProductFormViewKey& k : kProductFormViewKeys) {
        const QString key = QString::fromLatin1(k.key);
        if (!keys.contains(key))
            continue;
        const auto b = sources.orig.find(key);
        v.changes.append({QString::fromUtf16(k.review),
                          shown(sources, key, b == sources.orig.end() ? QVariant() : b->second),
                          shown(sources, key, now.at(key))});
    }
    v.priceChanged = keys.contains(QStringLiteral("price"));
    return v;
}

}  // namespace product_form_view

// ---- the holder -------------------------------------------------------------

ProductFormViewHolder::ProductFormViewHolder(ProviderContainer& container,
                                             std::optional<CatalogueItem> existing,
                                             const std::optional<QString>& initialBarcode,
                                             QObject* parent)
    : StateHolder<ProductFormView>(ProductFormView{}, parent), m_container(container) {
    m_repository = container.read(productEditorRepositoryProvider);
    m_input = product_form_view::initialInput(existing, initialBarcode);
    m_sources.existing = std::move(existing);
    // A new product has nothing to wait for, so its fields count as loaded from the start.
    m_sources.fieldsLoaded = !m_sources.existing;
    if (m_sources.existing) {
        const std::int64_t q = m_sources.existing->qtyOnHand;
        m_sources.wholeStrips = q % m_sources.existing->pack().piecesPerStrip() == 0;
    }
    // Taken before the stored codes, cost, maker and category arrive. loadStored adds each of them
    // to input and orig together, so filling them in is not seen as an edit.
    m_sources.orig = product_form_view::values(m_input);
    // The listeners fire at once and call refresh, which does nothing until m_ready is set. The
    // first view is therefore built a single time, from complete sources.
    watchProviders();
    if (m_sources.existing)
        loadStored(m_sources.existing->id);
    m_ready = true;
    refresh();
}

// The one place where the state is replaced. Methods change m_input or m_sources first and call
// this afterwards.
void ProductFormViewHolder::refresh() {
    if (m_ready)
        setState(product_form_view::of(m_sources, m_input));
}

void ProductFormViewHolder::watchProviders() {
    m_container.listen(categoriesProvider, this,
                       [this](const AsyncValue<QList<CategorySummary>>& v) {
                           m_sources.categories = v.valueOr(QList<CategorySummary>{});
                           refresh();
                       },
                       {.fireImmediately = true});
    m_container.listen(genericAliasesProvider, this,
                       [this](const AsyncValue<QList<GenericAliases>>& v) {
                           m_sources.generics = v.valueOr(QList<GenericAliases>{});
                           refresh();
                       },
                       {.fireImmediately = true});
    m_container.listen(postingGateProvider, this,
                       [this](const PostingGate& gate) {
                           // Cleared first, so that a gate which closes again leaves no old
                           // context behind; save and adopt refuse to run without one.
                           m_sources.posting.reset();
                           if (const auto* c = std::get_if<PostingContext>(&gate))
                               m_sources.posting = *c;
                           refresh();
                       },
                       {.fireImmediately = true});
    m_container.listen(pieceMarginPctProvider, this,
                       [this](int margin) {
                           m_sources.pieceMarginPct = margin;
                           refresh();
                       },
                       {.fireImmediately = true});
    m_container.listen(canProvider(Permission::manageProducts), this,
                       [this](bool v) {
                           m_sources.canManage = v;
                           refresh();
                       },
                       {.fireImmediately = true});
    m_container.listen(canProvider(Permission::countStock), this,
                       [this](bool v) {
                           m_sources.canCount = v;
                           refresh();
                       },
                       {.fireImmediately = true});
    m_container.listen(catalogueProvider, this,
                       [this](const AsyncValue<CatalogueList>& v) {
                           // Keeps the previous catalogue when an update carries no value, so the
                           // list of similar names does not vanish during a reload.
                           if (const auto* list = v.valueOrNull())
                               m_sources.catalogue = *list;
                           refresh();
                       },
                       {.fireImmediately = true});
}

// The stored codes, the last known cost (when none is typed yet), whether the
// pack is fixed by stock history, and the stored maker and category, so that
// saving never clears them unseen.
void ProductFormViewHolder::loadStored(const QString& id) {
    using Self = QPointer<ProductFormViewHolder>;
    using Repo = std::shared_ptr<ProductEditorRepository>;
    // The coroutine lambdas capture nothing and take a QPointer, the repository and the id as
    // parameters, which live in the coroutine frame. The holder may be destroyed during the await,
    // so self is tested before use.
    auto codes = [](Self self, Repo repo, QString id) -> QCoro::Task<> {
        auto read = repo->barcodesFor(id);
        const auto stored = co_await std::move(read);
        if (!self)
            co_return;
        for (const auto& c : stored)
            self->m_input.barcodes.append(c.barcode);
        // Built by the same function and separator as values(), so freshly read codes compare as
        // unchanged.
        self->m_sources.orig[QStringLiteral("barcodes")] =
            product_form_view::effectiveBarcodes(self->m_input).join(QLatin1Char('\n'));
        self->refresh();
    };
    runUnawaited(codes(Self(this), m_repository, id));

    // Shared with the listener so that the cost is filled in at most once; later provider updates
    // must not overwrite what is in the field.
    auto applied = std::make_shared<bool>(false);
    m_container.listen(lastPurchaseCostProvider(id), this,
                       [this, applied](const AsyncValue<std::optional<UnitCost>>& value) {
                           const auto* cost = value.valueOrNull();
                           if (*applied || value.isLoading() || !cost)
                               return;
                           *applied = true;
                           // applied is already true here, so a cost typed before the answer
                           // arrives wins for good.
                           if (!*cost || !m_input.text(F::cost).trimmed().isEmpty())
                               return;
                           const PackConfig pack = m_sources.existing->pack();
                           // The number of pieces the cost field stands for: 3 strips of 10 give
                           // 30 for a box, and without a box level it is the pieces of one strip.
                           const std::int64_t f = pack.stripsPerBox() >= 2
                                                      ? pack.stripsPerBox() * pack.piecesPerStrip()
                                                      : pack.piecesPerStrip();
                           m_input.text(F::cost) = Iqd::format((*cost)->scaledTo(f));
                           // Parsed back from the formatted text instead of taken from the cost,
                           // so orig holds exactly what values() will read from the field.
                           m_sources.orig[QStringLiteral("cost")] =
                               QVariant::fromValue<qint64>(productFormMoney(m_input.text(F::cost)));
                           refresh();
                       },
                       {.fireImmediately = true});

    auto lock = [](Self self, Repo repo, QString id) -> QCoro::Task<> {
        auto read = repo->hasStockHistory(id);
        const bool locked = co_await std::move(read);
        // The lock is only ever set, not cleared. Until the answer arrives the pack fields remain
        // editable.
        if (self && locked) {
            self->m_sources.packLocked = true;
            self->refresh();
        }
    };
    runUnawaited(lock(Self(this), m_repository, id));

    auto fields = [](Self self, Repo repo, QString id) -> QCoro::Task<> {
        auto read = repo->editorFields(id);
        const auto stored = co_await std::move(read);
        if (!self)
            co_return;
        if (stored) {
            QString& maker = self->m_input.text(F::maker);
            if (maker.isEmpty())
                maker = stored->manufacturer.value_or(QString());
            self->m_input.categoryId = stored->categoryId;
            self->m_sources.orig[QStringLiteral("maker")] = maker.trimmed();
            self->m_sources.orig[QStringLiteral("category")] =
                stored->categoryId ? QVariant(*stored->categoryId) : QVariant();
        }
        // Set even if no stored fields were found, as otherwise saving an existing product would
        // stay disabled.
        self->m_sources.fieldsLoaded = true;
        self->refresh();
    };
    runUnawaited(fields(Self(this), m_repository, id));
}

void ProductFormViewHolder::setText(ProductFormField field, const QString& text) {
    QString& held = m_input.text(field);
    // Identical text returns early, so a field echoing its own value starts no new lookup or
    // rebuild.
    if (held == text)
        return;
    held = text;
    // From now on the name no longer supplies a strength, even if the field is emptied again.
    if (field == F::strength) {
        m_input.strengthTouched = true;
    } else if (field == F::name) {
        // Guesses follow the name until the person picks a form. A name that gives no guess leaves
        // the earlier one in place.
        if (!m_input.formPicked) {
            if (auto guess = dosage_form::fromProductName(text))
                m_input.form = guess;
        }
        if (!m_input.strengthTouched) {
            if (auto guess = strengthFromProductName(text))
                m_input.text(F::strength) = *guess;
        }
    } else if (field == F::barcode) {
        checkBarcode();
    }
    refresh();
}

// Looks up who owns the code now in the field. The earlier problem is cleared at once, but an
// earlier clash stays until the new answer arrives.
void ProductFormViewHolder::checkBarcode() {
    m_sources.barcodeProblem.reset();
    // Numbers the lookups. If number 4 answers after number 5 has started, the test below drops
    // it, so a slow reply cannot mark a code that is no longer in the field.
    const int ticket = ++m_lookup;
    auto task = [](QPointer<ProductFormViewHolder> self,
                   std::shared_ptr<ProductEditorRepository> repo, QString code,
                   int ticket) -> QCoro::Task<> {
        auto read = repo->ownerOf(code);
        const auto owner = co_await std::move(read);
        // Only the lookup of the text now in the input counts.
        if (!self || ticket != self->m_lookup)
            co_return;
        const auto& existing = self->m_sources.existing;
        // A code that belongs to the product being edited is not a clash.
        if (owner && !(existing && owner->productId == existing->id))
            self->m_sources.clash = owner;
        else
            self->m_sources.clash.reset();
        self->refresh();
    };
    runUnawaited(task(QPointer<ProductFormViewHolder>(this), m_repository, m_input.text(F::barcode),
                      ticket));
}

void ProductFormViewHolder::pickForm(const QString& wire) {
    const DosageForm form = dosage_form::fromWire(wire);
    m_input.form = form;
    m_input.formPicked = true;
    // The pills field is hidden for such a form, but its number would still enter the pack: 30
    // left behind with a count of 3 would give 10 pieces per strip.
    if (!PackConfig(form, 1, 1).sellsByStrip())
        m_input.text(F::pills) = QStringLiteral("1");
    refresh();
}

void ProductFormViewHolder::pickCategory(const QString& id) {
    // Picking the selected category again clears it.
    if (m_input.categoryId == id)
        m_input.categoryId.reset();
    else
        m_input.categoryId = id;
    refresh();
}

void ProductFormViewHolder::setRx(bool on) {
    m_input.rx = on;
    refresh();
}

void ProductFormViewHolder::setControlled(bool on) {
    m_input.controlled = on;
    refresh();
}

void ProductFormViewHolder::setStorage(StorageCondition storage) {
    m_input.storage = storage;
    refresh();
}

void ProductFormViewHolder::hideSimilar() {
    // Remembers the name instead of setting a flag, so the dismissal ends as soon as the name
    // differs.
    m_input.hiddenFor = m_input.text(F::name);
    refresh();
}

void ProductFormViewHolder::addBarcode() {
    const QString code = m_input.text(F::barcode).trimmed();
    if (code.isEmpty() || m_sources.clash || m_input.barcodes.contains(code))
        return;
    // An unusable code stays in the field for correction and is not added.
    if (auto problem = barcodeLinkProblem(code)) {
        m_sources.barcodeProblem = problem;
        refresh();
        return;
    }
    m_input.barcodes.append(code);
    m_input.text(F::barcode).clear();
    // Run after the field is cleared: it raises the lookup number, so a pending answer for the
    // code just added is dropped, and it clears an old problem note.
    checkBarcode();
    refresh();
}

void ProductFormViewHolder::removeBarcode(const QString& code) {
    m_input.barcodes.removeAll(code);
    refresh();
}

// Gives none when the owner is missing from the loaded catalogue, in line with the open action
// that the view then withholds.
std::optional<CatalogueItem> ProductFormViewHolder::clashOwner() const {
    if (!m_sources.clash)
        return std::nullopt;
    for (const auto& item : m_sources.catalogue) {
        if (item.id == m_sources.clash->productId)
            return item;
    }
    return std::nullopt;
}

void ProductFormViewHolder::selectTab(int tab) {
    // Tabs beyond the furthest one reached are ignored; only next() extends that limit, by one
    // step at a time.
    if (tab <= m_input.reached) {
        m_input.tab = tab;
        refresh();
    }
}

void ProductFormViewHolder::back() {
    if (m_sources.saving || m_input.tab == 0)
        return;
    m_input.tab -= 1;
    refresh();
}

void ProductFormViewHolder::next() {
    const auto e = product_form_view::errors(m_sources, m_input);
    // Only errors of the current tab hold the step back; those of later tabs wait for their turn.
    // Marking the tab as tried is what makes them visible.
    if (product_form_view::errorIn(e, m_input.tab)) {
        m_input.tried.insert(m_input.tab);
    } else if (m_input.tab < product_form_view::kTabs - 1) {
        m_input.tab += 1;
        // Going back and forward again must not lower reached, or tabs already visited would lock.
        m_input.reached = std::max(m_input.reached, m_input.tab);
    }
    refresh();
}

void ProductFormViewHolder::finish() {
    const auto e = product_form_view::errors(m_sources, m_input);
    if (e.empty()) {
        save();
        return;
    }
    // Marks all tabs as tried so that no error stays hidden, then the loop opens the lowest tab
    // that has one.
    m_input.tried = {0, 1, 2};
    for (int i = 0; i < product_form_view::kTabs; ++i) {
        if (product_form_view::errorIn(e, i)) {
            m_input.tab = i;
            break;
        }
    }
    refresh();
}

// Waits 1100 ms so that the flash can be read before m_done is called. With this as the timer's
// context, Qt cancels the call if the holder is destroyed first.
void ProductFormViewHolder::closeAfterFlash(ProductFormResult result) {
    QPointer<ProductFormViewHolder> self(this);
    QTimer::singleShot(1100, this, [self, result] {
        if (self && self->m_done)
            self->m_done(result);
    });
}

// Writes the form as an update or a new product. It does not check for errors itself, so callers
// go through finish() or a button that is disabled while errors exist.
void ProductFormViewHolder::save() {
    if (m_sources.saving || !m_sources.posting)
        return;
    // Set before the task starts: it disables the buttons and stops a second save at the test
    // above.
    m_sources.saving = true;
    m_sources.error.reset();
    refresh();
    // The draft is a parameter built before the first await, so typing during the write cannot
    // change what is stored.
    auto task = [](QPointer<ProductFormViewHolder> self,
                   std::shared_ptr<ProductEditorRepository> repo, PostingContext context,
                   ProductDraft draft, std::optional<QString> existingId) -> QCoro::Task<> {
        std::optional<QString> id;
        std::optional<QString> failure;
        std::optional<ProductClash> clash;
        try {
            if (existingId) {
                auto write = repo->update(context, draft, *existingId);
                co_await std::move(write);
                id = existingId;
            } else {
                auto write = repo->create(context, draft);
                id = co_await std::move(write);
            }
        } catch (const ProductEditorFailure& f) {
            failure = f.message();
            clash = f.clash();
        } catch (const std::exception&) {
            // Anything else (the database) also leaves the form usable.
            failure = QStringLiteral("تعذّر حفظ المادة — لم يُحفظ شيء. حاول مرة أخرى.");
        }
        if (!self)
            co_return;
        ProductFormSources& s = self->m_sources;
        if (failure) {
            s.saving = false;
            s.error = failure;
            // Adopting needs at least one barcode. Without any, the clash is dropped and the
            // failure appears as a plain message with no action.
            s.nameClash = product_form_view::effectiveBarcodes(self->m_input).isEmpty()
                              ? std::nullopt
                              : clash;
            // The failure note belongs to the first tab, so the form returns there.
            self->m_input.tab = 0;
            self->refresh();
            co_return;
        }
        // saving stays true after a success, which keeps the form locked while the flash shows and
        // until m_done takes over.
        s.flash = existingId ? QStringLiteral("تم حفظ التعديلات") : QStringLiteral("تم حفظ المادة");
        self->refresh();
        // Both branches of the write set id, so it has a value here. The flag after the cost is
        // true only for a newly created product.
        self->closeAfterFlash({productFormMoney(self->m_input.text(F::cost)), !existingId, *id,
                               draft.name.trimmed()});
    };
    runUnawaited(task(QPointer<ProductFormViewHolder>(this), m_repository, *m_sources.posting,
                      product_form_view::draft(m_sources, m_input),
                      m_sources.existing ? std::optional(m_sources.existing->id) : std::nullopt));
}

void ProductFormViewHolder::adoptNameClash() {
    // A copy, so the references handed to adopt do not point into m_sources, whose nameClash is
    // cleared on a refusal.
    if (const auto target = m_sources.nameClash)
        adopt(target->id, target->name);
}

// Links the form's barcodes to an existing product instead of creating a new one; the other fields
// are not saved. It takes the same guards as save().
void ProductFormViewHolder::adopt(const QString& id, const QString& name) {
    if (m_sources.saving || !m_sources.posting)
        return;
    m_sources.saving = true;
    m_sources.error.reset();
    refresh();
    auto task = [](QPointer<ProductFormViewHolder> self,
                   std::shared_ptr<ProductEditorRepository> repo, PostingContext context,
                   QStringList codes, QString id, QString name) -> QCoro::Task<> {
        // Three ways to end: both empty means the codes were linked, refused names the code that
        // could not be, and failure carries the text of an exception.
        std::optional<BarcodeAdoptionRefused> refused;
        std::optional<QString> failure;
        try {
            auto write = repo->adoptBarcodes(context, codes, id);
            refused = co_await std::move(write);
        } catch (const ProductEditorFailure& f) {
            failure = f.message();
        } catch (const std::exception&) {
            failure = QStringLiteral("تعذّر ربط الباركود — لم يُحفظ شيء. حاول مرة أخرى.");
        }
        if (!self)
            co_return;
        ProductFormSources& s = self->m_sources;
        if (refused || failure) {
            s.saving = false;
            // Cleared so that the view shows the new error as plain text and does not offer the
            // same adoption again.
            s.nameClash.reset();
            if (failure) {
                s.error = failure;
            } else if (const auto* taken = std::get_if<BarcodeLinkTaken>(&refused->outcome)) {
                s.error = isolate(refused->code) + QStringLiteral(" مسجّل على «") +
                          isolate(taken->name) + QStringLiteral("» — لم يتم الربط");
            } else if (const auto* bad = std::get_if<BarcodeLinkInvalid>(&refused->outcome)) {
                s.error = isolate(refused->code) + QStringLiteral(": ") + bad->message +
                          QStringLiteral(" — لم يتم الربط");
            }
            self->m_input.tab = 0;
            self->refresh();
            co_return;
        }
        // Finishes at once without a flash. The result carries the adopted product's id and name,
        // and false because nothing was created.
        if (self->m_done)
            self->m_done({productFormMoney(self->m_input.text(F::cost)), false, id, name});
    };
    runUnawaited(task(QPointer<ProductFormViewHolder>(this), m_repository, *m_sources.posting,
                      product_form_view::effectiveBarcodes(m_input), id, name));
}

// Closes the form after a pack correction made elsewhere. Only valid for an existing product, as
// it reads its id and name unchecked.
void ProductFormViewHolder::packCorrected(const QString& message) {
    // No write runs here; the flag locks the form, whose pack numbers are now out of date, until
    // the flash ends.
    m_sources.saving = true;
    m_sources.flash = message;
    refresh();
    closeAfterFlash({productFormMoney(m_input.text(F::cost)), false, m_sources.existing->id,
                     m_sources.existing->name});
}

}  // namespace velora
