/*
 * Turns the held transactions, the person's rights and the running flows into the finished page,
 * with no state or access of its own. The entry point splits the list into open and discarded,
 * groups the open ones by diagnosis, sorts the groups by who can solve them, and builds a group
 * button and the cards. The diagnosis decides both the explanation and the buttons, so the two
 * must be changed together. Running flows are laid over the buttons last, and the result holds
 * copies, so the source list is needed only during the call.
 */
#include "features/sync/application/held_review_view.h"

#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"

#include <QHash>

#include <algorithm>

namespace velora::held_review_view {

using sync::QuarantineCause;
using sync::QuarantinedTransaction;
using sync::QuarantineTier;

namespace {

// Lower ranks come first on the page: what can be fixed here, then what a retry solves, then what
// needs support. An unexpected value sorts with support.
int heldTierRank(QuarantineTier tier) {
    switch (tier) {
        case QuarantineTier::fix:
            return 0;
        case QuarantineTier::retry:
            return 1;
        case QuarantineTier::support:
            return 2;
    }
    return 2;
}

QString heldTierLine(QuarantineTier tier) {
    switch (tier) {
        case QuarantineTier::fix:
            return QStringLiteral("يُصلحها المسؤول من هنا");
        case QuarantineTier::retry:
            return QStringLiteral("تكفيها إعادة المحاولة");
        case QuarantineTier::support:
            return QStringLiteral("تحتاج الدعم الفني");
    }
    return {};
}

// Up to three names are written in full. Five names give the first three and a count of 2 for the
// rest.
QString heldProducts(const QStringList& names) {
    if (names.size() < 4)
        return joinIsolated(names);
    return joinIsolated(names.mid(0, 3)) + QStringLiteral(" و") + Iqd::format(names.size() - 3) +
           QStringLiteral(" أخرى");
}

// Arabic uses a separate singular phrase for one attempt, without a digit.
QString heldAttempts(int attempts) {
    if (attempts == 1)
        return QStringLiteral("محاولة واحدة");
    return QString::number(attempts) + QStringLiteral(" محاولات");
}

// What the running flow makes of a button: its own shows the progress, and
// every review button of a member it works on waits for it.
void heldApplyRun(HeldButtonView& button, const std::vector<HeldRun>& runs) {
    // The button's own run is looked for among all runs first, so it shows its progress whatever
    // the order of the list; only then does a shared member matter. This function can only
    // disable, so a button already off for lack of rights stays off. A button without ids can
    // match by key alone.
    for (const HeldRun& run : runs) {
        if (button.key == run.key) {
            button.running = true;
            button.enabled = false;
            button.label = progressText(run);
            return;
        }
    }
    for (const HeldRun& run : runs) {
        for (const QString& id : button.ids) {
            if (run.ids.contains(id)) {
                button.enabled = false;
                return;
            }
        }
    }
}

HeldButtonView heldButton(HeldAction action, QString label, HeldGlyph glyph, Tone look, QString key,
                          QStringList ids, bool enabled) {
    HeldButtonView b;
    b.action = action;
    b.label = std::move(label);
    b.glyph = glyph;
    b.look = look;
    b.key = std::move(key);
    b.ids = std::move(ids);
    b.enabled = enabled;
    return b;
}

// What a card needs to know about other transactions: the ids of its whole group and the open
// transactions it waits for. The pointers lead into the source list and hold only while that list
// is unchanged.
struct HeldCardContext {
    QStringList groupIds;
    std::vector<const QuarantinedTransaction*> blockers;
};

// Builds one card for an open or a discarded transaction. Texts come first, then the buttons in
// the order they are added, which is the order in the view.
HeldCardView heldCard(const QuarantinedTransaction& txn, const HeldCardContext& context,
                      const HeldPageSources& sources, const HeldPageInput& input) {
    const sync::QuarantineDiagnosis d = txn.diagnosis();
    const bool open = !txn.resolvedAt.has_value();
    HeldCardView card;
    card.id = txn.id;
    card.title = title(txn);
    card.heldLine = heldTime(txn.createdAt, sources.utcOffsetSeconds);
    if (txn.reporterName)
        card.heldLine += QStringLiteral(" · ") + *txn.reporterName;
    if (!txn.productNames.isEmpty())
        card.productsLine = heldProducts(txn.productNames);
    card.kindLabel = sync::quarantined_kind::label(txn.kind());
    card.discarded = txn.resolution == QLatin1String("discarded");
    if (const auto amount = txn.amountIqd())
        card.amountText = Iqd::format(*amount) + QStringLiteral(" د.ع");
    card.attemptsText = heldAttempts(txn.attempts);
    card.attemptsWarn = txn.attempts >= 3;
    card.causeLine = QStringLiteral("السبب · ") + sync::quarantine_cause::label(d.cause);
    QStringList blockerLabels;
    for (const QuarantinedTransaction* b : context.blockers)
        blockerLabels.append(label(*b));
    card.explanation = explain(txn, blockerLabels);
    // The extra warning is for open transactions that should be solvable here but were refused
    // three times or more. Those of the support tier are left out, as their explanation already
    // points there.
    if (open && d.tier() != QuarantineTier::support && txn.attempts >= 3) {
        card.supportWarning = QStringLiteral("رُفضت ") + Iqd::format(txn.attempts) +
                              QStringLiteral(" مرات. إن لم ينجح الإصلاح أعلاه فاتصل بالدعم.");
    }
    const bool startsShown = d.tier() == QuarantineTier::support;
    // Flipping is a comparison with the starting state. A support card starts open: not flipped
    // gives true != false, shown; flipped gives true != true, hidden. Other cards start closed and
    // work the other way round.
    card.detailsShown = startsShown != (input.flippedDetails.count(txn.id) > 0);
    card.detailsToggle =
        card.detailsShown ? QStringLiteral("تفاصيل للدعم ▴") : QStringLiteral("تفاصيل للدعم ▾");
    card.refusedArea = txn.refusedAreaAr();
    // The pill appears only with a code that is not empty, and an unknown cause adds a note that
    // the code is unclassified.
    if (txn.sqlstate && !txn.sqlstate->isEmpty()) {
        card.codePill = QStringLiteral("SQLSTATE ") + *txn.sqlstate;
        if (d.cause == QuarantineCause::unknown)
            *card.codePill += QStringLiteral(" · غير مُصنَّف");
    }
    card.message = txn.message && !txn.message->isEmpty()
                       ? *txn.message
                       : QStringLiteral("The server refused the operation.");

    // The key is made of the transaction id and the action's number, so it stays the same across
    // rebuilds and a running flow finds its button again.
    const QString key = QStringLiteral("card:") + txn.id + QLatin1Char(':');
    const bool review = sources.canReview;
    // Buttons that change something need the review right and wait for running flows. The others,
    // which show details, open a page or write to support, stay enabled during a run and without
    // the right.
    auto add = [&](HeldAction action, QString text, HeldGlyph glyph, Tone look, QStringList ids,
                   bool needsReview) {
        HeldButtonView b = heldButton(action, std::move(text), glyph, look,
                                      key + QString::number(static_cast<int>(action)),
                                      std::move(ids), !needsReview || review);
        if (needsReview)
            heldApplyRun(b, input.running);
        card.buttons.append(b);
    };
    // A discarded transaction can no longer be repaired, so its card offers the details alone.
    if (!open) {
        add(HeldAction::details, QStringLiteral("تفاصيل العملية"), HeldGlyph::receipt, Tone::plain,
            {txn.id}, false);
        return card;
    }
    // Retry is left out where sending again cannot help: a closed session, a duplicate number, or
    // a day still sealed. daySealed is compared with true, so an unknown state does not hide the
    // button.
    const bool retryShown = d.cause != QuarantineCause::closedShift &&
                            d.cause != QuarantineCause::duplicate &&
                            !(d.cause == QuarantineCause::sealedDay && txn.daySealed == true);
    if (retryShown) {
        add(HeldAction::retry, QStringLiteral("إعادة المحاولة"), HeldGlyph::refresh,
            d.tier() == QuarantineTier::support ? Tone::plain : Tone::accent, {txn.id}, true);
    }
    // The chain gives a card one cause-specific button at most. Reopening carries the ids of the
    // whole group, because one reopened day frees all of them.
    if (d.cause == QuarantineCause::sealedDay && d.day && txn.daySealed == true) {
        add(HeldAction::reopenDay, QStringLiteral("إعادة فتح يوم ") + *d.day, HeldGlyph::lock,
            Tone::warn, context.groupIds, true);
        // The helper takes no day, so it is set on the button just added. This line must stay
        // directly after that call.
        card.buttons.last().day = d.day;
    } else if (d.cause == QuarantineCause::permission ||
               d.cause == QuarantineCause::discountCeiling) {
        // These three causes are solved on another page, so the button carries no ids and needs no
        // review right.
        add(HeldAction::permissions, QStringLiteral("الصلاحيات"), HeldGlyph::lock, Tone::plain, {},
            false);
    } else if (d.cause == QuarantineCause::settingOff) {
        add(HeldAction::settings, QStringLiteral("الإعدادات"), HeldGlyph::settings, Tone::plain, {},
            false);
    } else if (d.cause == QuarantineCause::drawersOpen) {
        add(HeldAction::sessions, QStringLiteral("الجلسات النقدية"), HeldGlyph::cash, Tone::plain,
            {}, false);
    } else if (d.cause == QuarantineCause::closedShift && d.shiftId) {
        // Offered only when the session is known, since the late post needs one to go to. Without
        // it the explanation sends the person to support.
        add(HeldAction::latePost, QStringLiteral("ترحيل إلى جلستها"), HeldGlyph::flow, Tone::warn,
            {txn.id}, true);
    } else if (d.cause == QuarantineCause::missingRecord && !context.blockers.empty()) {
        // The order matters, because the retry works through the ids in turn: with blockers A and
        // B, card C sends A, B, C, so the records C refers to go first.
        QStringList ids;
        for (const QuarantinedTransaction* b : context.blockers)
            ids.append(b->id);
        ids.append(txn.id);
        add(HeldAction::sendFirst, QStringLiteral("إرسال ما تعتمد عليه أولاً"), HeldGlyph::refresh,
            Tone::accent, ids, true);
    }
    // Support is offered on the third refusal even when the cause looks solvable here, the same
    // limit as the warning above.
    if (d.tier() == QuarantineTier::support || txn.attempts >= 3) {
        add(HeldAction::support, QStringLiteral("أرسل إلى الدعم"), HeldGlyph::phone, Tone::plain,
            {txn.id}, false);
    }
    add(HeldAction::details, QStringLiteral("تفاصيل العملية"), HeldGlyph::receipt, Tone::plain,
        {txn.id}, false);
    // For a person who may not cancel, the button is absent rather than disabled.
    if (sources.mayCancel) {
        add(HeldAction::cancel, QStringLiteral("إلغاء العملية"), HeldGlyph::trash, Tone::plain,
            {txn.id}, true);
    }
    add(HeldAction::discard, QStringLiteral("ترك الرفع"), HeldGlyph::close, Tone::plain, {txn.id},
        true);
    return card;
}

// Chooses the one button for a group's head, or none. The caller must pass at least the members
// that share this diagnosis; their order is the order in which they will be sent.
std::optional<HeldButtonView> heldGroupAction(const sync::QuarantineDiagnosis& d,
                                              const std::vector<const QuarantinedTransaction*>& m,
                                              const QString& groupKey,
                                              const HeldPageSources& sources,
                                              const HeldPageInput& input) {
    const QString key = QStringLiteral("group:") + groupKey;
    QStringList all;
    for (const QuarantinedTransaction* t : m)
        all.append(t->id);
    std::optional<HeldButtonView> b;
    // One member marked as sealed is enough to offer the reopening for all, whereas a card looks
    // only at its own mark.
    const bool anySealed = std::any_of(
        m.begin(), m.end(), [](const QuarantinedTransaction* t) { return t->daySealed == true; });
    if (d.cause == QuarantineCause::sealedDay && d.day && anySealed) {
        b = heldButton(HeldAction::reopenDay, QStringLiteral("إعادة فتح يوم ") + *d.day,
                       HeldGlyph::lock, Tone::warn, key, all, sources.canReview);
        b->day = d.day;
    } else if (d.cause == QuarantineCause::closedShift) {
        // Only members with a known session can be posted late. Of four members with three known,
        // the button reads (3) and carries those three ids. With one or none there is no group
        // button, as the card's own does the same work.
        QStringList named;
        for (const QuarantinedTransaction* t : m) {
            if (t->diagnosis().shiftId)
                named.append(t->id);
        }
        if (named.size() > 1) {
            b = heldButton(HeldAction::latePostAll,
                           QStringLiteral("ترحيل الكل إلى جلساتها (") +
                               QString::number(named.size()) + QLatin1Char(')'),
                           HeldGlyph::flow, Tone::warn, key, named, sources.canReview);
        }
    } else if (m.size() > 1 && d.cause != QuarantineCause::duplicate &&
               d.tier() != QuarantineTier::support) {
        // Needs more than one member, since a single card has its own retry. A sealed-day group in
        // which no member is marked sealed also lands here, provided its tier is not support.
        b = heldButton(
            HeldAction::retryAll,
            QStringLiteral("إعادة محاولة الكل (") + QString::number(m.size()) + QLatin1Char(')'),
            HeldGlyph::refresh, Tone::plain, key, all, sources.canReview);
    }
    if (b)
        heldApplyRun(*b, input.running);
    return b;
}

}  // namespace

// Moves each ASCII digit to the block that starts at U+0660: 7 becomes U+0667, and 24 becomes ٢٤.
// Other characters, such as a minus sign, are kept.
QString arabicDigits(int value) {
    const QString plain = QString::number(value);
    QString out;
    out.reserve(plain.size());
    for (const QChar c : plain) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(QChar(0x0660 + (c.unicode() - u'0')));
        else
            out.append(c);
    }
    return out;
}

