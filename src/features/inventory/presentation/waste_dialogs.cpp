/*
 * Builds two modal dialogs: one records damaged stock against a chosen batch, the other lets a
 * second person approve or refuse such a record. Each dialog body has a holder that keeps the
 * state: widgets hand their input to the holder, and its changed signal runs show(), which writes
 * the state back into the widgets. A finished draft or decision leaves through closeWith on the
 * overlay route. The body must be built before footer() is called, because footer() creates the
 * buttons whose enabled state later calls of show() maintain.
 */
#include "features/inventory/presentation/waste_dialogs.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/sale/batch_number.h"
#include "features/inventory/application/waste_dialogs_view.h"
#include "kit/approval/second_person.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_grid.h"
#include "kit/modal/modal_key_value.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_icon_button.h"
#include "kit/text/figure_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// The separator is part of the result, so a caller can append it without a test: 15 March 2026
// gives " · 03/2026", and no date gives an empty string.
QString wasteExpiryMonth(const std::optional<QDate>& date) {
    return date ? QStringLiteral(" · ") + date->toString(QStringLiteral("MM/yyyy")) : QString();
}

// A batch with a pack is written in the pack's own units; one without is a plain number of pieces.
QString wasteOnHand(const WasteCandidate& c) {
    return c.pack ? c.pack->formatShort(c.onHand) : Iqd::format(c.onHand);
}

// Wraps the modal in a page without margins, so that the modal's size alone decides the page's.
// The page is returned without a parent and takes the modal as its child, so whoever receives the
// page owns both.
QWidget* wastePage(PosModal* modal) {
    auto* page = new QWidget;
    modal->setParent(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);
    return page;
}

// One batch found: a tile that highlights under the pointer or the focus.
class WasteCandidateRow : public HoverButton {
public:
    // Whether the batch is expired comes from the caller, so that all rows of one list are judged
    // at the same moment.
    WasteCandidateRow(const WasteCandidate& c, bool expired, std::function<void()> onTap)
        : HoverButton(std::move(onTap)) {
        setObjectName(QStringLiteral("wasteCandidate"));
        setProperty("batchId", c.batchId);
        setFocusPolicy(Qt::StrongFocus);
        setFocusRadius(10);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(12), dpi(8), dpi(12), dpi(8));
        row->setSpacing(dpi(10));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(dpi(2));
        auto* name = new TextBlock(c.productName,
                                   AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base));
        name->setSingleLine(true);
        // The batch number is isolated so that its digits and letters keep their own order inside
        // the right-to-left sentence.
        auto* detail = new TextBlock(QStringLiteral("دفعة ") +
                                         isolate(displayBatchNumber(c.batchNumber, c.receivedAt)) +
                                         wasteExpiryMonth(c.expiryDate),
                                     AppText::sans(11.5).withColor(Roles::ink.soft));
        detail->setSingleLine(true);
        texts->addWidget(name);
        texts->addWidget(detail);
        // The stretch gives the texts all the spare width, which keeps the pill and the quantity
        // at the row's far end.
        row->addLayout(texts, 1);
        if (expired) {
            auto* pill =
                new TextBlock(QStringLiteral("منتهية"),
                              AppText::sans(11).withWeight(800).withColor(Roles::danger.base));
            pill->setObjectName(QStringLiteral("wasteCandidateExpired"));
            row->addWidget(pill);
        }
        auto* qty = new TextBlock(isolate(wasteOnHand(c), {.leftToRight = true}),
                                  AppText::mono(13).withWeight(800).withColor(Roles::ink.strong));
        row->addWidget(qty);
        // The children let the mouse through, so hovering and clicking anywhere on the row reach
        // the row itself. This has to come after everything is added: the name and detail become
        // children of the row only when their layout joins it, and findChildren sees just what is
        // there at the time.
        for (QWidget* child : findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The focus is read at the moment of painting, not stored, so pointer and keyboard give
        // the same highlight.
        setPainter([this](QPainter& p, const QRectF& r, const Look& look) {
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(look.hovered || hasFocus() ? Roles::accent.base : Roles::surface.strong,
                          dp(1)));
            p.setBrush(look.hovered || hasFocus() ? Roles::accent.soft : Roles::surface.base);
            p.drawRoundedRect(r.adjusted(dp(0.5), dp(0.5), -dp(0.5), -dp(0.5)), dp(10), dp(10));
            p.restore();
        });
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The painter asks hasFocus(), so the row must be repainted when the focus comes or goes;
    // otherwise the highlight could stay on the row just left.
    void focusInEvent(QFocusEvent* e) override {
        HoverButton::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent* e) override {
        HoverButton::focusOutEvent(e);
        update();
    }
};

