/*
 * Works out plain values for the buying screens: short expiry texts, numbers typed in boxes, the
 * picker's rows and the messages that follow a posting. The functions keep no state and work from
 * their arguments alone. For the picker, shortageFirst filters and orders the catalogue, then
 * pickerItems lays the shortage list's figures over the products found. After a posting,
 * postedMessages words a success, while refusalOf turns a failed or blocked state into a question
 * or a warning.
 */
#include "features/purchasing/application/buy_functions.h"

#include "domain/catalogue/catalogue_search.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"

#include <QSet>

#include <limits>
#include <vector>

namespace velora::buy_functions {

// 1 March 2026 against 28 February 2026 gives 1, and 31 March against 1 March gives 0. The result
// is negative when a lies in an earlier month than b.
int monthsUntil(const QDate& a, const QDate& b) {
    return (a.year() - b.year()) * 12 + (a.month() - b.month());
}

// The second modulo keeps the two year digits from going negative: 2026 gives 26, and a year of -1
// gives 99.
QString expiryShort(const QDate& date) {
    return QStringLiteral("%1/%2")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(((date.year() % 100) + 100) % 100, 2, 10, QLatin1Char('0'));
}

// Whatever is not an ASCII digit is skipped, so "1,250" reads as 1250 and "-5" as 5. Arabic-Indic
// digits are skipped as well.
std::int64_t digits(const QString& text) {
    std::int64_t value = 0;
    bool any = false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        const int d = c.unicode() - '0';
        // Tested before multiplying, because signed overflow is undefined: value * 10 + d fits
        // exactly when value is at most (max - d) / 10.
        if (value > (std::numeric_limits<std::int64_t>::max() - d) / 10)
            return 0;
        value = value * 10 + d;
        any = true;
    }
    return any ? value : 0;
}

namespace {

// The index holds pointers into the caller's list, so that list must outlive it unchanged. For a
// product listed twice, the later row wins.
QHash<QString, const ShortageRow*> buyFunctionsShortageIndex(const QList<ShortageRow>& shortages) {
    QHash<QString, const ShortageRow*> index;
    for (const ShortageRow& row : shortages)
        index.insert(row.productId, &row);
    return index;
}

}  // namespace

CatalogueList shortageFirst(const CatalogueList& catalogue, const QList<ShortageRow>& shortages,
                            const QString& key) {
    QSet<QString> short_;
    for (const ShortageRow& row : shortages)
        short_.insert(row.productId);
    std::vector<CatalogueItemPtr> first;
    std::vector<CatalogueItemPtr> rest;
    catalogue.forEachShared([&](std::size_t, const CatalogueItemPtr& item) {
        (short_.contains(item->id) ? first : rest).push_back(item);
    });
    // Each half is searched on its own, so a match from the shortage list stays ahead of every
    // other match.
    const CatalogueList a = searchCatalogue(CatalogueList(std::move(first)), key);
    const CatalogueList b = searchCatalogue(CatalogueList(std::move(rest)), key);
    std::vector<CatalogueItemPtr> all;
    all.reserve(std::size_t(a.size() + b.size()));
    for (const CatalogueList* part : {&a, &b})
        part->forEachShared(
            [&](std::size_t, const CatalogueItemPtr& item) { all.push_back(item); });
    return CatalogueList(std::move(all));
}

QList<PickerItem> pickerItems(const CatalogueList& catalogue, const QList<ShortageRow>& shortages,
                              const QHash<QString, std::int64_t>& lastBoxCosts,
                              const QString& key) {
    const auto index = buyFunctionsShortageIndex(shortages);
    QList<PickerItem> items;
    for (const CatalogueItem& product : shortageFirst(catalogue, shortages, key)) {
        PickerItem item;
        item.id = product.id;
        item.name = product.name;
        item.dosageForm = product.dosageForm;
        if (const auto cost = lastBoxCosts.constFind(product.id); cost != lastBoxCosts.cend())
            item.costIqd = *cost;
        item.onHand = product.qtyOnHand;
        item.level = product.stockLevel;
        // The shortage row's stock replaces the catalogue's, and the level is worked out again
        // from it so that the two agree. Products without a row keep the catalogue's figures.
        if (const ShortageRow* row = index.value(product.id)) {
            item.onHand = row->onHand;
            // With an effective reorder point of 10, stock of 0 is out, 1 to 10 is low and 11 is
            // high.
            item.level = row->onHand <= 0                           ? StockLevel::out
                         : row->effectiveReorderPoint < row->onHand ? StockLevel::high
                                                                    : StockLevel::low;
            item.suggestedQty = row->suggestedQty;
        }
        const PackConfig pack = product.pack();
        if (pack.isSplit())
            item.pack = pack;
        items.append(std::move(item));
    }
    return items;
}

QList<BuyMessage> postedMessages(const PostedPurchase& posted) {
    QList<BuyMessage> messages;
    BuyMessage done;
    if (posted.opening) {
        done.text = QStringLiteral("حُفظ في الرصيد الافتتاحي • ") +
                    Iqd::format(posted.receivedUnits) +
                    QStringLiteral(" وحدة — متاحة للبيع الآن، تابع الإدخال متى شئت");
    } else {
        QString part;
        if (posted.supplierDocPart >= 2)
            part = QStringLiteral("الجزء ") + QString::number(posted.supplierDocPart) +
                   QStringLiteral(" من القائمة ") +
                   isolate(posted.supplierDocNo.value_or(QString()), {.leftToRight = true}) +
                   QStringLiteral(" • ");
        // The numbers keep their own direction inside the Arabic line.
        done.text = isolate(posted.docNo, {.leftToRight = true}) + QStringLiteral(" • ") + part +
                    Iqd::format(posted.receivedUnits) + QStringLiteral(" وحدة • ") +
                    Iqd::withSymbol(posted.totalIqd);
    }
    messages.append(done);
    const std::int64_t variance = posted.costVarianceIqd;
    // A variance of exactly 100 either way stays silent; 101 or -101 adds the note. Opening stock
    // goes through this test too.
    if (variance > 100 || variance < -100) {
        BuyMessage note;
        note.tone = Tone::warn;
        note.width = 460;
        note.durationMs = 6000;
        note.text =
            QStringLiteral("فرق كلفة ") + (variance > 0 ? QStringLiteral("+") : QString()) +
            Iqd::withSymbol(variance) +
            QStringLiteral(" سُجّل على حساب فروقات الأسعار — الدفعة موجودة مسبقاً بكلفة مختلفة.");
        messages.append(note);
    }
    return messages;
}

SubmitRefusal refusalOf(const PurchaseState& state, bool continuing) {
    SubmitRefusal refusal;
    auto warning = [](QString text) {
        BuyMessage m;
        m.text = std::move(text);
        m.tone = Tone::warn;
        m.width = 420;
        m.durationMs = 4000;
        return m;
    };
    if (const auto* failed = std::get_if<PurchaseFailed>(&state)) {
        // The question is asked only on a first try. Once the user is continuing the same paper, a
        // second duplicate answer becomes an ordinary warning, so the question cannot repeat
        // itself. A state that is neither failed nor blocked leaves the refusal empty.
        if (failed->failure.code() == QStringLiteral("duplicate_supplier_doc") && !continuing)
            refusal.askDocClash = true;
        else
            refusal.message = warning(failed->failure.message());
    } else if (std::holds_alternative<PurchaseBlocked>(state)) {
        refusal.message = warning(QStringLiteral("لا يمكن الترحيل حالياً — تحقّق من الجلسة"));
    }
    return refusal;
}

}  // namespace velora::buy_functions
