/*
 * Turns bonus commitments owed by representatives into ready-to-draw view values, and runs the
 * actions that settle, receive, postpone or write them off. The namespaces hold functions that
 * compute a view from the commitments, the representatives and the user's input, while the holders
 * keep that input, read the providers and publish the result. An edit changes the input and
 * recomputes the whole view, and a provider change recomputes it over the same input, so typed
 * text survives. Saving goes the other way: the holder checks the view's enabled flag and the
 * posting gate, marks itself busy, then starts a repository task that nobody awaits. That task
 * reaches its holder through a QPointer, because the holder may be gone by the time it ends.
 */
#include "features/parties/application/bonus_views.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/logger.h"
#include "data/parties/rep_bonus_providers.h"
#include "data/parties/rep_bonus_repository.h"
#include "data/parties/rep_providers.h"
#include "data/pharmacy/pharmacy_profile_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/common/new_id.h"
#include "domain/purchasing/purchase_field_text.h"
#include "domain/reps/bonus_receipt_plan.h"
#include "domain/sale/sale_failure.h"
#include "kit/text/figure_text.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace velora {

namespace {

const Logger& bonusViewsLog() {
    static const Logger logger(QStringLiteral("rep-bonus"));
    return logger;
}

// Writes a dinar amount with its currency, for places where the figure stands alone as the whole
// value.
QString bonusViewsDinars(std::int64_t iqd) {
    return figureText(iqd, {.currency = true});
}

// The result points into the given list, so it is valid only while that list lives unchanged.
// Returns null when no representative has the id, which callers treat as having no label or as not
// being active.
const Rep* bonusViewsRep(const QList<Rep>& reps, const QString& id) {
    for (const Rep& r : reps)
        if (r.id == id)
            return &r;
    return nullptr;
}

}  // namespace

namespace bonus_views {

// Day and month are padded to two digits and the year is written as it is, so 5 March 2027 reads
// 05/03/2027.
QString shortDate(const QDate& day) {
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

// Rethrows the stored exception to find out its type. A SaleFailure carries its own wording for
// the user, while any other exception, or a null pointer, falls through to the general text at the
// end, so nothing internal reaches the screen.
QString failureText(std::exception_ptr failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const SaleFailure& refusal) {
        return refusal.message();
    } catch (...) {
    }
    return QStringLiteral("تعذّر الحفظ — خطأ غير متوقّع. أعد المحاولة");
}

QString gateClosedText() {
    return QStringLiteral("لا يمكن الترحيل الآن — لا توجد جلسة مفتوحة");
}

}  // namespace bonus_views

// ---- Cash bonus settlement -----------------------------------------------

namespace cash_bonus_view {

// The form opens with the whole remainder typed in, floored at zero so that a negative amount is
// never offered. A settlement already fixed on the commitment is preselected, otherwise
// offInvoice.
CashBonusInput start(const BonusCommitment& commitment) {
    CashBonusInput in;
    in.amount = QString::number(std::max<std::int64_t>(commitment.remaining(), 0));
    in.settlement = commitment.cashSettlement.value_or(CashSettlement::offInvoice);
    return in;
}

// Judges the typed amount against what is still owed. With 50,000 remaining, typing 20,000 enables
// saving and notes that 30,000 will stay owed, while typing 60,000 sets amountError and disables
// saving.
CashBonusView of(const BonusCommitment& commitment, const QList<Rep>& reps,
                 const CashBonusInput& input) {
    CashBonusView v;
    if (const Rep* rep = bonusViewsRep(reps, commitment.repId))
        v.subtitle = rep->label();
    const std::int64_t remainder = commitment.remaining();
    v.hint = QStringLiteral("بذمته ") + Iqd::grouped(remainder) + QStringLiteral(" د.ع");
    // Text that cannot be read as digits counts as 0. That disables saving through the lower bound
    // of 1 without showing the too-large error while something is still owed.
    v.amountIqd = tryParseDigits(input.amount).value_or(0);
    v.amountError = v.amountIqd > remainder;
    v.saveEnabled = !input.busy && v.amountIqd >= 1 && v.amountIqd <= remainder;
    switch (input.settlement) {
        case CashSettlement::offInvoice:
            v.note = CashBonusNote::none;
            break;
        case CashSettlement::toDrawer:
            v.note = CashBonusNote::drawer;
            break;
        case CashSettlement::outside:
            v.note = CashBonusNote::outside;
            break;
    }
    // The note is for partial payments only: paying the full remainder leaves nothing to mention,
    // and an excessive amount would give a negative figure.
    if (v.amountIqd > 0 && v.amountIqd < remainder)
        v.remainNote = QStringLiteral("سيبقى بذمته ") + Iqd::grouped(remainder - v.amountIqd) +
                       QStringLiteral(" د.ع.");
    v.error = input.error;
    v.busy = input.busy;
    v.cancelEnabled = !input.busy;
    return v;
}

// Words for the drawer effect of a settlement. The none case gives a null string because there is
// nothing to warn about.
QString noteText(CashBonusNote note) {
    switch (note) {
        case CashBonusNote::none:
            return QString();
        case CashBonusNote::drawer:
            return QStringLiteral("سيدخل المبلغ الصندوق ويظهر في جلسة اليوم وتقرير Z.");
        case CashBonusNote::outside:
            return QStringLiteral(
                "لن يدخل هذا المبلغ الصندوق ولن يظهر في جلسة اليوم — يُسجَّل كتسوية ذمة فقط.");
    }
    return QString();
}

}  // namespace cash_bonus_view

