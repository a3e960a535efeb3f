#pragma once

#include "core/providers/state_holder.h"
#include "core/session/session_providers.h"
#include "data/catalogue/category_repository.h"
#include "data/catalogue/product_editor_repository.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/generic_aliases.h"
#include "features/navigation/presentation/product_form_seam.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velora {

class ProviderContainer;

// The product form's text inputs, in one enum so that one setter serves them.
enum class ProductFormField {
    price,
    cost,
    name,
    strength,
    strips,
    pills,
    stripPrice,
    piecePrice,
    barcode,  // the code being typed or scanned, before it is added
    generic,
    maker,
    aliases,
    minQty,
    expiry,
    note,
};
inline constexpr int kProductFormFieldCount = int(ProductFormField::note) + 1;

// The values the form compares with what it opened with, by key ("price",
// "barcodes", "rx", ...), in the form the review sheet shows them from.
using ProductFormValues = std::map<QString, QVariant>;

// What the person has typed, picked and toggled, and where they are.
struct ProductFormInput {
    QString texts[kProductFormFieldCount];
    QStringList barcodes;  // added, the first is the product's main code
    std::optional<DosageForm> form;
    bool formPicked = false;       // picked, so the name no longer guesses it
    bool strengthTouched = false;  // typed, so the name no longer guesses it
    std::optional<QString> categoryId;
    bool rx = false;
    bool controlled = false;
    StorageCondition storage = StorageCondition::room;
    int tab = 0;
    int reached = 0;                             // a new product opens its tabs up to this one
    QSet<int> tried;                             // tabs whose errors show
    QString hiddenFor = QStringLiteral("\x01");  // the name the similar box was hidden for

    const QString& text(ProductFormField f) const { return texts[int(f)]; }
    QString& text(ProductFormField f) { return texts[int(f)]; }
    friend bool operator==(const ProductFormInput&, const ProductFormInput&) = default;
};

// What the providers hold, what was read for an existing product, and what
// the last lookup or write answered.
struct ProductFormSources {
    std::optional<CatalogueItem> existing;  // none: a new product
    QList<CategorySummary> categories;
    QList<GenericAliases> generics;
    std::optional<PostingContext> posting;  // none while the posting gate is shut
    int pieceMarginPct = 25;
    bool canManage = false;
    bool canCount = false;
    CatalogueList catalogue;

    ProductFormValues orig;     // the values the form opened with
    bool fieldsLoaded = false;  // the stored maker and category are in
    bool packLocked = false;    // the product has stock history
    bool wholeStrips = true;    // the stock on hand is whole strips

    bool saving = false;
    std::optional<QString> flash;  // the toast after a save
    std::optional<QString> error;  // the last refusal, shown on the first tab
    std::optional<ProductClash> nameClash;
    std::optional<BarcodeOwner> clash;      // the typed code belongs to another product
    std::optional<QString> barcodeProblem;  // the last code that could not be added
};

struct ProductFormTabView {
    QString label;
    bool locked = false;
    bool stepped = false;
    bool done = false;
    bool error = false;
    bool changed = false;
    friend bool operator==(const ProductFormTabView&, const ProductFormTabView&) = default;
};

// A note with an optional link; `actionEnabled` says whether the link acts.
struct ProductFormNote {
    QString text;
    bool warn = true;
    QString action;
    bool actionEnabled = false;
    friend bool operator==(const ProductFormNote&, const ProductFormNote&) = default;
};

struct ProductFormUnitChip {
    QString unit;
    std::int64_t count = 0;
    QString other;
    friend bool operator==(const ProductFormUnitChip&, const ProductFormUnitChip&) = default;
};

struct ProductFormSimilar {
    CatalogueItem item;
    QString facts;  // "500mg · علبة: 3 شريط × 10 حبة · المخزون 4 شريط"
    friend bool operator==(const ProductFormSimilar& a, const ProductFormSimilar& b) {
        return a.item.id == b.item.id && a.item.name == b.item.name && a.facts == b.facts;
    }
};

struct ProductFormChange {
    QString label;
    QString before;
    QString after;
    friend bool operator==(const ProductFormChange&, const ProductFormChange&) = default;
};

// What the product form shows. The form lays it out and nothing else.
struct ProductFormView {
    bool isNew = true;
    QString title;
    QString subtitle;
    QList<ProductFormTabView> tabs;
    int tab = 0;

    // The inputs' texts, as the holder keeps them (a guessed strength, a
    // loaded cost, a cleared barcode input land here).
    QString texts[kProductFormFieldCount];