// Shows one of two boxes in the same column: the search with its candidate tiles while no batch is
// chosen, or the quantity, reason and note once there is one. Both are built once and hidden or
// shown, so what was typed in them survives going back and forth.
class WasteReportBody : public QWidget {
public:
    WasteReportBody(OverlayRoute& route, ProviderContainer& container,
                    std::optional<WasteScan> scan)
        : m_route(&route) {
        // The holder comes before the widgets because the search text and the selected reason
        // below are read from it.
        m_holder = new WasteReportHolder(container, std::move(scan), this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));

        // Searching.
        m_searching = new QWidget;
        auto* search = new QVBoxLayout(m_searching);
        search->setContentsMargins(0, 0, 0, 0);
        search->setSpacing(dpi(8));
        ModalTextFieldOptions so;
        so.hint = QStringLiteral("اسم المادة أو رقم الدفعة أو الباركود…");
        so.icon = PosIcon::search;
        so.autofocus = true;
        m_search = new ModalTextField(so);
        m_search->setObjectName(QStringLiteral("wasteSearch"));
        m_search->edit()->setObjectName(QStringLiteral("wasteSearchEdit"));
        m_search->setText(m_holder->search());
        // Lets eventFilter() see Down and Enter before the field does, so that the keyboard can go
        // from the text to the tiles.
        m_search->edit()->installEventFilter(this);
        // textEdited is sent for the user's typing but not for setText(), so text written back
        // from the holder does not return to it as new input.
        QObject::connect(m_search->edit(), &QLineEdit::textEdited, this,
                         [this](const QString& t) { m_holder->setSearch(t); });
        ModalFieldOptions sf;
        sf.label = QStringLiteral("الدفعة");
        sf.required = true;
        sf.help = QStringLiteral("ابحث أو امسح العلبة — تظهر الدفعات ذات الرصيد فقط");
        search->addWidget(new ModalField(m_search, sf));
        m_list = new QVBoxLayout;
        m_list->setSpacing(dpi(6));
        search->addLayout(m_list);
        column->addWidget(m_searching);

        // A batch chosen.
        m_chosenBox = new QWidget;
        auto* chosen = new QVBoxLayout(m_chosenBox);
        chosen->setContentsMargins(0, 0, 0, 0);
        chosen->setSpacing(dpi(12));
        m_header = new QVBoxLayout;
        chosen->addLayout(m_header);
        ModalTextFieldOptions qo;
        qo.mono = true;
        qo.keyboardType = Qt::ImhDigitsOnly;
        // Enter in the quantity field takes the same path as the submit button, including when
        // that button is disabled; submit() does the checking.
        qo.onSubmitted = [this](const QString&) { submit(); };
        m_quantity = new ModalTextField(qo);
        m_quantity->setObjectName(QStringLiteral("wasteQuantity"));
        m_quantity->edit()->setObjectName(QStringLiteral("wasteQuantityEdit"));
        QObject::connect(m_quantity->edit(), &QLineEdit::textEdited, this,
                         [this](const QString& t) { m_holder->setQuantity(t); });
        auto* qtyBox = new QWidget;
        auto* qtyColumn = new QVBoxLayout(qtyBox);
        qtyColumn->setContentsMargins(0, 0, 0, 0);
        qtyColumn->setSpacing(dpi(6));
        qtyColumn->addWidget(m_quantity);
        // Stays empty here. showChosen() puts a unit switch in it when the chosen batch can be
        // counted in more than one unit.
        m_switch = new QHBoxLayout;
        m_switch->setContentsMargins(0, 0, 0, 0);
        qtyColumn->addLayout(m_switch);
        m_qtyHelp = new TextBlock(QString(), AppText::sans(11.5).withColor(Roles::ink.soft));
        m_qtyHelp->setObjectName(QStringLiteral("wasteQuantityHelp"));
        qtyColumn->addWidget(m_qtyHelp);
        ModalFieldOptions qf;
        qf.label = QStringLiteral("الكمية");
        qf.required = true;
        m_value = new TextBlock(QString(),
                                AppText::mono(16).withWeight(800).withColor(Roles::danger.base));
        m_value->setObjectName(QStringLiteral("wasteValue"));
        QList<ModalChips<WasteReason>::Item> reasons;
        for (WasteReason r : waste_reason::values())
            reasons.append({r, waste_reason::label(r)});
        m_reasons = new ModalChips<WasteReason>(reasons, {m_holder->entry().reason},
                                                [this](WasteReason r) { m_holder->setReason(r); });
        m_reasons->setObjectName(QStringLiteral("wasteReasons"));
        m_note = new ModalTextArea(QStringLiteral("انكسرت أثناء الترتيب…"), 3);
        m_note->setObjectName(QStringLiteral("wasteNote"));
        // A plain text edit has no signal for typing alone; textChanged is also sent when the
        // program sets the text. That makes no loop here, since show() does not write the note
        // back.
        QObject::connect(m_note->edit(), &QPlainTextEdit::textChanged, this,
                         [this] { m_holder->setNote(m_note->text()); });
        ModalFieldOptions vf;
        vf.label = QStringLiteral("القيمة");
        ModalFieldOptions rf;
        rf.label = QStringLiteral("السبب");
        rf.required = true;
        ModalFieldOptions nf;
        nf.label = QStringLiteral("ملاحظة");
        nf.help = QStringLiteral("اختيارية — يقرأها من يعتمد السجل");
        m_grid = new ModalGrid({{false, new ModalField(qtyBox, qf)},
                                {false, new ModalField(m_value, vf)},
                                {true, new ModalField(m_reasons, rf)},
                                {true, new ModalField(m_note, nf)}});
        chosen->addWidget(m_grid);
        m_notes = new QVBoxLayout;
        m_notes->setSpacing(dpi(8));
        chosen->addLayout(m_notes);
        column->addWidget(m_chosenBox);

