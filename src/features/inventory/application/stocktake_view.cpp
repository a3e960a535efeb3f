/*
 * Builds the state of the stocktake screen and carries its actions to the repository. The free
 * functions turn a snapshot of provider values plus the user's input into a finished view, without
 * touching either. The holder gathers that snapshot, keeps the input, and publishes through
 * refresh(), the one place that sets the state. Writes run as unawaited coroutines that alter the
 * input when they end and refresh again. A written line is read back alone and put into the shown
 * list, so that a single row can be remade; when that does not fit, the list is invalidated and
 * the view is built anew.
 */
#include "features/inventory/application/stocktake_view.h"

#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "data/catalogue/catalogue_providers.h"
#include "data/inventory/inventory_scan_providers.h"
#include "data/inventory/stocktake_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/checked_amount.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "domain/inventory/stocktake_failure.h"
#include "domain/sale/batch_number.h"
#include "domain/staff/permission.h"
#include "kit/text/figure_text.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

namespace velora {

namespace stocktake_view {

namespace {

const QString kStocktakeWhole = QStringLiteral("كل المخزن");
const QString kStocktakeDash = QStringLiteral("—");

constexpr std::int64_t kStocktakeMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kStocktakeMin = std::numeric_limits<std::int64_t>::min();

// The figures are summed exactly and held at the bounds of 64 bits only at
// the end, so that they do not hang on the order of the lines.
__extension__ typedef __int128 StocktakeWide;

// Cutting off at each step instead would give other results: max + 5 − 10 summed exactly ends at
// max − 5, but held after the first step it would end at max − 10.
std::int64_t stocktakeHeld(StocktakeWide sum) {
    if (sum > kStocktakeMax)
        return kStocktakeMax;
    if (sum < kStocktakeMin)
        return kStocktakeMin;
    return static_cast<std::int64_t>(sum);
}

// A true sum that happens to equal a bound looks the same as one that was cut off there, so both
// are treated as cut off.
bool stocktakeAtBound(std::int64_t value) {
    return value == kStocktakeMax || value == kStocktakeMin;
}

// With 3 of 8 lines counted this gives 0.375. A list without lines gives 0.0 instead of a division
// by zero.
double stocktakeProgress(std::int64_t counted, std::int64_t lines) {
    return lines > 0
               ? std::clamp(static_cast<double>(counted) / static_cast<double>(lines), 0.0, 1.0)
               : 0.0;
}

// counted − expected of a counted line, held at the bounds.
std::int64_t stocktakeDelta(const StocktakeLine& line) {
    // An uncounted line gives 0, the same as a line that matches, so a caller that must tell them
    // apart has to look at countedPieces itself.
    if (!line.countedPieces)
        return 0;
    // When the difference does not fit, the side it overflows to follows from the order of the
    // operands: −2 counted against an expected max lies below the lowest value, so it is held at
    // the minimum.
    return checked::sub(*line.countedPieces, line.expectedPieces)
        .value_or(*line.countedPieces < line.expectedPieces ? kStocktakeMin : kStocktakeMax);
}

// (counted − expected) × cost, held at the bounds.
std::int64_t stocktakeValue(const StocktakeLine& line) {
    const std::int64_t delta = stocktakeDelta(line);
    std::int64_t value = 0;
    // A product that overflows has no zero factor, so its sign is negative exactly when one factor
    // is negative. A delta of −2^62 at a cost of 4 is held at the minimum, and with both factors
    // negative it is held at the maximum.
    if (__builtin_mul_overflow(delta, line.unitCostIqd, &value))
        return (delta < 0) != (line.unitCostIqd < 0) ? kStocktakeMin : kStocktakeMax;
    return value;
}

bool stocktakeKeeps(StocktakeFilter filter, const StocktakeLine& line) {
    switch (filter) {
        case StocktakeFilter::all:
            return true;
        case StocktakeFilter::pending:
            return !line.countedPieces;
        case StocktakeFilter::done:
            return line.countedPieces.has_value();
        case StocktakeFilter::varying:
            return line.hasVariance();
    }
    // Reached for a value outside the four enumerators, which then hides nothing.
    return true;
}

StocktakeRowView stocktakeRow(const StocktakeLine& line, bool hasContext) {
    // Fills what follows from the line itself. The fields first and shaded depend on the place
    // among the shown rows, so the callers, of() and withLine(), must set them afterwards.
    StocktakeRowView r;
    r.line = line;
    r.batchId = line.batchId;
    r.productName = line.productName;
    r.form = line.dosageForm;
    r.batchLine =
        QStringLiteral("دفعة ") + isolate(displayBatchNumber(line.batchNumber, line.receivedAt));
    if (line.expiryDate)
        r.batchLine += QStringLiteral(" · ") + isolate(month(*line.expiryDate));
    // Without a pack the pieces are shown as a bare number. Iqd::format serves as a number
    // formatter here, and also for the line counts further down; no money is meant.
    r.expected =
        line.pack ? line.pack->formatStock(line.expectedPieces) : Iqd::format(line.expectedPieces);
    const auto box = line.countedInBox();
    r.boxText = box ? QString::number(*box) : QString();
    r.unitLabel = line.pack ? line.pack->nameOf(PackLevel::strip) : QString();
    r.counted = line.countedPieces.has_value();
    // The dash stands for "not counted", while a counted line without a difference gets the
    // wording for a match from variance(). The two cases must stay apart, as the delta is 0 in
    // both.
    if (r.counted)
        r.difference = variance(stocktakeDelta(line), line.pack, std::nullopt, true);
    else
        r.difference = {kStocktakeDash, Tone::muted};
    // A zero value gets the dash here, because variance() would call it a match. A line that is 3
    // pieces short at a cost of 0 therefore shows its −3 as the difference and a dash as the
    // value.
    const std::int64_t value = stocktakeValue(line);
    if (r.counted && value != 0)
        r.value = variance(std::nullopt, std::nullopt, value, false);
    else
        r.value = {kStocktakeDash, Tone::muted};
    r.countable = hasContext;
    r.clearable = hasContext && r.counted;
    return r;
}

}  // namespace

StocktakeTally tallyOf(const QList<StocktakeLine>& lines) {
    // Takes the whole list, whatever filter is chosen. Say three lines: 8 counted of 10 at a cost
    // of 250, 5 counted of 5, and one uncounted. If the first alone varies, the result is 3 lines,
    // 2 counted, 1 varying, net −2 pieces and −500 in value, with progress 2/3.
    StocktakeTally t;
    t.lines = lines.size();
    StocktakeWide pieces = 0;
    StocktakeWide iqd = 0;
    for (const StocktakeLine& line : lines) {
        if (line.countedPieces)
            ++t.counted;
        if (line.hasVariance()) {
            ++t.varying;
            pieces += stocktakeDelta(line);
            iqd += stocktakeValue(line);
        }
    }
    t.netPieces = stocktakeHeld(pieces);
    t.netIqd = stocktakeHeld(iqd);
    t.progress = stocktakeProgress(t.counted, t.lines);
    return t;
}

QString signedFigure(std::int64_t value) {
    return figureText(value, {.plus = true});
}

StocktakeVariance variance(std::optional<std::int64_t> pieces,
                           const std::optional<PackConfig>& pack, std::optional<std::int64_t> iqd,
                           bool coloured) {
    // Pieces win over the amount when both are given, and with neither the value is 0 and reads as
    // a match. The match keeps its ok tone even when coloured is false; that flag decides the tone
    // of non-zero figures.
    const std::int64_t value = pieces ? *pieces : iqd.value_or(0);
    if (value == 0)
        return {QStringLiteral("مطابق"), Tone::ok};
    StocktakeVariance v;
    // The pack can word a difference in pieces but not an amount, so an amount gets the plain
    // signed figure even if a pack is passed.
    if (pieces && pack)
        v.text = pack->formatDelta(value);
    else
        v.text = signedFigure(value);
    v.tone = !coloured ? Tone::plain : value < 0 ? Tone::danger : Tone::ok;
    return v;
}

QString month(const QDateTime& date) {
    // March 2025 becomes "03/2025": the month is padded to two digits and the day is dropped.
    const QDate day = date.date();
    return QStringLiteral("%1/%2").arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.year());
}

QString businessDate(const QString& stored) {
    // Turns "2025-03-09" into "9/3/2025": the parts are reversed, and going through a number drops
    // the leading zeros. A part that is not a number is kept as it stands, and text without
    // exactly three parts is returned unchanged.
    const QStringList parts = stored.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return stored;
    QStringList shown;
    for (auto it = parts.crbegin(); it != parts.crend(); ++it) {
        bool ok = false;
        const qlonglong n = it->toLongLong(&ok);
        shown.append(ok ? QString::number(n) : *it);
    }
    return shown.join(QLatin1Char('/'));
}

QString scopeLabel(const std::optional<QString>& scope,
                   const std::optional<QList<StocktakeCategoryChoice>>& categories) {
    // The label for the whole store also serves as the fallback while the categories are not
    // loaded, and below when the scope's id is not among them.
    if (!scope || !categories)
        return kStocktakeWhole;
    for (const StocktakeCategoryChoice& c : *categories) {
        if (c.id == *scope)
            return c.name;
    }
    return kStocktakeWhole;
}

std::optional<std::int64_t> piecesFor(const StocktakeLine& line, std::int64_t typed) {
    // With a pack the typed number counts strips, without one it counts pieces. At 10 pieces a
    // strip and 37 expected, typing 3 gives 30 + 7 = 37, a match, and typing 2 gives 27, a
    // difference of −10. No value comes back when the result does not fit 64 bits.
    if (!line.pack)
        return typed;
    std::int64_t strips = 0;
    if (__builtin_mul_overflow(typed, line.pack->piecesPerStrip(), &strips))
        return std::nullopt;
    // The loose pieces of the expected quantity are taken as present.
    std::int64_t loose = 0;
    // An expected quantity of zero or less has no loose pieces to add, and a negative remainder
    // would lower the count. The second test keeps the remainder from dividing by zero.
    if (line.expectedPieces > 0 && line.pack->piecesPerStrip() > 0)
        loose = line.expectedPieces % line.pack->piecesPerStrip();
    return checked::add(strips, loose);
}

StocktakeCommit commitOf(const StocktakeLine& line, const QString& text,
                         std::optional<std::int64_t> lastSent) {
    // Decides what leaving a count box does: send a count, mark the text as invalid, or let it be.
    // The digits are made western first, so that the parsing and the check of digits below see one
    // form.
    const QString typed = westernDigits(text.trimmed());
    if (typed.isEmpty())
        return {};
    const auto number = tryParseDigits(typed);
    // A failed parse has two meanings. Twenty nines are a real number too large to keep and must
    // be shown as invalid, whereas text with other characters in it is dropped without a mark.
    if (!number) {
        // Digits alone that do not fit 64 bits are a count that cannot be kept.
        const bool digits = std::all_of(typed.cbegin(), typed.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        return {digits ? StocktakeCommit::Kind::invalid : StocktakeCommit::Kind::nothing, 0};
    }
    if (*number < 0)
        return {};
    const auto pieces = piecesFor(line, *number);
    if (!pieces)
        return {StocktakeCommit::Kind::invalid, 0};
    // The comparison is in pieces, after the loose pieces are added, so typing the strips already
    // recorded sends nothing. The check against lastSent stops the same count from going out twice
    // while the line does not yet show the first write.
    if ((line.countedPieces && *pieces == *line.countedPieces) ||
        (lastSent && *pieces == *lastSent))
        return {};
    return {StocktakeCommit::Kind::send, *pieces};
}

std::optional<QString> landingOf(const QList<StocktakeLine>& lines,
                                 const std::optional<QString>& batchCode) {
    // Picks the row that a scan jumps to: the line with the scanned batch number, else the first
    // uncounted line, else the first line. A code that matches no line falls through to the later
    // choices, so an empty list is the one case without a target.
    if (lines.isEmpty())
        return std::nullopt;
    if (batchCode) {
        for (const StocktakeLine& line : lines) {
            if (line.batchNumber == *batchCode)
                return line.batchId;
        }
    }
    for (const StocktakeLine& line : lines) {
        if (!line.countedPieces)
            return line.batchId;
    }
    return lines.front().batchId;
}

StocktakePostView postOf(const QString& docNo, const StocktakeTally& tally) {
    StocktakePostView p;
    p.title = QStringLiteral("ترحيل الجرد");
    p.subtitle = docNo + QStringLiteral(" · ") + Iqd::format(tally.varying) +
                 QStringLiteral(" سطراً فيه فرق");
    p.counted = Iqd::format(tally.counted) + QStringLiteral(" من ") + Iqd::format(tally.lines);
    p.varying = Iqd::format(tally.varying);
    p.netPieces = signedFigure(tally.netPieces);
    p.netValue = figureText(tally.netIqd, {.plus = true, .currency = true});
    p.valueTone = tally.netIqd < 0 ? Tone::danger : tally.netIqd > 0 ? Tone::ok : Tone::plain;
    // With 40 of 42 lines counted the note speaks of 2 items, telling the user that their
    // quantities stay as they are. With nothing left uncounted the note stays empty.
    const std::int64_t uncounted = tally.lines - tally.counted;
    if (uncounted >= 1) {
        p.uncountedNote =
            QString::number(uncounted) + QStringLiteral(
                                             " مادة لم تُعدّ. المواد غير المعدودة تبقى بكميتها "
                                             "الحالية ولا تُنشأ لها تسوية.");
    }
    return p;
}

StocktakeStartView startOf(const QList<StocktakeCategoryChoice>& categories, bool whole,
                           const std::optional<QString>& picked) {
    StocktakeStartView s;
    s.whole = whole;
    s.categoryShown = !whole;
    s.chips = categories;
    s.picked = picked;
    if (!whole && categories.isEmpty())
        s.emptyText = QStringLiteral("لا توجد تصنيفات.");
    // Starting on the whole store needs no category; otherwise one must have been picked first.
    // The note above appears when there is no category to pick from.
    s.startEnabled = whole || picked.has_value();
    return s;
}

QString postedMessage(int movements) {
    // A post without movements is a normal outcome, reached when nothing differed, and gets its
    // own wording instead of a count of 0.
    if (movements > 0) {
        return QStringLiteral("رُحّل الجرد — سُجّلت ") + QString::number(movements) +
               QStringLiteral(" تسوية مخزون");
    }
    return QStringLiteral("رُحّل الجرد — لا فروقات، لم تُسجَّل أي تسوية");
}

namespace {

// What the view takes from the sources and input beside the lines; true
// when a count is open (the lines' part is to be filled).
bool stocktakeFrame(const StocktakeSources& s, const StocktakeInput& input, StocktakeView& v) {
    // These fields are set before the early returns below, so a message or a busy mark also shows
    // while the open count is loading and when there is none.
    v.message = input.message;
    v.busy = input.busy;
    v.categories = s.categories.value_or(QList<StocktakeCategoryChoice>{});
    v.startEnabled = s.hasContext && s.mayCount && !input.busy;
    if (!s.openLoaded)
        return false;
    if (!s.open) {
        v.stage = StocktakeView::Stage::noCount;
        v.newCountShown = true;
        for (const StocktakeSession& session : s.sessions) {
            StocktakePastRowView row;
            row.id = session.id;
            row.docNo = session.docNo;
            row.date = businessDate(session.businessDate);
            row.scope = kStocktakeWhole;
            row.lines = Iqd::format(session.lineCount) + QStringLiteral(" سطراً · ") +
                        Iqd::format(session.varianceLines) + QStringLiteral(" بفروقات");
            row.value = variance(std::nullopt, std::nullopt, session.netVarianceIqd, true);
            // A name of blanks alone is treated like a missing one and shows the dash.
            row.starter = session.starterName && !session.starterName->trimmed().isEmpty()
                              ? *session.starterName
                              : kStocktakeDash;
            v.past.append(row);
        }
        return false;
    }

    // The search, filter, dock, focus and post dialog are passed on with an open count alone; in
    // the other stages the view keeps its defaults for them.
    v.stage = StocktakeView::Stage::counting;
    v.countId = s.open->id;
    v.docNo = s.open->docNo;
    v.search = input.search;
    v.filter = input.filter;
    v.dock = input.dock;
    v.dockGrowsIn = input.dockGrowsIn;
    v.focus = input.focus;
    v.postConfirm = input.postConfirm;
    return true;
}

// The figures, chips, footer and bubble of `v.tally`.
void stocktakeSummary(const StocktakeSources& s, const StocktakeInput& input, StocktakeView& v) {
    // Reads v.tally, which must be set before the call. Both of() and withLine() end here, so a
    // view with one patched row gets its figures by the same path as one built anew.
    const StocktakeTally& t = v.tally;
    const auto warnIf = [](bool warn) { return warn ? Tone::warn : Tone::plain; };
    v.figures = {
        {QStringLiteral("نطاق الجرد"), scopeLabel(input.scope, s.categories), QString(),
         Tone::plain},
        {QStringLiteral("معدود"),
         Iqd::format(t.counted) + QStringLiteral(" / ") + Iqd::format(t.lines), QString(),
         Tone::plain},
        {QStringLiteral("أسطر بفروقات"), Iqd::format(t.varying), QString(), warnIf(t.varying != 0)},
        {QStringLiteral("أثر الفروقات"), signedFigure(t.netIqd), QStringLiteral("د.ع"),
         warnIf(t.netIqd != 0)}};

    // The numbers on the chips come from the tally and not from the visible rows, so they hold
    // still when the filter changes. With 42 lines and 40 counted the pending chip shows 2 under
    // each filter.
    const struct {
        StocktakeFilter filter;
        const char* label;
        std::int64_t count;
    } chips[] = {{StocktakeFilter::all, "الكل", t.lines},
                 {StocktakeFilter::pending, "لم تُعدّ", t.lines - t.counted},
                 {StocktakeFilter::done, "معدودة", t.counted},
                 {StocktakeFilter::varying, "فيها فرق", t.varying}};
    for (const auto& c : chips) {
        v.chips.append({c.filter, QString::fromUtf8(c.label), c.count, c.filter == input.filter});
    }

    v.footer.countedLine = QStringLiteral("عُدّ ") + Iqd::format(t.counted) + QStringLiteral(" من ") +
                           Iqd::format(t.lines) + QStringLiteral(" مادة");
    v.footer.netLine = signedFigure(t.netPieces) + QStringLiteral(" وحدة · ") +
                       figureText(t.netIqd, {.plus = true, .currency = true});
    v.footer.progress = t.progress;
    // requestPost() relies on this flag as its own guard, so a condition dropped here is dropped
    // there too.
    v.footer.postEnabled = s.hasContext && s.mayCount && t.counted >= 1 && !input.busy;
    v.bubble = {QString::number(t.counted), QString::number(t.lines), t.progress};
}

// `t` with the line `before` become `after`; none when a sum stands at its
// bound (what it was summed from is not known then).
std::optional<StocktakeTally> stocktakeRetally(const StocktakeTally& t, const StocktakeLine& before,
                                               const StocktakeLine& after) {
    if (stocktakeAtBound(t.netPieces) || stocktakeAtBound(t.netIqd))
        return std::nullopt;
    StocktakeTally n = t;
    StocktakeWide pieces = t.netPieces;
    StocktakeWide iqd = t.netIqd;
    // Takes the old line out and puts the new one in. With a net of −2, where the old line gave −2
    // and the new one gives +1, the sum goes −2 + 2 + 1 = 1. The number of lines stays, since both
    // are the same batch.
    const auto take = [&](const StocktakeLine& line, int sign) {
        if (line.countedPieces)
            n.counted += sign;
        if (line.hasVariance()) {
            n.varying += sign;
            // The cast comes before the sign is applied: a delta held at the 64-bit minimum has no
            // 64-bit negation.
            pieces += sign * static_cast<StocktakeWide>(stocktakeDelta(line));
            iqd += sign * static_cast<StocktakeWide>(stocktakeValue(line));
        }
    };
    take(before, -1);
    take(after, 1);
    n.netPieces = stocktakeHeld(pieces);
    n.netIqd = stocktakeHeld(iqd);
    n.progress = stocktakeProgress(n.counted, n.lines);
    return n;
}

}  // namespace

StocktakeView of(const StocktakeSources& s, const StocktakeInput& input,
                 const StocktakeRows* previous) {
    StocktakeView v;
    if (!stocktakeFrame(s, input, v))
        return v;
    // Lines without a value mean that they are still loading. A failed load arrives as an empty
    // list from read(), so it ends the loading state.
    v.linesLoading = !s.lines.has_value();
    const QList<StocktakeLine> lines = s.lines.value_or(QList<StocktakeLine>{});
    v.tally = tallyOf(lines);

    v.rows.reserve(lines.size());
    for (const StocktakeLine& line : lines) {
        if (!stocktakeKeeps(input.filter, line))
            continue;
        // The place counts the rows kept so far, not the lines, so shading alternates correctly
        // under a filter.
        const qsizetype at = v.rows.size();
        // A row is reused if the same line stood at the same place. When a row drops out, the ones
        // after it move up and are made anew. The countable flag is compared as well because it
        // comes from the posting context, which the line does not hold.
        const bool same = previous && at < previous->size() &&
                          (*previous)[at].countable == s.hasContext &&
                          (*previous)[at].batchId == line.batchId && (*previous)[at].line == line;
        // The row made before stands at the same place, shaded the same.
        if (same) {
            v.rows.appendFrom(*previous, at);
            continue;
        }
        StocktakeRowView row = stocktakeRow(line, s.hasContext);
        row.first = v.rows.isEmpty();
        row.shaded = v.rows.size() % 2 == 1;
        v.rows.append(std::move(row));
    }
    // While lines load there is no note, as an empty table then says nothing about the stock.
    // Afterwards the first note is for a list without lines, the second for a filter that left
    // none of them.
    if (v.rows.isEmpty() && !v.linesLoading) {
        v.empty = lines.isEmpty()
                      ? StocktakeEmptyNote{QStringLiteral("لا دفعات في هذا النطاق"),
                                           QStringLiteral("لا يوجد رصيد لعدّه")}
                      : StocktakeEmptyNote{QStringLiteral("لا أسطر مطابقة"),
                                           QStringLiteral("جرّب تعديل البحث أو اختر «الكل»")};
    }
    stocktakeSummary(s, input, v);
    return v;
}

std::optional<StocktakeView> withLine(const StocktakeView& shown, const StocktakeSources& s,
                                      const StocktakeInput& input, qsizetype index,
                                      const StocktakeLine& before) {
    // Returns none whenever changing one row might not equal a full rebuild, and refresh() then
    // falls back to of(). Another count, another filter or a list still loading would mean that
    // the shown rows belong to something else.
    if (shown.stage != StocktakeView::Stage::counting || shown.linesLoading || !s.open ||
        s.open->id != shown.countId || !s.lines || input.filter != shown.filter)
        return std::nullopt;
    const QList<StocktakeLine>& lines = *s.lines;
    if (index < 0 || index >= lines.size() || shown.tally.lines != lines.size())
        return std::nullopt;
    // Rows made for the other side of the gate act otherwise: all made anew.
    if (!shown.rows.isEmpty() && shown.rows.front().countable != s.hasContext)
        return std::nullopt;
    const StocktakeLine& after = lines[index];
    // A line that enters or leaves the filter moves the rows below it and their shading. Under the
    // pending filter, for example, a first count makes the row vanish, which calls for a rebuild.
    const bool kept = stocktakeKeeps(input.filter, after);
    if (after.batchId != before.batchId || kept != stocktakeKeeps(input.filter, before))
        return std::nullopt;
    const std::optional<StocktakeTally> tally = stocktakeRetally(shown.tally, before, after);
    if (!tally)
        return std::nullopt;

    StocktakeView v;
    if (!stocktakeFrame(s, input, v))
        return std::nullopt;
    v.tally = *tally;
    // As many rows and lines as before: the empty note stands.
    v.empty = shown.empty;
    v.rows = shown.rows;
    if (kept) {
        qsizetype at = index;
        if (input.filter != StocktakeFilter::all)
            at = std::count_if(lines.cbegin(), lines.cbegin() + index, [&](const StocktakeLine& l) {
                return stocktakeKeeps(input.filter, l);
            });
        if (at >= v.rows.size() || v.rows[at].batchId != after.batchId)
            return std::nullopt;
        StocktakeRowView row = stocktakeRow(after, s.hasContext);
        // The row keeps its place, so its position marks carry over from the row it replaces.
        row.first = v.rows[at].first;
        row.shaded = v.rows[at].shaded;
        v.rows.replace(at, std::move(row));
    }
    stocktakeSummary(s, input, v);
    return v;
}

}  // namespace stocktake_view

namespace {

const QString kStocktakeGenericFailure = QStringLiteral("تعذّر الحفظ — أعد المحاولة");

// Gives the posting context if the gate holds one, and none otherwise. It is returned by value
// because the gate it was found in is a local.
std::optional<PostingContext> stocktakeContext(ProviderContainer& container) {
    const PostingGate gate = container.read(postingGateProvider);
    if (const auto* context = std::get_if<PostingContext>(&gate))
        return *context;
    return std::nullopt;
}

}  // namespace

StocktakeViewHolder::StocktakeViewHolder(ProviderContainer& container, QObject* parent)
    : StateHolder<StocktakeView>(StocktakeView{}, parent), m_container(container) {
    // The lines and the earlier counts are not listened to here, as which of them matter depends
    // on the open count and the search. followLines() and followSessions() take care of them on
    // each refresh.
    auto redraw = [this](const auto&) { refresh(); };
    container.listen(openStocktakeProvider, this, redraw);
    container.listen(postingGateProvider, this, redraw);
    container.listen(canProvider(Permission::countStock), this, redraw);
    container.listen(categoriesProvider, this, redraw);
    // New events only: the last one is never replayed.
    container.listen(inventoryScanProvider, this, [this](InventoryScan& scans) {
        if (const auto event = scans.state())
            scanned(*event);
    });
    refresh();
}

StocktakeSources StocktakeViewHolder::read() {
    StocktakeSources s;
    // A failure without a value counts as loaded, with no open count, so the view does not wait
    // for a result that may not come.
    const auto open = m_container.read(openStocktakeProvider);
    if (const auto* value = open.valueOrNull()) {
        s.openLoaded = true;
        s.open = *value;
    } else if (open.hasError()) {
        s.openLoaded = true;
    }
    if (!s.open) {
        // While they reload, the earlier counts last read.
        const auto sessions = m_container.read(stocktakeSessionsProvider);
        if (const auto* list = sessions.valueOrNull())
            m_sessionsLast = *list;
        s.sessions = m_sessionsLast;
    }
    const PostingGate gate = m_container.read(postingGateProvider);
    s.hasContext = std::holds_alternative<PostingContext>(gate);
    s.mayCount = m_container.read(canProvider(Permission::countStock));
    const auto categories = m_container.read(categoriesProvider);
    if (const auto* list = categories.valueOrNull()) {
        QList<StocktakeCategoryChoice> choices;
        for (const CategorySummary& c : *list)
            choices.append({c.id, c.name});
        s.categories = choices;
    }
    if (s.open) {
        // The key must be built in the same way as in followLines() and by the writers, with the
        // search trimmed. Otherwise a list would be read that nobody listens to.
        const StocktakeLinesKey key{m_input.scope, s.open->id, m_input.search.trimmed()};
        const auto lines = m_container.read(stocktakeLinesProvider(key));
        if (const auto* list = lines.valueOrNull())
            s.lines = shownLines(*list);
        else if (lines.hasError())
            s.lines = QList<StocktakeLine>{};
    }
    return s;
}

QList<StocktakeLine> StocktakeViewHolder::shownLines(const QList<StocktakeLine>& loaded) {
    // A new load holds every write made before it.
    if (!m_linesLoaded || !m_linesLoaded->isSharedWith(loaded)) {
        m_linesLoaded = loaded;
        m_linesShown = loaded;
        ++m_linesVersion;
    }
    return m_linesShown;
}

bool StocktakeViewHolder::putLine(const StocktakeLinesKey& key, const QString& batchId,
                                  std::int64_t serial, const std::optional<StocktakeLine>& line) {
    // True means the shown list already accounts for the write; false asks the caller to have the
    // list read again. The key is checked first because the user may have changed the search or
    // scope while the write was under way.
    if (!m_linesListened || key.countId != m_linesKeyCount || key.categoryId != m_linesKeyScope ||
        key.query != m_linesKeyQuery || !m_linesLoaded)
        return false;
    // The loaded list must still be the one shown (not reloading meanwhile).
    const auto current = m_container.read(stocktakeLinesProvider(key));
    const auto* list = current.valueOrNull();
    if (!list || current.isLoading() || !m_linesLoaded->isSharedWith(*list))
        return false;
    if (line && line->batchId != batchId)
        return false;
    // A later write of the batch has been put in place already.
    if (m_linePlaced.value(batchId, 0) > serial)
        return true;
    const auto at = std::find_if(m_linesShown.cbegin(), m_linesShown.cend(),
                                 [&](const StocktakeLine& l) { return l.batchId == batchId; });
    if (at == m_linesShown.cend())
        return !line;  // a line the list lacks takes its place in a fresh read
    const qsizetype index = at - m_linesShown.cbegin();
    // The state shows the list as it stands: the next refresh takes it
    // with this one line changed.
    if (line && !m_patch && m_stateLines == m_linesVersion)
        m_patch = LinePatch{index, *at, m_linesVersion + 1};
    else
        m_patch.reset();
    // Writing to m_linesShown detaches it from m_linesLoaded, which must stay untouched for
    // shownLines() to recognise the load. The iterator found above is not valid after this, hence
    // the index. An empty line means the batch no longer belongs to this list and is removed.
    if (line)
        m_linesShown[index] = *line;
    else
        m_linesShown.removeAt(index);
    ++m_linesVersion;
    m_linesPatched = true;
    m_linePlaced.insert(batchId, serial);
    return true;
}

void StocktakeViewHolder::followLines() {
    // Moves the subscription to the list that the open count, scope and trimmed search now call
    // for. It must run before read() in refresh(), so that the list being read is already
    // followed. With an unchanged key it returns at once and keeps what was loaded.
    const auto open = m_container.read(openStocktakeProvider);
    const auto* value = open.valueOrNull();
    const std::optional<QString> countId =
        value && value->has_value() ? std::optional<QString>((*value)->id) : std::nullopt;
    const QString query = m_input.search.trimmed();
    if (m_linesListened && countId == m_linesKeyCount && m_input.scope == m_linesKeyScope &&
        query == m_linesKeyQuery)
        return;
    // The list left behind holds lines put in place that its load lacks: a
    // return to it reads it again.
    if (m_linesListened && m_linesPatched && m_linesKeyCount) {
        // The subscription is let go before the list is invalidated, so that this holder is no
        // longer following the list it is leaving.
        m_lines = {};
        m_container.invalidate(
            stocktakeLinesProvider({m_linesKeyScope, *m_linesKeyCount, m_linesKeyQuery}));
    }
    // With m_linesLoaded cleared, shownLines() takes the next list as new even if it was loaded
    // earlier. The raised version also makes a waiting patch for the former list unusable.
    m_linesLoaded.reset();
    m_linesShown.clear();
    ++m_linesVersion;
    m_linesPatched = false;
    m_linesListened = true;
    m_linesKeyCount = countId;
    m_linesKeyScope = m_input.scope;
    m_linesKeyQuery = query;
    m_lines = {};
    if (countId) {
        m_lines = m_container.listen(stocktakeLinesProvider({m_input.scope, *countId, query}),
                                     [this](const auto&) {
                                         refresh();
                                         // A scan may have changed the search and still be waiting
                                         // for this list. The refresh comes first, since land()
                                         // looks at the stage of the published state.
                                         if (m_pendingScan)
                                             land();
                                     });
    }
}

void StocktakeViewHolder::followSessions(bool countOpen) {
    // The earlier counts show only without an open count; while one is open
    // they are not watched, so that its writes do not read them again.
    if (countOpen) {
        m_sessions = {};
        return;
    }
    // refresh() comes through here each time, so a live subscription is kept and not stacked with
    // another.
    if (!m_sessions.active())
        m_sessions =
            m_container.listen(stocktakeSessionsProvider, [this](const auto&) { refresh(); });
}

void StocktakeViewHolder::refresh() {
    // Without a value, as during a first load or after a failure, m_lastOpenId is left alone. A
    // passing failure is thus not mistaken for the count having ended.
    const auto open = m_container.read(openStocktakeProvider);
    const auto* value = open.valueOrNull();
    const std::optional<QString> openId =
        value && value->has_value() ? std::optional<QString>((*value)->id) : std::nullopt;
    if (value && !openId && m_lastOpenId) {
        // The count went (posted here or elsewhere): the dock stands open again.
        m_input.dock = StocktakeDock::open;
        m_input.dockGrowsIn = false;
        m_input.focus.reset();
        m_input.postConfirm.reset();
    }
    if (value)
        m_lastOpenId = openId;
    if (value && !openId) {
        m_input.dock = StocktakeDock::open;
        m_input.dockGrowsIn = false;
    }
    followLines();
    followSessions(value && openId);
    // The sources are read before the patch is judged: a fresh load raises m_linesVersion inside
    // shownLines() and thereby rules the patch out.
    const StocktakeSources sources = read();
    // One line put in place since the state was made: that row alone.
    std::optional<StocktakeView> next;
    // The patch must be the single step between state and list. With the state made at version 4,
    // a patch marked 5 fits a list at version 5, but not one that has gone on to 6.
    if (m_patch && m_patch->version == m_linesVersion && m_stateLines + 1 == m_linesVersion)
        next = stocktake_view::withLine(state(), sources, m_input, m_patch->index, m_patch->before);
    // Cleared whether it was used or not, as it describes a change from the state that is about to
    // be replaced.
    m_patch.reset();
    m_stateLines = m_linesVersion;
    setState(next ? std::move(*next) : stocktake_view::of(sources, m_input, &state().rows));
}

void StocktakeViewHolder::setSearch(const QString& text) {
    if (text == m_input.search)
        return;
    // The text is kept as typed, spaces included. A trailing space changes the text but not the
    // trimmed key, so the list is not loaded again for it.
    m_input.search = text;
    refresh();
}

void StocktakeViewHolder::setFilter(StocktakeFilter filter) {
    // The filter works on lines already loaded and is not part of their key, so changing it reads
    // nothing from the repository.
    m_input.filter = filter;
    refresh();
}

void StocktakeViewHolder::hideMessage() {
    m_input.message.reset();
    refresh();
}

void StocktakeViewHolder::fail(const QString& message) {
    // The common end of a failed write or read in the coroutines below. Busy must be dropped here,
    // or the actions it disables would stay disabled.
    m_input.busy = false;
    m_input.message = StocktakeMessage{message, Tone::warn};
    refresh();
}

void StocktakeViewHolder::start(StocktakeStartChoice choice) {
    const auto context = stocktakeContext(m_container);
    // The context and permission are read afresh instead of trusting the state, and the busy flag
    // turns away a second start while the first is running.
    if (!context || !m_container.read(canProvider(Permission::countStock)) || m_input.busy)
        return;
    m_input.busy = true;
    refresh();
    // The lambda captures nothing and takes what it needs as parameters. They are copied into the
    // coroutine's frame, whereas captures would live in a local that is gone once start() returns.
    // The QPointer tells after each wait whether the holder still exists.
    auto run = [](QPointer<StocktakeViewHolder> self,
                  std::shared_ptr<StocktakeRepository> repository, PostingContext context,
                  std::optional<QString> scope) -> QCoro::Task<> {
        try {
            co_await repository->start(std::move(context));
        } catch (const StocktakeFailure& failure) {
            if (self)
                self->fail(failure.message());
            co_return;
        } catch (...) {
            if (self)
                self->fail(kStocktakeGenericFailure);
            co_return;
        }
        if (!self)
            co_return;
        // The scope is not sent to the repository; it narrows which lines the view asks for.
        // Setting it after success leaves it unchanged when the start fails.
        self->m_input.busy = false;
        self->m_input.scope = scope;
        self->m_input.message.reset();
        self->refresh();
    };
    runUnawaited(run(QPointer<StocktakeViewHolder>(this),
                     m_container.read(stocktakeRepositoryProvider), *context,
                     std::move(choice.categoryId)));
}

void StocktakeViewHolder::count(const QString& batchId, std::int64_t pieces) {
    const auto context = stocktakeContext(m_container);
    const StocktakeView& v = state();
    if (!context || v.stage != StocktakeView::Stage::counting)
        return;
    // The key is fixed at the moment of the write. If the search changes before the write ends,
    // putLine() sees that the list is another one and refuses to touch it.
    const StocktakeLinesKey key{m_input.scope, v.countId, m_input.search.trimmed()};
    auto repository = m_container.read(stocktakeRepositoryProvider);
    // The callback returns the repository's task instead of being a coroutine itself. Its captures
    // stay alive because writeLine() keeps the callback in its own coroutine's frame while
    // waiting.
    writeLine(key, batchId,
              [repository, batchId, countId = key.countId, pieces, context = *context] {
                  return repository->count(batchId, countId, pieces, context);
              });
}

void StocktakeViewHolder::clearCount(const QString& batchId) {
    const StocktakeView& v = state();
    // The context is needed as leave to write but is not passed on, unlike in count().
    if (!stocktakeContext(m_container) || v.stage != StocktakeView::Stage::counting)
        return;
    const StocktakeLinesKey key{m_input.scope, v.countId, m_input.search.trimmed()};
    auto repository = m_container.read(stocktakeRepositoryProvider);
    writeLine(key, batchId, [repository, batchId, countId = key.countId] {
        return repository->clearCount(batchId, countId);
    });
}

void StocktakeViewHolder::writeLine(const StocktakeLinesKey& key, const QString& batchId,
                                    std::function<QCoro::Task<>()> write) {
    // The warehouse is noted before the write, since the count may be gone by the time it ends.
    // Without one the single line cannot be read back, and the whole list is invalidated instead.
    const auto open = m_container.read(openStocktakeProvider);
    const auto* value = open.valueOrNull();
    const std::optional<QString> warehouseId =
        value && value->has_value() ? std::optional<QString>((*value)->warehouseId) : std::nullopt;
    auto run = [](QPointer<StocktakeViewHolder> self, ProviderContainer* container,
                  std::shared_ptr<StocktakeRepository> repository, StocktakeLinesKey key,
                  QString batchId, std::int64_t serial, std::optional<QString> warehouseId,
                  std::function<QCoro::Task<>()> write) -> QCoro::Task<> {
        try {
            co_await write();
        } catch (const StocktakeFailure& failure) {
            if (self)
                self->fail(failure.message());
            co_return;
        } catch (...) {
            if (self)
                self->fail(kStocktakeGenericFailure);
            co_return;
        }
        if (!self)
            co_return;
        // The written line alone, as the list would read it now.
        bool placed = false;
        if (warehouseId) {
            std::optional<StocktakeLine> line;
            // An empty line is a valid answer, meaning that the batch is no longer in the list, so
            // a separate flag records whether the reading worked. A failure here is not reported:
            // the write itself succeeded, and the list is read again instead.
            bool read = false;
            try {
                line = co_await repository->line(batchId, key.categoryId, key.countId, key.query,
                                                 *warehouseId);
                read = true;
            } catch (...) {
            }
            if (!self)
                co_return;
            placed = read && self->putLine(key, batchId, serial, line);
        }
        if (!placed)
            container->invalidate(stocktakeLinesProvider(key));
        self->m_input.message.reset();
        self->refresh();
    };
    // The serial is taken at the call and not when the write ends, so it keeps the order in which
    // the user made the counts. putLine() depends on that.
    runUnawaited(run(QPointer<StocktakeViewHolder>(this), &m_container,
                     m_container.read(stocktakeRepositoryProvider), key, batchId, ++m_writes,
                     warehouseId, std::move(write)));
}

void StocktakeViewHolder::keep() {
    // Lets a box still being edited commit before the message is shown. Nothing else is written
    // here, as counts are sent one by one when they are made.
    emit blurRequested();
    m_input.message =
        StocktakeMessage{QStringLiteral("حُفظت الجلسة — يمكنك متابعة العدّ لاحقاً"), Tone::ok};
    refresh();
}

void StocktakeViewHolder::requestPost() {
    const StocktakeView& v = state();
    if (v.stage != StocktakeView::Stage::counting || !v.footer.postEnabled)
        return;
    const auto open = m_container.read(openStocktakeProvider);
    const auto* value = open.valueOrNull();
    if (!value || !value->has_value())
        return;
    // Copied out because the coroutine outlives the value it was read from.
    const StocktakeSession session = **value;
    // The dialog confirms what the post writes: every line of the scope,
    // whatever the search hides.
    auto run = [](QPointer<StocktakeViewHolder> self,
                  std::shared_ptr<StocktakeRepository> repository, StocktakeSession session,
                  std::optional<QString> scope) -> QCoro::Task<> {
        QList<StocktakeLine> lines;
        try {
            // The empty query makes this list wider than the one on screen. Under a search the
            // footer may say 3 of 5 while the dialog says 40 of 42.
            lines = co_await repository->lines(scope, session.id, QString(), session.warehouseId);
        } catch (const StocktakeFailure& failure) {
            if (self)
                self->fail(failure.message());
            co_return;
        } catch (...) {
            if (self)
                self->fail(kStocktakeGenericFailure);
            co_return;
        }
        if (!self)
            co_return;
        self->m_input.busy = false;
        self->m_input.postConfirm =
            stocktake_view::postOf(session.docNo, stocktake_view::tallyOf(lines));
        self->refresh();
    };
    // Busy is set before the coroutine is launched, which runs on the spot until its first wait.
    // Set afterwards, it could undo the reset made by a task that had already ended.
    m_input.busy = true;
    refresh();
    runUnawaited(run(QPointer<StocktakeViewHolder>(this),
                     m_container.read(stocktakeRepositoryProvider), session, m_input.scope));
}

void StocktakeViewHolder::answerPost(bool confirmed) {
    // The dialog closes with either answer. The stage, context and permission are checked again
    // because they may have changed while it was open.
    m_input.postConfirm.reset();
    const StocktakeView& v = state();
    const auto context = stocktakeContext(m_container);
    if (!confirmed || v.stage != StocktakeView::Stage::counting || !context ||
        !m_container.read(canProvider(Permission::countStock))) {
        refresh();
        return;
    }
    m_input.busy = true;
    refresh();
    auto run = [](QPointer<StocktakeViewHolder> self,
                  std::shared_ptr<StocktakeRepository> repository, QString countId,
                  PostingContext context) -> QCoro::Task<> {
        int written = 0;
        try {
            written = co_await repository->post(countId, std::move(context));
        } catch (const StocktakeFailure& failure) {
            if (self)
                self->fail(failure.message());
            co_return;
        } catch (...) {
            if (self)
                self->fail(kStocktakeGenericFailure);
            co_return;
        }
        if (!self)
            co_return;
        self->m_input.busy = false;
        // The scope belonged to the count just posted; cleared, it does not narrow the next one.
        // After a failed post it stays, as the count is still open.
        self->m_input.scope.reset();
        self->m_input.message = StocktakeMessage{stocktake_view::postedMessage(written), Tone::ok};
        self->refresh();
    };
    runUnawaited(run(QPointer<StocktakeViewHolder>(this),
                     m_container.read(stocktakeRepositoryProvider), v.countId, *context));
}

void StocktakeViewHolder::minimise() {
    // Closing takes two steps: minimise() goes from open to closing, and dockClosed() completes
    // it. Each ignores a call in another state, so a late dockClosed() after openDock() does not
    // shut the dock again.
    if (m_input.dock != StocktakeDock::open)
        return;
    m_input.dock = StocktakeDock::closing;
    refresh();
}

void StocktakeViewHolder::dockClosed() {
    if (m_input.dock != StocktakeDock::closing)
        return;
    m_input.dock = StocktakeDock::closed;
    refresh();
}

void StocktakeViewHolder::openDock() {
    m_input.dock = StocktakeDock::open;
    // Marks that the dock was opened by hand; refresh() takes the mark back when there is no open
    // count.
    m_input.dockGrowsIn = true;
    refresh();
}

void StocktakeViewHolder::scanned(const InventoryScanEvent& event) {
    const auto open = m_container.read(openStocktakeProvider);
    const auto* value = open.valueOrNull();
    if (!value || !value->has_value()) {
        m_input.message = StocktakeMessage{QStringLiteral("ابدأ جرداً قبل مسح العلب"), Tone::warn};
        refresh();
        return;
    }
    // A box being edited commits before the list changes under it.
    emit blurRequested();
    m_input.search = event.query;
    // Under another filter the row being looked for might be hidden, so the scan shows all lines.
    m_input.filter = StocktakeFilter::all;
    m_input.message.reset();
    // Set before refresh(), because that may start following a new list whose arrival calls
    // land(). A newer scan replaces one still waiting.
    m_pendingScan = std::make_pair(event.batchCode, event.query);
    refresh();
    // A list that is already loaded might bring no further notice, so one attempt is made on the
    // next turn of the event loop. If the list is still loading, land() leaves the scan waiting
    // and the listener in followLines() tries again.
    QTimer::singleShot(0, this, [this] { land(); });
}

void StocktakeViewHolder::land() {
    if (!m_pendingScan || state().stage != StocktakeView::Stage::counting)
        return;
    const StocktakeLinesKey key{m_input.scope, state().countId, m_input.search.trimmed()};
    const auto lines = m_container.read(stocktakeLinesProvider(key));
    const auto* list = lines.valueOrNull();
    if (!list || lines.isLoading())
        return;
    // The scan is copied and cleared before use, so that the two ways of reaching this point do
    // not act on it twice.
    const auto [batchCode, query] = *m_pendingScan;
    m_pendingScan.reset();
    // Looks at the shown lines and not the raw load, so a count just put in place is respected
    // when the first uncounted line is sought.
    const auto target = stocktake_view::landingOf(shownLines(*list), batchCode);
    if (!target) {
        m_input.message = StocktakeMessage{
            QStringLiteral("لا دفعة في هذا الجرد تطابق «") + query + QStringLiteral("»"),
            Tone::warn};
    } else {
        // The rising serial makes the request differ from the last one even when the same batch is
        // scanned twice in a row.
        m_input.focus = StocktakeFocusRequest{*target, ++m_serial};
    }
    refresh();
}

}  // namespace velora
