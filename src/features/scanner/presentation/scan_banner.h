#pragma once

#include "domain/catalogue/catalogue_item.h"
#include "features/scanner/application/scan_outcome.h"

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <memory>
#include <optional>

namespace velora {

class ClockTimer;
class ProviderContainer;

// The strip that tells what became of the last scan: the notice of an
// outcome that needs one, hidden by itself after three seconds (clearing the
// last scan); nothing, taking no space, otherwise. With the link prompt
// allowed (the buy screen) a code waiting to be linked shows the prompt
// instead: create a product with that code, or cancel.
class ScanBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMs = 3000;

    ScanBanner(ProviderContainer& container, bool linkPromptAllowed, QWidget* parent = nullptr);
    ~ScanBanner() override;

private:
    void rebuild();
    void outcomeChanged();
    void hideNotice();
    void showNotice(const ScanOutcome& outcome);
    void showPrompt(const QString& code);
    void createProduct(const QString& code);

    ProviderContainer& m_container;
    bool m_linkPromptAllowed;
    QWidget* m_content = nullptr;
    std::optional<ScanOutcome> m_shown;
    std::unique_ptr<ClockTimer> m_timer;
};

// Asks whether to link the waiting code to `item` and links it; none when no
// code waits, the person declined or `screen` is gone.
QCoro::Task<std::optional<ScanOutcome>> confirmAndLinkPending(QWidget* screen,
                                                              ProviderContainer& container,
                                                              CatalogueItem item);

}  // namespace velora
