/*
 * Builds what the warehouses page shows from the warehouse summaries, the selected warehouse's
 * batches and movements, and the page's own input. The functions in warehouses_view hold no state:
 * they take values and return view structs. The holder owns the subscriptions, and a provider
 * change or a user action ends in refresh, which settles the selection, moves the batch and
 * movement subscriptions to it, reads the sources and publishes a new view. Deactivation is a
 * coroutine that works through the same input, by its busy flag and refusal text.
 */
#include "features/inventory/application/warehouses_page_view.h"

#include "core/session/app_session_providers.h"
#include "core/session/permission_providers.h"
#include "data/inventory/warehouse_providers.h"
#include "data/inventory/warehouse_repository.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/bidi_text.h"
#include "domain/common/checked_amount.h"
#include "domain/common/iqd.h"
#include "domain/inventory/movement_type.h"
#include "domain/inventory/warehouse_failure.h"
#include "domain/sale/batch_number.h"
#include "kit/text/figure_text.h"

#include "core/utils/logger.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velora {

namespace {

const Logger& warehousesLog() {
    static const Logger log(QStringLiteral("warehouses"));
    return log;
}

const QString kWarehouseDeactivateFailed = QStringLiteral("تعذّر إيقاف المخزن — أعد المحاولة");

// Saturates instead of overflowing: when the checked addition has no result the total becomes the
// largest int64, so a huge stock value cannot wrap round to a negative figure.
std::int64_t warehousesSum(std::int64_t a, std::int64_t b) {
    return checked::add(a, b).value_or(std::numeric_limits<std::int64_t>::max());
}

// The higher limit has to be tested first, or 90 would stop at the accent test. So 59 is ok, 60
// and 84 are accent, 85 is warn. The highest-fill figure in `of` repeats the 85 and must change
// with it.
Tone warehouseBarTone(int fill) {
    if (fill >= 85)
        return Tone::warn;
    if (fill >= 60)
        return Tone::accent;
    return Tone::ok;
}

}  // namespace

