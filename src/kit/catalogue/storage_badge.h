#pragma once

#include <QWidget>

#include "domain/catalogue/storage_condition.h"

namespace velora {

// The cold-chain badge: a drop on light blue for refrigerated and frozen
// products, its hover text the condition's label and range; nothing (no
// size) for room and cool.
class StorageBadge : public QWidget {
    Q_OBJECT
public:
    explicit StorageBadge(StorageCondition condition, QWidget* parent = nullptr);
    static bool shows(StorageCondition condition);
    // "مبرّد · 2–8°م".
    static QString hoverText(StorageCondition condition);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StorageCondition m_condition;
};

}  // namespace velora