// Gives the verb followed by the counts, for example ٣ من ٥ for three of five.
QString progressText(const HeldRun& run) {
    return run.verb + QLatin1Char(' ') + arabicDigits(run.done) + QStringLiteral(" من ") +
           arabicDigits(run.total);
}

QString heldTime(const QDateTime& at, int utcOffsetSeconds) {
    // The offset is added to the UTC time so that its date and time fields read as local wall
    // time; the value itself is still marked UTC and must not be converted again. With 10800,
    // 21:05 becomes 00:05 of the next day, written 12:05 ص.
    const QDateTime local = at.toUTC().addSecs(utcOffsetSeconds);
    const QDate date = local.date();
    const QTime time = local.time();
    // On a 12-hour clock both 0 and 12 leave a remainder of 0 and are written as 12; 13 becomes 1.
    // The suffix below uses the full hour, so noon counts as afternoon.
    int hour = time.hour() % 12;
    if (hour == 0)
        hour = 12;
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" · ") +
           QString::number(hour) + QLatin1Char(':') +
           QStringLiteral("%1").arg(time.minute(), 2, 10, QLatin1Char('0')) +
           (time.hour() >= 12 ? QStringLiteral(" م") : QStringLiteral(" ص"));
}

// Falls back from the document number to the target's id and then to the transaction's own id, so
// a card has something to be named by.
QString title(const QuarantinedTransaction& txn) {
    if (const auto no = txn.docNo())
        return *no;
    if (txn.targetId && !txn.targetId->isEmpty())
        return *txn.targetId;
    return txn.id;
}