// ---- Receiving bonus goods -----------------------------------------------

namespace receive_bonus_view {

// Order of precedence: the representative picked in the form, then the one the form was opened
// for, then the first active one. The opened one is returned even if it is no longer in the active
// list, so callers must check for that themselves.
std::optional<QString> currentRepId(const ReceiveBonusInput& input, const QList<Rep>& activeReps) {
    if (input.repId)
        return input.repId;
    if (input.openedRepId)
        return input.openedRepId;
    if (!activeReps.isEmpty())
        return activeReps.first().id;
    return std::nullopt;
}

// Keeps goods commitments that still owe something and were not closed by decision. The view, the
// line filling and the confirmation all go through this filter, so they agree on which commitments
// can be received, and each one kept has a remainder above zero.
QList<BonusCommitment> listed(const QList<BonusCommitment>& commitments) {
    QList<BonusCommitment> out;
    for (const BonusCommitment& c : commitments)
        if (c.isGoods() && c.remaining() > 0 && !c.closedByDecision)
            out.append(c);
    return out;
}

// Adds a form line for commitments that have none yet and leaves existing lines alone. This runs
// on every refresh, so overwriting a line here would wipe what the user has typed. A new line
// proposes the full remainder and is ticked only if the form was opened for that commitment.
void fillLines(ReceiveBonusInput& input, const QList<BonusCommitment>& listedCommitments) {
    for (const BonusCommitment& c : listedCommitments) {
        if (input.lines.contains(c.id))
            continue;
        ReceiveBonusLine line;
        line.ticked = input.openedCommitmentId && *input.openedCommitmentId == c.id;
        line.quantity = c.remaining();
        input.lines.insert(c.id, line);
    }
}

// Unreadable text becomes 0 and the rest is held between 0 and the maximum: with a maximum of 10,
// typing 12 gives 10.
std::int64_t clampQuantity(const QString& typed, std::int64_t maximum) {
    const std::int64_t read = tryParseDigits(typed).value_or(0);
    // A negative maximum is raised to 0 first, because std::clamp requires its lower bound not to
    // exceed the upper one.
    return std::clamp<std::int64_t>(read, 0, std::max<std::int64_t>(maximum, 0));
}

// Accepts a dash or a dot between month and year by rewriting it with a slash, so 3-2027 and
// 3.2027 both reach the shared parser as 3/2027. Text of another shape goes to that parser as
// typed, and an unreadable date comes back empty.
std::optional<QDate> readExpiry(const QString& typed) {
    static const QRegularExpression apart(QStringLiteral("^(\\d{1,2})[-.](\\d{4})$"));
    // Digits are converted before matching, since \d in this pattern matches ASCII digits only.
    const QString text = westernDigits(typed).trimmed();
    const QRegularExpressionMatch m = apart.match(text);
    if (m.hasMatch())
        return purchase_field_text::parseExpiry(m.captured(1) + QLatin1Char('/') + m.captured(2));
    return purchase_field_text::parseExpiry(text);
}

QString expiryText(const QDate& month) {
    return purchase_field_text::expiryText(month);
}

// Builds one card per listed commitment and decides whether the receipt may be confirmed. Unticked
// cards can show errors but do not block confirmation. Each ticked card needs a batch number, a
// readable expiry with no refusal, and a quantity from 1 up to the remainder.
ReceiveBonusView of(const ReceiveBonusInput& input, const QList<Rep>& activeReps,
                    const QList<BonusCommitment>& commitments, std::int64_t minimumShelfDays,
                    const QDate& today) {
    ReceiveBonusView v;
    v.reps = activeReps;
    const auto repId = currentRepId(input, activeReps);
    // The current representative may have come from the opening id and no longer be active. The
    // cards are then still shown, but v.repId stays empty and confirmation stays disabled.
    const bool repActive = repId && bonusViewsRep(activeReps, *repId) != nullptr;
    if (repActive)
        v.repId = repId;
    const QList<BonusCommitment> shown = repId ? listed(commitments) : QList<BonusCommitment>();
    bool anyTicked = false;
    bool allGood = true;
    for (const BonusCommitment& c : shown) {
        // value() yields a default line when none is stored, so the input stays untouched here;
        // creating lines is the job of fillLines.
        const ReceiveBonusLine line = input.lines.value(c.id);
        ReceiveBonusCard card;
        card.commitmentId = c.id;
        card.productName = c.productName.value_or(QStringLiteral("—"));
        QStringList detail{QStringLiteral("بذمته ") + c.quantityLabel(c.remaining())};
        if (c.settledQty > 0)
            detail.append(QStringLiteral("وصل ") + c.quantityLabel(c.settledQty) +
                          QStringLiteral(" من ") + c.quantityLabel(c.promisedQty) +
                          QStringLiteral(" سابقاً"));
        detail.append(QStringLiteral("وُعد ") + bonus_views::shortDate(c.promisedOn));
        card.detail = detail.join(QStringLiteral(" · "));
        card.ticked = line.ticked;
        card.quantity = line.quantity;
        card.maximum = c.remaining();
        if (c.pack)
            card.unit = c.pack->pieceName();
        card.batch = line.batch;
        // Set on unticked cards too, as a hint about what to fill in; it counts against
        // confirmation only once the card is ticked.
        if (line.batch.trimmed().isEmpty())
            card.batchError = QStringLiteral("اكتب رقم التشغيلة كما على العلبة");
        card.expiryText = line.expiryText;
        card.expiry = readExpiry(line.expiryText);
        // An empty expiry field shows no error, only text that cannot be read does. A ticked card
        // with an empty field still blocks confirmation through the missing expiry below.
        if (!line.expiryText.trimmed().isEmpty() && !card.expiry)
            card.expiryError = QStringLiteral("اكتب الشهر ثم السنة، مثل ") +
                               isolate(QStringLiteral("03/2027"), {.leftToRight = true});
        // The shelf-life rule is asked only for goods actually being received, and only once there
        // is a date to judge.
        if (line.ticked && card.expiry)
            card.refusal = bonusSampleRefusal(*card.expiry, minimumShelfDays, today);
        // A refusal takes the place of the remaining line. With 10 owed and 4 received it says 6;
        // a quantity above 10 is shown as 0 left rather than as a negative figure.
        if (!card.refusal)
            card.remainLine = QStringLiteral("سيبقى بذمته ") +
                              Iqd::format(std::clamp<std::int64_t>(c.remaining() - line.quantity, 0,
                                                                   c.remaining())) +
                              QStringLiteral(" قطعة");
        if (line.ticked) {
            anyTicked = true;
            // The quantity is checked again against the current remainder because a stored line
            // keeps its number when the commitment changes. If 10 was entered and only 6 are still
            // owed after an update, confirmation closes until the number is lowered.
            if (card.refusal || line.quantity <= 0 || line.quantity > c.remaining() ||
                card.batchError || !card.expiry)
                allGood = false;
        }
        v.cards.append(card);
    }
    v.emptyShown = shown.isEmpty();
    v.busy = input.busy;
    v.cancelEnabled = !input.busy;
    // anyTicked is needed besides allGood, since allGood stays true when nothing is ticked and
    // would allow an empty receipt.
    v.confirmEnabled = !input.busy && anyTicked && allGood && repActive;
    v.error = input.error;
    return v;
}

}  // namespace receive_bonus_view

