#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "features/printing/application/printer_providers.h"
#include "features/printing/application/scanner_test_seam.h"

class QVBoxLayout;

namespace velora {

class PrintButton;
class ProviderContainer;
class TextBlock;
class Ic;
class FlowLayout;

// Where a terminal is told which receipt printer it has and how to use it,
// and where a barcode scanner can be tried without selling anything. There is
// no save button: every change is stored at once as this device's
// PrinterConfig and the card redraws from the stored value. While the card is
// shown, scan capture is on, so scans are only observed by the test here.
class HardwareSettingsCard : public QWidget {
    Q_OBJECT
public:
    using QueueReader = std::function<QStringList()>;

    // `readQueues` lists the system print queues once (the system's own
    // listing when none is given).
    explicit HardwareSettingsCard(ProviderContainer& container, QueueReader readQueues = {},
                                  QWidget* parent = nullptr);
    ~HardwareSettingsCard() override;

    static constexpr const char* kFilePlaceholder = "receipt.bin";

    // The texts of the scanner test for a probe: title, code line (empty for
    // none) and note.
    struct ProbeTexts {
        QString title;
        QString code;
        QString note;
    };
    static ProbeTexts probeTexts(const std::optional<ScanProbeView>& probe);

    QLineEdit* targetEdit() const { return m_target; }
    const QStringList& queues() const { return m_queues; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh(const std::optional<PrinterConfig>& config);
    void save(const PrinterConfig& next);
    void commitTarget();
    // The configuration as the card shows it, the target field's text
    // included (committed into the card's value).
    PrinterConfig shownConfig();
    void showProbe(const std::optional<ScanProbeView>& probe);
    PrinterConfig changed(const PrinterConfig::Changes& changes) const;

    ProviderContainer& m_container;
    std::shared_ptr<ScannerTestSeam> m_scanner;
    QStringList m_queues;
    std::optional<PrinterConfig> m_config;
    bool m_captureOn = false;

    QWidget* m_loading = nullptr;
    QWidget* m_body = nullptr;
    QList<QWidget*> m_kindChips;
    QWidget* m_noneHint = nullptr;
    QWidget* m_fieldBox = nullptr;
    TextBlock* m_fieldLabel = nullptr;
    QLineEdit* m_target = nullptr;
    TextBlock* m_portHint = nullptr;
    QWidget* m_queueBox = nullptr;
    TextBlock* m_noQueues = nullptr;
    QList<QWidget*> m_queueChips;
    QList<QWidget*> m_paperChips;
    QWidget* m_cut = nullptr;
    QWidget* m_drawer = nullptr;
    QWidget* m_autoReceipt = nullptr;
    PrintButton* m_testPage = nullptr;
    QWidget* m_probeBox = nullptr;
    Ic* m_probeIcon = nullptr;
    TextBlock* m_probeTitle = nullptr;
    TextBlock* m_probeCode = nullptr;
    TextBlock* m_probeNote = nullptr;
};

}  // namespace velora