namespace warehouses_view {

// An id that matches nothing, such as that of a warehouse no longer listed, falls back to the
// first summary. A non-empty list therefore always yields a value, and `of` depends on that when
// it dereferences the result.
std::optional<WarehouseSummary> selected(const QList<WarehouseSummary>& summaries,
                                         const std::optional<QString>& id) {
    if (summaries.isEmpty())
        return std::nullopt;
    if (id) {
        for (const WarehouseSummary& s : summaries) {
            if (s.id == *id)
                return s;
        }
    }
    return summaries.first();
}

// A row of n tiles needs n minimum widths and n - 1 gaps, which is why one gap is added to the
// width before dividing. With wide tiles and 1068 available, (1068 + 12) / 270 gives 4 columns,
// each (1068 - 36) / 4 = 258 wide. Below one minimum the count is held at 1 and the tile takes the
// whole width, even if that is narrower than the minimum.
TileGrid tileGrid(qreal availableWidth, bool wide) {
    const qreal minimum = wide ? 258 : 158;
    const qreal gap = 12;
    const int columns =
        std::clamp(static_cast<int>(std::floor((availableWidth + gap) / (minimum + gap))), 1, 8);
    return {columns, (availableWidth - (columns - 1) * gap) / columns};
}

WarehouseConfirm confirmFor(const QString& name, std::int64_t units, const QStringList& terminals) {
    WarehouseConfirm c;
    c.subtitle = name;
    // Terminals take precedence over the stock: the units are not looked at here, and the
    // consequence stays empty. `deactivate` tests the refused flag, so it must be set on this
    // path.
    if (!terminals.isEmpty()) {
        c.refused = true;
        c.title = QStringLiteral("لا يمكن إيقاف هذا المخزن");
        c.message = QStringLiteral("هذه النقاط تصرف منه: ") + joinIsolated(terminals) +
                    QStringLiteral(". غيّر مخزنها الافتراضي أولاً، وإلا توقّف البيع عليها.");
        c.confirmLabel = QStringLiteral("حسناً");
        c.tone = Tone::warn;
        return c;
    }
    c.title = QStringLiteral("إيقاف هذا المخزن؟");
    // Zero and negative counts both read as an empty warehouse; from 1 upwards the message names
    // the number of units.
    c.message = units < 1 ? QStringLiteral("المخزن فارغ. يمكن إعادته لاحقاً.")
                          : QStringLiteral("يحتوي على ") + Iqd::format(units) +
                                QStringLiteral(
                                    " وحدة. لن تُحذف، لكنها تختفي من الشاشات التي "
                                    "تعرض المخازن الفعّالة.");
    c.consequence = QStringLiteral("لا يُحذف أي سجل — الحركات والدفعات تبقى كما هي.");
    c.confirmLabel = QStringLiteral("إيقاف");
    c.tone = Tone::danger;
    return c;
}

WarehousesView of(const WarehousesSources& sources, const WarehousesInput& input) {
    WarehousesView v;
    v.canManage = sources.canManage;
    v.refusal = input.refusal;
    v.busy = input.busy;
    v.empty = sources.summaries.isEmpty();
    // Without a warehouse only the flags and the refusal are filled in; stats and tiles stay empty
    // and there is no detail. The rest of the function counts on at least one summary.
    if (v.empty)
        return v;

    const auto chosen = selected(sources.summaries, input.selectedId);
    std::int64_t units = 0;
    std::int64_t value = 0;
    // Stays without a value when no warehouse reports a fill percentage, and the figure then shows
    // a dash, not 0%.
    std::optional<int> highest;
    for (const WarehouseSummary& s : sources.summaries) {
        units = warehousesSum(units, s.units);
        value = warehousesSum(value, s.valueIqd);
        const auto fill = s.fillPercent();
        if (fill && (!highest || *fill > *highest))
            highest = fill;

        WarehouseTileView t;
        t.id = s.id;
        t.key = QStringLiteral("warehouse-") + s.id;
        t.name = s.name;
        // A location that is absent or only spaces becomes an empty string. The dereference is
        // reached only when there is text, and that text is kept as stored, untrimmed.
        t.location = s.location.value_or(QString()).trimmed().isEmpty() ? QString() : *s.location;
        t.kind = s.kind;
        t.kindLabel = warehouse_kind::label(s.kind);
        t.cooled = s.isCooled;
        t.fill = fill;
        // A warehouse without a fill percentage keeps an empty text and the default ok tone, so
        // the tile must look at `fill` to tell it from a nearly empty one.
        if (fill) {
            t.fillText = QString::number(*fill) + QLatin1Char('%');
            t.barTone = warehouseBarTone(*fill);
        }
        t.units = Iqd::format(s.units);
        t.products = Iqd::format(s.products);
        t.selected = chosen && chosen->id == s.id;
        v.tiles.append(t);
    }
    v.stats = {
        {QStringLiteral("عدد المخازن"), Iqd::format(sources.summaries.size()), QString(),
         Tone::accent, WarehouseGlyph::building},
        {QStringLiteral("إجمالي الوحدات"), Iqd::format(units), QString(), Tone::plain,
         WarehouseGlyph::box},
        {QStringLiteral("قيمة المخزون"), Iqd::format(value), QStringLiteral("د.ع"), Tone::ok,
         WarehouseGlyph::wallet},
        {QStringLiteral("أعلى نسبة امتلاء"),
         highest ? QString::number(*highest) + QLatin1Char('%') : QStringLiteral("—"), QString(),
         highest && *highest >= 85 ? Tone::warn : Tone::plain, WarehouseGlyph::alert},
    };

    // The early return for an empty list guarantees a summary here.
    const WarehouseSummary& s = *chosen;
    WarehouseDetailView d;
    d.id = s.id;
    d.name = s.name;
    d.batchesTitle = QStringLiteral("أكبر الكميات في ") + s.name;
    d.batchesTotal = Iqd::format(sources.batches.totalRows) + QStringLiteral(" دفعة");
    for (const WarehouseBatch& b : sources.batches.batches) {
        WarehouseBatchRowView r;
        r.id = b.id;
        r.name = b.name;
        r.form = b.dosageForm;
        r.formLabel = dosage_form::catalogue().entryOf(b.dosageForm).label();
        r.batch = isUnknownBatchNumber(b.batchNumber) ? QStringLiteral("غير معروف") : b.batchNumber;
        r.expiry = b.expiryDate ? b.expiryDate->date().toString(QStringLiteral("yyyy-MM-dd"))
                                : QStringLiteral("—");
        // With a pack known, the quantity is written in that pack's short form; without one it is
        // the bare count.
        r.qty = b.pack ? b.pack->formatShort(b.qty) : Iqd::format(b.qty);
        d.batches.append(r);
    }
    // Compares the rows listed with the total the source reports: 20 listed of 57 gives the note,
    // 20 of 20 leaves it empty.
    if (d.batches.size() < sources.batches.totalRows) {
        d.batchesNote = QStringLiteral("تُعرض أكبر ") + Iqd::format(d.batches.size()) +
                        QStringLiteral(" دفعة من ") + Iqd::format(sources.batches.totalRows) +
                        QStringLiteral(".");
    }
    const auto fill = s.fillPercent();
    d.lines = {
        {QStringLiteral("النوع"), warehouse_kind::label(s.kind)},
        {QStringLiteral("المسؤول"),
         s.managerName && !s.managerName->isEmpty() ? *s.managerName : QStringLiteral("—")},
        {QStringLiteral("السعة القصوى"),
         s.capacityUnits ? Iqd::format(*s.capacityUnits) : QStringLiteral("غير محددة")},
        {QStringLiteral("المستخدم"),
         Iqd::format(s.units) +
             (fill ? QStringLiteral(" (") + QString::number(*fill) + QStringLiteral("%)")
                   : QString())},
        {QStringLiteral("قيمة المخزون"), Iqd::format(s.valueIqd), Tone::ok},
        {QStringLiteral("الحركات (30 يوماً)"), Iqd::format(s.moves)},
        {QStringLiteral("تبريد"),
         s.isCooled ? QStringLiteral("نعم — 2 إلى 8 °م") : QStringLiteral("لا"),
         s.isCooled ? Tone::accent : Tone::muted},
    };
    for (const WarehouseMovement& m : sources.moves) {
        WarehouseMoveView mv;
        mv.id = m.id;
        mv.label = movement_type::labelOfWire(m.movementType);
        mv.name = m.name;
        // A movement of zero counts as not incoming.
        mv.in = m.qtyDelta > 0;
        mv.qty = figureText(m.qtyDelta, {.plus = true});
        d.moves.append(mv);
    }
    v.detail = d;
    return v;
}

}  // namespace warehouses_view

