/*
 * Builds the dialog that moves cash between safe and drawer and keeps its widgets in step with
 * what is typed. CashMovePage holds the direction and the chosen preset itself, while balance,
 * busy, ready, error and booked come from CashMoveViewHolder. Typing, tapping a tile or a chip,
 * and state changes short of booked end in refresh, which recomputes the figures and decides
 * whether booking is possible. book hands amount, direction and reason to the holder; when its
 * state turns booked, the page closes the route.
 */
#include "features/shifts/presentation/cash_move_modal.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "features/shifts/application/cash_move.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Blank space between two blocks of the body.
QWidget* moveModalGap(int height) {
    auto* space = new QWidget;
    space->setFixedHeight(dpi(height));
    return space;
}

// One of the two direction tiles: icon, label and second line; the chosen
// one in the brand colours.
class DirectionTile : public HoverButton {
public:
    DirectionTile(PosIcon icon, const QString& label, const QString& line,
                  std::function<void()> onTap)
        : HoverButton(std::move(onTap)) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        layout->setSpacing(dpi(10));
        m_icon = new Ic(icon, 20);
        layout->addWidget(m_icon);
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        m_label = shift_parts::text(label, 13.5, T::ink, 800);
        column->addWidget(m_label);
        column->addWidget(shift_parts::text(line, 11.5, T::muted, 500));
        layout->addLayout(column, 1);
        setFocusRadius(12);
    }
    void setChosen(bool chosen) {
        m_chosen = chosen;
        m_icon->setColor(chosen ? T::brand : T::muted);
        m_label->setStyle(m_label->style().withColor(chosen ? T::brandDeep : T::ink));
        // Icon and label are recoloured above, but outline and fill are read from m_chosen while
        // painting, so the tile has to be repainted.
        update();
    }
    bool isChosen() const { return m_chosen; }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset puts a one-pixel outline inside the widget's edge, where it would
        // otherwise be half cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_chosen ? T::brand : T::line, dp(m_chosen ? 1.5 : 1)));
        p.setBrush(m_chosen ? T::brandSoft : (look.hover > 0.5 ? T::soft : T::white));
        p.drawRoundedRect(r, dp(12), dp(12));
    }

private:
    Ic* m_icon;
    TextBlock* m_label;
    bool m_chosen = false;
};

// The dialog's page and its state.
class CashMovePage : public QWidget {
public:
    CashMovePage(ProviderContainer& container, OverlayRoute& route)
        : m_view(new CashMoveViewHolder(container, this)), m_route(&route) {
        auto* directions = new QWidget;
        auto* row = new QHBoxLayout(directions);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(10));
        m_in = new DirectionTile(PosIcon::arrowDown, QStringLiteral("إدخال نقد"),
                                 QStringLiteral("من الخزنة إلى الدرج"),
                                 [this] { choose(CashDirection::intoDrawer); });
        m_in->setObjectName(QStringLiteral("cashMoveIn"));
        m_out = new DirectionTile(PosIcon::arrowUp, QStringLiteral("إخراج نقد"),
                                  QStringLiteral("من الدرج إلى الخزنة"),
                                  [this] { choose(CashDirection::outOfDrawer); });
        m_out->setObjectName(QStringLiteral("cashMoveOut"));
        row->addWidget(m_in, 1);
        row->addWidget(m_out, 1);

        m_amount =
            shift_parts::moneyField(QStringLiteral("cashMoveAmount"), QStringLiteral("0"), true);
        auto* amountBlock = new QWidget;
        auto* amountLayout = new QVBoxLayout(amountBlock);
        amountLayout->setContentsMargins(0, 0, 0, 0);
        amountLayout->setSpacing(dpi(4));
        amountLayout->addWidget(m_amount);
        m_amountError =
            shift_parts::text(QStringLiteral("أكبر من الموجود في الدرج"), 12, T::error, 600);
        m_amountError->setObjectName(QStringLiteral("cashMoveAmountError"));
        amountLayout->addWidget(m_amountError);
        auto* amountField = new ModalField(amountBlock, QStringLiteral("المبلغ"));

