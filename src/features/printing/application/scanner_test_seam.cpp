#include "features/printing/application/scanner_test_seam.h"

namespace velora {

namespace {
class NoScanner final : public ScannerTestSeam {
public:
    void setCapture(bool) override {}
    std::optional<ScanProbeView> lastProbe() const override { return std::nullopt; }
    void onProbe(QObject*, std::function<void(const std::optional<ScanProbeView>&)>) override {}
};
}  // namespace

const Provider<std::shared_ptr<ScannerTestSeam>> scannerTestSeamProvider{
    QStringLiteral("scannerTestSeamProvider"),
    [](Ref&) -> std::shared_ptr<ScannerTestSeam> { return std::make_shared<NoScanner>(); }};

}  // namespace velora
