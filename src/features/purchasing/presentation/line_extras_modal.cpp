/*
 * Builds the modal that edits one purchase line's extras: free units, a settled promise, a
 * promised bonus, a cash bonus and the line's discount. Fields, chips and buttons pass input to
 * setters on LineExtrasViewHolder; its changed signal runs show, which writes the new view into
 * the widgets. The page works out no amounts itself. Its parts are made once, except the two chip
 * lists, which are made again when their labels change. The finish button closes the route with
 * the edited line, and cancel dismisses it.
 */
#include "features/purchasing/presentation/line_extras_modal.h"

#include "features/purchasing/application/line_extras_view.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_segmented.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/picker/date_picker.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

TextBlock* extrasText(const QString& text, qreal size, const QColor& color, int weight = 500) {
    auto* block = new TextBlock(text, AppText::sans(size).withColor(color).withWeight(weight));
    return block;
}

// A soft brand-tinted box around a column of parts.
class ExtrasBox : public QWidget {
public:
    explicit ExtrasBox(bool emphasised) : m_emphasised(emphasised) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        m_layout->setSpacing(dpi(4));
    }
    QVBoxLayout* column() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_emphasised ? T::brand : T::line, dp(1)));
        p.setBrush(m_emphasised ? T::brandSoft : T::soft);
        // The pen is centred on the rectangle's edge, so the half pixel inset keeps a one pixel
        // outline inside the widget: a box 100 wide is outlined from 0.5 to 99.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
    }

private:
    QVBoxLayout* m_layout;
    bool m_emphasised;
};

// Gives back two things: the widget as the result and its layout through `layout`, which the
// caller fills. The widget has no parent until the caller places it in a layout or a field.
QWidget* extrasColumn(QVBoxLayout*& layout, int spacing = 10) {
    auto* w = new QWidget;
    layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(spacing));
    return w;
}