// ---- Bonus worklist --------------------------------------------------------

namespace bonus_worklist_view {

namespace {

// Decides whether a commitment passes the selected filter. Without a known day there is no age,
// and an empty age equals neither late nor dueSoon, so those two filters keep nothing until the
// day arrives.
bool bonusWorklistKeeps(const BonusCommitment& c, BonusFilter filter,
                        const std::optional<QDate>& today) {
    const auto age = today ? c.ageOn(*today) : std::nullopt;
    switch (filter) {
        case BonusFilter::all:
            return true;
        case BonusFilter::late:
            return age == BonusAge::late;
        case BonusFilter::dueSoon:
            return age == BonusAge::dueSoon;
        case BonusFilter::cash:
            return !c.isGoods();
        case BonusFilter::goods:
            return c.isGoods();
    }
    return true;
}

}  // namespace

// An unknown age is shown as on time, so a row is not marked late before the day is known. A
// commitment without an expected date gets a dash as its status, whatever its age.
BonusDueBadge badge(const BonusCommitment& c, const std::optional<QDate>& today) {
    BonusDueBadge b;
    b.age = (today ? c.ageOn(*today) : std::nullopt).value_or(BonusAge::onTime);
    b.date = c.expectedBy ? bonus_views::shortDate(*c.expectedBy) : QStringLiteral("بلا موعد");
    if (!c.expectedBy)
        b.status = QStringLiteral("—");
    else if (b.age == BonusAge::late)
        b.status = QStringLiteral("متأخر ") + Iqd::format(today ? c.lateDaysOn(*today) : 0) +
                   QStringLiteral(" يوم");
    else
        b.status = bonus_age::label(b.age);
    // The number of postponements is worked out from the commitment's memo, and the mark appears
    // only from the first one on.
    if (const int n = RepBonusRepository::deferralCount(c.memo); n > 0)
        b.deferred = QStringLiteral("أُجّل ×") + QString::number(n);
    return b;
}

// The confirmation names exactly what is given up: a quantity for goods, a dinar amount for cash.
QString writeOffMessage(const BonusCommitment& c) {
    const QString amount =
        c.isGoods() ? c.quantityLabel(c.remaining()) : bonusViewsDinars(c.remaining());
    return QStringLiteral("سيُغلق هذا الالتزام نهائياً و«") + amount +
           QStringLiteral("» لن تظهر بعده على أي قائمة.");
}

// Filters and searches the open commitments, then gathers them into groups by representative or by
// product. The stats and chip figures come from counts, so they do not shrink as the user searches
// or filters.
BonusWorklistView of(const QList<BonusCommitment>& open, const BonusWorklistCounts& counts,
                     const std::optional<QDate>& today, const QList<Rep>& reps, bool mayWriteOff,
                     const BonusWorklistInput& input) {
    BonusWorklistView v;
    v.stats = {
        {QStringLiteral("مندوبون مدينون"), Iqd::format(counts.reps), QString(), false},
        {QStringLiteral("قطع بالذمة"), Iqd::format(counts.owedPieces), QString(), false},
        {QStringLiteral("مبالغ بالذمة"), Iqd::format(counts.owedIqd), QStringLiteral("د.ع"), false},
        {QStringLiteral("متأخرة"), Iqd::format(counts.late), QString(), counts.late > 0},
    };
    v.barsShown = !open.isEmpty();
    const std::pair<BonusFilter, std::pair<const char*, std::int64_t>> chips[] = {
        {BonusFilter::all, {"الكل", counts.all}},
        {BonusFilter::late, {"متأخر", counts.late}},
        {BonusFilter::dueSoon, {"يستحق قريباً", counts.dueSoon}},
        {BonusFilter::cash, {"نقدي", counts.cash}},
        {BonusFilter::goods, {"عيني", counts.goods}},
    };
    for (const auto& [filter, text] : chips)
        v.chips.append({filter,
                        QString::fromUtf8(text.first) + QLatin1Char(' ') + Iqd::format(text.second),
                        filter == input.filter});

    // Holds pointers into reps, which the caller keeps alive for the whole call.
    QHash<QString, const Rep*> byId;
    for (const Rep& r : reps)
        byId.insert(r.id, &r);
    // The search ignores case and outer spaces, and looks in the representative's name, the
    // company and the product name joined as one text.
    const QString key = input.search.trimmed().toLower();
    const bool byRep = input.grouping == BonusGrouping::rep;

    // groupAt maps a group key to its index in groups, and counted runs parallel to groups. Groups
    // appear in the order their first commitment is met: representatives A, B, A give group A with
    // two entries, then group B with one.
    QHash<QString, int> groupAt;
    QList<BonusWorklistGroup> groups;
    QList<int> counted;
    for (const BonusCommitment& c : open) {
        if (!bonusWorklistKeeps(c, input.filter, today))
            continue;
        const Rep* rep = byId.value(c.repId, nullptr);
        if (!key.isEmpty()) {
            const QString hay = QStringList{rep ? rep->name : QString(),
                                            rep ? rep->company.value_or(QString()) : QString(),
                                            c.productName.value_or(QString())}
                                    .join(QLatin1Char(' '))
                                    .toLower();
            if (!hay.contains(key))
                continue;
        }
        // The prefixes keep representative and product keys apart, because toggleGroup stores
        // these same keys in the collapsed set. When grouping by product, cash commitments have no
        // product to go under and share one group.
        QString groupKey;
        QString groupLabel;
        if (byRep) {
            groupKey = QStringLiteral("r:") + c.repId;
            groupLabel = rep ? rep->label() : QStringLiteral("—");
        } else if (c.isGoods()) {
            groupKey = QStringLiteral("p:") + c.productId.value_or(QString());
            groupLabel = c.productName.value_or(QStringLiteral("—"));
        } else {
            groupKey = QStringLiteral("cash");
            groupLabel = QStringLiteral("بونص نقدي");
        }
        int at = groupAt.value(groupKey, -1);
        if (at < 0) {
            at = groups.size();
            groupAt.insert(groupKey, at);
            BonusWorklistGroup g;
            g.key = groupKey;
            g.label = groupLabel;
            g.collapsed = input.collapsed.contains(groupKey);
            groups.append(g);
            counted.append(0);
        }
        // Counted before the collapsed check, so a folded group still shows how many commitments
        // it holds although it carries no rows.
        ++counted[at];
        if (groups[at].collapsed)
            continue;

        BonusWorklistRow row;
        row.commitmentId = c.id;
        row.goods = c.isGoods();
        // The title shows what the group heading does not: the product or cash under a
        // representative, the representative under a product.
        if (byRep) {
            row.title = c.isGoods() ? c.productName.value_or(QStringLiteral("—"))
                                    : QStringLiteral("بونص نقدي");
            if (c.basisQty)
                row.subtitle = QStringLiteral("على ") + c.quantityLabel(*c.basisQty);
        } else {
            row.title = rep ? rep->name : QStringLiteral("—");
            if (rep && rep->company && !rep->company->isEmpty())
                row.subtitle = rep->company;
        }
        row.owed = c.isGoods() ? c.quantityLabel(c.remaining()) : bonusViewsDinars(c.remaining());
        // Goods are measured in pieces and cash in dinars, so the settled figure must come from
        // the matching field. Progress is shown only once something has been settled, and is held
        // within 0 to 1.
        const std::int64_t settled = c.isGoods() ? c.settledQty : c.settledAmountIqd;
        if (settled > 0) {
            row.progressText = QStringLiteral("وصل ") + Iqd::format(settled) +
                               QStringLiteral(" من ") + Iqd::format(c.promised());
            row.progress = std::clamp(c.progress(), 0.0, 1.0);
        }
        row.list = c.sourceDocNo.value_or(QStringLiteral("بلا قائمة"));
        row.promised = QStringLiteral("وُعد ") + bonus_views::shortDate(c.promisedOn);
        row.badge = badge(c, today);
        row.writeOffShown = mayWriteOff;
        groups[at].rows.append(row);
    }
    // The labels are written after the loop because a group's count is final only when the last
    // commitment has been seen.
    for (int i = 0; i < groups.size(); ++i)
        groups[i].count = Iqd::format(counted[i]) + QStringLiteral(" التزام");
    v.groups = groups;
    // Tells apart having no open commitments at all from having some that the filter or the search
    // hides.
    if (groups.isEmpty())
        v.emptySubtitle = open.isEmpty()
                              ? QStringLiteral("كل ما وُعد به وصل — لا شيء معلّق على المندوبين")
                              : QStringLiteral("لا نتائج ضمن هذا الفلتر");
    return v;
}

}  // namespace bonus_worklist_view

