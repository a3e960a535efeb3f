#pragma once

#include <QObject>

namespace velora {

// The signal half of every state holder (a template cannot declare signals).
class StateHolderBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The state was replaced by one that differs.
    void changed();
};

}  // namespace velora
