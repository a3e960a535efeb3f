#pragma once

#include <QWidget>

#include <memory>

namespace velora {

class ClockTimer;
class ProviderContainer;
class ToastPill;

// The notice of the last scan on the sell screens without a scan banner: a
// pill at the top centre of its parent for three seconds. Hiding it (its
// time, or a tap) clears the last scan, so a rebuilt screen does not show
// the same notice again. Hidden, it lets every press through. It rests below
// the kit and dispense toasts while they show (the host's toast stack).
class ScanToast : public QObject {
    Q_OBJECT
public:
    static constexpr int kShowMs = 3000;
    // Its rank in the host's toast stack: last.
    static constexpr int kRank = 2;

    ScanToast(ProviderContainer& container, QWidget* host);
    ~ScanToast() override;

    ToastPill* pill() const { return m_pill; }

private:
    void hideToast();

    ProviderContainer& m_container;
    ToastPill* m_pill;
    std::unique_ptr<ClockTimer> m_timer;
};

}  // namespace velora
