/*
 * Builds the page that lists waste records, together with its losses dialog. The constructor lays
 * out sections whose contents change later, and the view holder drives them: each change signal
 * passes the current DamagedView to show, which compares it with the last one and rebuilds just
 * the sections whose data differs. Input goes the other way, since search, filters, row taps and
 * buttons call the holder or open a dialog. Table rows are painted by cell painters that look up
 * the full row in DamagedTableModel, so cell texts and row views have to be replaced together. The
 * losses dialog works on figures computed before it opens and, if closed with true, leads on to
 * the report export.
 */
#include "features/inventory/presentation/damaged_page.h"

#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/reports/report_kind.h"
#include "features/inventory/presentation/waste_dialogs.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/controls/note.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/pos_modal.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/modal/pos_modal_footer.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>

namespace velora {

// Column positions shared by three places: the cells appended in setRowsOf, the PageTableColumn
// list in the constructor, and the painters set on the delegate. Moving or adding a value means
// changing all of these and the count of 6 given to PageTableModel.
enum DamagedColumn {
    damagedColItem,
    damagedColQty,
    damagedColReason,
    damagedColValue,
    damagedColStatus,
    damagedColAction
};

namespace {

// These labels double as keys. showHero compares them with each button's label to assign object
// names, so the three texts must stay different from one another. The losses label is also the
// title of the dialog and of the export.
const QString kDamagedLossesLabel = QStringLiteral("تقرير الخسائر");
const QString kDamagedReturnLabel = QStringLiteral("إرجاع للمذخر");
const QString kDamagedReportLabel = QStringLiteral("تسجيل تالف");

// Serves both the status pill and the status filter, so a status has the same colour in both. The
// switch has no default, which lets a compiler warn about an unhandled enumerator; the last return
// is reached just by a value outside the enum.
QColor damagedStatusInk(WasteStatus status) {
    switch (status) {
        case WasteStatus::pending:
            return Roles::warn.base;
        case WasteStatus::approved:
            return Roles::ok.strong;
        case WasteStatus::rejected:
            return Roles::quiet.base;
    }
    return Roles::ink.base;
}

// The background that goes with damagedStatusInk; the two switches must cover the same statuses,
// or a pill would mix a status colour with the fallback.
QColor damagedStatusFill(WasteStatus status) {
    switch (status) {
        case WasteStatus::pending:
            return Roles::warn.soft;
        case WasteStatus::approved:
            return Roles::ok.soft;
        case WasteStatus::rejected:
            return Roles::quiet.soft;
    }
    return Roles::surface.soft;
}

// Colours the reason filter's items and the bars in the losses dialog. The reason pill in the
// table does not use it and stays neutral.
QColor damagedReasonInk(WasteReason reason) {
    switch (reason) {
        case WasteReason::expired:
            return Roles::expiringInk;
        case WasteReason::storageDamage:
            return Roles::quiet.base;
        case WasteReason::breakage:
            return Roles::danger.strong;
        case WasteReason::recall:
            return Roles::managerRole;
        case WasteReason::coldChain:
            return Roles::accent.base;
    }
    return Roles::ink.base;
}

// Shapes one line of text for a cell. The width is raised to at least 1 and then rounded down, so
// 87.6 becomes 87 and a negative width, left over when a narrow cell loses its padding, becomes 1.
ShapedText damagedShape(const QString& text, const TextStyle& style, qreal width,
                        Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    options.width = std::floor(std::max<qreal>(width, 1));
    options.singleLine = true;
    options.direction = direction;
    return ShapedText::shape(text, style, options);
}

// Picks the side where a line starts, right for right-to-left and left otherwise. AlignAbsolute
// marks that side as physical, because Qt may otherwise mirror left and right for a right-to-left
// layout and undo the choice made here.
Qt::Alignment damagedStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// Paints a rounded label at the start side of the cell, centred vertically and never wider than
// the cell. Taking dp as one to one, a 100 wide cell with a dot leaves 100 - 20 - 6 - 6 = 68 for
// the text; a text 40 wide then gives a pill of 72.
void damagedPill(QPainter& p, const QRectF& cell, const QString& label, const QColor& ink,
                 const QColor& fill, bool dot, Qt::LayoutDirection dir) {
    const qreal dotSize = dot ? dp(6) : 0;
    const qreal gap = dot ? dp(6) : 0;
    const ShapedText text = damagedShape(label, AppText::sans(11.5).withWeight(800).withColor(ink),
                                         cell.width() - dp(20) - dotSize - gap, dir);
    const qreal w = std::min(cell.width(), text.width() + dp(20) + dotSize + gap);
    const qreal h = text.height() + dp(8);
    const qreal x = dir == Qt::RightToLeft ? cell.right() - w : cell.left();
    const QRectF pill(x, cell.center().y() - h / 2, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(pill, h / 2, h / 2);
    // Takes off the same padding that was added to the width and height above, 10 at each side and
    // 4 above and below. Change both together, or the text no longer fits its pill.
    QRectF inner = pill.adjusted(dp(10), dp(4), -dp(10), -dp(4));
    if (dot) {
        const qreal dx = dir == Qt::RightToLeft ? inner.right() - dotSize : inner.left();
        p.setBrush(ink);
        p.drawEllipse(QRectF(dx, pill.center().y() - dotSize / 2, dotSize, dotSize));
        // Reserves the dot and its gap on the side where the dot was drawn. In the example of 72,
        // the inner width goes from 52 to 40, exactly the text's width.
        inner = dir == Qt::RightToLeft ? inner.adjusted(0, 0, -(dotSize + gap), 0)
                                       : inner.adjusted(dotSize + gap, 0, 0, 0);
    }
    // Restored before the text is drawn, so the pen, brush and antialiasing set for the shapes do
    // not carry over into the text or the next cell.
    p.restore();
    text.draw(p, inner, Qt::AlignHCenter);
}

}  // namespace

// Keeps the row views next to the plain cell texts that the base model holds. Painters need fields
// that a cell text cannot carry, such as the status value, valueIsLoss and the review notes.
class DamagedTableModel : public PageTableModel {
public:
    explicit DamagedTableModel(QObject* parent) : PageTableModel(6, parent) {}
    // Appends one list of cells for each view in the same order, which is what lets a row index
    // from the table be used with rowAt. m_rows is replaced before setRows, so a painter that runs
    // in response to the new cells already finds the matching views.
    void setRowsOf(const QList<DamagedRowView>& rows) {
        m_rows = rows;
        QList<QList<PageTableCell>> cells;
        cells.reserve(rows.size());
        for (const DamagedRowView& r : rows) {
            // The quantity is the one column without a painter of its own, so its text here is
            // what the table has to show. Its left-to-right isolate keeps the number's parts in
            // order inside right-to-left text.
            cells.append(
                {PageTableCell(r.name + QStringLiteral(" · ") + r.detail),
                 PageTableCell(isolate(r.quantity, {.leftToRight = true}), PageCellLook::number),
                 PageTableCell(r.reasonLabel), PageTableCell(r.value, PageCellLook::number),
                 PageTableCell(r.statusLabel),
                 PageTableCell(r.canReview ? QStringLiteral("مراجعة") : r.reviewedBy)});
        }
        setRows(std::move(cells));
    }
    // Returns null for an index outside the rows, so callers have to check. The pointer leads into
    // m_rows and must not be kept past the next setRowsOf.
    const DamagedRowView* rowAt(int row) const {
        return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    }

private:
    QList<DamagedRowView> m_rows;
};

// Creates the holder first, then the widgets, and shows the first state at the very end, because
// show fills layouts and a model that have to exist by then.
DamagedPage::DamagedPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("damagedPage"));
    m_holder = new DamagedPageViewHolder(container, this);
    // The dialog callbacks may run after the page is gone. The guarded pointer then yields null as
    // the dialog's parent instead of a dangling address. The container has no such guard and must
    // outlive the holder's use of these callbacks.
    QPointer<DamagedPage> self(this);
    ProviderContainer* held = &container;
    m_holder->setDialogs({[self, held](std::optional<WasteScan> scan) {
                              return showWasteReportDialog(self.data(), *held, std::move(scan));
                          },
                          [self, held](WasteRecord record) {
                              return showWasteReviewDialog(self.data(), *held, std::move(record));
                          }});

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);
    // Adds an empty section and hands its layout back through the reference parameter. The section
    // keeps its place on the page while its contents are cleared and refilled; the calls below put
    // the hero first, then the statistics, then the notices.
    auto holderOf = [body](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        body->addSection(box);
    };
    holderOf(m_hero);
    holderOf(m_stats);
    holderOf(m_notice);

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("damagedSearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث بالمادة أو الدفعة أو رقم المستند"));
    // Each item's key is the enum value as an int, and the handler below casts it back, so both
    // sides must use the same enum. The reason filter works the same way.
    QList<PageFilterItem> statuses;
    for (WasteStatus s : {WasteStatus::pending, WasteStatus::approved, WasteStatus::rejected})
        statuses.append(
            PageFilterItem(static_cast<int>(s), waste_status::label(s), damagedStatusInk(s)));
    // An absent value means no restriction: the select starts with it, and the handler passes
    // nullopt on to the holder. The handler reads m_status when it is called, by which time the
    // assignment here is done.
    m_status = new PageFilterSelect(
        PosIcon::check, QStringLiteral("كل الحالات"), std::nullopt, statuses,
        [this](const std::optional<QVariant>& v) {
            m_status->setValue(v);
            m_holder->setStatus(v ? std::optional(static_cast<WasteStatus>(v->toInt()))
                                  : std::nullopt);
        });
    m_status->setObjectName(QStringLiteral("damagedStatusFilter"));
    QList<PageFilterItem> reasons;
    for (WasteReason r : waste_reason::values())
        reasons.append(
            PageFilterItem(static_cast<int>(r), waste_reason::label(r), damagedReasonInk(r)));
    m_reason = new PageFilterSelect(
        PosIcon::tag, QStringLiteral("كل الأسباب"), std::nullopt, reasons,
        [this](const std::optional<QVariant>& v) {
            m_reason->setValue(v);
            m_holder->setReason(v ? std::optional(static_cast<WasteReason>(v->toInt()))
                                  : std::nullopt);
        });
    m_reason->setObjectName(QStringLiteral("damagedReasonFilter"));
    auto* filters = new FilterBar({m_search, m_status, m_reason});
    filters->setObjectName(QStringLiteral("damagedFilters"));
    body->addSection(filters);

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, dpi(12), 0, 0);
    column->setSpacing(0);
    // The empty message has its own layout above the table in the same column, so showTable can
    // replace it without touching the table.
    m_empty = new QVBoxLayout;
    m_empty->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_empty);
    m_model = new DamagedTableModel(this);
    PageTableLook look;
    // One entry per DamagedColumn value, in the same order. The last column has an empty title.
    look.columns = {PageTableColumn(10, QStringLiteral("المادة والدفعة")),
                    PageTableColumn(4, QStringLiteral("الكمية")),
                    PageTableColumn(5, QStringLiteral("السبب")),
                    PageTableColumn(5, QStringLiteral("القيمة")),
                    PageTableColumn(5, QStringLiteral("الحالة")),
                    PageTableColumn(6, QString())};
    look.leading = QList<int>{damagedColItem};
    // Stacked, the review button (or who reviewed it) closes each card.
    look.footer = {damagedColAction};
    look.leadLineHeight = 44;
    PageTableOptions options;
    options.hideHeadOnPhone = true;
    options.fitRows = true;
    m_table = new PageTable(look, m_model, options);
    m_table->setObjectName(QStringLiteral("damagedTable"));
    m_table->view()->setObjectName(QStringLiteral("damagedRows"));
    m_table->view()->setAccessibleName(QStringLiteral("سجل التالف"));
    // Passes on taps for any row; reviewRow decides whether the row can be reviewed.
    m_table->setOnRowTap([this](int row) { reviewRow(row); });
    column->addWidget(m_table);
    column->addStretch(1);
    body->addSection(list);

    PageTableDelegate* delegate = m_table->rowDelegate();
    // Centres two lines as one block. With a name 20 high, a detail 16 high and the cell's middle
    // at 40, the name starts at 22 and the detail at 42.
    delegate->setCellPainter(damagedColItem, [this](QPainter& p, const QRectF& cell,
                                                    const QModelIndex& i) {
        const DamagedRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        const ShapedText name =
            damagedShape(r->name, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base),
                         cell.width(), dir);
        const ShapedText detail = damagedShape(
            r->detail, AppText::sans(11.5).withColor(Roles::ink.soft), cell.width(), dir);
        qreal top = cell.center().y() - (name.height() + detail.height()) / 2;
        name.draw(p, QRectF(cell.left(), top, cell.width(), name.height()), damagedStart(dir));
        top += name.height();
        detail.draw(p, QRectF(cell.left(), top, cell.width(), detail.height()), damagedStart(dir));
    });
    delegate->setCellPainter(damagedColReason,
                             [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
                                 if (const DamagedRowView* r = m_model->rowAt(i.row()))
                                     damagedPill(p, cell, r->reasonLabel, Roles::ink.soft,
                                                 Roles::surface.soft, false, layoutDirection());
                             });
    // Shapes the value left to right so that its digits and sign keep their order, yet aligns it
    // to the page's own start side, so it lines up with the other columns. Loss values are red,
    // others muted.
    delegate->setCellPainter(
        damagedColValue, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const DamagedRowView* r = m_model->rowAt(i.row());
            if (!r)
                return;
            const ShapedText text =
                damagedShape(r->value,
                             AppText::mono(13).withWeight(800).withColor(
                                 r->valueIsLoss ? Roles::danger.base : Roles::quiet.base),
                             cell.width(), Qt::LeftToRight);
            text.draw(p,
                      QRectF(cell.left(), cell.center().y() - text.height() / 2, cell.width(),
                             text.height()),
                      damagedStart(layoutDirection()));
        });
    delegate->setCellPainter(
        damagedColStatus, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            if (const DamagedRowView* r = m_model->rowAt(i.row()))
                damagedPill(p, cell, r->statusLabel, damagedStatusInk(r->status),
                            damagedStatusFill(r->status), true, layoutDirection());
        });
    // Has three forms: a review pill while the row can be reviewed, a single joined line when the
    // table is stacked, and otherwise the reviewer with one line per note below.
    delegate->setCellPainter(
        damagedColAction, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const DamagedRowView* r = m_model->rowAt(i.row());
            if (!r)
                return;
            const auto dir = layoutDirection();
            // The pill is only paint, not a button. The tap reaches the review through the table's
            // row tap, and both test the same canReview flag, so a row that shows the pill is one
            // that reacts.
            if (r->canReview) {
                damagedPill(p, cell, QStringLiteral("مراجعة"), Roles::accent.base,
                            Roles::accent.soft, false, dir);
                return;
            }
            if (m_table->isStacked()) {
                // The card's last line holds one line of text.
                const ShapedText line = damagedShape(
                    (QStringList{r->reviewedBy} + r->reviewNotes).join(QStringLiteral(" · ")),
                    AppText::sans(11.5).withColor(Roles::ink.soft), cell.width(), dir);
                line.draw(p,
                          QRectF(cell.left(), cell.center().y() - line.height() / 2, cell.width(),
                                 line.height()),
                          damagedStart(dir));
                return;
            }
            const ShapedText who = damagedShape(
                r->reviewedBy, AppText::sans(11.5).withColor(Roles::ink.soft), cell.width(), dir);
            // Notes are shaped before anything is drawn, because the total height is needed to
            // centre the block. A reviewer line of 16 and two notes of 14 make 44, so drawing
            // starts 22 above the cell's middle.
            QList<ShapedText> notes;
            qreal height = who.height();
            for (const QString& n : r->reviewNotes) {
                notes.append(
                    damagedShape(n, AppText::sans(11).withWeight(700).withColor(Roles::warn.strong),
                                 cell.width(), dir));
                height += notes.last().height();
            }
            qreal top = cell.center().y() - height / 2;
            who.draw(p, QRectF(cell.left(), top, cell.width(), who.height()), damagedStart(dir));
            top += who.height();
            for (const ShapedText& n : notes) {
                n.draw(p, QRectF(cell.left(), top, cell.width(), n.height()), damagedStart(dir));
                top += n.height();
            }
        });

    // The signal reports later changes, so the state that already exists is shown by the direct
    // call after it. Passing this as the context ends the connection when the page is destroyed.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
    // Focus given to the page itself lands in the search field.
    setFocusProxy(m_search->edit());
}

