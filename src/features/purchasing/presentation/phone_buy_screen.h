#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "domain/purchasing/purchase_draft.h"
#include "features/scanner/application/scan_outcome.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;
class QScrollArea;
class QTimer;
class QVariantAnimation;

namespace velora {

class HoverButton;
class ModalTextField;
class PosModalButton;
class ProviderContainer;
class PhoneBuyViewHolder;
class TextBlock;
namespace phone_buy_view {
struct PhoneBuyView;
}

struct PhoneBuyScreenOptions {
    // "مذخر جديد": the supplier form, which belongs to the parties area and is
    // handed in by whoever composes the screen. Absent: no link.
    std::function<void(QWidget* context)> openSupplierForm;
};

// The buy destination on a phone (640 logical pixels wide or less): a head
// card with the supplier and paper (or the opening banner), a search, the
// entered lines and the total bar. A line is never edited in place: every
// product picked, typed or scanned opens the entry sheet; an unknown code
// opens the unknown-code sheet and posting goes through the finish sheet.
// Only one sheet is open at a time; scans meanwhile still reach the form.
class PhoneBuyScreen : public QWidget {
    Q_OBJECT
public:
    PhoneBuyScreen(ProviderContainer& container, PhoneBuyScreenOptions options = {},
                   QWidget* parent = nullptr);
    ~PhoneBuyScreen() override;

    PhoneBuyViewHolder* view() const { return m_view; }
    bool isSheetOpen() const { return m_sheetOpen; }
    std::optional<QString> litProductId() const { return m_lit; }

    void openItem(const CatalogueItem& item);
    void openLine(int index, bool fromScan = false);
    void finish();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const phone_buy_view::PhoneBuyView& view);
    void fillPanel(const phone_buy_view::PhoneBuyView& view);
    void fillLines(const phone_buy_view::PhoneBuyView& view);
    // Lays the search block over its slot, or at the viewport's top once the
    // slot has scrolled above it.
    void placeSearch();
    void showEntry(const PurchaseDraftLine& line, std::optional<int> index, bool fromScan);
    void lightUp(const QString& productId);
    void closeSearch();
    void submitSearch();
    void addUnlisted(std::optional<QString> barcode);
    void unknown(const QString& code);
    void scanArrived();
    void pendingArrived();

    ProviderContainer& m_container;
    PhoneBuyScreenOptions m_options;
    PhoneBuyViewHolder* m_view;
    TextBlock* m_title;
    HoverButton* m_unlisted;
    QWidget* m_banner;
    QWidget* m_headOpen;
    HoverButton* m_headFolded;
    HoverButton* m_openingLink;
    QWidget* m_newSupplier;
    TextBlock* m_balanceLine;
    ModalTextField* m_search;
    QWidget* m_searchSlot;
    QWidget* m_searchCard;
    QScrollArea* m_scroll;
    HoverButton* m_closeSearch;
    QWidget* m_panel;
    QVBoxLayout* m_panelRows;
    QWidget* m_empty;
    QWidget* m_linesHead;
    TextBlock* m_linesHeading;
    TextBlock* m_units;
    QVBoxLayout* m_lineRows;
    QWidget* m_barOpen;
    HoverButton* m_barFolded;
    TextBlock* m_total;
    TextBlock* m_foldedTotal;
    PosModalButton* m_main;
    bool m_sheetOpen = false;
    std::optional<QString> m_lit;
    QTimer* m_litTimer;
    QVariantAnimation* m_litFade;
    std::optional<ScanOutcome> m_lastScan;
    std::optional<QString> m_lastPending;
    bool m_settingSearch = false;
};

// The phone buy screen for the buy destination.
QWidget* makePhoneBuyScreen(ProviderContainer& container, PhoneBuyScreenOptions options = {});

}  // namespace velora
