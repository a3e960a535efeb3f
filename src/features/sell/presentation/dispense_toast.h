#pragma once

#include "domain/sale/dispense_notice.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace velora {

class ClockTimer;
class ProviderContainer;
class ToastPill;

// The reminder that a product just added needs a prescription or is
// controlled: a pill at the top centre for 4.2 s. It rests below the kit
// toast while that shows (the host's toast stack), and moves back up when it
// goes. Hiding it clears the last dispense notice. Hidden, it lets every press
// through.
class DispenseToast : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 4200;
    // Its rank in the host's toast stack: under the kit toast (0), above the
    // scan toast.
    static constexpr int kRank = 1;

    DispenseToast(ProviderContainer& container, QWidget* host);
    ~DispenseToast() override;

    ToastPill* pill() const { return m_pill; }

private:
    void showNotice(const DispenseNotice& notice);
    void hideToast();

    ProviderContainer& m_container;
    ToastPill* m_pill;
    std::optional<DispenseNotice> m_previous;
    std::unique_ptr<ClockTimer> m_timer;
};

}  // namespace velora
