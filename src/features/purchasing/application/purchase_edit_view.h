#pragma once

// The purchase correction dialog's state: loading, then the purchase gone
// ("لم تعد هذه القائمة موجودة") or editing; editing goes to saving on save,
// back to editing with the refusal as a note when the repository refuses (or
// with the fixed text after an unexpected error), and ends by closing with
// true once saved. Every change of a field or of the supplier clears the note.

#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_batch_edit.h"
#include "domain/purchasing/purchase_edit_doc.h"
#include "domain/purchasing/purchase_records.h"
#include "domain/session/posting_gate.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace velora {

class ProviderContainer;

// What the person has typed and chosen, and how the last save went.
struct PurchaseEditInput {
    QString number;  // the supplier's invoice number field
    QString search;
    QHash<QString, QString> batchNumbers;  // by batch id, as typed
    QHash<QString, QString> expiries;      // by batch id, as typed
    std::optional<QString> supplierId;     // the chosen supplier
    bool saving = false;
    std::optional<QString> error;

    friend bool operator==(const PurchaseEditInput&, const PurchaseEditInput&) = default;
};

// One batch of the purchase as the dialog lists it.
struct PurchaseEditLotView {
    QString batchId;
    QString name;
    QString stored;      // the stored number (placeholders read) · the stored month
    QString quantity;    // "20 علبة"
    QString numberHint;  // "غير معروف" for a placeholder, else ""
    bool listed = true;  // the search keeps it
    bool numberMarked = false;
    bool expiryMarked = false;
    QString message;  // "" when the batch is fine

    friend bool operator==(const PurchaseEditLotView&, const PurchaseEditLotView&) = default;
};

struct PurchaseEditView {
    enum class Body { loading, missing, editing };
    Body body = Body::loading;
    QString subtitle;
    QString error;  // the danger note; "" none

    // The supplier's invoice number.
    bool numberMarked = false;
    std::optional<QString> numberWas;  // the stored number ("—" when none) while changed
    QString numberError;

    // The supplier, only when the purchase has one.
    bool supplierShown = false;
    QList<QPair<QString, QString>> supplierChoices;  // (id, name)
    QString chosenSupplier;
    bool pickerEnabled = false;
    std::optional<QString> supplierWas;  // the old supplier's name while another is chosen
    QString supplierNote;                // "" none
    bool supplierNoteIsLock = false;     // muted with the alert icon, else the wallet

    QString lotsTitle;
    bool searchShown = false;
    QList<PurchaseEditLotView> lots;  // every batch, in the purchase's order
    bool noMatch = false;             // the search leaves none

    int changeCount = 0;
    QString countText;
    bool cancelEnabled = true;
    bool saveEnabled = false;
    bool saving = false;
    QString saveLabel;

    // Set once the dialog should close with this answer.
    std::optional<bool> closedWith;

    friend bool operator==(const PurchaseEditView&, const PurchaseEditView&) = default;
};

// What a save hands to the repository.
struct PurchaseEditRequest {
    PurchaseBatchEdits batchEdits;
    std::optional<QString> supplierDocNo;
    std::optional<QString> supplierId;

    friend bool operator==(const PurchaseEditRequest&, const PurchaseEditRequest&) = default;
};

namespace purchase_edit_view {

// The fields as the purchase opens: its number, each batch's number (empty
// for a placeholder) and month, its own supplier chosen.
PurchaseEditInput start(const PurchaseEditDoc& doc);

// The number field trimmed.
QString newNo(const PurchaseEditInput& in);
// A supplier is chosen and it is not the purchase's.
bool supplierChanged(const PurchaseEditDoc& doc, const PurchaseEditInput& in);
// The batch's number field trimmed; empty over a placeholder keeps it.
QString numberOf(const PurchaseEditLine& line, const PurchaseEditInput& in);
std::optional<QDate> expiryOf(const PurchaseEditLine& line, const PurchaseEditInput& in);
// The number's clash with another paper of the chosen supplier, or none.
std::optional<QString> noError(const PurchaseEditDoc& doc, const PurchaseEditInput& in);
// A message per failing batch, by batch id, worked out in list order.
QHash<QString, QString> lineErrors(const PurchaseEditDoc& doc, const PurchaseEditInput& in);
int changeCount(const PurchaseEditDoc& doc, const PurchaseEditInput& in);
bool lineChanged(const PurchaseEditLine& line, const PurchaseEditInput& in);
PurchaseEditRequest request(const PurchaseEditDoc& doc, const PurchaseEditInput& in);

// "5/3/2026" of "2026-03-05"; the text itself when it is no ISO date.
QString dayMonthYear(const QString& isoDate);
// "لا تغييرات بعد", or "3 تغييرات · تُسجَّل باسمك".
QString countText(int count);
// The purchase's supplier first when the list lacks it, then every listed one.
QList<QPair<QString, QString>> supplierChoices(const PurchaseEditDoc& doc,
                                               const QList<SupplierRow>& suppliers);

PurchaseEditView of(const std::optional<PurchaseEditDoc>& doc, bool loading,
                    const QList<SupplierRow>& suppliers, const PurchaseEditInput& in);

// The danger note after a save error that is no refusal.
QString unexpectedFailure();

}  // namespace purchase_edit_view

// The dialog's state holder: loads the purchase, follows the suppliers,
// holds what was typed and saves in the posting context's name.
class PurchaseEditViewHolder : public StateHolder<PurchaseEditView> {
    Q_OBJECT
public:
    PurchaseEditViewHolder(ProviderContainer& container, PostingContext posting, QString invoiceId,
                           QObject* parent = nullptr);

    const std::optional<PurchaseEditDoc>& doc() const { return m_doc; }
    const PurchaseEditInput& input() const { return m_input; }

    void setNumber(const QString& text);
    void setSearch(const QString& text);
    void setBatchNumber(const QString& batchId, const QString& text);
    void setExpiry(const QString& batchId, const QString& text);
    // A month picked in the calendar: the field reads it as typed.
    void pickExpiry(const QString& batchId, const QDate& month);
    void chooseSupplier(const QString& supplierId);
    // Saves while save is enabled.
    void save();

private:
    void loaded(std::optional<PurchaseEditDoc> doc);
    void edited();
    void refresh();

    ProviderContainer& m_container;
    PostingContext m_posting;
    QString m_invoiceId;
    bool m_loading = true;
    std::optional<PurchaseEditDoc> m_doc;
    PurchaseEditInput m_input;
    std::optional<bool> m_closedWith;
};

}  // namespace velora
