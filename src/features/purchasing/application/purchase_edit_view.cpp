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

namespace velora {

namespace purchase_edit_view {

namespace {

QString isoMonthOf(const QDate& date) {
    return date.isValid() ? PurchaseEditRepository::isoMonth(date) : QString();
}

}  // namespace

PurchaseEditInput start(const PurchaseEditDoc& doc) {
    PurchaseEditInput in;
    in.number = doc.supplierDocNo;
    in.supplierId = doc.supplierId;
    for (const PurchaseEditLine& line : doc.lines) {
        in.batchNumbers.insert(line.batchId, line.isUnknownBatch() ? QString() : line.batchNumber);
        in.expiries.insert(line.batchId, formatExpiryMonth(line.expiry));
    }
    return in;
}

QString newNo(const PurchaseEditInput& in) {
    return in.number.trimmed();
}

bool supplierChanged(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    return in.supplierId && in.supplierId != doc.supplierId;
}

QString numberOf(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    const QString typed = in.batchNumbers.value(line.batchId).trimmed();
    if (typed.isEmpty() && line.isUnknownBatch())
        return line.batchNumber;
    return typed;
}

std::optional<QDate> expiryOf(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    return parseExpiryMonth(in.expiries.value(line.batchId));
}

std::optional<QString> noError(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    const QString wanted = newNo(in);
    if (wanted == doc.supplierDocNo && !supplierChanged(doc, in))
        return std::nullopt;
    if (!wanted.isEmpty() && in.supplierId && doc.usedDocNos.value(*in.supplierId).contains(wanted))
        return QStringLiteral("هذا الرقم مستخدم في قائمة أخرى من نفس المذخر");
    return std::nullopt;
}

QHash<QString, QString> lineErrors(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    QHash<QString, QString> errors;
    const QString invoiceMonth = doc.businessDate.left(7);
    // product | number | month of each batch already accepted, with its name.
    QHash<QString, QString> seen;
    for (const PurchaseEditLine& line : doc.lines) {
        const QString number = numberOf(line, in);
        if (number.isEmpty()) {
            errors.insert(line.batchId, QStringLiteral("رقم الوجبة مطلوب"));
            continue;
        }
        const std::optional<QDate> expiry = expiryOf(line, in);
        if (!expiry) {
            errors.insert(line.batchId, QStringLiteral("تاريخ الصلاحية مطلوب — شهر/سنة"));
            continue;
        }
        const QString month = isoMonthOf(*expiry).left(7);
        if (month <= invoiceMonth) {
            errors.insert(line.batchId, QStringLiteral("الصلاحية يجب أن تكون بعد تاريخ القائمة"));
            continue;
        }
        const QString key = line.productId + QLatin1Char('|') + number + QLatin1Char('|') + month;
        if (const auto first = seen.constFind(key); first != seen.constEnd()) {
            errors.insert(line.batchId, QStringLiteral("نفس دفعة السطر «") + *first +
                                            QStringLiteral("» — رقم الوجبة والصلاحية متطابقان"));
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
    for (const PurchaseEditLine& line : doc.lines) {
        if (numberOf(line, in) != line.batchNumber)
            ++n;
        const std::optional<QDate> expiry = expiryOf(line, in);
        if (expiry && isoMonthOf(*expiry) != isoMonthOf(line.expiry))
            ++n;
    }
    return n;
}

bool lineChanged(const PurchaseEditLine& line, const PurchaseEditInput& in) {
    if (numberOf(line, in) != line.batchNumber)
        return true;
    const std::optional<QDate> expiry = expiryOf(line, in);
    return !expiry || isoMonthOf(*expiry) != isoMonthOf(line.expiry);
}

PurchaseEditRequest request(const PurchaseEditDoc& doc, const PurchaseEditInput& in) {
    PurchaseEditRequest r;
    if (newNo(in) != doc.supplierDocNo)
        r.supplierDocNo = newNo(in);
    if (supplierChanged(doc, in))
        r.supplierId = in.supplierId;
    for (const PurchaseEditLine& line : doc.lines) {
        if (!lineChanged(line, in))
            continue;
        r.batchEdits.append(
            {line.batchId, PurchaseBatchEdit{in.batchNumbers.value(line.batchId),
                                             expiryOf(line, in).value_or(QDate())}});
    }
    return r;
}

QString dayMonthYear(const QString& isoDate) {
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
        if (!listed)
            choices.append({*doc.supplierId, doc.supplierName});
    }
    for (const SupplierRow& s : suppliers)
        choices.append({s.id, s.name});
    return choices;
}

PurchaseEditView of(const std::optional<PurchaseEditDoc>& loadedDoc, bool loading,
                    const QList<SupplierRow>& suppliers, const PurchaseEditInput& in) {
    PurchaseEditView v;
    v.saveLabel = in.saving ? QStringLiteral("جارٍ الحفظ…") : QStringLiteral("حفظ التعديلات");
    v.saving = in.saving;
    v.cancelEnabled = !in.saving;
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
        v.pickerEnabled = !doc.lock && !in.saving;
        const bool changed = supplierChanged(doc, in);
        if (changed)
            v.supplierWas = doc.supplierName;
        if (doc.lock) {
            v.supplierNote = *doc.lock;
            v.supplierNoteIsLock = true;
        } else if (changed) {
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
    v.searchShown = doc.lines.size() > 8;
    const QString query = v.searchShown ? in.search.trimmed().toLower() : QString();
    const QHash<QString, QString> errors = lineErrors(doc, in);
    bool anyListed = false;
    v.lots.reserve(doc.lines.size());
    for (const PurchaseEditLine& line : doc.lines) {
        PurchaseEditLotView lot;
        lot.batchId = line.batchId;
        lot.name = line.name;
        lot.stored = displayBatchNumber(line.batchNumber, line.receivedAt) + QStringLiteral(" · ") +
                     formatExpiryMonth(line.expiry);
        lot.quantity =
            (QString::number(line.quantity) + QLatin1Char(' ') + line.unitName).trimmed();
        if (line.isUnknownBatch())
            lot.numberHint = QStringLiteral("غير معروف");
        lot.listed = query.isEmpty() || line.name.toLower().contains(query) ||
                     in.batchNumbers.value(line.batchId).toLower().contains(query);
        anyListed = anyListed || lot.listed;
        lot.message = errors.value(line.batchId);
        if (!lot.message.isEmpty()) {
            const bool onExpiry = lot.message.startsWith(QStringLiteral("تاريخ الصلاحية")) ||
                                  lot.message.startsWith(QStringLiteral("الصلاحية يجب"));
            lot.expiryMarked = onExpiry;
            lot.numberMarked = !onExpiry;
        }
        v.lots.append(std::move(lot));
    }
    v.noMatch = !anyListed;

    v.changeCount = changeCount(doc, in);
    v.countText = countText(v.changeCount);
    v.saveEnabled = !in.saving && !numberError && errors.isEmpty() && v.changeCount > 0;
    return v;
}

QString unexpectedFailure() {
    return QStringLiteral("تعذّر حفظ التعديلات — لم يُحفظ شيء، حاول مرة أخرى");
}

}  // namespace purchase_edit_view

PurchaseEditViewHolder::PurchaseEditViewHolder(ProviderContainer& container, PostingContext posting,
                                               QString invoiceId, QObject* parent)
    : StateHolder<PurchaseEditView>(PurchaseEditView{}, parent),
      m_container(container),
      m_posting(std::move(posting)),
      m_invoiceId(std::move(invoiceId)) {
    container.listen(suppliersProvider, this, [this](const auto&) { refresh(); });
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
        if (error)
            logUncaught(error);
        self->loaded(std::move(doc));
    };
    auto repository = m_container.read(purchaseEditRepositoryProvider);
    refresh();
    runUnawaited(
        run(QPointer<PurchaseEditViewHolder>(this), repository, repository->load(m_invoiceId)));
}

void PurchaseEditViewHolder::loaded(std::optional<PurchaseEditDoc> doc) {
    m_loading = false;
    m_doc = std::move(doc);
    if (m_doc)
        m_input = purchase_edit_view::start(*m_doc);
    refresh();
}

void PurchaseEditViewHolder::refresh() {
    QList<SupplierRow> suppliers;
    if (const auto value = m_container.read(suppliersProvider);
        const auto* rows = value.valueOrNull())
        suppliers = *rows;
    PurchaseEditView v = purchase_edit_view::of(m_doc, m_loading, suppliers, m_input);
    v.closedWith = m_closedWith;
    setState(std::move(v));
}

void PurchaseEditViewHolder::edited() {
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
    if (!m_doc || m_input.search == text)
        return;
    m_input.search = text;
    edited();
}

void PurchaseEditViewHolder::setBatchNumber(const QString& batchId, const QString& text) {
    if (!m_doc || m_input.saving || !m_input.batchNumbers.contains(batchId) ||
        m_input.batchNumbers.value(batchId) == text)
        return;
    m_input.batchNumbers.insert(batchId, text);
    edited();
}

void PurchaseEditViewHolder::setExpiry(const QString& batchId, const QString& text) {
    if (!m_doc || m_input.saving || !m_input.expiries.contains(batchId) ||
        m_input.expiries.value(batchId) == text)
        return;
    m_input.expiries.insert(batchId, text);
    edited();
}

void PurchaseEditViewHolder::pickExpiry(const QString& batchId, const QDate& month) {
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
        self->m_input.saving = false;
        if (!error) {
            self->m_closedWith = true;
        } else {
            try {
                std::rethrow_exception(error);
            } catch (const PurchaseEditFailure& failure) {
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
