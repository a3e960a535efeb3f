#pragma once

// A switch for tests: while it is on, every animation of the UI thread runs to
// its end on the next turn of the event loop, so a screen shows its settled
// look without anyone waiting on the clock. The program never turns it on.

namespace velora::kit_motion {

// Installs (on) or removes (off) the jumping animation driver of this thread.
void setInstant(bool on);
bool instant();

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