// Used in running text, where a raw id would not help: without a document number only the kind is
// given. Two such transactions of one kind read the same.
QString label(const QuarantinedTransaction& txn) {
    QString text = sync::quarantined_kind::label(txn.kind());
    if (const auto no = txn.docNo())
        text += QLatin1Char(' ') + *no;
    return text;
}

// Writes the reason and the next step for one card. Some texts quote a button by its label in «»,
// such as the late post and the send-first button, so a changed label in heldCard must be changed
// here too. The blockers matter for a missing record only.
QString explain(const QuarantinedTransaction& txn, const QStringList& blockers) {
    const sync::QuarantineDiagnosis d = txn.diagnosis();
    switch (d.cause) {
        case QuarantineCause::connection:
            return QStringLiteral(
                "لم يرفض الخادم هذه العملية: انقطع الاتصال أو انتهت مهلة الخادم أثناء إرسالها "
                "فسُجّلت هنا خطأً. أعد المحاولة — لن تُسجَّل مرتين.");
        case QuarantineCause::closedShiftEdit:
            return QStringLiteral(
                "تعديل على مستند من جلسة نقدية أُقفلت. رفضه الخادم لخلل أُصلح في تحديثه، ويقبله "
                "بعد التحديث. أعد المحاولة.");
        case QuarantineCause::closedShift:
            // Without a session id there is no late post button, so the text must not mention one
            // and points to support.
            if (!d.shiftId) {
                return QStringLiteral(
                    "سُجّلت هذه العملية في جلسة نقدية أُقفلت قبل أن تصل إلى الخادم، فيرفضها مهما "
                    "أُعيدت، ولا تُعرف الجلسة لترحيلها إليها. لا تترك رفعها: مخزونها وأثرها "
                    "المالي مسجّلان على هذا الجهاز وحده. اتصل بالدعم.");
            }
            // The session number is isolated as left-to-right so that its digits and signs keep
            // their order inside the Arabic sentence.
            return QStringLiteral("سُجّلت هذه العملية في الجلسة النقدية") +
                   (txn.shiftNo ? QLatin1Char(' ') + isolate(*txn.shiftNo, {.leftToRight = true})
                                : QString()) +
                   QStringLiteral(
                       "، وأُقفلت الجلسة قبل أن تصل إلى الخادم، فيرفضها مهما أُعيدت. «ترحيل إلى "
                       "جلستها» يُدخلها في تلك الجلسة كما سُجّلت — حساب الجلسة على هذا الجهاز "
                       "يشملها أصلاً. لا تترك رفعها: مخزونها وأثرها المالي على هذا الجهاز وحده.");
        case QuarantineCause::sealedDay:
            if (!d.day) {
                return QStringLiteral(
                    "سُجّلت هذه العملية في يوم مختوم. يعيد صاحب الصيدلية فتحه من شاشة نهاية اليوم "
                    "بتسجيل السبب، ثم أعد المحاولة.");
            }
            // Three cases follow the buttons: no known day asks for the end-of-day page, a day
            // marked sealed asks for the reopening, and any other state asks for a retry.
            if (txn.daySealed == true) {
                return QStringLiteral("سُجّلت هذه العملية بتاريخ ") +
                       isolate(*d.day, {.leftToRight = true}) +
                       QStringLiteral(
                           " بعد أن خُتم ذلك اليوم على جهاز آخر. يعيد صاحب الصيدلية فتح اليوم "
                           "بتسجيل السبب، فتُرسل العمليات المحجوزة عليه معه.");
            }
            return QStringLiteral("رُفضت لأن يوم ") + isolate(*d.day, {.leftToRight = true}) +
                   QStringLiteral(" كان مختوماً، وقد أُعيد فتحه. أعد المحاولة الآن.");
        case QuarantineCause::permission: {
            const auto area = txn.refusedAreaAr();
            return QStringLiteral("رفض الخادم كتابة هذه العملية") +
                   (area ? QStringLiteral(" في ") + *area : QString()) +
                   QStringLiteral(
                       " لأن الحساب الذي سجّلها لا يملك صلاحيتها. يمنحها صاحب الصيدلية من شاشة "
                       "الصلاحيات، ثم أعد المحاولة.");
        }
        case QuarantineCause::discountCeiling:
            return QStringLiteral(
                "الخصم في هذه الفاتورة أعلى من سقف الخصم المسموح لمن باعها، ولا موافقة مسؤول "
                "عليه. يرفع صاحب الصيدلية السقف من شاشة الصلاحيات، ثم أعد المحاولة.");
        case QuarantineCause::missingRecord: {
            const QString subject = d.subject.value_or(QStringLiteral("سجل"));
            // Without an open blocker on this page the missing record has to come by normal sync,
            // so the advice is to wait and retry. With blockers they are named and the send-first
            // button is explained.
            if (blockers.isEmpty()) {
                return QStringLiteral("تشير هذه العملية إلى ") + subject +
                       QStringLiteral(
                           " غير موجود على الخادم بعد. إن أُنشئ على هذا الجهاز أو على جهاز لم "
                           "يتزامن بعد فسيصل — أعد المحاولة بعد اكتمال المزامنة.");
            }
            return QStringLiteral("تشير هذه العملية إلى ") + subject +
                   QStringLiteral(" لم يصل إلى الخادم لأنه محجوز هنا أيضاً: ") +
                   joinIsolated(blockers) +
                   QStringLiteral(". «إرسال ما تعتمد عليه أولاً» يرسله ثم يرسلها.");
        }
        case QuarantineCause::drawersOpen:
            return QStringLiteral(
                "لا يُختم اليوم وفيه جلسات نقدية مفتوحة. أقفلها من شاشة الجلسات النقدية، ثم أعد "
                "المحاولة.");
        case QuarantineCause::settingOff:
            return QStringLiteral("هذه العملية تحتاج تفعيل «") +
                   d.subject.value_or(QStringLiteral("إعداد")) +
                   QStringLiteral("» في إعدادات الصيدلية. فعّله ثم أعد المحاولة.");
        case QuarantineCause::duplicate:
            return QStringLiteral(
                "رقم هذا المستند مستخدم على الخادم لمستند آخر — غالباً جهازان أصدرا الرقم نفسه. "
                "إعادة المحاولة لا تحلّها؛ اتصل بالدعم.");
        case QuarantineCause::rule:
            return QStringLiteral(
                "تخالف هذه العملية قاعدة لا يتجاوزها الخادم، مثل إرجاع أكثر مما بيع أو تغيير "
                "مستند مُرحَّل. لا يُصلحها شيء من هذا الجهاز — أرسل رقم العملية إلى الدعم.");
        // An unknown cause leaves the switch for the general text at the end, which refers to the
        // code shown on the card.
        case QuarantineCause::unknown:
            break;
    }
    return QStringLiteral(
        "رفض الخادم هذه العملية لسبب لم يُصنَّف بعد. أرسل رقم العملية والرمز أدناه إلى الدعم "
        "الفني.");
}

