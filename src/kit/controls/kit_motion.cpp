#include "kit/controls/kit_motion.h"

#include <QAnimationDriver>
#include <QBasicTimer>
#include <QTimerEvent>

namespace velora::kit_motion {

namespace {

// Every tick moves animation time on by an hour: a finite animation ends on
// the first tick after it starts, a looping one (a spinner) keeps turning.
class KitMotionJumpDriver final : public QAnimationDriver {
public:
    qint64 elapsed() const override { return m_elapsed; }
    unsigned long long jumps() const { return m_jumps; }
    void advance() override {
        m_elapsed += kJumpMs;
        advanceAnimation();
        ++m_jumps;
        // Ticks after the first come at a frame's pace, so a spinner that stays
        // on screen does not keep the event loop busy.
        if (m_timer.isActive())
            m_timer.start(kFrameMs, this);
    }

protected:
    void start() override {
        QAnimationDriver::start();
        m_timer.start(0, this);
    }
    void stop() override {
        m_timer.stop();
        QAnimationDriver::stop();
    }
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() == m_timer.timerId())
            advance();
        else
            QAnimationDriver::timerEvent(event);
    }

private:
    static constexpr qint64 kJumpMs = 3'600'000;
    static constexpr int kFrameMs = 16;
    qint64 m_elapsed = 0;
    unsigned long long m_jumps = 0;
    QBasicTimer m_timer;
};

// One driver for the UI thread, made on first use and never destroyed: Qt
// holds a raw pointer to the installed one, and its thread's timer may be
// gone before static destructors run.
KitMotionJumpDriver* kitMotionDriver() {
    static auto* const driver = new KitMotionJumpDriver;
    return driver;
}
bool kitMotionInstalled = false;

}  // namespace

void setInstant(bool on) {
    if (on == kitMotionInstalled)
        return;
    KitMotionJumpDriver* driver = kitMotionDriver();
    if (on)
        driver->install();
    else
        driver->uninstall();
    kitMotionInstalled = on;
}

bool instant() {
    return kitMotionInstalled;
}

unsigned long long jumps() {
    return kitMotionDriver()->jumps();
}

bool animating() {
    return kitMotionInstalled && kitMotionDriver()->isRunning();
}

}  // namespace velora::kit_motion
