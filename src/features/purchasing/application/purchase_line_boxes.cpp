/*
 * Turns the typed boxes of a purchase line into line values and back, and works out the texts and
 * tones of a table row. Typing goes through the formatter chain, then the finished text is read
 * into a changed copy of the line. When the line changes from elsewhere, the box text is compared
 * by what it reads as, so equal values keep the user's own typing. The row view builds on the
 * narrow card's view, so both layouts show the same cost, value and expiry results. Nothing here
 * holds state: each result comes from the arguments alone.
 */
#include "features/purchasing/application/purchase_line_boxes.h"

#include "domain/common/amount_limit.h"
#include "domain/common/iqd.h"
#include "domain/common/text_input_formatters.h"
#include "domain/purchasing/purchase_field_text.h"
#include "features/purchasing/application/line_extras_view.h"
#include "features/purchasing/application/purchase_line_editor_view.h"

#include <algorithm>

namespace velora {

namespace purchase_line_boxes {

// The order matters: digitsOnly drops whatever is not 0-9, so digits must already be Western when
// it runs, and grouping comes last because it writes the commas for the text the earlier rules let
// through.
QList<TextInputFormatter> formatters(LineBox box) {
    QList<TextInputFormatter> rules{WesternDigits{}};
    switch (box) {
        case LineBox::qty:
        case LineBox::loose:
            rules << TextInputFormatter(digitsOnly);
            break;
        case LineBox::cost:
        case LineBox::price:
            rules << TextInputFormatter(digitsOnly) << TextInputFormatter(AmountLimit{})
                  << TextInputFormatter(GroupThousands{});
            break;
        case LineBox::expiry:
            rules << TextInputFormatter(purchase_field_text::formatExpiryTyping);
            break;
        case LineBox::batch:
            rules << TextInputFormatter(upperCase);
            break;
    }
    return rules;
}

// Tells a comma typed by hand from one the grouping wrote. "12" edited to "1,2" gains one
// character and one comma, so the old value comes back. "1,234" edited to "1,2345" has no new
// comma, so the text passes unchanged for the grouping to redo. "1,234" pasted into an empty box
// gains more than one character, so its comma is dropped and "1234" remains.
TextEditValue digitsOnly(const TextEditValue& oldValue, const TextEditValue& newValue) {
    const QString& text = newValue.text;
    const auto oldCommas = oldValue.text.count(QLatin1Char(','));
    const auto newCommas = text.count(QLatin1Char(','));
    // A comma typed by hand is refused whole: dropped from a regrouped text
    // it would read to the grouping as a deleted separator.
    if (newCommas > oldCommas && text.size() == oldValue.text.size() + 1)
        return oldValue;
    // Separators already there are the grouping's own; it writes them anew.
    const bool keepCommas = newCommas <= oldCommas;
    auto kept = [&](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               (keepCommas && c == QLatin1Char(','));
    };
    // Moves a caret by counting the kept characters before it: in "12a3" with the caret at 3, two
    // are kept, so it lands at 2 in "123". An offset past the end counts the whole text, and a
    // negative one gives 0.
    auto keptBefore = [&](int offset) {
        int n = 0;
        for (int i = 0; i < std::min<int>(offset, int(text.size())); ++i)
            if (kept(text[i]))
                ++n;
        return n;
    };
    QString out;
    for (const QChar c : text)
        if (kept(c))
            out.append(c);
    // Characters are only ever dropped, so equal length means equal text and the selection needs
    // no work.
    if (out.size() == text.size())
        return newValue;
    return TextEditValue{out, keptBefore(newValue.selectionStart),
                         keptBefore(newValue.selectionEnd)};
}

TextEditValue upperCase(const TextEditValue&, const TextEditValue& newValue) {
    TextEditValue out = newValue;
    out.text = newValue.text.toUpper();
    // An upper case form of another length (ß) would move the selection.
    if (out.text.size() != newValue.text.size())
        out.selectionStart = out.selectionEnd = int(out.text.size());
    return out;
}

// A zero loose count or cost shows as an empty box, which readNumber turns back into 0, while a
// zero quantity is written out. The expiry stays empty until it counts as entered, even if the
// line holds a date.
QString firstText(LineBox box, const PurchaseDraftLine& line) {
    switch (box) {
        case LineBox::qty:
            return QString::number(line.qty);
        case LineBox::loose:
            return line.loosePieces == 0 ? QString() : QString::number(line.loosePieces);
        case LineBox::cost:
            return line.unitCostIqd == 0 ? QString() : Iqd::format(line.unitCostIqd);
        case LineBox::price:
            return line.suggestedPriceIqd ? Iqd::format(*line.suggestedPriceIqd) : QString();
        case LineBox::batch:
            return line.batchNumber;
        case LineBox::expiry:
            return line.expiryEntered ? purchase_field_text::expiryText(line.expiryDate)
                                      : QString();
    }
    return {};
}

std::int64_t readNumber(const QString& text) {
    QString plain = text;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    // A number too large for 64 bits fails to convert and so gives 0; it never reaches the money
    // cap in edited.
    const qlonglong n = plain.trimmed().toLongLong(&ok);
    return ok ? std::int64_t(n) : 0;
}

// Each box fills in its own change and copyWith makes the new line; the given line is not touched.
// Only the expiry box can answer none.
std::optional<PurchaseDraftLine> edited(LineBox box, const PurchaseDraftLine& line,
                                        const QString& text) {
    PurchaseLineChanges c;
    switch (box) {
        case LineBox::qty:
            c.qty = readNumber(text);
            break;
        case LineBox::loose:
            c.loosePieces = readNumber(text);
            break;
        case LineBox::cost:
            c.unitCostIqd = std::min(readNumber(text), kMaxMoneyIqd);
            break;
        case LineBox::price:
            // An empty box and a typed 0 both read as 0 and mean "no suggested price". That needs
            // its own flag, since leaving the field unset would not ask for a change.
            if (const std::int64_t n = std::min(readNumber(text), kMaxMoneyIqd); n != 0)
                c.suggestedPriceIqd = n;
            else
                c.clearSuggestedPrice = true;
            break;
        case LineBox::batch:
            c.batchNumber = text;
            break;
        case LineBox::expiry:
            return purchase_line_editor::typedExpiry(line, text);
    }
    return line.copyWith(c);
}

// Compares values, not spelling: "1,250" and "1250" both match a cost of 1250, and an empty loose
// box matches 0. The batch is the exception and must match character for character.
bool inStep(LineBox box, const PurchaseDraftLine& line, const QString& text) {
    switch (box) {
        case LineBox::qty:
            return readNumber(text) == line.qty;
        case LineBox::loose:
            return readNumber(text) == line.loosePieces;
        case LineBox::cost:
            return readNumber(text) == line.unitCostIqd;
        case LineBox::price:
            // Emptiness is tested first because readNumber gives 0 for it, which could not be told
            // from a typed 0.
            if (text.trimmed().isEmpty())
                return !line.suggestedPriceIqd;
            return line.suggestedPriceIqd && readNumber(text) == *line.suggestedPriceIqd;
        case LineBox::batch:
            return text == line.batchNumber;
        case LineBox::expiry: {
            // A half-typed date parses to none, so it agrees with a line whose expiry is not
            // entered and is not wiped while the user is still typing.
            const std::optional<QDate> entered =
                line.expiryEntered ? std::optional<QDate>(line.expiryDate) : std::nullopt;
            return purchase_field_text::parseLineExpiry(text) == entered;
        }
    }
    return true;
}

}  // namespace purchase_line_boxes

namespace purchase_table_row {

namespace {

// Falls back to the plain grouped count when the line has no pack or the pack has no wording for
// this amount.
QString purchaseRowStock(const PurchaseDraftLine& line, std::int64_t pieces) {
    if (line.pack) {
        const QString text = line.pack->formatStock(pieces);
        if (!text.isEmpty())
            return text;
    }
    return Iqd::format(pieces);
}

}  // namespace

std::optional<QString> duplicateNote(const PurchaseDraftLine& line, bool opening,
                                     std::int64_t savedPieces) {
    if (!opening || savedPieces <= 0)
        return std::nullopt;
    const QString qty =
        line.pack ? line.pack->formatStock(savedPieces) : QString::number(savedPieces);
    return QStringLiteral("سبق إدخالها في الرصيد الافتتاحي: ") + qty +
           QStringLiteral(" — تأكّد أنها ليست مكرّرة");
}

// Uses two forms of the line: the line as entered for stock, level and price hint, and the posting
// line for profit and margin. With a line discount of 500 and a share of 200, profit is worked out
// on a discount of 700.
PurchaseTableRowView of(const PurchaseDraftLine& line, std::int64_t share, bool opening,
                        std::int64_t savedPieces, const QDate& today) {
    using Tone = Tone;
    const PurchaseLineEditorView card = purchase_line_editor::of(line, share, today);
    const PurchaseDraftLine p = purchase_line_editor::postingLine(line, share);
    PurchaseTableRowView v;
    v.stockText = QStringLiteral("مخزون حالي ") + purchaseRowStock(line, line.qtyOnHand);
    v.duplicateNote = duplicateNote(line, opening, savedPieces);
    v.chipText = line_extras_view::chipText(line);
    v.chipActive = line_extras_view::chipActive(line);
    if (opening)
        if (const auto loose = line.looseUnitName()) {
            v.showLoose = true;
            v.looseLabel = *loose + QStringLiteral(" سائبة");
        }
    if (line.bonusQty > 0)
        v.freeText =
            QStringLiteral("+") + QString::number(line.bonusQty) + QStringLiteral(" مجاناً");
    v.showLevel = line.pack && line.pack->isSplit() && line.pack->offers(PackLevel::box);
    // At box level the quantity is also told in strips: 2 boxes of 10 strips give "= 20" and the
    // strip's name.
    if (line.pack && line.level == PackLevel::box)
        v.levelNote = QStringLiteral("= ") + Iqd::format(line.qty * line.pack->stripsPerBox()) +
                      QLatin1Char(' ') + line.pack->nameOf(PackLevel::strip);
    v.costNote = card.costNote;
    v.valueText = card.valueText;
    v.expired = card.expired;
    v.expiryWarning = card.expiryWarning;
    v.batchWarning = line.batchNumber.isEmpty();
    const std::int64_t current = line.currentLevelPriceIqd();
    v.priceHint = current >= 1 ? Iqd::format(current) : QString();
    v.priceChanged = card.priceNote.has_value();
    if (const auto unit = line.unitName())
        v.priceUnit = QStringLiteral("/ ") + *unit;
    v.priceNote = card.priceNote;
    v.priceUp = card.priceUp;
    const auto profit = p.expectedProfitIqd();
    // Without a profit there is no margin either, so the row ends here. Whatever must show
    // regardless of profit has to be set above this return.
    if (!profit) {
        v.profitText = QStringLiteral("—");
        v.profitTone = Tone::muted;
        return v;
    }
    v.profitText = (*profit > 0 ? QStringLiteral("+") : QString()) + Iqd::format(*profit);
    v.profitTone = *profit > 0 ? Tone::ok : Tone::danger;
    if (const auto margin = p.expectedMarginPercent()) {
        v.marginText =
            QStringLiteral("هامش ") + QString::number(*margin, 'f', 1) + QLatin1Char('%');
        // A profit of zero or less is danger whatever the margin. Above that, 25 percent and up is
        // ok and less is accent, so 24.5 gives accent.
        v.marginTone = *profit <= 0 ? Tone::danger : (*margin >= 25 ? Tone::ok : Tone::accent);
    }
    return v;
}

}  // namespace purchase_table_row

}  // namespace velora
