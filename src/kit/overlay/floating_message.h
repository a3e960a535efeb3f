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

// What a snack bar says, how wide it is and how long it stays.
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

// A snack bar: one short message floating above the bottom edge of the
// window on the ink surface (corner 12, no shadow, white sans 14 at weight
// 600), over the screen and any dialog, without taking input from either.
class FloatingMessage : public QWidget {
    Q_OBJECT
public:
    // Lies in `host`, the window's overlay host.
    FloatingMessage(FloatingMessageOptions options, QWidget* host);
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

}  // namespace velora
