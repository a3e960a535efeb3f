/*
 * Drives the dialog of one supplier return, in which its number, reason and note can be corrected
 * or the whole return voided. The functions in return_doc_view compute texts and enabled flags
 * from the document, the loaded returns, the rights and the input. The holder owns that input: a
 * setter changes it and calls refresh(), which rebuilds the view, and the actions check the flags
 * of that view before they act. save() and confirmVoid() set busy, run a repository task and end
 * in finish(), which leaves either an error or the closing text.
 */
#include "features/purchasing/application/return_doc_view.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/utils/async.h"
#include "data/purchasing/purchase_return_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_return_failure.h"
#include "domain/purchasing/purchase_return_terms.h"
#include "kit/text/figure_text.h"

#include <QPointer>

#include <exception>

namespace velora {

namespace return_doc_view {

namespace {

const QString& noneMark() {
    static const QString mark = QStringLiteral("—");
    return mark;
}

}  // namespace

ReturnDocInput start(const PurchaseReturnDoc& doc) {
    // An absent number or note becomes "", the same fallback that changes() compares against.
    ReturnDocInput in;
    in.number = doc.supplierReturnNo.value_or(QString());
    in.note = doc.note.value_or(QString());
    in.reason = doc.reason;
    return in;
}

// Counts fields, not keystrokes: a new number together with a note that only gained a trailing
// space gives 1. The result gates saving; the count in the saved message comes from the repository
// instead.
int changes(const PurchaseReturnDoc& doc, const ReturnDocInput& in) {
    int n = 0;
    if (in.number.trimmed() != doc.supplierReturnNo.value_or(QString()))
        ++n;
    if (in.reason != doc.reason)
        ++n;
    if (in.note.trimmed() != doc.note.value_or(QString()))
        ++n;
    return n;
}

bool duplicate(const PurchaseReturnDoc& doc, const QList<PurchaseReturnDoc>& loaded,
               const QString& number) {
    const QString wanted = number.trimmed();
    // A blank number never clashes, so several returns of one supplier may go without one.
    if (wanted.isEmpty())
        return false;
    for (const PurchaseReturnDoc& other : loaded) {
        // The return itself must be skipped, or its own unchanged number would count as a clash
        // and block every save.
        if (other.id == doc.id || other.voided || other.supplierId != doc.supplierId)
            continue;
        if (other.supplierReturnNo && other.supplierReturnNo->trimmed() == wanted)
            return true;
    }
    return false;
}

QStringList reasonChips(const PurchaseReturnDoc& doc) {
    QStringList chips;
    for (PurchaseReturnReason reason : purchase_return_reason::all())
        chips.append(purchase_return_reason::label(reason));
    // The own reason goes last, so the fixed labels keep their positions. chooseReason() builds
    // the same list again to turn a chip index into text, so the order must not depend on anything
    // but the document.
    if (!chips.contains(doc.reason) && doc.reason != noneMark() && !doc.reason.isEmpty())
        chips.append(doc.reason);
    return chips;
}

QList<VoidEffect> effects(const PurchaseReturnDoc& doc) {
    const QString total = voidFigure(Iqd::format(doc.total));
    const QString supplier = voidEscaped(doc.supplierName);
    QList<VoidEffect> rows;
    rows.append({PosIcon::box, QStringLiteral("ترجع ") + voidFigure(Iqd::format(doc.units)) +
                                   QStringLiteral(" وحدة (") + voidFigure(Iqd::format(doc.lines)) +
                                   QStringLiteral(" دفعة) إلى المخزن بنفس الصلاحية ورقم الوجبة.")});
    // After a cash refund the text speaks of a debt to the supplier until the money is given back;
    // for every other settlement the total goes back to the supplier's balance.
    if (doc.settlement == PurchaseReturnSettlement::cash) {
        rows.append({PosIcon::wallet, QStringLiteral("كان الإرجاع استرداداً نقدياً: يُسجَّل ") + total +
                                          QStringLiteral(" د.ع ديناً لـ ") + supplier +
                                          QStringLiteral(" حتى يُعاد المبلغ.")});
    } else {
        rows.append({PosIcon::wallet, QStringLiteral("يُعاد ") + total +
                                          QStringLiteral(" د.ع إلى رصيد ") + supplier +
                                          QStringLiteral(".")});
    }
    rows.append({PosIcon::receipt, QStringLiteral("يبقى المستند في السجل بختم «ملغى» مع السبب "
                                                  "واسمك والوقت. لا يمكن التراجع عن الإلغاء.")});
    return rows;
}

QString subtitle(const PurchaseReturnDoc& doc) {
    // U+2066 and U+2069 open and close a left-to-right isolate. Without them the right-to-left
    // text around the date could reorder its parts.
    return doc.supplierName + QStringLiteral(" · ") + QChar(0x2066) + doc.businessDate +
           QChar(0x2069);
}

ReturnDocView of(const PurchaseReturnDoc& doc, const QList<PurchaseReturnDoc>& loaded,
                 const ReturnDocRights& rights, const ReturnDocInput& in) {
    ReturnDocView v;
    const bool isVoid = doc.voided.has_value();
    const bool mayEdit = rights.context && rights.receiveStock;
    const bool mayVoid = rights.context && rights.voidPurchaseReturn;
    // The right and the void mark are checked again on each build, so withdrawing the right takes
    // the dialog back to the viewing body at once, even though the input still asks for void mode.
    v.voidMode = in.voidMode && mayVoid && !isVoid;
    v.readOnly = isVoid || !mayEdit;
    v.changes = changes(doc, in);
    v.duplicate = duplicate(doc, loaded, in.number);
    v.subtitle = subtitle(doc);
    v.error = in.error;
    if (v.voidMode) {
        v.title = QStringLiteral("إلغاء مستند الإرجاع");
        v.icon = PosIcon::alert;
        v.tone = Tone::danger;
        v.effects = effects(doc);
        v.backEnabled = !in.busy;
        v.confirmBusy = in.busy;
        // Needs at least three characters after trimming: "ab " counts as 2 and keeps the button
        // off.
        v.confirmEnabled = !in.busy && in.voidReason.trimmed().size() > 2;
        // Void mode ends here, so the tiles, the fields and the save and void buttons keep their
        // hidden or disabled defaults.
        return v;
    }
    v.title = doc.docNo;
    v.titleLeftToRight = true;
    v.icon = PosIcon::truck;
    v.tone = Tone::accent;
    v.tiles = {
        {QStringLiteral("يعكس القائمة"), doc.parentDocNo, true},
        {QStringLiteral("الوحدات"),
         Iqd::format(doc.units) + QStringLiteral(" · ") + Iqd::format(doc.lines) +
             QStringLiteral(" دفعة"),
         false},
        {QStringLiteral("القيمة"), figureText(doc.total, {.currency = true}), false},
        {QStringLiteral("التسوية"), purchase_return_settlement::label(doc.settlement), false},
    };
    if (v.readOnly) {
        // Read-only fields show the stored values and not the input, so text typed before the
        // right was lost does not appear as if it were saved.
        v.numberShown = doc.supplierReturnNo.value_or(noneMark());
        v.reasonShown = doc.reason;
        if (doc.note && !doc.note->isEmpty())
            v.noteShown = doc.note;
    } else {
        v.numberHelp = v.duplicate ? QStringLiteral("هذا الرقم مسجَّل على مستند آخر لنفس المذخر")
                                   : QStringLiteral(
                                         "الرقم المطبوع على قائمة الإرجاع التي يعطيك إياها "
                                         "المذخر");
        v.reasonChips = reasonChips(doc);
        // indexOf gives -1 when the reason is no chip, as with "—" or an empty reason; the view
        // uses -1 for no choice.
        v.reasonChosen = static_cast<int>(v.reasonChips.indexOf(in.reason));
    }
    // Separate from readOnly: a person who may void but not receive stock still gets this button
    // on a read-only return.
    v.voidButtonShown = mayVoid && !isVoid;
    v.voidButtonEnabled = v.voidButtonShown && !in.busy;
    v.closeEnabled = !in.busy;
    v.saveShown = !v.readOnly;
    v.saveBusy = in.busy;
    v.saveEnabled = v.saveShown && !in.busy && v.changes > 0 && !v.duplicate;
    return v;
}

QString savedText(int count, const QString& docNo) {
    return QStringLiteral("تم حفظ ") + QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("تعديل") : QStringLiteral("تعديلات")) +
           QStringLiteral(" على ") + docNo;
}

QString voidedText(const QString& docNo, std::int64_t pieces) {
    return QStringLiteral("أُلغي ") + docNo + QStringLiteral(" — رجعت ") + Iqd::format(pieces) +
           QStringLiteral(" وحدة إلى المخزن");
}

int tilesPerRow(int width) {
    return width >= 520 ? 4 : 2;
}

int tileWidth(int width) {
    // The gaps of 8 are taken off first and the division rounds down: 520 gives (520 - 24) / 4 =
    // 124, and 519 gives (519 - 8) / 2 = 255.
    const int perRow = tilesPerRow(width);
    return (width - (perRow - 1) * 8) / perRow;
}

QString unexpectedFailure() {
    return QStringLiteral("تعذّر إتمام العملية — لم يُحفظ شيء، حاول مرة أخرى");
}

}  // namespace return_doc_view

