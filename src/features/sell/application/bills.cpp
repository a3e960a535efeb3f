#include "features/sell/application/bills.h"

#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/sale/parked_bills_repository.h"
#include "data/session/repository_providers.h"
#include "domain/common/new_id.h"
#include "features/sell/application/cart_providers.h"

#include <QTimer>

namespace velora {

namespace {

const Logger& billsLog() {
    static const Logger logger(QStringLiteral("bills"));
    return logger;
}

BillsState fresh() {
    BillsState state;
    const QString id = newId();
    state.order = {id};
    state.activeId = id;
    return state;
}

QCoro::Task<> logFailure(QCoro::Task<> saving, QString message) {
    try {
        co_await std::move(saving);
    } catch (...) {
        billsLog().warning(message, std::current_exception());
    }
}

}  // namespace

Bills::Bills(Cart& cart, std::shared_ptr<ParkedBillsRepository> store)
    : StateHolder(fresh()), m_cart(&cart), m_store(std::move(store)) {
    if (!m_store) {
        return;
    }
    connect(&cart, &StateHolderBase::changed, this, &Bills::cartEdited);
    QTimer::singleShot(0, this, &Bills::restore);
}

void Bills::putInCart(CartState cart) {
    m_replacing = true;
    m_cart->replace(std::move(cart));
    m_replacing = false;
}

void Bills::cartEdited() {
    if (m_replacing || !m_store || !m_cart) {
        return;
    }
    const QString id = state().activeId;
    const int position = static_cast<int>(state().order.indexOf(id));
    if (position < 0) {
        return;
    }
    // Named values: a temporary handed to a coroutine by value is not safe
    // with every compiler we build with.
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
    for (const QString& id : state().order) {
        bills.append({id, id == state().activeId ? m_cart->state() : state().parked.value(id)});
    }
    QString activeId = state().activeId;
    auto saving = m_store->storeAll(std::move(bills), std::move(activeId));
    QString failure = QStringLiteral("Could not save the open bills");
    auto guarded = logFailure(std::move(saving), std::move(failure));
    runUnawaited(std::move(guarded));
}

void Bills::openNew() {
    if (!canOpenMore() || !m_cart) {
        return;
    }
    BillsState next = state();
    next.parked.insert(next.activeId, m_cart->state());
    const QString id = newId();
    next.order.append(id);
    next.activeId = id;
    putInCart(CartState{});
    setState(std::move(next));
    storeAll();
}

void Bills::switchTo(const QString& id) {
    if (!m_cart || id == state().activeId || !state().order.contains(id)) {
        return;
    }
    BillsState next = state();
    next.parked.insert(next.activeId, m_cart->state());
    const CartState cart = next.parked.take(id);
    next.activeId = id;
    putInCart(cart);
    setState(std::move(next));
    storeAll();
}

void Bills::close(const QString& id) {
    if (!m_cart || !state().order.contains(id)) {
        return;
    }
    if (state().order.size() == 1) {
        putInCart(CartState{});
        setState(fresh());
        storeAll();
        return;
    }
    BillsState next = state();
    next.order.removeAll(id);
    next.parked.remove(id);
    std::optional<CartState> cart;
    if (id == next.activeId) {
        next.activeId = next.order.last();
        cart = next.parked.take(next.activeId);
    }
    if (cart) {
        putInCart(*cart);
    }
    setState(std::move(next));
    storeAll();
}

void Bills::restore() {
    std::shared_ptr<ParkedBillsRepository> store = m_store;
    QPointer<Bills> me(this);
    auto restoring = [](QPointer<Bills> self,
                        std::shared_ptr<ParkedBillsRepository> store) -> QCoro::Task<> {
        QList<ParkedBillRow> rows;
        try {
            auto reading = store->readAll();
            rows = co_await std::move(reading);
        } catch (...) {
            if (self) {
                billsLog().warning(QStringLiteral("Could not read parked bills"),
                                   std::current_exception());
            }
            co_return;
        }
        if (!self || !self->m_cart || rows.isEmpty()) {
            co_return;
        }
        // Lines put on a bill before the stored ones arrived win; the stored
        // rows stay until the next full save replaces them.
        bool inUse = !self->m_cart->state().isEmpty();
        for (const CartState& parked : self->state().parked) {
            inUse = inUse || !parked.isEmpty();
        }
        if (inUse) {
            billsLog().info(QStringLiteral("Cart already in use; not restoring %1 parked bill(s)")
                                .arg(rows.size()));
            co_return;
        }
        BillsState next;
        std::optional<CartState> active;
        for (const ParkedBillRow& row : rows) {
            if (next.order.size() >= kMaxBills) {
                billsLog().warning(QStringLiteral("Dropping parked bill ") + row.id +
                                   QStringLiteral(": more than %1 open bills").arg(kMaxBills));
                continue;
            }
            if (row.id.isEmpty() || next.order.contains(row.id)) {
                continue;
            }
            CartState cart;
            try {
                cart = ParkedBillsRepository::decode(row.payload);
            } catch (const UnreadableBillError& error) {
                billsLog().warning(QStringLiteral("Dropping unreadable parked bill ") + row.id +
                                   QStringLiteral(": ") + QString::fromUtf8(error.what()));
                continue;
            }
            next.order.append(row.id);
            if (row.active && !active) {
                next.activeId = row.id;
                active = std::move(cart);
            } else {
                next.parked.insert(row.id, std::move(cart));
            }
        }
        if (next.order.isEmpty()) {
            co_return;
        }
        if (!active) {
            next.activeId = next.order.first();
            active = next.parked.take(next.activeId);
        }
        next.restored = true;
        const auto count = next.order.size();
        self->putInCart(std::move(*active));
        self->setState(std::move(next));
        billsLog().info(QStringLiteral("Restored %1 parked bill(s)").arg(count));
    }(me, store);
    runUnawaited(std::move(restoring));
}

const StateHolderProvider<Bills> billsProvider{QStringLiteral("billsProvider"), [](Ref& ref) {
                                                   return std::make_unique<Bills>(
                                                       ref.read(cartProvider),
                                                       ref.read(parkedBillsRepositoryProvider));
                                               }};

}  // namespace velora