// ---- Holders ---------------------------------------------------------------

CashBonusViewHolder::CashBonusViewHolder(ProviderContainer& container, BonusCommitment commitment,
                                         QObject* parent)
    : StateHolder<CashBonusView>(CashBonusView{}, parent),
      m_container(container),
      m_commitment(std::move(commitment)),
      m_entryId(newId()),
      m_in(cash_bonus_view::start(m_commitment)) {
    // The representatives supply only the subtitle, so their arrival redraws the form without
    // touching the typed input.
    container.listen(repsProvider, this, [this](const auto&) { publish(); });
    publish();
}

// Rebuilds the view from the input. The saved flag is added here because the view function knows
// nothing of the outcome of a save.
void CashBonusViewHolder::publish() {
    CashBonusView v =
        cash_bonus_view::of(m_commitment, m_container.read(repsProvider).valueOr({}), m_in);
    v.saved = m_saved;
    setState(std::move(v));
}

void CashBonusViewHolder::setAmount(const QString& amount) {
    m_in.amount = amount;
    publish();
}

void CashBonusViewHolder::setSettlement(CashSettlement settlement) {
    m_in.settlement = settlement;
    publish();
}

// Records the settlement in the background. The entry id is made once per holder, so a retry after
// a failure sends the same id again instead of a new one.
void CashBonusViewHolder::save() {
    const CashBonusView v = state();
    if (!v.saveEnabled)
        return;
    // The gate is read at the moment of saving, since the session may have closed while the form
    // was open. The variant must stay in a local, because context points into it and is used until
    // the task is started.
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* context = std::get_if<PostingContext>(&gate);
    if (!context) {
        m_in.error = bonus_views::gateClosedText();
        publish();
        return;
    }
    // Busy is published before the task starts, which turns saveEnabled off and stops a second
    // press from recording the settlement twice.
    m_in.busy = true;
    m_in.error.reset();
    publish();
    auto repository = m_container.read(repBonusRepositoryProvider);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, whereas captures would live in the local run object, which is gone once
    // save() returns.
    auto run = [](QPointer<CashBonusViewHolder> self,
                  std::shared_ptr<RepBonusRepository> /*alive while the task runs*/,
                  QString entryId, QCoro::Task<> task) -> QCoro::Task<> {
        std::optional<QString> error;
        try {
            co_await std::move(task);
        } catch (const SaleFailure&) {
            error = bonus_views::failureText(std::current_exception());
        } catch (...) {
            // A SaleFailure is an expected refusal and is only shown; anything else is also logged
            // with the entry id, because the user sees just the general text.
            bonusViewsLog().severe(
                QStringLiteral("Cash bonus ") + entryId + QStringLiteral(" could not be saved"),
                std::current_exception());
            error = bonus_views::failureText(std::current_exception());
        }
        // The holder may have been destroyed during the wait. The settlement is not undone by
        // that; there is simply nobody left to tell.
        if (!self)
            co_return;
        if (error) {
            self->m_in.busy = false;
            self->m_in.error = error;
        } else {
            // Busy stays set after success, so the finished form cannot be saved again; only a
            // failure clears it for another try.
            self->m_saved = true;
        }
        self->publish();
    };
    runUnawaited(run(this, repository, m_entryId,
                     repository->recordCashSettlement(v.amountIqd, m_commitment.id, *context,
                                                      m_in.settlement, m_entryId)));
}

