/*
 * Shows a posted purchase return in a modal that either displays or edits the document, or asks
 * for the reason to void it. ReturnDocPage keeps no document state of its own: typed text and
 * clicks go to the ReturnDocViewHolder, whose changed signal leads to present(). present() updates
 * the widgets in place, and only a switch of void or read-only mode makes build() replace the
 * whole modal. When the holder's state carries a closing result, the page hands it to the route.
 * showReturnDoc() is the way in.
 */
#include "features/purchasing/presentation/return_doc_dialog.h"

#include "features/documents/application/void_parts.h"
#include "features/purchasing/application/return_doc_view.h"
#include "kit/layout/layout_clearing.h"
#include "kit/modal/modal_chips.h"
#include "kit/modal/modal_field.h"
#include "kit/modal/modal_text_area.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/overlay/overlay_route.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace velora {

namespace {

// The four figures of the return: four tiles to a row from 520 wide, else
// two, 8 apart.
class ReturnDocInfoGrid : public QWidget {
public:
    // Creates the tiles as plain children without a layout; place() positions them by hand, since
    // the number per row depends on the width.
    explicit ReturnDocInfoGrid(const QList<ReturnDocTile>& tiles, QWidget* parent = nullptr)
        : QWidget(parent) {
        setObjectName(QStringLiteral("returnDocGrid"));
        int index = 0;
        for (const ReturnDocTile& t : tiles) {
            auto* tile = new QWidget(this);
            tile->setObjectName(QStringLiteral("returnDocTile%1").arg(index++));
            auto* column = new QVBoxLayout(tile);
            column->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
            column->setSpacing(dpi(2));
            column->addWidget(new TextBlock(
                t.label, AppText::sans(11).withColor(Roles::quiet.base).withWeight(600)));
            // U+2066 and U+2069 isolate a left-to-right value, so that its digits and signs keep
            // their order inside right-to-left text. Such values also get the monospaced font.
            auto* value =
                new TextBlock(t.leftToRight ? QChar(0x2066) + t.value + QChar(0x2069) : t.value,
                              (t.leftToRight ? AppText::mono(13) : AppText::sans(13))
                                  .withColor(Roles::ink.base)
                                  .withWeight(800));
            value->setObjectName(QStringLiteral("returnDocTileValue"));
            column->addWidget(value);
            m_tiles.append(tile);
        }
        // The height is not for the layout to stretch or shrink: it follows from the width through
        // heightForWidth().
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    bool hasHeightForWidth() const override { return true; }
    // Must use the same tiles per row, tile height and gap as place(), or the tiles would be cut
    // off or leave a gap below. The width arrives in scaled pixels and is divided by dp(1),
    // because tilesPerRow() works in unscaled units.
    int heightForWidth(int width) const override {
        const int perRow = return_doc_view::tilesPerRow(static_cast<int>(width / dp(1)));
        // Rounds up, so a part-filled last row counts. Four tiles at two per row give (4 + 1) / 2
        // = 2 rows and one gap; at four per row (4 + 3) / 4 = 1 row and no gap. With no tiles the
        // height is 0, and max() stops the gap count from going to -1.
        const int rows = static_cast<int>((m_tiles.size() + perRow - 1) / perRow);
        int tileHeight = 0;
        for (const QWidget* tile : m_tiles)
            tileHeight = std::max(tileHeight, tile->sizeHint().height());
        return rows * tileHeight + std::max(0, rows - 1) * dpi(8);
    }
    QSize sizeHint() const override { return {dpi(480), heightForWidth(dpi(480))}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    // The tiles' backgrounds are drawn here by the parent, which paints before its children, so
    // the texts end up on top. The boxes follow the geometry last set by place().
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (const QWidget* tile : m_tiles) {
            QPainterPath box;
            box.addRoundedRect(QRectF(tile->geometry()), dp(10), dp(10));
            p.fillPath(box, Roles::surface.soft);
        }
    }

private:
    // Gives every tile the height of the tallest one, so the rows stay even when one tile needs
    // more room.
    void place() {
        const int logical = static_cast<int>(width() / dp(1));
        const int perRow = return_doc_view::tilesPerRow(logical);
        const int tileWidth = dpi(return_doc_view::tileWidth(logical));
        int tileHeight = 0;
        for (const QWidget* tile : m_tiles)
            tileHeight = std::max(tileHeight, tile->sizeHint().height());
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int column = i % perRow;
            const int row = i / perRow;
            const int x = column * (tileWidth + dpi(8));
            // Columns are counted from the reading side, so in right-to-left the x is mirrored.
            // With a width of 600, tiles of 144 and a gap of 8, column 1 starts at 152, or at 600
            // - 152 - 144 = 304 when mirrored.
            m_tiles[i]->setGeometry(rtl ? width() - x - tileWidth : x, row * (tileHeight + dpi(8)),
                                    tileWidth, tileHeight);
        }
        // Moving the children does not by itself repaint all of the grid, and the backgrounds
        // belong to the grid, so they are asked for again.
        update();
    }