// Focuses the search on the first show only. When the page is hidden and shown again, m_focused is
// already set and the focus is left where it is.
void DamagedPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_focused) {
        m_focused = true;
        m_search->edit()->setFocus(Qt::OtherFocusReason);
    }
}

// Does nothing for a row out of range or one that cannot be reviewed. The review is started
// without waiting for it, so its outcome reaches the page through the holder's change signal, not
// through this call.
void DamagedPage::reviewRow(int row) {
    const DamagedRowView* r = m_model->rowAt(row);
    if (r && r->canReview)
        runUnawaited(m_holder->review(r->recordId));
}

// Compares the new view with the previous one and refreshes what differs; the first call has no
// previous view and builds everything. If a search changes the rows alone, just the table is
// refreshed and the hero and cards stay. Each condition has to name all the view fields that its
// show method reads, or a change in a missing field would stay off the screen.
void DamagedPage::show(const DamagedView& view) {
    // Copied before m_shown is overwritten, since the comparisons below need the old values.
    const std::optional<DamagedView> before = m_shown;
    m_shown = view;
    if (!before || before->reportEnabled != view.reportEnabled ||
        before->returnEnabled != view.returnEnabled)
        showHero(view);
    if (!before || before->readOnly != view.readOnly || before->message != view.message)
        showNotice(view);
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    if (!before || before->rows != view.rows || before->empty != view.empty)
        showTable(view);
}

