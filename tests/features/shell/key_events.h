#pragma once

// Key presses delivered the way the platform delivers them: a ShortcutOverride
// to the focus object, then a spontaneous KeyPress to the window, which hands
// it to its focus widget. Each event carries the native scan code of a Linux
// keyboard (XKB key code = set-1 scan code + 8), so layouts can be played.

#include <QApplication>
#include <QKeyEvent>
#include <QSpontaneKeyEvent>
#include <QWidget>
#include <QWindow>

#include <map>

namespace velora::keys_test {

inline quint32 xkb(quint32 set1) {
    return set1 + 8;
}

// The set-1 scan code of the key that carries `c` on a US keyboard; 0 for none.
inline quint32 set1Of(QChar c) {
    static const std::map<char16_t, quint32> codes = [] {
        std::map<char16_t, quint32> m;
        for (char16_t d = u'1'; d <= u'9'; ++d)
            m[d] = 0x02 + (d - u'1');
        m[u'0'] = 0x0B;
        m[u'-'] = 0x0C;
        m[u'.'] = 0x34;
        const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
        const quint32 starts[] = {0x10, 0x1E, 0x2C};
        for (int r = 0; r < 3; ++r)
            for (quint32 i = 0; rows[r][i]; ++i)
                m[char16_t(rows[r][i])] = starts[r] + i;
        return m;
    }();
    const auto found = codes.find(c.toUpper().unicode());
    return found == codes.end() ? 0 : found->second;
}

inline int qtKeyOf(QChar c) {
    return c.isLetterOrNumber() && c.unicode() < 128 ? int(c.toUpper().unicode())
                                                     : int(Qt::Key_unknown);
}

struct KeyDriver {
    QWidget* window = nullptr;
    // The time stamp of the next press, in milliseconds; each press moves it
    // on by `step` first. A test that times keys itself sets step to 0 and
    // moves the stamp.
    ulong timestamp = 1000;
    ulong step = 1;

    void press(int key, const QString& text, quint32 scanCode,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
        timestamp += step;
        QObject* focus = QApplication::focusWidget();
        if (!focus)
            focus = window->windowHandle();
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, scanCode, 0, 0, text,
                           autoRepeat, 1);
        override.setTimestamp(timestamp);
        override.ignore();
        QApplication::sendEvent(focus, &override);

        QKeyEvent down(QEvent::KeyPress, key, modifiers, scanCode, 0, 0, text, autoRepeat, 1);
        down.setTimestamp(timestamp);
        QSpontaneKeyEvent::setSpontaneous(&down);
        qApp->notify(window->windowHandle(), &down);

        QKeyEvent up(QEvent::KeyRelease, key, modifiers, scanCode, 0, 0, text, false, 1);
        up.setTimestamp(timestamp);
        QSpontaneKeyEvent::setSpontaneous(&up);
        qApp->notify(window->windowHandle(), &up);
    }

    // A character as a US layout types it.
    void type(QChar c) { press(qtKeyOf(c), QString(c), xkb(set1Of(c))); }
    void enter() { press(Qt::Key_Return, QStringLiteral("\r"), xkb(0x1C)); }
    void tab() { press(Qt::Key_Tab, QStringLiteral("\t"), xkb(0x0F)); }
};

}  // namespace velora::keys_test
