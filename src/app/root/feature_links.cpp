/*
 * Joins the feature areas at run time: installFeatureLinks hands registries and seams one function
 * per screen, dialog or button, so an area can open another's widget without naming its class. The
 * functions passed to the setters capture nothing and take the ProviderContainer as an argument,
 * so one registration serves whichever database is open, also after a pharmacy switch has replaced
 * the container. Some callbacks nested inside them do hold that container, by reference or
 * pointer, and must not run once it is gone. Input travels in through the arguments; results come
 * back through a callback or a task.
 */
#include "app/root/feature_links.h"

#include "core/utils/async.h"
#include "data/documents/z_report.h"

#include "features/account/presentation/account_section.h"
#include "features/audit/presentation/audit_page.h"
#include "features/catalogue/presentation/categories_page.h"
#include "features/catalogue/presentation/materials_page.h"
#include "features/catalogue/presentation/product_sheet.h"
#include "features/expenses/presentation/expenses_page.h"
#include "features/gate/presentation/gate_home.h"
#include "features/inventory/application/supplier_return_seam.h"
#include "features/inventory/presentation/damaged_page.h"
#include "features/inventory/presentation/expiry_page.h"
#include "features/inventory/presentation/movement_page.h"
#include "features/inventory/presentation/shortage_page.h"
#include "features/inventory/presentation/stocktake_page.h"
#include "features/inventory/presentation/transfers_page.h"
#include "features/inventory/presentation/warehouses_page.h"
#include "features/kits/presentation/kits_button.h"
#include "features/kits/presentation/kits_page.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/parties/presentation/bonus_page.h"
#include "features/parties/presentation/parties_page.h"
#include "features/parties/presentation/party_forms.h"
#include "features/parties/presentation/vouchers_page.h"
#include "features/printing/application/printing.h"
#include "features/printing/presentation/hardware_settings_card.h"
#include "features/printing/presentation/print_button.h"
#include "features/products/presentation/pack_correction_sheet.h"
#include "features/products/presentation/show_product_form.h"
#include "features/purchasing/application/purchase_return_run.h"
#include "features/purchasing/presentation/buy_page.h"
#include "features/purchasing/presentation/phone_buy_screen.h"
#include "features/purchasing/presentation/purchase_edit_dialog.h"
#include "features/purchasing/presentation/purchase_returns_page.h"
#include "features/receipts/presentation/receipts_page.h"
#include "features/receipts/presentation/return_sheet.h"
#include "features/reports/presentation/best_sellers_page.h"
#include "features/reports/presentation/busy_hours_page.h"
#include "features/reports/presentation/profits_page.h"
#include "features/reports/presentation/report_export_dialog.h"
#include "features/reports/presentation/sales_report_page.h"
#include "features/reports/presentation/stock_health_card.h"
#include "features/reports/presentation/stock_value_page.h"
#include "features/sell/presentation/phone_sell_screen.h"
#include "features/sell/presentation/resolve_open_bills.h"
#include "features/sell/presentation/sell_page.h"
#include "features/sell/presentation/simple_sell_screen.h"
#include "features/settings/presentation/catalogue_import_page.h"
#include "features/settings/presentation/settings_page.h"
#include "features/shell/presentation/go_home.h"
#include "features/shell/presentation/pos_home.h"
#include "features/shifts/presentation/reopen_day_modal.h"
#include "features/shifts/presentation/sessions_page.h"
#include "features/staff/presentation/permissions_page.h"
#include "features/staff/presentation/users_page.h"
#include "features/sync/presentation/held_transactions_page.h"
#include "features/sync/presentation/push_settings_section.h"
#include "features/sync/presentation/sync_settings_section.h"

