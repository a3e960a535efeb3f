/*
 * Drives the phone's purchase entry: the main screen, the sheet for one line, the finish sheet and
 * the sheet for an unknown code. Functions in phone_buy_view compute each view from plain sources
 * and typed texts, without touching any provider. The holders read the providers, call those
 * functions and publish the result with setState. The purchase form is the shared state: sheets
 * write lines into it, and its changed signal redraws the main screen and the finish sheet. In the
 * entry sheet, typed texts reach the form through commit().
 */
#include "features/purchasing/application/phone_buy_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/shortage_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "data/preferences/device_state_repository.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/catalogue/catalogue_search.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/catalogue/generic_aliases.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/purchasing/application/buy_functions.h"
#include "features/purchasing/application/purchase_action.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimeZone>
#include <QTimer>

#include <cmath>

namespace velora {

// A head folded for this very draft stays folded. Another ordinary draft starts open, but another
// opening-stock draft stays folded if the last fold was also made on one, so that choice carries
// over from draft to draft.
bool BuyHeadFold::isOpen(const PurchaseFormState& form) const {
    if (state().id == form.draftId)
        return false;
    if (!form.opening)
        return true;
    return !state().opening;
}

// Remembers which draft was folded and of which kind; isOpen compares later forms with both.
BuyHeadFoldState BuyHeadFold::fold(const PurchaseFormState& form) {
    setState(BuyHeadFoldState{form.draftId, form.opening});
    return state();
}

// Forgets the folded draft by going back to the default state, which also drops the choice carried
// between opening-stock drafts.
BuyHeadFoldState BuyHeadFold::open() {
    setState(BuyHeadFoldState{});
    return state();
}

const StateHolderProvider<BuyHeadFold> buyHeadFoldedProvider{
    QStringLiteral("buyHeadFoldedProvider"), [](Ref&) { return std::make_unique<BuyHeadFold>(); }};

namespace phone_buy_view {

namespace {

QString phoneUnitName(const PurchaseDraftLine& line) {
    return line.unitName().value_or(QStringLiteral("وحدة"));
}

// Halves away from zero.
std::int64_t phoneRound(double value) {
    return std::int64_t(std::llround(value));
}

// Gives the first day of the month, so lines are judged against the document's month and not its
// exact day.
QDate phoneMonthOf(const QDate& day) {
    return QDate(day.year(), day.month(), 1);
}

}  // namespace

// The tags come in a fixed order: expiry, batch, expiry alarm, missing profit, free units. The
// alarm needs an entered expiry, since the date of a line without one is only a default. docMonth
// is the month of the supplier's document, or the current one.
QList<Tag> lineTags(const PurchaseDraftLine& line, const QDate& docMonth) {
    QList<Tag> tags;
    if (line.expiryEntered)
        tags.append(Tag{buy_functions::expiryShort(line.expiryDate), Tone::muted, true});
    else
        tags.append(Tag{QStringLiteral("بدون تاريخ انتهاء"), Tone::warn});
    const QString lot = line.batchNumber.trimmed();
    if (!lot.isEmpty())
        tags.append(Tag{lot, Tone::muted, true});
    if (line.expiryEntered) {
        const int months = buy_functions::monthsUntil(line.expiryDate, docMonth);
        // Against docMonth, -1 gives the expired tag, 0 to 5 give the near-expiry tag and 6 gives
        // none. The entry sheet draws its limit at the same place.
        if (months < 0)
            tags.append(Tag{QStringLiteral("منتهية"), Tone::danger});
        else if (months < 6)
            tags.append(Tag{QStringLiteral("انتهاء قريب"), Tone::warn});
    }
    // An expected profit that can't be computed gives no tag; only a known profit below 1 does.
    if (const auto profit = line.expectedProfitIqd(); profit && *profit < 1)
        tags.append(Tag{QStringLiteral("بلا ربح"), Tone::danger});
    if (line.bonusQty > 0)
        tags.append(Tag{QStringLiteral("+") + Iqd::format(line.bonusQty) + QStringLiteral(" مجاناً"),
                        Tone::ok});
    return tags;
}

// The index is the line's position in the form, so it holds only until lines are added or removed;
// of() builds the rows anew from the form each time.
LineRow lineRow(const PurchaseDraftLine& line, int index, const QDate& docMonth) {
    LineRow row;
    row.index = index;
    row.productId = line.productId;
    row.name = line.productName;
    row.value = Iqd::format(line.lineValueIqd());
    row.qtyLine = Iqd::format(line.qty) + QStringLiteral(" ") + phoneUnitName(line) +
                  QStringLiteral(" × ") + Iqd::format(line.unitCostIqd);
    row.tags = lineTags(line, docMonth);
    return row;
}

// The normalised key picks one of two modes. With a key, the panel holds the first kSearchRows
// matches; with an empty one, it holds the items that carry a suggested quantity, without that
// cap. A query whose key comes out empty therefore shows the shortages.
SearchPanel searchPanel(const CatalogueList& catalogue, const QList<ShortageRow>& shortages,
                        const QHash<QString, std::int64_t>& lastBoxCosts, const QString& query,
                        bool mayCreate) {
    SearchPanel panel;
    panel.offerUnlisted = mayCreate;
    const QString key = GenericAliases::keyOf(query);
    const QList<PickerItem> all =
        buy_functions::pickerItems(catalogue, shortages, lastBoxCosts, key);
    if (!key.isEmpty()) {
        panel.items = all.mid(0, kSearchRows);
        panel.heading = panel.items.isEmpty() ? QStringLiteral("لا توجد مادة بهذا الاسم")
                                              : QStringLiteral("اضغط المادة لإدخال كميتها");
    } else {
        for (const PickerItem& item : all) {
            if (item.suggestedQty)
                panel.items.append(item);
        }
        panel.heading = panel.items.isEmpty()
                            ? QStringLiteral("لا نواقص — اكتب اسم المادة أو امسح الباركود")
                            : QStringLiteral("مواد ناقصة في المخزن");
    }
    return panel;
}

// Accepts 8 to 14 ASCII digits after trimming, so "12345678" counts as a scan while "1234567" or a
// text with a letter stays a search.
bool isTypedScan(const QString& query) {
    static const QRegularExpression scan(QStringLiteral("^[0-9]{8,14}$"));
    return scan.match(query.trimmed()).hasMatch();
}

// Looser than isTypedScan: six digits are enough and there is no upper limit. "123456" is returned
// as a barcode here although it isn't taken for a scan there.
std::optional<QString> unlistedBarcode(const QString& query) {
    static const QRegularExpression code(QStringLiteral("^[0-9]{6,}$"));
    const QString trimmed = query.trimmed();
    if (code.match(trimmed).hasMatch())
        return trimmed;
    return std::nullopt;
}

// Composes the main screen from one snapshot. Missing suppliers or an unselected supplier simply
// leave the balance line unset, and the folded head's document texts are made for ordinary
// purchases only.
PhoneBuyView of(const PhoneBuySources& s, const PhoneBuyInput& input) {
    PhoneBuyView v;
    const PurchaseFormState& form = s.form;
    v.opening = form.opening;
    v.title = form.opening ? QStringLiteral("إدخال الرصيد الافتتاحي")
                           : QStringLiteral("إدخال قائمة شراء");
    v.mayCreateProducts = s.mayCreateProducts;
    v.mayManageParties = s.mayManageParties;
    v.headOpen = s.headOpen;
    if (s.suppliers && form.supplierId) {
        for (const SupplierRow& row : *s.suppliers) {
            if (row.id == *form.supplierId)
                v.balanceLine = QStringLiteral("رصيد سابق ") + Iqd::withSymbol(row.balanceIqd) +
                                QStringLiteral(" · ");
        }
    }
    v.offerOpening = !form.opening && s.openingOffered;
    if (form.opening) {
        v.foldedFirst = QStringLiteral("الرصيد الافتتاحي");
    } else {
        if (form.supplierName && !form.supplierName->isEmpty()) {
            v.foldedFirst = *form.supplierName;
        } else {
            v.foldedFirst = QStringLiteral("اختر المذخر");
            v.foldedFirstWarn = true;
        }
        // A number of blanks only counts as no number. isolate keeps a number with Latin letters
        // or dashes from being reordered inside the Arabic sentence.
        const QString number = form.supplierDocNo.value_or(QString()).trimmed();
        const QDate day = form.supplierDocDate.value_or(s.today);
        v.foldedSecond = (number.isEmpty() ? QStringLiteral("بدون رقم قائمة")
                                           : QStringLiteral("رقم القائمة ") + isolate(number)) +
                         QStringLiteral(" · ") +
                         QStringLiteral("%1/%2/%3").arg(day.day()).arg(day.month()).arg(day.year());
    }

    v.query = input.query;
    v.searchOpen = input.searchOpen;
    // The panel is built only while the search is open; the holder's refresh() leaves the
    // catalogue, shortages and costs empty otherwise, so the two conditions must stay in step.
    if (input.searchOpen)
        v.panel =
            searchPanel(s.catalogue, s.shortages, s.lastBoxCosts, input.query, s.mayCreateProducts);

    const QDate docMonth = phoneMonthOf(form.supplierDocDate.value_or(s.today));
    for (int i = 0; i < form.lines.size(); ++i)
        v.rows.append(lineRow(form.lines[i], i, docMonth));
    v.linesHeading =
        QStringLiteral("المواد (") + Iqd::format(form.lines.size()) + QStringLiteral(")");
    v.unitsText = Iqd::format(form.receivedUnits()) + QStringLiteral(" وحدة");

    v.barFolded = input.barFolded;
    v.total = Iqd::format(form.totalIqd());
    v.mainLabel = form.opening ? QStringLiteral("حفظ في الرصيد الافتتاحي")
                               : QStringLiteral("إدخال القائمة للمخزن");
    v.mainEnabled = !form.lines.isEmpty();
    return v;
}

// ---- the entry sheet ----

EntryTexts seed(const PurchaseDraftLine& line, bool withExpiry) {
    // Values below 1 become empty fields, so the person doesn't have to erase a zero. The price
    // field starts from the line's suggested price, else from the current price of its level.
    // Without withExpiry the expiry and batch texts stay empty, for callers that keep their own.
    EntryTexts t;
    auto shown = [](std::int64_t value) { return value >= 1 ? QString::number(value) : QString(); };
    t.qty = shown(line.qty);
    t.cost = shown(line.unitCostIqd);
    t.price = shown(line.suggestedPriceIqd.value_or(line.currentLevelPriceIqd()));
    if (withExpiry) {
        if (line.expiryEntered)
            t.expiry = buy_functions::expiryShort(line.expiryDate);
        t.batch = line.batchNumber;
    }
    return t;
}

// The inverse of seed: reads the texts back into a copy of the line. It doesn't validate, so an
// unfinished expiry just yields a line without one; entrySheet decides through canSave whether
// such texts may be saved.
PurchaseDraftLine typed(const PurchaseDraftLine& line, const EntryTexts& texts) {
    PurchaseLineChanges c;
    c.qty = buy_functions::digits(texts.qty);
    c.unitCostIqd = buy_functions::digits(texts.cost);
    c.batchNumber = texts.batch.trimmed();
    const std::int64_t price = buy_functions::digits(texts.price);
    // Only a price that differs from the current level price is kept as a suggestion. With a
    // current price of 1500, typing 1500 or clearing the field removes the suggestion, while 1750
    // sets it.
    if (price != 0 && price != line.currentLevelPriceIqd())
        c.suggestedPriceIqd = price;
    else
        c.clearSuggestedPrice = true;
    const auto reading = buy_functions::readExpiry(texts.expiry);
    // A date is taken only from a complete, valid reading. In the other cases the line is marked
    // as having no entered expiry, which the finish sheet later counts.
    if (reading.verdict == purchase_field_text::ExpiryVerdict::ok && reading.month) {
        c.expiryDate = *reading.month;
        c.expiryEntered = true;
    } else {
        c.expiryEntered = false;
    }
    c.scanned = false;
    return line.copyWith(c);
}

// Starts a second batch of the same product. Product, pack, level, cost and prices are carried
// over; batch number, expiry, free units and other extras are not, because they belong to one
// delivery batch. The default expiry is a placeholder, hence expiryEntered stays false. A moved
// box gives quantity 1, otherwise the person types it.
PurchaseDraftLine anotherBatch(const PurchaseDraftLine& t, bool movesBox, const QDate& today) {
    PurchaseDraftLine n;
    n.productId = t.productId;
    n.productName = t.productName;
    n.pack = t.pack;
    n.level = t.level;
    n.unitCostIqd = t.unitCostIqd;
    n.suggestedPriceIqd = t.suggestedPriceIqd;
    n.currentPriceIqd = t.currentPriceIqd;
    n.currentBoxPriceIqd = t.currentBoxPriceIqd;
    n.qtyOnHand = t.qtyOnHand;
    n.batchNumber = QString();
    n.expiryDate = purchase_form::defaultExpiry(today);
    n.expiryEntered = false;
    n.qty = movesBox ? 1 : 0;
    n.scanned = false;
    n.cashSettlement = CashSettlement::offInvoice;
    return n;
}

// Reformats the expiry field after each edit to at most two month digits, a slash and four year
// digits, dropping other characters. The caret goes to the end of the text.
TextEditValue expiryTyping(const QString& previous, const QString& typed) {
    auto digitsOf = [](const QString& text, int most) {
        QString out;
        for (const QChar c : text)
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && out.size() < most)
                out.append(c);
        return out;
    };
    QString text;
    // A typed slash is respected where it stands, so "6/2027" keeps its one-digit month.
    if (const int slash = int(typed.indexOf(QLatin1Char('/'))); slash >= 0) {
        text =
            digitsOf(typed.left(slash), 2) + QLatin1Char('/') + digitsOf(typed.mid(slash + 1), 4);
    } else {
        text = digitsOf(typed, 6);
        const bool erasedSlash =
            previous.endsWith(QLatin1Char('/')) && typed.size() < previous.size();
        // The slash is added from the third digit on: "062" becomes "06/2" and "062027" becomes
        // "06/2027". "06" alone gets none, so erasing back over the slash isn't undone at once.
        if (text.size() > 2 && !erasedSlash)
            text.insert(2, QLatin1Char('/'));
    }
    return TextEditValue::collapsed(text, int(text.size()));
}

// Converts a cost paid for cost.units base units into the cost of one unit at the line's level,
// where factor is how many base units that holds.
std::int64_t lastCostInUnit(const PurchaseDraftLine& line, const UnitCost& cost) {
    const std::int64_t factor = line.unitFactor();
    if (cost.units <= 1 && factor == 1)
        return cost.costIqd;
    // A unit count below 1 can't be divided by, so the cost is then taken as that of a single base
    // unit.
    if (cost.units < 1)
        return factor * cost.costIqd;
    // Adding half the divisor rounds to the nearest whole amount: 2000 paid for 3 units, at factor
    // 1, gives (2000 + 1) / 3 = 667, where plain division would give 666.
    return (factor * cost.costIqd + cost.units / 2) / cost.units;
}

// Turns the line and the raw texts into everything the sheet shows. Numbers are read from the
// texts, not from the line, so hints, total and the save button follow each keystroke before
// anything is written back.
EntrySheetView entrySheet(const EntrySheetSources& s, const EntryTexts& texts) {
    using purchase_field_text::ExpiryVerdict;
    EntrySheetView v;
    const PurchaseDraftLine& line = s.line;
    const QString unit = phoneUnitName(line);
    const std::int64_t levelPrice = line.currentLevelPriceIqd();
    v.editing = s.editing;
    v.title = line.productName;
    const QString stock =
        line.pack ? line.pack->formatStock(line.qtyOnHand) : Iqd::format(line.qtyOnHand);
    v.subtitle = levelPrice >= 1
                     ? QStringLiteral("بالمخزن ") + stock + QStringLiteral(" · يُباع بـ ") +
                           Iqd::format(levelPrice) + QStringLiteral(" د.ع لل") + unit
                     : QStringLiteral("بالمخزن ") + stock + QStringLiteral(" · بلا سعر بيع بعد");
    v.levelChoice = line.pack && line.pack->offers(PackLevel::box);
    v.stripName = line.pack ? line.pack->nameOf(PackLevel::strip) : unit;
    v.level = line.level;
    // Box wording needs both a pack that offers boxes and a line set to the box level; a box-level
    // line whose pack doesn't offer one is worded by its unit name.
    const bool boxMode = v.levelChoice && line.level == PackLevel::box;
    const std::int64_t qty = buy_functions::digits(texts.qty);
    const std::int64_t cost = buy_functions::digits(texts.cost);
    const std::int64_t price = buy_functions::digits(texts.price);
    const std::int64_t stripsPerBox = line.pack ? line.pack->stripsPerBox() : 1;
    // Shows what the typed boxes amount to: 3 boxes of 10 strips give "= 30" and the strip's name.
    if (boxMode && qty > 0)
        v.boxHint = QStringLiteral("= ") + Iqd::format(stripsPerBox * qty) + QStringLiteral(" ") +
                    v.stripName;
    v.costLabel = boxMode ? QStringLiteral("سعر العلبة") : QStringLiteral("سعر ال") + unit;
    v.priceLabel = QStringLiteral("سعر البيع لل") + unit;
    v.priceHint = levelPrice >= 1 ? Iqd::format(levelPrice) : QStringLiteral("0");
    v.priceLook = price >= 1 && price != levelPrice ? FieldLook::changed : FieldLook::plain;

    // While a price is missing or above the cost, a muted line gives the last purchase and the
    // margin. A cost that reaches the price takes the other branch, and the warning replaces both.
    if (price < 1 || cost < price) {
        QStringList parts;
        // Until the last cost has been read nothing is said about it, so "first purchase" doesn't
        // flash up while loading.
        if (s.lastCostLoaded) {
            if (s.lastCost && s.lastCost->costIqd > 0) {
                const std::int64_t inUnit = lastCostInUnit(line, *s.lastCost);
                QString part = QStringLiteral("آخر شراء ") + Iqd::format(inUnit);
                // In box mode the last cost is shown per box and per strip: 10000 for a box of 3
                // strips is 3333 a strip.
                if (boxMode)
                    part += QStringLiteral(" للعلبة · ") +
                            Iqd::format(phoneRound(double(inUnit) / double(stripsPerBox))) +
                            QStringLiteral(" لل") + v.stripName;
                parts << part;
            } else {
                parts << QStringLiteral("أول شراء لهذه المادة");
            }
        }
        // The margin is a share of the selling price, not of the cost: cost 1000 and price 1500
        // give 500 / 1500, shown as 33%. Requiring a price of at least 1 also keeps the division
        // from hitting zero.
        if (cost > 0 && price >= 1)
            parts << QStringLiteral("ربح ") +
                         QString::number(phoneRound(double(price - cost) / double(price) * 100)) +
                         QStringLiteral("%");
        if (!parts.isEmpty())
            v.priceLine = Hint{parts.join(QStringLiteral(" · ")), Tone::muted};
    } else {
        v.priceLine = Hint{QStringLiteral("سعر الشراء أعلى من سعر البيع — لا ربح في هذه المادة"),
                           Tone::danger};
    }
    // The "from … to …" sentence needs an old price, so a first price marks the field as changed
    // without this line.
    if (price >= 1 && levelPrice > 0 && price != levelPrice)
        v.priceChange = QStringLiteral("سيتغيّر سعر البيع لل") + unit + QStringLiteral(" من ") +
                        Iqd::format(levelPrice) + QStringLiteral(" إلى ") + Iqd::format(price);

    const auto reading = buy_functions::readExpiry(texts.expiry);
    // A half-typed expiry looks plain, so the field doesn't turn red while the person is still
    // typing, though it does block saving below.
    v.expiryLook = reading.verdict == ExpiryVerdict::bad     ? FieldLook::bad
                   : reading.verdict == ExpiryVerdict::empty ? FieldLook::needed
                                                             : FieldLook::plain;
    if (reading.verdict == ExpiryVerdict::bad) {
        v.expiryHint = Hint{QStringLiteral("اكتب الشهر ثم السنة: 06/27 أو 06/2027"), Tone::danger};
    } else if (reading.verdict == ExpiryVerdict::ok && reading.month) {
        const int months = buy_functions::monthsUntil(*reading.month, s.docDate);
        if (months < 0)
            v.expiryHint = Hint{QStringLiteral("هذه المادة منتهية الصلاحية"), Tone::danger};
        else if (months <= 5)
            v.expiryHint =
                Hint{QStringLiteral("تنتهي بعد ") + QString::number(months) +
                         (months > 2 ? QStringLiteral(" أشهر") : QStringLiteral(" شهر")) +
                         QStringLiteral(" فقط"),
                     Tone::warn};
    }
    v.extrasLabel = line.bonusQty < 1 ? QStringLiteral("البونص والمجاني والذمة…")
                                      : QStringLiteral("البونص +") + Iqd::format(line.bonusQty) +
                                            QStringLiteral(" والذمة…");
    // Offers to move one box to a new batch when a scan led to an existing line that already had
    // an expiry. The line as opened is asked, not the typed text, so editing the date now doesn't
    // change the answer. More than one is needed so that the old line keeps at least one.
    v.movesScannedBox = s.fromScan && s.editing && s.opened.expiryEntered && qty > 1;
    v.total = Iqd::format(qty * cost);
    v.saveLabel = s.editing ? QStringLiteral("حفظ") : QStringLiteral("إضافة للقائمة");
    v.expiryBlocks =
        reading.verdict == ExpiryVerdict::bad || reading.verdict == ExpiryVerdict::partial;
    // An empty expiry doesn't block: the line may be saved and completed later, and finishSheet
    // reports it. Wrong and half-typed dates do block, since typed() would silently drop them.
    v.canSave = qty >= 1 && !v.expiryBlocks;
    return v;
}

// ---- the finish sheet ----

FinishSheetView finishSheet(const PurchaseFormState& form, bool posting, const QDate& today) {
    // Summarises the form before it is entered into stock. Rows for free units, discounts, profit,
    // new prices and balance appear only when their amount is positive, so the row count varies
    // and a row should be found by its key, not its position.
    FinishSheetView v;
    v.title = form.opening ? QStringLiteral("حفظ في الرصيد الافتتاحي")
                           : QStringLiteral("إدخال القائمة للمخزن");
    if (!form.opening) {
        v.subtitle = form.supplierName && !form.supplierName->isEmpty()
                         ? *form.supplierName
                         : QStringLiteral("بلا مذخر");
        const QString number = form.supplierDocNo.value_or(QString()).trimmed();
        if (!number.isEmpty())
            v.subtitle += QStringLiteral(" · رقم ") + isolate(number);
        v.settle = true;
    }
    auto row = [&v](const char* key, const QString& label, const QString& value,
                    Tone tone = Tone::muted, bool large = false) {
        v.rows.append(FinishRow{QString::fromLatin1(key), label, value, tone, large});
    };
    row("lines", QStringLiteral("عدد المواد"), Iqd::format(form.lines.size()));
    row("units", QStringLiteral("عدد الوحدات"), Iqd::format(form.receivedUnits()));
    if (form.bonusUnits() > 0)
        row("bonus", QStringLiteral("منها مجاناً"), Iqd::format(form.bonusUnits()), Tone::ok);
    row("subtotal", QStringLiteral("قبل الخصم"), Iqd::format(form.subtotalIqd()));
    if (form.lineDiscountIqd() > 0)
        row("lineDiscount", QStringLiteral("خصم على البنود"),
            QStringLiteral("−") + Iqd::format(form.lineDiscountIqd()), Tone::ok);
    if (form.supplierDiscountIqd() > 0)
        row("supplierDiscount",
            QStringLiteral("خصم المذخر ") + QString::number(form.supplierDiscountPercent) +
                QStringLiteral("%"),
            QStringLiteral("−") + Iqd::format(form.supplierDiscountIqd()), Tone::ok);
    // Without expected revenue there is nothing to measure a margin against, so profit and margin
    // are both left out.
    if (form.expectedRevenueIqd() > 0) {
        row("profit", QStringLiteral("الربح المتوقع"), Iqd::format(form.expectedProfitIqd()),
            Tone::ok);
        row("margin", QStringLiteral("متوسط الهامش"),
            QString::number(form.expectedMarginPercent().value_or(0), 'f', 1) +
                QStringLiteral("%"));
    }
    if (const int n = form.linesWithNewPrice(); n > 0)
        row("newPrices", QStringLiteral("سيتم تحديث سعر بيع"),
            QString::number(n) + (n == 1 ? QStringLiteral(" مادة") : QStringLiteral(" مواد")));
    if (form.balanceIqd() > 0)
        row("balance", QStringLiteral("يبقى للمذخر"), Iqd::format(form.balanceIqd()), Tone::warn);
    row("total", QStringLiteral("إجمالي القائمة"), Iqd::format(form.totalIqd()), Tone::muted, true);

    const QStringList problems = form.problems(today);
    if (!problems.isEmpty()) {
        // Missing expiries are named before any other problem because the sheet can lead straight
        // to them: completeIndex is the first such line. Other problems show just the first
        // message and set no index.
        const int missing = form.linesMissingExpiry();
        v.warning = missing > 0
                        ? QString::number(missing) + QStringLiteral(" بند بدون تاريخ انتهاء")
                        : problems.first();
        if (missing > 0) {
            for (int i = 0; i < form.lines.size(); ++i) {
                if (!form.lines[i].expiryEntered) {
                    v.completeIndex = i;
                    break;
                }
            }
        }
    }
    v.confirmLabel = (form.opening ? QStringLiteral("حفظ") : QStringLiteral("تأكيد الإدخال")) +
                     QStringLiteral(" · ") + Iqd::format(form.totalIqd());
    v.busy = posting;
    // A running posting disables the button as well, so a second tap can't start the same entry
    // again.
    v.confirmEnabled = problems.isEmpty() && !posting;
    return v;
}

// ---- the unknown-code sheet ----

QList<CatalogueItem> linkMatches(const CatalogueList& catalogue, const QString& text) {
    QList<CatalogueItem> out;
    const QString key = GenericAliases::keyOf(text);
    // An empty key returns nothing instead of searching, so the sheet doesn't list arbitrary
    // products before anything is typed.
    if (key.isEmpty())
        return out;
    for (const CatalogueItem& item : searchCatalogue(catalogue, key)) {
        out.append(item);
        if (out.size() == kSearchRows)
            break;
    }
    return out;
}

QString createRightNote() {
    return QStringLiteral(
        "إضافة مادة جديدة لمن يملك صلاحية «إدارة المواد» — اطلب ذلك من صاحب الصيدلية.");
}

}  // namespace phone_buy_view

