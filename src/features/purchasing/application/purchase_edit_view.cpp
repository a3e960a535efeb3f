/*
 * Lets a posted purchase be corrected: its paper number, its supplier, and each batch's number and
 * expiry month. The document stays as loaded while the typed text lives in PurchaseEditInput, and
 * errors, change counts and the save request all come from comparing the two. PurchaseEditLines
 * keeps the per-batch results between keystrokes, so an edit rechecks one batch and the batches
 * sharing its key instead of the whole list. The holder loads the document, feeds edits through
 * update() and then refresh(), and saves just the differences. The kept lines must be reset for
 * the same document before a loaded view is built.
 */
#include "features/purchasing/application/purchase_edit_view.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "data/purchasing/purchase_edit_providers.h"
#include "data/purchasing/purchasing_providers.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/expiry_month.h"
#include "domain/purchasing/purchase_edit_failure.h"
#include "domain/sale/batch_number.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <exception>
#include <utility>

namespace velora {

namespace purchase_edit_view {

namespace {

// An invalid date gives an empty text, so a batch stored without a month can still be compared
// with a typed one.
QString isoMonthOf(const QDate& date) {
    return date.isValid() ? PurchaseEditRepository::isoMonth(date) : QString();
}

// The batch's own failure, else "" with `key` set to what two batches may not
// share: product | number | month.
QString ownFailure(const QString& invoiceMonth, const PurchaseEditLine& line,
                   const PurchaseEditInput& in, QString& key) {
    // A batch that fails keeps an empty key, and PurchaseEditLines::unplace() relies on that to
    // know the batch is in no group.
    key.clear();
    const QString number = numberOf(line, in);
    if (number.isEmpty())
        return QStringLiteral("رقم الوجبة مطلوب");
    const std::optional<QDate> expiry = expiryOf(line, in);
    if (!expiry)
        return QStringLiteral("تاريخ الصلاحية مطلوب — شهر/سنة");
    const QString month = isoMonthOf(*expiry).left(7);
    // Both sides are year-month text, which sorts in time order. For an invoice of 2025-03 an
    // expiry of 2025-03 is refused and 2025-04 is accepted.
    if (month <= invoiceMonth)
        return QStringLiteral("الصلاحية يجب أن تكون بعد تاريخ القائمة");
    // The product is part of the key, so two products may share a number and month. Batch A7 of
    // product p1 expiring in May 2026 gives "p1|A7|2026-05".
    key = line.productId + QLatin1Char('|') + number + QLatin1Char('|') + month;
    return QString();
}

QString sameBatchAs(const QString& name) {
    return QStringLiteral("نفس دفعة السطر «") + name +
           QStringLiteral("» — رقم الوجبة والصلاحية متطابقان");
}

// The batch's changes: its number, and its month once readable.
int changesOf(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    // Gives 0, 1 or 2 for a batch. A month that cannot be read is not counted, but it is a failure
    // and blocks saving anyway.
    int n = numberOf(line, in) != line.batchNumber ? 1 : 0;
    const std::optional<QDate> expiry = expiryOf(line, in);
    if (expiry && isoMonthOf(*expiry) != isoMonthOf(line.expiry))
        ++n;
    return n;
}

void markFor(PurchaseEditLotView& lot) {
    lot.numberMarked = false;
    lot.expiryMarked = false;
    if (lot.message.isEmpty())
        return;
    // The box to mark is found from how the message begins, so these two openings must stay in
    // step with the texts in ownFailure(). Every other message, the duplicate one included, marks
    // the number box.
    const bool onExpiry = lot.message.startsWith(QStringLiteral("تاريخ الصلاحية")) ||
                          lot.message.startsWith(QStringLiteral("الصلاحية يجب"));
    lot.expiryMarked = onExpiry;
    lot.numberMarked = !onExpiry;
}

}  // namespace

PurchaseEditInput start(const PurchaseEditDoc& doc) {
    PurchaseEditInput in;
    in.number = doc.supplierDocNo;
    in.supplierId = doc.supplierId;
    for (const PurchaseEditLine& line : doc.lines) {
        // An unknown batch starts with an empty box in place of its stored number; numberOf()
        // turns that empty box back into the stored number, so an untouched line counts as
        // unchanged.
        in.batchNumbers.insert(line.batchId, line.isUnknownBatch() ? QString() : line.batchNumber);
        in.expiries.insert(line.batchId, formatExpiryMonth(line.expiry));
    }
    return in;
}

QString newNo(const PurchaseEditInput& in) {
    return in.number.trimmed();
}

bool supplierChanged(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    // An input without a supplier does not count as a change, so the supplier can be replaced but
    // not removed.
    return in.supplierId && in.supplierId != doc.supplierId;
}

QString numberOf(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    const QString typed = in.batchNumbers.value(line.batchId).trimmed();
    // A blank box stands for the stored number on an unknown batch; on a known batch it stays
    // blank and ownFailure() asks for a number.
    if (typed.isEmpty() && line.isUnknownBatch())
        return line.batchNumber;
    return typed;
}

std::optional<QDate> expiryOf(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    return parseExpiryMonth(in.expiries.value(line.batchId));
}

std::optional<QString> noError(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    const QString wanted = newNo(in);
    // The purchase's own number with its own supplier passes without a lookup. A new supplier
    // alone still leads to the check: keeping number 15 while moving to a supplier who already has
    // a 15 is refused. An empty number is accepted for any supplier.
    if (wanted == doc.supplierDocNo && !supplierChanged(doc, in))
        return std::nullopt;
    if (!wanted.isEmpty() && in.supplierId && doc.usedDocNos.value(*in.supplierId).contains(wanted))
        return QStringLiteral("هذا الرقم مستخدم في قائمة أخرى من نفس المذخر");
    return std::nullopt;
}

// Checks the whole document in one pass, by the same rules PurchaseEditLines applies step by step;
// a change to one must be made in the other.
QHash<QString, QString> lineErrors(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    QHash<QString, QString> errors;
    const QString invoiceMonth = doc.businessDate.left(7);
    // The key of each batch already accepted, with its name.
    QHash<QString, QString> seen;
    QString key;
    for (const PurchaseEditLine& line : doc.lines) {
        const QString failure = ownFailure(invoiceMonth, line, in, key);
        if (!failure.isEmpty()) {
            errors.insert(line.batchId, failure);
            continue;
        }
        // A repeat is not stored, so a third equal batch is also compared with, and named after,
        // the first one.
        if (const auto first = seen.constFind(key); first != seen.constEnd()) {
            errors.insert(line.batchId, sameBatchAs(*first));
            continue;
        }
        seen.insert(key, line.name);
    }
    return errors;
}

int changeCount(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    int n = 0;
    if (supplierChanged(doc, in))
        ++n;
    if (newNo(in) != doc.supplierDocNo)
        ++n;
    for (const PurchaseEditLine& line : doc.lines)
        n += changesOf(line, in);
    return n;
}

bool lineChanged(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    if (numberOf(line, in) != line.batchNumber)
        return true;
    const std::optional<QDate> expiry = expiryOf(line, in);
    // Unlike changesOf(), a month that cannot be read counts as a change here.
    return !expiry || isoMonthOf(*expiry) != isoMonthOf(line.expiry);
}

// Fields left unset are the ones that did not change.
PurchaseEditRequest request(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    PurchaseEditRequest r;
    if (newNo(in) != doc.supplierDocNo)
        r.supplierDocNo = newNo(in);
    if (supplierChanged(doc, in))
        r.supplierId = in.supplierId;
    for (const PurchaseEditLine& line : doc.lines) {
        if (!lineChanged(line, in))
            continue;
        // An edit carries both number and month even when one of them changed. The number is the
        // text as typed. save() calls this with every month readable, so the empty date is just a
        // fallback.
        r.batchEdits.append(
            {line.batchId, PurchaseBatchEdit{in.batchNumbers.value(line.batchId),
                                             expiryOf(line, in).value_or(QDate())}});
    }
    return r;
}

QString dayMonthYear(const QString& isoDate) {
    // "2025-03-07" followed by a time becomes 7/3/2025; text that holds no full ISO date is
    // returned as it came.
    const QDate day = QDate::fromString(isoDate.left(10), Qt::ISODate);
    if (!day.isValid() || isoDate.size() < 10)
        return isoDate;
    return QString::number(day.day()) + QLatin1Char('/') + QString::number(day.month()) +
           QLatin1Char('/') + QString::number(day.year());
}

QString countText(int count) {
    if (count <= 0)
        return QStringLiteral("لا تغييرات بعد");
    return QString::number(count) + QLatin1Char(' ') +
           (count == 1 ? QStringLiteral("تغيير") : QStringLiteral("تغييرات")) +
           QStringLiteral(" · تُسجَّل باسمك");
}

QList<QPair<QString, QString>> supplierChoices(const PurchaseEditDoc& doc,
                                               const QList<SupplierRow>& suppliers) {
    QList<QPair<QString, QString>> choices;
    if (doc.supplierId) {
        const bool listed =
            std::any_of(suppliers.cbegin(), suppliers.cend(),
                        [&](const SupplierRow& s) { return s.id == *doc.supplierId; });
        // The purchase's own supplier may be absent from the list, for instance while it is still
        // loading. It is put first so the picker can show the current choice.
        if (!listed)
            choices.append({*doc.supplierId, doc.supplierName});
    }
    for (const SupplierRow& s : suppliers)
        choices.append({s.id, s.name});
    return choices;
}

// Builds the batch results afresh for a caller that keeps none. Without a loaded document the
// other overload returns before it reads them, so they are left empty.
PurchaseEditView of(const std::optional<PurchaseEditDoc>& loadedDoc, bool loading,
                    const QList<SupplierRow>& suppliers, const PurchaseEditInput& in) {
    PurchaseEditLines lines;
    if (loadedDoc && !loading)
        lines.reset(*loadedDoc, in);
    return of(loadedDoc, loading, suppliers, in, lines);
}

// `lines` must have been reset with this document and updated for every batch edit in `in`; its
// rows and totals are taken as they are and not checked again.
PurchaseEditView of(const std::optional<PurchaseEditDoc>& loadedDoc, bool loading,
                    const QList<SupplierRow>& suppliers, const PurchaseEditInput& in,
                    const PurchaseEditLines& lines) {
    PurchaseEditView v;
    v.saveLabel = in.saving ? QStringLiteral("جارٍ الحفظ…") : QStringLiteral("حفظ التعديلات");
    v.saving = in.saving;
    v.cancelEnabled = !in.saving;
    // Set before the early returns, so the loading and missing bodies have button labels and a
    // count text too.
    v.countText = countText(0);
    if (loading) {
        v.body = PurchaseEditView::Body::loading;
        return v;
    }
    if (!loadedDoc) {
        v.body = PurchaseEditView::Body::missing;
        return v;
    }
    const PurchaseEditDoc& doc = *loadedDoc;
    v.body = PurchaseEditView::Body::editing;
    v.subtitle = (doc.supplierName.isEmpty() ? doc.docNo : doc.supplierName) +
                 QStringLiteral(" · ") + dayMonthYear(doc.businessDate);
    v.error = in.error.value_or(QString());

    const std::optional<QString> numberError = noError(doc, in);
    v.numberMarked = numberError.has_value();
    v.numberError = numberError.value_or(QString());
    if (newNo(in) != doc.supplierDocNo)
        v.numberWas = doc.supplierDocNo.isEmpty() ? QStringLiteral("—") : doc.supplierDocNo;

    v.supplierShown = doc.supplierId.has_value();
    if (v.supplierShown) {
        v.supplierChoices = supplierChoices(doc, suppliers);
        v.chosenSupplier = in.supplierId.value_or(QString());
        // chooseSupplier() tests this flag in the shown state, so a lock or a running save also
        // stops the action and not just the control.
        v.pickerEnabled = !doc.lock && !in.saving;
        const bool changed = supplierChanged(doc, in);
        if (changed)
            v.supplierWas = doc.supplierName;
        // The lock's reason comes before any note about a change.
        if (doc.lock) {
            v.supplierNote = *doc.lock;
            v.supplierNoteIsLock = true;
        } else if (changed) {
            // With nothing left unpaid there is no debt to move between the two accounts, so the
            // note says that no balance changes.
            if (doc.unpaid < 1) {
                v.supplierNote = QStringLiteral("القائمة مسدّدة — لا يتغيّر رصيد أي مذخر");
            } else {
                QString chosenName;
                for (const auto& [id, name] : v.supplierChoices) {
                    if (id == v.chosenSupplier) {
                        chosenName = name;
                        break;
                    }
                }
                v.supplierNote = QStringLiteral("يُنقل المتبقي ") + Iqd::format(doc.unpaid) +
                                 QStringLiteral(" د.ع من حساب ") + doc.supplierName +
                                 QStringLiteral(" إلى ") + chosenName;
            }
        }
    }

    v.lotsTitle = QStringLiteral("الصلاحية ورقم الوجبة · ") + QString::number(doc.lines.size());
    // 8 batches show no search box and 9 do. Without the box the search text is ignored, so it
    // cannot hide rows the person has no means to bring back.
    v.searchShown = doc.lines.size() > 8;
    const QString query = v.searchShown ? in.search.trimmed().toLower() : QString();
    // Shared with the kept rows until a search marks some of them.
    v.lots = lines.lots();
    bool anyListed = !v.lots.isEmpty();
    if (!query.isEmpty()) {
        anyListed = false;
        for (int i = 0; i < v.lots.size(); ++i) {
            // Writing through this index copies the shared rows first, so the marks of a search
            // stay in this view and do not reach the kept ones.
            PurchaseEditLotView& lot = v.lots[i];
            // A row matches by product name or by the number now typed in its box, ignoring case.
            // Hidden rows keep their errors and still count for saving.
            lot.listed = lines.lowerName(i).contains(query) ||
                         in.batchNumbers.value(lot.batchId).toLower().contains(query);
            anyListed = anyListed || lot.listed;
        }
    }
    v.noMatch = !anyListed;

    // The same sum as changeCount(), with the batches' share taken from the kept total.
    v.changeCount = (supplierChanged(doc, in) ? 1 : 0) + (newNo(in) != doc.supplierDocNo ? 1 : 0) +
                    lines.changes();
    v.countText = countText(v.changeCount);
    // save() goes by this flag in the shown state, so its conditions are what keeps an invalid or
    // unchanged edit from being sent.
    v.saveEnabled = !in.saving && !numberError && lines.failing() == 0 && v.changeCount > 0;
    return v;
}

QString unexpectedFailure() {
    return QStringLiteral("تعذّر حفظ التعديلات — لم يُحفظ شيء، حاول مرة أخرى");
}

}  // namespace purchase_edit_view

void PurchaseEditLines::reset(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    m_lines.clear();
    m_lots.clear();
    m_indexOf.clear();
    m_groups.clear();
    m_failing = 0;
    m_changes = 0;
    // The lines are cleared and then resized, so each starts fresh and check() has no old change
    // count to subtract.
    m_lines.resize(doc.lines.size());
    m_lots.reserve(doc.lines.size());
    for (int i = 0; i < doc.lines.size(); ++i) {
        const PurchaseEditLine& line = doc.lines[i];
        PurchaseEditLotView lot;
        lot.batchId = line.batchId;
        lot.name = line.name;
        // Made from the stored values and left alone by later edits, so the row can show what the
        // batch was before.
        lot.stored = displayBatchNumber(line.batchNumber, line.receivedAt) + QStringLiteral(" · ") +
                     formatExpiryMonth(line.expiry);
        lot.quantity =
            (QString::number(line.quantity) + QLatin1Char(' ') + line.unitName).trimmed();
        if (line.isUnknownBatch())
            lot.numberHint = QStringLiteral("غير معروف");
        m_lots.append(std::move(lot));
        m_lines[i].lowerName = line.name.toLower();
        m_indexOf.insert(line.batchId, i);
    }
    // In list order, so that each key's first batch is placed first.
    for (int i = 0; i < doc.lines.size(); ++i) {
        check(doc, in, i);
        place(i);
    }
}

bool PurchaseEditLines::update(const PurchaseEditDoc& doc, const PurchaseEditInput& in,
                               const QString& batchId) {
    const auto at = m_indexOf.constFind(batchId);
    if (at == m_indexOf.constEnd())
        return false;
    const int index = *at;
    // The order matters: unplace() finds the group by the old key, and check() overwrites that
    // key. Checking first would leave the index behind in its former group, where it would go on
    // marking other batches as duplicates.
    unplace(index);
    check(doc, in, index);
    place(index);
    return true;
}

QHash<QString, QString> PurchaseEditLines::errors() const {
    QHash<QString, QString> out;
    for (const PurchaseEditLotView& lot : m_lots) {
        if (!lot.message.isEmpty())
            out.insert(lot.batchId, lot.message);
    }
    return out;
}

void PurchaseEditLines::check(const PurchaseEditDoc& doc, const PurchaseEditInput& in, int index) {
    Line& l = m_lines[index];
    const PurchaseEditLine& line = doc.lines[index];
    // Takes out the batch's old share before adding the new one: with a total of 5, a batch going
    // from 2 changes to 1 leaves 4.
    m_changes -= l.changes;
    l.changes = purchase_edit_view::changesOf(line, in);
    m_changes += l.changes;
    l.own = purchase_edit_view::ownFailure(doc.businessDate.left(7), line, in, l.key);
}

void PurchaseEditLines::place(int index) {
    const Line& l = m_lines[index];
    if (!l.own.isEmpty()) {
        // A batch with a failure of its own joins no group, so it cannot make another batch a
        // duplicate.
        setMessage(index, l.own);
        return;
    }
    QList<int>& group = m_groups[l.key];
    // Groups stay sorted by list position, whichever batch was edited last. Adding 0 to [2, 5]
    // gives [0, 2, 5]: row 0 is accepted, and rows 2 and 5 are now named after it.
    group.insert(std::lower_bound(group.begin(), group.end(), index), index);
    showGroup(l.key);
}

void PurchaseEditLines::unplace(int index) {
    const QString key = m_lines[index].key;
    if (key.isEmpty())
        return;
    const auto group = m_groups.find(key);
    if (group == m_groups.end())
        return;
    group->removeOne(index);
    // Those left behind are shown again because the first may have gone: when 2 leaves [2, 5], row
    // 5 becomes the first and loses its message. The row that left keeps its old message until
    // place() writes the new one.
    if (group->isEmpty())
        m_groups.erase(group);
    else
        showGroup(key);
}

void PurchaseEditLines::showGroup(const QString& key) {
    const QList<int> group = m_groups.value(key);
    // The first in the group has no error; the others name it.
    for (int k = 0; k < group.size(); ++k)
        setMessage(group[k],
                   k == 0 ? QString()
                          : purchase_edit_view::sameBatchAs(std::as_const(m_lots)[group[0]].name));
}

void PurchaseEditLines::setMessage(int index, const QString& message) {
    // Read before written: the rows are shared with the state last shown,
    // and a row written to is copied with all the others.
    if (std::as_const(m_lots)[index].message == message)
        return;
    PurchaseEditLotView& lot = m_lots[index];
    // Must run before the message is replaced, since it compares old and new: empty to text adds
    // 1, text to empty takes 1 away, and text to other text changes nothing.
    m_failing += (message.isEmpty() ? 0 : 1) - (lot.message.isEmpty() ? 0 : 1);
    lot.message = message;
    purchase_edit_view::markFor(lot);
}

PurchaseEditViewHolder::PurchaseEditViewHolder(ProviderContainer& container, PostingContext posting,
                                               QString invoiceId, QObject* parent)
    : StateHolder<PurchaseEditView>(PurchaseEditView{}, parent),
      m_container(container),
      m_posting(std::move(posting)),
      m_invoiceId(std::move(invoiceId)) {
    container.listen(suppliersProvider, this, [this](const auto&) { refresh(); });
    // The coroutine takes what it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, which is gone once the constructor returns while the load
    // may still be running.
    auto run = [](QPointer<PurchaseEditViewHolder> self,
                  std::shared_ptr<PurchaseEditRepository> /*alive while it runs*/,
                  QCoro::Task<std::optional<PurchaseEditDoc>> task) -> QCoro::Task<> {
        std::optional<PurchaseEditDoc> doc;
        std::exception_ptr error;
        try {
            doc = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        // Closed meanwhile: nothing to show.
        if (!self)
            co_return;
        // A failed load is logged and then handled like a purchase that was not found, with no
        // document.
        if (error)
            logUncaught(error);
        self->loaded(std::move(doc));
    };
    auto repository = m_container.read(purchaseEditRepositoryProvider);
    // Shows the loading body before the load is started.
    refresh();
    runUnawaited(
        run(QPointer<PurchaseEditViewHolder>(this), repository, repository->load(m_invoiceId)));
}

void PurchaseEditViewHolder::loaded(std::optional<PurchaseEditDoc> doc) {
    m_loading = false;
    m_doc = std::move(doc);
    if (m_doc) {
        // The input comes first, since the lines are checked against it, and both must be ready
        // before refresh() reads them.
        m_input = purchase_edit_view::start(*m_doc);
        m_lines.reset(*m_doc, m_input);
    }
    refresh();
}

void PurchaseEditViewHolder::refresh() {
    // Stays empty until the suppliers have loaded; supplierChoices() still offers the purchase's
    // own supplier.
    QList<SupplierRow> suppliers;
    if (const auto value = m_container.read(suppliersProvider);
        const auto* rows = value.valueOrNull())
        suppliers = *rows;
    PurchaseEditView v = purchase_edit_view::of(m_doc, m_loading, suppliers, m_input, m_lines);
    // of() knows nothing of closing, so the outcome is added to each new view here.
    v.closedWith = m_closedWith;
    setState(std::move(v));
}

void PurchaseEditViewHolder::edited() {
    // The message of the last failed save goes away with the next edit.
    m_input.error.reset();
    refresh();
}

void PurchaseEditViewHolder::setNumber(const QString& text) {
    if (!m_doc || m_input.saving || m_input.number == text)
        return;
    m_input.number = text;
    edited();
}

void PurchaseEditViewHolder::setSearch(const QString& text) {
    // Searching is allowed during a save, unlike the edits, because it is no part of what is
    // saved.
    if (!m_doc || m_input.search == text)
        return;
    m_input.search = text;
    edited();
}

void PurchaseEditViewHolder::setBatchNumber(const QString& batchId, const QString& text) {
    // An id that is not in the document is ignored, so no stray entry enters the input.
    if (!m_doc || m_input.saving || !m_input.batchNumbers.contains(batchId) ||
        m_input.batchNumbers.value(batchId) == text)
        return;
    m_input.batchNumbers.insert(batchId, text);
    // The kept lines are brought up to date before edited() redraws, because the view takes its
    // errors and counts from them.
    m_lines.update(*m_doc, m_input, batchId);
    edited();
}

void PurchaseEditViewHolder::setExpiry(const QString& batchId, const QString& text) {
    if (!m_doc || m_input.saving || !m_input.expiries.contains(batchId) ||
        m_input.expiries.value(batchId) == text)
        return;
    // The text is stored even when it is not yet a month; the row shows the failure until it can
    // be read.
    m_input.expiries.insert(batchId, text);
    m_lines.update(*m_doc, m_input, batchId);
    edited();
}

void PurchaseEditViewHolder::pickExpiry(const QString& batchId, const QDate& month) {
    // Uses the same text form as start(), so picking the month already in the box changes nothing.
    setExpiry(batchId, formatExpiryMonth(month));
}

void PurchaseEditViewHolder::chooseSupplier(const QString& supplierId) {
    if (!m_doc || !state().pickerEnabled || m_input.supplierId == supplierId)
        return;
    m_input.supplierId = supplierId;
    edited();
}

void PurchaseEditViewHolder::save() {
    if (!m_doc || !state().saveEnabled)
        return;
    // Set and shown before the work starts: the new state has saving disabled, so a second press
    // returns at the test above, and the edits are refused until the answer comes.
    m_input.saving = true;
    m_input.error.reset();
    refresh();
    const PurchaseEditRequest r = purchase_edit_view::request(*m_doc, m_input);
    auto run = [](QPointer<PurchaseEditViewHolder> self,
                  std::shared_ptr<PurchaseEditRepository> /*alive while it runs*/,
                  QCoro::Task<int> task) -> QCoro::Task<> {
        std::exception_ptr error;
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        // The holder can be gone by the time the answer comes. An expected refusal is then
        // dropped, while any other error is logged.
        if (!self) {
            // Nobody shows it any more; still reaches the log.
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const PurchaseEditFailure&) {
                } catch (...) {
                    logUncaught(error);
                }
            }
            co_return;
        }
        // Cleared on success and failure alike, so after a failure the typed values are still
        // there and can be edited and sent again.
        self->m_input.saving = false;
        if (!error) {
            self->m_closedWith = true;
        } else {
            try {
                std::rethrow_exception(error);
            } catch (const PurchaseEditFailure& failure) {
                // An expected refusal brings its own text for the person and is not logged.
                self->m_input.error = failure.message();
            } catch (...) {
                // One transaction: nothing of it was kept, so the person may
                // try again or close.
                self->m_input.error = purchase_edit_view::unexpectedFailure();
                logUncaught(error);
            }
        }
        self->refresh();
    };
    auto repository = m_container.read(purchaseEditRepositoryProvider);
    runUnawaited(
        run(QPointer<PurchaseEditViewHolder>(this), repository,
            repository->save(m_posting, m_doc->id, r.batchEdits, r.supplierDocNo, r.supplierId)));
}

}  // namespace velora
