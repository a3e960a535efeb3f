/*
 * Builds the day-close page from its sources and the person's input, and starts the seal. The
 * holder listens to the providers; their changes and the setters lead to a refresh, which takes a
 * new snapshot of the sources and passes it with the stored input to a function that computes the
 * whole view. One set of derived facts serves both the view and the close request, so what the
 * page shows and what the seal sends follow the same rules. The seal computes the view again, goes
 * on only if the close button would be enabled, and then prints the Z where a printer and the
 * right exist.
 */
#include "features/shifts/application/eod_page_view.h"

#include "core/providers/async_helpers.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "data/shifts/day_close_providers.h"
#include "data/shifts/day_summary_providers.h"
#include "data/shifts/day_sweep_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/checked_amount.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/staff/staff_roles.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/shifts/application/viewed_report_date.h"
#include "kit/text/figure_text.h"

#include <QPointer>

#include <algorithm>

namespace velora {

namespace eod_page_view {

namespace {

constexpr int kEodPageViewTileGap = 11;
// A tile's least width of 120 plus the gap of 11.
constexpr int kEodPageViewTileStep = 131;
// The shortest force reason, in code points (the seal refuses less).
constexpr int kEodPageViewMinReason = 3;

// Isolated left to right, so that the date keeps its own order inside an Arabic sentence.
QString eodPageViewDate(const QString& date) {
    return isolate(date, {.leftToRight = true, .unbroken = true});
}

// The absolute value; none for the one amount without a positive twin.
std::optional<std::int64_t> eodPageViewMagnitude(std::int64_t amount) {
    return amount < 0 ? checked::neg(amount) : std::optional<std::int64_t>(amount);
}

QString eodPageViewPlain(std::optional<std::int64_t> amount) {
    return amount ? Iqd::format(*amount) : QStringLiteral("—");
}

// "+" or "−" and the absolute value; "0", without a sign, for none.
QString eodPageViewSigned(std::int64_t amount) {
    return figureText(amount, {.plus = true});
}

QString eodPageViewAbs(std::int64_t amount) {
    const auto magnitude = eodPageViewMagnitude(amount);
    return magnitude ? Iqd::format(*magnitude) : QStringLiteral("—");
}

// Surrounding spaces do not count, and a character stored as a surrogate pair counts once, where
// QString::size would count two.
int eodPageViewCodePoints(const QString& text) {
    return static_cast<int>(text.trimmed().toUcs4().size());
}

// What every rule of the page derives from the sources and the input.
struct EodPageFacts {
    bool hasShift = false;
    bool traded = false;  // this drawer sold after its day: nothing to count
    // None while the typed count does not read as a number.
    std::optional<std::int64_t> counted;
    bool carryTyped = false;
    bool carryValid = false;  // reads as a whole number of at least 0
    // Stays 0 unless carryValid, so the sums can use it without a check.
    std::int64_t carry = 0;
    bool carryBad = false;  // larger than the count
    std::int64_t balance = 0;
    // Count minus balance: below 0 is a shortage, above 0 a surplus. It is 0 without a count.
    std::int64_t variance = 0;
    bool reasonGiven = false;
    // The open drawers other than this device's own shift.
    QList<OpenTerminal> others;
    bool forcePossible = false;
    bool forcing = false;
    // The count step is complete; both the next button and the close button need it.
    bool countOk = false;
    bool busy = false;
};

EodPageFacts eodPageViewFacts(const EodPageSources& s, const EodPageInput& in) {
    EodPageFacts f;
    f.hasShift = s.openShiftId.has_value();
    f.traded = f.hasShift && s.tradedSince;
    f.counted = tryParseDigits(in.counted);
    f.carryTyped = !in.carry.trimmed().isEmpty();
    const auto carry = tryParseDigits(in.carry);
    f.carryValid = carry && *carry >= 0;
    f.carry = f.carryValid ? *carry : 0;
    // A count of 20000 with a carry of 25000 is bad. A carry that cannot be read enters as 0 here
    // and gets its own error in the view.
    f.carryBad = f.counted && *f.counted < f.carry;
    // Until the drawer balance has loaded, the live report's expected cash stands in for it.
    f.balance = s.balance ? *s.balance : (s.live ? s.live->expectedCashIqd : 0);
    // A count of 98000 against a balance of 100000 gives -2000.
    f.variance = f.counted ? checked::sub(*f.counted, f.balance).value_or(0) : 0;
    f.reasonGiven = !in.reason.trimmed().isEmpty();
    for (const OpenTerminal& drawer : s.openDrawers) {
        // With no shift open here, every open drawer counts as another one.
        if (!s.openShiftId || drawer.shiftId != *s.openShiftId)
            f.others.append(drawer);
    }
    f.forcePossible = s.owner && !f.others.isEmpty();
    // The tick stays in the input, but it has no effect once the last other drawer has closed or
    // the person is not the owner.
    f.forcing = f.forcePossible && in.forceTicked;
    // With no drawer to count the step passes at once. Otherwise it needs a count, a typed and
    // valid carry no larger than the count, and a reason for a variance: count 98000, balance
    // 100000 and carry 25000 pass only once the reason is written.
    f.countOk = !f.hasShift || f.traded ||
                (f.counted && f.carryTyped && f.carryValid && !f.carryBad &&
                 (f.variance == 0 || f.reasonGiven));
    f.busy = std::holds_alternative<EodBusy>(s.eod);
    return f;
}

// Returns and cost of goods are negated so that they read as deductions: returns of 5000 show as
// 5000 below zero. A margin that is none shows as a dash and takes the tone of 0.
QList<EodFigure> eodPageViewFinancials(const ZReport& r) {
    const ZReport::Figures f = r.figures();
    return {
        {QStringLiteral("إجمالي المبيعات"), signedAmount(r.grossSalesIqd), Tone::plain, false},
        {QStringLiteral("المرتجعات"), signedAmount(checked::neg(r.returnsIqd)), Tone::danger,
         false},
        {QStringLiteral("صافي المبيعات"), signedAmount(f.netSales), Tone::accent, true},
        {QStringLiteral("منها نقداً"), signedAmount(r.cashSalesIqd), Tone::ok, false},
        {QStringLiteral("منها آجلاً"), signedAmount(r.creditSalesIqd), Tone::warn, false},
        {QStringLiteral("المحصّل نقداً"), signedAmount(f.cashIn), Tone::plain, false},
        {QStringLiteral("كلفة البضاعة المباعة"), signedAmount(checked::neg(r.cogsIqd)), Tone::muted,
         false},
        {QStringLiteral("الربح الإجمالي"), signedAmount(f.grossMargin),
         signTone(f.grossMargin.value_or(0), Tone::ok), true},
    };
}

// The last field is set only on the returns tile, from the first return on.
QList<EodTile> eodPageViewTiles(const ZReport& r) {
    return {
        {QStringLiteral("عدد الفواتير"), signedAmount(r.invoiceCount), false},
        {QStringLiteral("مرتجعات"), signedAmount(r.returnCount), r.returnCount >= 1},
        // The day's sale movements in pieces: a strip of ten and a bottle
        // are ten pieces and one, never "units" of different sizes.
        {QStringLiteral("وحدات مباعة"), signedAmount(r.unitsSold), false},
        {QStringLiteral("متوسط الفاتورة"), signedAmount(averageInvoice(r)), false},
    };
}

// The last field says whether the row passes. Approved overrides pass at any number, as they are
// shown for information and hold nothing up here.
QList<EodCheck> eodPageViewChecklist(const ZReport& r, const EodPageFacts& f) {
    QList<EodCheck> rows;
    rows.append({QStringLiteral("الصناديق المفتوحة"),
                 f.others.isEmpty() ? QStringLiteral("لا يوجد")
                                    : QString::number(f.others.size()) + QStringLiteral(" صندوق"),
                 f.others.isEmpty()});
    rows.append(
        {QStringLiteral("الجلسات المغلقة"), QString::number(r.shiftCount), r.shiftCount > 0});
    rows.append(
        {QStringLiteral("تجاوزات بموافقة"),
         r.overrideCount == 0 ? QStringLiteral("لا يوجد") : QString::number(r.overrideCount),
         true});
    // What the hand-overs booked: nobody has counted for the day yet, so the
    // report's own counted cash says nothing here.
    const std::int64_t booked = checked::sub(f.balance, r.expectedCashIqd).value_or(0);
    // The amount loses its sign: a balance of 98000 against expected cash of 100000 gives -2000,
    // and the row reads 2000 and does not pass.
    rows.append({QStringLiteral("فرق الصندوق"),
                 booked == 0 ? QStringLiteral("مطابق") : eodPageViewAbs(booked), booked == 0});
    return rows;
}

QList<EodFigure> eodPageViewExpected(const ZReport& r, std::int64_t balance) {
    // Every kind of entry on its own line with its own sign, so that the
    // lines add up to the drawer balance.
    const ZReport::Figures f = r.figures();
    const auto signedLine = [](std::optional<std::int64_t> v) {
        return v ? eodPageViewSigned(*v) : QStringLiteral("—");
    };
    // An amount taken out of the drawer, below zero.
    const auto outLine = [](std::optional<std::int64_t> v) {
        // A none stays none through the negation and ends as a dash.
        return signedAmount(v ? checked::neg(*v) : std::nullopt);
    };
    QList<EodFigure> rows;
    rows.append({QStringLiteral("الدرج فتح على (فكة أمس)"), eodPageViewPlain(r.openingFloatIqd),
                 Tone::plain, false});
    rows.append({QStringLiteral("نقد داخل (مبيعات وتسديدات)"), eodPageViewPlain(f.cashIn), Tone::ok,
                 false});
    // Compared with an optional 0, so that a none is not equal to it: a total without a value
    // keeps its line, with a dash, and only a real 0 drops the line.
    if (f.cashOut != std::optional<std::int64_t>(0))
        rows.append({QStringLiteral("نقد خارج (مرتجعات ومصاريف)"), outLine(f.cashOut), Tone::danger,
                     false});
    if (r.repBonusCashIqd != 0)
        rows.append(
            {QStringLiteral("بونص مندوب نقداً"), signedLine(r.repBonusCashIqd), Tone::ok, false});
    if (f.cashMovedIn != std::optional<std::int64_t>(0))
        rows.append({QStringLiteral("إيداع في الدرج"), signedLine(f.cashMovedIn), Tone::ok, false});
    if (r.cashMovedOutIqd != 0)
        rows.append(
            {QStringLiteral("سحب من الدرج"), outLine(r.cashMovedOutIqd), Tone::danger, false});
    // This line closes the gap between the report and the drawer: expected cash of 100000 and a
    // balance of 98000 add a line of −2000, and the total below is 98000.
    if (r.expectedCashIqd != balance) {
        const auto d = checked::sub(balance, r.expectedCashIqd);
        rows.append({QStringLiteral("فروق سُجّلت عند التسليم"), signedLine(d), Tone::danger, false});
    }
    rows.append({QStringLiteral("المتوقع في الدرج"), signedAmount(balance), Tone::accent, true});
    return rows;
}

// The oldest unsealed past day before `date`, sealable or waiting behind an
// open drawer.
std::optional<QString> eodPageViewEarlierDay(const PastDaysPlan& plan, const QString& date) {
    // The dates are compared as text, which gives the right order only while they are written year
    // first with padded zeros. Both lists are searched to the end, so neither has to be sorted.
    std::optional<QString> earliest;
    for (const QList<QString>* dates : {&plan.sealable, &plan.blockedRun}) {
        for (const QString& d : *dates) {
            if (d < date && (!earliest || d < *earliest))
                earliest = d;
        }
    }
    return earliest;
}

QString eodPageViewDiffText(std::int64_t diff) {
    if (diff == 0)
        return QStringLiteral("الصندوق مطابق تماماً");
    // The sign is dropped because the closing word carries it: -2000 reads as a difference of
    // 2000, short.
    const auto magnitude = eodPageViewMagnitude(diff);
    return QStringLiteral("فرق ") +
           (magnitude ? figureText(*magnitude, {.currency = true}) : QStringLiteral("—")) +
           QLatin1Char(' ') + (diff < 0 ? QStringLiteral("نقص") : QStringLiteral("زيادة"));
}

}  // namespace

QString signedAmount(std::optional<std::int64_t> amount) {
    return amount ? figureText(*amount) : QStringLiteral("—");
}

// A row of n tiles needs 120n + 11(n - 1) = 131n - 11, which is why the gap is added before
// dividing. A width of 400 gives 411 / 131 = 3 tiles; a width of 0 still gives 1, so tileWidth
// never divides by zero.
int tilesPerRow(int width) {
    return std::clamp((width + kEodPageViewTileGap) / kEodPageViewTileStep, 1, 4);
}

int tileWidth(int width) {
    const int n = tilesPerRow(width);
    // At a width of 400, three tiles and two gaps give (400 - 22) / 3 = 126. The division rounds
    // down, so a row never exceeds the width once that is at least 0 and the gaps fit in it.
    return std::max(0, (width - (n - 1) * kEodPageViewTileGap) / n);
}

std::int64_t averageInvoice(const ZReport& report) {
    // No invoices and a net figure that is none both give 0.
    const auto net = report.figures().netSales;
    if (report.invoiceCount <= 0 || !net)
        return 0;
    const std::int64_t n = report.invoiceCount;
    const std::int64_t q = *net / n;
    const std::int64_t rem = *net % n;
    // Halves away from zero, without overflow: compare twice the remainder.
    const std::int64_t twice = rem < 0 ? -rem : rem;
    // `twice` holds the plain size of the remainder; comparing it with n minus itself asks whether
    // double the remainder reaches n, without doubling. Net 1000 over 3 leaves 1, and 1 < 2 keeps
    // 333. Net -7 over 2 gives -3 and leaves 1, and 1 >= 1 moves it to -4.
    if (twice >= n - twice)
        return *net < 0 ? q - 1 : q + 1;
    return q;
}

QString clockText(const QDateTime& at, const QDateTime& now) {
    const QDateTime local = at.toLocalTime();
    QString text = local.toString(QStringLiteral("HH:mm"));
    // Both times are turned into local time before their days are compared; otherwise a time near
    // midnight could be given or denied its date wrongly.
    if (local.date() != now.toLocalTime().date())
        text = local.toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + text;
    return text;
}

// The order of the early returns is the order of precedence: a report being viewed, a day just
// sealed, a day already sealed, and only then the live day. Each return leaves the remaining
// fields at their defaults.
EodPageView of(const EodPageSources& s, const EodPageInput& in) {
    using Mode = EodPageView::Mode;
    EodPageView v;
    v.step = std::clamp(in.step, 1, 3);
    v.summaryDate = s.latestSealed;
    if (s.viewedDate) {
        v.mode = Mode::pastReport;
        v.pastDate = *s.viewedDate;
        return v;
    }
    // The report held by the Eod state is used before the frozen one, so the closed view does not
    // wait for that provider. closedIsFresh tells the two apart.
    if (const auto* closed = std::get_if<EodClosed>(&s.eod)) {
        v.mode = Mode::closed;
        v.closedReport = closed->report;
        v.closedIsFresh = true;
        return v;
    }
    if (s.frozen) {
        v.mode = Mode::closed;
        v.closedReport = s.frozen;
        return v;
    }
    if (!s.live) {
        if (s.liveLoading) {
            v.mode = Mode::loading;
        } else if (s.liveFailed) {
            v.mode = Mode::failed;
        } else {
            v.mode = Mode::noReport;
            v.pastDaysShown = !s.pastDays.isEmpty();
        }
        return v;
    }
    v.mode = Mode::body;
    const ZReport& r = *s.live;
    const EodPageFacts f = eodPageViewFacts(s, in);
    v.datePill = eodPageViewDate(r.businessDate) + QStringLiteral(" · ") + r.terminalCode;
    // A plan whose only news is that the live day itself is blocked does not bring up the card, as
    // the drawers section already deals with that day.
    v.pastDaysShown = !s.pastDays.isEmpty() &&
                      (!s.pastDays.sealable.isEmpty() ||
                       (s.pastDays.blockedDate && *s.pastDays.blockedDate != r.businessDate));

    v.financials = eodPageViewFinancials(r);
    v.movementTrailing = QString::number(r.invoiceCount) + QStringLiteral(" فاتورة · ") +
                         QString::number(r.unitsSold) + QStringLiteral(" وحدة");
    v.tiles = eodPageViewTiles(r);

    v.checklist = eodPageViewChecklist(r, f);
    for (const OpenTerminal& drawer : f.others) {
        EodOpenDrawer line{drawer.code, drawer.shiftNo, drawer.openedBy, std::nullopt};
        // The line stays without a time when nothing is recorded for that shift.
        if (s.lastHeard.contains(drawer.shiftId))
            line.lastHeard =
                QStringLiteral("آخر ما وصل ") + clockText(s.lastHeard.value(drawer.shiftId), s.now);
        v.otherDrawers.append(line);
    }
    if (!f.others.isEmpty()) {
        v.drawersHeading =
            QString::number(f.others.size()) + QStringLiteral(" جلسة ما زالت مفتوحة");
        v.drawersAdvice =
            s.owner ? QStringLiteral(
                          "أغلق هذه الجلسات أولاً. إذا تعذّر ذلك — جهاز معطّل أو خارج الشبكة — "
                          "يمكنك الإغلاق القسري. أي بيع أجراه الجهاز بعد «آخر ما وصل» ولم يُرفع "
                          "بعد سيُرفض ويُحوَّل إلى قائمة المراجعة بدل أن يُرحّل.")
                    : QStringLiteral(
                          "يجب إغلاق هذه الجلسات قبل إغلاق اليوم. الإغلاق القسري متاح للمالك فقط.");
    }

    // Step 2.
    v.expected = eodPageViewExpected(r, f.balance);
    v.hasShift = f.hasShift;
    v.countHint = Iqd::format(f.balance);
    // The difference, the carry field and the drop are filled in only by the last branch, when
    // this drawer can be counted and a count has been read.
    if (!f.hasShift) {
        v.countNote = QStringLiteral(
            "لا يوجد درج مفتوح على هذا الجهاز — لا شيء يُعدّ، ويُرحَّل الرصيد كما هو إلى الغد.");
    } else if (f.traded) {
        v.countNote = QStringLiteral(
            "هذه الجلسة من يوم مضى وبيع منها بعده، فلا يُعدّ درجها عن ذلك اليوم وحده. سلّمها من "
            "«إقفال الجلسة»، ويُختم يومها دون عدّ.");
    } else if (f.counted) {
        v.diff = f.variance;
        v.diffText = eodPageViewDiffText(f.variance);
        v.reasonShown = f.variance != 0;
        v.carryShown = true;
        v.carryTooLarge = f.carryBad;
        // An empty carry field shows no error, yet it still keeps the next button off through
        // countOk.
        if (f.carryTyped && !f.carryValid)
            v.carryError = QStringLiteral("اكتب الفكة بالأرقام");
        // Count minus carry goes to the safe: 98000 - 25000 = 73000. With a carry above the count
        // the result would be negative, so no amount is given.
        if (!f.carryBad)
            v.dropAmount = Iqd::format(checked::sub(*f.counted, f.carry).value_or(0));
    }
    v.nextEnabled = f.countOk;

    // Step 3.
    v.summary.append(
        {QStringLiteral("صافي المبيعات"), signedAmount(r.figures().netSales), Tone::plain, false});
    // Without a countable drawer the summary has the net sales alone.
    if (f.hasShift && !f.traded) {
        v.summary.append({QStringLiteral("النقد المعدود"), Iqd::format(f.counted.value_or(0)),
                          Tone::plain, false});
        v.summary.append({QStringLiteral("الفرق"), eodPageViewSigned(f.variance),
                          f.variance == 0 ? Tone::ok : Tone::danger, false});
        v.summary.append(
            {QStringLiteral("فكة الغد تبقى في الدرج"), Iqd::format(f.carry), Tone::accent, false});
        const std::int64_t drop =
            f.counted && !f.carryBad ? checked::sub(*f.counted, f.carry).value_or(0) : 0;
        v.summary.append({QStringLiteral("يُسحب إلى الخزنة"), Iqd::format(drop), Tone::plain, true});
        // The variance is always taken against the present balance. A count of 100000 that matched
        // becomes -10000 when the balance moves to 110000, and the close then also needs a reason;
        // the warning explains why.
        if (f.counted && in.balanceAtCount && *in.balanceAtCount != f.balance) {
            v.movedWarning = QStringLiteral(
                                 "تغيّر رصيد الدرج منذ أن عددت (بيع من جهاز آخر أو حركة وصلت "
                                 "متأخرة): المتوقع الآن ") +
                             Iqd::format(f.balance) + QStringLiteral(" والفرق ") +
                             eodPageViewDiffText(f.variance) +
                             QStringLiteral(". راجع العدّ قبل الختم.");
        }
    }
    // A failed attempt leaves the page in its body mode, so the message appears with the form and
    // the person can try again.
    if (const auto* failed = std::get_if<EodFailed>(&s.eod))
        v.failure = failed->failure.message();
    // The first obstacle that applies gives the note. Only the last branch sets closeShown, so
    // each earlier one also keeps seal() from going on.
    if (!s.sealsHere) {
        v.sealNote = QStringLiteral(
            "لم يُفتح درج على هذا الجهاز، فلا يُختم منه اليوم الحالي — قد يكون جهاز غير متصل ما "
            "زال يبيع فيه. يُختم من جهاز الكاشير، أو تلقائياً بعد بداية اليوم المحاسبي. الأيام "
            "السابقة تُختم من هنا.");
    } else if (s.refusal) {
        v.sealNote = s.refusal->message();
    } else if (const auto earlier = eodPageViewEarlierDay(s.pastDays, r.businessDate)) {
        // Days are sealed oldest first: the past-days card above leads.
        v.sealNote = QStringLiteral("يوم ") + eodPageViewDate(*earlier) +
                     QStringLiteral(
                         " لم يُختم بعد — تُختم الأيام بالترتيب: اختم الأيام السابقة من بطاقتها "
                         "أعلى الصفحة أولاً، ثم يُختم هذا اليوم.");
    } else if (f.traded) {
        // The note is set here: a traded drawer took the matching branch of step 2, which filled
        // countNote.
        v.sealNote = *v.countNote;
    } else {
        QString warning = QStringLiteral("سيُختم يوم ") + eodPageViewDate(r.businessDate) +
                          QStringLiteral(
                              " ويُصدر تقرير Z. لن تتمكن من إضافة أو تعديل أو حذف أي فاتورة تخص "
                              "هذا اليوم، ولا ترحيل أي حركة مخزون إليه. إعادة الفتح تتطلب المالك "
                              "وتسجيل السبب.");
        if (f.hasShift) {
            warning += QStringLiteral(" ويفتح الدرج غداً على ") + Iqd::format(f.carry) +
                       QStringLiteral(" — الفكة التي حددتها.");
        }
        v.finalWarning = warning;
        // Other drawers are open and the person may not force, so there is a note in place of the
        // button.
        if (!f.others.isEmpty() && !f.forcePossible) {
            v.closeNote = QStringLiteral("أغلق الجلسات المفتوحة لتتمكن من إغلاق اليوم.");
        } else {
            v.forceShown = f.forcePossible;
            v.forceTicked = f.forcing;
            v.closeShown = true;
            // With other drawers open, the tick alone is not enough; the reason must reach its
            // shortest length too.
            const bool drawersOk =
                f.others.isEmpty() ||
                (f.forcing && eodPageViewCodePoints(in.forceReason) >= kEodPageViewMinReason);
            v.closeEnabled = drawersOk && f.countOk && !f.busy;
            // Busy comes before forced, so a forced close under way shows its progress. The last
            // branch keeps the default face.
            if (f.busy) {
                v.closeFace = EodCloseFace::busy;
                v.closeLabel = QStringLiteral("جارٍ الإغلاق…");
            } else if (f.forcing) {
                v.closeFace = EodCloseFace::forced;
                v.closeLabel = QStringLiteral("إغلاق قسري لليوم");
            } else {
                v.closeLabel = QStringLiteral("اختم اليوم نهائياً");
            }
        }
    }
    return v;
}

EodCloseRequest requestOf(const EodPageSources& s, const EodPageInput& in) {
    const EodPageFacts f = eodPageViewFacts(s, in);
    EodCloseRequest request;
    // With nothing to count, both amounts stay none instead of 0, which would mean a drawer
    // counted as empty.
    if (f.hasShift && !f.traded) {
        request.closingFloatIqd = f.carry;
        request.countedCashIqd = f.counted;
    }
    request.force = f.forcing;
    // Text left in the field after the tick is removed is not sent.
    if (f.forcing)
        request.forceReason = in.forceReason.trimmed();
    // A reason typed for an earlier count is left out once the count matches.
    if (f.hasShift && !f.traded && f.variance != 0)
        request.varianceNote = in.reason.trimmed();
    return request;
}

}  // namespace eod_page_view

EodPageHolder::EodPageHolder(ProviderContainer& container, QObject* parent)
    : StateHolder(EodPageView{}, parent), m_container(container) {
    // The new value is ignored: a change in one source rebuilds the whole view. A source added to
    // read() needs a listener here too, or the page will not follow it.
    auto again = [this](const auto&) { refresh(); };
    container.listen(eodProvider, this, again);
    container.listen(todayReportProvider, this, again);
    container.listen(frozenTodayReportProvider, this, again);
    container.listen(openDrawersTodayProvider, this, again);
    container.listen(openDrawerLastHeardProvider, this, again);
    container.listen(eodDrawerBalanceProvider, this, again);
    container.listen(closeDayRefusalProvider, this, again);
    container.listen(currentProfileProvider, this, again);
    container.listen(openShiftProvider, this, again);
    container.listen(sealsTodayHereProvider, this, again);
    container.listen(pastDaysProvider, this, again);
    container.listen(viewedReportDateProvider, this, again);
    container.listen(latestSealedDayProvider, this, again);
    container.listen(drawerTradedSinceProvider, this, again);
    // Kept read, so that the seal knows at once whether a printer is set.
    container.listen(printerConfigProvider, this, [](const auto&) {});
    refresh();
}

// Sources without a value yet leave their fields at the defaults. Each provider's answer is kept
// in a local while the pointer from valueOrNull is in use.
EodPageSources EodPageHolder::read() {
    EodPageSources s;
    s.viewedDate = m_container.read(viewedReportDateProvider).state();
    s.eod = m_container.read(eodProvider).state();
    const auto frozen = m_container.read(frozenTodayReportProvider);
    if (const auto* report = frozen.valueOrNull())
        s.frozen = *report;
    const auto live = m_container.read(todayReportProvider);
    if (const auto* report = live.valueOrNull())
        s.live = *report;
    // A reload that still has a report is not loading for the page, which goes on showing that
    // report.
    s.liveLoading = live.isLoading() && !live.hasValue();
    s.liveFailed = live.hasError();
    const auto drawers = m_container.read(openDrawersTodayProvider);
    if (const auto* all = drawers.valueOrNull())
        s.openDrawers = *all;
    const auto heard = m_container.read(openDrawerLastHeardProvider);
    if (const auto* times = heard.valueOrNull())
        s.lastHeard = *times;
    const auto balance = m_container.read(eodDrawerBalanceProvider);
    if (const auto* iqd = balance.valueOrNull())
        s.balance = *iqd;
    s.refusal = m_container.read(closeDayRefusalProvider);
    const auto profile = currentOrNone(m_container.read(currentProfileProvider));
    s.owner = profile && profile->role == roles::owner;
    if (const auto shift = currentOrNone(m_container.read(openShiftProvider)))
        s.openShiftId = shift->id;
    const auto seals = m_container.read(sealsTodayHereProvider);
    // Taken as true until known, so the note that this device cannot seal does not appear during
    // loading.
    s.sealsHere = !seals.valueOrNull() || *seals.valueOrNull();
    const auto past = m_container.read(pastDaysProvider);
    if (const auto* plan = past.valueOrNull())
        s.pastDays = *plan;
    const auto latest = m_container.read(latestSealedDayProvider);
    if (const auto* date = latest.valueOrNull())
        s.latestSealed = *date;
    const auto traded = m_container.read(drawerTradedSinceProvider);
    // Taken as false until known, so the count fields stay in place meanwhile.
    s.tradedSince = traded.valueOrNull() && *traded.valueOrNull();
    // The clock has no listener; the time moves on with the next refresh.
    s.now = m_container.read(clockProvider)->now();
    return s;
}

void EodPageHolder::refresh() {
    setState(eod_page_view::of(read(), m_input));
}

void EodPageHolder::setStep(int step) {
    m_input.step = std::clamp(step, 1, 3);
    refresh();
}

// The same text again must not renew balanceAtCount, or the warning about a moved balance would
// vanish without a new count.
void EodPageHolder::setCounted(const QString& text) {
    if (text == m_input.counted)
        return;
    m_input.counted = text;
    // The balance the person counted against, to warn when it moves.
    const EodPageSources s = read();
    // The same order of choice as for the balance in the facts, so the two can be compared. With
    // neither source it stays none, and no warning is given. It must be stored before the refresh
    // that reads it.
    m_input.balanceAtCount =
        s.balance ? s.balance : (s.live ? std::optional(s.live->expectedCashIqd) : std::nullopt);
    refresh();
}

void EodPageHolder::setCarry(const QString& text) {
    m_input.carry = text;
    refresh();
}

void EodPageHolder::setReason(const QString& text) {
    m_input.reason = text;
    refresh();
}

void EodPageHolder::setForceTicked(bool ticked) {
    m_input.forceTicked = ticked;
    refresh();
}

void EodPageHolder::setForceReason(const QString& text) {
    m_input.forceReason = text;
    refresh();
}

// Seals once `settled` has finished with true; on false nothing happens. The inner coroutine gets
// everything as parameters, which are kept in its frame, since the lambda object itself is gone
// when this method returns.
void EodPageHolder::sealWhenSettled(QCoro::Task<bool> settled) {
    auto run = [](QPointer<EodPageHolder> holder, QCoro::Task<bool> settled) -> QCoro::Task<> {
        const bool goOn = co_await std::move(settled);
        // The holder can be destroyed during the wait, so it is checked before the call.
        if (!goOn || !holder)
            co_return;
        auto sealing = holder->seal();
        co_await std::move(sealing);
    };
    runUnawaited(run(this, std::move(settled)));
}

QCoro::Task<> EodPageHolder::seal() {
    // One snapshot serves the check and the request, so the amounts sent are those that were
    // checked.
    const EodPageSources sources = read();
    const EodPageView view = eod_page_view::of(sources, m_input);
    // The view is computed anew, because the state may have changed since the button was drawn. A
    // second call during a running close stops here, as busy turns closeEnabled off.
    if (view.mode != EodPageView::Mode::body || !view.closeShown || !view.closeEnabled)
        co_return;
    // After the waits below only this local is used and no member, so the coroutine can finish
    // even when the page has gone.
    ProviderContainer* container = &m_container;
    Eod& eod = container->read(eodProvider);
    auto closing = eod.close(eod_page_view::requestOf(sources, m_input));
    const std::optional<ZReport> report = co_await std::move(closing);
    // The reason is already in the Eod state, from which the page shows it.
    if (!report)
        co_return;
    // The Z once, at the seal; the closed view keeps its print button.
    const auto config = container->read(printerConfigProvider);
    // A configuration that has not loaded counts as no printer, and the seal stands without a
    // print.
    const bool printerSet = config.valueOrNull() && config.valueOrNull()->isConfigured();
    if (printerSet && container->read(canProvider(Permission::printZ))) {
        // Printing never throws; how it went shows through the printing state.
        auto printing = container->read(printingProvider).zReport(*report);
        co_await std::move(printing);
    }
}

void EodPageHolder::done() {
    // Cleared before the reset, because the change of the Eod state brings a refresh that reads
    // the input; the other way round it could still show the old count and step.
    m_input = EodPageInput{};
    m_container.read(eodProvider).reset();
}

}  // namespace velora
