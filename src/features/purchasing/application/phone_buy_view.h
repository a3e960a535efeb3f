#pragma once

#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "core/providers/state_holder_provider.h"
#include "data/inventory/shortage_repository.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/common/text_edit_value.h"
#include "domain/purchasing/purchase_form_state.h"
#include "domain/purchasing/purchase_records.h"
#include "domain/purchasing/unit_cost.h"
#include "kit/catalogue/picker_item.h"
#include "kit/theme/tone.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace velora {

class ProviderContainer;

// The phone head card's fold memory: the draft (and whether it was opening
// stock) whose card was folded. It lives as long as the container, never
// stored, so a posting's fresh draft opens the card again while successive
// opening drafts stay folded.
struct BuyHeadFoldState {
    std::optional<QString> id;
    bool opening = false;
    friend bool operator==(const BuyHeadFoldState&, const BuyHeadFoldState&) = default;
};

class BuyHeadFold : public StateHolder<BuyHeadFoldState> {
public:
    BuyHeadFold() : StateHolder<BuyHeadFoldState>(BuyHeadFoldState{}) {}

    bool isOpen(const PurchaseFormState& form) const;
    BuyHeadFoldState fold(const PurchaseFormState& form);
    BuyHeadFoldState open();
};

extern const StateHolderProvider<BuyHeadFold> buyHeadFoldedProvider;

namespace phone_buy_view {

// The device_state row that remembers a folded total bar.
inline constexpr const char* kBarFoldKey = "buy_bar_min";

struct Tag {
    QString text;
    Tone tone = Tone::muted;
    bool ltr = false;  // a lot number: kept left to right
    friend bool operator==(const Tag&, const Tag&) = default;
};

struct LineRow {
    int index = 0;
    QString productId;
    QString name;
    QString value;    // the line's value
    QString qtyLine;  // "5 علبة × 4,000"
    QList<Tag> tags;
    friend bool operator==(const LineRow&, const LineRow&) = default;
};

// The tags under a line, against the month of the paper (or today).
QList<Tag> lineTags(const PurchaseDraftLine& line, const QDate& docMonth);
LineRow lineRow(const PurchaseDraftLine& line, int index, const QDate& docMonth);

struct SearchPanel {
    QString heading;
    QList<PickerItem> items;
    bool offerUnlisted = false;
    friend bool operator==(const SearchPanel&, const SearchPanel&) = default;
};

inline constexpr int kSearchRows = 8;

// The result panel for the typed query: the first eight matches, or every
// shortage for an empty key.
SearchPanel searchPanel(const CatalogueList& catalogue, const QList<ShortageRow>& shortages,
                        const QHash<QString, std::int64_t>& lastBoxCosts, const QString& query,
                        bool mayCreate);
// Enter on a query of 8 to 14 digits is a scan.
bool isTypedScan(const QString& query);
// The barcode a new product starts with from the query: six digits or more.
std::optional<QString> unlistedBarcode(const QString& query);

// Everything the phone screen shows outside its sheets.
struct PhoneBuyView {
    bool opening = false;
    QString title;
    bool mayCreateProducts = false;
    // "مذخر جديد" writes a supplier: only for who may manage parties.
    bool mayManageParties = false;
    bool headOpen = true;
    std::optional<QString> balanceLine;  // "رصيد سابق … · "
    bool offerOpening = false;
    // The folded head card.
    QString foldedFirst;
    bool foldedFirstWarn = false;
    std::optional<QString> foldedSecond;

    QString query;
    bool searchOpen = false;
    SearchPanel panel;

    QList<LineRow> rows;
    QString linesHeading;  // "المواد (2)"
    QString unitsText;     // "12 وحدة"

