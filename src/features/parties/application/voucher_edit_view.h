#pragma once

#include "core/providers/state_holder.h"
#include "data/parties/voucher.h"
#include "domain/session/posting_gate.h"
#include "features/documents/application/void_parts.h"

#include <QList>
#include <QString>

namespace velora {

class ProviderContainer;

// What the person has typed into the correction dialog, and how the last
// attempt went.
struct VoucherEditInput {
    QString extNo;
    QString note;
    QString reason;
    bool busy = false;
    QString error;  // empty: none
};

struct VoucherEditView {
    QString title;
    QString subtitle;
    bool danger = false;  // the void mode's alert icon and danger tone
    QString actionLabel;
    bool actionEnabled = false;
    bool backEnabled = true;
    bool busy = false;
    bool extShown = false;      // payment vouchers only
    QList<VoidEffect> effects;  // void mode only
    QString error;
    // Saved or voided: the dialog closes with this confirmation.
    std::optional<QString> done;

    friend bool operator==(const VoucherEditView&, const VoucherEditView&) = default;
};

namespace voucher_edit {

// The fields as the dialog opens.
VoucherEditInput start(const Voucher& voucher);
// The party as the dialog names it: "الحساب" for an empty name.
QString partyName(const Voucher& voucher);
// Whether the trimmed texts differ from what is stored.
bool changes(const Voucher& voucher, const VoucherEditInput& in);
// A reason of at least three characters once trimmed.
bool reasonReady(const QString& reason);
// What the void will do; `businessDate` is the posting context's.
QList<VoidEffect> effects(const Voucher& voucher, const QString& businessDate);
VoucherEditView of(const Voucher& voucher, const QString& businessDate, bool voidMode,
                   const VoucherEditInput& in);
// "تم حفظ 1 تعديل على PAY-T-000003", "تم حفظ 2 تعديلات على …".
QString savedText(int count, const QString& docNo);
// "أُلغي RCV-… — عُكس 25,000 د.ع على …".
QString voidedText(const Voucher& voucher);

}  // namespace voucher_edit

// The correction dialog's state: what was typed, and the save or the void.
class VoucherEditViewHolder : public StateHolder<VoucherEditView> {
    Q_OBJECT
public:
    VoucherEditViewHolder(ProviderContainer& container, PostingContext posting, bool voidMode,
                          Voucher voucher, QObject* parent = nullptr);

    const VoucherEditInput& input() const { return m_in; }
    void setExtNo(const QString& text);
    void setNote(const QString& text);
    void setReason(const QString& text);
    // Saves the correction, or voids in the void mode.
    void run();

private:
    void publish();
    void finish(const QString& error, const QString& confirmation);

    ProviderContainer& m_container;
    PostingContext m_posting;
    bool m_void;
    Voucher m_voucher;
    VoucherEditInput m_in;
    std::optional<QString> m_done;
};

}  // namespace velora
