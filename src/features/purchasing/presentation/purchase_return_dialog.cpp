/*
 * Runs a two-step dialog that collects a purchase return and hands back a draft. The page draws
 * nothing from its own data: each user action goes to the view holder, the holder signals a
 * change, and the page copies the new state into its widgets. A change of step swaps the whole
 * modal, while changes within a step update the widgets in place. Batch rows are reused between
 * searches and made a few at a time, so typing stays quick. Callbacks hold guarded pointers,
 * because the route, holder or page may be gone when they run.
 */
#include "features/purchasing/presentation/purchase_return_dialog.h"

#include "domain/common/iqd.h"
#include "kit/catalogue/product_name.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_pill.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <optional>

namespace velora {

namespace {

// Hidden rows kept for the batches a search may list again.
constexpr int kSpareRows = 120;
// The most rows made anew in one turn of the event loop: a search that lists
// many batches without a row yet shows the rows it has at once, and the
// others are made, in their places, over the next turns.
constexpr int kNewRowsPerTurn = 8;

const QString kRowTip =
    QStringLiteral("+ و - تغيّر الكمية · ↑ و ↓ للتنقل بين الدفعات · Enter للتالي");

// The quantity of one batch: minus, the figure, plus, and "الكل" (the
// maximum, or back to 0 from it). The steps take no focus: the row does,
// and "+"/"-" on the row step it.
class PurchaseReturnStepper : public QWidget {
public:
    // The buttons are made without actions and the figure without text. show() gives them both, so
    // a stepper must be shown a row before it can be used.
    PurchaseReturnStepper(PurchaseReturnDialogViewHolder* holder, QString batchId)
        : m_holder(holder), m_id(std::move(batchId)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(6));
        m_minus = new PosModalButton(QStringLiteral("−"), {}, Tone::plain);
        m_minus->setObjectName(QStringLiteral("returnBatchMinus"));
        m_count =
            new TextBlock(QString(), AppText::mono(14).withWeight(800).withColor(Roles::ink.base));
        m_count->setObjectName(QStringLiteral("returnBatchQty"));
        m_count->setAlign(TextBlock::Align::center);
        m_count->setMinimumWidth(dpi(34));
        m_plus = new PosModalButton(QStringLiteral("+"), {}, Tone::plain);
        m_plus->setObjectName(QStringLiteral("returnBatchPlus"));
        m_all = new PosModalButton(QStringLiteral("الكل"), {}, Tone::plain);
        m_all->setObjectName(QStringLiteral("returnBatchAll"));
        for (PosModalButton* b : {m_minus, m_plus})
            b->setFixedWidth(dpi(40));
        // Set through the button, so that each new action keeps it.
        for (PosModalButton* b : {m_minus, m_plus, m_all})
            b->setTakesFocus(false);
        row->addWidget(m_minus);
        row->addWidget(m_count, 0, Qt::AlignVCenter);
        row->addWidget(m_plus);
        row->addWidget(m_all);
    }

    // Only what changed is handed on: a button given an action lays itself
    // out again, and a keystroke shows every listed row anew.
    void show(const PurchaseReturnBatchRow& r) {
        m_count->setText(QString::number(r.qty));
        // An empty function takes the action away when the limit is reached. On the first call
        // m_shown is empty, so each button is set up whatever its flag says.
        if (!m_shown || m_shown->minusEnabled != r.minusEnabled)
            m_minus->setAction(r.minusEnabled ? stepBy(-1) : std::function<void()>());
        if (!m_shown || m_shown->plusEnabled != r.plusEnabled)
            m_plus->setAction(r.plusEnabled ? stepBy(1) : std::function<void()>());
        if (!m_shown || m_shown->allEnabled != r.allEnabled) {
            // The action captures a guarded holder and its own copy of the id, not the stepper, so
            // it doesn't depend on this widget when it runs.
            QPointer<PurchaseReturnDialogViewHolder> holder(m_holder);
            const QString id = m_id;
            m_all->setAction(r.allEnabled ? std::function<void()>([holder, id] {
                if (holder)
                    holder->toggleAll(id);
            })
                                          : std::function<void()>());
        }
        if (!m_shown || m_shown->allTip != r.allTip)
            m_all->setTip(r.allTip);
        // Stored last, because the comparisons above need the values of the previous call.
        m_shown = r;
    }

private:
    // Builds the action for one step, with delta -1 for minus and 1 for plus. It doesn't touch the
    // figure: the holder changes the quantity, and the new figure comes back through the page and
    // show().
    std::function<void()> stepBy(int delta) const {
        QPointer<PurchaseReturnDialogViewHolder> holder(m_holder);
        const QString id = m_id;
        return [holder, id, delta] {
            if (holder)
                holder->step(id, delta);
        };
    }