ReceiveBonusViewHolder::ReceiveBonusViewHolder(ProviderContainer& container,
                                               std::optional<QString> repId,
                                               std::optional<QString> commitmentId, QObject* parent)
    : StateHolder<ReceiveBonusView>(ReceiveBonusView{}, parent),
      m_container(container),
      m_receiptId(newId()) {
    // The opening ids are kept apart from the user's own choice, so they act as defaults that a
    // later choose() overrides.
    m_in.openedRepId = std::move(repId);
    m_in.openedCommitmentId = std::move(commitmentId);
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(activeRepsProvider, this, redraw);
    container.listen(bonusTodayProvider, this, redraw);
    container.listen(pharmacyProfileProvider, this, redraw);
    refresh();
}

QList<Rep> ReceiveBonusViewHolder::activeReps() const {
    return m_container.read(activeRepsProvider).valueOr({});
}

// Reads for the watched representative, not for the one the input now names, so
// watchRepresentative() must run first after a change of either the input or the active list.
QList<BonusCommitment> ReceiveBonusViewHolder::commitments() const {
    if (!m_watchedRep)
        return {};
    return m_container.read(repBonusCommitmentsProvider(*m_watchedRep)).valueOr({});
}

// Computes the view without publishing it. Until the profile is loaded the minimum shelf life is
// 90 days, and until the day is known the device's date stands in for it.
ReceiveBonusView ReceiveBonusViewHolder::view() const {
    const auto profile = m_container.read(pharmacyProfileProvider).valueOr(std::nullopt);
    const std::int64_t minimum = profile ? profile->expiryWarningDays : 90;
    const QDate today = m_container.read(bonusTodayProvider).value_or(QDate::currentDate());
    ReceiveBonusView v = receive_bonus_view::of(m_in, activeReps(), commitments(), minimum, today);
    v.postedDocNo = m_postedDocNo;
    return v;
}

