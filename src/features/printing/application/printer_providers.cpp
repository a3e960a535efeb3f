/*
 * Connects printing to the container: a printer service, the settings repository on the open
 * database, and a configuration stream fed by that repository. The printer_targets functions just
 * forward to the transports.
 */
#include "features/printing/application/printer_providers.h"

#include "core/providers/from_watched_query.h"
#include "core/session/session_providers.h"
#include "data/printing/file_printer_transport.h"
#include "data/printing/windows_raw_printer_transport.h"

namespace velora {

const Provider<PrinterService> printerServiceProvider{QStringLiteral("printerServiceProvider"),
                                                      [](Ref&) { return PrinterService(); }};

const Provider<PrinterSettingsRepository> printerSettingsRepositoryProvider{
    QStringLiteral("printerSettingsRepositoryProvider"), [](Ref& ref) {
        return PrinterSettingsRepository(ref.watch(databaseProvider), *ref.watch(clockProvider));
    }};

const StreamProvider<PrinterConfig> printerConfigProvider{
    QStringLiteral("printerConfigProvider"), fromWatchedQuery([](Ref& ref) {
        // Watching the repository, rather than reading it once, makes the stream start over on the
        // new database when the repository is remade.
        return ref.watch(printerSettingsRepositoryProvider).watch();
    })};

namespace printer_targets {

QStringList systemQueues() {
    return WindowsRawPrinterTransport::queues();
}

QString fileFolder() {
    return FilePrinterTransport::folder();
}

}  // namespace printer_targets

}  // namespace velora
