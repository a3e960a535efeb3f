/*
 * Takes a catalogue file from the picker through a preview to a finished import, and turns each
 * stage into ready texts for the page. Reading and parsing give rows, the repository makes a plan
 * of them, and committing that plan gives a summary from which the outcome table is built. The
 * free functions only derive texts, pills and orderings from their arguments; the holder keeps the
 * raw state and rebuilds the whole view from it in refresh(). The long steps are coroutines that
 * share m_busy, so one does not start while another runs, and pickFile() and commit() check that
 * the holder still exists after each wait.
 */
#include "features/settings/application/catalogue_import_view.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "core/utils/off_thread.h"
#include "data/catalogue/catalogue_import_repository.h"
#include "data/catalogue/catalogue_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/sale_failure.h"
#include "domain/staff/permission.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

namespace velora {

namespace {

const Logger& importLog() {
    static const Logger log(QStringLiteral("catalogue.import"));
    return log;
}

// Both the index and its lookups must build their keys here, or equal names stop matching: " Syrup
// A " and "syrup a" both become "syrup a".
QString importKey(const QString& name) {
    return name.trimmed().toLower();
}

}  // namespace

namespace catalogue_import_view {

QString tooLargeText() {
    return QStringLiteral(
        "الملف أكبر مما يُستورد دفعة واحدة — قسّمه إلى ملفات أصغر ثم اختره من جديد");
}

QString unreadableText() {
    return QStringLiteral("تعذّرت قراءة الملف");
}

// Worded for a partial write: rows may already be saved when the import stops, so it sends the
// user to check the products before giving the file again.
QString stoppedText() {
    return QStringLiteral(
        "توقف الاستيراد قبل اكتماله — راجع المواد للتأكد مما حُفظ، ثم أعد الملف: ما حُفظ سيظهر "
        "مرفوضاً أو «موجودة»");
}

// An alternative without a branch here gives no reason. refresh() enables the import on
// PostingContext alone, so a new closed state of the gate needs its own text here, or the button
// stays disabled without an explanation.
std::optional<QString> gateReason(const PostingGate& gate) {
    if (std::holds_alternative<SessionLoading>(gate))
        return QStringLiteral("جارٍ تحميل بيانات الجلسة…");
    if (const auto* closed = std::get_if<DayClosed>(&gate))
        return QStringLiteral("تم إغلاق يوم العمل (") + isolate(closed->businessDate) +
               QStringLiteral(") — لا يمكن حفظ المواد فيه.");
    if (std::holds_alternative<NoOpenShift>(gate))
        return QStringLiteral(
            "لا توجد جلسة مفتوحة — افتح الصندوق أولاً، ثم عد إلى هنا لحفظ المواد.");
    if (std::holds_alternative<NoTerminal>(gate))
        return QStringLiteral("لا يمكن حفظ المواد الآن — راجع إعداد هذا الجهاز.");
    return std::nullopt;
}

// Either part may be missing; with both, they are joined by " و". With neither the text is empty,
// so callers ask for it only on a row that has a fill.
QString fillText(const LabelFill& fill) {
    QStringList parts;
    if (fill.strength)
        parts << QStringLiteral("التركيز «") + *fill.strength + QStringLiteral("»");
    if (fill.form)
        parts << QStringLiteral("الشكل «") + dosage_form::label(*fill.form) + QStringLiteral("»");
    return parts.join(QStringLiteral(" و"));
}

// The first matching case wins, so the order is a ranking: what stops a row, then what needs care,
// then what will change. A row with one error and two warnings shows only the error. The last
// value of each pill is its dot, set here on the ready and change pills only.
ImportPill previewPill(const ImportRowResult& row) {
    if (!row.errors.isEmpty())
        return {row.errors.front(), ImportPillTone::refusal, false};
    // Ranked above the warnings so that a kept pack is named even on a row that has some. The
    // number shown is `from`, the count that stays.
    if (row.packUpdate && row.packUpdate->locked)
        return {QStringLiteral("موجودة — لها مبيعات أو مشتريات، تبقى أشرطة العلبة ") +
                    QString::number(row.packUpdate->from),
                ImportPillTone::caution, false};
    if (!row.warnings.isEmpty())
        return {row.warnings.front(), ImportPillTone::caution, false};
    // Only an update that is not locked gets here. From 10 to 12, the text gives 12 first and then
    // the 10 it replaces.
    if (row.packUpdate)
        return {QStringLiteral("موجودة — تصبح أشرطة العلبة ") +
                    QString::number(row.packUpdate->to) + QStringLiteral(" بعد ") +
                    QString::number(row.packUpdate->from),
                ImportPillTone::change, true};
    if (row.fill)
        return {QStringLiteral("موجودة — يُضاف ") + fillText(*row.fill), ImportPillTone::change,
                true};
    // Only for a row that brings no new barcode; one with both a cost and new barcodes goes on to
    // the barcode pill at the end.
    if (row.cost && row.addition && row.addition->newBarcodes.isEmpty())
        return {QStringLiteral("موجودة — يُسجَّل سعر الشراء ") + Iqd::format(*row.cost),
                ImportPillTone::change, true};
    // A row that adds to no existing product is a new one and simply ready. The lines below read
    // row.addition without a check and rely on this return.
    if (!row.addition)
        return {QStringLiteral("جاهزة"), ImportPillTone::good, true};
    if (row.addition->newBarcodes.isEmpty())
        return {QStringLiteral("موجودة — لا باركود جديد"), ImportPillTone::quiet, false};
    return {QStringLiteral("موجودة — يُضاف ") + QString::number(row.addition->newBarcodes.size()) +
                QStringLiteral(" باركود فقط"),
            ImportPillTone::change, true};
}

// With 7 names, five are quoted and the tail counts the other 2; with exactly 5 there is no tail.
// The limit in the loop and the one subtracted below have to change together.
QString someNames(const QStringList& names) {
    QStringList quoted;
    for (qsizetype i = 0; i < names.size() && i < 5; ++i)
        quoted << QStringLiteral("«") + names[i] + QStringLiteral("»");
    QString text = joinIsolated(quoted);
    if (names.size() > 5)
        text += QStringLiteral(" و") + QString::number(names.size() - 5) + QStringLiteral(" غيرها");
    return text;
}

// Each kind of change to existing products adds one sentence, and a kind with no rows adds none.
// When nothing is left to say the result is none rather than an empty text, so the page can tell
// that there is no note.
std::optional<QString> packNote(const ImportPlan& plan) {
    const auto costs = plan.costs().size();
    const auto packs = plan.packUpdates().size();
    const QList<ImportRowResult> locked = plan.packLocked();
    const auto fills = plan.fills().size();
    QStringList sentences;
    if (costs > 0)
        sentences << QStringLiteral("يُسجَّل سعر الشراء لـ ") + QString::number(costs) +
                         QStringLiteral(
                             " مادة موجودة — يُملأ به الرصيد الافتتاحي وقوائم الشراء، ولا يمسّ "
                             "سعر البيع");
    if (packs > 0)
        sentences << QStringLiteral("تتغيّر أشرطة العلبة لـ ") + QString::number(packs) +
                         QStringLiteral(
                             " مادة موجودة: يبقى سعر العلبة، ويُحسب سعر الشريط منه من جديد");
    if (!locked.isEmpty()) {
        // A row without an addition still adds an empty entry, which keeps the list as long as
        // `locked`, so the tail of someNames() agrees with the count in the sentence.
        QStringList names;
        for (const ImportRowResult& row : locked)
            names << (row.addition ? row.addition->name : QString());
        sentences << QStringLiteral("وتبقى أشرطة العلبة كما هي لـ ") +
                         QString::number(locked.size()) +
                         QStringLiteral(" مادة لها مبيعات أو مشتريات: ") + someNames(names) +
                         QStringLiteral(" — تُغيَّر من «تصحيح التعبئة» في المادة نفسها");
    }
    if (fills > 0)
        sentences << QStringLiteral("ويُكمَل التركيز أو الشكل الدوائي لـ ") + QString::number(fills) +
                         QStringLiteral(
                             " مادة موجودة من الملف أو من اسمها — حيث كان فارغاً أو «تابلت» فقط");
    if (sentences.isEmpty())
        return std::nullopt;
    return sentences.join(QStringLiteral(". "));
}

// The name comes from the new product, else from the existing product the row adds to, else from
// the name read in the file, which is what a refused row may still have.
ImportPreviewRowView previewRow(const ImportRowResult& row) {
    const QString dash = QStringLiteral("—");
    ImportPreviewRowView v;
    v.rowNumber = row.rowNumber;
    if (row.product)
        v.name = row.product->name;
    else if (row.addition)
        v.name = row.addition->name;
    else if (row.name)
        v.name = *row.name;
    if (v.name.isEmpty())
        v.name = dash;
    // For an existing product only the barcodes it would gain are listed, not those it already
    // has.
    const QStringList barcodes = row.product    ? row.product->barcodes
                                 : row.addition ? row.addition->newBarcodes
                                                : QStringList();
    v.barcodes = barcodes.isEmpty() ? dash : barcodes.join(QStringLiteral("  "));
    // Price and category come from a new product only, so rows for existing products show a dash.
    // A price of 0 shows a dash too, not a formatted zero.
    v.price =
        row.product && row.product->salePrice != 0 ? Iqd::format(row.product->salePrice) : dash;
    v.category = row.product && row.product->category ? *row.product->category : dash;
    v.pill = previewPill(row);
    return v;
}

// The refused and warned cards take the warning tone only above zero, while the ready card keeps
// its tone even at 0.
QList<ImportStatView> stats(const ImportPlan& plan, const QString& fileName) {
    const auto blocked = plan.blocked().size();
    const int warned = plan.warnedCount();
    return {
        {QStringLiteral("الملف"), fileName, Tone::plain, true},
        {QStringLiteral("جاهزة للاستيراد"), QString::number(plan.ready().size()), Tone::ok, true},
        {QStringLiteral("مرفوضة"), QString::number(blocked), blocked > 0 ? Tone::warn : Tone::plain,
         true},
        {QStringLiteral("بتنبيه"), QString::number(warned), warned > 0 ? Tone::warn : Tone::plain,
         false},
    };
}

// While busy the label reads as progress, such as 120 of 500, measured against the ready rows
// because only those are written.
QString importLabel(const ImportPlan& plan, bool busy, int progress) {
    const auto ready = plan.ready().size();
    if (busy)
        return QStringLiteral("جارٍ الاستيراد… ") + QString::number(progress) +
               QStringLiteral(" من ") + QString::number(ready);
    // Ready rows can also update existing products. With 10 ready and 10 creates the label counts
    // products; with 10 ready and 7 creates it counts rows.
    const bool allNew = plan.creates().size() == ready;
    return QStringLiteral("استيراد ") + QString::number(ready) +
           (allNew ? QStringLiteral(" مادة") : QStringLiteral(" صف"));
}

// Corrections are kept by row number rather than by position, so they hold when the table is
// sorted or filtered again. A kept pack is not a problem here, though its pill has the caution
// tone.
bool isOpenProblem(const ImportOutcome& outcome, const QSet<int>& corrected) {
    const bool problem = outcome.kind == ImportOutcomeKind::refused ||
                         outcome.kind == ImportOutcomeKind::failed ||
                         outcome.kind == ImportOutcomeKind::warned;
    return problem && !corrected.contains(outcome.rowNumber);
}

int openProblems(const QList<ImportOutcome>& outcomes, const QSet<int>& corrected) {
    int n = 0;
    for (const ImportOutcome& o : outcomes)
        n += isOpenProblem(o, corrected) ? 1 : 0;
    return n;
}

// `problems` is the number still open, not the number at the end of the import, so the closing
// sentence changes as the user corrects rows. One of the two closing sentences is always added, so
// the text is never empty.
QString summaryText(const ImportSummary& s, int problems) {
    QStringList sentences;
    if (s.barcodesAdded > 0)
        sentences << QStringLiteral("وأُضيف ") + QString::number(s.barcodesAdded) +
                         QStringLiteral(" باركود إلى ") + QString::number(s.productsExtended) +
                         QStringLiteral(" مادة موجودة، دون تغيير اسمها أو سعرها");
    if (s.costsRecorded > 0)
        sentences << QStringLiteral("وسُجّل سعر الشراء لـ ") + QString::number(s.costsRecorded) +
                         QStringLiteral(" مادة موجودة — يُملأ به الرصيد الافتتاحي وقوائم الشراء");
    if (s.packsChanged > 0)
        sentences << QStringLiteral("وتغيّرت أشرطة العلبة لـ ") + QString::number(s.packsChanged) +
                         QStringLiteral(" مادة موجودة");
    if (!s.strengthFilledRows.isEmpty())
        sentences << QStringLiteral("وأُضيف التركيز لـ ") +
                         QString::number(s.strengthFilledRows.size()) +
                         QStringLiteral(" مادة موجودة كان فارغاً فيها");
    if (!s.formFilledRows.isEmpty())
        sentences << QStringLiteral("وتغيّر الشكل الدوائي من «تابلت» لـ ") +
                         QString::number(s.formFilledRows.size()) + QStringLiteral(" مادة موجودة");
    if (!s.packsKept.isEmpty()) {
        QStringList names;
        for (const auto& [name, row] : s.packsKept)
            names << name;
        sentences << QStringLiteral("وبقيت أشرطة العلبة كما هي لـ ") +
                         QString::number(s.packsKept.size()) +
                         QStringLiteral(" مادة لها مبيعات أو مشتريات: ") + someNames(names) +
                         QStringLiteral(" — تُغيَّر من «تصحيح التعبئة»");
    }
    // One open problem takes the singular wording, any other count the plural. Once the last one
    // is corrected the count is 0 and the text says that the products are ready.
    if (problems > 0)
        sentences << QString::number(problems) + QStringLiteral(" ") +
                         (problems == 1 ? QStringLiteral("صف يحتاج")
                                        : QStringLiteral("صفوف تحتاج")) +
                         QStringLiteral(" مراجعة — في أعلى الجدول تحت");
    else
        sentences << QStringLiteral("أصبحت جاهزة في الكتالوج بأسعارها وباركوداتها");
    return sentences.join(QStringLiteral(". "));
}

// A correction outranks the outcome, so a refused row turns good once its product has been saved
// in the editor.
ImportPill donePill(const ImportOutcome& outcome, bool corrected) {
    if (corrected)
        return {QStringLiteral("عُدّلت بعد الاستيراد"), ImportPillTone::good, false};
    // There is no default label, so that a compiler can warn when a new kind has no case. An
    // unchanged row leaves the switch and takes the quiet pill below.
    switch (outcome.kind) {
        case ImportOutcomeKind::refused:
            return {QStringLiteral("مرفوضة — لم تُحفظ"), ImportPillTone::refusal, false};
        case ImportOutcomeKind::failed:
            return {QStringLiteral("تعذّر حفظها"), ImportPillTone::refusal, false};
        case ImportOutcomeKind::warned:
            return {QStringLiteral("حُفظت بتنبيه"), ImportPillTone::caution, false};
        case ImportOutcomeKind::packKept:
            return {QStringLiteral("موجودة — بقيت التعبئة"), ImportPillTone::caution, false};
        case ImportOutcomeKind::created:
            return {QStringLiteral("حُفظت"), ImportPillTone::good, false};
        case ImportOutcomeKind::extended:
            return {QStringLiteral("موجودة — أُضيف باركود"), ImportPillTone::change, false};
        case ImportOutcomeKind::updated:
            return {QStringLiteral("موجودة — حُدّثت"), ImportPillTone::change, false};
        case ImportOutcomeKind::unchanged:
            break;
    }
    return {QStringLiteral("موجودة — لا جديد"), ImportPillTone::quiet, false};
}

// Works on a copy and leaves `outcomes` whole, so the full list can be arranged again with another
// sort or filter.
QList<ImportOutcome> arrange(const QList<ImportOutcome>& outcomes, ImportSort sort,
                             bool problemsOnly, const QSet<int>& corrected) {
    QList<ImportOutcome> chosen;
    if (problemsOnly) {
        for (const ImportOutcome& o : outcomes) {
            if (isOpenProblem(o, corrected))
                chosen.append(o);
        }
    } else {
        chosen = outcomes;
    }
    return sortImportOutcomes(std::move(chosen), sort, corrected);
}

// The maps hold positions in m_items, which stay valid because the list does not change after
// construction. The loop runs over the member, since `items` has already been moved from.
ProductIndex::ProductIndex(CatalogueList items) : m_items(std::move(items)) {
    qsizetype i = 0;
    m_byId.reserve(m_items.size());
    m_byName.reserve(m_items.size());
    for (const CatalogueItem& item : m_items) {
        m_byId.insert(item.id, i);
        m_byName.insert(importKey(item.name), i);  // a later product wins
        ++i;
    }
}

std::optional<CatalogueItem> ProductIndex::productOf(const ImportOutcome& outcome) const {
    // When the id is no longer in the catalogue the answer is none, with no second try by name:
    // another product may carry the same name, and the editor would open the wrong one.
    if (outcome.productId) {
        const auto it = m_byId.constFind(*outcome.productId);
        if (it == m_byId.constEnd())
            return std::nullopt;
        return m_items[*it];
    }
    // A row without a name must not match a product whose own name trims to nothing.
    if (outcome.name.isEmpty())
        return std::nullopt;
    const auto it = m_byName.constFind(importKey(outcome.name));
    if (it == m_byName.constEnd())
        return std::nullopt;
    return m_items[*it];
}

// The exception type decides what the user sees: pickFile() shows the message of a
// CatalogueImportFailure as it is, but logs a std::runtime_error and shows the general unreadable
// text. It runs on a worker thread there, so it must not touch the holder.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    // Refused by its size before reading; a file that grows meanwhile is
    // still never read past the limit and one byte.
    if (file.size() > kMaxFileBytes)
        throw CatalogueImportFailure(tooLargeText());
    // The extra byte tells a full file from one that is too large. The limit is 67108864 bytes: a
    // file of exactly that size passes, while one that grew since the size check yields 67108865
    // and is refused.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes)
        throw CatalogueImportFailure(tooLargeText());
    // QFile::read() gives the same empty result for an empty file and for a failed read; only
    // error() tells them apart.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    return bytes;
}

}  // namespace catalogue_import_view

