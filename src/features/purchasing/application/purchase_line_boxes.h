#pragma once

#include "domain/common/text_edit_value.h"
#include "domain/purchasing/purchase_draft.h"
#include "kit/theme/tone.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The six typed boxes of a purchase line, in reading order; the desktop table
// row and the narrow line card edit a line through the same boxes.
enum class LineBox { qty, loose, cost, expiry, batch, price };

namespace purchase_line_boxes {

inline constexpr LineBox kReadingOrder[] = {LineBox::qty,    LineBox::loose, LineBox::cost,
                                            LineBox::expiry, LineBox::batch, LineBox::price};

// The rules every edit of a box passes, in order: Western digits always, then
// digits only (quantities and money), the expiry typing rule, capitals (the
// batch) and thousands grouping (money).
QList<TextInputFormatter> formatters(LineBox box);

// Keeps only the digits 0-9, the caret after the same digit.
TextEditValue digitsOnly(const TextEditValue& oldValue, const TextEditValue& newValue);
// The whole text in capitals, the selection kept.
TextEditValue upperCase(const TextEditValue& oldValue, const TextEditValue& newValue);

// What a box shows when it is made from a line (and when it is rewritten).
QString firstText(LineBox box, const PurchaseDraftLine& line);

// A box's number: every "," removed, trimmed, read as a whole number; 0 when
// it does not read.
std::int64_t readNumber(const QString& text);

// The line after the box took `text`, or none when the box leaves the line as
// it is (a half-typed expiry).
std::optional<PurchaseDraftLine> edited(LineBox box, const PurchaseDraftLine& line,
                                        const QString& text);

// Whether the box's text still reads as the line's value; a box that does is
// left as typed when the line changes.
bool inStep(LineBox box, const PurchaseDraftLine& line, const QString& text);

}  // namespace purchase_line_boxes

// What one row of the purchase table shows besides its boxes, worked out
// from the line, its share of the supplier discount, the form's opening flag,
// the opening stock saved so far and today's date.
struct PurchaseTableRowView {
    QString stockText;                     // "مخزون حالي 3 شريط + 4 حبة"
    std::optional<QString> duplicateNote;  // opening stock already saved
    QString chipText;
    bool chipActive = false;
    bool showLoose = false;
    QString looseLabel;                // "حبة سائبة"
    std::optional<QString> freeText;   // "+3 مجاناً"
    bool showLevel = false;            // the box and strip selector
    std::optional<QString> levelNote;  // "= 20 شريط"
    std::optional<QString> costNote;   // "الفعلية 950"
    QString valueText;
    bool expiryWarning = false;
    bool expired = false;
    bool batchWarning = false;
    QString priceHint;  // the level's current price, or none
    bool priceChanged = false;
    std::optional<QString> priceUnit;  // "/ علبة"
    std::optional<QString> priceNote;  // "▲ كان 1,000"
    bool priceUp = false;
    QString profitText;  // "—", "+1,200", "-300"
    Tone profitTone = Tone::muted;
    std::optional<QString> marginText;  // "هامش 24.5%"
    Tone marginTone = Tone::plain;

    friend bool operator==(const PurchaseTableRowView&, const PurchaseTableRowView&) = default;
};

namespace purchase_table_row {

// "سبق إدخالها في الرصيد الافتتاحي: …": only in opening mode, for a product
// whose opening stock already saved is above 0.
std::optional<QString> duplicateNote(const PurchaseDraftLine& line, bool opening,
                                     std::int64_t savedPieces);

PurchaseTableRowView of(const PurchaseDraftLine& line, std::int64_t share, bool opening,
                        std::int64_t savedPieces, const QDate& today);

}  // namespace purchase_table_row

}  // namespace velora
