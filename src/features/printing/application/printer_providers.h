#pragma once

#include "core/providers/provider.h"
#include "core/providers/stream_provider.h"
#include "data/printing/printer_config.h"
#include "data/printing/printer_service.h"
#include "data/printing/printer_settings_repository.h"

#include <QString>
#include <QStringList>

namespace velora {

// The printing providers. All of them live as long as the container; the
// repository is made again when databaseProvider changes.

// One PrinterService over the document rasteriser.
extern const Provider<PrinterService> printerServiceProvider;
// The settings of this device on the open database.
extern const Provider<PrinterSettingsRepository> printerSettingsRepositoryProvider;
// The live printer configuration; no value until the first reading. The root
// starts it with every container, so the first receipt of a session already
// finds the stored settings.
extern const StreamProvider<PrinterConfig> printerConfigProvider;

// Where a printer's jobs can go on this device.
namespace printer_targets {
// The system's print queues (Windows; none elsewhere).
QStringList systemQueues();
// The folder the file printer writes its jobs into.
QString fileFolder();
}  // namespace printer_targets

}  // namespace velora
