/*
 * Draws the list of receipts with its figures, filters and table, and the slip of the selected
 * document. Taps and filter changes go to the view holder, whose changed signal brings the new
 * state back through show(), which compares it with what was last shown and rebuilds the parts
 * that differ. arrange() picks the phone, tablet or desktop form from the page's size: a phone
 * opens the slip as a view over the page, the other forms keep it in the slip column. A slip is
 * built from values and is replaced, not updated, so its callbacks must cope with its being gone.
 */
#include "features/receipts/presentation/receipts_page.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "features/documents/application/void_parts.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/printing/application/exporting.h"
#include "features/receipts/application/receipts_page_view.h"
#include "features/receipts/application/return_action.h"
#include "features/receipts/application/supplier_return_button.h"
#include "features/receipts/presentation/return_sheet.h"
#include "kit/export/export_pdf_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/layout/pos_layout.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_list_slip.h"
#include "kit/page/page_mobile_view.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_delegate.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/picker/page_date_range.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velora {

namespace {

// The strong colour of a kind, used for the text on the pill. Kinds other than sale and purchase
// fall to the orange, so a new kind shows as a return does until it gets a case of its own.
QColor receiptsKindColour(ReceiptKindLook kind) {
    switch (kind) {
        case ReceiptKindLook::sale:
            return T::greenDark;
        case ReceiptKindLook::purchase:
            return T::brand;
        default:
            return T::orangeDeep;
    }
}

// The pale partner of receiptsKindColour(), laid behind that text. Both switches must sort the
// kinds alike, or a pill would mix two colour families.
QColor receiptsKindTint(ReceiptKindLook kind) {
    switch (kind) {
        case ReceiptKindLook::sale:
            return T::greenSoft;
        case ReceiptKindLook::purchase:
            return T::brandSoft;
        default:
            return T::orangeSoft;
    }
}

// Tones without a colour of their own on the slip are listed and leave the switch for the ink
// below. There is no default, so the compiler can warn when a tone is added and not placed here.
QColor receiptsToneColour(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return T::greenDark;
        case Tone::warn:
            return T::orangeDeep;
        case Tone::muted:
            return T::muted;
        case Tone::plain:
        case Tone::accent:
        case Tone::danger:
            break;
    }
    return T::ink;
}

// The block is made without a parent; the layout it is added to gives it one, and with it an
// owner. A caller that does not add it must delete it.
TextBlock* receiptsText(const QString& value, qreal size, const QColor& color, int weight = 500) {
    return new TextBlock(
        value, AppText::sans(size).withColor(color).withWeight(weight).withLineHeight(1.5));
}

// Numbers and document numbers are set left to right, since inside the right-to-left page their
// signs and separators could otherwise change places.
TextBlock* receiptsMono(const QString& value, qreal size, const QColor& color) {
    auto* t = new TextBlock(value, AppText::mono(size).withColor(color));
    t->setLtr(true);
    return t;
}

// Opens the correction of a posted purchase while the posting gate gives a
// context; otherwise says why not. A saved correction is told for 4 s.
void receiptsEditPurchase(QWidget* context, ProviderContainer& container, const QString& id) {
    // May be null, when no messenger is found for the widget; each use checks it.
    FloatingMessenger* messenger = FloatingMessenger::of(context);
    const PostingGate gate = container.read(postingGateProvider);
    const PurchaseEditOpener open = purchaseEditOpener();
    // Two reasons to stop: the gate is closed, or no opener is there. Only the first has a text to
    // show; without an opener the tap ends silently.
    if (const auto closed = return_gate::closedOf(gate); closed || !open) {
        if (messenger && closed) {
            // Takes down what is still showing, so that the reason does not stand with or wait
            // behind an older message.
            messenger->clear();
            FloatingMessageOptions options;
            options.text = return_gate::reason(*closed);
            options.warning = true;
            options.durationMs = FloatingMessageOptions::kLongMs;
            options.width = 380;
            messenger->show(std::move(options));
        }
        return;
    }
    // The slip is built again when the correction changes what it shows: the
    // window carries the dialog and the notice.
    QWidget* window = context->window();
    // The dialog answers later, when the window may have been closed; the guarded pointer turns
    // null then and the notice is dropped.
    QPointer<QWidget> alive(window);
    // std::get throws when the gate holds something other than a PostingContext. It relies on the
    // check above: an empty closedOf() must mean that the context is there.
    open(window, container, std::get<PostingContext>(gate), id, [alive](bool saved) {
        if (!saved || !alive)
            return;
        if (FloatingMessenger* m = FloatingMessenger::of(alive)) {
            m->clear();
            FloatingMessageOptions options;
            options.text = QStringLiteral("تم حفظ التعديلات على القائمة");
            options.durationMs = 4000;
            options.width = 380;
            m->show(std::move(options));
        }
    });
}