    QList<QWidget*> m_tiles;
};

// A read-only row: a small label above its value, a thin line below.
QWidget* returnDocReadOnly(const QString& name, const QString& label, const QString& value,
                           bool leftToRight) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, dpi(6), 0, dpi(8));
    column->setSpacing(dpi(3));
    column->addWidget(
        new TextBlock(label, AppText::sans(11.5).withColor(Roles::quiet.base).withWeight(600)));
    auto* shown = new TextBlock(leftToRight ? QChar(0x2066) + value + QChar(0x2069) : value,
                                (leftToRight ? AppText::mono(13.5) : AppText::sans(13.5))
                                    .withColor(Roles::ink.base)
                                    .withWeight(700));
    shown->setObjectName(name + QStringLiteral("Value"));
    column->addWidget(shown);
    auto* rule = new QWidget;
    // Not scaled through dpi(), so the line stays one unit thick at every display scale. A plain
    // QWidget paints its palette's window colour only with autoFillBackground on.
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    QPalette palette = rule->palette();
    palette.setColor(QPalette::Window, Roles::surface.strong);
    rule->setPalette(palette);
    column->addWidget(rule);
    return row;
}

// The content of the route. It outlives the modals it builds: each build() makes a new PosModal
// inside the same layout, while the holder and what was typed into it stay.
class ReturnDocPage : public QWidget {
public:
    ReturnDocPage(ProviderContainer& container, OverlayRoute& route,
                  QList<PurchaseReturnDoc> loaded, std::optional<PostingContext> posting,
                  PurchaseReturnDoc doc)
        : m_container(container), m_route(&route) {
        // Child of the page, so it is destroyed with it. It has to be there before build(), which
        // reads its state and input straight away.
        m_holder = new ReturnDocViewHolder(container, std::move(doc), std::move(loaded),
                                           std::move(posting), this);
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // Refuses to close while a save or a void is running, so the page and its holder are not
        // closed in the middle of one.
        route.addCloseGuard(
            this, [this] { return !m_holder->state().saveBusy && !m_holder->state().confirmBusy; });
        connect(m_holder, &StateHolderBase::changed, this, [this] { present(); });
        build();
    }

private:
    const ReturnDocView& view() const { return m_holder->state(); }

