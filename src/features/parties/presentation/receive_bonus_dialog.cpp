// Receiving bonus goods: the representative's open goods commitments as
// cards; a ticked card takes the pieces that arrived, the lot and the expiry
// month. Confirming posts one zero-value bonus receipt under the id made when
// the dialog opened, so a retry after a failure can never post it twice.
//
// The cards are built again only when the representative or the listed
// commitments change; every keystroke only updates the marks, the notes and
// the buttons, so the fields keep their focus and caret.

#include "core/providers/provider_container.h"
#include "domain/common/digits.h"
#include "features/parties/application/bonus_views.h"
#include "features/parties/presentation/bonus_dialogs.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/picker/date_picker.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <map>

namespace velora {

namespace {

TextBlock* receiveBonusText(const QString& text, qreal size, const QColor& color,
                            int weight = 600) {
    return new TextBlock(text, AppText::sans(size).withColor(color).withWeight(weight));
}

// The rounded frame of one commitment: brand-tinted while ticked.
class ReceiveBonusCardFrame : public QWidget {
public:
    using QWidget::QWidget;
    // Does nothing when the value is unchanged, because showCard() passes the current state in on
    // each refresh, keystrokes included, and most of those need no repaint.
    void setTicked(bool ticked) {
        if (ticked == m_ticked)
            return;
        m_ticked = ticked;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(12), m_ticked ? T::brandSoft : T::white,
                        m_ticked ? T::brand : T::line);
    }

private:
    bool m_ticked = false;
};

// The card's tick: a square box, brand-filled with a check while ticked.
class ReceiveBonusTick : public HoverButton {
public:
    explicit ReceiveBonusTick(std::function<void()> onTap) : HoverButton(std::move(onTap)) {
        setFixedSize(dpi(22), dpi(22));
        setFocusRadius(6);
    }
    // A tap does not flip m_ticked. It goes through toggle() to the view holder, and the new value
    // comes back here from showCard(), so the box shows the holder's state and not the click. The
    // accessible name is set along with it because the check is only painted and carries no text
    // of its own.
    void setTicked(bool ticked) {
        m_ticked = ticked;
        setAccessibleName(ticked ? QStringLiteral("محدد") : QStringLiteral("غير محدد"));
        update();
    }
    bool isTicked() const { return m_ticked; }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(dp(1), dp(1), -dp(1), -dp(1));
        // Hovering only affects an unticked box, whose edge moves from T::muted towards T::brand
        // as look.hover grows. A ticked box keeps its brand edge.
        const QColor edge = m_ticked ? T::brand : T::mix(T::muted, T::brand, look.hover);
        paintRoundedBox(p, box, dp(6), m_ticked ? T::brand : T::white, edge);
        if (m_ticked)
            Ic::paint(p, box.adjusted(dp(3), dp(3), -dp(3), -dp(3)), PosIcon::check, T::white);
    }

private:
    bool m_ticked = false;
};

// A field with the line under it that says what it needs while it is in
// error; the line takes no room otherwise.
QWidget* receiveBonusWithErrorLine(QWidget* field, TextBlock** line, const QString& name) {
    // Wraps `field` and a hidden text line in one new column widget. The layout gives both to the
    // returned box, so `*line` is a borrowed pointer that dies with the box. The caller must
    // forget it when the box is cleared, as showCard() does by nulling batchError and expiryError.
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(4));
    column->addWidget(field);
    *line =
        new TextBlock(QString(), AppText::sans(11).withWeight(600).withColor(Roles::danger.base));
    (*line)->setObjectName(name);
    (*line)->hide();
    column->addWidget(*line);
    return box;
}

// An empty optional blanks the text and hides the line. The text is set only when it differs,
// since this runs on each refresh while a card is ticked.
void receiveBonusShowErrorLine(TextBlock* line, const std::optional<QString>& error) {
    if (!line)
        return;
    if (line->text() != error.value_or(QString()))
        line->setText(error.value_or(QString()));
    line->setVisible(error.has_value());
}

