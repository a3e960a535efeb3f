/*
 * Builds the vouchers page: a hero, four figures, a search with filter chips, and a table beside
 * or above the slip of the selected voucher. Data runs one way: taps and typing go to the view
 * holder, its changed signal calls show(), and show() compares each part with a stored copy of
 * what it last drew and rebuilds the parts that differ. The table has two sources to keep in step,
 * since the model gets cells from show() while most cell painters read the holder's rows by index.
 * Dialogs opened from the page report back through callbacks that first test a QPointer to it.
 */
#include "features/parties/presentation/vouchers_page.h"

#include "core/providers/provider_container.h"
#include "core/session/session_providers.h"
#include "domain/common/bidi_text.h"
#include "features/documents/application/void_parts.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/parties/application/vouchers_page_view.h"
#include "features/parties/presentation/party_forms.h"
#include "features/parties/presentation/voucher_dialogs.h"
#include "features/printing/application/exporting.h"
#include "features/printing/application/printing.h"
#include "kit/export/export_pdf_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/layout/pos_layout.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_list_slip.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_delegate.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace velora {

namespace {

// The block is returned without a parent; the layout it is added to gives it one, so a caller must
// not drop the result.
TextBlock* vouchersText(const QString& value, qreal size, const QColor& color, int weight = 600) {
    return new TextBlock(
        value, AppText::sans(size).withColor(color).withWeight(weight).withLineHeight(1.5));
}

// Same ownership as vouchersText, but the text stays on one line and its direction is chosen from
// its characters.
TextBlock* vouchersMono(const QString& value, qreal size, const QColor& color, int weight = 600) {
    auto* t = new TextBlock(value, AppText::mono(size).withColor(color).withWeight(weight));
    // Numbers and codes run left to right; the clock keeps its Arabic mark
    // after the time.
    static const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    // One character from the range anywhere in the value is enough to lift the forced direction:
    // "1,250" gets true, "10:30 م" gets false. Arabic-Indic digits lie in the range as well and
    // count as Arabic.
    t->setLtr(!value.contains(arabic));
    t->setSingleLine(true);
    return t;
}

// Shared by the slip's badge and amount and by the table's amount column, so a direction has the
// same ink in all three.
QColor vouchersInk(bool receipt) {
    return receipt ? T::greenDark : T::orangeDeep;
}

// The slip of the selected voucher.
class VoucherSlip : public QWidget {
public:
    // Lays out the whole slip once from the view it is given. There is no update method: for a
    // changed slip the page clears the holder and constructs a new widget.
    VoucherSlip(ProviderContainer& container, const VoucherSlipView& slip,
                std::function<void(const Voucher&)> statement,
                std::function<void(const Voucher&, bool)> correct) {
        setObjectName(QStringLiteral("voucherSlip"));
        // A reference into the caller's view, good for the length of the constructor. The button
        // callbacks below run later, so they capture a copy of the voucher or of its id instead.
        const Voucher& v = slip.voucher;
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(dpi(16), dpi(16), dpi(16), dpi(16));
        column->setSpacing(dpi(8));

        auto* badgeRow = new QHBoxLayout;
        auto* badge = new QWidget;
        auto* badgeLine = new QHBoxLayout(badge);
        badgeLine->setContentsMargins(dpi(10), dpi(4), dpi(10), dpi(4));
        badgeLine->setSpacing(dpi(6));
        badgeLine->addWidget(new Ic(slip.receipt ? PosIcon::arrowDown : PosIcon::arrowUp, 14,
                                    vouchersInk(slip.receipt)));
        auto* badgeText = vouchersText(slip.badge, 12.5, vouchersInk(slip.receipt), 700);
        badgeText->setObjectName(QStringLiteral("voucherSlipBadge"));
        badgeLine->addWidget(badgeText);
        // A plain child widget does not paint its palette's Window colour by itself; without this
        // flag the soft badge colour would not show.
        badge->setAutoFillBackground(true);
        QPalette palette = badge->palette();
        palette.setColor(QPalette::Window, slip.receipt ? T::greenSoft : T::orangeSoft);
        badge->setPalette(palette);
        badgeRow->addWidget(badge);
        badgeRow->addStretch(1);
        column->addLayout(badgeRow);

        auto* numberRow = new QHBoxLayout;
        auto* number = vouchersMono(v.docNo, 17, T::ink, 700);
        number->setObjectName(QStringLiteral("voucherSlipNumber"));
        numberRow->addWidget(number);
        if (v.voided) {
            auto* tag = new VoidTag;
            tag->setObjectName(QStringLiteral("voucherSlipVoidTag"));
            numberRow->addWidget(tag);
        }
        numberRow->addStretch(1);
        column->addLayout(numberRow);

        auto* amount = new TextBlock(
            slip.amount, AppText::mono(30).withColor(vouchersInk(slip.receipt)).withWeight(800));
        // The strike line in paintEvent is measured from the left edge of this block, so it relies
        // on the figure being one left-to-right line.
        amount->setLtr(true);
        amount->setSingleLine(true);
        amount->setObjectName(QStringLiteral("voucherSlipAmount"));
        // A voided amount loses its direction colour, is drawn at half opacity and is remembered
        // in m_struck, which is what makes paintEvent draw the line across it.
        if (v.voided) {
            TextStyle struck = amount->style();
            QFont f = struck.font();
            amount->setStyle(struck.withColor(T::muted));
            // setGraphicsEffect hands the effect to the widget, which deletes it with itself.
            auto* fade = new QGraphicsOpacityEffect(amount);
            fade->setOpacity(0.5);
            amount->setGraphicsEffect(fade);
            m_struck = amount;
        }
        column->addWidget(amount);
        column->addWidget(vouchersText(QStringLiteral("دينار عراقي"), 12, T::muted, 500));

        // Object names follow position, voucherSlipLine0 first, so a line inserted in the middle
        // of slip.lines shifts the names of those after it.
        int index = 0;
        for (const VoucherSlipLine& line : slip.lines) {
            auto* row = new QHBoxLayout;
            row->addWidget(vouchersText(line.label, 12.5, T::muted, 500));
            row->addStretch(1);
            TextBlock* value = line.mono ? vouchersMono(line.value, 13, T::ink)
                                         : vouchersText(line.value, 13, T::ink, 700);
            value->setObjectName(QStringLiteral("voucherSlipLine%1").arg(index++));
            // Label and value are separate widgets; the accessible name ties the value back to its
            // label for assistive tools.
            value->setAccessibleName(line.label);
            row->addWidget(value);
            column->addLayout(row);
        }
        auto* rule = new QWidget;
        rule->setFixedHeight(dpi(1));
        rule->setAutoFillBackground(true);
        QPalette rulePalette = rule->palette();
        rulePalette.setColor(QPalette::Window, T::line);
        rule->setPalette(rulePalette);
        column->addWidget(rule);
        auto* afterRow = new QHBoxLayout;
        afterRow->addWidget(vouchersText(QStringLiteral("الرصيد بعد الوصل"), 13, T::ink, 700));
        afterRow->addStretch(1);
        // This colour comes from balanceGreen and not from the voucher's direction, so the balance
        // and the amount above it can differ in colour.
        auto* after = vouchersMono(slip.balanceAfter, 15,
                                   slip.balanceGreen ? T::greenDark : T::orangeDeep, 800);
        after->setObjectName(QStringLiteral("voucherSlipAfter"));
        afterRow->addWidget(after);
        column->addLayout(afterRow);

        // The print and PDF lambdas return the provider's task directly and contain no co_await.
        // Adding one would turn the lambda itself into a coroutine, and its captures c and id
        // would then have to outlive every suspension.
        ProviderContainer* c = &container;
        const QString id = v.id;
        // The factory can be empty, and the slip then simply has no print button; the PDF button
        // below does not depend on it.
        if (const PrintActionButtonFactory print = printActionButtonFactory()) {
            // The print button shows how the job went, a failure included.
            QWidget* button = print(container, QStringLiteral("طباعة الوصل"),
                                    [c, id]() -> QCoro::Task<PrintResult> {
                                        return c->read(printingProvider).voucher(id);
                                    });
            button->setObjectName(QStringLiteral("voucherSlipPrint"));
            column->addWidget(button);
        }
        auto* pdf = new ExportPdfButton(
            QStringLiteral("PDF"), ExportPdfButton::Action([c, id]() -> QCoro::Task<ExportResult> {
                return c->read(exportingProvider).voucher(id);
            }));
        pdf->setObjectName(QStringLiteral("voucherSlipPdf"));
        pdf->setToolTip(QStringLiteral("حفظ نسخة PDF"));
        column->addWidget(pdf);
        PageButtonOptions open;
        open.label = QStringLiteral("كشف الحساب");
        open.icon = PosIcon::receipt;
        open.kind = Tone::plain;
        open.expand = true;
        // Capturing v copies the voucher, so the tap still has its data after the page's state has
        // moved on to another slip.
        open.onTap = [statement, v] { statement(v); };
        auto* openButton = new PageButton(open);
        openButton->setObjectName(QStringLiteral("voucherSlipStatement"));
        column->addWidget(openButton);

        // Both buttons have stretch 1: together they share the row evenly, and one alone fills it.
        if (slip.editShown || slip.voidShown) {
            auto* row = new QHBoxLayout;
            row->setSpacing(dpi(8));
            if (slip.editShown) {
                PageButtonOptions edit;
                edit.label = QStringLiteral("تعديل");
                edit.icon = PosIcon::edit;
                edit.kind = Tone::plain;
                edit.expand = true;
                // The flag is the voiding argument of VouchersPage::correct: false here for an
                // edit, true in the void button below.
                edit.onTap = [correct, v] { correct(v, false); };
                auto* button = new PageButton(edit);
                button->setObjectName(QStringLiteral("voucherSlipEdit"));
                row->addWidget(button, 1);
            }
            if (slip.voidShown) {
                auto* button = new VoidButton(
                    QStringLiteral("إلغاء الوصل"), [correct, v] { correct(v, true); }, true);
                button->setObjectName(QStringLiteral("voucherSlipVoid"));
                row->addWidget(button, 1);
            }
            column->addLayout(row);
        }
        if (v.voided) {
            // voided is dereferenced here, which is valid only inside this check.
            auto* banner = new VoidBanner(QStringLiteral("وصل ملغى"), *v.voided);
            banner->setObjectName(QStringLiteral("voucherSlipBanner"));
            column->addWidget(banner);
        }
        column->addWidget(new DocumentEditLog(container, v.id));
    }

protected:
    // Draws the card's fill, its outline and then, for a voided voucher, the strike line. Qt
    // paints a parent before its children, so the line lies beneath the half-transparent figure
    // and shows through it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // The half-pixel inset puts a one-pixel pen on pixel centres and keeps the outline inside
        // the widget: at a width of 300 the path runs from 0.5 to 299.5.
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(16), dp(16));
        p.fillPath(card, T::white);
        p.setPen(QPen(T::line, dp(1)));
        p.drawPath(card);
        if (m_struck) {
            // Across the figure only: it stands at the left edge of its line.
            const QRect r = m_struck->geometry();
            // The block can be wider than its figure. With a hint of 120 in a block of 260 the
            // line is 120 long; in a block of 90 it stops at 90.
            const qreal w = std::min<qreal>(m_struck->sizeHint().width(), r.width());
            p.setPen(QPen(T::muted, dp(2)));
            const qreal y = r.center().y();
            p.drawLine(QPointF(r.left(), y), QPointF(r.left() + w, y));
        }
    }