// Builds the whole page from its two arguments, so the same input gives the same view.
HeldPageView of(const HeldPageSources& sources, const HeldPageInput& input) {
    HeldPageView view;
    std::vector<const QuarantinedTransaction*> open;
    std::vector<const QuarantinedTransaction*> discarded;
    // Finds blockers across all groups, since a transaction may wait for one with another cause.
    // Resolved ones are left out, so a blocker already dealt with is not offered for sending.
    QHash<QString, const QuarantinedTransaction*> openById;
    for (const QuarantinedTransaction& t : sources.list) {
        if (t.resolvedAt) {
            discarded.push_back(&t);
        } else {
            open.push_back(&t);
            openById.insert(t.id, &t);
        }
    }
    int support = 0;
    std::int64_t value = 0;
    for (const QuarantinedTransaction* t : open) {
        if (t->diagnosis().tier() == QuarantineTier::support)
            ++support;
        // A transaction without an amount adds 0 and is still counted as held.
        value += t->amountIqd().value_or(0);
    }
    // The open count, not the listed rows: the listing stops at 500.
    const std::int64_t held = std::max<std::int64_t>(sources.openCount, open.size());
    view.stats = {
        {QStringLiteral("عمليات محجوزة"), Iqd::format(held), {}, held > 0},
        {QStringLiteral("تحتاج الدعم"), Iqd::format(support), {}, support > 0},
        // Sales, purchases, returns and vouchers together: not one kind of value.
        {QStringLiteral("قيمة المستندات الموقوفة"), Iqd::format(value), QStringLiteral("د.ع"),
         false},
    };
    if (sources.healed > 0) {
        view.healedNote = QStringLiteral("أُعيد إرسال ") + Iqd::format(sources.healed) +
                          QStringLiteral(
                              " عملية تلقائياً خلال آخر ٢٤ ساعة بعد أن زال سبب حجزها — انقطاع "
                              "اتصال، أو يوم أُعيد فتحه، أو سجل وصل من جهاز آخر.");
    }
    // The note explains the disabled buttons, so it appears only when there is an open transaction
    // to act on.
    if (!sources.canReview && !open.empty()) {
        view.readOnlyNote = QStringLiteral(
            "حسابك يطّلع على العمليات الموقوفة ولا يبتّ فيها. إعادة المحاولة والإلغاء تحتاجان "
            "صلاحية «مراجعة الحجر».");
    }
    // Discarded transactions count too: a page with nothing but those is not empty.
    view.empty = sources.list.empty();
    view.canReview = sources.canReview;

    // Groups by key, in the order they first appear, then by tier.
    std::vector<std::pair<QString, std::vector<const QuarantinedTransaction*>>> groups;
    for (const QuarantinedTransaction* t : open) {
        const QString key = t->diagnosis().groupKey();
        // The linear search keeps the groups in the order in which they first appear, which a hash
        // would lose.
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& g) { return g.first == key; });
        if (found == groups.end())
            groups.push_back({key, {t}});
        else
            found->second.push_back(t);
    }
    // The sort must be stable to keep that order inside a tier: support, retry A, fix, retry B
    // becomes fix, retry A, retry B, support. front() is valid because a group is created with its
    // first member.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return heldTierRank(a.second.front()->diagnosis().tier()) <
               heldTierRank(b.second.front()->diagnosis().tier());
    });
    for (const auto& [key, members] : groups) {
        // The first member's diagnosis stands for the group in the title, the tier line and the
        // button.
        const sync::QuarantineDiagnosis d = members.front()->diagnosis();
        HeldGroupView g;
        g.key = key;
        g.title = sync::quarantine_cause::label(d.cause) +
                  (d.day ? QStringLiteral(" · ") + *d.day : QString());
        g.count = Iqd::format(static_cast<std::int64_t>(members.size()));
        g.tierLine = heldTierLine(d.tier());
        g.action = heldGroupAction(d, members, key, sources, input);
        HeldCardContext context;
        for (const QuarantinedTransaction* m : members)
            context.groupIds.append(m->id);
        for (const QuarantinedTransaction* m : members) {
            // The context is reused for the whole group: the ids stay, but the blockers belong to
            // one member and must be emptied before the next.
            context.blockers.clear();
            for (const QString& id : m->blockedBy) {
                // An id that is not among the listed open transactions gives a null pointer and is
                // skipped.
                if (const QuarantinedTransaction* b = openById.value(id, nullptr))
                    context.blockers.push_back(b);
            }
            g.cards.append(heldCard(*m, context, sources, input));
        }
        view.groups.append(g);
    }
    // Discarded transactions form one last group outside the sorting, without a count or a group
    // button. Their cards get an empty context, because a resolved card builds no button that uses
    // it.
    if (!discarded.empty()) {
        HeldGroupView a;
        a.key = QStringLiteral("abandoned");
        a.title = QStringLiteral("متروكة");
        a.tierLine = QStringLiteral("تُرك رفعها ويبقى سجلها للتدقيق");
        for (const QuarantinedTransaction* t : discarded)
            a.cards.append(heldCard(*t, {}, sources, input));
        view.abandoned = a;
    }
    return view;
}

}  // namespace velora::held_review_view
