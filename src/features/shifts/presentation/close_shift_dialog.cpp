#include "features/shifts/presentation/close_shift_dialog.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/sync/sync_providers.h"
#include "core/utils/async.h"
#include "data/session/day_close_providers.h"
#include "data/session/repository_providers.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/sell/application/cart_providers.h"
#include "features/shifts/application/shift_action.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

using shift_parts::IconNote;

// Left-to-right text (a date, a document number) isolated inside an Arabic
// line, so that its figures keep their order; with `whole`, never broken
// across lines at its hyphens.
QString isolated(QString text, bool whole = false) {
    if (whole) {
        text.replace(QStringLiteral("-"), QStringLiteral("-\u2060"));
        text.replace(QLatin1Char(' '), QChar(0x00A0));
    }
    return QChar(0x2066) + text + QChar(0x2069);
}

// The boxed line that says how a count compares with the drawer.
void setVariance(IconNote* note, std::int64_t variance) {
    note->setIcon(variance == 0 ? PosIcon::check : PosIcon::warn);
    if (variance == 0) {
        note->set(QStringLiteral("الصندوق مطابق"), {}, T::greenDark, T::greenSoft);
    } else if (variance < 0) {
        note->set(QStringLiteral("نقص ") + Iqd::withSymbol(-variance), {}, T::orangeDeep,
                  T::orangeSoft);
    } else {
        note->set(QStringLiteral("زيادة ") + Iqd::withSymbol(variance), {}, T::orangeDeep,
                  T::orangeSoft);
    }
}

// The open/close row of the optional count.
class CountToggle : public HoverButton {
public:
    explicit CountToggle(std::function<void()> onTap) : HoverButton(std::move(onTap)) {
        setObjectName(QStringLiteral("closeShiftCountToggle"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(PosIcon::cash, 18, T::brand));
        row->addWidget(
            shift_parts::text(QStringLiteral("عدّ الدرج عند التسليم "), 13.5, T::ink, 700));
        row->addWidget(shift_parts::text(QStringLiteral("— اختياري"), 12.5, T::muted));
        row->addStretch(1);
        m_chevron = new Ic(PosIcon::chevL, 16, T::muted);
        row->addWidget(m_chevron);
        setFocusRadius(10);
    }
    void setOpen(bool open) { m_chevron->setIcon(open ? PosIcon::chevD : PosIcon::chevL); }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(T::line, dp(1)));
        p.setBrush(look.hover > 0.5 ? T::soft : T::white);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(10), dp(10));
    }

private:
    Ic* m_chevron;
};

// The button that leads to the day close: outlined in orange, muted while
// it cannot be used.
class EndDayButton : public HoverButton {
public:
    EndDayButton() {
        setObjectName(QStringLiteral("closeShiftEndDay"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(12), dpi(9), dpi(12), dpi(9));
        row->setSpacing(dpi(8));
        row->addStretch(1);
        m_icon = new Ic(PosIcon::lock, 16, T::orangeDeep);
        row->addWidget(m_icon);
        m_label = shift_parts::text(QStringLiteral("إغلاق الجلسة وإنهاء اليوم"), 13.5,
                                    T::orangeDeep, 700);
        m_label->setSingleLine(true);
        row->addWidget(m_label);
        row->addStretch(1);
        setFocusRadius(10);
    }
    void setUsable(std::function<void()> onTap) {
        const bool usable = static_cast<bool>(onTap);
        setOnTap(std::move(onTap));
        const QColor ink = usable ? T::orangeDeep : T::muted;
        m_icon->setColor(ink);
        m_label->setStyle(AppText::sans(13.5).withColor(ink).withWeight(700).withLineHeight(1.5));
        update();
    }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        const bool usable = look.enabled;
        p.setPen(QPen(usable ? T::orange : T::line, dp(1.5)));
        p.setBrush(usable && look.hover > 0.5 ? T::orangeSoft : (usable ? T::white : T::soft));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), dp(10), dp(10));
    }

private:
    Ic* m_icon;
    TextBlock* m_label;
};

