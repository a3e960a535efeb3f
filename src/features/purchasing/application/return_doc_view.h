#pragma once

#include "core/providers/state_holder.h"
#include "domain/purchasing/purchase_return_doc.h"
#include "domain/session/posting_gate.h"
#include "features/documents/application/void_parts.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velora {

class ProviderContainer;

// What the person has typed and chosen in a supplier return's dialog, and
// how the last attempt went. The texts outlive the switch between viewing
// and void mode.
struct ReturnDocInput {
    QString number;  // the supplier's return number
    QString note;
    QString reason;  // the chosen reason text
    QString voidReason;
    bool voidMode = false;
    bool busy = false;
    QString error;  // empty: none
};

// What the dialog may do for the person at the till.
struct ReturnDocRights {
    bool context = false;  // a posting context is open
    bool receiveStock = false;
    bool voidPurchaseReturn = false;
};

// One tile of the information grid: a small label above a bold value.
struct ReturnDocTile {
    QString label;
    QString value;
    bool leftToRight = false;  // a document number

    friend bool operator==(const ReturnDocTile&, const ReturnDocTile&) = default;
};

struct ReturnDocView {
    // The header.
    QString title;
    bool titleLeftToRight = false;
    PosIcon icon = PosIcon::truck;
    Tone tone = Tone::accent;
    QString subtitle;
    QString error;

    bool voidMode = false;
    bool readOnly = true;
    int changes = 0;
    bool duplicate = false;

    // The viewing body.
    QList<ReturnDocTile> tiles;
    QString numberShown;  // read-only: the number or "—"
    QString reasonShown;
    std::optional<QString> noteShown;  // read-only: only when there is one
    QString numberHelp;                // the help or, while duplicate, the clash line
    QStringList reasonChips;
    int reasonChosen = -1;  // the chip of the chosen reason, -1: none

    // The void body.
    QList<VoidEffect> effects;

    // The footer.
    bool voidButtonShown = false;
    bool voidButtonEnabled = false;
    bool closeEnabled = true;
    bool saveShown = false;
    bool saveEnabled = false;
    bool saveBusy = false;
    bool backEnabled = true;
    bool confirmEnabled = false;
    bool confirmBusy = false;

    // The text the dialog closes with after a save or a void.
    std::optional<QString> closedWith;

    friend bool operator==(const ReturnDocView&, const ReturnDocView&) = default;
};

namespace return_doc_view {

ReturnDocInput start(const PurchaseReturnDoc& doc);
// How many of the number, the reason and the note differ from the stored ones
// (the texts trimmed; "" for none).
int changes(const PurchaseReturnDoc& doc, const ReturnDocInput& in);
// The trimmed number is that of another loaded return of the same supplier
// that is not void.
bool duplicate(const PurchaseReturnDoc& doc, const QList<PurchaseReturnDoc>& loaded,
               const QString& number);
// The five reason labels, then the return's own reason when it is none of
// them and not "—".
QStringList reasonChips(const PurchaseReturnDoc& doc);
// What a void will do, by settlement.
QList<VoidEffect> effects(const PurchaseReturnDoc& doc);
// The business date isolated left to right after the supplier name.
QString subtitle(const PurchaseReturnDoc& doc);
ReturnDocView of(const PurchaseReturnDoc& doc, const QList<PurchaseReturnDoc>& loaded,
                 const ReturnDocRights& rights, const ReturnDocInput& in);
// "تم حفظ 1 تعديل على PRT-…", "تم حفظ 2 تعديلات على …".
QString savedText(int count, const QString& docNo);
// "أُلغي PRT-… — رجعت 12 وحدة إلى المخزن".
QString voidedText(const QString& docNo, std::int64_t pieces);
// The information grid: four tiles to a row from 520 wide, else two; each
// (width − (per row − 1) × 8) / per row wide.
int tilesPerRow(int width);
int tileWidth(int width);
// The text shown for a failure that is no refusal.
QString unexpectedFailure();

}  // namespace return_doc_view

// The dialog's state: the return, the page's loaded returns, the posting
// context and the two rights (live), what was typed, and the save and void.
class ReturnDocViewHolder : public StateHolder<ReturnDocView> {
    Q_OBJECT
public:
    ReturnDocViewHolder(ProviderContainer& container, PurchaseReturnDoc doc,
                        QList<PurchaseReturnDoc> loaded, std::optional<PostingContext> posting,
                        QObject* parent = nullptr);

    const PurchaseReturnDoc& doc() const { return m_doc; }
    const ReturnDocInput& input() const { return m_input; }

    void setNumber(const QString& text);
    void setNote(const QString& text);
    void setVoidReason(const QString& text);
    void chooseReason(int chip);
    void enterVoidMode();
    void leaveVoidMode();
    // Corrects the return (while save is enabled).
    void save();
    // Voids the return (while the confirm is enabled).
    void confirmVoid();

private:
    void refresh();
    void finish(std::optional<QString> closedWith, QString error);

    ProviderContainer& m_container;
    PurchaseReturnDoc m_doc;
    QList<PurchaseReturnDoc> m_loaded;
    std::optional<PostingContext> m_posting;
    ReturnDocInput m_input;
    std::optional<QString> m_closedWith;
};

}  // namespace velora
