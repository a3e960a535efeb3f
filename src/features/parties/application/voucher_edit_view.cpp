/*
 * Turns one voucher and the typed texts into the state of a dialog that either corrects the
 * voucher or voids it. The free functions are pure: they take the voucher, the input and the
 * business date and return texts, flags or the whole view. The holder keeps the input and
 * publishes a freshly built view after each change. run() marks the input busy, starts the
 * repository's coroutine and lets finish() bring the outcome back, as an error that frees the
 * dialog or as the confirmation that closes it.
 */
#include "features/parties/application/voucher_edit_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/voucher_providers.h"
#include "data/parties/voucher_repository.h"
#include "domain/common/iqd.h"
#include "domain/parties/party_failure.h"
#include "domain/sale/sale_failure.h"
#include "features/parties/application/party_forms_view.h"
#include "kit/text/figure_text.h"

#include <QPointer>

namespace velora {

namespace {

const Logger& voucherEditLog() {
    static const Logger logger(QStringLiteral("vouchers"));
    return logger;
}

// The refusal's own words, or the fixed text for anything unexpected
// (logged): the dialog must never be left busy with dead buttons.
QString voucherEditFailureText(const QString& voucherId, std::exception_ptr error) {
    // An exception_ptr can't be inspected directly, so it is thrown again to be matched by type.
    // It must not be null; the callers pass std::current_exception() from inside a catch block.
    try {
        std::rethrow_exception(error);
    } catch (const VoucherFailure& failure) {
        return failure.message();
    } catch (const SaleFailure& failure) {
        return failure.message();
    } catch (...) {
        voucherEditLog().severe(
            QStringLiteral("Voucher ") + voucherId + QStringLiteral(" could not be corrected"),
            error);
        return party_forms::unexpectedSaveError();
    }
}

}  // namespace

namespace voucher_edit {

// A missing number or note becomes an empty string, the same reading changes() uses, so a freshly
// opened correction has nothing to save and its action starts disabled.
VoucherEditInput start(const Voucher& voucher) {
    VoucherEditInput in;
    in.extNo = voucher.extNo.value_or(QString());
    in.note = voucher.note.value_or(QString());
    return in;
}

QString partyName(const Voucher& voucher) {
    return voucher.partyName.isEmpty() ? QStringLiteral("الحساب") : voucher.partyName;
}

// Missing, empty and blank texts count as equal: a stored note of none against a typed "  " is no
// change. The external number counts for payments alone, matching extShown, which hides that field
// on a receipt.
bool changes(const Voucher& voucher, const VoucherEditInput& in) {
    if (in.note.trimmed() != voucher.note.value_or(QString()).trimmed())
        return true;
    return voucher.direction == VoucherDirection::payment &&
           in.extNo.trimmed() != voucher.extNo.value_or(QString()).trimmed();
}

bool reasonReady(const QString& reason) {
    return reason.trimmed().size() >= 3;
}

// Voiding reverses the voucher: for a receipt the party owes the amount again and the cash leaves
// the drawer, for a payment the amount is due to the party again and the cash comes back in.
QList<VoidEffect> effects(const Voucher& voucher, const QString& businessDate) {
    const bool receipt = voucher.direction == VoucherDirection::receipt;
    const QString amount = voidFigure(Iqd::format(voucher.amountIqd));
    const QString party = voidEscaped(partyName(voucher));
    QList<VoidEffect> rows;
    rows.append({PosIcon::users, QStringLiteral("يعود ") + amount +
                                     (receipt ? QStringLiteral(" د.ع ديناً على ")
                                              : QStringLiteral(" د.ع مستحقاً لـ ")) +
                                     party + QStringLiteral(".")});
    // The dates are compared as plain strings, so both must use the same format. Whichever way
    // this goes, the row tells the person that the reversal lands in the current session; a
    // different date adds that the voucher's own day stays as it was.
    if (voucher.businessDate == businessDate) {
        rows.append({PosIcon::wallet, (receipt ? QStringLiteral("يخرج") : QStringLiteral("يدخل")) +
                                          QStringLiteral(" المبلغ من الصندوق في جلسة اليوم.")});
    } else {
        rows.append({PosIcon::wallet,
                     QStringLiteral("الوصل من يوم مختوم (") + voidEscaped(voucher.businessDate) +
                         QStringLiteral("). لا يُعدَّل صندوق ذلك اليوم، ويُسجَّل العكس في "
                                        "الجلسة الحالية.")});
    }
    rows.append({PosIcon::receipt, QStringLiteral("يبقى الوصل في السجل بختم «ملغى» مع السبب "
                                                  "واسمك والوقت. لا يمكن التراجع.")});
    return rows;
}

// Fills in just what the mode needs: effects stays empty in a correction and extShown stays false
// in a void. The done field is left for publish() to add.
VoucherEditView of(const Voucher& voucher, const QString& businessDate, bool voidMode,
                   const VoucherEditInput& in) {
    VoucherEditView v;
    v.subtitle = voucher.docNo + QStringLiteral(" · ") + partyName(voucher);
    v.busy = in.busy;
    v.backEnabled = !in.busy;
    v.error = in.error;
    v.danger = voidMode;
    if (voidMode) {
        v.title = QStringLiteral("إلغاء الوصل");
        v.actionLabel = QStringLiteral("تأكيد الإلغاء");
        v.actionEnabled = !in.busy && reasonReady(in.reason);
        v.effects = effects(voucher, businessDate);
    } else {
        v.title = QStringLiteral("تعديل الوصل");
        v.actionLabel = QStringLiteral("حفظ التعديلات");
        v.actionEnabled = !in.busy && changes(voucher, in);
        v.extShown = voucher.direction == VoucherDirection::payment;
    }
    return v;
}

// The singular is used for exactly 1; 0 and 2 both take the plural.
QString savedText(int count, const QString& docNo) {
    return QStringLiteral("تم حفظ ") + QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("تعديل") : QStringLiteral("تعديلات")) +
           QStringLiteral(" على ") + docNo;
}

QString voidedText(const Voucher& voucher) {
    return QStringLiteral("أُلغي ") + voucher.docNo + QStringLiteral(" — عُكس ") +
           figureText(voucher.amountIqd, {.currency = true}) + QStringLiteral(" على ") +
           voucher.partyName;
}

}  // namespace voucher_edit