// What one card holds on screen. The fields exist only while it is ticked.
struct ReceiveBonusCardParts {
    // None of these pointers own anything: the widgets belong to the Qt tree under m_cards. An
    // entry must therefore be dropped or nulled together with the widgets it points to.
    ReceiveBonusCardFrame* frame = nullptr;
    ReceiveBonusTick* tick = nullptr;
    QVBoxLayout* fields = nullptr;  // the grid, while ticked
    QVBoxLayout* note = nullptr;    // the remainder line or the refusal
    // This pointer also serves as the flag for "the fields are built". showCard() builds them when
    // it is null on a ticked card and removes them when it is set on an unticked one, so all five
    // field pointers must be set and nulled together.
    ModalTextField* quantity = nullptr;
    ModalTextField* batch = nullptr;
    ModalTextField* expiry = nullptr;
    TextBlock* batchError = nullptr;  // the lines under the fields in error
    TextBlock* expiryError = nullptr;
    // The note text and kind now on screen, kept so that showCard() rebuilds the note only when
    // one of them changes.
    QString shownNote;
    bool shownRefusal = false;
};

class ReceiveBonusPage : public QWidget {
public:
    ReceiveBonusPage(ProviderContainer& container, OverlayRoute& route,
                     std::optional<QString> repId, std::optional<QString> commitmentId)
        : m_view(new ReceiveBonusViewHolder(container, std::move(repId), std::move(commitmentId),
                                            this)),
          m_route(&route) {
        auto* repBox = new QWidget;
        m_repHolder = new QVBoxLayout(repBox);
        m_repHolder->setContentsMargins(0, 0, 0, 0);
        auto* repField =
            new ModalField(repBox, {.label = QStringLiteral("المندوب"), .required = true});

        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);

        auto* cardsBox = new QWidget;
        cardsBox->setObjectName(QStringLiteral("receiveBonusCards"));
        m_cards = new QVBoxLayout(cardsBox);
        m_cards->setContentsMargins(0, 0, 0, 0);
        m_cards->setSpacing(dpi(10));

