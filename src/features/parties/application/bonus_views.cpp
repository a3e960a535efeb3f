#include "features/parties/application/bonus_views.h"

#include "data/parties/rep_bonus_repository.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/purchasing/purchase_field_text.h"
#include "domain/reps/bonus_receipt_plan.h"
#include "domain/sale/sale_failure.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace velora {

namespace {

QString bonusViewsDinars(std::int64_t iqd) {
    return Iqd::format(iqd) + QStringLiteral(" د.ع");
}

const Rep* bonusViewsRep(const QList<Rep>& reps, const QString& id) {
    for (const Rep& r : reps)
        if (r.id == id)
            return &r;
    return nullptr;
}

}  // namespace

namespace bonus_views {

QString shortDate(const QDate& day) {
    return QStringLiteral("%1/%2/%3")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year());
}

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

CashBonusInput start(const BonusCommitment& commitment) {
    CashBonusInput in;
    in.amount = QString::number(std::max<std::int64_t>(commitment.remaining(), 0));
    in.settlement = commitment.cashSettlement.value_or(CashSettlement::offInvoice);
    return in;
}

CashBonusView of(const BonusCommitment& commitment, const QList<Rep>& reps,
                 const CashBonusInput& input) {
    CashBonusView v;
    if (const Rep* rep = bonusViewsRep(reps, commitment.repId))
        v.subtitle = rep->label();
    const std::int64_t remainder = commitment.remaining();
    v.hint = QStringLiteral("بذمته ") + Iqd::grouped(remainder) + QStringLiteral(" د.ع");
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
    if (v.amountIqd > 0 && v.amountIqd < remainder)
        v.remainNote = QStringLiteral("سيبقى بذمته ") + Iqd::grouped(remainder - v.amountIqd) +
                       QStringLiteral(" د.ع.");
    v.error = input.error;
    v.busy = input.busy;
    v.cancelEnabled = !input.busy;
    return v;
}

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

std::optional<QString> currentRepId(const ReceiveBonusInput& input, const QList<Rep>& activeReps) {
    if (input.repId)
        return input.repId;
    if (input.openedRepId)
        return input.openedRepId;
    if (!activeReps.isEmpty())
        return activeReps.first().id;
    return std::nullopt;
}

QList<BonusCommitment> listed(const QList<BonusCommitment>& commitments) {
    QList<BonusCommitment> out;
    for (const BonusCommitment& c : commitments)
        if (c.isGoods() && c.remaining() > 0 && !c.closedByDecision)
            out.append(c);
    return out;
}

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

std::int64_t clampQuantity(const QString& typed, std::int64_t maximum) {
    const std::int64_t read = tryParseDigits(typed).value_or(0);
    return std::clamp<std::int64_t>(read, 0, std::max<std::int64_t>(maximum, 0));
}

std::optional<QDate> readExpiry(const QString& typed) {
    static const QRegularExpression apart(QStringLiteral("^(\\d{1,2})[-.](\\d{4})$"));
    const QString text = westernDigits(typed).trimmed();
    const QRegularExpressionMatch m = apart.match(text);
    if (m.hasMatch())
        return purchase_field_text::parseExpiry(m.captured(1) + QLatin1Char('/') + m.captured(2));
    return purchase_field_text::parseExpiry(text);
}

QString expiryText(const QDate& month) {
    return purchase_field_text::expiryText(month);
}

ReceiveBonusView of(const ReceiveBonusInput& input, const QList<Rep>& activeReps,
                    const QList<BonusCommitment>& commitments, std::int64_t minimumShelfDays,
                    const QDate& today) {
    ReceiveBonusView v;
    v.reps = activeReps;
    const auto repId = currentRepId(input, activeReps);
    const bool repActive = repId && bonusViewsRep(activeReps, *repId) != nullptr;
    if (repActive)
        v.repId = repId;
    const QList<BonusCommitment> shown = repId ? listed(commitments) : QList<BonusCommitment>();
    bool anyTicked = false;
    bool allGood = true;
    for (const BonusCommitment& c : shown) {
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
        card.batchError = line.batch.trimmed().isEmpty();
        card.expiryText = line.expiryText;
        card.expiry = readExpiry(line.expiryText);
        card.expiryError = !line.expiryText.trimmed().isEmpty() && !card.expiry;
        if (line.ticked && card.expiry)
            card.refusal = bonusSampleRefusal(*card.expiry, minimumShelfDays, today);
        if (!card.refusal)
            card.remainLine = QStringLiteral("سيبقى بذمته ") +
                              Iqd::format(std::clamp<std::int64_t>(c.remaining() - line.quantity, 0,
                                                                   c.remaining())) +
                              QStringLiteral(" قطعة");
        if (line.ticked) {
            anyTicked = true;
            if (card.refusal || line.quantity <= 0 || line.quantity > c.remaining() ||
                card.batchError || !card.expiry)
                allGood = false;
        }
        v.cards.append(card);
    }
    v.emptyShown = shown.isEmpty();
    v.busy = input.busy;
    v.cancelEnabled = !input.busy;
    v.confirmEnabled = !input.busy && anyTicked && allGood && repActive;
    v.error = input.error;
    return v;
}

}  // namespace receive_bonus_view

// ---- Bonus worklist --------------------------------------------------------

namespace bonus_worklist_view {

namespace {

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
    if (const int n = RepBonusRepository::deferralCount(c.memo); n > 0)
        b.deferred = QStringLiteral("أُجّل ×") + QString::number(n);
    return b;
}

QString writeOffMessage(const BonusCommitment& c) {
    const QString amount =
        c.isGoods() ? c.quantityLabel(c.remaining()) : bonusViewsDinars(c.remaining());
    return QStringLiteral("سيُغلق هذا الالتزام نهائياً و«") + amount +
           QStringLiteral("» لن تظهر بعده على أي قائمة.");
}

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

    QHash<QString, const Rep*> byId;
    for (const Rep& r : reps)
        byId.insert(r.id, &r);
    const QString key = input.search.trimmed().toLower();
    const bool byRep = input.grouping == BonusGrouping::rep;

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
        ++counted[at];
        if (groups[at].collapsed)
            continue;

        BonusWorklistRow row;
        row.commitmentId = c.id;
        row.goods = c.isGoods();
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
    for (int i = 0; i < groups.size(); ++i)
        groups[i].count = Iqd::format(counted[i]) + QStringLiteral(" التزام");
    v.groups = groups;
    if (groups.isEmpty())
        v.emptySubtitle = open.isEmpty()
                              ? QStringLiteral("كل ما وُعد به وصل — لا شيء معلّق على المندوبين")
                              : QStringLiteral("لا نتائج ضمن هذا الفلتر");
    return v;
}

}  // namespace bonus_worklist_view

}  // namespace velora