        auto* reasonBlock = new QWidget;
        auto* reasonLayout = new QVBoxLayout(reasonBlock);
        reasonLayout->setContentsMargins(0, 0, 0, 0);
        reasonLayout->setSpacing(dpi(8));
        reasonLayout->addWidget(shift_parts::text(
            QStringLiteral("مبلغ يخرج من الدرج بلا سبب مكتوب يُفقد عدّ آخر اليوم معناه."), 12,
            T::muted));
        m_chipsHolder = new QVBoxLayout;
        m_chipsHolder->setContentsMargins(0, 0, 0, 0);
        reasonLayout->addLayout(m_chipsHolder);
        m_reasonHolder = new QVBoxLayout;
        m_reasonHolder->setContentsMargins(0, 0, 0, 0);
        reasonLayout->addLayout(m_reasonHolder);
        // The figure lines below do not exist yet, so refresh must not run here. makeReasonArea
        // sets the text before it connects the text signal to refresh, which keeps this call
        // quiet.
        makeReasonArea({});
        auto* reasonField = new ModalField(reasonBlock, QStringLiteral("السبب"));

        auto* drawer = new QWidget;
        auto* drawerRow = new QHBoxLayout(drawer);
        drawerRow->setContentsMargins(0, dpi(4), 0, dpi(4));
        m_now = shift_parts::text({}, 13, T::muted, 600);
        m_now->setObjectName(QStringLiteral("cashMoveDrawerNow"));
        drawerRow->addWidget(m_now, 1);
        m_after = new TextBlock({}, AppText::mono(15).withWeight(800));
        m_after->setObjectName(QStringLiteral("cashMoveAfter"));
        m_after->setLtr(true);
        m_after->setLayoutDirection(Qt::LeftToRight);
        m_after->setSingleLine(true);
        drawerRow->addWidget(m_after);