// The subscriptions are declared last in the class, so they are destroyed before the members that
// their callbacks read through refresh(). The final refresh() gives the page its first complete
// state.
CatalogueImportViewHolder::CatalogueImportViewHolder(ProviderContainer& container,
                                                     CatalogueFileChooser chooser, QObject* parent)
    : StateHolder(CatalogueImportView{}, parent),
      m_container(container),
      m_chooser(std::move(chooser)) {
    m_gate = container.listen(postingGateProvider, [this](const auto&) { refresh(); });
    m_right = container.listen(canProvider(Permission::manageProducts),
                               [this](const auto&) { refresh(); });
    m_catalogue = container.listen(catalogueProvider, [this](const auto&) {
        // Only the outcome table depends on the live catalogue, to know which rows can be opened,
        // so the other steps skip the rebuild.
        if (m_step == ImportStep::done)
            refresh();
    });
    refresh();
}

CatalogueList CatalogueImportViewHolder::catalogue() const {
    // An empty list while it loads.
    return m_container.read(catalogueProvider).valueOr(CatalogueList{});
}

// Builds a complete new view from the members and never patches the old one. Whoever changes a
// member must call this afterwards, or the page keeps showing the former state.
void CatalogueImportViewHolder::refresh() {
    namespace civ = catalogue_import_view;
    CatalogueImportView v;
    v.step = m_step;
    v.busy = m_busy;
    v.error = m_error;
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* context = std::get_if<PostingContext>(&gate);
    // The reasons why nothing can be written are left out once the import is done, since that step
    // writes nothing.
    if (m_step != ImportStep::done)
        v.gateReason = civ::gateReason(gate);
    const bool mayWrite = m_container.read(canProvider(Permission::manageProducts));
    if (!mayWrite && m_step != ImportStep::done)
        v.rightReason =
            SaleFailure::notPermitted(permissions::label(Permission::manageProducts)).message();
    v.pickLabel = m_busy ? QStringLiteral("جارٍ العمل…") : QStringLiteral("اختيار ملف");
    v.pickEnabled = !m_busy;
    v.templateEnabled = !m_busy;

    if (m_step == ImportStep::preview && m_plan) {
        v.fileName = m_fileName;
        v.stats = civ::stats(*m_plan, m_fileName);
        // Taken ready-made, because refresh() also runs at each progress report and building every
        // row again would be repeated work.
        v.rows = m_previewRows;
        v.packNote = civ::packNote(*m_plan);
        v.importLabel = civ::importLabel(*m_plan, m_busy, m_progress.value_or(0));
        // More than a display flag: commit() reads it back through state() as its own guard, so a
        // condition dropped here is dropped for the write as well.
        v.importEnabled = !m_busy && context && mayWrite && !m_plan->ready().isEmpty();
        v.anotherEnabled = !m_busy;
    }
    if (m_step == ImportStep::done && m_summary) {
        const int problems = civ::openProblems(m_outcomes, m_corrected);
        // The title counts new products only; changes to existing ones are told in summaryText().
        v.doneTitle = QStringLiteral("تم استيراد ") + QString::number(m_summary->created) +
                      QStringLiteral(" مادة");
        v.doneText = civ::summaryText(*m_summary, problems);
        v.sort = m_sort;
        v.problemsOnly = m_problemsOnly;
        // Both labels count over m_outcomes rather than over the shown rows, so the numbers stay
        // the same when the filter is switched.
        v.allLabel = QStringLiteral("كل الصفوف (") + QString::number(m_outcomes.size()) +
                     QStringLiteral(")");
        v.problemsLabel =
            QStringLiteral("المشاكل فقط (") + QString::number(problems) + QStringLiteral(")");
        // Built again at each refresh, so a row follows the catalogue as its product appears or
        // goes. While the catalogue loads the index is empty and no row can be opened.
        const civ::ProductIndex index(catalogue());
        v.doneRows.reserve(m_shown.size());
        for (const ImportOutcome& o : m_shown) {
            const bool corrected = m_corrected.contains(o.rowNumber);
            ImportDoneRowView row;
            row.rowNumber = o.rowNumber;
            row.name = o.name.isEmpty() ? QStringLiteral("—") : o.name;
            row.pill = civ::donePill(o, corrected);
            if (!corrected)
                row.notes = o.notes.join(QStringLiteral(" · "));
            row.openable = index.productOf(o).has_value();
            v.doneRows.append(std::move(row));
        }
    }
    setState(std::move(v));
}