        // Added to the outer column and not to either box, so it stays in view both while
        // searching and after a batch is chosen.
        column->addWidget(new ModalNote(
            QStringLiteral("الرصيد لا ينقص الآن. تخرج الكمية من المخزن عند اعتماد السجل من "
                           "مستخدم آخر — ولا يمكنك اعتماد ما سجّلته بنفسك."),
            Tone::accent, PosIcon::alert));

        QObject::connect(m_holder, &WasteReportHolder::changed, this, [this] { show(); });
        // The holder can change the search text by itself. The field is updated just on this
        // signal and not in show(), so ordinary typing is left alone.
        QObject::connect(m_holder, &WasteReportHolder::searchReplaced, this,
                         [this] { m_search->setText(m_holder->search()); });
        // The first run hides the box that does not apply. The submit button does not exist yet,
        // which showSubmit() allows for.
        show();
    }

    // Creates the submit button, so call it once, after construction. It sets the button's state
    // itself because the constructor's show() ran before there was a button.
    PosModalFooter* footer() {
        auto* cancel = new PosModalButton(
            QStringLiteral("إلغاء"), [this] { m_route->dismiss(); }, Tone::plain);
        cancel->setObjectName(QStringLiteral("wasteCancel"));
        m_submit = new PosModalButton(
            QStringLiteral("تسجيل"), [this] { submit(); }, Tone::warn, PosIcon::check);
        m_submit->setObjectName(QStringLiteral("wasteSubmit"));
        m_submit->setDefault(true);
        showSubmit();
        return new PosModalFooter({cancel, m_submit});
    }