// ---- the screen's holder ----

PhoneBuyViewHolder::PhoneBuyViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<phone_buy_view::PhoneBuyView>(phone_buy_view::PhoneBuyView{}, parent),
      m_container(container) {
    // Each source only triggers a full refresh(), which reads all of them again; the lambda is
    // generic because the value types differ. The first refresh() runs before readBarFold(), so
    // the screen has a view while the stored fold is still being read.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(catalogueProvider, this, redraw);
    container.listen(shortagesProvider, this, redraw);
    container.listen(lastCostByProductProvider, this, redraw);
    container.listen(suppliersProvider, this, redraw);
    container.listen(canProvider(Permission::manageProducts), this, redraw);
    container.listen(canProvider(Permission::manageParties), this, redraw);
    container.listen(openingBalanceOfferedProvider, this, redraw);
    connect(&container.read(purchaseFormProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    connect(&container.read(buyHeadFoldedProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    refresh();
    readBarFold();
}

void PhoneBuyViewHolder::refresh() {
    phone_buy_view::PhoneBuySources s;
    s.form = m_container.read(purchaseFormProvider).state();
    if (const auto value = m_container.read(suppliersProvider);
        const auto* held = value.valueOrNull())
        s.suppliers = *held;
    // The search data is copied only while the search is open. Sources still loading stay empty,
    // and their listeners redraw once they arrive.
    if (m_input.searchOpen) {
        if (const auto value = m_container.read(catalogueProvider);
            const auto* held = value.valueOrNull())
            s.catalogue = *held;
        if (const auto value = m_container.read(shortagesProvider);
            const auto* held = value.valueOrNull())
            s.shortages = *held;
        if (const auto value = m_container.read(lastCostByProductProvider);
            const auto* held = value.valueOrNull())
            s.lastBoxCosts = *held;
    }
    s.mayCreateProducts = m_container.read(canProvider(Permission::manageProducts));
    s.mayManageParties = m_container.read(canProvider(Permission::manageParties));
    s.openingOffered = m_container.read(openingBalanceOfferedProvider);
    s.headOpen = m_container.read(buyHeadFoldedProvider).isOpen(s.form);
    s.today = m_container.read(clockProvider)->now().toLocalTime().date();
    setState(phone_buy_view::of(s, m_input));
}

// Typing also opens the search, so a caller needn't call openSearch() first.
void PhoneBuyViewHolder::setQuery(const QString& text) {
    m_input.query = text;
    m_input.searchOpen = true;
    refresh();
}

void PhoneBuyViewHolder::openSearch() {
    if (m_input.searchOpen)
        return;
    m_input.searchOpen = true;
    refresh();
}

// The query is cleared along with the panel, so the next search starts from the shortages.
void PhoneBuyViewHolder::closeSearch() {
    m_input.query.clear();
    m_input.searchOpen = false;
    refresh();
}

// No refresh() is called here: the fold holder's changed signal, connected in the constructor,
// redraws the screen. openHead() relies on the same path.
void PhoneBuyViewHolder::foldHead() {
    m_container.read(buyHeadFoldedProvider).fold(m_container.read(purchaseFormProvider).state());
}

void PhoneBuyViewHolder::openHead() {
    m_container.read(buyHeadFoldedProvider).open();
}

void PhoneBuyViewHolder::startOpening() {
    m_container.read(purchaseFormProvider).setOpening(true);
}

namespace {

// Pool and clock are parameters so the write doesn't depend on the view holder, which may be gone
// before it ends; the shared pointer keeps the pool alive meanwhile.
QCoro::Task<> phoneBuyWriteBarFold(std::shared_ptr<db::ConnectionPool> pool, Clock* clock,
                                   bool folded) {
    try {
        const DeviceStateRepository repo(std::move(pool), *clock);
        auto writing = repo.set(QString::fromLatin1(phone_buy_view::kBarFoldKey),
                                folded ? QStringLiteral("1") : QStringLiteral("0"));
        co_await std::move(writing);
    } catch (const std::exception&) {
        // The screen keeps the new state; the next start shows the bar open.
    }
}

// A failed read ends quietly and leaves the bar as it is.
QCoro::Task<> phoneBuyReadBarFold(QPointer<PhoneBuyViewHolder> holder,
                                  std::shared_ptr<db::ConnectionPool> pool, Clock* clock,
                                  std::function<void(bool)> apply) {
    std::optional<QString> value;
    try {
        const DeviceStateRepository repo(std::move(pool), *clock);
        auto reading = repo.get(QString::fromLatin1(phone_buy_view::kBarFoldKey));
        value = co_await std::move(reading);
    } catch (const std::exception&) {
        co_return;
    }
    // The holder is checked after the await because the screen may have been closed during the
    // read. Just a stored "1" is applied; a missing value or "0" leaves the current state alone.
    if (holder && value == QStringLiteral("1"))
        apply(true);
}

}  // namespace

// The screen changes at once and the write follows in the background, so a slow or failing
// database doesn't hold up the bar.
void PhoneBuyViewHolder::setBarFold(bool folded) {
    m_input.barFolded = folded;
    refresh();
    runUnawaited(phoneBuyWriteBarFold(m_container.read(databaseProvider),
                                      m_container.read(clockProvider), folded));
}

void PhoneBuyViewHolder::readBarFold() {
    QPointer<PhoneBuyViewHolder> self(this);
    runUnawaited(phoneBuyReadBarFold(self, m_container.read(databaseProvider),
                                     m_container.read(clockProvider), [self](bool folded) {
                                         if (!self)
                                             return;
                                         self->m_input.barFolded = folded;
                                         self->refresh();
                                     }));
}

// Looks the product up in the catalogue as it is now; the result is empty while that is loading or
// when the product is no longer in it.
std::optional<CatalogueItem> PhoneBuyViewHolder::itemOf(const QString& productId) const {
    const auto value = m_container.read(catalogueProvider);
    if (const auto* held = value.valueOrNull()) {
        for (const CatalogueItem& item : *held) {
            if (item.id == productId)
                return item;
        }
    }
    return std::nullopt;
}

// The panel's rows aren't full catalogue items, so the first row's id is looked up through itemOf.
std::optional<CatalogueItem> PhoneBuyViewHolder::firstRow() const {
    const auto& items = state().panel.items;
    if (!state().searchOpen || items.isEmpty())
        return std::nullopt;
    return itemOf(items.first().id);
}

// Reports the last cost at most once. Loading states are skipped, a failed read reports no cost,
// and later values are ignored through the shared `settled` flag, which outlives this call
// together with the listener.
void phone_buy_view::readLastCost(ProviderContainer& container, const QString& productId,
                                  QObject* context,
                                  std::function<void(std::optional<UnitCost>)> done) {
    QPointer<QObject> alive(context);
    auto settled = std::make_shared<bool>(false);
    auto subscription = std::make_shared<ProviderSubscription>();
    *subscription = container.listen(
        lastPurchaseCostProvider(productId),
        [alive, done, settled, subscription](const AsyncValue<std::optional<UnitCost>>& value) {
            if (*settled || value.isLoading())
                return;
            *settled = true;
            std::optional<UnitCost> cost;
            if (const auto* held = value.valueOrNull())
                cost = *held;
            // fireImmediately can run the listener before listen() has returned. The zero timer
            // moves `done` to the event loop, so the caller is never called back from inside its
            // own call, even when the cost is already known.
            QTimer::singleShot(0, alive, [alive, done, cost, subscription]() mutable {
                subscription.reset();
                if (alive && done)
                    done(cost);
            });
        },
        ListenOptions{.fireImmediately = true});
}

// ---- the entry sheet's holder ----

PhoneEntrySheetHolder::PhoneEntrySheetHolder(ProviderContainer& container, PurchaseDraftLine line,
                                             std::optional<int> index, bool fromScan,
                                             QObject* parent)
    : StateHolder<phone_buy_view::EntrySheetView>(phone_buy_view::EntrySheetView{}, parent),
      m_container(container),
      m_opened(line),
      m_line(line),
      m_index(index),
      m_fromScan(fromScan),
      m_texts(phone_buy_view::seed(line, true)) {
    // Two copies of the line are kept: m_line follows level changes, while m_opened stays as it
    // came in, for the scanned-box question. An empty index means the line isn't in the form yet.
    // The listener may fire during construction; the final refresh() still draws the sheet when
    // the cost is loading.
    QPointer<PhoneEntrySheetHolder> self(this);
    m_costRead = container.listen(
        lastPurchaseCostProvider(line.productId),
        [self](const AsyncValue<std::optional<UnitCost>>& value) {
            if (!self || value.isLoading())
                return;
            if (const auto* held = value.valueOrNull())
                self->m_lastCost = *held;
            self->m_lastCostLoaded = true;
            self->refresh();
        },
        ListenOptions{.fireImmediately = true});
    refresh();
}

phone_buy_view::EntrySheetSources PhoneEntrySheetHolder::sources() const {
    phone_buy_view::EntrySheetSources s;
    s.line = m_line;
    s.opened = m_opened;
    s.editing = m_index.has_value();
    s.fromScan = m_fromScan;
    s.lastCost = m_lastCost;
    s.lastCostLoaded = m_lastCostLoaded;
    const PurchaseFormState& form = m_container.read(purchaseFormProvider).state();
    // Expiry is judged against the supplier's document date, and against today's local date when
    // none is given.
    s.docDate =
        form.supplierDocDate.value_or(m_container.read(clockProvider)->now().toLocalTime().date());
    return s;
}

void PhoneEntrySheetHolder::refresh() {
    setState(phone_buy_view::entrySheet(sources(), m_texts));
}

void PhoneEntrySheetHolder::setTexts(const phone_buy_view::EntryTexts& texts) {
    m_texts = texts;
    refresh();
}

// Returns the texts the fields must now show. The typed values are first written into the line, so
// that inLevel converts what the person entered and not the older numbers.
phone_buy_view::EntryTexts PhoneEntrySheetHolder::setLevel(PackLevel level) {
    if (level != m_line.level) {
        m_line = phone_buy_view::typed(m_line, m_texts).inLevel(level);
        // Only quantity, cost and price are reseeded. The expiry and batch texts stay exactly as
        // typed, since a half-typed date would be lost on the way through the line.
        const phone_buy_view::EntryTexts seeded = phone_buy_view::seed(m_line, false);
        m_texts.qty = seeded.qty;
        m_texts.cost = seeded.cost;
        m_texts.price = seeded.price;
        refresh();
    }
    return m_texts;
}

// Writes the sheet into the form and returns the line's index, or nothing when the texts can't be
// saved. lessBoxes is held back from the quantity for a box that goes to another batch.
std::optional<int> PhoneEntrySheetHolder::commit(std::int64_t lessBoxes) {
    if (!state().canSave)
        return std::nullopt;
    PurchaseDraftLine line = phone_buy_view::typed(m_line, m_texts);
    line.qty -= lessBoxes;
    PurchaseForm& form = m_container.read(purchaseFormProvider);
    const auto& lines = form.state().lines;
    // The form may have changed since the sheet opened, so the index must still exist and still
    // hold the same product; otherwise the line is appended instead of overwriting another
    // product.
    if (m_index && *m_index >= 0 && *m_index < lines.size() &&
        lines[*m_index].productId == line.productId) {
        form.updateLine(*m_index, line);
        return m_index;
    }
    form.addLine(line);
    // In a cash purchase the paid amount must follow the total, which the new line has just
    // raised.
    if (form.state().settlement == PurchaseSettlement::cash)
        form.setPaid(form.state().totalIqd());
    // Remembering the new index makes a second commit update this line and not add it twice.
    m_index = int(form.state().lines.size()) - 1;
    return m_index;
}

void PhoneEntrySheetHolder::remove() {
    PurchaseForm& form = m_container.read(purchaseFormProvider);
    // A line not yet in the form has no index, so there is nothing to remove.
    if (m_index && *m_index >= 0 && *m_index < form.state().lines.size())
        form.removeLine(*m_index);
}

// Saves the current batch and prepares the next. The result holds either a line still to be added
// or the index of one already added, never both.
std::optional<PhoneEntrySheetHolder::Another> PhoneEntrySheetHolder::anotherBatch() {
    const bool moves = state().movesScannedBox;
    // The typed line is taken before the commit as the template for the next batch. When a box
    // moves, 5 boxes are saved as 4 and the new line gets 1, so the total quantity stays the same.
    const PurchaseDraftLine typedLine = phone_buy_view::typed(m_line, m_texts);
    if (!commit(moves ? 1 : 0))
        return std::nullopt;
    const QDate today = m_container.read(clockProvider)->now().toUTC().date();
    const PurchaseDraftLine next = phone_buy_view::anotherBatch(typedLine, moves, today);
    if (!moves)
        return Another{next, std::nullopt};
    // The moved box enters the form at once, because the commit has already taken it off the old
    // line; leaving it to a later save could lose it.
    PurchaseForm& form = m_container.read(purchaseFormProvider);
    form.addLine(next);
    if (form.state().settlement == PurchaseSettlement::cash)
        form.setPaid(form.state().totalIqd());
    return Another{std::nullopt, int(form.state().lines.size()) - 1};
}

// ---- the finish and unknown-code sheets' holders ----

PhoneFinishSheetHolder::PhoneFinishSheetHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<phone_buy_view::FinishSheetView>(phone_buy_view::FinishSheetView{}, parent),
      m_container(container) {
    // The form and the action both feed this sheet: the first changes the figures, the second
    // switches the busy state while posting.
    connect(&container.read(purchaseFormProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    connect(&container.read(purchaseActionProvider), &StateHolderBase::changed, this,
            [this] { refresh(); });
    refresh();
}

void PhoneFinishSheetHolder::refresh() {
    const bool posting =
        std::holds_alternative<PurchasePosting>(m_container.read(purchaseActionProvider).state());
    setState(
        phone_buy_view::finishSheet(m_container.read(purchaseFormProvider).state(), posting,
                                    m_container.read(clockProvider)->now().toLocalTime().date()));
}

PhoneUnknownSheetHolder::PhoneUnknownSheetHolder(ProviderContainer& container, QString code,
                                                 QObject* parent)
    : StateHolder<UnknownSheetView>(UnknownSheetView{}, parent), m_container(container) {
    // m_input holds just what the person controls: code, linking and query. refresh() fills the
    // derived fields in a copy, so old matches can't linger in it.
    m_input.code = std::move(code);
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(catalogueProvider, this, redraw);
    container.listen(canProvider(Permission::manageProducts), this, redraw);
    refresh();
}

// Switching either way clears the query, so linking starts without the text of an earlier attempt.
void PhoneUnknownSheetHolder::setLinking(bool linking) {
    m_input.linking = linking;
    m_input.query.clear();
    refresh();
}

void PhoneUnknownSheetHolder::setQuery(const QString& text) {
    m_input.query = text;
    refresh();
}

void PhoneUnknownSheetHolder::refresh() {
    UnknownSheetView v = m_input;
    v.mayCreate = m_container.read(canProvider(Permission::manageProducts));
    // Matches are searched only while linking. Until the catalogue has loaded the list stays
    // empty, and its listener then fills it for the query already typed.
    if (v.linking) {
        if (const auto value = m_container.read(catalogueProvider);
            const auto* held = value.valueOrNull())
            v.matches = phone_buy_view::linkMatches(*held, v.query);
    }
    setState(std::move(v));
}

}  // namespace velora