// Asks for a file, reads and parses it off this thread, then has the repository plan it. Only
// success replaces the plan and the step: after a failure or a cancelled dialog, the page stays on
// the step it was on.
QCoro::Task<> CatalogueImportViewHolder::pickFile() {
    if (m_busy)
        co_return;
    // The holder can be destroyed while the dialog is open or the coroutine waits. The pointer
    // then becomes null, and each wait is followed by a check before any member is touched.
    QPointer<CatalogueImportViewHolder> self(this);
    // Raised before the dialog opens, because events may still be handled while it is up and a
    // second press must not start another pick.
    m_busy = true;
    m_error.reset();
    refresh();
    // A chooser without an `open` function counts as a cancelled dialog.
    const std::optional<QString> path =
        m_chooser.open ? m_chooser.open(QStringLiteral("اختر ملف الكتالوج"),
                                        {QStringLiteral("xlsx"), QStringLiteral("csv")})
                       : std::nullopt;
    if (!self)
        co_return;
    if (!path) {
        m_busy = false;
        refresh();
        co_return;
    }
    const auto repository = m_container.read(catalogueImportRepositoryProvider);
    std::optional<ImportPlan> plan;
    std::optional<QString> error;
    try {
        // Named tasks: GCC 12 destroys the temporaries of a co_await
        // full-expression twice.
        auto reading = offThread([path = *path] {
            // The lambda owns a copy of the path and touches no member, so it can finish on the
            // other thread even after the holder is gone.
            return CatalogueImportRepository::parseWorkbook(catalogue_import_view::readFile(path));
        });
        QList<ImportRow> rows = co_await std::move(reading);
        if (!self)
            co_return;
        auto planning = repository->buildPlan(std::move(rows));
        plan = co_await std::move(planning);
    } catch (const CatalogueImportFailure& failure) {
        // Failures of this type carry a text meant for the user. Anything else is logged with its
        // exception and shown as the general text.
        error = failure.message();
    } catch (...) {
        importLog().warning(QStringLiteral("Reading a catalogue file failed"),
                            std::current_exception());
        error = catalogue_import_view::unreadableText();
    }
    // Needed after the handlers too: planning can also end with an exception after the holder has
    // gone.
    if (!self)
        co_return;
    m_busy = false;
    // The rows, the plan and the step change together with no wait between them, so refresh()
    // never pairs one file's plan with another file's rows. The rows are built first because the
    // plan is then moved away.
    if (plan) {
        m_fileName = QFileInfo(*path).fileName();
        m_previewRows.clear();
        m_previewRows.reserve(plan->rows.size());
        for (const ImportRowResult& row : plan->rows)
            m_previewRows.append(catalogue_import_view::previewRow(row));
        m_plan = std::move(plan);
        m_step = ImportStep::preview;
    } else {
        m_error = error;
    }
    refresh();
}