protected:
    // Moves between the search field and the tiles with the arrows. Returning true keeps the key
    // from the watched widget; whatever is not handled here goes on to it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The cast gives null for the search field, and null is not in the list, so `at` is -1
        // there and 0 or more on a tile.
        const int at = m_tiles.indexOf(dynamic_cast<WasteCandidateRow*>(watched));
        if (watched == m_search->edit() && key->key() == Qt::Key_Down && !m_tiles.isEmpty()) {
            m_tiles.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Enter chooses a batch only when exactly one was found. With two or more it would have to
        // guess, so the key is passed on.
        if (watched == m_search->edit() &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_tiles.size() == 1) {
            m_tiles.first()->activate();
            return true;
        }
        // With three tiles, Down on index 1 moves to 2. On index 2 the test 3 < 3 fails, so the
        // focus stays and the tile gets the key.
        if (at >= 0 && key->key() == Qt::Key_Down && at + 1 < m_tiles.size()) {
            m_tiles[at + 1]->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (at >= 0 && key->key() == Qt::Key_Up) {
            // Up from the first tile returns to the search field, the reverse of Down from the
            // field.
            if (at == 0)
                m_search->edit()->setFocus(Qt::TabFocusReason);
            else
                m_tiles[at - 1]->setFocus(Qt::TabFocusReason);
            return true;
        }
        return false;
    }

private:
    // The holder gives a draft or nothing. With nothing the dialog stays open, so Enter on an
    // incomplete entry has no effect.
    void submit() {
        if (const auto draft = m_holder->draft())
            m_route->closeWith(*draft);
    }

    // Brings the widgets in line with the holder's entry. It runs on every change, keystrokes
    // included, so it rebuilds only what depends on the batch or unit and compares before writing
    // text.
    void show() {
        const waste_report::Entry& e = m_holder->entry();
        const bool chosen = e.chosen.has_value();
        // Must be read before m_shownBatch is updated below; the focus moves at the end depend on
        // knowing which box was showing until now.
        const bool wasChosen = m_shownBatch.has_value();
        m_searching->setVisible(!chosen);
        m_chosenBox->setVisible(chosen);
        // Tiles are rebuilt only while nothing is chosen. A tile whose tap leaves a batch chosen
        // is therefore not cleared away in the middle of its own handler.
        if (!chosen)
            showCandidates();
        const std::optional<QString> batch =
            chosen ? std::optional<QString>(e.chosen->batchId) : std::nullopt;
        // The header, help and unit switch are rebuilt only for another batch or unit, so typing a
        // quantity leaves them standing. Going back to the search stores an empty batch, so
        // choosing the same one again also counts as a change.
        if (batch != m_shownBatch || (chosen && e.level != m_shownLevel)) {
            m_shownBatch = batch;
            m_shownLevel = e.level;
            if (chosen)
                showChosen();
        }
        if (chosen) {
            // Setting a line edit's text moves its cursor to the end, so it is written only when
            // it differs, as when the holder has replaced it. Otherwise correcting a digit in the
            // middle would throw the cursor out of place.
            if (m_quantity->text() != e.quantityText)
                m_quantity->setText(e.quantityText);
            m_quantity->setError(waste_report::quantityInvalid(e));
            // The cost is kept per piece, so the quantity is turned into pieces first: 20 pieces
            // at 50 each show as 1,000, whichever unit they were entered in.
            m_value->setText(
                figureText(waste_report::pieces(e) * e.chosen->unitCostIqd, {.currency = true}));
            m_reasons->setSelected({e.reason});
            // Cleared on every run because the strip warning depends on the quantity, and the next
            // digit may make it wrong.
            clearLayout(m_notes);
            if (waste_report::valid(e) && waste_report::opensAStrip(e)) {
                auto* note = new ModalNote(
                    QStringLiteral("سيُفتح شريط لتغطية الكمية — الباقي يُسجّل حباتٍ سائبة لا "
                                   "خسارة."),
                    Tone::warn, PosIcon::alert);
                note->setObjectName(QStringLiteral("wasteOpensStrip"));
                m_notes->addWidget(note);
            }
            // Only on passing from the search to a batch, so a change of unit does not pull the
            // focus. The call waits for the event loop, after the events that made the choice are
            // done. The field is the timer's context, so nothing runs if it is destroyed first.
            if (!wasChosen)
                QTimer::singleShot(0, m_quantity->edit(), [edit = m_quantity->edit()] {
                    edit->setFocus(Qt::OtherFocusReason);
                    // With the text selected, the first digit typed replaces what is there.
                    edit->selectAll();
                });
        } else if (wasChosen) {
            m_search->edit()->setFocus(Qt::OtherFocusReason);
        }
        showSubmit();
    }

    // Does nothing until footer() has made the button, since show() already runs in the
    // constructor.
    void showSubmit() {
        if (m_submit)
            m_submit->setEnabled(waste_report::valid(m_holder->entry()));
    }

    // Rebuilds the result list. m_tiles is emptied together with the layout, because eventFilter()
    // uses it to move the focus and must not find rows that were cleared.
    void showCandidates() {
        clearLayout(m_list);
        m_tiles.clear();
        const QList<WasteCandidate> found = m_holder->candidates();
        if (found.isEmpty()) {
            auto* empty = new TextBlock(m_holder->emptyText(),
                                        AppText::sans(12.5).withColor(Roles::ink.soft));
            empty->setObjectName(QStringLiteral("wasteCandidatesEmpty"));
            m_list->addWidget(empty);
            return;
        }
        // Taken once before the loop, so that two batches with the same expiry cannot be judged
        // differently within one list.
        const QDateTime now = QDateTime::currentDateTime();
        for (const WasteCandidate& c : found) {
            // The candidate is captured by copy: `found` ends with this method, while the tile can
            // be tapped long after.
            auto* tile =
                new WasteCandidateRow(c, c.isExpired(now), [this, c] { m_holder->choose(c); });
            tile->installEventFilter(this);
            m_tiles.append(tile);
            m_list->addWidget(tile);
        }
    }

    // Needs a chosen batch, since it dereferences the optional without a test; show() calls it
    // only then.
    void showChosen() {
        const WasteCandidate& c = *m_holder->entry().chosen;
        const waste_report::Entry& e = m_holder->entry();
        clearLayout(m_header);
        auto* header = new QWidget;
        header->setObjectName(QStringLiteral("wasteChosen"));
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout;
        texts->addWidget(new TextBlock(
            c.productName, AppText::sans(14).withWeight(800).withColor(Roles::ink.base)));
        // The cost is stored per piece but shown per strip: with 10 pieces in a strip at 50 each,
        // the line reads 500 a strip. Without a pack the factor is 1 and the cost is that of a
        // single unit.
        const std::int64_t perStrip = c.pack ? c.pack->factor(PackLevel::strip) : 1;
        const QString stripName =
            c.pack ? c.pack->nameOf(PackLevel::strip) : QStringLiteral("وحدة");
        texts->addWidget(new TextBlock(
            QStringLiteral("دفعة ") + isolate(displayBatchNumber(c.batchNumber, c.receivedAt)) +
                QStringLiteral(" · الكلفة ") +
                figureText(c.unitCostIqd * perStrip, {.currency = true}) + QStringLiteral(" لل") +
                stripName,
            AppText::sans(11.5).withColor(Roles::ink.soft)));
        row->addLayout(texts, 1);
        auto* close = new PageIconButton(
            PosIcon::close, [this] { m_holder->unchoose(); }, QStringLiteral("اختيار دفعة أخرى"));
        close->setObjectName(QStringLiteral("wasteUnchoose"));
        row->addWidget(close);
        m_header->addWidget(header);

        // The quantity's help and unit follow the batch.
        m_qtyHelp->setText(QStringLiteral("المتاح ") +
                           isolate(c.pack ? c.pack->formatStock(c.onHand) : Iqd::format(c.onHand)));
        // Cleared before the pack is tested, so that a batch without a pack does not keep the
        // previous batch's switch.
        clearLayout(m_switch);
        if (c.pack) {
            const QList<PackLevel> levels = waste_report::levelsFor(c);
            // With fewer than two units there is nothing to switch between, so the row stays
            // empty.
            if (levels.size() >= 2) {
                UnitSwitch::Options so;
                so.pack = *c.pack;
                so.level = e.level;
                so.allowed = QSet<PackLevel>(levels.begin(), levels.end());
                // The switch only tells the holder. The holder's change then comes back through
                // show(), which sees another level and builds the switch and help again.
                so.onChanged = [this](PackLevel level) { m_holder->switchTo(level); };
                auto* sw = new UnitSwitch(so);
                sw->setObjectName(QStringLiteral("wasteUnitSwitch"));
                m_switch->addWidget(sw);
                m_switch->addStretch(1);
            }
        }
    }

    QPointer<OverlayRoute> m_route;
    WasteReportHolder* m_holder;
    QWidget* m_searching;
    ModalTextField* m_search;
    QVBoxLayout* m_list;
    // In the same order as the rows in m_list, so an index here is also the position the arrows
    // move through.
    QList<WasteCandidateRow*> m_tiles;
    QWidget* m_chosenBox;
    QVBoxLayout* m_header;
    ModalTextField* m_quantity;
    QHBoxLayout* m_switch;
    TextBlock* m_qtyHelp;
    TextBlock* m_value;
    ModalChips<WasteReason>* m_reasons;
    ModalTextArea* m_note;
    ModalGrid* m_grid;
    QVBoxLayout* m_notes;
    // Null until footer() is called.
    PosModalButton* m_submit = nullptr;
    // The batch and unit last drawn by show(), empty while searching. The level's starting value
    // does not matter: the first batch chosen already differs from an empty one.
    std::optional<QString> m_shownBatch;
    PackLevel m_shownLevel = PackLevel::strip;
};