    QPointer<PurchaseReturnDialogViewHolder> m_holder;
    QString m_id;
    // The row last handed to show(), or empty before the first call. The buttons are compared
    // against it, so changing a button elsewhere would leave it out of step.
    std::optional<PurchaseReturnBatchRow> m_shown;
    PosModalButton* m_minus;
    TextBlock* m_count;
    PosModalButton* m_plus;
    PosModalButton* m_all;
};

// One returnable batch: its name (and "منتهية" when expired), the grey
// line of batch, supplier, delivery and cost, and the stepper; highlighted
// while a quantity is chosen.
class PurchaseReturnBatchRowWidget : public QWidget {
public:
    // Name, detail and expiry are drawn once here and copied into fields so that builtFor() can
    // compare them later. What changes while the row lives goes through show().
    PurchaseReturnBatchRowWidget(PurchaseReturnDialogViewHolder* holder,
                                 const PurchaseReturnBatchRow& r, std::function<void(int)> move)
        : m_holder(holder),
          m_id(r.batchId),
          m_name(r.name),
          m_detail(r.detail),
          m_expired(r.expired),
          m_move(std::move(move)) {
        setObjectName(QStringLiteral("returnBatch_") + r.batchId);
        // The row takes focus by Tab and by click, which its key handling relies on, since its
        // buttons take none.
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(kRowTip);
        setAttribute(Qt::WA_Hover);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(12), dpi(9), dpi(12), dpi(9));
        row->setSpacing(dpi(10));
        auto* text = new QVBoxLayout;
        text->setSpacing(dpi(3));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(8));
        head->addWidget(new ProductName(
            r.name, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base), 1));
        if (r.expired) {
            PagePillOptions tag;
            tag.label = QStringLiteral("منتهية");
            tag.color = Roles::danger.base;
            auto* pill = new PagePill(tag);
            pill->setObjectName(QStringLiteral("returnBatchExpired"));
            head->addWidget(pill);
        }
        head->addStretch(1);
        text->addLayout(head);
        auto* detail = new TextBlock(
            r.detail, AppText::sans(11.5).withWeight(500).withColor(Roles::quiet.base));
        detail->setSingleLine(true);
        detail->setObjectName(QStringLiteral("returnBatchDetail"));
        text->addWidget(detail);
        row->addLayout(text, 1);
        m_stepper = new PurchaseReturnStepper(holder, r.batchId);
        row->addWidget(m_stepper);
        // Must come after the stepper is made, because show() passes the row straight on to it.
        show(r);
    }

    const QString& batchId() const { return m_id; }
    // What the row was built with and never changes on it.
    bool builtFor(const PurchaseReturnBatchRow& r) const {
        // Quantity, chosen state and button limits are left out on purpose, since show() can
        // update those. A batch whose detail line differs from the one drawn here fails the test,
        // and showRows() then replaces the row.
        return r.batchId == m_id && r.name == m_name && r.expired == m_expired &&
               r.detail == m_detail;
    }

    void show(const PurchaseReturnBatchRow& r) {
        m_stepper->show(r);
        // The background depends on the chosen state, so a repaint is asked for when that flips,
        // not for each change of quantity. Going from 2 to 3 pieces leaves the frame alone, while
        // going from unchosen to chosen repaints it.
        if (r.chosen != m_chosen) {
            m_chosen = r.chosen;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the middle of a one-pixel line on pixel centres. A row 300
        // wide gets edges at 0.5 and 299.5, so a line of that width stays inside the widget and
        // sharp.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, dp(12), dp(12));
        p.fillPath(path, m_chosen ? Roles::warn.soft : Roles::surface.base);
        // Focus wins over the chosen state for the edge, with a thicker line in the accent colour.
        // The fill still shows whether the batch is chosen, so both can be seen together.
        const bool ring = hasFocus();
        p.setPen(
            QPen(ring ? Roles::accent.base : (m_chosen ? Roles::warnEdge : Roles::surface.strong),
                 ring ? dp(2) : dp(1)));
        p.drawPath(path);
    }
    // paintEvent() reads hasFocus(), so gaining or losing focus has to ask for a repaint to draw
    // or remove the ring.
    void focusInEvent(QFocusEvent* e) override {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        QWidget::focusOutEvent(e);
        update();
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!m_holder)
            return;
        const QString t = e->text();
        // Either the key code or the typed text is enough, so a "+" is taken even when the layout
        // reports it under another key code.
        if (e->key() == Qt::Key_Plus || t == QStringLiteral("+")) {
            m_holder->step(m_id, 1);
        } else if (e->key() == Qt::Key_Minus || t == QStringLiteral("-")) {
            m_holder->step(m_id, -1);
        } else if (e->key() == Qt::Key_Up) {
            // The row doesn't know its neighbours. The page supplied this callback and works out
            // which row or field gets the focus.
            m_move(-1);
        } else if (e->key() == Qt::Key_Down) {
            m_move(1);
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            // The same call as Enter in the search field. The row doesn't check whether going on
            // is allowed; it passes the request to the holder.
            m_holder->next();
        } else {
            // The base class ignores the key, which lets it travel on to the parent widgets. The
            // return matters: reaching accept() below would stop the key here.
            QWidget::keyPressEvent(e);
            return;
        }
        e->accept();
    }

