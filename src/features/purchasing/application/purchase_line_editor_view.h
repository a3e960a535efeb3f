#pragma once

#include "domain/purchasing/purchase_draft.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace velora {

// The texts and flags of one line's card on a narrow buy screen, worked out
// from the line, its part of the supplier discount and today's date.
struct PurchaseLineEditorView {
    bool expired = false;              // the card's and the expiry box's warning
    bool expiryWarning = false;        // expired, or no expiry entered
    QString costLabel;                 // "كلفة الوحدة" / "كلفة العلبة"
    QString priceLabel;                // "سعر البيع" / "سعر بيع العلبة"
    QString priceHint;                 // "بلا تغيير" or the current price
    std::optional<QString> costNote;   // "الفعلية 950"
    std::optional<QString> priceNote;  // "▲ كان 1,000"
    bool priceUp = false;
    QString valueText;
    QString unitsText;
    std::optional<QString> marginText;  // none: "الربح —"
    std::optional<QString> profitText;
    std::optional<QString> bonusNote;

    friend bool operator==(const PurchaseLineEditorView&, const PurchaseLineEditorView&) = default;
};

namespace purchase_line_editor {

// The field grid: three columns above 462 px, else two, 10 px apart.
int columns(int width);
int fieldWidth(int width);

// The line as posted: its discount raised by its share of the supplier's.
PurchaseDraftLine postingLine(const PurchaseDraftLine& line, std::int64_t share);

PurchaseLineEditorView of(const PurchaseDraftLine& line, std::int64_t share, const QDate& today);

// The line after the expiry box changed, or none when the text is partial or
// bad (the line stays as it was). An emptied box keeps the date but no
// longer counts it as entered.
std::optional<PurchaseDraftLine> typedExpiry(const PurchaseDraftLine& line, const QString& text);

}  // namespace purchase_line_editor

}  // namespace velora