        auto* note = new ModalNote(
            QStringLiteral("تُسجَّل الحركة في دفتر النقد باسمك ووقتها، ولا تُحذف — تصحيحها يكون "
                           "بحركة معاكسة."),
            Tone::accent, PosIcon::alert);
        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);

        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("cashMoveCancel"));
        // One booking button per direction (each with its arrow); the other is hidden.
        m_bookIn =
            new PosModalButton(QStringLiteral("إدخال النقد"), {}, Tone::accent, PosIcon::arrowDown);
        m_bookOut =
            new PosModalButton(QStringLiteral("إخراج النقد"), {}, Tone::accent, PosIcon::arrowUp);
        // Gives m_book a valid target before refresh first runs; from then on refresh points it at
        // the button of the chosen direction.
        m_book = m_bookIn;
        auto* footer = new PosModalFooter({m_bookIn, m_bookOut, m_cancel});

        PosModalOptions options;
        options.subtitle = QStringLiteral("إدخال أو إخراج نقد من الدرج — بلا بيع");
        options.tone = Tone::accent;
        options.size = PosModalSize::sm;
        m_modal =
            new PosModal(QStringLiteral("حركة نقد"), PosIcon::cash,
                         {directions, moveModalGap(16), amountField, moveModalGap(14), reasonField,
                          moveModalGap(12), drawer, moveModalGap(8), note, errorBox},
                         footer, options, this);
        m_modal->setObjectName(QStringLiteral("cashMoveModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_modal);

        connect(m_amount->edit(), &QLineEdit::textChanged, this, [this] { refresh(); });
        // Enter goes to whichever button m_book names at that moment and does nothing while that
        // button is disabled, so the conditions set in refresh hold for the keyboard too.
        connect(m_amount->edit(), &QLineEdit::returnPressed, this, [this] {
            if (m_book->isEnabledButton())
                m_book->activate();
        });
        connect(m_view, &StateHolderBase::changed, this, [this] {
            const CashMoveState& state = m_view->state();
            // A booked move ends the dialog, so the widgets are not refreshed any more.
            if (state.booked) {
                if (m_route)
                    m_route->closeWith(true);
                return;
            }
            const QString error = state.error.value_or(QString());
            // The holder reports all its changes through one signal. Comparing with the text last
            // shown keeps the note from being rebuilt when something else changed, such as busy; a
            // missing error counts as an empty text.
            if (error != m_shownError) {
                m_shownError = error;
                showNoteIn(m_error, error.isEmpty() ? QString() : QStringLiteral("cashMoveError"),
                           error);
            }
            refresh();
        });
        // These come last because refresh touches widgets from every block above, so all of them
        // have to exist.
        rebuildChips();
        refresh();
    }

private:
    std::int64_t balance() const { return m_view->state().balanceIqd; }
    // Empty or unreadable text counts as 0, which refresh does not let through for booking.
    std::int64_t amount() const { return tryParseDigits(m_amount->text()).value_or(0); }
    QString reason() const {
        // A chosen preset wins over typed text. The typed text stays in its hidden area and counts
        // again once the preset is taken back.
        if (m_preset >= 0)
            return cashMoveReasons(m_direction).value(m_preset);
        return m_reason->text().trimmed();
    }

    void choose(CashDirection direction) {
        // The reason area is remade only when the direction really changes, to show the fitting
        // hint, and takes the typed text along. The preset is dropped even when the same tile is
        // tapped again; its index refers to the reasons of one direction and must not carry over
        // to the other.
        if (direction != m_direction) {
            m_direction = direction;
            makeReasonArea(m_reason->text());
        }
        m_preset = -1;
        rebuildChips();
        refresh();
    }
    // The free reason field, with the hint of the direction and `text`.
    void makeReasonArea(const QString& text) {
        const bool into = m_direction == CashDirection::intoDrawer;
        // deleteLater frees the old area only once control is back in the event loop. Until then
        // it is out of the layout, hidden and without its name, so that a search by name finds the
        // new area.
        if (m_reason) {
            m_reasonHolder->removeWidget(m_reason);
            m_reason->hide();
            m_reason->setObjectName({});
            m_reason->deleteLater();
        }
        m_reason = new ModalTextArea(into ? QStringLiteral("مثلاً: فكة ٢٥٠ ألف من الخزنة")
                                          : QStringLiteral("مثلاً: تسليم ٥٠٠ ألف لصاحب الصيدلية"),
                                     2);
        m_reason->setObjectName(QStringLiteral("cashMoveReason"));
        m_reason->setText(text);
        connect(m_reason->edit(), &QPlainTextEdit::textChanged, this, [this] { refresh(); });
        m_reasonHolder->addWidget(m_reason);
    }
    void togglePreset(int index) {
        // Tapping the chosen chip takes the choice back: with m_preset at 1, a tap on 1 gives -1
        // and a tap on 2 gives 2. The chips then receive all three states, so at most one is lit.
        m_preset = m_preset == index ? -1 : index;
        m_chips->setOn({m_preset == 0, m_preset == 1, m_preset == 2});
        refresh();
    }
    void rebuildChips() {
        if (m_chips) {
            m_chipsHolder->removeWidget(m_chips);
            m_chips->hide();
            m_chips->setObjectName({});
            m_chips->deleteLater();
        }
        // New chips start all off, so m_preset has to be -1 whenever this runs; choose resets it
        // before the call.
        m_chips = new ModalChipsBase(cashMoveReasons(m_direction), {false, false, false},
                                     [this](int i) { togglePreset(i); });
        m_chips->setObjectName(QStringLiteral("cashMovePresets"));
        m_chipsHolder->addWidget(m_chips);
    }

    void refresh() {
        const bool into = m_direction == CashDirection::intoDrawer;
        m_in->setChosen(into);
        m_out->setChosen(!into);
        const std::int64_t b = balance();
        const std::int64_t a = amount();
        // Only taking cash out can overdraw, and taking out exactly the balance is allowed. With
        // 50,000 in the drawer, 60,000 going out is overdrawn, while 50,000 passes and leaves 0.
        const bool overdrawn = !into && b < a;
        m_amount->setError(overdrawn);
        m_amountError->setVisible(overdrawn);
        m_reason->setVisible(m_preset < 0);
        // Figures are isolated, so that a negative one keeps its minus in
        // front of the digits inside the Arabic line.
        m_now->setText(QStringLiteral("الدرج الآن ") + isolate(Iqd::format(b)) +
                       QStringLiteral(" · يصبح"));
        // The outcome is shown even for a move that is refused: 50,000 less 60,000 comes to minus
        // 10,000, next to the error under the amount.
        const std::int64_t after = into ? b + a : b - a;
        m_after->setText(isolate(Iqd::format(after)));
        m_after->setStyle(m_after->style().withColor(into ? T::green : T::danger));
        m_book = into ? m_bookIn : m_bookOut;
        PosModalButton* other = into ? m_bookOut : m_bookIn;
        // The hidden button gives up its action, name and default mark before the visible one gets
        // them, so a single button answers to cashMoveBook and to Enter, also right after a change
        // of direction.
        other->setAction({});
        other->setVisible(false);
        other->setObjectName({});
        other->setDefault(false);
        m_book->setVisible(true);
        m_book->setObjectName(QStringLiteral("cashMoveBook"));
        m_book->setDefault(true);
        const bool busy = m_view->state().busy;
        const bool ready = m_view->state().ready;
        // Booking needs all of this at once: an amount above 0, a reason that is more than blanks,
        // no overdraw, no booking under way, and a holder that reports ready. If one is missing,
        // the button gets an empty action.
        const bool enabled = a > 0 && !reason().isEmpty() && !overdrawn && !busy && ready;
        m_book->setBusy(busy);
        m_book->setAction(enabled ? std::function<void()>([this] { book(); })
                                  : std::function<void()>());
        // While a booking runs, Cancel has no action, so it cannot dismiss the dialog before the
        // outcome is known.
        m_cancel->setAction(busy ? std::function<void()>() : std::function<void()>([this] {
            if (m_route)
                m_route->dismiss();
        }));
    }

    // The values are read afresh at the press. refresh has run after each edit, so they are the
    // ones it checked.
    void book() { m_view->book(amount(), m_direction, reason()); }

    CashMoveViewHolder* m_view;
    // Watched, because the route can be gone when a booking ends or a button is pressed.
    QPointer<OverlayRoute> m_route;
    // The error text on display, kept to tell a new error from a repeated one.
    QString m_shownError;
    PosModal* m_modal;
    DirectionTile* m_in;
    DirectionTile* m_out;
    ModalTextField* m_amount;
    TextBlock* m_amountError;
    QVBoxLayout* m_chipsHolder;
    ModalChipsBase* m_chips = nullptr;
    QVBoxLayout* m_reasonHolder;
    ModalTextArea* m_reason = nullptr;
    TextBlock* m_now;
    TextBlock* m_after;
    QVBoxLayout* m_error;
    PosModalButton* m_cancel;
    PosModalButton* m_bookIn;
    PosModalButton* m_bookOut;
    // Points at m_bookIn or m_bookOut, whichever fits the direction; it is not a third button.
    PosModalButton* m_book;
    CashDirection m_direction = CashDirection::intoDrawer;
    // Index into the reasons of the current direction, or -1 while the free text counts.
    int m_preset = -1;
};

}  // namespace

// The builder keeps only the container's address, so the container has to outlive the dialog. The
// page closes with true after a booking, but the empty callback drops that result.
OverlayRoute* showCashMoveModal(QWidget* context, ProviderContainer& container) {
    ProviderContainer* c = &container;
    return showPosModal<bool>(
        context, [c](OverlayRoute& route) -> QWidget* { return new CashMovePage(*c, route); },
        std::function<void(std::optional<bool>)>());
}

}  // namespace velora