private:
    // Stays null unless the voucher is voided. It points at a child of this widget, so it is never
    // deleted here.
    QWidget* m_struck = nullptr;
};

// Draws a main line and an optional muted second line in a table cell. The painter's font and pen
// are left changed, so a caller that needs the old ones has to save and restore.
void vouchersPaintTwoLines(QPainter& p, const QRectF& r, const QString& first,
                           const QString& second, const QColor& firstColour,
                           Qt::LayoutDirection direction, bool mono, bool struck) {
    // AlignAbsolute stops Qt from mirroring left and right a second time, as the side has already
    // been picked from the direction.
    const Qt::Alignment align = (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) |
                                Qt::AlignVCenter | Qt::AlignAbsolute;
    QFont f =
        mono ? AppText::mono(13).withWeight(700).font() : AppText::sans(13).withWeight(700).font();
    f.setStrikeOut(struck);
    p.setFont(f);
    p.setPen(firstColour);
    // With no second line, or in a cell lower than dp(34), the first line gets the full height and
    // the second is not drawn.
    if (second.isEmpty() || r.height() < dp(34)) {
        p.drawText(r, align, first);
        return;
    }
    // The two boxes overlap a little and each centres its text. At a height of 44, h is 22: the
    // first box spans 4.4 to 24.2 and the second 20.9 to 39.6.
    const qreal h = r.height() / 2;
    p.drawText(QRectF(r.left(), r.top() + h * 0.2, r.width(), h * 0.9), align, first);
    // Setting a fresh font also drops the strike-out, so it marks the first line only.
    p.setFont(AppText::sans(11.5).font());
    p.setPen(T::muted);
    p.drawText(QRectF(r.left(), r.top() + h * 0.95, r.width(), h * 0.85), align, second);
}

