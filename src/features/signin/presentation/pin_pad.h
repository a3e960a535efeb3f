#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QGridLayout;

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
    // Key heights in logical pixels: the pad's own, and the shorter one a
    // screen asks for where the whole screen would not fit its window.
    static constexpr qreal kKeyHeight = 64;
    static constexpr qreal kShortKeyHeight = 48;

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

    // The keys' height in logical pixels (kKeyHeight unless a screen asks).
    void setKeyHeight(qreal height);
    qreal keyHeight() const { return m_keyHeight; }
    // The width of each key for a pad `width` wide (logical pixels): 80, or
    // less down to 52 where the three keys, their gaps and the shake's room
    // would not fit; and the pad's width for keys of `keyWidth`.
    static qreal keyWidthFor(qreal width);
    static qreal widthFor(qreal keyWidth);

    // Wide enough for keys of 80; it may be given less, down to keys of 52.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    void sizeKeys();
    int innerHeight() const;

    std::function<void(const QString&)> m_onComplete;
    QString m_digits;
    QString m_message;
    bool m_enabled = true;
    qreal m_keyHeight = kKeyHeight;
    QWidget* m_inner;
    QGridLayout* m_grid = nullptr;
    QWidget* m_keysBox = nullptr;
    Dots* m_dots;
    QWidget* m_topGap;
    TextBlock* m_messageText;
    QWidget* m_messageGap;
    QList<HoverButton*> m_keys;
    QVariantAnimation m_shake;
    int m_shakes = 0;
};

}  // namespace velora
