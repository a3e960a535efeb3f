/*
 * Keeps one process-wide table of callbacks through which one area of the program builds or opens
 * the widgets of another. A setter moves a std::function into its slot, and the matching getter
 * hands back a copy, so a caller can keep it without holding on to the table. A slot that was
 * never filled yields an empty function, and calling an empty std::function throws, so callers
 * test the result first. Setting a slot again replaces what it held. Nothing here takes a lock, so
 * a set and a read must not run at the same time on two threads.
 */
#include "features/navigation/presentation/screen_registry.h"

#include <QHash>

#include <map>

namespace velora {

namespace {

// Pages and settings sections are looked up by key and simpleSell by form; the other slots hold a
// single function each.
struct ScreenRegistry {
    std::map<Destination, ScreenFactory> pages;
    QHash<QString, ScreenFactory> settingsSections;
    ScreenFactory gateHome;
    AccountPageFactory accountPage;
    AccountPageFactory catalogueImportPage;
    ReceiptPrintButtonFactory receiptPrintButton;
    PrintActionButtonFactory printActionButton;
    ZPrintButtonFactory zPrintButton;
    ReopenDayDialog reopenDay;
    OpenBillsResolver openBills;
    SellPartFactory kitsBarButton;
    SellPartFactory kitToast;
    SellPartFactory kitsSimpleButton;
    // Index 0 holds the wide form and index 1 the phone one; the setter and the getter must keep
    // to the same mapping.
    ScreenFactory simpleSell[2];
    HomeAction home;
    ReportExportOpener reportExport;
    HealthCardFactory healthCard;
    ReturnSheetOpener returnSheet;
    PurchaseEditOpener purchaseEdit;
};

// The function-local static is built on the first call, so a setter that runs during the static
// initialisation of another source file still finds a constructed table.
ScreenRegistry& screenRegistry() {
    static ScreenRegistry registry;
    return registry;
}

}  // namespace

void setPageFactory(Destination destination, ScreenFactory factory) {
    screenRegistry().pages[destination] = std::move(factory);
}

// Searches with find instead of operator[], so asking for a destination without a page leaves no
// empty entry behind in the map.
ScreenFactory pageFactory(Destination destination) {
    const auto& pages = screenRegistry().pages;
    const auto found = pages.find(destination);
    return found == pages.end() ? ScreenFactory{} : found->second;
}

// QHash::insert overwrites an existing value, so the last builder set for an id is the one that
// counts.
void setSettingsSectionBuilder(const QString& id, ScreenFactory build) {
    screenRegistry().settingsSections.insert(id, std::move(build));
}

ScreenFactory settingsSectionBuilder(const QString& id) {
    // QHash::value gives a default-constructed factory, that is an empty function, for an unknown
    // id.
    return screenRegistry().settingsSections.value(id);
}

void setGateHomeFactory(ScreenFactory factory) {
    screenRegistry().gateHome = std::move(factory);
}

ScreenFactory gateHomeFactory() {
    return screenRegistry().gateHome;
}

void setAccountPageFactory(AccountPageFactory factory) {
    screenRegistry().accountPage = std::move(factory);
}

AccountPageFactory accountPageFactory() {
    return screenRegistry().accountPage;
}

void setCatalogueImportPageFactory(AccountPageFactory factory) {
    screenRegistry().catalogueImportPage = std::move(factory);
}

AccountPageFactory catalogueImportPageFactory() {
    return screenRegistry().catalogueImportPage;
}

void setReceiptPrintButtonFactory(ReceiptPrintButtonFactory factory) {
    screenRegistry().receiptPrintButton = std::move(factory);
}

ReceiptPrintButtonFactory receiptPrintButtonFactory() {
    return screenRegistry().receiptPrintButton;
}

void setPrintActionButtonFactory(PrintActionButtonFactory factory) {
    screenRegistry().printActionButton = std::move(factory);
}

PrintActionButtonFactory printActionButtonFactory() {
    return screenRegistry().printActionButton;
}

void setZPrintButtonFactory(ZPrintButtonFactory factory) {
    screenRegistry().zPrintButton = std::move(factory);
}

ZPrintButtonFactory zPrintButtonFactory() {
    return screenRegistry().zPrintButton;
}

void setReopenDayDialog(ReopenDayDialog dialog) {
    screenRegistry().reopenDay = std::move(dialog);
}

ReopenDayDialog reopenDayDialog() {
    return screenRegistry().reopenDay;
}

void setOpenBillsResolver(OpenBillsResolver resolver) {
    screenRegistry().openBills = std::move(resolver);
}

OpenBillsResolver openBillsResolver() {
    return screenRegistry().openBills;
}

void setKitsBarButtonFactory(SellPartFactory factory) {
    screenRegistry().kitsBarButton = std::move(factory);
}

SellPartFactory kitsBarButtonFactory() {
    return screenRegistry().kitsBarButton;
}

void setKitToastFactory(SellPartFactory factory) {
    screenRegistry().kitToast = std::move(factory);
}

SellPartFactory kitToastFactory() {
    return screenRegistry().kitToast;
}

void setKitsSimpleButtonFactory(SellPartFactory factory) {
    screenRegistry().kitsSimpleButton = std::move(factory);
}

SellPartFactory kitsSimpleButtonFactory() {
    return screenRegistry().kitsSimpleButton;
}

void setSimpleSellScreenFactory(SimpleSellForm form, ScreenFactory factory) {
    screenRegistry().simpleSell[form == SimpleSellForm::wide ? 0 : 1] = std::move(factory);
}

ScreenFactory simpleSellScreenFactory(SimpleSellForm form) {
    return screenRegistry().simpleSell[form == SimpleSellForm::wide ? 0 : 1];
}

void setHomeAction(HomeAction action) {
    screenRegistry().home = std::move(action);
}

HomeAction homeAction() {
    return screenRegistry().home;
}

void setReportExportOpener(ReportExportOpener opener) {
    screenRegistry().reportExport = std::move(opener);
}

ReportExportOpener reportExportOpener() {
    return screenRegistry().reportExport;
}

void showReportExportModal(QWidget* context, ProviderContainer& container, ReportKind kind,
                           const QString& title, BestsellerMetric metric) {
    // The opener is called through a reference into the table, not through a copy, so it must not
    // register another report export opener while it is still running: that would destroy the
    // function being executed.
    if (const ReportExportOpener& open = screenRegistry().reportExport)
        open(context, container, kind, title, metric);
}

void setReturnSheetOpener(ReturnSheetOpener opener) {
    screenRegistry().returnSheet = std::move(opener);
}

ReturnSheetOpener returnSheetOpener() {
    return screenRegistry().returnSheet;
}

void setStockHealthCardFactory(HealthCardFactory factory) {
    screenRegistry().healthCard = std::move(factory);
}

HealthCardFactory stockHealthCardFactory() {
    return screenRegistry().healthCard;
}

void setPurchaseEditOpener(PurchaseEditOpener opener) {
    screenRegistry().purchaseEdit = std::move(opener);
}

PurchaseEditOpener purchaseEditOpener() {
    return screenRegistry().purchaseEdit;
}

}  // namespace velora