// Draws a rounded label of fixed height, centred vertically in the cell. The after argument is the
// room at the start edge already taken by other content; pen, brush, font and antialiasing stay
// changed on the painter.
void vouchersPaintPill(QPainter& p, const QRectF& r, const QString& text, const QColor& fill,
                       const QColor& ink, Qt::LayoutDirection direction, qreal after = 0) {
    const QFont f = AppText::sans(11.5).withWeight(700).font();
    p.setFont(f);
    const qreal w = QFontMetricsF(f).horizontalAdvance(text) + dp(16);
    const PaintDirection d(direction);
    QRectF pill = d.afterStart(r, after);
    // The pill shrinks to the room that is left: text 40 wide with padding 16 wants 56, but with
    // 30 remaining it becomes 30 wide.
    pill = d.atStart(pill, std::min(w, pill.width()));
    pill = QRectF(pill.left(), r.center().y() - dp(11), pill.width(), dp(22));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, dp(8), dp(8));
    p.setPen(ink);
    p.drawText(pill, Qt::AlignCenter, text);
}

// Widgets here hold no voucher state of their own: the holder in m_view is the source, and the
// m_shown fields only record what is on screen.
class VouchersPage : public QWidget {
public:
    // The order matters: show() writes to the hero, the stats, the chips, the table and both
    // holders of m_area, so all of them must exist before the first call at the end.
    VouchersPage(ProviderContainer& container, QWidget* parent)
        : QWidget(parent), m_container(container) {
        setObjectName(QStringLiteral("vouchersPage"));
        m_view = new VouchersPageViewHolder(container, this);
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        m_body = new PageBody;
        outer->addWidget(m_body);

        // The hero and stats sections are fixed containers. Only the contents of their layouts are
        // cleared and refilled later, so their place in the body never changes.
        auto* hero = new QWidget;
        m_hero = new QVBoxLayout(hero);
        m_hero->setContentsMargins(0, 0, 0, 0);
        m_body->addSection(hero);
        auto* stats = new QWidget;
        m_stats = new QVBoxLayout(stats);
        m_stats->setContentsMargins(0, 0, 0, 0);
        m_body->addSection(stats);

        m_search = new PageSearchField([this](const QString& text) { m_view->setSearch(text); });
        m_search->setObjectName(QStringLiteral("vouchersSearch"));
        m_all = chip(QStringLiteral("الكل"), std::nullopt, std::nullopt, "vouchersChipAll");
        m_receipts = chip(QStringLiteral("قبض من عميل"), VoucherDirection::receipt, T::green,
                          "vouchersChipReceipt");
        m_payments = chip(QStringLiteral("دفع لمذخر"), VoucherDirection::payment, T::orange,
                          "vouchersChipPayment");
        m_body->addSection(new FilterBar({m_search, m_all, m_receipts, m_payments}));

        // Must come before PageListSlip, which takes the finished m_table.
        buildTable();
        m_area = new PageListSlip(m_table);
        m_empty = m_area->emptyHolder();
        m_slipHolder = m_area->slipHolder();
        m_body->addSection(m_area);

        connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
        arrange();
        // The signal reports later changes only, so the state present at construction is shown by
        // hand.
        show(m_view->state());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    // A filter of nullopt means no direction filter, as for the first chip. A tap changes the
    // holder alone; the chip's selected look is set in show() from the resulting state.
    PageChip* chip(const QString& label, std::optional<VoucherDirection> filter,
                   std::optional<QColor> accent, const char* name) {
        PageChipOptions o;
        o.label = label;
        o.dot = accent;
        o.onTap = [this, filter] { m_view->setFilter(filter); };
        auto* c = new PageChip(o);
        c->setObjectName(QString::fromLatin1(name));
        return c;
    }

    // The five columns are fixed in three places that must agree: the model's count, look.columns
    // and the cells built in show(). The painters below are bound by column index; the date
    // column, index 4, gets none and keeps the delegate's own drawing.
    void buildTable() {
        m_model = new PageTableModel(5, this);
        PageTableLook look;
        look.columns = {PageTableColumn(5, QStringLiteral("الوصل")),
                        PageTableColumn(8, QStringLiteral("الجهة")),
                        PageTableColumn(5, QStringLiteral("المبلغ")),
                        PageTableColumn(4, QStringLiteral("الطريقة")),
                        PageTableColumn(5, QStringLiteral("التاريخ"))};
        look.clickable = true;
        look.leadLineHeight = 44;
        PageTableOptions options;
        options.hideHeadOnPhone = true;
        options.fitRows = true;
        m_table = new PageTable(look, m_model, options);
        m_table->setObjectName(QStringLiteral("vouchersTable"));
        m_table->view()->setAccessibleName(QStringLiteral("الوصولات"));
        // The row number is turned into a voucher id at once, after a range check against the
        // current rows, because the holder selects by id.
        m_table->setOnRowTap([this](int row) {
            const auto& rows = m_view->state().rows;
            if (row >= 0 && row < rows.size())
                m_view->select(rows[row].id);
        });
        PageTableDelegate* delegate = m_table->rowDelegate();
        // The holder's rows can already be shorter than the model's until show() has run, so a
        // painter may get null and must then draw nothing. The pointer leads into the state's list
        // and is for the current paint call only.
        const auto rowOf = [this](const QModelIndex& index) -> const VoucherRowView* {
            const auto& rows = m_view->state().rows;
            return index.row() < rows.size() ? &rows[index.row()] : nullptr;
        };
        QPointer<PageTableView> tableView(m_table->view());
        // Read at each paint, so a changed layout direction takes effect without new painters;
        // right to left is the fallback once the view is gone.
        const auto dir = [tableView] {
            return tableView ? tableView->layoutDirection() : Qt::RightToLeft;
        };
        delegate->setCellPainter(
            0, [rowOf, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
                const auto* row = rowOf(i);
                if (!row)
                    return;
                const QFont f = AppText::mono(13).withWeight(700).font();
                p.setFont(f);
                p.setPen(T::ink);
                const PaintDirection d(dir());
                // The number takes its measured width plus a little slack, capped at the cell. At
                // scale 1, a number 80 wide gets 86, and the void pill starts 90 from the start
                // edge.
                const qreal w =
                    std::min(QFontMetricsF(f).horizontalAdvance(row->docNo) + dp(6), r.width());
                p.drawText(d.atStart(r, w), Qt::AlignVCenter | Qt::AlignHCenter, row->docNo);
                if (row->voided)
                    vouchersPaintPill(p, r, VoidTag::text(), T::dangerSoft, T::danger, dir(),
                                      w + dp(4));
            });
        delegate->setCellPainter(
            1, [rowOf, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
                const auto* row = rowOf(i);
                if (!row)
                    return;
                // The reduced opacity would otherwise carry over to whatever this painter draws
                // next.
                p.save();
                if (row->voided)
                    p.setOpacity(0.6);
                vouchersPaintTwoLines(p, r, row->party, row->partyLine,
                                      row->partyUnknown ? T::muted : T::ink, dir(), false, false);
                p.restore();
            });
        delegate->setCellPainter(
            2, [rowOf, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
                const auto* row = rowOf(i);
                if (!row)
                    return;
                // The empty second line selects the single-line path, and isolate keeps the digits
                // in left-to-right order within the cell.
                vouchersPaintTwoLines(p, r, isolate(row->amount, {.leftToRight = true}), {},
                                      row->voided ? T::muted : vouchersInk(row->receipt), dir(),
                                      true, row->voided);
            });
        // Needs no row, as the text is the same for each voucher; show() puts the same word into
        // the model's cell.
        delegate->setCellPainter(3, [dir](QPainter& p, const QRectF& r, const QModelIndex&) {
            vouchersPaintPill(p, r, QStringLiteral("نقد"), T::soft, T::ink2, dir());
        });
    }

    void arrange() {
        // Above 1180 the slip stands beside the list, else below it.
        const bool wide = PosLayout::resolve(this).isDesktop();
        // Resizes come often, so the area is rearranged only when the form flips. m_formKnown lets
        // the first call through even if the form is narrow and equals the default of m_wide.
        if (m_formKnown && wide == m_wide)
            return;
        m_formKnown = true;
        m_wide = wide;
        m_area->arrange(wide);
    }

    // Brings the widgets in line with a view. Parts whose data is unchanged are left alone, so
    // typing in the search, for example, does not recreate the hero.
    void show(const VouchersPageView& view) {
        // The hero depends on newEnabled alone. m_heroBuilt forces the first build, since a first
        // value of false would match the default of m_shownNew.
        if (view.newEnabled != m_shownNew || !m_heroBuilt) {
            m_heroBuilt = true;
            m_shownNew = view.newEnabled;
            clearLayout(m_hero);
            PageButtonOptions add;
            add.label = QStringLiteral("وصل جديد");
            add.icon = PosIcon::plus;
            add.kind = Tone::accent;
            if (view.newEnabled)
                add.onTap = [this] { newVoucher(); };
            PageButtonOptions exportLog;
            exportLog.label = QStringLiteral("تصدير");
            exportLog.icon = PosIcon::download;
            exportLog.kind = Tone::plain;
            exportLog.onTap = [this] {
                showReportExportModal(this, m_container, ReportKind::vouchers,
                                      QStringLiteral("تصدير سجل الوصولات"));
            };
            auto* hero = new PageHero(QStringLiteral("وصولات القبض والدفع"), PosIcon::wallet,
                                      {exportLog, add});
            hero->setObjectName(QStringLiteral("vouchersHero"));
            m_hero->addWidget(hero);
        }
        // The order must match looks below, because value and look are paired by index.
        // m_shownStats starts with no entries, so four strings differ from it even when all are
        // empty and the cards are built on the first call.
        const QList<QString> stats{view.moneyIn, view.moneyOut, view.customerDebt,
                                   view.supplierOwed};
        if (stats != m_shownStats) {
            m_shownStats = stats;
            clearLayout(m_stats);
            const struct {
                const char* label;
                PosIcon icon;
                Tone tone;
            } looks[] = {{"إجمالي المقبوض", PosIcon::arrowDown, Tone::ok},
                         {"إجمالي المدفوع", PosIcon::arrowUp, Tone::warn},
                         {"ديون العملاء", PosIcon::users, Tone::plain},
                         {"المستحق للمذاخر", PosIcon::building, Tone::accent}};
            QList<StatCard*> cards;
            for (int i = 0; i < 4; ++i) {
                StatCardOptions o;
                o.label = QString::fromUtf8(looks[i].label);
                o.value = stats[i];
                o.unit = QStringLiteral("د.ع");
                o.icon = looks[i].icon;
                o.tone = looks[i].tone;
                auto* card = new StatCard(o);
                card->setObjectName(QStringLiteral("vouchersStat%1").arg(i));
                cards.push_back(card);
            }
            m_stats->addWidget(new StatGrid(cards));
        }
        m_all->setSelected(!view.filter);
        // An empty optional equals no direction, so without a filter both of these chips are
        // unselected.
        m_receipts->setSelected(view.filter == VoucherDirection::receipt);
        m_payments->setSelected(view.filter == VoucherDirection::payment);

        // The selected row reaches the model only inside this branch, so the comparison of rows
        // has to cover their selected flag too.
        if (view.rows != m_shownRows) {
            m_shownRows = view.rows;
            QList<QList<PageTableCell>> cells;
            // Stays empty when no row is selected, which clears the model's selection; if several
            // were flagged, the last would win.
            std::optional<int> selected;
            for (int i = 0; i < view.rows.size(); ++i) {
                const VoucherRowView& r = view.rows[i];
                cells.push_back({PageTableCell(r.docNo), PageTableCell(r.party),
                                 PageTableCell(r.amount, PageCellLook::number),
                                 PageTableCell(QStringLiteral("نقد")),
                                 PageTableCell(r.date, PageCellLook::muted)});
                if (r.selected)
                    selected = i;
            }
            m_model->setRows(cells);
            m_model->setSelectedRow(selected);
        }
        // One string stands for all three cases: loading, a message, or nothing. An empty key
        // matches the initial m_shownEmpty, so a first view with rows leaves the holder untouched.
        const QString emptyKey =
            view.loading ? QStringLiteral("loading") : view.emptyTitle + view.emptyText;
        if (emptyKey != m_shownEmpty) {
            m_shownEmpty = emptyKey;
            clearLayout(m_empty);
            if (view.loading) {
                auto* loading = vouchersText(QStringLiteral("جارٍ التحميل…"), 13, T::muted, 500);
                loading->setAlign(TextBlock::Align::center);
                loading->setObjectName(QStringLiteral("vouchersLoading"));
                m_empty->addWidget(loading);
            } else if (!view.emptyTitle.isEmpty()) {
                auto* e = new PageEmpty(PosIcon::wallet, view.emptyTitle, view.emptyText);
                e->setObjectName(QStringLiteral("vouchersEmpty"));
                m_empty->addWidget(e);
            }
        }
        // Without rows the table is hidden, head included, and the holder filled above has the
        // place to itself.
        m_table->setVisible(!view.rows.isEmpty());

        // Any difference in the slip replaces the whole widget; a view without a slip just leaves
        // the holder empty.
        if (view.slip != m_shownSlip) {
            m_shownSlip = view.slip;
            clearLayout(m_slipHolder);
            if (view.slip) {
                // The slip's callbacks go through this guarded pointer and do nothing once the
                // page is gone.
                QPointer<VouchersPage> self(this);
                m_slipHolder->addWidget(new VoucherSlip(
                    m_container, *view.slip,
                    [self](const Voucher& v) {
                        if (self)
                            self->openStatement(v);
                    },
                    [self](const Voucher& v, bool voiding) {
                        if (self)
                            self->correct(v, voiding);
                    }));
                // Takes up the spare height, so the slip keeps to the top at its own size.
                m_slipHolder->addStretch(1);
            }
        }
    }

    // Shows a short floating message; if no messenger is found for this page, the text is dropped
    // silently.
    void snack(const QString& text, int ms, int width) {
        if (FloatingMessenger* messenger = FloatingMessenger::of(this)) {
            FloatingMessageOptions o;
            o.text = text;
            o.durationMs = ms;
            o.width = width;
            messenger->show(o);
        }
    }

    void newVoucher() {
        // The dialog starts in the direction being filtered: with the payment chip on it opens as
        // a payment, with no filter as a receipt.
        const VoucherDirection start = m_view->input().filter.value_or(VoucherDirection::receipt);
        QPointer<VouchersPage> self(this);
        showNewVoucher(this, m_container, start, [self](std::optional<NewVoucherResult> saved) {
            // An empty result means nothing was saved, and the page stays as it is. Otherwise the
            // holder gets the direction along with the new id.
            if (self && saved)
                self->m_view->showSaved(saved->direction, saved->posted.id);
        });
    }

    // Handles both edit and void from the slip. The gate is read at the moment of the tap, and any
    // state other than a PostingContext ends in a message instead of the dialog.
    void correct(const Voucher& voucher, bool voiding) {
        const PostingGate gate = m_container.read(postingGateProvider);
        // Points into the local gate, so it is valid only in this call and must not be captured by
        // the callback below.
        const auto* context = std::get_if<PostingContext>(&gate);
        if (!context) {
            snack(vouchers_page::gateClosedText(), 4000, 380);
            return;
        }
        QPointer<VouchersPage> self(this);
        showVoucherEdit(this, m_container, *context, voiding, voucher,
                        [self](std::optional<QString> done) {
                            if (self && done)
                                self->snack(*done, FloatingMessageOptions::kShortMs, 380);
                        });
    }

    // Builds the party reference from the voucher's own fields, with no lookup, and opens the
    // statement on it.
    void openStatement(const Voucher& v) {
        PartyRef party;
        party.kind = voucher_direction::partyKind(v.direction);
        party.id = v.partyId;
        party.name = v.partyName;
        party.balanceIqd = v.balanceAfterIqd;
        QPointer<VouchersPage> self(this);
        // The container is captured as a pointer of its own, so the callback needs the page only
        // as the parent of the payment form.
        ProviderContainer* c = &m_container;
        // A returned party means a payment was asked for from the statement, and the payment form
        // follows; an empty result ends the flow.
        showStatement(this, m_container, party, [self, c](std::optional<PartyRef> pay) {
            if (self && pay)
                showPaymentForm(self, *c, *pay);
        });
    }

    // Held by reference and passed on to slips and dialogs, so the container must outlive the
    // page.
    ProviderContainer& m_container;
    VouchersPageViewHolder* m_view = nullptr;
    PageBody* m_body = nullptr;
    QVBoxLayout* m_hero = nullptr;
    QVBoxLayout* m_stats = nullptr;
    PageSearchField* m_search = nullptr;
    PageChip* m_all = nullptr;
    PageChip* m_receipts = nullptr;
    PageChip* m_payments = nullptr;
    PageTableModel* m_model = nullptr;
    PageTable* m_table = nullptr;
    PageListSlip* m_area = nullptr;
    QVBoxLayout* m_slipHolder = nullptr;
    QVBoxLayout* m_empty = nullptr;
    bool m_wide = false;
    bool m_formKnown = false;
    bool m_heroBuilt = false;
    bool m_shownNew = false;
    // Copies of what is on screen, compared in show(). Whoever changes one of these parts outside
    // show() must update its copy, or the next comparison works from a false picture.
    QList<QString> m_shownStats;
    QList<VoucherRowView> m_shownRows;
    QString m_shownEmpty;
    std::optional<VoucherSlipView> m_shownSlip;
};

}  // namespace

// With a parent the page is deleted by it; with a null parent the caller owns the result.
QWidget* buildVouchersPage(ProviderContainer& container, QWidget* parent) {
    return new VouchersPage(container, parent);
}

}  // namespace velora