// Shows a record to a second person, who picks their name, enters a code and approves or refuses.
// The panel of approvers is built again only when the list of approvers changes; a new choice,
// code or error is written into the one already there.
class WasteReviewBody : public QWidget {
public:
    WasteReviewBody(OverlayRoute& route, ProviderContainer& container, WasteRecord record)
        : m_route(&route) {
        m_holder = new WasteReviewHolder(container, std::move(record), this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        // Keeps the panel's place at the top of the column, so that a rebuilt panel returns there
        // and not below the notes.
        m_panelBox = new QVBoxLayout;
        column->addLayout(m_panelBox);
        m_error = new TextBlock(QString(),
                                AppText::sans(12.5).withWeight(700).withColor(Roles::warn.strong));
        m_error->setObjectName(QStringLiteral("wasteReviewError"));
        column->addWidget(m_error);
        const WasteRecord& r = m_holder->record();
        // A note of spaces alone counts as none, which avoids an empty box.
        if (r.note && !r.note->trimmed().isEmpty()) {
            auto* note = new ModalNote(*r.note, Tone::accent, PosIcon::alert);
            note->setObjectName(QStringLiteral("wasteReviewReporterNote"));
            column->addWidget(note);
        }
        m_reviewNote = new ModalTextArea(QStringLiteral("الكمية لا تطابق ما في الرف…"), 3);
        m_reviewNote->setObjectName(QStringLiteral("wasteReviewNote"));
        QObject::connect(m_reviewNote->edit(), &QPlainTextEdit::textChanged, this,
                         [this] { m_holder->host().setNote(m_reviewNote->text()); });
        ModalFieldOptions nf;
        nf.label = QStringLiteral("ملاحظة المراجعة");
        nf.help = QStringLiteral("مطلوبة عند الرفض");
        column->addWidget(new ModalField(m_reviewNote, nf));
        QObject::connect(m_holder, &WasteReviewHolder::changed, this, [this] { show(); });
        // The decision arrives by signal, possibly when the route is already destroyed; the
        // guarded pointer is null then and nothing is closed.
        QObject::connect(m_holder, &WasteReviewHolder::decided, this,
                         [this](const WasteDecision& d) {
                             if (m_route)
                                 m_route->closeWith(d);
                         });
        show();
    }

    // Call it after construction. Both buttons must exist before showButtons() runs, since that
    // tests only the approve button before using the two.
    PosModalFooter* footer() {
        m_approve = new PosModalButton(
            QStringLiteral("اعتماد وإخراج"), [this] { decide(true); },
            PosModalButtonOptions{Tone::accent, PosIcon::check, false});
        m_approve->setObjectName(QStringLiteral("wasteApprove"));
        m_approve->setDefault(true);
        m_reject = new PosModalButton(
            QStringLiteral("رفض"), [this] { decide(false); }, Tone::plain);
        m_reject->setObjectName(QStringLiteral("wasteReject"));
        showButtons();
        return new PosModalFooter({m_approve, m_reject});
    }

protected:
    // Up and Down (and the arrows along the reading direction) pick the
    // previous or next approver from a tile or from the code field; the
    // code field then takes the focus.
    void keyPressEvent(QKeyEvent* event) override {
        // In a right-to-left layout the next approver lies to the left, so Left counts as +1 and
        // Right as -1; left-to-right it is the other way round.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        int step = 0;
        switch (event->key()) {
            case Qt::Key_Down:
                step = 1;
                break;
            case Qt::Key_Up:
                step = -1;
                break;
            case Qt::Key_Left:
                step = rtl ? 1 : -1;
                break;
            case Qt::Key_Right:
                step = rtl ? -1 : 1;
                break;
            default:
                break;
        }
        // pickBy() stands last because it changes the choice: it must not run for another key or
        // with a modifier held. A key it does not use goes to the base class.
        if (step == 0 || event->modifiers() != Qt::NoModifier || !pickBy(step)) {
            QWidget::keyPressEvent(event);
            return;
        }
        event->accept();
    }

private:
    void decide(bool approve) { m_holder->decideNow(approve); }

    // Moves the choice by one and tells whether the key was used. It is also used at either end of
    // the list, where nothing changes, so the key does not travel on and have some other effect.
    bool pickBy(int step) {
        SecondPersonHost& host = m_holder->host();
        if (host.isBusy())
            return false;
        const QList<Approver> people =
            SecondPerson::eligible(host.approvers(), m_holder->record().reporterId);
        if (people.isEmpty())
            return false;
        // Stays -1 when nobody is chosen, and also when the chosen person is not among those
        // eligible now.
        int at = -1;
        if (const std::optional<Approver> chosen = host.chosen()) {
            for (int i = 0; i < people.size(); ++i) {
                if (people[i].id == chosen->id)
                    at = i;
            }
        }
        // With three people and no choice, Down starts at 0 and Up at 2. From 2, Down gives 3,
        // which is held at 2, and picking is then skipped as nothing changed.
        const int next = at < 0 ? (step > 0 ? 0 : int(people.size()) - 1)
                                : std::clamp(at + step, 0, int(people.size()) - 1);
        if (next != at)
            host.pick(people[next]);
        return true;
    }

    void showPanel() {
        const SecondPersonHost& host = m_holder->host();
        // Keeping the panel while the approvers are the same preserves its code field, with the
        // focus and cursor, through the changes that typing the code brings.
        if (m_panel && m_panelApprovers == host.approvers())
            return;
        m_panelApprovers = host.approvers();
        clearLayout(m_panelBox);
        const WasteRecord& r = m_holder->record();
        // Makes one row of the summary. `strong` gives the value the base ink colour, and `last`
        // marks the row that ends the list.
        const auto kv = [](const QString& k, const QString& v, bool strong = false,
                           bool last = false) {
            ModalKeyValueOptions o;
            o.last = last;
            if (strong)
                o.color = Roles::ink.base;
            return static_cast<QWidget*>(new ModalKeyValue(k, v, o));
        };
        SecondPersonOptions o;
        o.ask.title = QStringLiteral("إتلاف مخزون يحتاج موافقة شخص آخر");
        o.ask.body = QStringLiteral(
            "السجل الآن «بانتظار الموافقة» ولم تتحرّك أي وحدة. تُخرَج الوحدات من الرصيد لحظة "
            "الموافقة، لا لحظة التبليغ.");
        o.ask.rows = {kv(QStringLiteral("المادة"), r.productName, true),
                      kv(QStringLiteral("الكمية"),
                         r.pack ? r.pack->formatStock(r.quantity)
                                : Iqd::format(r.quantity) + QStringLiteral(" وحدة")),
                      kv(QStringLiteral("الدفعة"), isolate(displayBatchNumber(r.batchNumber))),
                      kv(QStringLiteral("السبب"), waste_reason::label(r.reason)),
                      kv(QStringLiteral("كلفة الوحدات"),
                         figureText(damaged_view::valueOf(r), {.currency = true}), false, true)};
        o.requesterId = r.reporterId;
        o.requesterName = r.reporterName.value_or(QString());
        o.approvers = m_panelApprovers;
        o.pickCaption = QStringLiteral("من يراجع");
        o.footnote =
            QStringLiteral("الرفض يُسجَّل أيضاً ولا يحرّك رصيداً — يبقى السجل ظاهراً بحالة «مرفوض».");
        m_panel =
            new SecondPerson(o, [this](std::optional<Approver> a) { m_holder->host().pick(a); });
        m_panel->setObjectName(QStringLiteral("wasteSecondPerson"));
        m_panelBox->addWidget(m_panel);
        // A new panel starts without a choice, and the old code field belonged to the panel just
        // cleared. Forgetting both makes show() apply the holder's choice to the new panel and
        // fetch its field.
        m_panelChosen.reset();
        m_panelCode = nullptr;
    }

    // showPanel() has to come first: the steps after it use m_panel, and it may have reset the
    // remembered choice they compare with.
    void show() {
        showPanel();
        SecondPersonHost& host = m_holder->host();
        focusFirstTile();
        if (host.chosen() != m_panelChosen) {
            m_panelChosen = host.chosen();
            m_panel->setChosen(m_panelChosen);
            // Asked for after setChosen(), because the code field goes with the choice and may be
            // absent; the pointer is null then and the steps below are skipped.
            m_panelCode = m_panel->codeEdit();
            if (m_panelCode) {
                m_panelCode->setObjectName(QStringLiteral("wasteReviewPin"));
                QObject::connect(m_panelCode, &QLineEdit::textEdited, this,
                                 [this](const QString& t) { m_holder->host().setCode(t); });
                // Enter in the code field approves, so the keyboard alone can pick a person, enter
                // the code and finish.
                QObject::connect(m_panelCode, &QLineEdit::returnPressed, this,
                                 [this] { decide(true); });
                m_panelCode->setFocus(Qt::OtherFocusReason);
            }
        }
        // Written only when different, so the cursor stays put while typing, yet a code the holder
        // has changed or emptied is updated in the field too.
        if (m_panelCode && m_panelCode->text() != host.code())
            m_panelCode->setText(host.code());
        m_error->setText(host.error());
        // Hidden when empty, so that the label leaves no gap in the column.
        m_error->setVisible(!host.error().isEmpty());
        showButtons();
    }

    // The approvers take the focus as the dialog opens, so that the arrows
    // pick one at once; the approvers may arrive after the note had it.
    void focusFirstTile() {
        // Happens at most once, and waits while there are no tiles. If someone is already chosen,
        // the focus belongs to the code field.
        if (m_tileFocused || m_holder->host().chosen() || m_panel->tiles().isEmpty())
            return;
        m_tileFocused = true;
        HoverButton* first = m_panel->tiles().first();
        first->setProperty("velora_autofocus", true);
        QWidget* now = QApplication::focusWidget();
        // The focus is taken from the review note only while that is still empty, so approvers
        // arriving late do not interrupt someone who has begun to write.
        if (now && now == m_reviewNote->edit() && m_reviewNote->text().isEmpty())
            first->setFocus(Qt::OtherFocusReason);
    }

    // Both buttons are off while the host is busy, whatever it would otherwise allow. Before
    // footer() there are no buttons to set.
    void showButtons() {
        if (!m_approve)
            return;
        const SecondPersonHost& host = m_holder->host();
        m_approve->setEnabled(host.canApprove() && !host.isBusy());
        m_reject->setEnabled(host.canReject() && !host.isBusy());
    }

    QPointer<OverlayRoute> m_route;
    WasteReviewHolder* m_holder;
    QVBoxLayout* m_panelBox;
    SecondPerson* m_panel = nullptr;
    // The approvers the current panel was built with; showPanel() compares them with the host's to
    // decide whether to build again.
    QList<Approver> m_panelApprovers;
    // The choice last given to the panel, which lets show() tell a new choice from other changes
    // and move the focus only for the former.
    std::optional<Approver> m_panelChosen;
    QLineEdit* m_panelCode = nullptr;
    TextBlock* m_error;
    ModalTextArea* m_reviewNote;
    // Once set it stays set, so a panel rebuilt later does not take the focus again.
    bool m_tileFocused = false;
    PosModalButton* m_approve = nullptr;
    PosModalButton* m_reject = nullptr;
};

}  // namespace