// Has no co_await, so it runs to its end on the calling thread.
QCoro::Task<> CatalogueImportViewHolder::downloadTemplate() {
    if (m_busy)
        co_return;
    m_busy = true;
    m_error.reset();
    refresh();
    try {
        const QByteArray bytes = CatalogueImportRepository::buildTemplate();
        const std::optional<QString> path =
            m_chooser.save ? m_chooser.save(QStringLiteral("حفظ قالب الاستيراد"),
                                            QStringLiteral("قالب استيراد الكتالوج.xlsx"))
                           : std::nullopt;
        if (path) {
            QFile file(*path);
            // A short write counts as a failure, and flush() pushes out what Qt still buffers, so
            // that a full disk shows up here instead of passing unnoticed when the file closes.
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                file.write(bytes) != bytes.size() || !file.flush())
                throw std::runtime_error("cannot write the template to " + path->toStdString() +
                                         ": " + file.errorString().toStdString());
        }
    } catch (const CatalogueImportFailure& failure) {
        m_error = failure.message();
    } catch (...) {
        // Unexpected errors go on to whoever awaits the task, but m_busy has to drop first or the
        // page's buttons would stay disabled.
        m_busy = false;
        refresh();
        throw;
    }
    m_busy = false;
    refresh();
    co_return;
}

