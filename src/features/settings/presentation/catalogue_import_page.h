#pragma once

#include "features/settings/application/catalogue_import_view.h"
#include "kit/controls/button.h"
#include "kit/page/page_table.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velora {

class PageBody;
class PageSelect;
class PosLayoutScope;
class ProviderContainer;

// The dialogs the import pages open from now on: empty parts fall back to the
// platform's file dialogs. Tests set a chooser of their own.
void setCatalogueFileChooser(CatalogueFileChooser chooser);

// The rows of one of the import tables, read from the view's rows as they
// stand (a file may hold thousands: the texts are made on demand).
class ImportRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ImportRowsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setPreview(QList<ImportPreviewRowView> rows);
    void setDone(QList<ImportDoneRowView> rows);
    const ImportPreviewRowView* previewAt(int row) const;
    const ImportDoneRowView* doneAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    bool m_done = false;
    QList<ImportPreviewRowView> m_preview;
    QList<ImportDoneRowView> m_doneRows;
};

// The import tables' painted cells: the status pills (stamped once per text
// and width) and the outcome rows' name and notes.
namespace import_cells {
void paintPill(QPainter& painter, const QRectF& cell, const ImportPill& pill,
               Qt::LayoutDirection direction);
QColor pillInk(ImportPillTone tone);
QColor pillFill(ImportPillTone tone);
}  // namespace import_cells

// The preview table (a row per checked row) and the outcome table, as item
// views; `onTap` opens an outcome row's product.
PageTable* makeImportPreviewTable(ImportRowsModel* model, QWidget* parent = nullptr);
PageTable* makeImportDoneTable(ImportRowsModel* model, std::function<void(int)> onTap,
                               QWidget* parent = nullptr);

// The full-screen page that fills the catalogue from a spreadsheet: the
// template, the picked file's rows as they will be written, the import with
// its running count, then each row's outcome with the products to correct.
// It lays out the import view and forwards input; "رجوع إلى الإعدادات" runs
// `onBack`.
//
// Keys: Tab reaches every button and select in reading order; in the tables
// Up and Down move and Enter opens the row's product.
class CatalogueImportPage : public QWidget {
    Q_OBJECT
public:
    CatalogueImportPage(ProviderContainer& container, std::function<void()> onBack,
                        QWidget* parent = nullptr);

    CatalogueImportViewHolder& holder() const { return *m_holder; }
    PageTable* table() const { return m_table; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const CatalogueImportView& view);
    void showError(const std::optional<QString>& error);
    void build(const CatalogueImportView& view);
    void buildPick(const CatalogueImportView& view, QVBoxLayout* into);
    void buildPreview(const CatalogueImportView& view, QVBoxLayout* into);
    void buildDone(const CatalogueImportView& view, QVBoxLayout* into);
    void updateButtons(const CatalogueImportView& view);
    void fitTable();
    void openRow(int index);

    ProviderContainer& m_container;
    CatalogueImportViewHolder* m_holder;
    PosLayoutScope* m_scope;
    PageBody* m_body;
    QVBoxLayout* m_error;
    QVBoxLayout* m_step;
    std::optional<CatalogueImportView> m_built;  // the shape the step was built for
    std::optional<std::optional<QString>> m_shownError;
    ImportRowsModel* m_model;
    QPointer<PageTable> m_table;
    QPointer<Button> m_pick;
    QPointer<Button> m_template;
    QPointer<Button> m_run;
    QPointer<Button> m_another;
};

}  // namespace velora