namespace velora {

namespace {

// The buy destination's two layouts: the wide screen, and at 640 wide and
// narrower the phone screen; both open the parties area's supplier form for
// "مذخر جديد".
BuyPageLinks buyPageLinks() {
    // Runs anew for every BuyPage the registered factory builds, so no links object is shared
    // between pages or between containers.
    BuyPageLinks links;
    links.phone = [](ProviderContainer& c) -> QWidget* {
        PhoneBuyScreenOptions options;
        // The phone screen calls back with a widget alone, so the container has to be captured. It
        // is held by reference: the screen must not outlive the container it was built with.
        options.openSupplierForm = [&c](QWidget* context) {
            showSupplierForm(context, c, std::nullopt);
        };
        return makePhoneBuyScreen(c, std::move(options));
    };
    // This link receives the container at the call and captures nothing. Its form call is the same
    // as the phone callback's, so a change to how the form is opened has to be made in both
    // places.
    links.newSupplier = [](QWidget* context, ProviderContainer& c) {
        showSupplierForm(context, c, std::nullopt);
    };
    return links;
}

}  // namespace

// Each Destination used below is registered exactly once, and no call uses the result of another.
// A page that takes more than the container gets the rest inside its own lambda, as BuyPage does
// with its links.
void installFeatureLinks() {
    setGateHomeFactory([](ProviderContainer& c) -> QWidget* { return buildHome(c); });

    setPageFactory(Destination::materials,
                   [](ProviderContainer& c) -> QWidget* { return new MaterialsPage(c); });
    setPageFactory(Destination::categories,
                   [](ProviderContainer& c) -> QWidget* { return new CategoriesPage(c); });
    setPageFactory(Destination::kits,
                   [](ProviderContainer& c) -> QWidget* { return new KitsPage(c); });
    // The destination is named customers, but the widget behind it is PartiesPage.
    setPageFactory(Destination::customers,
                   [](ProviderContainer& c) -> QWidget* { return new PartiesPage(c); });
    setPageFactory(Destination::bonus,
                   [](ProviderContainer& c) -> QWidget* { return new BonusPage(c); });
    setPageFactory(Destination::sell,
                   [](ProviderContainer& c) -> QWidget* { return new SellPage(c); });
    // buyPageLinks() is called inside the lambda, so the links are made when the page is built and
    // not at registration.
    setPageFactory(Destination::buy,
                   [](ProviderContainer& c) -> QWidget* { return new BuyPage(c, buyPageLinks()); });
    // KitsButton serves three places and differs by variant: bar here, simple in the next factory,
    // and icon on the phone sell screen, where it is passed in as a part instead of through a
    // setter.
    setKitsBarButtonFactory([](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new KitsButton(c, KitsButtonVariant::bar, parent);
    });
    setKitsSimpleButtonFactory([](ProviderContainer& c, QWidget* parent) -> QWidget* {
        return new KitsButton(c, KitsButtonVariant::simple, parent);
    });
    // The simple sell mode: the wide screen, and the phone screen at 900 wide
    // and narrower.
    setSimpleSellScreenFactory(SimpleSellForm::wide, [](ProviderContainer& c) -> QWidget* {
        return new SimpleSellScreen(c);
    });
    setSimpleSellScreenFactory(SimpleSellForm::phone, [](ProviderContainer& c) -> QWidget* {
        // The home callback needs the page, but it must be handed over before the page exists. The
        // shared holder solves this: the callback copies the shared_ptr, and the page is stored in
        // the same holder afterwards. Capturing a plain QPointer by value would freeze it at null,
        // and the home button would do nothing.
        auto screen = std::make_shared<QPointer<QWidget>>();
        PhoneSellScreenParts parts;
        // Does nothing while the holder is still empty, and nothing once the page has been
        // destroyed, since QPointer then reads as null. The callback returns void, so the task of
        // goHome is started without being waited for.
        parts.onHome = [screen, &c] {
            if (*screen)
                runUnawaited(goHome(*screen, &c));
        };
        parts.kitsButton = [](ProviderContainer& container, QWidget* parent) -> QWidget* {
            return new KitsButton(container, KitsButtonVariant::icon, parent);
        };
        // The page is stored only after makePhoneSellScreen returns. The holder does not own it,
        // so the callback kept by the page forms no ownership cycle, and whoever called the
        // factory receives the widget as usual.
        QWidget* page = makePhoneSellScreen(c, std::move(parts));
        *screen = page;
        return page;
    });
    // Here the caller supplies the widget to start from, so the holder used for the phone screen
    // is not needed.
    setHomeAction(
        [](QWidget* context, ProviderContainer& c) { runUnawaited(goHome(context, &c)); });
    setKitToastFactory(
        [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new KitToast(c, parent); });
    setPageFactory(Destination::expiry,
                   [](ProviderContainer& c) -> QWidget* { return new ExpiryPage(c); });
    setPageFactory(Destination::damaged,
                   [](ProviderContainer& c) -> QWidget* { return new DamagedPage(c); });
    setPageFactory(Destination::purchaseReturns,
                   [](ProviderContainer& c) -> QWidget* { return new PurchaseReturnsPage(c); });
    // The stock screens' "إرجاع للمذخر" opens the supplier return dialog.
    supplier_return_seam::install(
        [](QObject* context, ProviderContainer& c,
           supplier_return_seam::Request request) -> QCoro::Task<supplier_return_seam::Outcome> {
            // The seam hands over a QObject while the dialog takes a QWidget, hence the cast,
            // which yields null for an object that is not a widget. The request is a by-value
            // parameter of this coroutine, so its posting stays alive in the coroutine frame while
            // the dialog is open; the container is only referenced and has to last until the task
            // ends.
            auto run = runPurchaseReturn(qobject_cast<QWidget*>(context), c, request.posting,
                                         PurchaseReturnRunOptions{request.expiringOnly, {}});
            const PurchaseReturnOutcome outcome = co_await std::move(run);
            // The outcome is translated into the seam's own type, so the stock screens do not
            // depend on the purchasing type. Just the error and the message cross over.
            co_return supplier_return_seam::Outcome{outcome.error, outcome.message};
        });
    setPageFactory(Destination::warehouses,
                   [](ProviderContainer& c) -> QWidget* { return new WarehousesPage(c); });
    setPageFactory(Destination::shortage,
                   [](ProviderContainer& c) -> QWidget* { return new ShortagePage(c); });
    setPageFactory(Destination::movement,
                   [](ProviderContainer& c) -> QWidget* { return new MovementPage(c); });
    setReturnSheetOpener([](QWidget* context, ProviderContainer& c, const ReceiptRow& receipt) {
        showReturnSheet(context, c, receipt);
    });
    // Receipts, and vouchers below, come from build functions; the other pages registered by
    // Destination are constructed directly.
    setPageFactory(Destination::receipts,
                   [](ProviderContainer& c) -> QWidget* { return buildReceiptsPage(c); });
    setPageFactory(Destination::vouchers,
                   [](ProviderContainer& c) -> QWidget* { return buildVouchersPage(c); });
    setPageFactory(Destination::salesReport,
                   [](ProviderContainer& c) -> QWidget* { return new SalesReportPage(c); });
    setPageFactory(Destination::bestsellers,
                   [](ProviderContainer& c) -> QWidget* { return new BestSellersPage(c); });
    setPageFactory(Destination::profits,
                   [](ProviderContainer& c) -> QWidget* { return new ProfitsPage(c); });
    setPageFactory(Destination::busyHours,
                   [](ProviderContainer& c) -> QWidget* { return new BusyHoursPage(c); });
    setPageFactory(Destination::stockValue,
                   [](ProviderContainer& c) -> QWidget* { return new StockValuePage(c); });
    // The compact choice belongs to the screen that hosts the card and is passed through
    // unchanged.
    setStockHealthCardFactory([](ProviderContainer& c, bool compact) -> QWidget* {
        return new StockHealthCard(c, compact);
    });
    // The metric is forwarded for every report kind; this link does not look at the kind to decide
    // whether it matters.
    setReportExportOpener(
        [](QWidget* context, ProviderContainer& c, ReportKind kind, const QString& title,
           BestsellerMetric metric) { showReportExportDialog(context, c, kind, title, metric); });
    setPageFactory(Destination::users,
                   [](ProviderContainer& c) -> QWidget* { return new UsersPage(c); });
    setPageFactory(Destination::permissions,
                   [](ProviderContainer& c) -> QWidget* { return new PermissionsPage(c); });
    setPageFactory(Destination::sessions,
                   [](ProviderContainer& c) -> QWidget* { return new SessionsPage(c); });
    setPageFactory(Destination::expenses,
                   [](ProviderContainer& c) -> QWidget* { return new ExpensesPage(c); });
    setPageFactory(Destination::audit,
                   [](ProviderContainer& c) -> QWidget* { return new AuditPage(c); });
    setPageFactory(Destination::stocktake,
                   [](ProviderContainer& c) -> QWidget* { return new StocktakePage(c); });
    setPageFactory(Destination::transfers,
                   [](ProviderContainer& c) -> QWidget* { return new TransfersPage(c); });
    // The destination is named quarantine, but the widget behind it is HeldTransactionsPage.
    setPageFactory(Destination::quarantine,
                   [](ProviderContainer& c) -> QWidget* { return new HeldTransactionsPage(c); });
    // The date and label arrive by value and are moved on. The modal's return value goes straight
    // back to the caller, so this lambda waits for nothing itself.
    setReopenDayDialog([](QWidget* context, ProviderContainer& c, QString date, QString label) {
        return showReopenDayModal(context, c, std::move(date), std::move(label));
    });
    // Settings sections are keyed by plain text instead of an enum. The compiler cannot catch a
    // misspelt key, so a rename here must be matched wherever the section is asked for.
    setSettingsSectionBuilder(QStringLiteral("account"), [](ProviderContainer& c) -> QWidget* {
        return new AccountSection(c);
    });
    setSettingsSectionBuilder(QStringLiteral("devices"), [](ProviderContainer& c) -> QWidget* {
        return new HardwareSettingsCard(c);
    });
    setSettingsSectionBuilder(QStringLiteral("sync"), [](ProviderContainer& c) -> QWidget* {
        return new SyncSettingsSection(c);
    });
    setSettingsSectionBuilder(QStringLiteral("push"), [](ProviderContainer& c) -> QWidget* {
        return new PushSettingsSection(c);
    });
    // The button outlives this call, while the report arrives as a reference that may not. The
    // print callback therefore keeps its own copy of the report, and a press prints the figures as
    // they stood when the button was built.
    setZPrintButtonFactory(
        [](ProviderContainer& c, const QString& label, const ZReport& report) -> QWidget* {
            // A pointer is taken so that the callback can copy it; the container itself must still
            // exist when the button is pressed.
            ProviderContainer* container = &c;
            return new PrintButton(
                c, label,
                [container, report]() -> QCoro::Task<PrintResult> {
                    // The printing service is read at the press, not when the button is built. The
                    // lambda returns the service's task directly and is not a coroutine itself, so
                    // no coroutine frame depends on its captures.
                    return container->read(printingProvider).zReport(report);
                },
                true);
        });
    setReceiptPrintButtonFactory(
        [](ProviderContainer& c, const QString& label, const QString& invoiceId) -> QWidget* {
            // Same pattern as the Z report button, except that the callback copies only the
            // invoice id. The receipt's contents are not held by the button.
            ProviderContainer* container = &c;
            return new PrintButton(
                c, label,
                [container, invoiceId]() -> QCoro::Task<PrintResult> {
                    return container->read(printingProvider).receipt(invoiceId);
                },
                true);
        });
    // The general form of the two factories above: the caller brings its own print function, which
    // is moved into the button, so whatever that function captures must last as long as the
    // button.
    setPrintActionButtonFactory([](ProviderContainer& c, const QString& label,
                                   std::function<QCoro::Task<PrintResult>()> print) -> QWidget* {
        return new PrintButton(c, label, std::move(print), true);
    });
    // The bool result reaches the caller through done, which is moved into the dialog call; the
    // lambda itself returns nothing.
    setPurchaseEditOpener([](QWidget* context, ProviderContainer& c, const PostingContext& posting,
                             const QString& invoiceId, std::function<void(bool)> done) {
        showPurchaseEdit(context, c, posting, invoiceId, std::move(done));
    });
    // Passes the task through without awaiting it. The caller awaits it and receives the bool.
    setOpenBillsResolver([](QWidget* context, ProviderContainer& c) -> QCoro::Task<bool> {
        return resolveOpenBills(context, c);
    });
    // The page does not decide where back leads: the host supplies onBack, and the page takes it
    // over. The catalogue import page below works the same way.
    setAccountPageFactory([](ProviderContainer& c, std::function<void()> onBack) -> QWidget* {
        return new AccountPage(c, std::move(onBack));
    });
    setCatalogueImportPageFactory(
        [](ProviderContainer& c, std::function<void()> onBack) -> QWidget* {
            return new CatalogueImportPage(c, std::move(onBack));
        });

    product_form_seam::install([](QWidget* context, ProviderContainer& container,
                                  std::optional<CatalogueItem> existing,
                                  std::function<void(std::optional<ProductFormResult>)> done) {
        // An empty existing is passed on as it is, so this one entry covers both a call with an
        // item and a call without one.
        ProductFormOptions options;
        options.existing = std::move(existing);
        showProductForm(context, container, std::move(options), std::move(done));
    });
    product_form_seam::setNewProductOpener(
        [](QWidget* context, ProviderContainer& container, const QString& barcode,
           std::function<void(std::optional<ProductFormResult>)> done) {
            // Only the barcode is set, and existing keeps its default. This separate opener lets a
            // caller start from a barcode without having a CatalogueItem.
            ProductFormOptions options;
            options.initialBarcode = barcode;
            showProductForm(context, container, std::move(options), std::move(done));
        });
    // The sheet is addressed by product id, not by an item, and the caller learns of its end
    // through closed, which carries no result.
    product_form_seam::setProductSheetOpener([](QWidget* context, ProviderContainer& container,
                                                const QString& productId,
                                                std::function<void()> closed) {
        showProductSheet(context, container, productId, std::move(closed));
    });
    // A factory, unlike the openers above: it returns what buildPackCorrectionSheet makes and
    // leaves showing it to the caller. The request is moved in whole.
    product_form_seam::setPackCorrectionSheetFactory(
        [](ProviderContainer& container, product_form_seam::PackCorrectionRequest request) {
            return buildPackCorrectionSheet(container, std::move(request));
        });
}

}  // namespace velora