// m_input is built from m_doc, because the doc parameter has been moved from by then; this relies
// on m_doc being declared before m_input. The document, the loaded returns and the posting context
// stay as passed in, and only the two rights are listened to.
ReturnDocViewHolder::ReturnDocViewHolder(ProviderContainer& container, PurchaseReturnDoc doc,
                                         QList<PurchaseReturnDoc> loaded,
                                         std::optional<PostingContext> posting, QObject* parent)
    : StateHolder<ReturnDocView>(ReturnDocView{}, parent),
      m_container(container),
      m_doc(std::move(doc)),
      m_loaded(std::move(loaded)),
      m_posting(std::move(posting)),
      m_input(return_doc_view::start(m_doc)) {
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(canProvider(Permission::receiveStock), this, redraw);
    container.listen(canProvider(Permission::voidPurchaseReturn), this, redraw);
    refresh();
}

void ReturnDocViewHolder::refresh() {
    ReturnDocRights rights;
    rights.context = m_posting.has_value();
    rights.receiveStock = m_container.read(canProvider(Permission::receiveStock));
    rights.voidPurchaseReturn = m_container.read(canProvider(Permission::voidPurchaseReturn));
    ReturnDocView v = return_doc_view::of(m_doc, m_loaded, rights, m_input);
    // of() knows nothing of the closing text, so it is laid over each new view; otherwise the next
    // refresh would drop it.
    v.closedWith = m_closedWith;
    setState(std::move(v));
}

