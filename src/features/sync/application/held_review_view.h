#pragma once

#include "core/sync/quarantined_transaction.h"
#include "kit/theme/tone.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace velora {

// What a button of the held transactions page does.
enum class HeldAction {
    retry,
    reopenDay,
    permissions,
    settings,
    sessions,
    latePost,
    sendFirst,
    support,
    details,
    cancel,
    discard,
    retryAll,
    latePostAll,
};

enum class HeldGlyph { refresh, lock, settings, cash, flow, phone, receipt, trash, close };

struct HeldButtonView {
    HeldAction action = HeldAction::retry;
    QString label;
    HeldGlyph glyph = HeldGlyph::refresh;
    Tone look = Tone::plain;
    bool enabled = true;
    // While its own flow runs: the label shows how far it has come.
    bool running = false;
    // Names the run, so that a second press of the same button is told apart.
    QString key;
    // The held transactions it acts on, in order.
    QStringList ids;
    // The sealed day it reopens.
    std::optional<QString> day;
    friend bool operator==(const HeldButtonView&, const HeldButtonView&) = default;
};

struct HeldStatView {
    QString label;
    QString value;
    QString unit;
    bool warn = false;
    friend bool operator==(const HeldStatView&, const HeldStatView&) = default;
};

struct HeldCardView {
    QString id;
    QString title;
    // When it was held, and by whom.
    QString heldLine;
    std::optional<QString> productsLine;
    QString kindLabel;
    bool discarded = false;
    std::optional<QString> amountText;
    QString attemptsText;
    bool attemptsWarn = false;
    QString causeLine;
    QString explanation;
    std::optional<QString> supportWarning;
    QString detailsToggle;
    bool detailsShown = false;
    std::optional<QString> refusedArea;
    std::optional<QString> codePill;
    // The refusal as received (left to right).
    QString message;
    QList<HeldButtonView> buttons;
    friend bool operator==(const HeldCardView&, const HeldCardView&) = default;
};

struct HeldGroupView {
    QString key;
    QString title;
    std::optional<QString> count;
    QString tierLine;
    std::optional<HeldButtonView> action;
    QList<HeldCardView> cards;
    friend bool operator==(const HeldGroupView&, const HeldGroupView&) = default;
};

// Everything the held transactions page shows.
struct HeldPageView {
    QList<HeldStatView> stats;
    std::optional<QString> healedNote;
    std::optional<QString> readOnlyNote;
    bool empty = true;
    // The person may act (resolveQuarantine).
    bool canReview = false;
    QList<HeldGroupView> groups;
    // The abandoned section ("متروكة"), absent without a discarded one.
    std::optional<HeldGroupView> abandoned;
    friend bool operator==(const HeldPageView&, const HeldPageView&) = default;
};

// A repair flow under way: its button, the members it works through and how
// far it has come.
struct HeldRun {
    QString key;
    QStringList ids;
    // "جارٍ الترحيل" or "جارٍ الإرسال".
    QString verb;
    int done = 0;
    int total = 0;
    friend bool operator==(const HeldRun&, const HeldRun&) = default;
};

struct HeldPageSources {
    std::vector<sync::QuarantinedTransaction> list;
    // Open held transactions (sync_failures rows with resolved_at NULL), not
    // only the listed ones: the list stops at 500.
    std::int64_t openCount = 0;
    bool canReview = false;
    bool mayCancel = false;
    int healed = 0;
    // Local time of the held instants.
    int utcOffsetSeconds = 0;
};

struct HeldPageInput {
    // Cards whose support details were flipped from how they start.
    std::set<QString> flippedDetails;
    // The flows under way, one per button at most.
    std::vector<HeldRun> running;
};

namespace held_review_view {

HeldPageView of(const HeldPageSources& sources, const HeldPageInput& input);

// The card's explanation of the refusal; `blockers` are the labels of the
// open transactions it waits for.
QString explain(const sync::QuarantinedTransaction& txn, const QStringList& blockers);
// The kind's label, then " " and the document number when there is one.
QString label(const sync::QuarantinedTransaction& txn);
// docNo, else targetId, else the row id.
QString title(const sync::QuarantinedTransaction& txn);
// "2026-03-10 · 9:05 ص" in local time.
QString heldTime(const QDateTime& at, int utcOffsetSeconds);
// "جارٍ الترحيل ٣ من ١٠"
QString progressText(const HeldRun& run);
// A whole number in Arabic-Indic digits.
QString arabicDigits(int value);

}  // namespace held_review_view

}  // namespace velora