    bool barFolded = false;
    QString total;
    QString mainLabel;
    bool mainEnabled = false;
    friend bool operator==(const PhoneBuyView&, const PhoneBuyView&) = default;
};

struct PhoneBuySources {
    PurchaseFormState form;
    std::optional<QList<SupplierRow>> suppliers;
    CatalogueList catalogue;
    QList<ShortageRow> shortages;
    QHash<QString, std::int64_t> lastBoxCosts;
    bool mayCreateProducts = false;
    bool mayManageParties = false;
    bool openingOffered = false;
    bool headOpen = true;
    QDate today;
};

struct PhoneBuyInput {
    QString query;
    bool searchOpen = false;
    bool barFolded = false;
};

PhoneBuyView of(const PhoneBuySources& sources, const PhoneBuyInput& input);

// ---- the entry sheet ----

enum class FieldLook { plain, changed, needed, bad };

struct EntryTexts {
    QString qty;
    QString cost;
    QString price;
    QString expiry;
    QString batch;
    friend bool operator==(const EntryTexts&, const EntryTexts&) = default;
};

struct Hint {
    QString text;
    Tone tone = Tone::muted;
    friend bool operator==(const Hint&, const Hint&) = default;
};

struct EntrySheetSources {
    PurchaseDraftLine line;    // as the sheet holds it (its level switched)
    PurchaseDraftLine opened;  // as the sheet was opened with
    bool editing = false;
    bool fromScan = false;
    std::optional<UnitCost> lastCost;
    bool lastCostLoaded = false;
    QDate docDate;  // the paper's date, or today
};

struct EntrySheetView {
    QString title;
    QString subtitle;
    bool levelChoice = false;  // the pack offers boxes
    QString stripName;
    PackLevel level = PackLevel::strip;
    std::optional<QString> boxHint;
    QString costLabel;
    QString priceLabel;
    QString priceHint;
    FieldLook priceLook = FieldLook::plain;
    std::optional<Hint> priceLine;
    std::optional<QString> priceChange;
    FieldLook expiryLook = FieldLook::plain;
    std::optional<Hint> expiryHint;
    QString extrasLabel;
    bool movesScannedBox = false;
    QString total;
    QString saveLabel;
    bool canSave = false;
    bool editing = false;
    // Where a refused save puts the focus: the expiry box (else quantity).
    bool expiryBlocks = false;
    friend bool operator==(const EntrySheetView&, const EntrySheetView&) = default;
};

// The boxes' first texts for a line: quantity, cost and sale price (empty
// below 1), and with `withExpiry` its entered expiry and its lot.
EntryTexts seed(const PurchaseDraftLine& line, bool withExpiry);
EntrySheetView entrySheet(const EntrySheetSources& sources, const EntryTexts& texts);
// The line as typed.
PurchaseDraftLine typed(const PurchaseDraftLine& line, const EntryTexts& texts);
// A further lot of the same product: no lot, an expiry not entered, one
// unit when the scanned box moves to it, else none.
PurchaseDraftLine anotherBatch(const PurchaseDraftLine& typedLine, bool movesBox,
                               const QDate& today);
// The expiry box's typing: with a "/" up to two month digits and four year
// digits around it; without one the digits (six at most) get a "/" after the
// month, except right after the person erased that "/". The caret goes to
// the end.
TextEditValue expiryTyping(const QString& previous, const QString& typed);

// The last cost restated in the line's unit.
std::int64_t lastCostInUnit(const PurchaseDraftLine& line, const UnitCost& cost);

// ---- the finish sheet ----

struct FinishRow {
    QString key;  // names the row for tests
    QString label;
    QString value;
    Tone tone = Tone::muted;
    bool large = false;
    friend bool operator==(const FinishRow&, const FinishRow&) = default;
};

struct FinishSheetView {
    QString title;
    QString subtitle;  // empty: none
    bool settle = false;
    QList<FinishRow> rows;
    std::optional<QString> warning;
    std::optional<int> completeIndex;  // "أكملها": the first line without expiry
    QString confirmLabel;
    bool confirmEnabled = false;
    bool busy = false;
    friend bool operator==(const FinishSheetView&, const FinishSheetView&) = default;
};

FinishSheetView finishSheet(const PurchaseFormState& form, bool posting, const QDate& today);

// ---- the unknown-code sheet ----

// The first eight products for the typed name; none for a blank one.
QList<CatalogueItem> linkMatches(const CatalogueList& catalogue, const QString& text);
// Said to a person who may not create products.
QString createRightNote();

// Reads the product's last purchase cost once (none without one) and hands
// it to `done` on the next turn, while `context` lives.
void readLastCost(ProviderContainer& container, const QString& productId, QObject* context,
                  std::function<void(std::optional<UnitCost>)> done);

}  // namespace phone_buy_view