// The listeners report later changes; the closing refresh produces the first real state and also
// sets up the subscriptions for the selected warehouse.
WarehousesPageViewHolder::WarehousesPageViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(WarehousesView{}, parent), m_container(container) {
    m_summaries = container.listen(warehouseSummariesProvider, [this](const auto&) { refresh(); });
    m_right = container.listen(canProvider(Permission::manageWarehouses),
                               [this](const auto&) { refresh(); });
    refresh();
}

WarehousesSources WarehousesPageViewHolder::read() const {
    WarehousesSources s;
    // A view that loads or fails shows as empty.
    s.summaries = m_container.read(warehouseSummariesProvider).valueOr({});
    s.canManage = m_container.read(canProvider(Permission::manageWarehouses));
    // Reads the followed warehouse, not the selected id, so `follow` must have run first;
    // otherwise the detail would pair one warehouse's summary with another's batches and
    // movements.
    if (m_followed) {
        s.batches = m_container.read(warehouseBatchesProvider(*m_followed)).valueOr({});
        s.moves = m_container.read(warehouseMovementsProvider(*m_followed)).valueOr({});
    }
    return s;
}

// Moves the batch and movement subscriptions to another warehouse, or to none. `refresh` is called
// from these very listeners, so without the early return a notification would replace the
// subscription it came from. m_following tells "not run yet" from "following none", since
// m_followed is empty in both cases.
void WarehousesPageViewHolder::follow(const std::optional<QString>& id) {
    if (m_following && id == m_followed)
        return;
    m_following = true;
    m_followed = id;
    m_batches = {};
    m_moves = {};
    if (id) {
        m_batches =
            m_container.listen(warehouseBatchesProvider(*id), [this](const auto&) { refresh(); });
        m_moves =
            m_container.listen(warehouseMovementsProvider(*id), [this](const auto&) { refresh(); });
    }
}