// Replaces the whole hero, because a button's handler is fixed by the options it is built from.
// The losses button has a handler in every state, while the other two depend on their flags.
void DamagedPage::showHero(const DamagedView& view) {
    clearLayout(m_hero);
    PageButtonOptions losses;
    losses.label = kDamagedLossesLabel;
    losses.icon = PosIcon::print;
    losses.kind = Tone::plain;
    losses.onTap = [this] { openLosses(); };
    PageButtonOptions back;
    back.label = kDamagedReturnLabel;
    back.icon = PosIcon::truck;
    back.kind = Tone::plain;
    // When the return is not enabled, onTap stays empty; the missing handler is how the state is
    // told to the button. The report button below follows the same rule.
    if (view.returnEnabled)
        back.onTap = [this] { runUnawaited(m_holder->returnToSupplier(this)); };
    PageButtonOptions report;
    report.label = kDamagedReportLabel;
    report.icon = PosIcon::plus;
    report.kind = Tone::accent;
    if (view.reportEnabled)
        report.onTap = [this] { runUnawaited(m_holder->report()); };
    auto* hero = new PageHero(QStringLiteral("التالف"), PosIcon::broken, {losses, back, report});
    hero->setObjectName(QStringLiteral("damagedHero"));
    // Finds buttons by label rather than by position. The hero can rebuild its buttons and lose
    // their object names, so this runs once now and again after each rebuild.
    auto name = [hero] {
        for (PageButton* b : hero->buttons()) {
            if (b->options().label == kDamagedLossesLabel)
                b->setObjectName(QStringLiteral("damagedLosses"));
            else if (b->options().label == kDamagedReturnLabel)
                b->setObjectName(QStringLiteral("damagedReturn"));
            else if (b->options().label == kDamagedReportLabel)
                b->setObjectName(QStringLiteral("damagedReport"));
        }
    };
    name();
    afterEachHeroRebuild(hero, name);
    m_hero->addWidget(hero);
}