// The slip of one document: the head band, the facts, the total, the lines
// and the actions.
// The widest a slip's row stands, its label and figure together.
constexpr int kSlipRowsWidth = 420;

// Built in one go from a slip view and its row, with no way to change it afterwards; the page
// makes a new one when either differs. The constructor lays out the texts and buttons, while
// paintEvent() draws the card, the head band and the paid bar beneath them from the places the
// layout gave to m_head and m_bar.
class ReceiptSlip : public QWidget {
public:
    ReceiptSlip(ProviderContainer& container, const ReceiptSlipView& slip, const ReceiptRow& row)
        : m_kind(slip.kind) {
        setObjectName(QStringLiteral("receiptSlip"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, dpi(14));
        column->setSpacing(0);

        auto* head = new QWidget;
        head->setObjectName(QStringLiteral("receiptSlipHead"));
        auto* headColumn = new QVBoxLayout(head);
        headColumn->setContentsMargins(dpi(16), dpi(14), dpi(16), dpi(18));
        headColumn->setSpacing(dpi(4));
        headColumn->addWidget(receiptsMono(slip.docNo, 17, T::white));
        headColumn->addWidget(receiptsText(slip.head, 12, T::white));
        // Kept for paintEvent(), which takes the height of the coloured band from this widget. The
        // white texts on it are readable only because that band is painted behind them.
        m_head = head;
        column->addWidget(head);

        // The facts, the total and the lines: on a wide slip (a tablet's
        // whole screen) a row's label and figure stay within a width the eye
        // follows across, at the start edge.
        auto* rows = new QWidget;
        rows->setObjectName(QStringLiteral("receiptSlipRows"));
        // The 32 are the side margins of 16 and 16 that the layouts inside set, so the label and
        // figure themselves get the full kSlipRowsWidth: 420 + 32 = 452 before scaling.
        rows->setMaximumWidth(dpi(kSlipRowsWidth) + dpi(32));
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(0);
        auto* across = new QHBoxLayout;
        across->setContentsMargins(0, 0, 0, 0);
        // The rows take the width first, up to their maximum; what is left beyond it goes to the
        // empty stretch after them. On a narrow slip the stretch shrinks to nothing.
        across->addWidget(rows, 1);
        across->addStretch(0);

        auto* facts = new QVBoxLayout;
        facts->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(4));
        facts->setSpacing(dpi(6));
        for (const ReceiptFact& f : slip.facts) {
            auto* line = new QHBoxLayout;
            line->addWidget(receiptsText(f.label, 12.5, T::muted));
            line->addStretch(1);
            TextBlock* value = f.mono ? receiptsMono(f.value, 13, receiptsToneColour(f.tone))
                                      : receiptsText(f.value, 13, receiptsToneColour(f.tone), 700);
            // The remaining amount is recognised by its label, so this text must stay equal to the
            // one the view writes into the fact; otherwise the value loses its object name.
            if (f.label == QStringLiteral("المتبقي"))
                value->setObjectName(QStringLiteral("receiptSlipRest"));
            line->addWidget(value);
            facts->addLayout(line);
        }
        // The bar is an empty widget that merely reserves a strip 6 high among the facts;
        // paintEvent() fills it. Without a share m_bar stays null and nothing is drawn. The share
        // is a fraction of the bar's width, so it belongs between 0 and 1.
        if (slip.paidShare) {
            m_share = *slip.paidShare;
            m_bar = new QWidget;
            m_bar->setFixedHeight(dpi(6));
            facts->addWidget(m_bar);
        }
        if (!slip.returnedNote.isEmpty()) {
            auto* returned = receiptsText(slip.returnedNote, 12.5, T::orangeDeep, 700);
            returned->setObjectName(QStringLiteral("receiptSlipReturned"));
            facts->addWidget(returned);
        }
        rowsColumn->addLayout(facts);

        auto* total = new QHBoxLayout;
        total->setContentsMargins(dpi(16), dpi(10), dpi(16), dpi(10));
        total->addWidget(receiptsText(QStringLiteral("الإجمالي"), 14, T::ink, 700));
        total->addStretch(1);
        auto* amount =
            receiptsMono(slip.total, 18, slip.totalOrange ? T::orangeDeep : T::greenDark);
        amount->setObjectName(QStringLiteral("receiptSlipTotal"));
        total->addWidget(amount);
        total->addWidget(receiptsText(QStringLiteral("د.ع"), 12, T::muted));
        rowsColumn->addLayout(total);

        auto* lines = new QVBoxLayout;
        lines->setContentsMargins(dpi(16), dpi(4), dpi(16), dpi(8));
        lines->setSpacing(dpi(6));
        // Just one of the three states fills this block. The rest of the slip comes from the row's
        // own facts and stands whether or not the lines could be read.
        switch (slip.linesState) {
            case ReceiptSlipView::Lines::loading:
                lines->addWidget(receiptsText(QStringLiteral("…"), 12, T::muted));
                break;
            case ReceiptSlipView::Lines::failed:
                lines->addWidget(
                    receiptsText(QStringLiteral("تعذّر تحميل التفاصيل"), 12.5, T::orangeDeep));
                break;
            case ReceiptSlipView::Lines::shown:
                for (const ReceiptSlipLine& l : slip.lines) {
                    auto* first = new QHBoxLayout;
                    auto* name = receiptsText(l.name, 13, T::ink, 700);
                    // The name takes the width that the sold quantity leaves and stays on one
                    // line, so a long name cannot make the row taller and part it from the batch
                    // below.
                    name->setSingleLine(true);
                    first->addWidget(name, 1);
                    first->addWidget(receiptsMono(l.sold, 12.5, T::ink2));
                    lines->addLayout(first);
                    auto* second = new QHBoxLayout;
                    second->addWidget(receiptsMono(l.batch, 11.5, T::muted));
                    second->addStretch(1);
                    if (!l.returned.isEmpty())
                        second->addWidget(receiptsText(l.returned, 11.5, T::orangeDeep, 700));
                    lines->addLayout(second);
                }
                // Stands for the lines left out of slip.lines; an empty text means there is
                // nothing more to tell.
                if (!slip.moreLines.isEmpty()) {
                    auto* more = receiptsText(slip.moreLines, 12, T::muted);
                    more->setAlign(TextBlock::Align::center);
                    lines->addWidget(more);
                }
                break;
        }
        rowsColumn->addLayout(lines);
        column->addLayout(across);

        auto* actions = new QVBoxLayout;
        actions->setContentsMargins(dpi(16), dpi(4), dpi(16), 0);
        actions->setSpacing(dpi(8));
        // The button callbacks run long after the constructor has returned. They keep a pointer to
        // the container, which must outlive the slip, and their own copies of the id and the row.
        ProviderContainer* c = &container;
        const QString id = slip.id;
        // The factory may be empty. The print button is then left out, even where the slip view
        // asks for it.
        const ReceiptPrintButtonFactory printButton = receiptPrintButtonFactory();
        if (slip.printShown && printButton) {
            QWidget* print = printButton(container, QStringLiteral("طباعة الفاتورة"), id);
            print->setObjectName(QStringLiteral("receiptPrint"));
            actions->addWidget(print);
        }
        auto* row2 = new QHBoxLayout;
        row2->setSpacing(dpi(8));
        if (slip.pdfShown) {
            auto* pdf =
                new ExportPdfButton(QStringLiteral("PDF"),
                                    ExportPdfButton::Action([c, id]() -> QCoro::Task<ExportResult> {
                                        return c->read(exportingProvider).receipt(id);
                                    }));
            pdf->setObjectName(QStringLiteral("receiptPdf"));
            row2->addWidget(pdf, 1);
        }
        if (slip.returnShown) {
            QPointer<QWidget> self(this);
            PageButtonOptions ret;
            ret.label = QStringLiteral("إرجاع مادة");
            ret.icon = PosIcon::arrowDown;
            ret.kind = Tone::warn;
            // The sheet opens over the slip and receives the row as it was when this slip was
            // built. A changed row reaches the sheet through a new slip, because the page compares
            // the row together with the slip view.
            ret.onTap = [self, c, row] {
                if (self)
                    showReturnSheet(self, *c, row);
            };
            auto* button = new PageButton(ret);
            button->setObjectName(QStringLiteral("receiptReturn"));
            row2->addWidget(button, 1);
        }
        actions->addLayout(row2);
        if (slip.purchaseButtonsShown) {
            // The general supplier return: it does not preselect this purchase.
            PageButtonOptions back;
            back.label = QStringLiteral("إرجاع للمذخر");
            back.icon = PosIcon::arrowUp;
            back.kind = Tone::warn;
            back.onTap = [this, c] {
                // Over the window: the slip is rebuilt when the posting
                // changes the list beneath it.
                QPointer<QWidget> page(window());
                returnToSupplierFromSlip(window(), *c, [page](SupplierReturnNotice notice) {
                    // By now the slip that started this may have been replaced, so the callback
                    // holds the window alone. With the window gone, or no messenger in it, the
                    // notice has nowhere to appear and is dropped.
                    FloatingMessenger* messenger = page ? FloatingMessenger::of(page) : nullptr;
                    if (!messenger)
                        return;
                    messenger->clear();
                    FloatingMessageOptions options;
                    options.text = notice.text;
                    options.warning = notice.warning;
                    options.width = 380;
                    options.durationMs = FloatingMessageOptions::kLongMs;
                    messenger->show(options);
                });
            };
            auto* button = new PageButton(back);
            button->setObjectName(QStringLiteral("receiptSupplierReturn"));
            actions->addWidget(button);
            QPointer<QWidget> self(this);
            PageButtonOptions edit;
            edit.label = QStringLiteral("تعديل القائمة");
            edit.icon = PosIcon::edit;
            edit.kind = Tone::plain;
            // receiptsEditPurchase() reads the gate again at each tap, so the button can stay
            // enabled here and a closed gate is explained when it is pressed.
            edit.onTap = [self, c, id] {
                if (self)
                    receiptsEditPurchase(self, *c, id);
            };
            auto* editButton = new PageButton(edit);
            editButton->setObjectName(QStringLiteral("receiptEditPurchase"));
            actions->addWidget(editButton);
        }
        if (!slip.fullyReturnedNote.isEmpty()) {
            auto* note = receiptsText(slip.fullyReturnedNote, 12.5, T::muted);
            note->setAlign(TextBlock::Align::center);
            actions->addWidget(note);
        }
        if (!slip.rightsNote.isEmpty()) {
            auto* note = receiptsText(slip.rightsNote, 11.5, T::muted);
            note->setObjectName(QStringLiteral("receiptRightsNote"));
            note->setAlign(TextBlock::Align::center);
            actions->addWidget(note);
        }
        column->addLayout(actions);
        // The log stands in a box of its own below the actions and repeats their side margins of
        // 16, since the slip's outer column has none.
        if (slip.editLogShown) {
            auto* log = new DocumentEditLog(container, id);
            log->setObjectName(QStringLiteral("receiptEditLog"));
            auto* logBox = new QVBoxLayout;
            logBox->setContentsMargins(dpi(16), dpi(4), dpi(16), 0);
            logBox->addWidget(log);
            column->addLayout(logBox);
        }
    }

protected:
    // Runs before the child widgets paint, so the texts and buttons come to lie on top of the
    // card, the band and the bar.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inward puts the middle of a one pixel border on pixel centres, which keeps
        // it sharp and within the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath card;
        card.addRoundedRect(r, dp(16), dp(16));
        p.fillPath(card, T::white);
        p.setPen(QPen(T::line, dp(1)));
        // The outline comes before the band, so along the head the band covers its inner part and
        // the brand colour reaches up to the edge.
        p.drawPath(card);
        // The head band in the brand colour, then the tear line under it.
        const QRectF band(r.left(), r.top(), r.width(), m_head->geometry().bottom() - r.top());
        p.save();
        // The band is a plain rectangle; clipping it to the card rounds its two upper corners. The
        // restore below lifts the clip again before the dashes and the bar are drawn.
        p.setClipPath(card);
        p.fillRect(band, Roles::accentFill.base);
        p.restore();
        p.setPen(Qt::NoPen);
        p.setBrush(T::line);
        // Dashes 7 wide begin every 14, and one that would reach the right edge is left out. At
        // scale 1 and a width of 100 they start at 4.5, 18.5 and so on to 88.5; the next, at
        // 102.5, is past the edge at 99.5.
        for (qreal x = r.left() + dp(4); x + dp(7) < r.right(); x += dp(14))
            p.drawRoundedRect(QRectF(x, band.bottom() + dp(3), dp(7), dp(2)), dp(1), dp(1));
        if (m_bar) {
            // The bar sits several layouts deep, so its place is mapped into the slip's
            // coordinates at each paint and follows whatever the layout did since.
            const QRectF bar = QRectF(QRect(m_bar->mapTo(this, QPoint(0, 0)), m_bar->size()));
            p.setBrush(T::soft);
            p.drawRoundedRect(bar, bar.height() / 2, bar.height() / 2);
            const PaintDirection dir(this);
            p.setBrush(T::greenDark);
            // The filled part grows from the start edge, which is the right one in a right-to-left
            // layout. A share of 0.25 on a bar 200 wide fills 50.
            p.drawRoundedRect(dir.atStart(bar, bar.width() * m_share), bar.height() / 2,
                              bar.height() / 2);
        }
    }

