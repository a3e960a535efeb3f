#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace velora {

class Clock;
class ClockTimer;
class HoverButton;

// What a floating message says and how long it stays.
struct FloatingMessageOptions {
    static constexpr int kShortMs = 1800;
    static constexpr int kLongMs = 4200;

    QString text;
    // On the warning orange instead of the default ink.
    bool warning = false;
    int durationMs = kShortMs;
    // Width in logical pixels.
    int width = 360;
    // At most this many lines, the last cut with "…".
    int maxLines = 2;
    // An action beside the text (empty label: none). A message that carries
    // one stays until the person acts on it or dismisses it.
    QString actionLabel;
    std::function<void()> action;
};

// One short message floating above the bottom edge of the window, over the
// screen and any dialog, without taking input from either.
class FloatingMessage : public QWidget {
    Q_OBJECT
public:
    FloatingMessage(FloatingMessageOptions options, QWidget* window);
    ~FloatingMessage() override;

    const FloatingMessageOptions& options() const { return m_options; }
    // The text as shown (cut with "…" when it is longer than its lines).
    QString shownText() const;
    bool staysUntilActedOn() const { return !m_options.actionLabel.isEmpty(); }
    bool isDismissed() const { return m_dismissed; }

    // Closes it now (the close button, Esc, the action).
    void dismiss();
    // Runs the action and closes.
    void act();

    QSize sizeHint() const override;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class FloatingMessenger;
    void place();
    void layoutParts();
    void startTimer(Clock& clock);
    qreal textWidth() const;

    FloatingMessageOptions m_options;
    HoverButton* m_action = nullptr;
    HoverButton* m_close = nullptr;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_dismissed = false;
};

// The floating messages of one window: one at a time, above the bottom edge.
// A new message takes the place of the one showing; callers that report an
// outcome clear the earlier ones first.
class FloatingMessenger : public QObject {
    Q_OBJECT
public:
    // The messenger of `widget`'s window, made on first use; null for no
    // widget.
    static FloatingMessenger* of(QWidget* widget);
    // The clock of the messages' times (tests put a TestClock here); null
    // goes back to the system clock.
    static void setClock(Clock* clock);

    FloatingMessage* show(FloatingMessageOptions options);
    // Removes every message now.
    void clear();
    // The message showing, or null.
    FloatingMessage* current() const {
        return m_current && !m_current->isDismissed() ? m_current.data() : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FloatingMessenger(QWidget* window);
    QPointer<QWidget> m_window;
    QPointer<FloatingMessage> m_current;
};

}  // namespace velora