// The two notes are independent and can appear together, the read-only one first. With neither,
// the section is left empty.
void DamagedPage::showNotice(const DamagedView& view) {
    clearLayout(m_notice);
    if (view.readOnly) {
        Note::Parts parts;
        parts.icon = PosIcon::lock;
        parts.inset = QMargins(0, 0, 0, 16);
        parts.name = QStringLiteral("damagedReadOnly");
        m_notice->addWidget(
            new Note(QStringLiteral("حسابك يطّلع على سجل التالف ولا يسجّل فيه. تسجيل التالف واعتماده "
                                    "صلاحيتان منفصلتان."),
                     st::infoNote, parts));
    }
    if (view.message) {
        // Closing asks the holder to hide the message instead of deleting the note here, so the
        // note goes when the changed state comes back through show.
        auto* close = new PageIconButton(
            PosIcon::close, [this] { m_holder->hideMessage(); }, QStringLiteral("إخفاء"));
        close->setObjectName(QStringLiteral("damagedMessageClose"));
        Note::Parts parts;
        parts.icon = PosIcon::alert;
        parts.after = close;
        parts.inset = QMargins(0, 0, 0, 16);
        parts.name = QStringLiteral("damagedMessage");
        m_notice->addWidget(new Note(*view.message, st::errorNote, parts));
    }
}

