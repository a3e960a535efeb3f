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

// Every batch's row and message, kept up to date batch by batch: a change in
// one batch works out that batch's own checks again, and the messages of the
// batches sharing its product, number and month before or after the change
// (the first of them stays clean, the later ones name it); the count of
// failing batches and of changes over the batches follow. Gives what
// `purchase_edit_view::lineErrors` and the batches' share of `changeCount`
// give over the whole purchase.
class PurchaseEditLines {
public:
    // Works out every batch from the fields.
    void reset(const PurchaseEditDoc& doc, const PurchaseEditInput& in);
    // The batch `batchId`'s fields changed; false for a batch not in the purchase.
    bool update(const PurchaseEditDoc& doc, const PurchaseEditInput& in, const QString& batchId);

    // The rows with their messages and marks, every one listed.
    const QList<PurchaseEditLotView>& lots() const { return m_lots; }
    // The batch's name in lower case, for the search.
    const QString& lowerName(int index) const { return m_lines[index].lowerName; }
    int failing() const { return m_failing; }
    int changes() const { return m_changes; }
    // The messages by batch id.
    QHash<QString, QString> errors() const;

private:
    struct Line {
        QString own;  // the batch's own failure, "" when it passes
        QString key;  // product | number | month once it passes; "" else
        int changes = 0;
        QString lowerName;
    };
    void check(const PurchaseEditDoc& doc, const PurchaseEditInput& in, int index);
    void place(int index);
    void unplace(int index);
    void showGroup(const QString& key);
    void setMessage(int index, const QString& message);

    QList<Line> m_lines;
    QList<PurchaseEditLotView> m_lots;
    QHash<QString, int> m_indexOf;
    // The passing batches of each key, in list order.
    QHash<QString, QList<int>> m_groups;
    int m_failing = 0;
    int m_changes = 0;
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
// The same from batches already worked out for `in`.
PurchaseEditView of(const std::optional<PurchaseEditDoc>& doc, bool loading,
                    const QList<SupplierRow>& suppliers, const PurchaseEditInput& in,
                    const PurchaseEditLines& lines);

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
    PurchaseEditLines m_lines;
    std::optional<bool> m_closedWith;
};

}  // namespace velora
