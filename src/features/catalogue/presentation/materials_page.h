#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>
#include <optional>

#include "domain/catalogue/catalogue_list.h"
#include "features/catalogue/application/materials_sources.h"
#include "features/catalogue/application/materials_view.h"
#include "kit/layout/pos_layout.h"

class QStackedWidget;
class QVBoxLayout;

namespace velora {

class ClockTimer;
class LayoutWatch;
class MaterialsDelegate;
class MaterialsModel;
class MaterialsSliver;
class PageFab;
class PageTable;
class ProviderContainer;

// The catalogue list of the back office: every active product of the active
// warehouse with its stock, status, price, value and thirty-day movement,
// four totals above it, search, filters and sorting. A row opens the
// product's sheet; a scan narrows the list to the products that own the code
// and opens the sheet when exactly one does (never a second sheet over an
// open one). Adding a product opens the product form and confirms a creation
// with a banner for three seconds.
//
// State: the search text, sort, status and form filters, the scan filter and
// the text the scan put into the field (the filter holds while the field
// keeps that text), the banner's name and timer, and whether a sheet opened
// from here is showing. Nothing is kept once the page is gone.
class MaterialsPage : public QWidget {
    Q_OBJECT
public:
    explicit MaterialsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~MaterialsPage() override;

    MaterialsModel* model() const { return m_model; }
    PageTable* table() const { return m_table; }
    MaterialsSliver* sliver() const { return m_sliver; }
    QLineEdit* searchEdit() const { return m_searchEdit; }
    MaterialSort sort() const { return m_query.sort; }
    std::optional<StockLevel> statusFilter() const { return m_query.status; }
    std::optional<DosageForm> formFilter() const { return m_query.form; }
    const std::optional<QSet<QString>>& scanFilter() const { return m_query.scanFilter; }
    bool isOpening() const { return m_opening; }
    std::optional<QString> savedName() const { return m_saved; }
    bool isPhoneLayout() const { return m_phone; }
    const MaterialsTotals& totals() const { return m_totals; }
    // The ids of the rows shown, in order.
    QStringList visibleIds() const;

    void setSort(MaterialSort sort);
    void setStatusFilter(std::optional<StockLevel> level);
    void setFormFilter(std::optional<DosageForm> form);
    void openRow(int row);
    void addProduct();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(const PosLayout& layout);
    void rebuildChrome();
    void refreshCatalogue();
    void refreshRows();
    void refreshStats();
    void onSearchText(const QString& text);
    void onScan(const InventoryScanEvent& event);
    void openDetail(const QString& productId);
    void flashSaved(const QString& name);
    QWidget* buildBanner();
    QWidget* buildWideToolbar();
    QWidget* buildWideFilters();
    QWidget* buildPhoneToolbar();

    ProviderContainer& m_container;
    MaterialsSources* m_sources;
    MaterialsQuery m_query;
    std::optional<QString> m_scanQuery;
    std::optional<QString> m_saved;
    std::unique_ptr<ClockTimer> m_bannerTimer;
    bool m_opening = false;
    bool m_phone = false;
    bool m_canManage = false;
    bool m_chromeBuilt = false;
    CatalogueList m_items;
    MaterialsTotals m_totals;
    QList<DosageForm> m_forms;

    LayoutWatch* m_watch;
    QVBoxLayout* m_column;
    MaterialsSliver* m_sliver;
    QWidget* m_chrome = nullptr;
    QWidget* m_pinned = nullptr;
    QWidget* m_stats = nullptr;
    QPointer<QLineEdit> m_searchEdit;
    QStackedWidget* m_stack;
    QWidget* m_loading;
    QWidget* m_emptyHolder;
    MaterialsModel* m_model;
    MaterialsDelegate* m_delegate;
    PageTable* m_table;
    PageFab* m_fab = nullptr;
};

}  // namespace velora