// Follows the commitments of the representative now current.
void ReceiveBonusViewHolder::watchRepresentative() {
    const auto repId = receive_bonus_view::currentRepId(m_in, activeReps());
    // Returning early here keeps the existing subscription, which matters because this runs on
    // every refresh.
    if (repId == m_watchedRep)
        return;
    m_watchedRep = repId;
    // The listener is registered on an object of its own instead of on the holder, so that it can
    // be dropped by itself when the representative changes.
    delete m_repWatch;
    m_repWatch = nullptr;
    if (repId) {
        m_repWatch = new QObject(this);
        m_container.listen(repBonusCommitmentsProvider(*repId), m_repWatch,
                           [this](const auto&) { refresh(); });
    }
}

// The order matters: the watch settles whose commitments are read, the lines are then filled from
// them, and the view is built last from both. The flag makes a nested call, such as one from a
// listener that fires during these steps, return at once instead of recursing.
void ReceiveBonusViewHolder::refresh() {
    if (m_refreshing)
        return;
    m_refreshing = true;
    watchRepresentative();
    receive_bonus_view::fillLines(m_in, receive_bonus_view::listed(commitments()));
    setState(view());
    m_refreshing = false;
}

// Stores the number as given. A value out of range is not corrected here but keeps the
// confirmation disabled in the view.
void ReceiveBonusViewHolder::setQuantity(const QString& commitmentId, std::int64_t quantity) {
    m_in.lines[commitmentId].quantity = quantity;
    refresh();
}