// The members are initialised in their declared order, so m_voucher is ready before m_in reads it.
// start() must be given m_voucher, since the parameter has been moved from by then.
VoucherEditViewHolder::VoucherEditViewHolder(ProviderContainer& container, PostingContext posting,
                                             bool voidMode, Voucher voucher, QObject* parent)
    : StateHolder<VoucherEditView>(VoucherEditView{}, parent),
      m_container(container),
      m_posting(std::move(posting)),
      m_void(voidMode),
      m_voucher(std::move(voucher)),
      m_in(voucher_edit::start(m_voucher)) {
    publish();
}

void VoucherEditViewHolder::publish() {
    VoucherEditView v = voucher_edit::of(m_voucher, m_posting.businessDate, m_void, m_in);
    v.done = m_done;
    setState(std::move(v));
}

void VoucherEditViewHolder::setExtNo(const QString& text) {
    m_in.extNo = text;
    publish();
}

void VoucherEditViewHolder::setNote(const QString& text) {
    m_in.note = text;
    publish();
}

void VoucherEditViewHolder::setReason(const QString& text) {
    m_in.reason = text;
    publish();
}

// An empty error means success, so a failure has to arrive with some text. On success busy stays
// true, which keeps the buttons disabled and blocks a second run() while the dialog closes.
void VoucherEditViewHolder::finish(const QString& error, const QString& confirmation) {
    if (!error.isEmpty()) {
        m_in.busy = false;
        m_in.error = error;
    } else {
        m_done = confirmation;
    }
    publish();
}

void VoucherEditViewHolder::run() {
    // Stops a second click from posting twice, and a call made while the input isn't ready, even
    // if no button was involved.
    if (m_in.busy || !state().actionEnabled)
        return;
    // This comes before the repository call because a QCoro task starts running at once and may
    // end without suspending. Set afterwards, busy could overwrite the result of finish() and lock
    // the dialog.
    m_in.busy = true;
    m_in.error.clear();
    publish();
    auto repository = m_container.read(voucherRepositoryProvider);
    if (m_void) {
        // The lambda captures nothing and takes everything as parameters, because parameters are
        // copied into the coroutine's frame while captures would die with this local lambda when
        // run() returns. The QPointer turns null if the holder is destroyed during the wait.
        auto voiding = [](QPointer<VoucherEditViewHolder> self,
                          std::shared_ptr<VoucherRepository> /*alive while it runs*/,
                          Voucher voucher, QCoro::Task<> task) -> QCoro::Task<> {
            QString error;
            try {
                co_await std::move(task);
            } catch (...) {
                error = voucherEditFailureText(voucher.id, std::current_exception());
            }
            // With the holder gone there is nobody to tell, so the outcome is dropped. The
            // confirmation is built even after a failure, but finish() ignores it then.
            if (self)
                self->finish(error, voucher_edit::voidedText(voucher));
        };
        runUnawaited(voiding(this, repository, m_voucher,
                             repository->voidVoucher(m_posting, m_voucher.id, m_in.reason)));
    } else {
        // Built like the void above, except that the task yields the number of changes for the
        // confirmation.
        auto saving = [](QPointer<VoucherEditViewHolder> self,
                         std::shared_ptr<VoucherRepository> /*alive while it runs*/,
                         QString voucherId, QString docNo, QCoro::Task<int> task) -> QCoro::Task<> {
            QString error;
            int count = 0;
            try {
                count = co_await std::move(task);
            } catch (...) {
                error = voucherEditFailureText(voucherId, std::current_exception());
            }
            if (self)
                self->finish(error, voucher_edit::savedText(count, docNo));
        };
        // The texts go to the repository as typed; the trimming in changes() serves the comparison
        // alone.
        runUnawaited(saving(this, repository, m_voucher.id, m_voucher.docNo,
                            repository->edit(m_posting, m_in.extNo, m_in.note, m_voucher.id)));
    }
}

}  // namespace velora
