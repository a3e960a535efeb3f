#include "core/utils/off_thread.h"

#include <QThreadPool>

namespace velora {

QThreadPool& offThreadPool() {
    // Two threads: a pull page and a push answer may be read side by side;
    // more would only compete with the database's own threads.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("offThread"));
        return p;
    }();
    return *pool;
}

namespace detail {
void startOffThread(std::function<void()> work) {
    offThreadPool().start(std::move(work));
}

void startOnGlobalPool(std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
}
}  // namespace detail

}  // namespace velora
