#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>

#include <functional>

namespace velora {

// The channel between the program and the window that hosts it. The host
// sends "requestClose" when the person closes the window; the program
// answers with "ackClose", then "allowClose" (the host closes the window)
// or "cancelClose" (the window stays open). On the desktop the root
// window's close event is the host's side.
class WindowChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<>(QString method)>;

    explicit WindowChannel(QObject* parent = nullptr) : QObject(parent) {}

    // The process's channel, the one the root window speaks.
    static WindowChannel& instance();

    // One handler at a time; a later one replaces it. `owner` is the handler's
    // holder: clearing with another owner leaves the handler in place.
    void setHandler(const QObject* owner, Handler handler);
    void clearHandler(const QObject* owner);
    bool hasHandler() const { return static_cast<bool>(m_handler); }

    // The host's side: a method for the program. Without a handler it
    // completes at once.
    QCoro::Task<> deliver(QString method);

    // The program's side: a method for the host.
    void callHost(const QString& method) { emit hostCalled(method); }

signals:
    void hostCalled(const QString& method);

private:
    const QObject* m_owner = nullptr;
    Handler m_handler;
};

}  // namespace velora