// Names and icons are matched to the figures by position, so the holder must deliver records,
// units, loss and pending in that order. A list of three gives three cards, and a fifth entry
// would be ignored.
void DamagedPage::showStats(const QList<DamagedStat>& stats) {
    clearLayout(m_stats);
    static const char* const names[] = {"damagedStatRecords", "damagedStatUnits", "damagedStatLoss",
                                        "damagedStatPending"};
    static const PosIcon icons[] = {PosIcon::receipt, PosIcon::box, PosIcon::wallet,
                                    PosIcon::clock};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size() && i < 4; ++i) {
        StatCardOptions options;
        options.label = stats[i].label;
        options.value = isolate(stats[i].value, {.leftToRight = true});
        options.unit = stats[i].unit;
        options.tone = stats[i].tone;
        options.icon = icons[i];
        auto* card = new StatCard(options);
        card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("damagedStats"));
    m_stats->addWidget(grid);
}

// The empty message follows view.empty, while the table's visibility follows the rows themselves.
// The table stays in place and gets new rows in its model, unlike the sections that are rebuilt.
void DamagedPage::showTable(const DamagedView& view) {
    clearLayout(m_empty);
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::broken, view.empty->title, view.empty->text);
        empty->setObjectName(QStringLiteral("damagedEmpty"));
        m_empty->addWidget(empty);
    }
    m_model->setRowsOf(view.rows);
    m_table->setVisible(!view.rows.isEmpty());
}