void ReceiveBonusViewHolder::setBatch(const QString& commitmentId, const QString& batch) {
    m_in.lines[commitmentId].batch = batch;
    refresh();
}

void ReceiveBonusViewHolder::setExpiryText(const QString& commitmentId, const QString& text) {
    m_in.lines[commitmentId].expiryText = text;
    refresh();
}

void ReceiveBonusViewHolder::toggle(const QString& commitmentId) {
    if (m_in.busy)
        return;
    m_in.lines[commitmentId].ticked = !m_in.lines[commitmentId].ticked;
    refresh();
}

// Lines belong to the previous representative's commitments, so they are dropped and the refresh
// fills new ones, losing quantities, batches and dates typed so far. Refused while busy, so the
// form keeps showing the receipt being posted.
void ReceiveBonusViewHolder::choose(const QString& repId) {
    if (m_in.busy || repId.isEmpty())
        return;
    m_in.repId = repId;
    m_in.lines.clear();
    refresh();
}

// Posts the ticked cards as one receipt. The receipt id was made with the holder, so a retry after
// a failure carries the same id.
void ReceiveBonusViewHolder::confirm() {
    // Computed anew rather than taken from the published state, so the checks use the input and
    // provider values of this moment.
    const ReceiveBonusView v = view();
    if (!v.confirmEnabled || !v.repId)
        return;
    const PostingGate gate = m_container.read(postingGateProvider);
    const auto* context = std::get_if<PostingContext>(&gate);
    if (!context) {
        m_in.error = bonus_views::gateClosedText();
        refresh();
        return;
    }
    Rep rep;
    for (const Rep& r : activeReps())
        if (r.id == *v.repId)
            rep = r;
    // Pairs each ticked card with its commitment by copy. The task then works on fixed values even
    // if the providers or the input change while it runs.
    QList<std::pair<BonusCommitment, ReceiveBonusCard>> ticked;
    const QList<BonusCommitment> listed = receive_bonus_view::listed(commitments());
    for (const ReceiveBonusCard& card : v.cards) {
        if (!card.ticked)
            continue;
        for (const BonusCommitment& c : listed)
            if (c.id == card.commitmentId)
                ticked.append({c, card});
    }
    m_in.busy = true;
    m_in.error.reset();
    refresh();
    // Captures nothing for the same reason as in the cash holder: the coroutine outlives this
    // call, so its data must be in its parameters.
    auto post = [](QPointer<ReceiveBonusViewHolder> self,
                   std::shared_ptr<RepBonusRepository> repository, PostingContext context,
                   QString receiptId, QList<std::pair<BonusCommitment, ReceiveBonusCard>> ticked,
                   Rep rep) -> QCoro::Task<> {
        std::optional<QString> error;
        std::optional<QString> docNo;
        try {
            QList<BonusReceiptLine> lines;
            for (const auto& [commitment, card] : ticked) {
                BonusReceiptLine line;
                line.commitmentId = commitment.id;
                line.productId = commitment.productId.value_or(QString());
                line.productName = commitment.productName.value_or(QString());
                line.pieces = card.quantity;
                line.batchNumber = card.batch.trimmed();
                line.expiry = card.expiry.value_or(QDate());
                // Costs are looked up one line after another, before anything is posted. If one
                // lookup throws, the catch below is reached and postReceipt is not called.
                line.unitCostIqd =
                    co_await repository->costBasisFor(line.productId, commitment.sourceInvoiceId);
                line.owedPieces = commitment.remaining();
                lines.append(line);
            }
            docNo = (co_await repository->postReceipt(context, receiptId, lines, rep)).docNo;
        } catch (const SaleFailure&) {
            error = bonus_views::failureText(std::current_exception());
        } catch (...) {
            bonusViewsLog().severe(QStringLiteral("Bonus receipt ") + receiptId +
                                       QStringLiteral(" could not be posted"),
                                   std::current_exception());
            error = bonus_views::failureText(std::current_exception());
        }
        if (!self)
            co_return;
        if (error) {
            self->m_in.busy = false;
            self->m_in.error = error;
        } else {
            // A set document number tells the view that the receipt was posted. Busy stays set, so
            // it cannot be confirmed a second time.
            self->m_postedDocNo = docNo.value_or(QString());
        }
        self->refresh();
    };
    runUnawaited(post(this, m_container.read(repBonusRepositoryProvider), *context, m_receiptId,
                      ticked, rep));
}

