#pragma once

// A switch for tests: while it is on, every animation of the UI thread runs to
// its end on the next turn of the event loop, so a screen shows its settled
// look without anyone waiting on the clock. The program never turns it on.

namespace velora::kit_motion {

// Installs (on) or removes (off) the jumping animation driver of this thread.
void setInstant(bool on);
bool instant();

// While motion is instant: how many times animation time has jumped on, and
// whether any animation runs at all. Every finite animation that was running
// before a jump has ended after it, wherever it lives (a member of a widget,
// a top-level popup), so a settle waits for one more jump while anything runs.
unsigned long long jumps();
bool animating();

// Turns instant motion on for as long as it lives, then back to what it was.
class InstantScope {
public:
    InstantScope() : m_was(instant()) { setInstant(true); }
    ~InstantScope() { setInstant(m_was); }
    InstantScope(const InstantScope&) = delete;
    InstantScope& operator=(const InstantScope&) = delete;

private:
    bool m_was;
};

}  // namespace velora::kit_motion
