/*
 * Keeps the till's open bills in step in three places: the cart for the active one, the parked map
 * for the others, and the store for them all. A change of the set copies the state, edits the
 * copy, swaps the cart, publishes the copy and then saves everything; a plain cart edit saves just
 * the active bill. Swapping the cart before publishing matters, since billOf reads the active bill
 * from the cart. At start the stored rows are read, decoded, mended and put in place in one go,
 * after which the landings that waited for them run.
 */
#include "features/sell/application/bills.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/sale/parked_bills_repository.h"
#include "data/sale/sale_providers.h"
#include "domain/common/new_id.h"
#include "features/sell/application/cart_providers.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>
#include <QTimer>

namespace velora {

namespace {

// Made on first use, so it does not depend on the order in which globals are initialised.
const Logger& billsLog() {
    static const Logger logger(QStringLiteral("bills"));
    return logger;
}

// Awaits a save and turns its exception into a log line, so the unawaited task ends normally. Both
// parameters are taken by value because the coroutine can outlive the function that started it.
QCoro::Task<> logFailure(QCoro::Task<> saving, QString message) {
    try {
        co_await std::move(saving);
    } catch (...) {
        billsLog().warning(message, std::current_exception());
    }
}

// The result points into the catalogue passed in, so it is valid only while that list lives
// unchanged; null when no item has the id.
const CatalogueItem* billsItemOf(const CatalogueList& catalogue, const QString& productId) {
    for (const CatalogueItem& item : catalogue) {
        if (item.id == productId)
            return &item;
    }
    return nullptr;
}

// Mends what a stored bill may hold that the cart never makes: a count below
// 1 or a discount outside 0..gross. Each mend is logged.
void billsClampLines(const QString& billId, CartState& cart) {
    for (CartLine& line : cart.lines) {
        // The quantity is mended before the discount because the gross below is worked out from
        // the line as it then stands.
        if (line.qty < 1) {
            billsLog().warning(QStringLiteral("Parked bill %1: line %2 had quantity %3; set to 1")
                                   .arg(billId, line.productId)
                                   .arg(line.qty));
            line.qty = 1;
        }
        // The floor of 0 keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. With a gross of 1000, a discount of 1500 becomes 1000 and one of -200
        // becomes 0.
        const std::int64_t gross = std::max<std::int64_t>(0, line.grossIqd());
        if (line.discountIqd < 0 || line.discountIqd > gross) {
            const std::int64_t mended = std::clamp<std::int64_t>(line.discountIqd, 0, gross);
            billsLog().warning(QStringLiteral("Parked bill %1: line %2 had discount %3; set to %4")
                                   .arg(billId, line.productId)
                                   .arg(line.discountIqd)
                                   .arg(mended));
            line.discountIqd = mended;
        }
    }
    if (cart.invoiceDiscountIqd < 0)
        cart.invoiceDiscountIqd = 0;
    if (cart.cashPaidIqd < 0)
        cart.cashPaidIqd = 0;
}

// Lines stored without their pack (the first writer's form) take the pack
// and prices of the catalogue item again, at their level and count; a line
// whose product or level the catalogue no longer has is dropped.
void billsRepack(const QString& billId, StoredBill& stored, const CatalogueList& catalogue) {
    // Kept lines go to a new list because `unpacked` holds positions in the stored one, and
    // removing in place would shift them. With lines A, B, C and position 1 unpacked, a B that the
    // catalogue lacks leaves A, C.
    QList<CartLine> kept;
    for (qsizetype i = 0; i < stored.cart.lines.size(); ++i) {
        const CartLine& line = stored.cart.lines[i];
        if (!stored.unpacked.contains(i)) {
            kept.append(line);
            continue;
        }
        const CatalogueItem* item = billsItemOf(catalogue, line.productId);
        if (!item || !item->pack().offers(line.level)) {
            billsLog().warning(QStringLiteral("Dropping line %1 of parked bill %2: stored without "
                                              "its pack and not in the catalogue at its level")
                                   .arg(line.productId, billId));
            continue;
        }
        CartLine priced = lineFromItem(*item, line.level, line.qty, 25);
        // A stored name wins over the catalogue's, so the line still reads as it did when it was
        // parked.
        priced.productName = line.productName.isEmpty() ? priced.productName : line.productName;
        // Carried over unchecked against the new price; billsClampLines, which runs after this,
        // cuts it to the new gross.
        priced.discountIqd = line.discountIqd;
        kept.append(std::move(priced));
    }
    stored.cart.lines = std::move(kept);
    // The positions no longer match the rebuilt list, and no line is left without its pack.
    stored.unpacked.clear();
}

// Gives the catalogue once it is no longer loading: at once if it has settled, otherwise from the
// first settled value the listener sees. A settled state without a value gives an empty list.
QCoro::Task<CatalogueList> billsSettledCatalogue(ProviderContainer* container) {
    const auto value = container->read(catalogueProvider);
    if (!value.isLoading())
        co_return value.valueOr(CatalogueList{});
    auto promise = std::make_shared<QPromise<CatalogueList>>();
    promise->start();
    QFuture<CatalogueList> future = promise->future();
    // Held in the coroutine's frame so that it lives across the await below.
    const auto subscription = std::make_shared<ProviderSubscription>(
        container->listen(catalogueProvider, [promise](const AsyncValue<CatalogueList>& next) {
            // The catalogue may change again before the coroutine resumes; only the first settled
            // value counts.
            if (next.isLoading() || promise->future().isFinished())
                return;
            promise->addResult(next.valueOr(CatalogueList{}));
            promise->finish();
        }));
    CatalogueList list = co_await future;
    co_return list;
}

}  // namespace

Bills::Bills(Cart& cart, std::shared_ptr<ParkedBillsRepository> store, CatalogueSource catalogue)
    : StateHolder(BillsState{.order = {cart.state().id},
                             .activeId = cart.state().id,
                             .parked = {},
                             .restored = false}),
      m_cart(&cart),
      m_store(std::move(store)),
      m_catalogue(std::move(catalogue)) {
    // Without a store the bills live in memory only: cart edits are not listened to and nothing is
    // restored. `restored` then stays false, which is why awaitsRestore and whenRestored look at
    // the store first.
    if (!m_store) {
        return;
    }
    connect(&cart, &StateHolderBase::changed, this, &Bills::cartEdited);
    // Waits for the event loop so that construction is over before the restore touches the cart.
    // With `this` as context, the call is dropped if the holder is destroyed first.
    QTimer::singleShot(0, this, &Bills::restore);
}

CartState Bills::billOf(const QString& id) const {
    // The active bill has no entry in `parked`, so it has to come from the cart.
    if (id == state().activeId && m_cart)
        return m_cart->state();
    const auto it = state().parked.constFind(id);
    return it != state().parked.constEnd() ? *it : freshCart(id);
}

// Replaces the cart's contents without cartEdited taking the swap for an edit, as the state still
// names the previous active bill at that moment. Callers publish the matching state straight
// afterwards.
void Bills::putInCart(CartState cart) {
    m_replacing = true;
    m_cart->replace(std::move(cart));
    m_replacing = false;
}

void Bills::cartEdited() {
    if (m_replacing || !m_store || !m_cart) {
        return;
    }
    const QString id = m_cart->state().id;
    // A new id (a posted sale's reset) is not this tab's edit: the tab takes
    // it through activeWasPosted.
    if (id != state().activeId) {
        return;
    }
    // The 0-based place in tab order is saved with the bill: with order a, b, c and b active, b is
    // stored at position 1.
    const int position = static_cast<int>(state().order.indexOf(id));
    if (position < 0) {
        return;
    }
    CartState cart = m_cart->state();
    auto saving = m_store->storeActive(id, position, std::move(cart));
    QString failure = QStringLiteral("Could not save bill ") + id;
    auto guarded = logFailure(std::move(saving), std::move(failure));
    runUnawaited(std::move(guarded));
}

void Bills::storeAll() {
    if (!m_store || !m_cart) {
        return;
    }
    // The snapshot is taken now: a later change is written by its own save.
    QList<OpenBill> bills;
    // Walks the tab order, so the list carries both the bills and their positions; billOf supplies
    // the active one from the cart.
    for (const QString& id : state().order) {
        bills.append({id, billOf(id)});
    }
    QString activeId = state().activeId;
    auto saving = m_store->storeAll(std::move(bills), std::move(activeId));
    QString failure = QStringLiteral("Could not save the open bills");
    auto guarded = logFailure(std::move(saving), std::move(failure));
    runUnawaited(std::move(guarded));
}

// Does not look at whether the cart is frozen: a parked bill can take a line while the active one
// is being posted.
bool Bills::addToParked(const QString& id, const CartLine& line) {
    if (id == state().activeId || !state().order.contains(id)) {
        return false;
    }
    BillsState next = state();
    next.parked.insert(id, cart_ops::add(billOf(id), line));
    setState(std::move(next));
    storeAll();
    return true;
}

void Bills::openNew() {
    if (!canOpenMore() || !m_cart || m_cart->isFrozen()) {
        return;
    }
    BillsState next = state();
    // Must come before putInCart, which overwrites the only copy of the active bill's lines.
    next.parked.insert(next.activeId, m_cart->state());
    const QString id = newId();
    next.order.append(id);
    next.activeId = id;
    putInCart(freshCart(id));
    setState(std::move(next));
    storeAll();
}

void Bills::switchTo(const QString& id) {
    if (!m_cart || m_cart->isFrozen() || id == state().activeId || !state().order.contains(id)) {
        return;
    }
    BillsState next = state();
    next.parked.insert(next.activeId, m_cart->state());
    // Taken out of the map, not copied, so a bill is never both active and parked. Going from a to
    // b turns a parked set of b into one of a.
    CartState cart = next.parked.contains(id) ? next.parked.take(id) : freshCart(id);
    next.activeId = id;
    putInCart(std::move(cart));
    setState(std::move(next));
    storeAll();
}

void Bills::close(const QString& id) {
    if (!m_cart || !state().order.contains(id)) {
        return;
    }
    // A frozen bill (being posted) stays where it is; a parked one may go.
    if (m_cart->isFrozen() && (id == state().activeId || state().order.size() == 1)) {
        return;
    }
    // The last tab is not removed but replaced, which keeps `order` from becoming empty;
    // next.order.last() below relies on that.
    if (state().order.size() == 1) {
        discardAll();
        return;
    }
    BillsState next = state();
    next.order.removeAll(id);
    next.parked.remove(id);
    // Closing a parked bill leaves the cart alone. Closing the active a of a, b, c makes c active,
    // wherever the closed tab stood.
    if (id == next.activeId) {
        next.activeId = next.order.last();
        CartState cart = next.parked.contains(next.activeId) ? next.parked.take(next.activeId)
                                                             : freshCart(next.activeId);
        putInCart(std::move(cart));
    }
    setState(std::move(next));
    storeAll();
}

void Bills::discardAll() {
    if (!m_cart || m_cart->isFrozen()) {
        return;
    }
    // A fresh id rather than the old one, so the new bill cannot be mistaken for one that was
    // discarded.
    const QString id = newId();
    BillsState next = state();
    next.order = {id};
    next.activeId = id;
    next.parked.clear();
    putInCart(freshCart(id));
    setState(std::move(next));
    storeAll();
}

QList<CartState> Bills::pending() const {
    QList<CartState> bills;
    for (const QString& id : state().order) {
        CartState bill = billOf(id);
        if (!bill.isEmpty())
            bills.append(std::move(bill));
    }
    return bills;
}

// Must run after the cart has taken its new id and while the state still names the posted bill,
// since that old id is how the tab is found. Does nothing if the ids are equal or the new one is
// already open.
void Bills::activeWasPosted() {
    if (!m_cart) {
        return;
    }
    const QString newIdOfTab = m_cart->state().id;
    if (newIdOfTab == state().activeId || state().order.contains(newIdOfTab)) {
        return;
    }
    BillsState next = state();
    const QString posted = next.activeId;
    // Replaced in place so the tab keeps its position: with order a, b, c, a posted b and a new id
    // d give a, d, c.
    next.order[next.order.indexOf(posted)] = newIdOfTab;
    next.parked.remove(posted);
    next.activeId = newIdOfTab;
    setState(std::move(next));
    storeAll();
    billsLog().info(QStringLiteral("Bill ") + posted +
                    QStringLiteral(" posted; the tab now holds ") + newIdOfTab);
}

void Bills::dropGrants() {
    if (!m_cart) {
        return;
    }
    BillsState next = state();
    bool parkedHeld = false;
    for (CartState& bill : next.parked) {
        parkedHeld = parkedHeld || !bill.overrides.isEmpty();
        bill.overrides.clear();
    }
    // Comes before storeAll so that the snapshot takes the cart without its grants. The state is
    // published and saved only if a parked bill held a grant, which spares listeners an empty
    // change.
    m_cart->dropGrants();
    if (parkedHeld) {
        setState(std::move(next));
        storeAll();
    }
}

void Bills::restore() {
    auto task = restoring(QPointer<Bills>(this));
    runUnawaited(std::move(task));
}

// `this` may be destroyed during an await, so after the first one members are reached only through
// `self`, which is tested again after each. The local copy of the store keeps the repository alive
// while it is being read.
QCoro::Task<> Bills::restoring(QPointer<Bills> self) {
    std::shared_ptr<ParkedBillsRepository> store = m_store;
    QList<ParkedBillRow> rows;
    try {
        auto reading = store->readAll();
        rows = co_await std::move(reading);
    } catch (...) {
        if (self) {
            billsLog().warning(QStringLiteral("Could not read parked bills"),
                               std::current_exception());
            // A failed read still counts as the end of the restore; otherwise landings handed to
            // whenRestored would wait for good.
            self->markRestored();
        }
        co_return;
    }
    if (!self || !self->m_cart) {
        co_return;
    }
    // Asked after the read and again after the catalogue has settled, because lines can be added
    // during either wait.
    const auto inUse = [&self] {
        if (!self->m_cart->state().isEmpty())
            return true;
        for (const CartState& parked : self->state().parked) {
            if (!parked.isEmpty())
                return true;
        }
        return false;
    };
    if (rows.isEmpty()) {
        self->markRestored();
        co_return;
    }
    // Lines put on a bill before the stored ones arrived win; the stored
    // rows stay until the next full save replaces them.
    if (inUse()) {
        billsLog().info(QStringLiteral("Cart already in use; not restoring %1 parked bill(s)")
                            .arg(rows.size()));
        self->markRestored();
        co_return;
    }
    struct Read {
        ParkedBillRow row;
        StoredBill bill;
    };
    QList<Read> read;
    QStringList seen;
    bool needsCatalogue = false;
    for (const ParkedBillRow& row : rows) {
        if (row.id.isEmpty() || seen.contains(row.id)) {
            continue;
        }
        if (row.posted) {
            billsLog().info(QStringLiteral("Dropping parked bill ") + row.id +
                            QStringLiteral(": it is already a posted invoice"));
            continue;
        }
        // `seen` holds only rows that decoded, so posted, repeated and unreadable ones use up no
        // place. Of eight good rows the first six are kept; if the second is unreadable, the
        // seventh gets in.
        if (seen.size() >= kMaxBills) {
            billsLog().warning(QStringLiteral("Dropping parked bill ") + row.id +
                               QStringLiteral(": more than %1 open bills").arg(kMaxBills));
            continue;
        }
        try {
            StoredBill bill = ParkedBillsRepository::decode(row.payload);
            needsCatalogue = needsCatalogue || !bill.unpacked.isEmpty();
            // Comes after decode, which throws on an unreadable payload: such a row neither counts
            // towards the limit nor blocks a later row with the same id.
            seen.append(row.id);
            read.append({row, std::move(bill)});
        } catch (const UnreadableBillError& error) {
            billsLog().warning(QStringLiteral("Dropping unreadable parked bill ") + row.id +
                               QStringLiteral(": ") + QString::fromUtf8(error.what()));
        }
    }
    CatalogueList catalogue;
    if (needsCatalogue && self->m_catalogue) {
        try {
            auto settling = self->m_catalogue();
            catalogue = co_await std::move(settling);
        } catch (...) {
            billsLog().warning(QStringLiteral("Could not read the catalogue for parked bills"),
                               std::current_exception());
        }
        if (!self || !self->m_cart) {
            co_return;
        }
        if (inUse()) {
            billsLog().info(QStringLiteral("Cart already in use; not restoring %1 parked bill(s)")
                                .arg(rows.size()));
            self->markRestored();
            co_return;
        }
    }
    BillsState next;
    std::optional<CartState> active;
    for (Read& entry : read) {
        StoredBill& bill = entry.bill;
        billsRepack(entry.row.id, bill, catalogue);
        CartState cart = std::move(bill.cart);
        if (cart.id != entry.row.id) {
            billsLog().warning(QStringLiteral("Parked bill %1 carried the id \"%2\"; it keeps %1")
                                   .arg(entry.row.id, cart.id));
            // The row's id wins because the tab order, the parked map and later saves go by it.
            cart.id = entry.row.id;
        }
        cart.overrides.clear();
        // Runs after billsRepack so that discounts are measured against the prices the lines will
        // really have.
        billsClampLines(entry.row.id, cart);
        next.order.append(entry.row.id);
        // Only the first row marked active goes to the cart; a further one is parked like the
        // rest.
        if (entry.row.active && !active) {
            next.activeId = entry.row.id;
            active = std::move(cart);
        } else {
            next.parked.insert(entry.row.id, std::move(cart));
        }
    }
    if (next.order.isEmpty()) {
        self->markRestored();
        co_return;
    }
    // Happens when the row marked active was dropped or none was marked. If a was active but
    // already posted, and b and c remain, b becomes active and only c stays parked.
    if (!active) {
        next.activeId = next.order.first();
        active = next.parked.take(next.activeId);
    }
    next.restored = true;
    // Read now because `next` is moved from below.
    const auto count = next.order.size();
    self->putInCart(std::move(*active));
    self->setState(std::move(next));
    billsLog().info(QStringLiteral("Restored %1 parked bill(s)").arg(count));
    // Last, so that the landings find the restored bill in the cart and `restored` already true.
    self->landWaiting();
}

void Bills::markRestored() {
    BillsState next = state();
    next.restored = true;
    setState(std::move(next));
    landWaiting();
}

void Bills::whenRestored(std::function<void()> landing) {
    // Also queues when the restore is done but earlier landings have not run yet, as for a caller
    // reacting to setState in markRestored; this keeps them in order.
    if (!m_store || (state().restored && m_waiting.empty())) {
        landing();
        return;
    }
    m_waiting.push_back(std::move(landing));
}

void Bills::landWaiting() {
    // A landing may itself change the bills; it runs on what is there then.
    std::vector<std::function<void()>> waiting;
    // Emptied before the loop, so a landing that calls whenRestored does not alter the list being
    // walked; its callback runs at once.
    waiting.swap(m_waiting);
    for (const std::function<void()>& landing : waiting)
        landing();
}

const StateHolderProvider<Bills> billsProvider{
    QStringLiteral("billsProvider"), [](Ref& ref) {
        ProviderContainer* container = &ref.container();
        Bills::CatalogueSource catalogue = [container] { return billsSettledCatalogue(container); };
        auto bills = std::make_unique<Bills>(
            ref.read(cartProvider), ref.read(parkedBillsRepositoryProvider), std::move(catalogue));
        // Grants belong to the person who was at the till: a change of the
        // unlocked person drops them from every open bill.
        QPointer<Bills> guard(bills.get());
        // The id of the last person seen, shared so that it survives from one call of the listener
        // to the next.
        auto last = std::make_shared<std::optional<QString>>();
        ref.listen(currentProfileProvider,
                   [guard, last](const AsyncValue<std::optional<Profile>>& value) {
                       const auto* profile = value.valueOrNull();
                       // No profile, as while loading, leaves the remembered id alone. Person A,
                       // then none, then A again keeps the grants; A, then none, then B drops
                       // them. The first person seen is only recorded.
                       if (!profile || !*profile)
                           return;
                       const QString id = (*profile)->id;
                       if (*last && **last != id && guard)
                           guard->dropGrants();
                       *last = id;
                   });
        return bills;
    }};

}  // namespace velora