// Reads the records and the loss value at the moment of the click. This is why show needs no
// comparison for lossValue. The records come from the holder's sources, not from the rows in the
// table.
void DamagedPage::openLosses() {
    showLossesDialog(this, m_container, m_holder->sources().records, m_holder->state().lossValue);
}

namespace {

// Builds one alert row, a painted icon tile beside a title and a text. The name becomes the row's
// object name and, with a suffix, the title's: lossPending gives lossPendingTitle. The row has no
// parent yet, so the caller must place it in one.
QWidget* damagedLossAlert(PosIcon icon, const QColor& ink, const QColor& fill, const QString& title,
                          const QString& text, const char* name) {
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
    layout->setSpacing(dpi(10));
    // A local class that just overrides painting. It has no Q_OBJECT, which Qt does not support in
    // local classes, so signals or slots would require moving it out of the function.
    struct Tile : QWidget {
        PosIcon icon = PosIcon::alert;
        QColor ink;
        QColor fill;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            const QRectF r = rect();
            p.drawRoundedRect(r, dp(9), dp(9));
            Ic::paint(p, r.adjusted(dp(8), dp(8), -dp(8), -dp(8)), icon, ink);
        }
    };
    auto* tile = new Tile;
    tile->icon = icon;
    tile->ink = ink;
    tile->fill = fill;
    tile->setFixedSize(dpi(34), dpi(34));
    // Top alignment keeps the tile beside the title when the text column is taller than the tile.
    layout->addWidget(tile, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* head = new TextBlock(title, AppText::sans(13).withWeight(800).withColor(ink));
    head->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
    texts->addWidget(head);
    texts->addWidget(new TextBlock(text, AppText::sans(11.5).withColor(Roles::ink.soft)));
    layout->addLayout(texts, 1);
    return row;
}

// Builds the dialog's content from finished figures. When wide, the reasons card takes the free
// width beside an alerts card of fixed width; when narrow, the cards are stacked and share the
// stretch equally. The returned widget has no parent, so ownership passes to the caller.
QWidget* damagedLossBreakdown(const LossBreakdown& b, bool wide) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("lossBreakdown"));
    // The casts give both branches one type, since pointers to the horizontal and vertical layouts
    // do not convert to each other.
    QBoxLayout* layout = wide ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                              : static_cast<QBoxLayout*>(new QVBoxLayout(box));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(14));

    PageCardOptions byReason;
    byReason.title = QStringLiteral("الخسارة حسب السبب");
    byReason.icon = PosIcon::warn;
    byReason.trailing = new TextBlock(QStringLiteral("السجلات المعتمدة · د.ع"),
                                      AppText::sans(11).withColor(Roles::ink.soft));
    auto* reasons = new PageCard(byReason);
    reasons->setObjectName(QStringLiteral("lossByReason"));
    if (b.bars.isEmpty()) {
        auto* none = new TextBlock(QStringLiteral("لا خسائر معتمدة بعد"),
                                   AppText::sans(12.5).withColor(Roles::ink.soft));
        none->setObjectName(QStringLiteral("lossNone"));
        none->setContentsMargins(dpi(16), dpi(14), dpi(16), dpi(14));
        reasons->addChild(none);
    }
    for (int i = 0; i < b.bars.size(); ++i) {
        const LossBar bar = b.bars[i];
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("lossBar"));
        // All bar rows share the object name lossBar, so the reason is kept as a property to tell
        // them apart.
        row->setProperty("reason", static_cast<int>(bar.reason));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(dpi(16), dpi(10), dpi(16), dpi(10));
        column->setSpacing(dpi(6));
        auto* line = new QHBoxLayout;
        line->addWidget(new TextBlock(bar.label, AppText::sans(12.5).withWeight(700).withColor(
                                                     Roles::ink.base)),
                        1);
        line->addWidget(
            new TextBlock(isolate(Iqd::format(bar.total), {.leftToRight = true}),
                          AppText::mono(12.5).withWeight(800).withColor(Roles::ink.strong)));
        column->addLayout(line);
        const QColor ink = damagedReasonInk(bar.reason);
        const qreal share = bar.share;
        // Paints a full-width track and, over it, the filled part from the side where reading
        // starts. The share is a fraction, not a percentage: 0.25 of a 200 wide track fills 50,
        // which is 150 to 200 in a right-to-left layout and 0 to 50 otherwise.
        struct Track : QWidget {
            QColor ink;
            qreal share = 0;
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Roles::surface.soft);
                const QRectF r = rect();
                p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
                const qreal w = r.width() * share;
                p.setBrush(ink);
                p.drawRoundedRect(layoutDirection() == Qt::RightToLeft
                                      ? QRectF(r.right() - w, 0, w, r.height())
                                      : QRectF(0, 0, w, r.height()),
                                  r.height() / 2, r.height() / 2);
            }
        };
        auto* painted = new Track;
        painted->ink = ink;
        painted->share = share;
        painted->setFixedHeight(dpi(6));
        column->addWidget(painted);
        // The separator is added before each row but the first, so three bars get two lines and
        // none lies above the first or below the last.
        if (i > 0) {
            auto* rule = new QWidget;
            rule->setFixedHeight(1);
            // A plain child widget does not paint its palette's background by itself; without this
            // the line would be invisible.
            rule->setAutoFillBackground(true);
            QPalette pal = rule->palette();
            pal.setColor(QPalette::Window, Roles::surface.strong);
            rule->setPalette(pal);
            reasons->addChild(rule);
        }
        reasons->addChild(row);
    }
    layout->addWidget(reasons, 1);

    PageCardOptions alertsOptions;
    alertsOptions.title = QStringLiteral("تنبيهات");
    alertsOptions.icon = PosIcon::alert;
    auto* alerts = new PageCard(alertsOptions);
    alerts->setObjectName(QStringLiteral("lossAlerts"));
    // Both alerts are added whatever their counts, so a count of zero is shown as 0 rather than
    // hidden.
    alerts->addChild(damagedLossAlert(
        PosIcon::clock, Roles::expiringInk, Roles::warn.soft,
        QString::number(b.pending) + QStringLiteral(" سجل بانتظار الاعتماد"),
        QStringLiteral("تحتاج موافقة مستخدم آخر قبل خصمها من المخزون"), "lossPending"));
    alerts->addChild(damagedLossAlert(
        PosIcon::truck, Roles::accent.base, Roles::accent.soft,
        QString::number(b.returnable) + QStringLiteral(" سجل قابل للإرجاع للمذخر"),
        QStringLiteral("السحب من السوق وانقطاع التبريد يمكن استرجاع قيمتهما"), "lossReturnable"));
    if (wide)
        alerts->setFixedWidth(dpi(300));
    layout->addWidget(alerts, wide ? 0 : 1);
    return box;
}

}  // namespace