    // Builds the modal for the current mode from the holder's view and input. Only layout and
    // starting texts are decided here; busy marks, button actions and the error come from
    // present() at the end.
    void build() {
        const ReturnDocView& v = view();
        m_builtVoid = v.voidMode;
        m_builtReadOnly = v.readOnly;
        if (m_modal)
            m_modal->deleteLater();
        // These point into the modal that is about to go. present() tests each before use, so
        // after the reset it touches only the widgets that the new mode creates.
        m_number = nullptr;
        m_note = nullptr;
        m_voidReason = nullptr;
        m_help = nullptr;
        m_chips = nullptr;
        m_voidButton = nullptr;
        m_close = m_save = m_back = m_confirm = nullptr;

        auto* errorBox = new QWidget;
        m_error = new QVBoxLayout(errorBox);
        m_error->setContentsMargins(0, 0, 0, 0);
        // The new error box is empty, so the remembered text is cleared too. If the holder still
        // has an error, present() sees a difference and shows it again.
        m_shownError.clear();
        QList<QWidget*> body{errorBox};
        const ReturnDocInput& in = m_holder->input();
        QList<QWidget*> buttons;
        QWidget* leading = nullptr;

        if (v.voidMode) {
            auto* effects = new VoidEffects(v.effects);
            effects->setObjectName(QStringLiteral("returnDocEffects"));
            body.append(effects);
            m_voidReason = new ModalTextArea(QStringLiteral("مثلاً: المذخر رفض الاستلام، أُدخل "
                                                            "بالخطأ…"),
                                             2);
            m_voidReason->setObjectName(QStringLiteral("returnDocVoidReason"));
            // Set before textChanged is connected, so restoring the text is not reported back to
            // the holder as an edit. The cursor goes to the end so that typing carries on after
            // it.
            m_voidReason->setText(in.voidReason);
            m_voidReason->edit()->moveCursor(QTextCursor::End);
            body.append(new ModalField(m_voidReason,
                                       {.label = QStringLiteral("سبب الإلغاء"), .required = true}));
            connect(m_voidReason->edit(), &QPlainTextEdit::textChanged, this,
                    [this] { m_holder->setVoidReason(m_voidReason->text()); });
            // Built with an empty action, as are the other footer buttons: present() gives each
            // one its action and takes it away again as the state changes.
            m_back = new PosModalButton(QStringLiteral("رجوع"), {}, Tone::plain);
            m_back->setObjectName(QStringLiteral("returnDocBack"));
            m_back->setTip(QStringLiteral("رجوع إلى المستند (Esc يغلق)"));
            m_confirm = new PosModalButton(QStringLiteral("تأكيد الإلغاء"), {}, Tone::danger,
                                           PosIcon::close);
            m_confirm->setObjectName(QStringLiteral("returnDocConfirm"));
            m_confirm->setTip(QStringLiteral("تأكيد الإلغاء (Enter)"));
            leading = m_back;
            buttons = {m_confirm};
        } else {
            body.append(viewBody(v, in));
            m_close = new PosModalButton(QStringLiteral("إغلاق"), {}, Tone::plain);
            m_close->setObjectName(QStringLiteral("returnDocClose"));
            m_close->setTip(QStringLiteral("إغلاق (Esc)"));
            buttons = {m_close};
            if (!v.readOnly) {
                m_save = new PosModalButton(QStringLiteral("حفظ التعديلات"), {}, Tone::accent,
                                            PosIcon::check);
                m_save->setObjectName(QStringLiteral("returnDocSave"));
                m_save->setTip(QStringLiteral("حفظ التعديلات (Enter في رقم القائمة)"));
                // Put in front of the close button, which is already in the list. The void button
                // is not in this list but goes to the footer as its leading widget.
                buttons.prepend(m_save);
            }
            if (v.voidButtonShown) {
                m_voidButton = new VoidButton(QStringLiteral("إلغاء الإرجاع"), {});
                m_voidButton->setObjectName(QStringLiteral("returnDocVoid"));
                leading = m_voidButton;
            }
        }

        PosModalOptions options;
        options.subtitle = v.subtitle;
        options.size = PosModalSize::md;
        options.tone = v.tone;
        options.ltr = v.titleLeftToRight;
        m_modal = new PosModal(v.title, v.icon, body, new PosModalFooter(buttons, leading), options,
                               this);
        m_modal->setObjectName(QStringLiteral("returnDocModal"));
        m_layout->addWidget(m_modal);
        // The built modes were recorded at the top, so this call finds no mode change and cannot
        // ask for another build.
        present();
        // Focus waits for the next turn of the event loop, when the new modal has been put in
        // place. The QPointer covers the case that the text area is deleted before the timer
        // fires. Outside void mode the number field asks for focus through its own autofocus
        // option.
        if (m_voidReason) {
            QPointer<ModalTextArea> area(m_voidReason);
            QTimer::singleShot(0, this, [area] {
                if (area)
                    area->edit()->setFocus(Qt::OtherFocusReason);
            });
        }
    }