        // Both buttons start with an empty action. show() gives them one according to
        // confirmEnabled and cancelEnabled, and takes it away again the same way.
        m_cancel = new PosModalButton(QStringLiteral("إلغاء"), {}, Tone::plain);
        m_cancel->setObjectName(QStringLiteral("receiveBonusCancel"));
        m_confirm =
            new PosModalButton(QStringLiteral("تأكيد الاستلام"), {}, Tone::accent, PosIcon::check);
        m_confirm->setObjectName(QStringLiteral("receiveBonusConfirm"));
        PosModalOptions modalOptions;
        modalOptions.subtitle =
            QStringLiteral("ما وصل فعلاً من ذمة المندوب — لا كلفة على هذا المستند");
        modalOptions.size = PosModalSize::lg;
        auto* modal = new PosModal(QStringLiteral("استلام بونص"), PosIcon::box,
                                   {repField, errorBox, cardsBox, valuePanel()},
                                   new PosModalFooter({m_confirm, m_cancel}), modalOptions, this);
        modal->setObjectName(QStringLiteral("receiveBonusModal"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(modal);

        // The signal covers later changes only, so the first state is drawn by the direct call
        // below. That call must stay at the end of the constructor, because show() uses the three
        // layouts and both buttons created above.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        show(m_view->state());
    }

private:
    static QWidget* valuePanel() {
        // Reuses the card frame for its look alone. It is not ticked anywhere, so it keeps the
        // white fill and the T::line edge.
        auto* panel = new ReceiveBonusCardFrame;
        panel->setObjectName(QStringLiteral("receiveBonusValue"));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        texts->addWidget(receiveBonusText(QStringLiteral("قيمة هذا المستند"), 12.5, T::ink, 700));
        texts->addWidget(receiveBonusText(QStringLiteral("عيّنات مجانية — لا يترتب عليها دفع"), 11,
                                          T::muted, 500));
        row->addLayout(texts, 1);
        auto* zero = new TextBlock(QStringLiteral("0 د.ع"),
                                   AppText::mono(16).withColor(T::green).withWeight(800));
        row->addWidget(zero, 0, Qt::AlignVCenter);
        return panel;
    }

    // Brings the page in line with a state. Each part is compared with its m_shown... copy and
    // rebuilt only on a difference, so a refresh caused by typing leaves the widgets in place. The
    // rebuild of the cards must come before the showCard() loop, which looks up the entries that
    // buildCard() adds.
    void show(const ReceiveBonusView& v) {
        // A posted receipt ends the dialog with its document number. Returning here skips
        // refreshing widgets that are about to go.
        if (v.postedDocNo) {
            m_route->closeWith(*v.postedDocNo);
            return;
        }
        QList<QPair<QString, QString>> reps;
        for (const Rep& r : v.reps)
            reps.append({r.id, r.label()});
        // The selected id is compared as well as the list, because PageSelect receives its value
        // at construction and is replaced here when either changes.
        if (reps != m_shownReps || v.repId != m_shownRepId) {
            m_shownReps = reps;
            m_shownRepId = v.repId;
            clearLayout(m_repHolder);
            PageSelectItems items;
            for (const auto& [id, label] : reps)
                items.append({QVariant(id), label});
            auto* select =
                new PageSelect(v.repId ? QVariant(*v.repId) : QVariant(), items,
                               [this](const QVariant& value) { choose(value.toString()); });
            select->setObjectName(QStringLiteral("receiveBonusRep"));
            m_repHolder->addWidget(select);
        }

        const QString error = v.error.value_or(QString());
        // No error is held as an empty string, which is also how m_shownError starts. A first
        // state without an error therefore leaves the box untouched.
        if (error != m_shownError) {
            m_shownError = error;
            showNoteIn(m_error, QStringLiteral("receiveBonusError"), error, Tone::warn);
        }

        QStringList ids;
        for (const ReceiveBonusCard& c : v.cards)
            ids.append(c.commitmentId);
        // The lists are compared in order, so the same commitments in another order also cause a
        // rebuild. Other card data does not: with the same ids, a changed product name or detail
        // is not redrawn, since buildCard() writes those once.
        if (ids != m_shownIds || v.emptyShown != m_shownEmpty) {
            m_shownIds = ids;
            m_shownEmpty = v.emptyShown;
            clearLayout(m_cards);
            // The entries point at widgets that clearLayout() has just removed. If they were kept,
            // showCard() would find a non-null quantity, skip building the fields and write to
            // widgets that are gone.
            m_parts.clear();
            if (v.emptyShown) {
                auto* empty =
                    new ModalNote(QStringLiteral("لا توجد ذمة عينية مفتوحة على هذا المندوب."),
                                  Tone::accent, PosIcon::check);
                empty->setObjectName(QStringLiteral("receiveBonusEmpty"));
                m_cards->addWidget(empty);
            }
            for (const ReceiveBonusCard& c : v.cards)
                m_cards->addWidget(buildCard(c));
        }
        // Runs for new and old cards alike. buildCard() makes only an unticked shell, so a new
        // card gets its tick, fields and note in this pass.
        for (const ReceiveBonusCard& c : v.cards)
            showCard(c);

        m_confirm->setBusy(v.busy);
        // An empty function takes the action away, so a tap has nothing to call while confirming
        // is not allowed.
        m_confirm->setAction(v.confirmEnabled ? std::function<void()>([this] { m_view->confirm(); })
                                              : std::function<void()>());
        m_cancel->setAction(v.cancelEnabled ? std::function<void()>([this] { m_route->dismiss(); })
                                            : std::function<void()>());
    }

    // Builds the part of a card that stays for its whole life: the tick, the two texts and two
    // empty boxes. showCard() fills the boxes later and empties them again without touching the
    // head.
    QWidget* buildCard(const ReceiveBonusCard& c) {
        // Creates the entry for this id. The reference stays valid while other cards are added,
        // because std::map does not move its elements. Ids must be distinct: two cards with one id
        // would share an entry, and only the later card's widgets would be updated.
        ReceiveBonusCardParts& parts = m_parts[c.commitmentId];
        // A copy for the tick's callback, which outlives the state object that `c` belongs to.
        const QString id = c.commitmentId;
        auto* frame = new ReceiveBonusCardFrame;
        frame->setObjectName(QStringLiteral("receiveBonusCard:") + id);
        parts.frame = frame;
        auto* column = new QVBoxLayout(frame);
        column->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
        column->setSpacing(dpi(10));

        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(10));
        parts.tick = new ReceiveBonusTick([this, id] { toggle(id); });
        parts.tick->setObjectName(QStringLiteral("receiveBonusTick:") + id);
        head->addWidget(parts.tick, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        texts->addWidget(receiveBonusText(c.productName, 13.5, T::ink, 700));
        texts->addWidget(receiveBonusText(c.detail, 11.5, T::muted, 500));
        head->addLayout(texts, 1);
        column->addLayout(head);

        auto* fieldsBox = new QWidget;
        parts.fields = new QVBoxLayout(fieldsBox);
        parts.fields->setContentsMargins(0, 0, 0, 0);
        column->addWidget(fieldsBox);
        auto* noteBox = new QWidget;
        parts.note = new QVBoxLayout(noteBox);
        parts.note->setContentsMargins(0, 0, 0, 0);
        column->addWidget(noteBox);
        return frame;
    }

    // Creates the three inputs of a ticked card from the card's current values. Each input gets
    // its text before its textChanged signal is connected, so filling it is not reported to the
    // view holder as an edit. After this, text flows from the inputs to the holder; showCard()
    // sends back only the error marks and lines.
    void buildFields(ReceiveBonusCardParts& parts, const ReceiveBonusCard& c) {
        const QString id = c.commitmentId;

        ModalTextFieldOptions qtyOptions;
        qtyOptions.hint = QStringLiteral("0");
        qtyOptions.suffix = c.unit.value_or(QString());
        qtyOptions.mono = true;
        qtyOptions.ltr = true;
        qtyOptions.keyboardType = Qt::ImhDigitsOnly;
        parts.quantity = new ModalTextField(qtyOptions);
        parts.quantity->setObjectName(QStringLiteral("receiveBonusQty:") + id);
        parts.quantity->setText(QString::number(c.quantity));
        // Captured by value, so the handler keeps the maximum that the card had when these fields
        // were built.
        const std::int64_t maximum = c.maximum;
        QPointer<ModalTextField> qty(parts.quantity);
        connect(parts.quantity->edit(), &QLineEdit::textChanged, this,
                [this, id, qty, maximum](const QString& text) {
                    if (!qty)
                        return;
                    // Text that cannot be read as digits, such as an empty field, counts as 0. If
                    // clampQuantity() also gives 0 the two agree, the holder gets 0 and the field
                    // stays as typed, so the user can clear it before entering a new number.
                    const std::int64_t read = tryParseDigits(text).value_or(0);
                    const std::int64_t clamped = receive_bonus_view::clampQuantity(text, maximum);
                    // For example, if 15 is typed and clampQuantity() gives 12, setText("12") runs
                    // this handler again from inside itself. That inner run reads 12, clamps to 12
                    // and calls setQuantity() once, and the outer run returns without a call. This
                    // relies on clampQuantity() leaving an already clamped number unchanged;
                    // otherwise the rewriting would go on.
                    if (clamped != read) {
                        // Written back before the line takes it; this edit
                        // then sees the clamped text again.
                        qty->edit()->setText(QString::number(clamped));
                        qty->edit()->setCursorPosition(qty->edit()->text().size());
                        return;
                    }
                    m_view->setQuantity(id, clamped);
                });

        ModalTextFieldOptions batchOptions;
        batchOptions.hint = QStringLiteral("B-24817");
        batchOptions.ltr = true;
        parts.batch = new ModalTextField(batchOptions);
        parts.batch->setObjectName(QStringLiteral("receiveBonusBatch:") + id);
        parts.batch->setText(c.batch);
        connect(parts.batch->edit(), &QLineEdit::textChanged, this,
                [this, id](const QString& t) { m_view->setBatch(id, t); });

        ModalTextFieldOptions expiryOptions;
        expiryOptions.hint = QStringLiteral("MM/YYYY");
        expiryOptions.mono = true;
        expiryOptions.ltr = true;
        parts.expiry = new ModalTextField(expiryOptions);
        parts.expiry->setObjectName(QStringLiteral("receiveBonusExpiry:") + id);
        // A month that could be read is shown in the common format. Otherwise the raw text is put
        // back, so an unfinished entry is not lost when the fields are built.
        parts.expiry->setText(c.expiry ? receive_bonus_view::expiryText(*c.expiry) : c.expiryText);
        connect(parts.expiry->edit(), &QLineEdit::textChanged, this,
                [this, id](const QString& t) { m_view->setExpiryText(id, t); });
        QPointer<ModalTextField> expiryField(parts.expiry);
        auto* calendar = new PosCalendarButton([this, id, expiryField](QRect anchor) {
            // Reads the holder's input at the moment of the click and not the captured card, so
            // the picker starts from what the field says now.
            const auto current =
                receive_bonus_view::readExpiry(m_view->input().lines.value(id).expiryText);
            // The picker answers later, when the page may have closed or the card may have been
            // unticked and its field removed. Both are held by QPointer, which turns null in that
            // case, and an answer without a month is dropped too.
            QPointer<ReceiveBonusPage> self(this);
            showPosMonthPicker(this, anchor, current,
                               [self, expiryField](std::optional<QDate> month) {
                                   if (!self || !expiryField || !month)
                                       return;
                                   // Setting the text fires the textChanged connection above, so a
                                   // picked month reaches setExpiryText() by the same path as a
                                   // typed one.
                                   expiryField->setText(receive_bonus_view::expiryText(*month));
                               });
        });
        calendar->setObjectName(QStringLiteral("receiveBonusCalendar:") + id);
        auto* expiryBox = new QWidget;
        auto* expiryRow = new QHBoxLayout(expiryBox);
        expiryRow->setContentsMargins(0, 0, 0, 0);
        expiryRow->setSpacing(dpi(6));
        expiryRow->addWidget(parts.expiry, 1);
        expiryRow->addWidget(calendar, 0, Qt::AlignVCenter);

        QWidget* batchBox = receiveBonusWithErrorLine(
            parts.batch, &parts.batchError, QStringLiteral("receiveBonusBatchError:") + id);
        // Wraps the whole row and not the field alone, so the error line sits below both the input
        // and the calendar button.
        QWidget* expiryColumn = receiveBonusWithErrorLine(
            expiryBox, &parts.expiryError, QStringLiteral("receiveBonusExpiryError:") + id);
        auto* grid = new ModalGrid(
            {{false, new ModalField(parts.quantity, QStringLiteral("وصل الآن"))},
             {false, new ModalField(batchBox,
                                    {.label = QStringLiteral("رقم التشغيلة"), .required = true})},
             {false, new ModalField(expiryColumn, {.label = QStringLiteral("تاريخ الانتهاء"),
                                                   .required = true})}});
        parts.fields->addWidget(grid);
    }

    // Applies one card's state to its existing widgets. It is called on each refresh and touches
    // the fields only when the tick changes, which is what keeps the focus while typing.
    void showCard(const ReceiveBonusCard& c) {
        // find() is used because operator[] would add an entry full of null pointers for an
        // unknown id.
        auto it = m_parts.find(c.commitmentId);
        if (it == m_parts.end())
            return;
        ReceiveBonusCardParts& parts = it->second;
        parts.frame->setTicked(c.ticked);
        parts.tick->setTicked(c.ticked);
        if (c.ticked && !parts.quantity) {
            buildFields(parts, c);
        } else if (!c.ticked && parts.quantity) {
            // Clearing the layout removes the inputs, so every pointer to them is nulled right
            // after. The block below tests quantity and would otherwise use the removed widgets.
            clearLayout(parts.fields);
            parts.quantity = nullptr;
            parts.batch = nullptr;
            parts.expiry = nullptr;
            parts.batchError = nullptr;
            parts.expiryError = nullptr;
        }
        if (parts.quantity) {
            parts.batch->setError(c.batchError.has_value());
            parts.expiry->setError(c.expiryError.has_value());
            receiveBonusShowErrorLine(parts.batchError, c.batchError);
            receiveBonusShowErrorLine(parts.expiryError, c.expiryError);
        }
        // A refusal takes the place of the remainder line when a card has both, and an unticked
        // card shows neither.
        const QString note =
            !c.ticked ? QString() : c.refusal.value_or(c.remainLine.value_or(QString()));
        const bool refusal = c.ticked && c.refusal.has_value();
        // The kind is compared as well as the text, since the same words would need another widget
        // if they turned from a remainder into a refusal.
        if (note != parts.shownNote || refusal != parts.shownRefusal) {
            parts.shownNote = note;
            parts.shownRefusal = refusal;
            clearLayout(parts.note);
            if (refusal) {
                showNoteIn(parts.note, QStringLiteral("receiveBonusRefusal:") + c.commitmentId,
                           note, Tone::warn, PosIcon::alert);
            } else if (!note.isEmpty()) {
                auto* line = receiveBonusText(note, 11.5, T::muted, 500);
                line->setObjectName(QStringLiteral("receiveBonusRemain:") + c.commitmentId);
                parts.note->addWidget(line);
            }
        }
    }

    void toggle(const QString& id) { m_view->toggle(id); }

    // Switches to another representative. An empty id is ignored, and so is a choice made while
    // the holder is busy.
    void choose(const QString& repId) {
        if (m_view->input().busy || repId.isEmpty())
            return;
        // Another representative: its cards are built afresh.
        m_shownIds.clear();
        // These resets come before m_view->choose(), because a changed signal from it would run
        // show() at once. The remembered ids must be emptied along with the cards: if the same ids
        // came back, show() would otherwise see no difference and leave the list blank.
        m_shownEmpty = false;
        clearLayout(m_cards);
        m_parts.clear();
        m_view->choose(repId);
        show(m_view->state());
        // The keyboard stays on the select that was just used.
        if (QLayoutItem* item = m_repHolder->itemAt(0); item && item->widget())
            item->widget()->setFocus(Qt::OtherFocusReason);
    }

    ReceiveBonusViewHolder* m_view;
    // A QPointer because the page does not own the route; it turns null if the route is destroyed
    // first.
    QPointer<OverlayRoute> m_route;

    QVBoxLayout* m_repHolder;
    QVBoxLayout* m_error;
    QVBoxLayout* m_cards;
    PosModalButton* m_cancel;
    PosModalButton* m_confirm;
    // Keyed by commitment id, with one entry for each card in m_cards. The two are cleared
    // together.
    std::map<QString, ReceiveBonusCardParts> m_parts;
    QList<QPair<QString, QString>> m_shownReps;
    std::optional<QString> m_shownRepId;
    QString m_shownError;
    QStringList m_shownIds;
    bool m_shownEmpty = false;
};

}  // namespace

OverlayRoute* showReceiveBonusModal(QWidget* context, ProviderContainer& container,
                                    std::optional<QString> repId,
                                    std::optional<QString> commitmentId,
                                    std::function<void(std::optional<QString>)> onResult) {
    // The page factory keeps a plain pointer, so the container must outlive the dialog. The ids
    // are copied into the factory. After posting, the result is the document number that show()
    // passes to closeWith().
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, repId, commitmentId](OverlayRoute& route) -> QWidget* {
            return new ReceiveBonusPage(*c, route, repId, commitmentId);
        },
        std::move(onResult));
}

}  // namespace velora