private:
    QPointer<PurchaseReturnDialogViewHolder> m_holder;
    QString m_id;
    QString m_name;
    QString m_detail;
    bool m_expired = false;
    // Called with -1 for Up and 1 for Down.
    std::function<void(int)> m_move;
    PurchaseReturnStepper* m_stepper;
    // Starts false, so the first show() of a row already chosen counts as a change and asks for a
    // repaint.
    bool m_chosen = false;
};

// One delivery of step 2: the supplier, the delivery's number and counts,
// and its value.
QWidget* purchaseReturnDeliveryCard(const PurchaseReturnDeliveryCard& c, int index) {
    // Local to the function because nothing else needs the type. It declares no signals or slots,
    // so it does without Q_OBJECT.
    class Card : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
            p.fillPath(path, Roles::surface.soft);
        }
    };
    auto* card = new Card;
    // The index is the card's place in the view's list, counted from 0, so the first card is
    // returnDelivery0.
    card->setObjectName(QStringLiteral("returnDelivery%1").arg(index));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
    row->setSpacing(dpi(10));
    auto* text = new QVBoxLayout;
    text->setSpacing(dpi(3));
    auto* supplier =
        new TextBlock(c.supplier, AppText::sans(13.5).withWeight(800).withColor(Roles::ink.base));
    supplier->setSingleLine(true);
    text->addWidget(supplier);
    auto* detail =
        new TextBlock(c.detail, AppText::sans(11.5).withWeight(500).withColor(Roles::quiet.base));
    detail->setObjectName(QStringLiteral("returnDeliveryDetail"));
    text->addWidget(detail);
    row->addLayout(text, 1);
    auto* value =
        new TextBlock(c.value, AppText::mono(14).withWeight(800).withColor(Roles::ink.base));
    value->setObjectName(QStringLiteral("returnDeliveryValue"));
    // Keeps the figure in left-to-right order within the right-to-left text around it.
    value->setLtr(true);
    row->addWidget(value, 0, Qt::AlignVCenter);
    return card;
}

// The content of the overlay for both steps. It owns the holder, which keeps the search, choices
// and note, so these outlast the modal that is thrown away on each change of step.
class PurchaseReturnDialogPage : public QWidget {
public:
    PurchaseReturnDialogPage(ProviderContainer& container, OverlayRoute& route, bool expiringOnly,
                             std::optional<QString> scan)
        : m_route(&route) {
        setObjectName(QStringLiteral("purchaseReturnDialog"));
        // Made before build(), which reads its state at once. As a child of the page it is
        // destroyed with it.
        m_holder =
            new PurchaseReturnDialogViewHolder(container, expiringOnly, std::move(scan), this);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        connect(m_holder, &StateHolderBase::changed, this, [this] { present(); });
        // Covers the case where the holder replaces the search text itself. The comparison skips a
        // field that already shows that text; otherwise the new text also runs through textChanged
        // back into setSearch().
        connect(m_holder, &PurchaseReturnDialogViewHolder::searchReplaced, this, [this] {
            if (m_search && m_search->text() != m_holder->input().search)
                m_search->setText(m_holder->input().search);
        });
        build();
    }

protected:
    // Down in the search field moves to the first batch row, and returning true keeps the key from
    // the field. With no rows listed, the key takes its ordinary way. Testing against the current
    // field also excludes one left over from an earlier build.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_search && watched == m_search->edit() && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Down && !m_rows.isEmpty()) {
                m_rows.front()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    const PurchaseReturnDialogView& view() const { return m_holder->state(); }

