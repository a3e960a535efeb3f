#pragma once

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/providers/state_holder.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/inventory/warehouse_batch.h"
#include "domain/inventory/warehouse_kind.h"
#include "domain/inventory/warehouse_movement.h"
#include "domain/inventory/warehouse_summary.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velora {

enum class WarehouseGlyph { building, box, wallet, alert };

struct WarehouseStat {
    QString label;
    QString value;
    QString unit;
    Tone tone = Tone::plain;
    WarehouseGlyph glyph = WarehouseGlyph::building;
    friend bool operator==(const WarehouseStat&, const WarehouseStat&) = default;
};

struct WarehouseTileView {
    QString id;
    QString key;  // "warehouse-" + id
    QString name;
    QString location;  // empty: none
    WarehouseKind kind = WarehouseKind::main;
    QString kindLabel;
    bool cooled = false;
    std::optional<int> fill;
    QString fillText;         // "73%"
    Tone barTone = Tone::ok;  // below 60 ok, to 84 accent, from 85 warn
    QString units;
    QString products;
    bool selected = false;
    friend bool operator==(const WarehouseTileView&, const WarehouseTileView&) = default;
};

struct WarehouseBatchRowView {
    QString id;
    QString name;
    QString formLabel;
    DosageForm form = DosageForm::tablet;
    QString batch;   // "غير معروف" for a placeholder number
    QString expiry;  // "2027-05-01", laid out left to right
    QString qty;
    friend bool operator==(const WarehouseBatchRowView&, const WarehouseBatchRowView&) = default;
};

struct WarehouseDetailLine {
    QString label;
    QString value;
    Tone tone = Tone::plain;
    friend bool operator==(const WarehouseDetailLine&, const WarehouseDetailLine&) = default;
};

struct WarehouseMoveView {
    QString id;
    QString label;  // the movement type's name
    QString name;
    QString qty;  // "+12", "−3"
    bool in = false;
    friend bool operator==(const WarehouseMoveView&, const WarehouseMoveView&) = default;
};

// The cards of the selected warehouse.
struct WarehouseDetailView {
    QString id;
    QString name;
    QString batchesTitle;  // "أكبر الكميات في " + the name
    QString batchesTotal;  // totalRows + " دفعة"
    QList<WarehouseBatchRowView> batches;
    QString batchesNote;  // empty unless fewer are listed than qualify
    QList<WarehouseDetailLine> lines;
    QList<WarehouseMoveView> moves;
    friend bool operator==(const WarehouseDetailView&, const WarehouseDetailView&) = default;
};

// Everything the warehouses page shows.
struct WarehousesView {
    bool canManage = false;
    bool empty = false;  // no active warehouse
    QList<WarehouseStat> stats;
    QList<WarehouseTileView> tiles;
    std::optional<WarehouseDetailView> detail;
    std::optional<QString> refusal;  // a refused deactivation, until hidden
    bool busy = false;               // a deactivation is running
    friend bool operator==(const WarehousesView&, const WarehousesView&) = default;
};

struct WarehousesSources {
    QList<WarehouseSummary> summaries;
    WarehouseBatchPage batches;  // of the selected warehouse
    QList<WarehouseMovement> moves;
    bool canManage = false;
};

struct WarehousesInput {
    std::optional<QString> selectedId;
    std::optional<QString> refusal;
    bool busy = false;
};

// One of the two confirmations of a deactivation.
struct WarehouseConfirm {
    bool refused = false;  // the terminals still sell from it: only "حسناً"
    QString title;
    QString subtitle;
    QString message;
    QString consequence;
    QString confirmLabel;
    Tone tone = Tone::danger;
    friend bool operator==(const WarehouseConfirm&, const WarehouseConfirm&) = default;
};

namespace warehouses_view {

WarehousesView of(const WarehousesSources& sources, const WarehousesInput& input);
// The selected summary: the one of the id, else the first; none when empty.
std::optional<WarehouseSummary> selected(const QList<WarehouseSummary>& summaries,
                                         const std::optional<QString>& id);

// The tile grid at an available width: how many a row and how wide each.
struct TileGrid {
    int columns = 1;
    qreal width = 0;
};
TileGrid tileGrid(qreal availableWidth, bool wide);

// What is asked before a warehouse is deactivated, given what still uses it.
WarehouseConfirm confirmFor(const QString& name, std::int64_t units, const QStringList& terminals);

}  // namespace warehouses_view

// The warehouses page's state: it follows the summaries, the selected
// warehouse's batches and movements and the right to manage warehouses,
// keeps the selection and the refusal strip, and runs the deactivation.
class WarehousesPageViewHolder : public StateHolder<WarehousesView> {
    Q_OBJECT
public:
    // Shows a confirmation and answers true for its confirm button.
    using Ask = std::function<QCoro::Task<std::optional<bool>>(WarehouseConfirm)>;

    explicit WarehousesPageViewHolder(ProviderContainer& container, QObject* parent = nullptr);

    void select(const QString& id);
    void hideRefusal();
    // The selected summary (for the form's "تعديل").
    std::optional<WarehouseSummary> selectedSummary() const;
    // Asks what still uses the selected warehouse, then one of the two
    // confirmations, then deactivates it; a refusal or failure shows in the
    // strip and the warehouse stays active and selected.
    QCoro::Task<> deactivate(Ask ask);

private:
    WarehousesSources read() const;
    void refresh();
    void follow(const std::optional<QString>& id);

    ProviderContainer& m_container;
    WarehousesInput m_input;
    std::optional<QString> m_followed;
    bool m_following = false;
    ProviderSubscription m_summaries;
    ProviderSubscription m_right;
    ProviderSubscription m_batches;
    ProviderSubscription m_moves;
};

}  // namespace velora