ModalTextField* extrasNumberField(const char* name, bool grouped) {
    ModalTextField::Options options;
    options.hint = QStringLiteral("0");
    options.mono = true;
    options.ltr = true;
    // The money fields (cash and discount) ask for grouping; the unit counts (free and promised)
    // do not.
    options.grouped = grouped;
    options.keyboardType = Qt::ImhDigitsOnly;
    auto* field = new ModalTextField(options);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

// The page of the modal: every part is made once; the view decides what
// shows and what the texts say.
class LineExtrasPage : public QWidget {
public:
    // The order here matters: the holder comes first because the parts take their starting values
    // from its input, the signals are connected once the parts are filled, and the first show
    // comes last because it writes to nearly every part.
    LineExtrasPage(ProviderContainer& container, const PurchaseDraftLine& line, OverlayRoute& route)
        : m_route(&route) {
        m_view = new LineExtrasViewHolder(container, line, this);
        const LineExtrasInput& input = m_view->input();

        m_free = extrasNumberField("lineExtrasFree", false);
        m_free->setText(input.freeText);
        auto* freeField = new ModalField(
            m_free,
            ModalFieldOptions{QStringLiteral("مجاناً — واصل الآن"), false,
                              QStringLiteral("وحدات في الصندوق اليوم — تدخل المخزون فوراً")});

        // The settle card.
        QVBoxLayout* settle = nullptr;
        m_settleCard = extrasColumn(settle, 8);
        m_settleCard->setObjectName(QStringLiteral("lineExtrasSettleCard"));
        // A single chip used as a switch, so the index it reports is ignored. It starts unlit, and
        // show lights it from settleOn; the tap itself only tells the holder.
        m_settleToggle = new ModalChipsBase({QStringLiteral("هذا يسدد ذمة سابقة")}, {false},
                                            [this](int) { m_view->toggleSettle(); });
        m_settleToggle->setObjectName(QStringLiteral("lineExtrasSettleToggle"));
        settle->addWidget(m_settleToggle);
        m_settleHeader = extrasText({}, 12, T::muted);
        settle->addWidget(m_settleHeader);
        m_settleBody = extrasColumn(m_settleBodyLayout, 8);
        settle->addWidget(m_settleBody);
        m_settleBodyLayout->addWidget(new ModalNote(
            QStringLiteral("تسديد ذمة قديمة — ليست خصماً على هذه القائمة، ولا تُحسب تخفيضاً في "
                           "كلفة اليوم."),
            Tone::accent));
        m_settleRemain = extrasText({}, 12.5, T::ink, 700);
        m_settleRemain->setObjectName(QStringLiteral("lineExtrasSettleRemain"));
        m_settleBodyLayout->addWidget(m_settleRemain);
        m_overSettle = extrasText({}, 12.5, T::error, 700);
        m_overSettle->setObjectName(QStringLiteral("lineExtrasOverSettle"));
        m_settleBodyLayout->addWidget(m_overSettle);

        // The representative.
        QVBoxLayout* repColumn = nullptr;
        auto* repHolder = extrasColumn(repColumn, 0);
        // The column is empty at this point. Its layout is kept so that setChoices can put the
        // representative chips into it on the first show.
        m_repLayout = repColumn;
        m_repField =
            new ModalField(repHolder, ModalFieldOptions{QStringLiteral("المندوب"), true,
                                                        QStringLiteral("من وعد بهذا البونص")});

        // The promise group.
        m_promiseHeader = new PosModalButton(
            {}, [this] { m_view->togglePromiseGroup(); },
            PosModalButtonOptions{Tone::plain, PosIcon::gift});
        // The group's label is empty until show writes it together with the summary, so a closed
        // group still tells what has been entered in it. The cash group's header works the same
        // way.
        m_promiseHeader->setObjectName(QStringLiteral("lineExtrasPromiseGroup"));
        QVBoxLayout* promise = nullptr;
        m_promiseBody = extrasColumn(promise, 8);
        promise->addWidget(new ModalNote(
            QStringLiteral("وعد لم يصل — لا يدخل المخزون ولا يظهر على الرف. يُسجَّل ذمة على "
                           "المندوب حتى يسلّمه."),
            Tone::warn, PosIcon::warn));
        m_promised = extrasNumberField("lineExtrasPromised", false);
        m_promised->setText(input.promisedText);
        promise->addWidget(new ModalField(m_promised, QStringLiteral("الكمية الموعودة")));
        m_date = new PosModalButton({}, {}, PosModalButtonOptions{Tone::plain, PosIcon::calendar});
        m_date->setObjectName(QStringLiteral("lineExtrasPromisedDate"));
        m_date->setAction([this] { pickDate(); });
        promise->addWidget(new ModalField(
            m_date, ModalFieldOptions{QStringLiteral("موعد الوصول"), false,
                                      QStringLiteral("اختياري — نصفهم يقول «قريباً»")}));

        // The cash group.
        m_cashHeader = new PosModalButton(
            {}, [this] { m_view->toggleCashGroup(); },
            PosModalButtonOptions{Tone::plain, PosIcon::cash});
        m_cashHeader->setObjectName(QStringLiteral("lineExtrasCashGroup"));
        QVBoxLayout* cash = nullptr;
        m_cashBody = extrasColumn(cash, 8);
        m_cash = extrasNumberField("lineExtrasCash", true);
        m_cash->setText(input.cashText);
        cash->addWidget(new ModalField(m_cash, QStringLiteral("المبلغ")));
        // This control and the owed one below take their starting choice here, and show does not
        // set them again. They report to the holder but do not follow it, so a holder that changed
        // these values by itself would leave them showing the old choice.
        auto* settlement = new ModalSegmented<CashSettlement>(
            input.cashSettlement,
            {{CashSettlement::offInvoice, cash_settlement::label(CashSettlement::offInvoice), {}},
             {CashSettlement::toDrawer, cash_settlement::label(CashSettlement::toDrawer), {}},
             {CashSettlement::outside, cash_settlement::label(CashSettlement::outside), {}}},
            [this](CashSettlement s) { m_view->setCashSettlement(s); });
        settlement->setObjectName(QStringLiteral("lineExtrasSettlement"));
        cash->addWidget(new ModalField(settlement, QStringLiteral("التسوية")));
        auto* owed = new ModalSegmented<bool>(
            input.cashOwed,
            {{false, QStringLiteral("واصل الآن"), {}}, {true, QStringLiteral("بذمة المندوب"), {}}},
            [this](bool o) { m_view->setCashOwed(o); });
        owed->setObjectName(QStringLiteral("lineExtrasOwed"));
        cash->addWidget(new ModalField(owed, QStringLiteral("الحالة")));
        m_owedNote = new ModalNote(
            QStringLiteral("مبلغ موعود — لا يدخل الصندوق اليوم ولا يُخصم من هذه الفاتورة."),
            Tone::warn, PosIcon::warn);
        cash->addWidget(m_owedNote);

        m_discount = extrasNumberField("lineExtrasDiscount", true);
        m_discount->setText(input.discountText);
        auto* discountField = new ModalField(
            m_discount, ModalFieldOptions{QStringLiteral("خصم المادة"), false,
                                          QStringLiteral("خصم المذخر على هذه المادة وحدها")});

        auto* costBox = new ExtrasBox(true);
        costBox->column()->addWidget(
            extrasText(QStringLiteral("الكلفة الفعلية للوحدة"), 12, T::brandDeep, 700));
        m_unitLine = extrasText({}, 12, T::ink2);
        m_unitLine->setObjectName(QStringLiteral("lineExtrasUnitLine"));
        costBox->column()->addWidget(m_unitLine);
        m_unitCost = new TextBlock({}, AppText::mono(20).withWeight(800).withColor(T::brandDeep));
        m_unitCost->setObjectName(QStringLiteral("lineExtrasUnitCost"));
        m_unitCost->setLtr(true);
        costBox->column()->addWidget(m_unitCost);

        // Kept as a member, unlike the cost box above, because show hides it when the view has no
        // projection to tell.
        m_projection = new ExtrasBox(false);
        m_projection->column()->addWidget(
            extrasText(QStringLiteral("الكلفة الفعلية بعد البونص"), 12, T::ink, 700));
        m_projection->column()->addWidget(extrasText(
            QStringLiteral("تقدير للتسعير — يشمل ما لم يصل بعد، ولا يطابق أي رقم في الدفاتر"), 11.5,
            T::muted));
        m_projected = new TextBlock({}, AppText::mono(15).withWeight(800).withColor(T::ink));
        m_projected->setObjectName(QStringLiteral("lineExtrasProjected"));
        m_projection->column()->addWidget(m_projected);

        m_gross = new ModalKeyValue(QStringLiteral("قيمة المادة قبل الخصم"), {});
        m_discountRow = new ModalKeyValue(QStringLiteral("خصم المادة"), {});
        ModalKeyValueOptions netOptions;
        netOptions.last = true;
        m_net = new ModalKeyValue(QStringLiteral("صافي المادة"), {}, netOptions);
        m_net->setObjectName(QStringLiteral("lineExtrasNet"));

        m_done = new PosModalButton(QStringLiteral("تم"), {},
                                    PosModalButtonOptions{Tone::accent, PosIcon::check});
        // Made without an action; show sets or removes it as the view becomes ready or stops being
        // so.
        m_done->setObjectName(QStringLiteral("lineExtrasDone"));
        m_done->setDefault(true);
        auto* cancel = new PosModalButton(
            QStringLiteral("إلغاء"),
            [this] {
                if (m_route)
                    m_route->dismiss();
            },
            PosModalButtonOptions{Tone::plain});
        cancel->setObjectName(QStringLiteral("lineExtrasCancel"));
        auto* footer = new PosModalFooter({m_done, cancel});

        PosModalOptions options;
        // Read once while building; show does not refresh it, so the subtitle stays as it was when
        // the modal opened.
        options.subtitle = m_view->state().subtitle;
        options.size = PosModalSize::sm;
        // Each part with the gap after it; a hidden part takes its gap along.
        QList<QWidget*> body;
        // The list gives the order from top to bottom. Parts that come and go must be shown
        // through showPart, which finds the wrapper in m_spaced.
        for (QWidget* part :
             QList<QWidget*>{freeField, m_settleCard, m_repField, m_promiseHeader, m_promiseBody,
                             m_cashHeader, m_cashBody, discountField, costBox, m_projection}) {
            auto* spaced = new QWidget;
            auto* column = new QVBoxLayout(spaced);
            column->setContentsMargins(0, 0, 0, dpi(12));
            column->addWidget(part);
            m_spaced.insert(part, spaced);
            body << spaced;
        }
        // These rows go in without a wrapper, so they carry no gap of their own and show can hide
        // the discount row directly.
        body << m_gross << m_discountRow << m_net;
        auto* modal = new PosModal(line.productName, PosIcon::edit, body, footer, options, this);
        modal->setObjectName(QStringLiteral("lineExtrasModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // Connected after the starting texts were set, so loading the line does not run the
        // setters; only later changes do.
        connect(m_free->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_view->setFreeText(t); });
        connect(m_promised->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_view->setPromisedText(t); });
        connect(m_cash->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_view->setCashText(t); });
        connect(m_discount->edit(), &QLineEdit::textChanged, this,
                [this](const QString& t) { m_view->setDiscountText(t); });
        // Enter in each of the four fields presses the finish button, but only while that button
        // is enabled.
        for (ModalTextField* field : {m_free, m_promised, m_cash, m_discount})
            connect(field->edit(), &QLineEdit::returnPressed, this, [this] {
                if (m_done->isEnabledButton())
                    m_done->activate();
            });
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // The first fill. Until this call the summaries, the totals, both chip lists and the
        // finish button's action are still empty, and the signal above brings only later changes.
        show(m_view->state());
        m_free->edit()->setFocus();
    }

private:
    void pickDate() {
        // The picker can answer after the page has been closed, so the answer goes through a
        // QPointer. An answer without a day leaves the date as it was.
        QPointer<LineExtrasPage> self(this);
        showPosDayPicker(this, anchorRectOf(m_date), m_view->input().promisedDate,
                         [self](std::optional<QDate> day) {
                             if (self && day)
                                 self->m_view->setPromisedDate(*day);
                         });
    }

    // A list of choices made again when its labels change.
    void setChoices(QVBoxLayout* holder, ModalChipsBase*& chips, QStringList& shown,
                    const QStringList& labels, int selected, const char* name,
                    std::function<void(int)> onChoose) {
        // The labels are compared as a whole list. With two labels and `selected` 1 the flags are
        // false, true; if the same labels come back with 0, the chips stay and setOn gives them
        // true, false. A `selected` outside the list, such as -1, lights none. When the chips
        // stay, the new `onChoose` is dropped and the first one goes on working, so a caller must
        // pass the same action each time, as both callers do.
        if (!chips || labels != shown) {
            if (chips) {
                // This can run inside a tap on these very chips, when the tap changes the holder
                // and the holder's signal leads back to show. Deleting them at once would destroy
                // an object whose handler is still running, so deleteLater waits for the event
                // loop. Until then the old chips are hidden and nameless, so that a lookup by name
                // finds the new ones.
                holder->removeWidget(chips);
                chips->hide();
                chips->setObjectName({});
                chips->deleteLater();
            }
            QList<bool> on;
            for (int i = 0; i < labels.size(); ++i)
                on << (i == selected);
            chips = new ModalChipsBase(labels, on, std::move(onChoose));
            chips->setObjectName(QString::fromLatin1(name));
            // Index 0 keeps a remade list in its place. In the settle body that is above the note,
            // the remaining line and the warning, which were added earlier.
            holder->insertWidget(0, chips);
            shown = labels;
            return;
        }
        QList<bool> on;
        for (int i = 0; i < labels.size(); ++i)
            on << (i == selected);
        chips->setOn(on);
    }

    // Writes the whole view each time instead of tracking what changed. The four text fields are
    // left out, so typing is never overwritten by the refresh it causes. The name hides
    // QWidget::show inside this class, so a plain call without arguments would not compile here.
    void show(const LineExtrasView& view) {
        showPart(m_settleCard, view.showSettleCard);
        m_settleToggle->setOn({view.settleOn});
        m_settleHeader->setText(view.settleHeaderLine);
        // The body sits inside the settle card and has no wrapper, so it is shown directly; the
        // card's toggle stays in view to switch it on again.
        m_settleBody->setVisible(view.settleOn);
        setChoices(m_settleBodyLayout, m_commitments, m_commitmentLabels, view.commitmentLabels,
                   view.selectedCommitment, "lineExtrasCommitments",
                   [this](int i) { m_view->chooseCommitment(i); });
        m_settleRemain->setText(view.settleRemainLine);
        m_overSettle->setVisible(view.overSettleWarning.has_value());
        // Without a warning the text is emptied as well as hidden, so an old one does not linger
        // in the block.
        m_overSettle->setText(view.overSettleWarning.value_or(QString()));

        showPart(m_repField, view.showRepPicker);
        setChoices(m_repLayout, m_reps, m_repLabels, view.repLabels, view.selectedRep,
                   "lineExtrasRep", [this](int i) { m_view->chooseRep(i); });

        m_promiseHeader->setLabel(QStringLiteral("مجاناً — بذمة المندوب · ") + view.promiseSummary);
        showPart(m_promiseBody, view.promiseOpen);
        m_date->setLabel(view.promisedDateText);
        m_cashHeader->setLabel(QStringLiteral("بونص نقدي · ") + view.cashSummary);
        showPart(m_cashBody, view.cashOpen);
        m_owedNote->setVisible(view.showOwedNote);

        m_unitLine->setText(view.unitLine);
        m_unitCost->setText(view.dilutedCostText);
        showPart(m_projection, view.showProjection);
        // Reads from today's unit cost to the projected one: with 950 and 900 the text is 950, the
        // arrow, then 900.
        m_projected->setText(view.dilutedCostText + QStringLiteral(" ← ") + view.projectedCostText);
        m_gross->valueText()->setText(view.grossText);
        m_discountRow->setVisible(view.discountRowText.has_value());
        m_discountRow->valueText()->setText(view.discountRowText.value_or(QString()));
        m_net->valueText()->setText(view.netText);

        // Replaced on every refresh: a view that is not ready gets an empty function, so no
        // earlier action stays behind to close the modal. The edited line is read from the holder
        // at the moment of the press, not captured here, so the result is the holder's latest
        // state.
        m_done->setAction(view.ready ? std::function<void()>([this] {
            if (m_route)
                m_route->closeWith(m_view->state().edited);
        })
                                     : std::function<void()>());
    }

    // Shows `part` and its gap, or hides both.
    void showPart(QWidget* part, bool visible) {
        part->setVisible(visible);
        // The wrapper has to go too, because its bottom margin would otherwise leave an empty gap
        // of 12. A part that was never wrapped gives null here, and then only the part itself
        // changes.
        if (QWidget* spaced = m_spaced.value(part))
            spaced->setVisible(visible);
    }

    // The page does not own the route. The pointer turns null if the route is deleted first, which
    // is why cancel and finish test it before use.
    QPointer<OverlayRoute> m_route;
    QHash<QWidget*, QWidget*> m_spaced;
    // A child of the page, so it is deleted with it; the callbacks that use it capture the page.
    LineExtrasViewHolder* m_view;
    ModalTextField* m_free;
    QWidget* m_settleCard;
    ModalChipsBase* m_settleToggle;
    TextBlock* m_settleHeader;
    QWidget* m_settleBody;
    QVBoxLayout* m_settleBodyLayout = nullptr;
    // Null until the first setChoices call, which is how that method knows it has to build the
    // list. m_reps follows the same rule.
    ModalChipsBase* m_commitments = nullptr;
    // The labels the present chips were made from. They must change together with the chips, or
    // setChoices would keep a list that no longer matches.
    QStringList m_commitmentLabels;
    TextBlock* m_settleRemain;
    TextBlock* m_overSettle;
    ModalField* m_repField;
    QVBoxLayout* m_repLayout;
    ModalChipsBase* m_reps = nullptr;
    QStringList m_repLabels;
    PosModalButton* m_promiseHeader;
    QWidget* m_promiseBody;
    ModalTextField* m_promised;
    PosModalButton* m_date;
    PosModalButton* m_cashHeader;
    QWidget* m_cashBody;
    ModalTextField* m_cash;
    ModalNote* m_owedNote;
    ModalTextField* m_discount;
    TextBlock* m_unitLine;
    TextBlock* m_unitCost;
    ExtrasBox* m_projection;
    TextBlock* m_projected;
    ModalKeyValue* m_gross;
    ModalKeyValue* m_discountRow;
    ModalKeyValue* m_net;
    PosModalButton* m_done;
};

}  // namespace

// The builder holds its own copy of the line, so the caller's line may change or go away while the
// modal is open. Edits do not touch the caller's line; the result arrives through `onResult`, and
// applying it is up to the caller. The container is held by pointer and has to outlive the modal.
OverlayRoute* showLineExtras(QWidget* context, ProviderContainer& container,
                             const PurchaseDraftLine& line,
                             std::function<void(std::optional<PurchaseDraftLine>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<PurchaseDraftLine>(
        context,
        [c, line](OverlayRoute& route) -> QWidget* { return new LineExtrasPage(*c, line, route); },
        std::move(onResult));
}

}  // namespace velora