void ReturnDocViewHolder::setNumber(const QString& text) {
    // Kept as typed. Trimming happens only where texts are compared, so the field is not changed
    // under the cursor.
    m_input.number = text;
    refresh();
}

void ReturnDocViewHolder::setNote(const QString& text) {
    m_input.note = text;
    refresh();
}

void ReturnDocViewHolder::setVoidReason(const QString& text) {
    m_input.voidReason = text;
    refresh();
}

void ReturnDocViewHolder::chooseReason(int chip) {
    const QStringList chips = return_doc_view::reasonChips(m_doc);
    if (state().readOnly || m_input.busy || chip < 0 || chip >= chips.size())
        return;
    m_input.reason = chips[chip];
    refresh();
}

void ReturnDocViewHolder::enterVoidMode() {
    // The flag already covers the right, a void return and a running task, and it is false in void
    // mode, so a second call does nothing.
    if (!state().voidButtonEnabled)
        return;
    m_input.voidMode = true;
    refresh();
}

void ReturnDocViewHolder::leaveVoidMode() {
    if (!state().voidMode || m_input.busy)
        return;
    m_input.voidMode = false;
    refresh();
}

// The common end of both tasks. Success passes the closing text and an empty error; failure passes
// nullopt and a message, so the dialog has no text to close with and can be used again.
void ReturnDocViewHolder::finish(std::optional<QString> closedWith, QString error) {
    m_input.busy = false;
    m_input.error = std::move(error);
    m_closedWith = std::move(closedWith);
    refresh();
}

namespace {

// A refusal's own words; anything else shows the fixed text, turns busy off
// and still reaches the log of uncaught errors.
QString returnDocFailureText(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the type behind an exception_ptr is found. The refusal has to be
        // caught before the catch-all.
        std::rethrow_exception(error);
    } catch (const PurchaseReturnFailure& failure) {
        return failure.message();
    } catch (...) {
        logUncaught(error);
        return return_doc_view::unexpectedFailure();
    }
}

}  // namespace

void ReturnDocViewHolder::save() {
    if (!state().saveEnabled || state().voidMode || !m_posting)
        return;
    m_input.busy = true;
    m_input.error.clear();
    // Published before the task is started, so that the save button is already off and a second
    // call stops at the check above.
    refresh();
    // The lambda captures nothing because it is gone once save() returns, while the coroutine may
    // still be suspended. Its parameters are copied into the coroutine frame and live as long as
    // it does.
    auto run = [](QPointer<ReturnDocViewHolder> self,
                  std::shared_ptr<PurchaseReturnRepository> /*alive while it runs*/,
                  QCoro::Task<int> task) -> QCoro::Task<> {
        std::exception_ptr error;
        int count = 0;
        try {
            count = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        // The dialog may have been destroyed during the wait. The result is then dropped, and
        // neither finish() nor m_doc is touched.
        if (!self)
            co_return;
        if (error)
            self->finish(std::nullopt, returnDocFailureText(error));
        else
            self->finish(return_doc_view::savedText(count, self->m_doc.docNo), {});
    };
    auto repository = m_container.read(purchaseReturnRepositoryProvider);
    // The note, the reason and the number are all QStrings, so a swapped order could compile
    // unnoticed.
    runUnawaited(
        run(QPointer<ReturnDocViewHolder>(this), repository,
            repository->edit(*m_posting, m_input.note, m_input.reason, m_doc.id, m_input.number)));
}

// Takes the same course as save(), but the task yields the number of pieces that went back to
// stock. Busy also turns the back button off, so void mode cannot be left while the task runs.
void ReturnDocViewHolder::confirmVoid() {
    if (!state().voidMode || !state().confirmEnabled || !m_posting)
        return;
    m_input.busy = true;
    m_input.error.clear();
    refresh();
    auto run = [](QPointer<ReturnDocViewHolder> self,
                  std::shared_ptr<PurchaseReturnRepository> /*alive while it runs*/,
                  QCoro::Task<std::int64_t> task) -> QCoro::Task<> {
        std::exception_ptr error;
        std::int64_t pieces = 0;
        try {
            pieces = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
        if (error)
            self->finish(std::nullopt, returnDocFailureText(error));
        else
            self->finish(return_doc_view::voidedText(self->m_doc.docNo, pieces), {});
    };
    auto repository = m_container.read(purchaseReturnRepositoryProvider);
    runUnawaited(run(QPointer<ReturnDocViewHolder>(this), repository,
                     repository->voidReturn(*m_posting, m_doc.id, m_input.voidReason)));
}

}  // namespace velora