    // Replaces the modal with one for the holder's current step. It runs from the constructor and
    // later from a timer set by present(), and it ends by calling present() to fill the widgets it
    // made.
    void build() {
        const PurchaseReturnDialogView& v = view();
        // Set before present() is called below, which would otherwise see a mismatch and schedule
        // another build instead of filling the widgets.
        m_builtStep = v.step;
        // There is no modal on the first build. Later, the old one is hidden at once and deleted
        // when control returns to the event loop.
        if (m_modal) {
            m_layout->removeWidget(m_modal);
            m_modal->hide();
            m_modal->deleteLater();
        }
        // These pointers lead into the old modal, so they are dropped together before the new body
        // sets its own. Null also carries meaning: m_search, m_list and m_chips are tested
        // elsewhere to tell which step is built. The row widgets need no separate deletion, as
        // they are children of the old list.
        m_search = nullptr;
        m_expiring = nullptr;
        m_list = nullptr;
        m_empty = nullptr;
        m_rows.clear();
        m_spare.clear();
        m_next = nullptr;
        m_issue = nullptr;
        m_chips = nullptr;
        m_settlement = nullptr;
        m_note = nullptr;
        m_settlementNote = nullptr;
        m_cards = nullptr;
        // The new card layout starts empty. Without this, going back and returning with the same
        // cards would compare as equal and leave the step without any.
        m_shownCards.clear();

        QList<QWidget*> body;
        QList<QWidget*> buttons;
        QPointer<OverlayRoute> route = m_route;
        if (v.step == 1) {
            body.append(pickBody());
            // Made without an action. present() gives it one when the view allows going on.
            m_next = new PosModalButton(v.nextLabel, {}, Tone::accent, PosIcon::chevL);
            m_next->setObjectName(QStringLiteral("returnNext"));
            m_next->setTip(QStringLiteral("التالي (Enter في البحث أو على دفعة)"));
            auto* cancel = new PosModalButton(
                QStringLiteral("إلغاء"),
                [route] {
                    if (route)
                        route->dismiss();
                },
                Tone::plain);
            cancel->setObjectName(QStringLiteral("returnCancel"));
            cancel->setTip(QStringLiteral("إلغاء (Esc)"));
            buttons = {m_next, cancel};
        } else {
            body.append(confirmBody(v));
            QPointer<PurchaseReturnDialogViewHolder> holder(m_holder);
            m_issue = new PosModalButton(
                QStringLiteral("إصدار المستندات"),
                [route, holder] {
                    // The draft is read when the button is pressed, not when it is built, so it
                    // holds the latest reason, settlement and note.
                    if (route && holder)
                        route->closeWith(holder->draft());
                },
                Tone::warn, PosIcon::check);
            m_issue->setObjectName(QStringLiteral("returnIssue"));
            m_issue->setTip(QStringLiteral("إصدار المستندات (Enter أو Space)"));
            auto* back = new PosModalButton(
                QStringLiteral("رجوع"),
                [holder] {
                    // This only asks the holder to change step. The modal is swapped afterwards,
                    // through the change signal and present().
                    if (holder)
                        holder->back();
                },
                Tone::plain);
            back->setObjectName(QStringLiteral("returnBack"));
            back->setTip(QStringLiteral("رجوع إلى الاختيار، دون فقد شيء (Esc يغلق)"));
            buttons = {m_issue, back};
        }

        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.size = PosModalSize::md;
        options.tone = Tone::warn;
        m_modal = new PosModal(QStringLiteral("إرجاع شراء جديد"), PosIcon::truck, body,
                               new PosModalFooter(buttons), options, this);
        m_modal->setObjectName(QStringLiteral("purchaseReturnModal"));
        m_layout->addWidget(m_modal);
        present();
        QPointer<PurchaseReturnDialogPage> self(this);
        // Focus waits for the next turn of the event loop, because on the first build the page is
        // still in its constructor and has no parent. Step 1 focuses the search, and step 2, where
        // m_search is null, the first reason.
        QTimer::singleShot(0, this, [self] {
            if (!self)
                return;
            if (self->m_search)
                self->m_search->edit()->setFocus(Qt::OtherFocusReason);
            else if (self->m_chips && !self->m_chips->chips().isEmpty())
                self->m_chips->chips().front()->setFocus(Qt::TabFocusReason);
        });
    }