// The phone screen's state: the providers it shows and what the person typed
// or folded, with its actions on the form.
class PhoneBuyViewHolder : public StateHolder<phone_buy_view::PhoneBuyView> {
public:
    explicit PhoneBuyViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    ProviderContainer& container() const { return m_container; }

    void setQuery(const QString& text);
    void openSearch();
    void closeSearch();
    void foldHead();
    void openHead();
    void startOpening();
    // Folds or opens the total bar and remembers it on this device; a failed
    // write keeps the new state.
    void setBarFold(bool folded);
    // The item of a result row, none when it left the catalogue.
    std::optional<CatalogueItem> itemOf(const QString& productId) const;
    // The first row of the panel as shown, for Enter.
    std::optional<CatalogueItem> firstRow() const;

private:
    void refresh();
    void readBarFold();

    ProviderContainer& m_container;
    phone_buy_view::PhoneBuyInput m_input;
};

// The entry sheet's state: the line (its level switched), the five typed
// texts, the last cost once read; and its writes to the form.
class PhoneEntrySheetHolder : public StateHolder<phone_buy_view::EntrySheetView> {
public:
    PhoneEntrySheetHolder(ProviderContainer& container, PurchaseDraftLine line,
                          std::optional<int> index, bool fromScan, QObject* parent = nullptr);

    const phone_buy_view::EntryTexts& texts() const { return m_texts; }
    const PurchaseDraftLine& line() const { return m_line; }
    std::optional<int> index() const { return m_index; }

    void setTexts(const phone_buy_view::EntryTexts& texts);
    // Switches the level: quantity, cost and sale price are restated; the
    // new texts are returned for the boxes.
    phone_buy_view::EntryTexts setLevel(PackLevel level);
    // Writes the line (less `lessBoxes`); the line's index on the form, none
    // while it may not be saved.
    std::optional<int> commit(std::int64_t lessBoxes = 0);
    void remove();
    // Another batch: the line is saved first; then either a new line not on
    // the form yet or, when the scanned box moves to it, its index there.
    struct Another {
        std::optional<PurchaseDraftLine> line;
        std::optional<int> index;
    };
    std::optional<Another> anotherBatch();

private:
    void refresh();
    phone_buy_view::EntrySheetSources sources() const;

    ProviderContainer& m_container;
    PurchaseDraftLine m_opened;
    PurchaseDraftLine m_line;
    std::optional<int> m_index;
    bool m_fromScan;
    phone_buy_view::EntryTexts m_texts;
    std::optional<UnitCost> m_lastCost;
    bool m_lastCostLoaded = false;
    ProviderSubscription m_costRead;
};

// The finish sheet follows the form and the posting live.
class PhoneFinishSheetHolder : public StateHolder<phone_buy_view::FinishSheetView> {
public:
    explicit PhoneFinishSheetHolder(ProviderContainer& container, QObject* parent = nullptr);

private:
    void refresh();
    ProviderContainer& m_container;
};

// The unknown-code sheet: the two choices, or the search for the product to
// link the code to.
struct UnknownSheetView {
    QString code;
    bool linking = false;
    bool mayCreate = false;
    QString query;
    QList<CatalogueItem> matches;
    friend bool operator==(const UnknownSheetView&, const UnknownSheetView&) = default;
};

class PhoneUnknownSheetHolder : public StateHolder<UnknownSheetView> {
public:
    PhoneUnknownSheetHolder(ProviderContainer& container, QString code, QObject* parent = nullptr);

    void setLinking(bool linking);
    void setQuery(const QString& text);

private:
    void refresh();
    ProviderContainer& m_container;
    UnknownSheetView m_input;
};

}  // namespace velora