private:
    ReceiptKindLook m_kind;
    QWidget* m_head = nullptr;
    QWidget* m_bar = nullptr;
    double m_share = 0;
};

// Two lines in a table cell: the primary text, and a muted one below it.
void receiptsPaintCell(QPainter& p, const QRectF& r, const QString& first, const QString& second,
                       const QColor& firstColour, const QColor& secondColour,
                       Qt::LayoutDirection direction, bool mono) {
    // Absolute: the start edge is chosen here, not mirrored again by Qt.
    const Qt::Alignment align = (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignVCenter | Qt::AlignAbsolute;
    // Painter and measurement below share this font. `mono` concerns the first text alone; the
    // second is set in the small sans font in both of the layouts that show it.
    p.setFont(mono ? AppText::mono(13).font() : AppText::sans(13).withWeight(700).font());
    p.setPen(firstColour);
    const qreal h = r.height() / 2;
    // With one text there is nothing to stack, so it is centred in the full height of the cell.
    if (second.isEmpty()) {
        p.drawText(r, align, first);
        return;
    }
    if (r.height() < dp(34)) {
        // One line (a stacked row on a phone): the second after the first.
        const QFontMetricsF metrics(p.font());
        // Measured while the first font is still set, with 8 added as the gap to the second text.
        // The cap at the cell's width keeps a long first text inside the cell; the second then
        // gets no room.
        const qreal firstWidth = std::min(metrics.horizontalAdvance(first) + dp(8), r.width());
        const PaintDirection d(direction);
        p.drawText(d.atStart(r, firstWidth), align, first);
        p.setFont(AppText::sans(11.5).font());
        p.setPen(secondColour);
        p.drawText(d.afterStart(r, firstWidth), align, second);
        return;
    }
    // The two boxes overlap a little to keep the lines close, and each text is centred in its own.
    // In a cell 44 high, h is 22: the first box runs from 4.4 to 24.2 and the second from 20.9 to
    // 39.6.
    p.drawText(QRectF(r.left(), r.top() + h * 0.2, r.width(), h * 0.9), align, first);
    p.setFont(AppText::sans(11.5).font());
    p.setPen(secondColour);
    p.drawText(QRectF(r.left(), r.top() + h * 0.95, r.width(), h * 0.85), align, second);
}

// Owns the view holder and keeps copies of what is on screen. The constructor first builds the
// parts that stay for the page's life, then lets arrange() and show() fill in those that depend on
// the size and the state.
class ReceiptsPage : public QWidget {
public:
    ReceiptsPage(ProviderContainer& container, QWidget* parent)
        : QWidget(parent), m_container(container) {
        setObjectName(QStringLiteral("receiptsPage"));
        m_view = new ReceiptsPageViewHolder(container, this);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        m_body = new PageBody;
        outer->addWidget(m_body);

        PageButtonOptions exportLog;
        exportLog.label = QStringLiteral("تصدير");
        exportLog.icon = PosIcon::download;
        exportLog.kind = Tone::plain;
        exportLog.phone = PagePhoneButton::icon;
        exportLog.onTap = [this] {
            showReportExportModal(this, m_container, ReportKind::invoices,
                                  QStringLiteral("تصدير الفواتير"));
        };
        m_body->addSection(new PageHero(QStringLiteral("الفواتير"), PosIcon::receipt, {exportLog}));
        auto* stats = new QWidget;
        m_stats = new QVBoxLayout(stats);
        m_stats->setContentsMargins(0, 0, 0, 0);
        m_body->addSection(stats);

        const ReceiptsPageView& view = m_view->state();
        m_search = new PageSearchField([this](const QString& text) { m_view->setSearch(text); });
        m_search->setObjectName(QStringLiteral("receiptsSearch"));
        m_search->edit()->setText(view.filters.search);
        // An item carries its enum value as an int. The callback casts it back and show() sends
        // the holder's value the same way, so both directions must use the same enum. No value
        // stands for all kinds; the payment filter below works alike.
        m_kind = new PageFilterSelect(
            PosIcon::receipt, QStringLiteral("النوع: الكل"), std::nullopt,
            {PageFilterItem(static_cast<int>(ReceiptKind::sale), QStringLiteral("النوع: بيع"),
                            T::greenDark),
             PageFilterItem(static_cast<int>(ReceiptKind::purchase), QStringLiteral("النوع: شراء"),
                            T::brand),
             PageFilterItem(static_cast<int>(ReceiptKind::returns), QStringLiteral("النوع: إرجاع"),
                            T::orangeDeep)},
            [this](const std::optional<QVariant>& v) {
                m_view->setKind(v ? std::optional(static_cast<ReceiptKind>(v->toInt()))
                                  : std::nullopt);
            });
        m_kind->setObjectName(QStringLiteral("receiptsKind"));
        m_method = new PageFilterSelect(
            PosIcon::wallet, QStringLiteral("الدفع: الكل"), std::nullopt,
            {PageFilterItem(static_cast<int>(ReceiptMethod::cash), QStringLiteral("الدفع: نقد")),
             PageFilterItem(static_cast<int>(ReceiptMethod::credit), QStringLiteral("الدفع: آجل"))},
            [this](const std::optional<QVariant>& v) {
                m_view->setMethod(v ? std::optional(static_cast<ReceiptMethod>(v->toInt()))
                                    : std::nullopt);
            });
        m_method->setObjectName(QStringLiteral("receiptsMethod"));
        // The range starts without a selection; show() puts in the one from the filters at the end
        // of the constructor. The remaining values are the same that show() compares later.
        m_range = new PageDateRange(
            PageDateRange::Data{std::nullopt, view.daysMin, view.today, view.days},
            [this](std::optional<DateRange> range) {
                m_view->setRange(range ? std::optional(ReceiptRange{range->from, range->to})
                                       : std::nullopt);
            });
        m_range->setObjectName(QStringLiteral("receiptsRange"));
        m_body->addSection(new FilterBar({m_search, m_kind, m_method, m_range}));

        // Must come before the PageListSlip, which takes the finished table, and before the first
        // show(), which writes to the model.
        buildTable();
        m_area = new PageListSlip(m_table);
        m_empty = m_area->emptyHolder();
        m_slipHolder = m_area->slipHolder();
        m_body->addSection(m_area);

        // Connected before arrange(), so a change that setPhone() sets off there is not missed.
        // With the page as the receiver, the connection ends when the page does.
        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        // The form is still `none`, so this call goes through and shows the state once itself. The
        // show() after it finds the stored copies equal and rebuilds nothing.
        arrange();
        show(m_view->state());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
        // The phone's detail view lies over the page and outside any layout, so it has to be
        // resized by hand to go on covering it.
        if (m_detail)
            m_detail->setGeometry(rect());
    }

private:
    // `none` is the value before the first arrange(). It equals no real form, which makes that
    // first call take effect.
    enum class Form { none, phone, tablet, desktop };

    void buildTable() {
        // Six columns: the model, look.columns and the cells that show() puts together must agree
        // in number and order, and the painters below address the columns by index.
        m_model = new PageTableModel(6, this);
        PageTableLook look;
        look.columns = {PageTableColumn(5, QStringLiteral("رقم الفاتورة")),
                        PageTableColumn(4, QStringLiteral("النوع")),
                        PageTableColumn(9, QStringLiteral("الجهة")),
                        PageTableColumn(3, QStringLiteral("المواد")),
                        PageTableColumn(6, QStringLiteral("المبلغ")),
                        PageTableColumn(5, QStringLiteral("التاريخ"))};
        look.leading = QList<int>{2};
        look.clickable = true;
        look.leadLineHeight = 44;
        PageTableOptions options;
        options.hideHeadOnPhone = true;
        options.fitRows = true;
        m_table = new PageTable(look, m_model, options);
        m_table->setObjectName(QStringLiteral("receiptsTable"));
        m_table->view()->setAccessibleName(QStringLiteral("الفواتير"));
        m_table->setOnRowTap([this](int row) {
            const auto& rows = m_view->state().rows;
            // The tapped row is looked up in the holder's current state, which may have become
            // shorter than the table that was tapped; a row outside it is ignored.
            if (row >= 0 && row < static_cast<int>(rows.size())) {
                m_view->select(rows[row].id);
                if (m_form == Form::tablet)
                    scrollToSlip();
            }
        });
        PageTableDelegate* delegate = m_table->rowDelegate();
        // The painters read the holder's state and not the model's cells. Between a change of
        // state and setRows() the table may still ask for a row that is gone, and then gets null
        // and paints nothing. The pointer is good for the one paint call, since the next state may
        // move the rows.
        const auto rowOf = [this](const QModelIndex& index) -> const ReceiptTableRow* {
            const auto& rows = m_view->state().rows;
            return index.row() < static_cast<int>(rows.size()) ? &rows[index.row()] : nullptr;
        };
        QPointer<PageTableView> tableView(m_table->view());
        // Asked at each paint, so a change of layout direction needs no new painters. Right to
        // left is the answer when the view is already gone.
        const auto dir = [tableView] {
            return tableView ? tableView->layoutDirection() : Qt::RightToLeft;
        };
        // Columns 0, 1, 2 and 4 have painters of their own; 3 and 5 are left to the delegate. The
        // lambdas keep copies of rowOf and dir, because they outlive this method.
        delegate->setCellPainter(0,
                                 [rowOf, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
                                     if (const auto* row = rowOf(i))
                                         receiptsPaintCell(p, r, row->docNo, row->supplierLine,
                                                           T::ink, T::muted, dir(), true);
                                 });
        delegate->setCellPainter(
            1, [rowOf, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
                const auto* row = rowOf(i);
                if (!row)
                    return;
                const QFont f = AppText::sans(12).withWeight(700).font();
                p.setFont(f);
                // The 20 leave 10 on either side of the label, so a label 40 wide gives a pill 60
                // wide at scale 1. It is capped at the cell's width, and measured with the very
                // font that draws it.
                const qreal w = QFontMetricsF(f).horizontalAdvance(row->kindLabel) + dp(20);
                const PaintDirection d(dir());
                QRectF pill = d.atStart(r, std::min(w, r.width()));
                // Height 24 with a radius of 12 makes the ends full half circles; change one and
                // the other must follow.
                pill = QRectF(pill.left(), r.center().y() - dp(12), pill.width(), dp(24));
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(receiptsKindTint(row->kind));
                p.drawRoundedRect(pill, dp(12), dp(12));
                p.setPen(receiptsKindColour(row->kind));
                p.drawText(pill, Qt::AlignCenter, row->kindLabel);
            });
        delegate->setCellPainter(2, [rowOf, dir](QPainter& p, const QRectF& r,
                                                 const QModelIndex& i) {
            if (const auto* row = rowOf(i))
                receiptsPaintCell(p, r, row->party, row->partyLine, T::ink, T::muted, dir(), false);
        });
        delegate->setCellPainter(
            4, [rowOf, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
                if (const auto* row = rowOf(i))
                    receiptsPaintCell(p, r, row->amount, row->amountLine,
                                      row->amountOrange ? T::orangeDeep : T::ink,
                                      row->amountOrange ? T::muted : T::orangeDeep, dir(), true);
            });
    }

    PosLayout pageLayout() const { return PosLayout::resolve(this); }

    // On a tablet the slip stands below the table: bring it into view.
    void scrollToSlip() {
        QScrollArea* area = m_body->scrollArea();
        QScrollBar* bar = area->verticalScrollBar();
        // Mapped to the scrolled content and not to the visible area, so the result is directly a
        // scroll bar value and does not depend on how far the page is scrolled.
        const int top = m_area->slipColumn()->mapTo(area->widget(), QPoint(0, 0)).y();
        auto* slide = new QPropertyAnimation(bar, "value", bar);
        slide->setDuration(220);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->setStartValue(bar->value());
        // A slip near the end of the page cannot reach the top. With its top at 900 and a maximum
        // of 640 the slide ends at 640; an end value beyond the maximum would make the bar stop
        // early and abruptly.
        slide->setEndValue(std::min(top, bar->maximum()));
        // The animation deletes itself when it has run. Being a child of the scroll bar, it also
        // goes if the page closes halfway.
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void arrange() {
        const PosLayout layout = pageLayout();
        const Form form = layout.isPhone()    ? Form::phone
                          : layout.isTablet() ? Form::tablet
                                              : Form::desktop;
        // Resizing sends many calls; those that stay within one form end here, so the list and the
        // slip are rearranged only when the form changes.
        if (form == m_form)
            return;
        // Set before the calls below, because setPhone() can lead to show(), which reads m_form to
        // decide where the slip goes.
        m_form = form;
        m_view->setPhone(form == Form::phone);
        // The first flag is true on a desktop alone, the second on a tablet and a desktop. The
        // phone passes false for both, as its slip opens over the page.
        m_area->arrange(form == Form::desktop, form != Form::phone);
        show(m_view->state());
    }

    // Brings the widgets in line with a state and may be called at any time with the same one.
    // Stats, rows, the empty text and the slip are each compared with a stored copy, which is
    // replaced together with the widgets; updating one without the other would leave old content
    // on screen.
    void show(const ReceiptsPageView& view) {
        if (view.stats != m_shownStats) {
            m_shownStats = view.stats;
            clearLayout(m_stats);
            QList<StatCard*> cards;
            const PosIcon icons[] = {PosIcon::receipt, PosIcon::sell, PosIcon::alert,
                                     PosIcon::clock};
            for (std::size_t i = 0; i < view.stats.size(); ++i) {
                const ReceiptStat& s = view.stats[i];
                StatCardOptions o;
                o.label = s.label;
                o.value = s.value;
                o.unit = s.unit;
                // Icons go by position, not by meaning, so the order of the stats matters. The
                // remainder keeps the index inside the four: a fifth stat would get the first icon
                // again.
                o.icon = icons[i % 4];
                o.tone = s.tone;
                cards.push_back(new StatCard(o));
            }
            auto* grid = new StatGrid(cards);
            grid->setObjectName(QStringLiteral("receiptsStats"));
            m_stats->addWidget(grid);
        }
        // While the person types, the field already holds the text that comes back from the
        // holder. Setting it again would throw the cursor to the end, so it is set only when it
        // differs, as when the filters are changed elsewhere.
        if (m_search->edit()->text() != view.filters.search)
            m_search->edit()->setText(view.filters.search);
        m_kind->setValue(view.filters.kind
                             ? std::optional<QVariant>(static_cast<int>(*view.filters.kind))
                             : std::nullopt);
        m_method->setValue(view.filters.method
                               ? std::optional<QVariant>(static_cast<int>(*view.filters.method))
                               : std::nullopt);
        PageDateRange::Data range{
            view.filters.range
                ? std::optional(DateRange{view.filters.range->from, view.filters.range->to})
                : std::nullopt,
            view.daysMin, view.today, view.days};
        // Compared field by field; a field added to the range's data has to be added here too, or
        // a change in it alone would not reach the control.
        if (!(range.range == m_range->data().range && range.min == m_range->data().min &&
              range.today == m_range->data().today && range.days == m_range->data().days))
            m_range->setData(range);

        if (view.rows != m_shownRows) {
            m_shownRows = view.rows;
            QList<QList<PageTableCell>> cells;
            std::optional<int> selected;
            for (std::size_t i = 0; i < view.rows.size(); ++i) {
                const ReceiptTableRow& r = view.rows[i];
                cells.push_back({PageTableCell(r.docNo + QLatin1Char(' ') + r.supplierLine),
                                 PageTableCell(r.kindLabel), PageTableCell(r.party),
                                 PageTableCell(r.lines, PageCellLook::number),
                                 PageTableCell(r.amount, PageCellLook::number),
                                 PageTableCell(r.date, PageCellLook::muted)});
                // The selection travels with the rows, so it is worked out afresh for each new
                // set; without a selected row the optional stays empty and clears the mark.
                if (r.selected)
                    selected = static_cast<int>(i);
            }
            m_model->setRows(cells);
            // After setRows(), since the index counts in the new rows.
            m_model->setSelectedRow(selected);
        }
        const bool empty = view.emptyTitle.has_value();
        // True when the empty notice appears, disappears or changes its title. The first test
        // covers the first two, so the titles are dereferenced only when both are there.
        if (empty != m_shownEmpty.has_value() || (empty && *view.emptyTitle != *m_shownEmpty)) {
            m_shownEmpty = view.emptyTitle;
            clearLayout(m_empty);
            if (empty) {
                auto* e = new PageEmpty(PosIcon::receipt, *view.emptyTitle, view.emptyMessage);
                e->setObjectName(QStringLiteral("receiptsEmpty"));
                m_empty->addWidget(e);
            }
        }
        m_table->setVisible(!empty);

        // Needs both the slip view and the row behind it. They are kept as a pair so that a change
        // in the row alone also builds a new slip, whose return button would otherwise pass on the
        // old row.
        const std::optional<std::pair<ReceiptSlipView, ReceiptRow>> slip =
            view.slip && view.shown ? std::optional(std::pair(*view.slip, *view.shown))
                                    : std::nullopt;
        if (slip != m_shownSlip) {
            m_shownSlip = slip;
            clearLayout(m_slipHolder);
            // clearLayout() has just removed the widget this pointed to, so the pointer must not
            // survive it.
            m_slip = nullptr;
            if (slip && m_form != Form::phone) {
                m_slip = new ReceiptSlip(m_container, slip->first, slip->second);
                m_slipHolder->addWidget(m_slip);
                m_slipHolder->addStretch(1);
            }
            // The open detail view holds a slip of the previous state, so it goes as well. If it
            // is still wanted, the block below builds it anew in the same call: when the lines
            // change from loading to shown, the view is replaced and not closed.
            if (m_detail) {
                m_detail->hide();
                // Deleted later and not at once, because this may run from a tap inside the detail
                // view, whose code is then still on the stack. It is hidden first so that it is
                // not seen in the meantime.
                m_detail->deleteLater();
                m_detail = nullptr;
            }
        }
        if (view.detailOpen && !m_detail && slip) {
            QPointer<ReceiptsPageViewHolder> holder(m_view);
            auto* body = new ReceiptSlip(m_container, slip->first, slip->second);
            // Closing goes through the holder: the callback clears the selection, and the state
            // that follows, with detailOpen false, takes the view down in the branch below. The
            // guard covers a callback that comes after the holder is gone.
            m_detail = new PageMobileView(
                slip->first.docNo, {},
                [holder] {
                    if (holder)
                        holder->clearSelection();
                },
                body, this);
            m_detail->setObjectName(QStringLiteral("receiptsDetail"));
            // No layout places the view, so it gets the page's full rectangle here and again in
            // resizeEvent(), and is raised above the page's other children.
            m_detail->setGeometry(rect());
            m_detail->show();
            m_detail->raise();
        } else if (!view.detailOpen && m_detail) {
            m_detail->hide();
            m_detail->deleteLater();
            m_detail = nullptr;
        }
    }

    // Held by reference and handed on to slips, dialogs and exports, so the container must outlive
    // the page.
    ProviderContainer& m_container;
    ReceiptsPageViewHolder* m_view = nullptr;
    PageBody* m_body = nullptr;
    QVBoxLayout* m_stats = nullptr;
    PageSearchField* m_search = nullptr;
    PageFilterSelect* m_kind = nullptr;
    PageFilterSelect* m_method = nullptr;
    PageDateRange* m_range = nullptr;
    PageTableModel* m_model = nullptr;
    PageTable* m_table = nullptr;
    PageListSlip* m_area = nullptr;
    QVBoxLayout* m_slipHolder = nullptr;
    QVBoxLayout* m_empty = nullptr;
    ReceiptSlip* m_slip = nullptr;
    PageMobileView* m_detail = nullptr;
    Form m_form = Form::none;
    // What show() last put on screen. These start empty, so a first state with no stats or rows
    // builds nothing for them.
    std::vector<ReceiptStat> m_shownStats;
    std::vector<ReceiptTableRow> m_shownRows;
    std::optional<QString> m_shownEmpty;
    std::optional<std::pair<ReceiptSlipView, ReceiptRow>> m_shownSlip;
};

}  // namespace

// The parent owns the page; with a null parent that duty falls to the caller.
QWidget* buildReceiptsPage(ProviderContainer& container, QWidget* parent) {
    return new ReceiptsPage(container, parent);
}

}  // namespace velora