// The builder passed on holds its own copy of the scan but only a pointer to the container, so the
// container must outlive the dialog.
QCoro::Task<std::optional<WasteDraft>> showWasteReportDialog(QWidget* context,
                                                             ProviderContainer& container,
                                                             std::optional<WasteScan> scan) {
    ProviderContainer* held = &container;
    return showPosModal<WasteDraft>(context, [held, scan](OverlayRoute& route) {
        auto* body = new WasteReportBody(route, *held, scan);
        PosModalOptions options;
        options.subtitle =
            QStringLiteral("يُسجَّل الآن ويعتمده مستخدم آخر — الرصيد لا يتغيّر قبل الاعتماد");
        options.tone = Tone::accent;
        options.size = PosModalSize::md;
        // Taken from the body before the modal is made, because the footer's buttons call back
        // into the body and the modal needs both.
        auto* footer = body->footer();
        auto* modal =
            new PosModal(QStringLiteral("تسجيل تالف"), PosIcon::broken, {body}, footer, options);
        modal->setObjectName(QStringLiteral("wasteReportDialog"));
        return wastePage(modal);
    });
}

// As with the report dialog, the record is copied into the builder while the container is only
// pointed to and has to outlive the dialog. The task's result is the decision that the body passes
// to the route.
QCoro::Task<std::optional<WasteDecision>> showWasteReviewDialog(QWidget* context,
                                                                ProviderContainer& container,
                                                                WasteRecord record) {
    ProviderContainer* held = &container;
    return showPosModal<WasteDecision>(context, [held, record](OverlayRoute& route) {
        auto* body = new WasteReviewBody(route, *held, record);
        PosModalOptions options;
        options.subtitle = QStringLiteral("لا يوافق المُبلِّغ على تبليغه");
        options.tone = Tone::warn;
        options.size = PosModalSize::sm;
        auto* footer = body->footer();
        auto* modal =
            new PosModal(QStringLiteral("مراجعة تالف"), PosIcon::broken, {body}, footer, options);
        modal->setObjectName(QStringLiteral("wasteReviewDialog"));
        return wastePage(modal);
    });
}

}  // namespace velora
