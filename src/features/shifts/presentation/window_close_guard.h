#pragma once

#include <qcoro/qcorotask.h>
#include <QWidget>

#include <functional>

namespace velora {

class CloseRequestHandler;
class ProviderContainer;
class WindowChannel;

// The program's home: shows its one child unchanged and answers the window's
// close requests while it lives, asking first when this terminal still has a
// shift open and giving queued uploads their six seconds before the window
// goes. `flush` drains the queued uploads (the root gives its own; none
// flushes nothing).
class WindowCloseGuard : public QWidget {
    Q_OBJECT
public:
    using Flush = std::function<QCoro::Task<>()>;

    WindowCloseGuard(ProviderContainer& container, QWidget* child, WindowChannel& channel,
                     Flush flush, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    CloseRequestHandler* handler() const { return m_handler; }

private:
    QWidget* m_child;
    CloseRequestHandler* m_handler;
};

}  // namespace velora