// The other way out of the dialog: ending the business day, which is done
// on the day-close page. It says why it cannot be done while it cannot.
class EndDayBlock : public QWidget {
public:
    EndDayBlock() {
        setObjectName(QStringLiteral("closeShiftEndDayBlock"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, dpi(6), 0, 0);
        column->setSpacing(dpi(6));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(8));
        head->addWidget(new Ic(PosIcon::lock, 16, T::ink2));
        head->addWidget(shift_parts::text(QStringLiteral("أو: إنهاء اليوم"), 13.5, T::ink, 700), 1);
        column->addLayout(head);
        column->addWidget(shift_parts::text(
            QStringLiteral("إجراء مختلف، ليس تسليماً: يُختم اليوم، ويُعدّ الدرج، وتُترك الفكة، "
                           "ويصدر تقرير Z. لا يفتحه بعد ذلك إلا صاحب الصيدلية."),
            12, T::muted));
        m_button = new EndDayButton;
        column->addWidget(m_button);
        m_why = new QWidget;
        auto* why = new QHBoxLayout(m_why);
        why->setContentsMargins(0, 0, 0, 0);
        why->setSpacing(dpi(8));
        why->addWidget(new Ic(PosIcon::alert, 16, T::noteWarnInk), 0, Qt::AlignTop);
        m_whyText = shift_parts::text({}, 12, T::noteWarnInk, 600);
        m_whyText->setObjectName(QStringLiteral("closeShiftEndDayWhy"));
        why->addWidget(m_whyText, 1);
        column->addWidget(m_why);
    }

    // `others`: the open drawers of the day other than this shift's;
    // `onTap`: none while the action is withheld.
    void setState(const QList<OpenTerminal>& others, bool tradedSince,
                  std::function<void()> onTap) {
        const bool blocked = !others.isEmpty() || tradedSince;
        m_button->setUsable(blocked ? std::function<void()>() : std::move(onTap));
        m_why->setVisible(blocked);
        if (tradedSince) {
            m_whyText->setText(
                QStringLiteral("هذه الجلسة من يوم مضى وبيع منها بعده، فلا يُعدّ درجها عن ذلك اليوم "
                               "وحده. سلّمها، ويُختم يومها دون عدّ."));
        } else if (others.size() == 1) {
            const OpenTerminal& other = others.front();
            const QString who = isolated(other.shiftNo.isEmpty()
                                             ? other.code
                                             : other.code + QStringLiteral(" · ") + other.shiftNo,
                                         true);
            m_whyText->setText(
                QStringLiteral("لا يمكن إنهاء اليوم وهناك جلسة أخرى على الدرج نفسه (") + who +
                QStringLiteral("). سلّمها أولاً — الدرج واحد، ولا يُعدّ مرتين."));
        } else if (blocked) {
            m_whyText->setText(QStringLiteral("لا يمكن إنهاء اليوم وهناك ") +
                               QString::number(others.size()) +
                               QStringLiteral(" جلسات أخرى على الدرج نفسه. سلّمها أولاً — الدرج "
                                              "واحد، ولا يُعدّ مرتين."));
        }
    }

private:
    EndDayButton* m_button;
    QWidget* m_why;
    TextBlock* m_whyText;
};

// The confirmation before leaving for the day close, for day-close date
// `day` and today's business date `today`. Closes with true to go on.
ModalBuilder confirmEndDayBuilder(QString day, QString today) {
    return [day, today](OverlayRoute& route) -> QWidget* {
        QPointer<OverlayRoute> r(&route);
        QString message;
        if (day != today) {
            message = QStringLiteral("هذه الجلسة مفتوحة منذ ") + isolated(day) +
                      QStringLiteral("، فهو اليوم الذي سيُختم — لا اليوم الحالي.\n\n");
        }
        message += QStringLiteral(
            "ستُقفل فواتير هذا اليوم نهائياً. الشاشة التالية تطلب عدّ الدرج وتحديد الفكة التي "
            "تبقى للغد، ثم تُصدر تقرير Z.\n\nإن كنت تسلّم لزميلك فقط ولا تُنهي الدوام، ارجع "
            "واختر «تسليم الجلسة» — هي الحركة اليومية.");
        auto* text =
            new TextBlock(message, AppText::sans(13.5).withColor(T::ink2).withLineHeight(1.65));
        text->setObjectName(QStringLiteral("endDayConfirmMessage"));
        auto* back = new PosModalButton(
            QStringLiteral("رجوع إلى التسليم"),
            [r] {
                if (r)
                    r->closeWith(false);
            },
            PosModalButtonKind::ghost);
        back->setObjectName(QStringLiteral("endDayConfirmBack"));
        back->setDefault(true);
        auto* go = new PosModalButton(
            QStringLiteral("انتقل إلى إغلاق اليوم"),
            [r] {
                if (r)
                    r->closeWith(true);
            },
            PosModalButtonKind::orange, PosIcon::lock);
        go->setObjectName(QStringLiteral("endDayConfirmGo"));
        auto* modal = new PosModal(QStringLiteral("إنهاء يوم ") + isolated(day), PosIcon::warn,
                                   {text}, new PosModalFooter({go, back}),
                                   {{}, PosModalTone::orange, PosModalSize::sm});
        modal->setObjectName(QStringLiteral("endDayConfirm"));
        return modal;
    };
}

