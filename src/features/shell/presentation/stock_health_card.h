#pragma once

#include <QWidget>

namespace velora {

// The stock health score under the launcher's tiles. There is no score yet,
// so it takes no space.
class StockHealthCard : public QWidget {
    Q_OBJECT
public:
    explicit StockHealthCard(bool compact, QWidget* parent = nullptr) : QWidget(parent) {
        Q_UNUSED(compact);
        setObjectName(QStringLiteral("stockHealthCard"));
        setFixedSize(0, 0);
        hide();
    }
};

}  // namespace velora
