#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace velora {

class HoverButton;
class TextBlock;

// The four-digit PIN entry: four dots, an optional message under them, and a
// keypad of 1–9, 0 and delete. It holds the keyboard focus once shown and
// takes a key whose text is one ASCII digit as that key and Backspace as
// delete; held keys do not repeat, and every other key, and every key while
// the pad is disabled, is left to others. The callback runs each time the
// fourth digit is typed; the digits stay until the pad is cleared. A new
// message (present and different from the last) clears the digits and shakes
// the pad.
class PinPad : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLength = 4;
    static constexpr int kShakeMs = 320;

    explicit PinPad(std::function<void(const QString&)> onComplete, QWidget* parent = nullptr);

    QString digits() const { return m_digits; }
    void clear();
    void setPadEnabled(bool enabled);
    bool isPadEnabled() const { return m_enabled; }
    // Empty: no message. A `quiet` change of a message already shown (a
    // countdown's next second) only replaces the text.
    void setMessage(const QString& message, bool quiet = false);
    QString message() const { return m_message; }
    bool isShaking() const { return m_shake.state() == QAbstractAnimation::Running; }
    // How many shakes have started (a shake may be over before a test looks).
    int shakeCount() const { return m_shakes; }
    // The sideways offset of the shake at s (0..1), in logical pixels.
    static qreal shakeOffset(qreal s);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Dots;
    void press(int digit);
    void backspace();
    void place();
    void refreshKeys();

    std::function<void(const QString&)> m_onComplete;
    QString m_digits;
    QString m_message;
    bool m_enabled = true;
    QWidget* m_inner;
    Dots* m_dots;
    QWidget* m_topGap;
    TextBlock* m_messageText;
    QWidget* m_messageGap;
    QList<HoverButton*> m_keys;
    QVariantAnimation m_shake;
    int m_shakes = 0;
};

}  // namespace velora
