#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace velora {

// The toasts that float at the top centre of one part (a sell screen's kit,
// prescription and scan toasts) stand one under another instead of over each
// other. Each says when it shows and how tall it is; each rests `offsetOf`
// below the place the part gives its toasts, under the shown toasts of a lower
// rank (the same rank: those that joined first), `kGap` apart. A toast that
// hides leaves its place at once, and the ones below move up.
class ToastStack : public QObject {
    Q_OBJECT
public:
    static constexpr qreal kGap = 10;

    // The stack of `host`'s toasts, made with the first toast that asks.
    static ToastStack* of(QWidget* host);

    // `toast` (a child of the host) shows, `height` logical pixels tall, or
    // not.
    void setShown(QWidget* toast, int rank, bool shown, qreal height);
    // How far below the toasts' place `toast` rests, in logical pixels.
    qreal offsetOf(const QWidget* toast) const;

signals:
    // A toast came, went or changed its height.
    void changed();

private:
    explicit ToastStack(QWidget* host);

    struct Entry {
        QPointer<QWidget> toast;
        int rank = 0;
        bool shown = false;
        qreal height = 0;
    };
    QList<Entry> m_entries;
};

}  // namespace velora
