#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/inventory/warehouse_kind.h"
#include "domain/inventory/warehouse_summary.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velora {

struct WarehouseManagerChip {
    std::optional<QString> id;  // none: "بلا مسؤول"
    QString label;
    bool selected = false;
    friend bool operator==(const WarehouseManagerChip&, const WarehouseManagerChip&) = default;
};

// Everything the warehouse form shows.
struct WarehouseFormView {
    QString title;      // "تعديل المخزن" or "مخزن جديد"
    QString saveLabel;  // "حفظ التعديل" or "إضافة المخزن"
    WarehouseKind kind = WarehouseKind::branch;
    bool cooled = false;
    bool coolingChoice = true;  // false for a cold room: only the note
    QList<WarehouseManagerChip> managers;
    bool nameError = false;
    std::optional<QString> nameNote;  // blank or taken
    std::optional<QString> failure;   // a save that failed, in the dialog
    bool saving = false;
    friend bool operator==(const WarehouseFormView&, const WarehouseFormView&) = default;
};

struct WarehouseFormStaff {
    QString id;
    QString fullName;
    bool isActive = true;
};

struct WarehouseFormInput {
    QString name;
    QString location;
    QString capacity;
    WarehouseKind kind = WarehouseKind::branch;
    bool cooled = false;
    std::optional<QString> managerId;
    bool saving = false;
    bool attempted = false;
    bool nameTaken = false;
    std::optional<QString> failure;
};

namespace warehouse_form_view {

// The form's first input: the warehouse's own values, or a new branch.
WarehouseFormInput start(const std::optional<WarehouseSummary>& initial);
WarehouseFormView of(const std::optional<WarehouseSummary>& initial,
                     const QList<WarehouseFormStaff>& staff, const WarehouseFormInput& input);
// A whole number with an optional sign (Arabic-Indic digits read as
// Western); anything else, or a figure too large, is no capacity.
std::optional<std::int64_t> capacityOf(const QString& text);

}  // namespace warehouse_form_view

// The warehouse form's state: the texts, the kind, the cooling and the
// manager, and the save (the name checked against the pharmacy's other
// warehouses first). A saved warehouse's id goes to `onSaved`.
class WarehouseFormViewHolder : public StateHolder<WarehouseFormView> {
    Q_OBJECT
public:
    WarehouseFormViewHolder(ProviderContainer& container, std::optional<WarehouseSummary> initial,
                            QObject* parent = nullptr);

    const WarehouseFormInput& input() const { return m_input; }
    void setOnSaved(std::function<void(QString)> onSaved) { m_onSaved = std::move(onSaved); }

    void setName(const QString& text);
    void setLocation(const QString& text);
    void setCapacity(const QString& text);
    // A cold room is always cooled.
    void setKind(WarehouseKind kind);
    void setCooled(bool cooled);
    void setManager(const std::optional<QString>& id);
    QCoro::Task<> save();

private:
    void refresh();

    ProviderContainer& m_container;
    std::optional<WarehouseSummary> m_initial;
    WarehouseFormInput m_input;
    std::function<void(QString)> m_onSaved;
    ProviderSubscription m_staff;
};

}  // namespace velora