    // Makes the body outside void mode. A read-only document gets plain rows, and m_number,
    // m_note, m_chips and m_help stay null; otherwise the fields start from the holder's input,
    // not from the document, so unsaved edits survive a visit to void mode.
    QWidget* viewBody(const ReturnDocView& v, const ReturnDocInput& in) {
        auto* box = new QWidget;
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        const PurchaseReturnDoc& doc = m_holder->doc();
        if (doc.voided) {
            auto* banner = new VoidBanner(QStringLiteral("مستند ملغى"), *doc.voided);
            banner->setObjectName(QStringLiteral("returnDocBanner"));
            column->addWidget(banner);
        }
        column->addWidget(new ReturnDocInfoGrid(v.tiles));
        const QString numberLabel = QStringLiteral("رقم قائمة الإرجاع (من المذخر)");
        if (v.readOnly) {
            column->addWidget(returnDocReadOnly(QStringLiteral("returnDocNumberRow"), numberLabel,
                                                v.numberShown, true));
            column->addWidget(returnDocReadOnly(QStringLiteral("returnDocReasonRow"),
                                                QStringLiteral("السبب"), v.reasonShown, false));
            if (v.noteShown) {
                column->addWidget(returnDocReadOnly(QStringLiteral("returnDocNoteRow"),
                                                    QStringLiteral("ملاحظة"), *v.noteShown, false));
            }
        } else {
            ModalTextFieldOptions number;
            number.hint = QStringLiteral("مثلاً RF-R-2291");
            number.mono = true;
            number.ltr = true;
            number.autofocus = true;
            // Enter in the number field calls the same save() as the save button.
            number.onSubmitted = [this](const QString&) { m_holder->save(); };
            m_number = new ModalTextField(number);
            m_number->setObjectName(QStringLiteral("returnDocNumber"));
            m_number->setText(in.number);
            m_number->setToolTip(QStringLiteral("Enter يحفظ التعديلات"));
            auto* numberBox = new QWidget;
            auto* numberColumn = new QVBoxLayout(numberBox);
            numberColumn->setContentsMargins(0, 0, 0, 0);
            numberColumn->setSpacing(dpi(4));
            numberColumn->addWidget(m_number);
            m_help = new TextBlock(v.numberHelp, AppText::sans(11.5).withWeight(500));
            m_help->setObjectName(QStringLiteral("returnDocNumberHelp"));
            numberColumn->addWidget(m_help);
            column->addWidget(new ModalField(numberBox, numberLabel));
            connect(m_number->edit(), &QLineEdit::textChanged, this,
                    [this](const QString& t) { m_holder->setNumber(t); });

            // One flag per chip, true only at the chosen index: with four chips and index 2 it is
            // false, false, true, false. An index that matches no chip leaves them all off.
            // present() builds the list the same way.
            QList<bool> on;
            for (int i = 0; i < v.reasonChips.size(); ++i)
                on.append(i == v.reasonChosen);
            m_chips =
                new ModalChipsBase(v.reasonChips, on, [this](int i) { m_holder->chooseReason(i); });
            m_chips->setObjectName(QStringLiteral("returnDocReasons"));
            column->addWidget(new ModalField(m_chips, QStringLiteral("السبب")));

            m_note = new ModalTextArea(QStringLiteral("رقم مطالبة المندوب، موعد الاستلام…"), 2);
            m_note->setObjectName(QStringLiteral("returnDocNote"));
            m_note->setText(in.note);
            m_note->edit()->moveCursor(QTextCursor::End);
            column->addWidget(new ModalField(m_note, QStringLiteral("ملاحظة")));
            connect(m_note->edit(), &QPlainTextEdit::textChanged, this,
                    [this] { m_holder->setNote(m_note->text()); });

            column->addWidget(new TextBlock(
                QStringLiteral("الكميات والمبالغ لا تُعدَّل. لتغييرها ألغِ المستند وأنشئ إرجاعاً "
                               "جديداً."),
                AppText::sans(12)
                    .withColor(Roles::quiet.base)
                    .withWeight(500)
                    .withLineHeight(1.5)));
        }
        // Added for read-only and editable documents alike, and found by the document's id.
        auto* log = new DocumentEditLog(m_container, doc.id);
        column->addWidget(log);
        return box;
    }