// The selection is worked out before anything is read, because a change in the summaries can
// remove the chosen warehouse and shift the page to the first one. Both steps use `selected` with
// the same id, so the followed warehouse and the highlighted tile agree.
void WarehousesPageViewHolder::refresh() {
    const auto chosen = warehouses_view::selected(
        m_container.read(warehouseSummariesProvider).valueOr({}), m_input.selectedId);
    follow(chosen ? std::optional<QString>(chosen->id) : std::nullopt);
    setState(warehouses_view::of(read(), m_input));
}

void WarehousesPageViewHolder::select(const QString& id) {
    m_input.selectedId = id;
    refresh();
}

void WarehousesPageViewHolder::hideRefusal() {
    m_input.refusal.reset();
    refresh();
}

std::optional<WarehouseSummary> WarehousesPageViewHolder::selectedSummary() const {
    return warehouses_view::selected(m_container.read(warehouseSummariesProvider).valueOr({}),
                                     m_input.selectedId);
}

// Does nothing without a selection, without the right, or while an earlier run is still busy. The
// id, name, repository and actor are taken before the first suspension, so selecting another
// warehouse meanwhile does not change which one is deactivated. The holder may be destroyed during
// any wait, hence the check of `self` after each one before members are touched.
QCoro::Task<> WarehousesPageViewHolder::deactivate(Ask ask) {
    const auto chosen = selectedSummary();
    if (!chosen || m_input.busy || !state().canManage)
        co_return;
    QPointer<WarehousesPageViewHolder> self(this);
    const QString id = chosen->id;
    const QString name = chosen->name;
    const auto repository = m_container.read(warehouseRepositoryProvider);
    const auto actor = m_container.read(activeProfileIdProvider).valueOr(std::nullopt);
    // Set before the first wait, so a second call is turned away by the guard above; the refresh
    // shows the busy state and clears an old refusal.
    m_input.busy = true;
    m_input.refusal.reset();
    refresh();
    std::optional<QString> failure;
    bool done = false;
    try {
        const WarehouseUsage usage = co_await repository->usage(id);
        if (!self)
            co_return;
        const WarehouseConfirm confirm =
            warehouses_view::confirmFor(name, usage.units, usage.terminals);
        const std::optional<bool> answer = co_await ask(confirm);
        if (!self)
            co_return;
        // A dismissed dialog gives no answer and counts as no. A refused confirmation never
        // writes, even when its only button answers true.
        if (!confirm.refused && answer.value_or(false)) {
            co_await repository->setActive(id, actor.value_or(QString()));
            done = true;
        }
    } catch (const WarehouseFailure& refused) {
        // A domain refusal carries its own text for the strip; anything else is logged and shown
        // as the general failure.
        failure = refused.message();
    } catch (...) {
        warehousesLog().warning(QStringLiteral("Deactivating a warehouse failed"),
                                std::current_exception());
        failure = kWarehouseDeactivateFailed;
    }
    // Also covers the wait on setActive and the paths through the handlers, which make no check of
    // their own.
    if (!self)
        co_return;
    // Reached on success, cancel and failure alike, so the page does not stay busy. After a cancel
    // `failure` is empty and the selection stays.
    m_input.busy = false;
    m_input.refusal = failure;
    // The first remaining warehouse shows once this one has gone.
    if (done)
        m_input.selectedId.reset();
    refresh();
}

}  // namespace velora