class CloseShiftPage : public QWidget {
public:
    CloseShiftPage(ProviderContainer& container, OverlayRoute& route)
        : m_container(container), m_route(&route) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        auto redraw = [this](const auto&) { refresh(); };
        container.listen(openShiftSummaryProvider, this, redraw);
        container.listen(drawerBalanceProvider, this, redraw);
        container.listen(openShiftProvider, this, redraw);
        container.listen(currentProfileProvider, this, redraw);
        container.listen(shiftActionProvider, this, redraw);
        container.listen(pendingUploadsProvider, this, redraw);
        container.listen(canProvider(Permission::closeOwnShift), this, redraw);
        container.listen(canProvider(Permission::closeAnyShift), this, redraw);
        container.listen(canProvider(Permission::closeDay), this, redraw);
        container.listen(openDrawersTodayProvider, this, redraw);
        refresh();
    }

private:
    void place(QWidget* modal) {
        if (m_current) {
            m_layout->removeWidget(m_current);
            m_current->hide();
            m_current->deleteLater();
        }
        m_current = modal;
        m_layout->addWidget(modal);
        modal->show();
    }

    std::optional<std::int64_t> balance() const {
        const auto value = m_container.read(drawerBalanceProvider);
        const auto* b = value.valueOrNull();
        return b ? std::optional<std::int64_t>(*b) : std::nullopt;
    }
    std::optional<std::int64_t> counted() const {
        return m_counting ? tryParseDigits(m_count->text()) : std::nullopt;
    }
    Permission required() const {
        const auto shift = m_container.read(openShiftProvider);
        const auto profile = m_container.read(currentProfileProvider);
        const auto* s = shift.valueOrNull();
        const auto* p = profile.valueOrNull();
        const bool own = s && s->has_value() && p && p->has_value() && (*s)->openedBy == (*p)->id;
        return own ? Permission::closeOwnShift : Permission::closeAnyShift;
    }

    void refresh() {
        const ShiftActionState& state = m_container.read(shiftActionProvider).state();
        if (const auto* closed = std::get_if<ShiftClosed>(&state); closed && m_closedHere) {
            if (!m_receipt)
                showReceipt(*closed);
            return;
        }
        const auto summaryValue = m_container.read(openShiftSummaryProvider);
        const auto* held = summaryValue.valueOrNull();
        if (!held || !held->has_value()) {
            if (!m_loading && !m_form) {
                auto* spinner = new PosSpinner(T::brand);
                spinner->setObjectName(QStringLiteral("closeShiftLoading"));
                m_loading = new PosModal(QStringLiteral("إنهاء الجلسة"), PosIcon::cash, {spinner},
                                         nullptr, {{}, PosModalTone::brand, PosModalSize::sm});
                place(m_loading);
            }
            return;
        }
        if (!m_form)
            buildForm(**held);
        updateForm(**held, state);
    }

    void buildForm(const ShiftSummary& summary) {
        m_sales = shift_parts::figureRow(QStringLiteral("closeShiftSales"),
                                         QStringLiteral("فواتير هذه الجلسة"), 0);
        m_movement = shift_parts::figureRow(QStringLiteral("closeShiftMovement"),
                                            QStringLiteral("حركة هذه الجلسة"), 0);
        m_balanceHolder = new QVBoxLayout;
        auto* balanceBox = new QWidget;
        balanceBox->setLayout(m_balanceHolder);
        m_balanceHolder->setContentsMargins(0, 0, 0, 0);

        m_toggle = new CountToggle([this] { toggleCount(); });
        m_countBox = new QWidget;
        auto* count = new QVBoxLayout(m_countBox);
        count->setContentsMargins(0, 0, 0, 0);
        count->setSpacing(dpi(6));
        count->addWidget(shift_parts::text(QStringLiteral("تدقيق لا حركة: النقد لا يُسحب ولا يُسلّم،"),
                                           11.5, T::muted));
        count->addWidget(
            shift_parts::text(QStringLiteral("النقد المعدود في الدرج"), 13, T::ink, 700));
        m_count = shift_parts::moneyField(QStringLiteral("closeShiftCounted"));
        count->addWidget(m_count);
        m_variance = new IconNote(PosIcon::warn);
        m_variance->setObjectName(QStringLiteral("closeShiftVariance"));
        count->addWidget(m_variance);
        ModalTextFieldOptions noteOptions;
        noteOptions.hint = QStringLiteral("سبب الفرق — مثلاً: صرف فكة ناقصة");
        m_note = new ModalTextField(noteOptions);
        m_note->setObjectName(QStringLiteral("closeShiftNote"));
        count->addWidget(m_note);
        m_countBox->hide();
        m_endDay = new EndDayBlock;
        m_endDay->hide();

        auto* notes = new QWidget;
        m_notes = new QVBoxLayout(notes);
        m_notes->setContentsMargins(0, 0, 0, 0);
        m_notes->setSpacing(dpi(8));

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, PosModalButtonKind::ghost);
        m_cancel->setObjectName(QStringLiteral("closeShiftCancel"));
        m_handOver = new PosModalButton(QStringLiteral("تسليم الجلسة"), {},
                                        PosModalButtonKind::brand, PosIcon::check);
        m_handOver->setObjectName(QStringLiteral("closeShiftHandOver"));
        m_handOver->setDefault(true);
        m_form =
            new PosModal(QStringLiteral("إنهاء الجلسة ") + summary.shiftNo, PosIcon::cash,
                         {m_sales, m_movement, balanceBox, m_toggle, m_countBox, m_endDay, notes},
                         new PosModalFooter({m_handOver, m_cancel}),
                         {{}, PosModalTone::brand, PosModalSize::sm});
        m_form->setObjectName(QStringLiteral("closeShiftForm"));
        connect(m_count->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        connect(m_note->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        for (QLineEdit* edit : {m_count->edit(), m_note->edit()}) {
            connect(edit, &QLineEdit::returnPressed, this, [this] {
                if (m_handOver->isEnabledButton())
                    m_handOver->activate();
            });
        }
        place(m_form);
        m_loading = nullptr;
    }

    void replaceRow(QWidget*& row, const QString& name, const QString& label, std::int64_t amount,
                    bool emphasised = false) {
        auto* layout = row ? row->parentWidget()->layout() : nullptr;
        QWidget* next = shift_parts::figureRow(name, label, amount, emphasised);
        if (layout) {
            delete layout->replaceWidget(row, next);
            row->hide();
            row->setObjectName({});
            row->deleteLater();
        }
        row = next;
    }

    void updateForm(const ShiftSummary& summary, const ShiftActionState& state) {
        replaceRow(m_sales, QStringLiteral("closeShiftSales"), QStringLiteral("فواتير هذه الجلسة"),
                   summary.salesCount);
        replaceRow(m_movement, QStringLiteral("closeShiftMovement"),
                   QStringLiteral("حركة هذه الجلسة"), summary.expectedIqd);
        const auto b = balance();
        while (QLayoutItem* item = m_balanceHolder->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (b) {
            m_balanceHolder->addWidget(
                shift_parts::figureRow(QStringLiteral("closeShiftBalance"),
                                       QStringLiteral("الموجود في الدرج الآن"), *b, true));
        }
        m_toggle->setOpen(m_counting);
        m_countBox->setVisible(m_counting);
        m_count->edit()->setPlaceholderText({});
        const auto c = counted();
        const std::optional<std::int64_t> variance =
            c && b ? std::optional<std::int64_t>(*c - *b) : std::nullopt;
        m_variance->setVisible(variance.has_value());
        if (variance)
            setVariance(m_variance, *variance);
        m_note->setVisible(variance && *variance != 0);
        const bool reasonMissing = variance && *variance != 0 && m_note->text().trimmed().isEmpty();

        const bool busy = std::holds_alternative<ShiftBusy>(state);
        updateEndDay(summary, busy);

        while (QLayoutItem* item = m_notes->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        const auto pending = m_container.read(pendingUploadsProvider);
        if (const auto* n = pending.valueOrNull(); n && *n > 0) {
            m_notes->addWidget(new ModalNote(
                QStringLiteral("ملاحظة: %1 عملية لم تُرفع بعد. سيتم رفعها تلقائياً عند توفر "
                               "الاتصال — الإغلاق لا ينتظرها.")
                    .arg(*n),
                ModalNoteTone::info));
        }
        if (const auto* failed = std::get_if<ShiftActionFailed>(&state)) {
            auto* note = new ModalNote(failed->failure.message(), ModalNoteTone::warn);
            note->setObjectName(QStringLiteral("closeShiftError"));
            m_notes->addWidget(note);
        }
        const Permission needed = required();
        const bool allowed = m_container.read(canProvider(needed));
        if (!allowed) {
            auto* note = new ModalNote(QStringLiteral("حسابك لا يملك صلاحية «") +
                                           permissions::label(needed) +
                                           QStringLiteral("». يسلّمها زميل يملكها، أو يفعّلها "
                                                          "صاحب الصيدلية من الصلاحيات."),
                                       ModalNoteTone::warn);
            note->setObjectName(QStringLiteral("closeShiftRights"));
            m_notes->addWidget(note);
        }
        m_handOver->setLabel(busy ? QStringLiteral("جارٍ التسليم…")
                                  : QStringLiteral("تسليم الجلسة"));
        m_handOver->setBusy(busy);
        m_handOver->setAction(reasonMissing || busy || !allowed
                                  ? std::function<void()>()
                                  : std::function<void()>([this] { handOver(); }));
        m_cancel->setAction(busy ? std::function<void()>() : std::function<void()>([this] {
            if (m_route)
                m_route->dismiss();
        }));
    }

    void updateEndDay(const ShiftSummary& summary, bool busy) {
        const bool mayCloseDay = m_container.read(canProvider(Permission::closeDay));
        m_endDay->setVisible(mayCloseDay);
        if (!mayCloseDay)
            return;
        if (!m_watchingTraded) {
            // Read only for people who may end the day.
            m_watchingTraded = true;
            m_container.listen(drawerTradedSinceProvider, this, [this](const auto&) { refresh(); });
        }
        QList<OpenTerminal> others;
        const auto drawers = m_container.read(openDrawersTodayProvider);
        if (const auto* all = drawers.valueOrNull()) {
            for (const OpenTerminal& drawer : *all) {
                if (drawer.shiftId != summary.shiftId)
                    others.append(drawer);
            }
        }
        const auto traded = m_container.read(drawerTradedSinceProvider);
        const bool tradedSince = traded.valueOrNull() && *traded.valueOrNull();
        m_endDay->setState(
            others, tradedSince,
            busy ? std::function<void()>() : std::function<void()>([this] { confirmEndDay(); }));
    }

    void confirmEndDay() {
        const QString day = m_container.read(eodDateProvider);
        const QString today = m_container.read(businessDateProvider);
        ProviderContainer* container = &m_container;
        QPointer<OverlayRoute> route = m_route;
        showPosModal<bool>(
            this, confirmEndDayBuilder(day, today),
            std::function<void(std::optional<bool>)>([container, route](std::optional<bool> go) {
                if (!go.value_or(false) || !route)
                    return;
                route->dismiss();
                container->read(activeDestinationProvider).select(Destination::endOfDay);
            }));
    }

    void toggleCount() {
        m_counting = !m_counting;
        if (!m_counting) {
            m_count->setText({});
            m_note->setText({});
        }
        refresh();
        if (m_counting)
            m_count->edit()->setFocus();
    }

    void handOver() {
        m_closedHere = true;
        const QString note = m_note->text().trimmed();
        auto run = [](QPointer<CloseShiftPage> self, ShiftAction* action,
                      std::optional<std::int64_t> count,
                      std::optional<QString> text) -> QCoro::Task<> {
            auto task = action->close(count, text);
            const bool ok = co_await std::move(task);
            if (!ok && self) {
                self->m_closedHere = false;
                self->refresh();
            }
        };
        runUnawaited(run(QPointer<CloseShiftPage>(this), &m_container.read(shiftActionProvider),
                         counted(), note.isEmpty() ? std::nullopt : std::optional<QString>(note)));
    }

    void showReceipt(const ShiftClosed& closed) {
        QList<QWidget*> body;
        body << shift_parts::figureRow(QStringLiteral("receiptMovement"),
                                       QStringLiteral("حركة هذه الجلسة"),
                                       closed.summary.expectedIqd);
        if (closed.countedIqd) {
            body << shift_parts::figureRow(QStringLiteral("receiptCounted"),
                                           QStringLiteral("المعدود"), *closed.countedIqd);
            auto* variance = new IconNote(PosIcon::warn);
            variance->setObjectName(QStringLiteral("receiptVariance"));
            setVariance(variance, *closed.countedIqd - closed.drawerBalanceIqd);
            body << variance;
        } else {
            auto* untouched = shift_parts::text(
                QStringLiteral("سُلّمت الجلسة — الدرج لم يُمسّ ويستلمه الموظف التالي كما هو."), 13,
                T::ink, 600);
            untouched->setObjectName(QStringLiteral("receiptUntouched"));
            body << untouched;
        }
        body << shift_parts::text(
            QStringLiteral("لا يمكن تعديل هذه الجلسة أو إضافة أي حركة إليها. أي مردود على "
                           "فواتيرها يُسجَّل في الجلسة التالية."),
            12, T::muted);
        auto* done =
            new PosModalButton(QStringLiteral("تم"), {}, PosModalButtonKind::brand, PosIcon::check);
        done->setObjectName(QStringLiteral("receiptDone"));
        done->setDefault(true);
        ProviderContainer* container = &m_container;
        QPointer<OverlayRoute> route = m_route;
        done->setAction([container, route] {
            container->read(shiftActionProvider).reset();
            if (route)
                route->closeWith(true);
        });
        m_receipt =
            new PosModal(QStringLiteral("أُغلقت ") + closed.summary.shiftNo, PosIcon::check, body,
                         new PosModalFooter({done}), {{}, PosModalTone::brand, PosModalSize::sm});
        m_receipt->setObjectName(QStringLiteral("closeShiftReceipt"));
        m_form = nullptr;
        place(m_receipt);
        done->setFocus(Qt::OtherFocusReason);
    }

    ProviderContainer& m_container;
    QPointer<OverlayRoute> m_route;
    QVBoxLayout* m_layout;
    QWidget* m_current = nullptr;
    PosModal* m_loading = nullptr;
    PosModal* m_form = nullptr;
    PosModal* m_receipt = nullptr;
    QWidget* m_sales = nullptr;
    QWidget* m_movement = nullptr;
    QVBoxLayout* m_balanceHolder = nullptr;
    CountToggle* m_toggle = nullptr;
    QWidget* m_countBox = nullptr;
    ModalTextField* m_count = nullptr;
    IconNote* m_variance = nullptr;
    ModalTextField* m_note = nullptr;
    EndDayBlock* m_endDay = nullptr;
    QVBoxLayout* m_notes = nullptr;
    PosModalButton* m_cancel = nullptr;
    PosModalButton* m_handOver = nullptr;
    bool m_counting = false;
    bool m_closedHere = false;
    bool m_watchingTraded = false;
};

// The least the point of sale's open-bills step needs here: with lines in
// the active bill, send the person back to it.
bool openBillsResolved(ProviderContainer& container) {
    if (container.read(cartProvider).state().isEmpty())
        return true;
    container.read(activeDestinationProvider).select(Destination::sell);
    return false;
}

}  // namespace

OverlayRoute* showCloseShiftDialog(QWidget* context, ProviderContainer& container,
                                   std::function<void(bool)> done) {
    if (!context || !openBillsResolved(container)) {
        if (done)
            done(false);
        return nullptr;
    }
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context, [c](OverlayRoute& route) -> QWidget* { return new CloseShiftPage(*c, route); },
        std::function<void(std::optional<bool>)>([done](std::optional<bool> result) {
            if (done)
                done(result.value_or(false));
        }));
}

}  // namespace velora
