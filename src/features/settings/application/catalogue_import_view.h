#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/catalogue_import/import_outcome.h"
#include "domain/catalogue/catalogue_import/import_plan.h"
#include "domain/catalogue/catalogue_import/import_summary.h"
#include "domain/catalogue/catalogue_item.h"
#include "domain/catalogue/catalogue_list.h"
#include "domain/session/posting_gate.h"
#include "kit/theme/tone.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velora {

// The three steps of the import page, one shown at a time.
enum class ImportStep { pick, preview, done };

// What a status pill of the import tables says: a refusal, a caution
// (warnings, kept packs), a change to an existing product, a good outcome
// (ready, saved), or nothing new.
enum class ImportPillTone { refusal, caution, change, good, quiet };

struct ImportPill {
    QString text;
    ImportPillTone tone = ImportPillTone::quiet;
    bool dot = false;
    friend bool operator==(const ImportPill&, const ImportPill&) = default;
};

struct ImportStatView {
    QString label;
    QString value;
    Tone tone = Tone::plain;
    // A warn card in the warm frame (a count that needs attention); else the
    // white card with the orange figure.
    bool framed = true;
    friend bool operator==(const ImportStatView&, const ImportStatView&) = default;
};

// One row of the preview table, its texts ready ("—" for an empty cell).
struct ImportPreviewRowView {
    int rowNumber = 0;
    QString name;
    QString barcodes;
    QString price;
    QString category;
    ImportPill pill;
    friend bool operator==(const ImportPreviewRowView&, const ImportPreviewRowView&) = default;
};

// One row of the outcome table.
struct ImportDoneRowView {
    int rowNumber = 0;
    QString name;  // "—" when the row had none
    ImportPill pill;
    QString notes;          // joined with " · "; empty on a corrected row
    bool openable = false;  // its product is in the live catalogue
    friend bool operator==(const ImportDoneRowView&, const ImportDoneRowView&) = default;
};

// Everything the import page shows.
struct CatalogueImportView {
    ImportStep step = ImportStep::pick;
    bool busy = false;
    std::optional<QString> error;
    // Why nothing can be written now (the posting gate), on pick and preview.
    std::optional<QString> gateReason;
    // The person may not write products: the not-permitted text.
    std::optional<QString> rightReason;

    QString pickLabel;  // "اختيار ملف", "جارٍ العمل…" while busy
    bool pickEnabled = true;
    bool templateEnabled = true;

    // Preview.
    QString fileName;
    QList<ImportStatView> stats;
    QList<ImportPreviewRowView> rows;
    std::optional<QString> packNote;
    QString importLabel;
    bool importEnabled = false;
    bool anotherEnabled = true;

    // Done.
    QString doneTitle;
    QString doneText;
    ImportSort sort = ImportSort::problems;
    bool problemsOnly = false;
    QString allLabel;
    QString problemsLabel;
    QList<ImportDoneRowView> doneRows;

    friend bool operator==(const CatalogueImportView&, const CatalogueImportView&) = default;
};

// The file dialogs of the page, behind one seam so that tests never open a
// real one: `open` asks for a file with one of `extensions`, `save` for where
// to write a file offered as `suggestedName`; none when cancelled.
struct CatalogueFileChooser {
    std::function<std::optional<QString>(const QString& title, const QStringList& extensions)> open;
    std::function<std::optional<QString>(const QString& title, const QString& suggestedName)> save;
};

namespace catalogue_import_view {

// The largest file read for one import.
inline constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

QString tooLargeText();
QString unreadableText();  // "تعذّرت قراءة الملف"
QString stoppedText();     // the import ended part way

std::optional<QString> gateReason(const PostingGate& gate);
ImportPill previewPill(const ImportRowResult& row);
QString fillText(const LabelFill& fill);
// The first five names quoted and isolated, then " و" + the rest + " غيرها".
QString someNames(const QStringList& names);
std::optional<QString> packNote(const ImportPlan& plan);
ImportPreviewRowView previewRow(const ImportRowResult& row);
QList<ImportStatView> stats(const ImportPlan& plan, const QString& fileName);
QString importLabel(const ImportPlan& plan, bool busy, int progress);
bool isOpenProblem(const ImportOutcome& outcome, const QSet<int>& corrected);
int openProblems(const QList<ImportOutcome>& outcomes, const QSet<int>& corrected);
QString summaryText(const ImportSummary& summary, int openProblems);
ImportPill donePill(const ImportOutcome& outcome, bool corrected);
QList<ImportOutcome> arrange(const QList<ImportOutcome>& outcomes, ImportSort sort,
                             bool problemsOnly, const QSet<int>& corrected);

// The live catalogue looked up by id and by trimmed lower-cased name (a later
// product with the same name wins).
class ProductIndex {
public:
    explicit ProductIndex(CatalogueList items);
    // An outcome with a product id by that id alone; else by its name.
    std::optional<CatalogueItem> productOf(const ImportOutcome& outcome) const;

private:
    QHash<QString, qsizetype> m_byId;
    QHash<QString, qsizetype> m_byName;
    CatalogueList m_items;
};

// Reads the file at `path` on the calling thread, never more than the limit
// and one byte: CatalogueImportFailure with the too-large text for a larger
// file, std::runtime_error when it cannot be opened.
QByteArray readFile(const QString& path);

}  // namespace catalogue_import_view

// The import page's state: the step, the picked file's plan, the import with
// its running count and the outcome table; it follows the posting gate, the
// right to write products and the live catalogue.
class CatalogueImportViewHolder : public StateHolder<CatalogueImportView> {
    Q_OBJECT
public:
    // Opens the product editor on `item`; `done` says whether it was saved.
    using ProductOpener = std::function<void(CatalogueItem item, std::function<void(bool)> done)>;

    CatalogueImportViewHolder(ProviderContainer& container, CatalogueFileChooser chooser,
                              QObject* parent = nullptr);

    QCoro::Task<> pickFile();
    QCoro::Task<> downloadTemplate();
    QCoro::Task<> commit();
    void reset();
    void setSort(ImportSort sort);
    void setProblemsOnly(bool problemsOnly);
    // Opens the product of the shown outcome row `index`; a row without one
    // does nothing.
    void open(int index, const ProductOpener& opener);

    const std::optional<ImportPlan>& plan() const { return m_plan; }

private:
    void refresh();
    CatalogueList catalogue() const;

    ProviderContainer& m_container;
    CatalogueFileChooser m_chooser;

    ImportStep m_step = ImportStep::pick;
    bool m_busy = false;
    std::optional<QString> m_error;
    QString m_fileName;
    std::optional<ImportPlan> m_plan;
    QList<ImportPreviewRowView> m_previewRows;  // of m_plan, built once
    std::optional<ImportSummary> m_summary;
    std::optional<int> m_progress;

    // The done step.
    QList<ImportOutcome> m_outcomes;
    ImportSort m_sort = ImportSort::problems;
    bool m_problemsOnly = false;
    QSet<int> m_corrected;
    QList<ImportOutcome> m_shown;

    ProviderSubscription m_gate;
    ProviderSubscription m_right;
    ProviderSubscription m_catalogue;
};

}  // namespace velora
