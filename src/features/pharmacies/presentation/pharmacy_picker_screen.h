#pragma once

#include "features/pharmacies/application/sync_age.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace velora {

// Which pharmacy of this device to work in: one tile per known database, in
// the index's order, the open one marked; after a failed switch an error
// banner with the failure's text. Shown by the root outside every pharmacy's
// container, so it reads nothing but its arguments.
class PharmacyPickerScreen : public QWidget {
    Q_OBJECT
public:
    // `now`: the moment the ages of the last syncs are measured from.
    PharmacyPickerScreen(std::vector<KnownDatabase> entries, std::optional<QString> openId,
                         std::optional<QString> error, std::function<void(QString)> choose,
                         QDateTime now = QDateTime::currentDateTimeUtc(),
                         QWidget* parent = nullptr);

    // The object name of the tile of a pharmacy.
    static QString tileName(const QString& pharmacyId) {
        return QStringLiteral("pharmacyTile:") + pharmacyId;
    }
};

// Shown while a chosen pharmacy's database is opened.
class PharmacySwitchingScreen : public QWidget {
    Q_OBJECT
public:
    explicit PharmacySwitchingScreen(QWidget* parent = nullptr);
};

}  // namespace velora