BonusWorklistViewHolder::BonusWorklistViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<BonusWorklistView>(BonusWorklistView{}, parent), m_container(container) {
    // A change in the commitments, the counts, the day, the representatives or the write-off
    // permission rebuilds the whole list from current values.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(openBonusCommitmentsProvider, this, redraw);
    container.listen(bonusWorklistCountsProvider, this, redraw);
    container.listen(bonusTodayProvider, this, redraw);
    container.listen(repsProvider, this, redraw);
    container.listen(canProvider(Permission::writeOffRepBonus), this, redraw);
    refresh();
}

void BonusWorklistViewHolder::refresh() {
    const QList<BonusCommitment> open = m_container.read(openBonusCommitmentsProvider).valueOr({});
    setState(bonus_worklist_view::of(
        open, m_container.read(bonusWorklistCountsProvider), m_container.read(bonusTodayProvider),
        m_container.read(repsProvider).valueOr({}),
        m_container.read(canProvider(Permission::writeOffRepBonus)), m_input));
}

void BonusWorklistViewHolder::setSearch(const QString& text) {
    m_input.search = text;
    refresh();
}

// Group keys differ between the two groupings, so the folded set would mean nothing after a switch
// and is cleared. Choosing the current grouping again returns early and keeps the folds.
void BonusWorklistViewHolder::setGrouping(BonusGrouping grouping) {
    if (grouping == m_input.grouping)
        return;
    m_input.grouping = grouping;
    m_input.collapsed.clear();
    refresh();
}

void BonusWorklistViewHolder::setFilter(BonusFilter filter) {
    m_input.filter = filter;
    refresh();
}

// The key is the one built in the view, and the fold is remembered even while a filter or search
// hides that group.
void BonusWorklistViewHolder::toggleGroup(const QString& key) {
    if (m_input.collapsed.contains(key))
        m_input.collapsed.remove(key);
    else
        m_input.collapsed.insert(key);
    refresh();
}

// Returns a default-constructed commitment when the id is no longer among the open ones, for
// example after it was settled meanwhile, so callers must be ready for an empty id.
BonusCommitment BonusWorklistViewHolder::commitmentOf(const QString& id) const {
    for (const BonusCommitment& c : m_container.read(openBonusCommitmentsProvider).valueOr({}))
        if (c.id == id)
            return c;
    return {};
}

// Hands out a copy of the context, or nothing when posting is not possible now, so that the caller
// can check before asking for a write-off.
std::optional<PostingContext> BonusWorklistViewHolder::postingContext() const {
    const PostingGate gate = m_container.read(postingGateProvider);
    if (const auto* context = std::get_if<PostingContext>(&gate))
        return *context;
    return std::nullopt;
}

// The exception is rethrown only to sort it: refusals are not logged, unexpected errors are. Both
// are then reported through refused. The pointer must not be null, because std::rethrow_exception
// requires a real exception.
void BonusWorklistViewHolder::failed(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SaleFailure&) {
    } catch (...) {
        bonusViewsLog().severe(QStringLiteral("A bonus commitment could not be changed"), failure);
    }
    emit refused(bonus_views::failureText(failure));
}

namespace {

// Awaits a change to a commitment and reports only failure. Success needs no signal, as the list
// redraws when the watched providers change. If the holder is gone, the failure is dropped.
QCoro::Task<> bonusWorklistRun(
    QPointer<BonusWorklistViewHolder> holder,
    std::shared_ptr<RepBonusRepository> /*alive while it runs*/, QCoro::Task<> task,
    std::function<void(BonusWorklistViewHolder&, std::exception_ptr)> failed) {
    try {
        co_await std::move(task);
    } catch (...) {
        if (holder)
            failed(*holder, std::current_exception());
    }
}

}  // namespace

// Passes along the id of the current profile, or an empty id when no profile is loaded.
void BonusWorklistViewHolder::reschedule(const QString& commitmentId, const QDate& day) {
    const auto profile = m_container.read(currentProfileProvider).valueOr(std::nullopt);
    auto repository = m_container.read(repBonusRepositoryProvider);
    runUnawaited(bonusWorklistRun(
        this, repository,
        repository->reschedule(commitmentId, day, profile ? profile->id : QString()),
        [](BonusWorklistViewHolder& self, std::exception_ptr e) { self.failed(e); }));
}

// Takes the posting context from the caller and does not read the gate again. Neither the context
// nor the write-off permission is checked here; the permission only decides whether rows offer the
// action.
void BonusWorklistViewHolder::writeOff(const QString& commitmentId, const PostingContext& context) {
    auto repository = m_container.read(repBonusRepositoryProvider);
    runUnawaited(bonusWorklistRun(
        this, repository, repository->close(commitmentId, context),
        [](BonusWorklistViewHolder& self, std::exception_ptr e) { self.failed(e); }));
}

}  // namespace velora