    // Runs on every change of the holder and at the end of build(). The order matters: closing
    // comes first, then a change of mode, and only then are the widgets on screen updated, as they
    // fit the view only while the mode is the one they were built for.
    void present() {
        const ReturnDocView& v = view();
        if (v.closedWith) {
            if (m_route)
                m_route->closeWith(*v.closedWith);
            return;
        }
        if (v.voidMode != m_builtVoid || v.readOnly != m_builtReadOnly) {
            // The change may come from a click on a button inside the modal, so the modal is not
            // replaced until that call has returned. Several changes can queue several timers: the
            // first rebuild brings the built modes in line and the later ones then find nothing to
            // do. With this as context, nothing fires after the page is gone.
            QTimer::singleShot(0, this, [this] {
                if (view().voidMode != m_builtVoid || view().readOnly != m_builtReadOnly)
                    build();
            });
            return;
        }
        // The note is put in again only when its text differs, so typing with the same error on
        // screen does not disturb it.
        if (v.error != m_shownError) {
            m_shownError = v.error;
            showNoteIn(m_error, QStringLiteral("returnDocError"), v.error, Tone::danger);
        }
        if (m_help) {
            // A duplicate number turns the help text bold and red, and the field is marked as
            // wrong just below. Both are set on each call, so they go back to normal once the
            // number is changed.
            m_help->setText(v.numberHelp);
            m_help->setStyle(AppText::sans(11.5)
                                 .withWeight(v.duplicate ? 700 : 500)
                                 .withColor(v.duplicate ? Roles::danger.base : Roles::quiet.base));
        }
        if (m_number)
            m_number->setError(v.duplicate);
        if (m_chips) {
            QList<bool> on;
            for (int i = 0; i < v.reasonChips.size(); ++i)
                on.append(i == v.reasonChosen);
            m_chips->setOn(on);
        }
        if (m_voidButton) {
            // An empty function takes the action away while the view does not allow it. The same
            // pattern is used for the buttons below.
            m_voidButton->setAction(
                v.voidButtonEnabled ? std::function<void()>([this] { m_holder->enterVoidMode(); })
                                    : std::function<void()>());
        }
        if (m_close) {
            // Closing goes through the route's dismiss() and carries no result, unlike closeWith()
            // above.
            m_close->setAction(v.closeEnabled ? std::function<void()>([this] {
                if (m_route)
                    m_route->dismiss();
            })
                                              : std::function<void()>());
        }
        if (m_save) {
            m_save->setBusy(v.saveBusy);
            m_save->setAction(v.saveEnabled ? std::function<void()>([this] { m_holder->save(); })
                                            : std::function<void()>());
        }
        if (m_back) {
            m_back->setAction(v.backEnabled
                                  ? std::function<void()>([this] { m_holder->leaveVoidMode(); })
                                  : std::function<void()>());
        }
        if (m_confirm) {
            m_confirm->setBusy(v.confirmBusy);
            m_confirm->setAction(v.confirmEnabled
                                     ? std::function<void()>([this] { m_holder->confirmVoid(); })
                                     : std::function<void()>());
        }
    }

    ProviderContainer& m_container;
    // A QPointer, as the route is not owned by the page: it turns null when the route is
    // destroyed, and both uses check it first.
    QPointer<OverlayRoute> m_route;
    ReturnDocViewHolder* m_holder = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QPointer<PosModal> m_modal;
    // The modes that the modal on screen was built for. present() compares them with the view to
    // decide between updating and rebuilding.
    bool m_builtVoid = false;
    bool m_builtReadOnly = false;
    QVBoxLayout* m_error = nullptr;
    QString m_shownError;
    ModalTextField* m_number = nullptr;
    ModalTextArea* m_note = nullptr;
    ModalTextArea* m_voidReason = nullptr;
    TextBlock* m_help = nullptr;
    ModalChipsBase* m_chips = nullptr;
    VoidButton* m_voidButton = nullptr;
    PosModalButton* m_close = nullptr;
    PosModalButton* m_save = nullptr;
    PosModalButton* m_back = nullptr;
    PosModalButton* m_confirm = nullptr;
};

}  // namespace

// Opens the dialog over context and returns its route. The QString given to onResult is the one
// the page passes to closeWith(). The container is held by address, so it must outlive the dialog.
OverlayRoute* showReturnDoc(QWidget* context, ProviderContainer& container,
                            QList<PurchaseReturnDoc> loaded, std::optional<PostingContext> posting,
                            PurchaseReturnDoc doc,
                            std::function<void(std::optional<QString>)> onResult) {
    ProviderContainer* c = &container;
    return showPosModal<QString>(
        context,
        [c, loaded = std::move(loaded), posting = std::move(posting),
         doc = std::move(doc)](OverlayRoute& route) -> QWidget* {
            // The lambda is not mutable, so its captures are const and are copied here, not moved;
            // the page then moves its own copies into the holder.
            return new ReturnDocPage(*c, route, loaded, posting, doc);
        },
        std::move(onResult));
}

}  // namespace velora