// Writes the plan and moves to the outcome table. If writing throws, the summary stays empty,
// which is what marks the failure below: the step stays at the preview with its plan and the page
// shows stoppedText().
QCoro::Task<> CatalogueImportViewHolder::commit() {
    if (!m_plan || m_busy || !state().importEnabled)
        co_return;
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* open = std::get_if<PostingContext>(&gate);
    if (!open)
        co_return;
    // Kept in the coroutine, so the repository gets the context the import began with even if the
    // gate changes meanwhile.
    const PostingContext context = *open;
    QPointer<CatalogueImportViewHolder> self(this);
    const auto repository = m_container.read(catalogueImportRepositoryProvider);
    // A copy, because reset() or the end of the holder clears m_plan while the writing still runs,
    // and importOutcomes() needs the same plan afterwards.
    const ImportPlan plan = *m_plan;
    m_busy = true;
    m_error.reset();
    m_progress = 0;
    refresh();
    std::optional<ImportSummary> summary;
    try {
        // The service reports on this thread, between its batches.
        CatalogueImportRepository::Progress progress = [self](int done) {
            // Reports can still arrive after the page has closed; they are then dropped while the
            // writing goes on.
            if (!self || !self->m_busy)
                return;
            self->m_progress = done;
            self->refresh();
        };
        auto writing = repository->commit(plan, context, std::move(progress));
        summary = co_await std::move(writing);
    } catch (...) {
        importLog().warning(QStringLiteral("Importing a catalogue file stopped"),
                            std::current_exception());
    }
    // Closed meanwhile: the writing ran to its end, nothing more to show.
    if (!self)
        co_return;
    m_busy = false;
    m_progress.reset();
    if (summary) {
        // Has to come before the next line, which moves the summary away.
        m_outcomes = importOutcomes(plan, *summary);
        m_summary = std::move(summary);
        m_sort = ImportSort::problems;
        m_problemsOnly = false;
        // Cleared before arranging: row numbers repeat from file to file, so a correction left
        // from an earlier import would hide a problem of this one.
        m_corrected.clear();
        m_shown = catalogue_import_view::arrange(m_outcomes, m_sort, m_problemsOnly, m_corrected);
        m_step = ImportStep::done;
    } else {
        m_error = catalogue_import_view::stoppedText();
    }
    refresh();
}

