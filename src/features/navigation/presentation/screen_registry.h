#pragma once

#include "domain/navigation/destination.h"
#include "domain/reports/report_kind.h"
#include "domain/reports/sales_records.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;
struct PostingContext;
struct PrintResult;
struct ReceiptRow;
struct ZReport;

// The one place where an area finds the screens of another. The areas never
// include each other's screens: the program fills this registry once at
// start-up (the root's feature links) and the hosts (the shell, the gate, the
// settings page, the users page) ask it for what they show. An entry that was
// never set is empty; each host says what it shows in its place.
using ScreenFactory = std::function<QWidget*(ProviderContainer&)>;

// The page of a destination that the shell hosts.
void setPageFactory(Destination destination, ScreenFactory factory);
ScreenFactory pageFactory(Destination destination);

// A settings section whose content belongs to another area.
void setSettingsSectionBuilder(const QString& id, ScreenFactory build);
ScreenFactory settingsSectionBuilder(const QString& id);

// What the gate shows once a person has unlocked the terminal.
void setGateHomeFactory(ScreenFactory factory);
ScreenFactory gateHomeFactory();

// The account page the users page opens; `onBack` returns to the users page.
using AccountPageFactory =
    std::function<QWidget*(ProviderContainer&, std::function<void()> onBack)>;
void setAccountPageFactory(AccountPageFactory factory);
AccountPageFactory accountPageFactory();

// The catalogue import page the settings page opens full screen; `onBack`
// returns to the settings.
void setCatalogueImportPageFactory(AccountPageFactory factory);
AccountPageFactory catalogueImportPageFactory();

// The button that reprints the receipt of a posted document (the printing
// area's), for the screens that list documents.
using ReceiptPrintButtonFactory =
    std::function<QWidget*(ProviderContainer&, const QString& label, const QString& invoiceId)>;
void setReceiptPrintButtonFactory(ReceiptPrintButtonFactory factory);
ReceiptPrintButtonFactory receiptPrintButtonFactory();

// The printing area's button for a print by hand (the day summary's Z): it
// runs `print` and shows how it went.
using PrintActionButtonFactory = std::function<QWidget*(
    ProviderContainer&, const QString& label, std::function<QCoro::Task<PrintResult>()> print)>;
void setPrintActionButtonFactory(PrintActionButtonFactory factory);
PrintActionButtonFactory printActionButtonFactory();
// The button that prints a sealed day's Z report (the printing area's), for
// the day-close screens.
using ZPrintButtonFactory =
    std::function<QWidget*(ProviderContainer&, const QString& label, const ZReport& report)>;
void setZPrintButtonFactory(ZPrintButtonFactory factory);
ZPrintButtonFactory zPrintButtonFactory();

// The day close's reopen dialog (the shifts area's), for the screens that
// reopen a sealed day: the reason typed, or none when closed without one.
using ReopenDayDialog = std::function<QCoro::Task<std::optional<QString>>(
    QWidget* context, ProviderContainer&, QString date, QString reportLabel)>;
void setReopenDayDialog(ReopenDayDialog dialog);
ReopenDayDialog reopenDayDialog();

// The point of sale's question about open bills with lines, asked before a
// day is sealed: true to go on (none, or all discarded), false when the
// person went back to selling.
using OpenBillsResolver = std::function<QCoro::Task<bool>(QWidget* context, ProviderContainer&)>;
void setOpenBillsResolver(OpenBillsResolver resolver);
OpenBillsResolver openBillsResolver();

// The kits area's parts that a sell screen carries: the kits button in the
// look of the sell page's filter bar, and the kit toast laid over the screen
// given as `parent`.
using SellPartFactory = std::function<QWidget*(ProviderContainer&, QWidget* parent)>;
void setKitsBarButtonFactory(SellPartFactory factory);
SellPartFactory kitsBarButtonFactory();
void setKitToastFactory(SellPartFactory factory);
SellPartFactory kitToastFactory();
// The kits button in the look of the simple sell screen's search head.
void setKitsSimpleButtonFactory(SellPartFactory factory);
SellPartFactory kitsSimpleButtonFactory();

// The screens of the simple sell mode, one per form: the home shows the wide
// one above 900 logical pixels and the phone one at 900 or less.
enum class SimpleSellForm { wide, phone };
void setSimpleSellScreenFactory(SimpleSellForm form, ScreenFactory factory);
ScreenFactory simpleSellScreenFactory(SimpleSellForm form);

// Back to the launcher from a screen without the shell (the shell's goHome,
// which asks first when the bill has lines).
using HomeAction = std::function<void(QWidget* context, ProviderContainer&)>;
void setHomeAction(HomeAction action);
HomeAction homeAction();

// The report export dialog (the reports area's), opened by every page that
// writes a report to a file: `kind` is the report, `title` the dialog's
// title and `metric` the ranking best sellers are written in.
using ReportExportOpener = std::function<void(QWidget* context, ProviderContainer&, ReportKind kind,
                                              const QString& title, BestsellerMetric metric)>;
void setReportExportOpener(ReportExportOpener opener);
ReportExportOpener reportExportOpener();
// Opens the export dialog through the registered opener; does nothing while
// none is registered.
void showReportExportModal(QWidget* context, ProviderContainer& container, ReportKind kind,
                           const QString& title, BestsellerMetric metric = BestsellerMetric::units);

// The receipts area's customer-return sheet for a sale that can still be
// returned, laid over the window of `context` (above a dialog open there,
// which stays open beneath it).
using ReturnSheetOpener =
    std::function<void(QWidget* context, ProviderContainer&, const ReceiptRow& receipt)>;
void setReturnSheetOpener(ReturnSheetOpener opener);
ReturnSheetOpener returnSheetOpener();

// The stock health card (the reports area's), compact on the launcher; the
// launcher shows nothing while none is registered.
using HealthCardFactory = std::function<QWidget*(ProviderContainer&, bool compact)>;
void setStockHealthCardFactory(HealthCardFactory factory);
HealthCardFactory stockHealthCardFactory();

// The purchasing area's correction dialog of a posted purchase, for the
// receipts slip: `done` runs with true once the correction was saved.
using PurchaseEditOpener =
    std::function<void(QWidget* context, ProviderContainer&, const PostingContext& posting,
                       const QString& invoiceId, std::function<void(bool saved)> done)>;
void setPurchaseEditOpener(PurchaseEditOpener opener);
PurchaseEditOpener purchaseEditOpener();

}  // namespace velora