    // Builds the frame of step 1 with an empty list. The rows, the state of the empty text and the
    // button's action come from present().
    QWidget* pickBody() {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(10));
        auto* bar = new QHBoxLayout;
        bar->setSpacing(dpi(8));
        ModalTextFieldOptions search;
        search.hint = QStringLiteral("ابحث أو امسح العلبة — المادة أو الدفعة أو المذخر…");
        search.icon = PosIcon::search;
        search.autofocus = true;
        QPointer<PurchaseReturnDialogViewHolder> holder(m_holder);
        search.onSubmitted = [holder](const QString&) {
            if (holder)
                holder->next();
        };
        m_search = new ModalTextField(search);
        m_search->setObjectName(QStringLiteral("returnSearch"));
        // Set before textChanged is connected, so restoring the search on the way back from step 2
        // isn't reported to the holder as typing.
        m_search->setText(m_holder->input().search);
        m_search->edit()->setToolTip(QStringLiteral("↓ إلى الدفعات · Enter للتالي"));
        m_search->edit()->installEventFilter(this);
        // Each edit goes to the holder, whose change signal leads to showRows() with the matching
        // batches.
        connect(m_search->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_holder->setSearch(t); });
        bar->addWidget(m_search, 1);
        PageChipOptions expiring;
        expiring.label = QStringLiteral("قريبة الانتهاء");
        expiring.icon = PosIcon::clock;
        expiring.selected = m_holder->input().expiringOnly;
        expiring.onTap = [holder] {
            if (holder)
                holder->toggleExpiring();
        };
        m_expiring = new PageChip(expiring);
        m_expiring->setObjectName(QStringLiteral("returnExpiring"));
        bar->addWidget(m_expiring, 0, Qt::AlignVCenter);
        column->addLayout(bar);

        m_empty = new TextBlock(
            purchase_return_dialog_view::kEmptyText,
            AppText::sans(12.5).withWeight(500).withColor(Roles::quiet.base).withLineHeight(1.6));
        m_empty->setObjectName(QStringLiteral("returnEmpty"));
        m_empty->setAlign(TextBlock::Align::center);
        column->addWidget(m_empty);
        auto* list = new QWidget;
        m_list = new QVBoxLayout(list);
        m_list->setContentsMargins(0, 0, 0, 0);
        m_list->setSpacing(dpi(8));
        column->addWidget(list);
        return box;
    }

    // Builds the frame of step 2. The cards and the settlement note get empty layouts here, which
    // present() fills and later refills when their content changes.
    QWidget* confirmBody(const PurchaseReturnDialogView& v) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        auto* cards = new QWidget;
        m_cards = new QVBoxLayout(cards);
        m_cards->setContentsMargins(0, 0, 0, 0);
        m_cards->setSpacing(dpi(8));
        column->addWidget(cards);

        QPointer<PurchaseReturnDialogViewHolder> holder(m_holder);
        QStringList labels;
        for (PurchaseReturnReason r : purchase_return_reason::all())
            labels << purchase_return_reason::label(r);
        QList<bool> on;
        // The view gives the reason as a position in the list of all reasons, the same order as
        // the labels. With a reason of 2, the third chip is on.
        for (int i = 0; i < labels.size(); ++i)
            on << (i == v.reason);
        m_chips = new ModalChipsBase(labels, on, [holder](int i) {
            // The chip's position is turned back into a reason through the same list, so labels
            // and reasons must keep one order. A position outside the list is ignored.
            const QList<PurchaseReturnReason> all = purchase_return_reason::all();
            if (holder && i >= 0 && i < all.size())
                holder->setReason(all[i]);
        });
        m_chips->setObjectName(QStringLiteral("returnReasons"));
        for (HoverButton* chip : m_chips->chips())
            chip->setTip(QStringLiteral("Tab للتالي · Enter أو Space للاختيار"));
        m_settlement = new ModalSegmented<PurchaseReturnSettlement>(
            v.settlement,
            {{PurchaseReturnSettlement::credit, QStringLiteral("قيد على الحساب"), PosIcon::users},
             {PurchaseReturnSettlement::cash, QStringLiteral("استرداد نقدي"), PosIcon::wallet}},
            [holder](PurchaseReturnSettlement s) {
                if (holder)
                    holder->setSettlement(s);
            });
        m_settlement->setObjectName(QStringLiteral("returnSettlement"));
        m_note = new ModalTextArea(QStringLiteral("استلمها مندوب المذخر…"), 3);
        m_note->setObjectName(QStringLiteral("returnNote"));
        m_note->setText(m_holder->input().note);
        // A note kept from an earlier visit to this step is continued at its end, not in front of
        // its first character.
        m_note->edit()->moveCursor(QTextCursor::End);
        connect(m_note->edit(), &QPlainTextEdit::textChanged, this,
                [this] { m_holder->setNote(m_note->text()); });
        auto* grid = new ModalGrid(
            {{true, new ModalField(m_chips, {.label = QStringLiteral("السبب"), .required = true})},
             {true,
              new ModalField(m_settlement, {.label = QStringLiteral("التسوية"), .required = true})},
             {true,
              new ModalField(m_note, {.label = QStringLiteral("ملاحظة"),
                                      .help = QStringLiteral("اختيارية — تُطبع على المستند")})}});
        column->addWidget(grid);
        auto* settlementNote = new QWidget;
        m_settlementNote = new QVBoxLayout(settlementNote);
        m_settlementNote->setContentsMargins(0, 0, 0, 0);
        // The new layout holds no note yet, so the remembered text is cleared. Otherwise present()
        // would take an unchanged text for one already shown.
        m_shownSettlementNote.clear();
        column->addWidget(settlementNote);
        // Filled once from the view when the step is built. present() doesn't refresh it, unlike
        // the settlement note above it.
        auto* delivery = new ModalNote(v.deliveryNote, Tone::accent, PosIcon::alert);
        delivery->setObjectName(QStringLiteral("returnDeliveryNote"));
        column->addWidget(delivery);
        return box;
    }

    // The row is found by id when the key is pressed, because its place may have changed since it
    // was made. With three rows, Up from row 0 gives -1 and goes to the search, while Down from
    // row 2 gives 3, which fits neither case, so the focus stays. An id that is not listed does
    // nothing.
    void moveFocus(const QString& fromId, int delta) {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i]->batchId() != fromId)
                continue;
            const int to = i + delta;
            if (to >= 0 && to < m_rows.size())
                m_rows[to]->setFocus(Qt::TabFocusReason);
            else if (to < 0 && m_search)
                m_search->edit()->setFocus(Qt::BacktabFocusReason);
            return;
        }
    }

    // Makes the list match the view. It reuses the row of a batch where it can, makes up to
    // kNewRowsPerTurn others, and calls itself again on a later turn while some are still to be
    // made.
    void showRows(const PurchaseReturnDialogView& v) {
        QStringList ids;
        for (const PurchaseReturnBatchRow& r : v.rows)
            ids << r.batchId;
        QStringList shown;
        for (const auto* w : m_rows)
            shown << w->batchId();
        // The same batches in the same order need no layout work, as after a step of a quantity.
        // While rows are still to be made, the shown list is shorter than the view's, so this test
        // fails and the work goes on below.
        if (ids == shown) {
            for (int i = 0; i < v.rows.size(); ++i)
                m_rows[i]->show(v.rows[i]);
            return;
        }
        // Hiding or moving rows can cost the focused one its focus, so its batch is remembered and
        // focused again at the end.
        QString focused;
        for (auto* w : m_rows) {
            if (w->hasFocus())
                focused = w->batchId();
        }
        // A search typed and taken back lists the same batches again: their
        // rows stay in the list, hidden, and are shown again instead of made
        // anew. The list is laid out once for the keystroke: rows are only
        // shown and hidden, and moved only when their order changes.
        QHash<QString, PurchaseReturnBatchRowWidget*> kept;
        // Gathers shown and spare rows by batch. Each row used below is taken out of the map, so
        // what remains at the end are the rows the view no longer lists.
        for (auto* w : std::as_const(m_rows))
            kept.insert(w->batchId(), w);
        for (auto* w : std::as_const(m_spare))
            kept.insert(w->batchId(), w);
        // Qt lays out every layout above a widget it shows, at once: shown
        // one by one, the rows would lay the whole list out once each. The
        // list's layout waits until all are shown or hidden, and runs once.
        m_list->setEnabled(false);
        QList<PurchaseReturnBatchRowWidget*> rows;
        rows.reserve(v.rows.size());
        int made = 0;
        bool more = false;
        for (const PurchaseReturnBatchRow& r : v.rows) {
            const QString id = r.batchId;
            PurchaseReturnBatchRowWidget* row = kept.take(id);
            // A row can't redraw its name, detail or expiry, so one built with other values is
            // discarded. The batch then counts as new and falls under the limit for this turn.
            if (row && !row->builtFor(r)) {
                m_list->removeWidget(row);
                row->hide();
                row->deleteLater();
                row = nullptr;
            }
            if (row) {
                row->show(r);
            } else if (made == kNewRowsPerTurn) {
                // Skips the batch but goes on with the loop, since later batches may have a row to
                // reuse. With 30 batches and no rows yet, the passes end with 8, 16, 24 and 30
                // rows.
                more = true;
                continue;
            } else {
                ++made;
                row = new PurchaseReturnBatchRowWidget(
                    m_holder, r, [this, id](int delta) { moveFocus(id, delta); });
                // New rows are added at the end of the layout, even for a batch in the middle of
                // the view. The order check below then finds them out of place.
                m_list->addWidget(row);
            }
            rows.append(row);
        }
        // The listed rows keep the list's order among themselves; when they
        // do not, they go to its end in the order of the view.
        int last = -1;
        // Positions must rise along the view's order, but gaps are fine, since hidden spare rows
        // may lie between. Positions 0, 3, 7 pass, while 0, 4, 2 fail at the last one and cause
        // the move.
        bool inOrder = true;
        for (auto* row : std::as_const(rows)) {
            const int at = m_list->indexOf(row);
            if (at < last) {
                inOrder = false;
                break;
            }
            last = at;
        }
        if (!inOrder) {
            // All are removed before any is added back, which leaves them after the spare rows in
            // the view's order. Removing a widget from a layout doesn't delete it or change its
            // parent.
            for (auto* row : std::as_const(rows))
                m_list->removeWidget(row);
            for (auto* row : std::as_const(rows))
                m_list->addWidget(row);
        }
        m_spare.clear();
        // The rows left over become the new spares, and those above the limit are deleted: of 150,
        // 120 stay and 30 go. The map has no fixed order, so which ones stay is not by age or
        // place.
        for (auto* w : std::as_const(kept)) {
            w->hide();
            if (m_spare.size() < kSpareRows) {
                m_spare.append(w);
            } else {
                m_list->removeWidget(w);
                w->deleteLater();
            }
        }
        for (auto* row : std::as_const(rows))
            row->setVisible(true);
        // The order matters: activate() does nothing on a disabled layout, nor on one that still
        // counts as laid out, hence enabling and invalidating first.
        m_list->setEnabled(true);
        m_list->invalidate();
        m_list->activate();
        m_rows = rows;
        // If the focused batch is no longer listed, no row is given the focus here.
        for (auto* row : std::as_const(m_rows)) {
            if (row->batchId() == focused)
                row->setFocus(Qt::OtherFocusReason);
        }
        // The flag keeps a single timer pending, so several changes within one turn share one
        // follow-up pass.
        if (more && !m_moreRows) {
            m_moreRows = true;
            QPointer<PurchaseReturnDialogPage> self(this);
            QTimer::singleShot(0, this, [self] {
                if (!self)
                    return;
                // Cleared before showRows() runs, so that the call can set the next timer when
                // rows are still to be made.
                self->m_moreRows = false;
                // The step may have changed since the timer was set, so both the view and the
                // built modal must still be on step 1. The current view is read again, so a search
                // changed meanwhile gets its own rows.
                if (self->m_list && self->view().step == 1 && self->m_builtStep == 1)
                    self->showRows(self->view());
            });
        }
    }

    // Brings the built widgets in line with the holder's state. It runs on each change signal and
    // at the end of build(), so it must be fit to run again with nothing changed.
    void present() {
        const PurchaseReturnDialogView& v = view();
        if (v.step != m_builtStep) {
            // The rebuild waits a turn because the change may come from a button inside the modal
            // about to be replaced, whose handler should finish first. The step is compared again
            // in the timer: when several are queued, the first rebuilds and the rest find nothing
            // to do.
            QPointer<PurchaseReturnDialogPage> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self && self->view().step != self->m_builtStep)
                    self->build();
            });
            return;
        }
        if (v.step == 1) {
            m_expiring->setSelected(v.expiringOnly);
            m_empty->setVisible(v.emptyShown);
            showRows(v);
            m_next->setLabel(v.nextLabel);
            QPointer<PurchaseReturnDialogViewHolder> holder(m_holder);
            // The action is set only while going on is allowed; an empty function removes it
            // otherwise.
            m_next->setAction(v.nextEnabled ? std::function<void()>([holder] {
                if (holder)
                    holder->next();
            })
                                            : std::function<void()>());
            return;
        }
        QList<bool> on;
        for (int i = 0; i < m_chips->chips().size(); ++i)
            on << (i == v.reason);
        m_chips->setOn(on);
        m_settlement->setValue(v.settlement);
        // The note is made anew only when its text differs, so choosing another reason with the
        // same text leaves it in place.
        if (v.settlementNote != m_shownSettlementNote) {
            m_shownSettlementNote = v.settlementNote;
            clearLayout(m_settlementNote);
            auto* note = new ModalNote(v.settlementNote, Tone::accent, PosIcon::alert);
            note->setObjectName(QStringLiteral("returnSettlementNote"));
            m_settlementNote->addWidget(note);
        }
        // When any card differs, all are made again, which keeps their numbered names in step with
        // their places.
        if (v.cards != m_shownCards) {
            m_shownCards = v.cards;
            clearLayout(m_cards);
            for (int i = 0; i < v.cards.size(); ++i)
                m_cards->addWidget(purchaseReturnDeliveryCard(v.cards[i], i));
        }
    }

    QPointer<OverlayRoute> m_route;
    PurchaseReturnDialogViewHolder* m_holder = nullptr;
    QVBoxLayout* m_layout = nullptr;
    // Guarded, and null until the first build.
    QPointer<PosModal> m_modal;
    // The step the present modal was made for. Between a change of step and the delayed rebuild it
    // differs from the view's step, and present() leaves the widgets alone during that time.
    int m_builtStep = 1;
    ModalTextField* m_search = nullptr;
    PageChip* m_expiring = nullptr;
    TextBlock* m_empty = nullptr;
    QVBoxLayout* m_list = nullptr;
    // The visible rows in the view's order. It may hold fewer than the view lists while new ones
    // are still being made.
    QList<PurchaseReturnBatchRowWidget*> m_rows;
    // Rows of batches the search no longer lists, hidden.
    QList<PurchaseReturnBatchRowWidget*> m_spare;
    // The rows still to make for the list shown are due on the next turn.
    bool m_moreRows = false;
    PosModalButton* m_next = nullptr;
    PosModalButton* m_issue = nullptr;
    ModalChipsBase* m_chips = nullptr;
    ModalSegmented<PurchaseReturnSettlement>* m_settlement = nullptr;
    ModalTextArea* m_note = nullptr;
    QVBoxLayout* m_settlementNote = nullptr;
    // The text and, below, the cards now on screen, kept so that present() can tell whether to
    // make them again. Both are cleared when step 2 is built.
    QString m_shownSettlementNote;
    QVBoxLayout* m_cards = nullptr;
    QList<PurchaseReturnDeliveryCard> m_shownCards;
};

}  // namespace

// The result is the draft passed to closeWith() by the issue button. The other ways out dismiss
// the route and give an empty result.
QCoro::Task<std::optional<PurchaseReturnDraft>> showPurchaseReturnDialog(
    QWidget* context, ProviderContainer& container, bool expiringOnly,
    std::optional<QString> scan) {
    // The callback keeps a pointer to the container, not a copy, so the container must still exist
    // when the page is made and for as long as the page uses it. The scan text is captured by
    // value.
    ProviderContainer* c = &container;
    return showPosModal<PurchaseReturnDraft>(
        context, [c, expiringOnly, scan](OverlayRoute& route) -> QWidget* {
            return new PurchaseReturnDialogPage(*c, route, expiringOnly, scan);
        });
}

}  // namespace velora