    // Tab 0.
    std::optional<ProductFormNote> error;  // "productFormError"
    QString priceLabel;
    bool priceInvalid = false;
    QString priceLine;
    bool priceLineIsError = false;
    std::optional<double> marginPct;
    QString costLabel;
    QString costHint;
    std::optional<QString> nameError;
    QString similarHead;
    QString similarAction;
    bool similarEnabled = false;
    QList<ProductFormSimilar> similar;
    bool formRowShown = true;
    std::optional<QString> formValue;
    std::optional<QString> formError;
    bool packShown = false;
    bool pillsShown = true;
    QString stripsLabel;
    QString stripsSuffix;
    QString pillsSuffix;
    bool packReadOnly = false;
    std::optional<QString> stripsHint;
    std::optional<QString> pillsHint;
    std::optional<QString> pillsError;
    QList<ProductFormUnitChip> chips;
    bool levelPricesShown = false;
    bool stripPriceShown = false;
    bool piecePriceShown = false;
    QString stripPriceLabel;
    QString stripPricePlaceholder;
    QString stripPriceHint;
    QString piecePriceLabel;
    QString piecePricePlaceholder;
    QString piecePriceHint;
    std::optional<ProductFormNote> packNote;  // the pack is fixed by stock history

    // Tab 1.
    QStringList barcodes;
    bool barcodeInvalid = false;
    bool addBarcodeEnabled = false;
    std::optional<ProductFormNote> barcodeProblem;
    std::optional<ProductFormNote> clashNote;
    std::optional<QString> categoryValue;
    std::optional<QString> aliasHint;

    // Tab 2.
    QString minQtySuffix;
    QString qtyText;
    QString qtySuffix;
    bool rx = false;
    bool controlled = false;
    StorageCondition storage = StorageCondition::room;

    // The footer.
    enum class Primary { review, next, save };
    bool backShown = false;
    bool backEnabled = false;
    Primary primary = Primary::next;
    QString primaryLabel;
    bool primaryEnabled = false;

    bool saving = false;
    std::optional<QString> flash;

    // The review and leave sheets.
    QList<ProductFormChange> changes;
    bool priceChanged = false;

    friend bool operator==(const ProductFormView&, const ProductFormView&) = default;
};

namespace product_form_view {

inline constexpr int kTabs = 3;
QString tabName(int tab);
// The tab a value key ("price", "barcodes") is entered on.
int tabOf(const QString& key);

// The values of `input`, by key, as the review compares them.
ProductFormValues values(const ProductFormInput& input);
// The keys whose values differ from what the form opened with, in review order.
QStringList changed(const ProductFormSources& sources, const ProductFormInput& input);
// The added codes, then the typed one when it is not among them.
QStringList effectiveBarcodes(const ProductFormInput& input);
// The problems that keep the form from saving, by key.
std::map<QString, QString> errors(const ProductFormSources& sources, const ProductFormInput& input);
bool errorIn(const std::map<QString, QString>& errors, int tab);
// The product the save writes.
ProductDraft draft(const ProductFormSources& sources, const ProductFormInput& input);
// A value as the review sheet shows it ("12,000 د.ع", "نعم", "—").
QString shown(const ProductFormSources& sources, const QString& key, const QVariant& value);

// The input a form opens with: an existing product's stored values, or a new
// product's first code.
ProductFormInput initialInput(const std::optional<CatalogueItem>& existing,
                              const std::optional<QString>& initialBarcode);

// The view of `sources` and `input`.
ProductFormView of(const ProductFormSources& sources, const ProductFormInput& input);

}  // namespace product_form_view

// The product form's state: it listens to the providers, reads what is stored
// for an existing product, keeps what the person typed, and holds the form's
// lookups and writes. Confirmations and sheets stay with the form.
class ProductFormViewHolder : public StateHolder<ProductFormView> {
    Q_OBJECT
public:
    ProductFormViewHolder(ProviderContainer& container, std::optional<CatalogueItem> existing,
                          const std::optional<QString>& initialBarcode, QObject* parent = nullptr);

    const ProductFormSources& sources() const { return m_sources; }
    const ProductFormInput& input() const { return m_input; }
    // The route ends with this result: after a save, an adoption or a pack
    // correction.
    void setOnDone(std::function<void(ProductFormResult)> done) { m_done = std::move(done); }

    void setText(ProductFormField field, const QString& text);
    void pickForm(const QString& wire);
    // Picking the category already chosen clears it.
    void pickCategory(const QString& id);
    void setRx(bool on);
    void setControlled(bool on);
    void setStorage(StorageCondition storage);
    void hideSimilar();

    void addBarcode();
    void removeBarcode(const QString& code);

    void selectTab(int tab);
    void back();
    void next();
    // The last step's save: on to the first tab with a problem, or the save.
    void finish();
    void save();
    // All the form's codes go to an existing product in one transaction, or
    // none of them.
    void adopt(const QString& id, const QString& name);
    void adoptNameClash();
    void packCorrected(const QString& message);

    // The owner of the clashing code, when it is in the catalogue.
    std::optional<CatalogueItem> clashOwner() const;

private:
    void refresh();
    void watchProviders();
    void loadStored(const QString& id);
    void checkBarcode();
    void closeAfterFlash(ProductFormResult result);

    ProviderContainer& m_container;
    std::shared_ptr<ProductEditorRepository> m_repository;
    ProductFormSources m_sources;
    ProductFormInput m_input;
    std::function<void(ProductFormResult)> m_done;
    int m_lookup = 0;
    bool m_ready = false;
};

}  // namespace velora