// Computes the breakdown and the subtitle before opening, and the dialog's callbacks hold copies.
// Records that change while the dialog is open therefore do not alter what it shows, and the
// caller's list need not outlive this call.
void showLossesDialog(QWidget* context, ProviderContainer& container,
                      const QList<WasteRecord>& records, std::int64_t lossValue) {
    // Both callbacks can run after the widget that opened the dialog is gone, so each tests this
    // pointer before using it. The container is held as a plain pointer and must outlive the
    // dialog.
    QPointer<QWidget> alive(context);
    ProviderContainer* held = &container;
    const LossBreakdown b = damaged_view::breakdown(records);
    const QString subtitle = QStringLiteral("قيمة الخسارة ") + isolate(Iqd::format(lossValue)) +
                             QStringLiteral(" د.ع · ") + isolate(Iqd::format(records.size())) +
                             QStringLiteral(" سجل");
    showPosModal<bool>(
        context,
        [b, subtitle, alive](OverlayRoute& route) -> QWidget* {
            // The limit is exclusive: 1180 is still stacked and 1181 is side by side. If the
            // opening widget is gone, the stacked form is used.
            const bool wide = alive && PosLayout::resolve(alive).width() > 1180;
            QPointer<OverlayRoute> r(&route);
            // This button exports nothing itself. It closes the route with true, and the result
            // handler at the end opens the export, so the export starts from the page and not from
            // inside this dialog.
            auto* download = new PosModalButton(
                QStringLiteral("تحميل تقرير الخسائر"),
                [r] {
                    if (r)
                        r->closeWith(true);
                },
                Tone::accent, PosIcon::print);
            download->setObjectName(QStringLiteral("lossDownload"));
            // Dismisses the route without passing true, so this button does not ask for the
            // export.
            auto* close = new PosModalButton(
                QStringLiteral("إغلاق"),
                [r] {
                    if (r)
                        r->dismiss();
                },
                Tone::plain);
            close->setObjectName(QStringLiteral("lossClose"));
            PosModalOptions options;
            options.subtitle = subtitle;
            options.tone = Tone::warn;
            options.size = PosModalSize::lg;
            auto* modal =
                new PosModal(kDamagedLossesLabel, PosIcon::broken, {damagedLossBreakdown(b, wide)},
                             new PosModalFooter({download, close}), options);
            modal->setObjectName(QStringLiteral("lossDialog"));
            auto* page = new QWidget;
            modal->setParent(page);
            auto* layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(modal);
            return page;
        },
        std::function<void(std::optional<bool>)>([alive, held](std::optional<bool> download) {
            // Three conditions must hold: a result was given, it is true, and the opening widget
            // still exists to carry the next modal. Testing the optional first matters, because
            // reading an empty one is undefined.
            if (download && *download && alive)
                showReportExportModal(alive, *held, ReportKind::losses, kDamagedLossesLabel);
        }));
}

}  // namespace velora