// Drops the plan, the summary and all that was derived from them. m_busy and m_progress are left
// alone, as they belong to the running task.
void CatalogueImportViewHolder::reset() {
    m_step = ImportStep::pick;
    m_error.reset();
    m_fileName.clear();
    m_plan.reset();
    m_previewRows.clear();
    m_summary.reset();
    m_outcomes.clear();
    m_shown.clear();
    m_corrected.clear();
    m_sort = ImportSort::problems;
    m_problemsOnly = false;
    refresh();
}

// refresh() shows m_shown as it stands, so a change of sort, filter or corrections must arrange it
// again first.
void CatalogueImportViewHolder::setSort(ImportSort sort) {
    m_sort = sort;
    m_shown = catalogue_import_view::arrange(m_outcomes, m_sort, m_problemsOnly, m_corrected);
    refresh();
}

void CatalogueImportViewHolder::setProblemsOnly(bool problemsOnly) {
    m_problemsOnly = problemsOnly;
    // Arranged from the full m_outcomes and not from the rows shown now, so switching the filter
    // off brings back the hidden ones.
    m_shown = catalogue_import_view::arrange(m_outcomes, m_sort, m_problemsOnly, m_corrected);
    refresh();
}

// `index` counts in m_shown, which refresh() turns into the table's rows one for one and in the
// same order.
void CatalogueImportViewHolder::open(int index, const ProductOpener& opener) {
    if (m_step != ImportStep::done || index < 0 || index >= m_shown.size() || !opener)
        return;
    // Copied, because m_shown may be replaced while the product is open.
    const ImportOutcome outcome = m_shown[index];
    const auto product = catalogue_import_view::ProductIndex(catalogue()).productOf(outcome);
    if (!product)
        return;
    QPointer<CatalogueImportViewHolder> self(this);
    // The callback keeps the row number, since the index may mean another row by the time the
    // editor closes.
    const int rowNumber = outcome.rowNumber;
    opener(*product, [self, rowNumber](bool saved) {
        // Nothing is marked when the editor closed without saving, the holder is gone or the page
        // has left the outcome table.
        if (!saved || !self || self->m_step != ImportStep::done)
            return;
        // Marking the row changes its pill, the open count and, under the filter, the table: with
        // 3 problems shown, saving one leaves 2 rows and a count of 2.
        self->m_corrected.insert(rowNumber);
        self->m_shown = catalogue_import_view::arrange(self->m_outcomes, self->m_sort,
                                                       self->m_problemsOnly, self->m_corrected);
        self->refresh();
    });
}

}  // namespace velora
