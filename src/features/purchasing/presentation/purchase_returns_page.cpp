/*
 * Turns each PurchaseReturnsPageView the holder publishes into widgets and sends taps, search text
 * and dialog results back to that holder. The constructor builds the fixed frame and the table's
 * cell painters once; after that show() compares the new view with the last one shown and rebuilds
 * just the sections that differ. The table model keeps the full rows beside the plain cells, so
 * painters and taps find a row by its index. The hero section also depends on the phone layout, so
 * resizes and layout scope changes can rebuild it without a new view.
 */
#include "features/purchasing/presentation/purchase_returns_page.h"

#include "domain/common/bidi_text.h"
#include "features/purchasing/presentation/return_doc_dialog.h"
#include "kit/controls/note.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/style/kit_styles.h"
#include "kit/text/shaped_text.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace velora {

// These numbers index the columns, so the column list given to the table, the cells built in
// setRowsOf and the painters must keep this order, and the model's column count of 5 must match
// it.
enum PurchaseReturnsColumn {
    returnsColDoc,
    returnsColSupplier,
    returnsColItems,
    returnsColTotal,
    returnsColSettlement
};

namespace {

// Shapes one line of text, with the width rounded down to a whole number: 120.7 becomes 120, so
// the limit is never wider than the cell. The caller picks the direction, because document numbers
// and totals run left to right even on a right-to-left page.
ShapedText returnsShape(const QString& text, const TextStyle& style, qreal width,
                        Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    options.width = std::floor(width);
    options.singleLine = true;
    options.direction = direction;
    return ShapedText::shape(text, style, options);
}

// The direction is already resolved to a side here, and AlignAbsolute stops Qt from mirroring that
// side a second time.
Qt::Alignment returnsStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// showHero finds the header button again by comparing its label with this text, so the button must
// be built from the same constant.
const QString kNewLabel = QStringLiteral("إرجاع جديد");

}  // namespace

// Holds the rows twice: as text cells for the base model, and whole for the painters, which need
// flags such as voided and cash that the cells don't carry.
class PurchaseReturnsTableModel : public PageTableModel {
public:
    explicit PurchaseReturnsTableModel(QObject* parent) : PageTableModel(5, parent) {}
    void setRowsOf(const QList<PurchaseReturnsRow>& rows) {
        // The rows are stored before setRows hands over the cells, so whatever the base model sets
        // off already finds the matching row through rowAt.
        m_rows = rows;
        QList<QList<PageTableCell>> cells;
        cells.reserve(rows.size());
        for (const PurchaseReturnsRow& r : rows) {
            cells.append({PageTableCell(r.docNo), PageTableCell(r.supplier), PageTableCell(r.items),
                          PageTableCell(r.total, PageCellLook::number),
                          PageTableCell(r.settlement)});
        }
        setRows(std::move(cells));
    }
    // With three rows, 0 to 2 give a row while -1 and 3 give null. The pointer leads into m_rows,
    // so use it at once and don't keep it past the next setRowsOf.
    const PurchaseReturnsRow* rowAt(int row) const {
        return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    }

private:
    QList<PurchaseReturnsRow> m_rows;
};

// The order matters: show() at the end fills the hero, stats, strips and empty layouts, the model
// and the table, so all of them must exist before it runs.
PurchaseReturnsPage::PurchaseReturnsPage(ProviderContainer& container,
                                         PurchaseReturnsPageViewHolder::Runner runner,
                                         QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("purchaseReturnsPage"));
    m_holder = new PurchaseReturnsPageViewHolder(container, std::move(runner), this);
    m_holder->setHost(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody;
    outer->addWidget(m_body);
    // Takes the layout member by reference and points it at a new box in the body. Each box keeps
    // its place on the page while its contents are cleared and refilled.
    auto holderOf = [this](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_body->addSection(box);
    };
    holderOf(m_hero);
    holderOf(m_stats);
    holderOf(m_strips);

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("returnsSearch"));
    m_search->edit()->setPlaceholderText(
        QStringLiteral("ابحث برقم المستند أو المذخر أو القائمة أو السبب"));
    m_search->edit()->setToolTip(QStringLiteral("↓ إلى القائمة · Enter يفتح المستند"));
    // Key presses in the field pass through eventFilter first, which is how Down can leave the
    // field for the table.
    m_search->edit()->installEventFilter(this);
    auto* filters = new FilterBar({m_search});
    filters->setObjectName(QStringLiteral("returnsFilters"));
    m_body->addSection(filters);

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, dpi(12), 0, 0);
    column->setSpacing(0);
    // The empty message has its own layout above the table, so it can be cleared and refilled
    // without touching the table below it.
    m_empty = new QVBoxLayout;
    m_empty->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_empty);
    m_model = new PurchaseReturnsTableModel(this);
    PageTableLook look;
    look.columns = {
        PageTableColumn(7, QStringLiteral("المستند")), PageTableColumn(8, QStringLiteral("المذخر")),
        PageTableColumn(5, QStringLiteral("البنود")), PageTableColumn(6, QStringLiteral("القيمة")),
        PageTableColumn(6, QStringLiteral("التسوية"))};
    look.leading = QList<int>{returnsColDoc};
    look.leadLineHeight = 62;
    look.clickable = true;
    PageTableOptions options;
    options.hideHeadOnPhone = true;
    options.fitRows = true;
    m_table = new PageTable(look, m_model, options);
    m_table->setObjectName(QStringLiteral("returnsTable"));
    m_table->view()->setObjectName(QStringLiteral("returnsRows"));
    m_table->view()->setAccessibleName(QStringLiteral("إرجاعات الشراء"));
    m_table->setOnRowTap([this](int row) { open(row); });
    column->addWidget(m_table);
    column->addStretch(1);
    m_body->addSection(list);

    PageTableDelegate* delegate = m_table->rowDelegate();
    // Stacks two or three lines and centres them as one block. With line heights of 18, 16 and 16
    // the total is 50 and drawing starts 25 above the cell's middle; without a third line it is 34
    // and starts 17 above.
    delegate->setCellPainter(returnsColDoc, [this](QPainter& p, const QRectF& cell,
                                                   const QModelIndex& i) {
        const PurchaseReturnsRow* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        const TextStyle numberStyle = AppText::mono(13).withWeight(800).withColor(Roles::ink.base);
        // A voided return's number gives up dp(44) of its width, so that a long number does not
        // take the whole line from the tag drawn after it.
        const ShapedText number = returnsShape(
            r->docNo, numberStyle, cell.width() - (r->voided ? dp(44) : 0), Qt::LeftToRight);
        const ShapedText parent = returnsShape(
            r->parent, AppText::sans(11.5).withColor(Roles::quiet.base), cell.width(), dir);
        std::optional<ShapedText> third;
        // The supplier's own number wins; the prompt to add one appears just when there is no
        // number and the row asks for it. With neither, the cell has two lines.
        if (r->supplierNo) {
            third = returnsShape(*r->supplierNo,
                                 AppText::mono(11.5).withWeight(800).withColor(Roles::ink.soft),
                                 cell.width(), Qt::LeftToRight);
        } else if (r->numberPrompt) {
            third = returnsShape(QStringLiteral("+ رقم المذخر"),
                                 AppText::sans(11.5).withWeight(700).withColor(Roles::accent.base),
                                 cell.width(), dir);
        }
        const qreal total = number.height() + parent.height() + (third ? third->height() : 0);
        qreal top = cell.center().y() - total / 2;
        const QRectF numberBox(cell.left(), top, cell.width(), number.height());
        number.draw(p, numberBox, returnsStart(dir));
        if (r->voided) {
            // The "ملغى" tag after the number.
            const ShapedText tag = returnsShape(
                QStringLiteral("ملغى"),
                AppText::sans(10.5).withWeight(800).withColor(Roles::danger.base), dp(40), dir);
            // The added dp(12) and dp(2) are the padding of both sides together; the tag's text is
            // later drawn inside the pill inset by half of each, dp(6) and dp(1).
            const qreal w = tag.width() + dp(12);
            const qreal h = tag.height() + dp(2);
            // At a scale of 1, right to left, with the cell ending at 300, a number 80 wide and a
            // pill 40 wide, x is 300 - 80 - 6 - 40 = 174. The pill ends at 214, which leaves a gap
            // of 6 before the number at 220.
            const qreal x = dir == Qt::RightToLeft ? cell.right() - number.width() - dp(6) - w
                                                   : cell.left() + number.width() + dp(6);
            const QRectF pill(x, top + (number.height() - h) / 2, w, h);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Roles::danger.soft);
            p.drawRoundedRect(pill, h / 2, h / 2);
            p.restore();
            tag.draw(p, pill.adjusted(dp(6), dp(1), -dp(6), -dp(1)), Qt::AlignHCenter);
        }
        // From here top walks down the block: each line is drawn at top, which then grows by that
        // line's height.
        top += number.height();
        parent.draw(p, QRectF(cell.left(), top, cell.width(), parent.height()), returnsStart(dir));
        top += parent.height();
        if (third)
            third->draw(p, QRectF(cell.left(), top, cell.width(), third->height()),
                        returnsStart(dir));
    });
    delegate->setCellPainter(returnsColSupplier, [this](QPainter& p, const QRectF& cell,
                                                        const QModelIndex& i) {
        const PurchaseReturnsRow* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        const ShapedText text =
            returnsShape(r->supplier, AppText::sans(13).withWeight(700).withColor(Roles::ink.base),
                         cell.width(), dir);
        // The saved state keeps a voided row's fading to this cell; without the restore, the
        // opacity would carry over to whatever the painter draws next.
        p.save();
        if (r->voided)
            p.setOpacity(0.55);
        text.draw(
            p,
            QRectF(cell.left(), cell.center().y() - text.height() / 2, cell.width(), text.height()),
            returnsStart(dir));
        p.restore();
    });
    // A voided total is struck through and greyed. The figure is shaped left to right but placed
    // at the page's start side, so on a right-to-left page it sits at the right.
    delegate->setCellPainter(returnsColTotal, [this](QPainter& p, const QRectF& cell,
                                                     const QModelIndex& i) {
        const PurchaseReturnsRow* r = m_model->rowAt(i.row());
        if (!r)
            return;
        TextStyle style = AppText::mono(13).withWeight(800).withColor(r->voided ? Roles::quiet.base
                                                                                : Roles::ink.base);
        if (r->voided)
            style = style.withStrikeThrough();
        const ShapedText text = returnsShape(r->total, style, cell.width(), Qt::LeftToRight);
        text.draw(
            p,
            QRectF(cell.left(), cell.center().y() - text.height() / 2, cell.width(), text.height()),
            returnsStart(layoutDirection()));
    });
    delegate->setCellPainter(
        returnsColSettlement, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const PurchaseReturnsRow* r = m_model->rowAt(i.row());
            if (!r)
                return;
            const auto dir = layoutDirection();
            const QColor ink = r->cash ? Roles::ok.strong : Roles::accent.base;
            const QColor fill = r->cash ? Roles::ok.soft : Roles::accent.soft;
            // The text may use the cell less dp(20), the room the pill needs for its padding. At a
            // scale of 1 in a cell 100 wide, text of 50 gives a pill of 70, and text filling its
            // limit of 80 gives a pill of 100.
            const ShapedText text =
                returnsShape(r->settlement, AppText::sans(11.5).withWeight(800).withColor(ink),
                             cell.width() - dp(20), dir);
            const qreal w = std::min(cell.width(), text.width() + dp(20));
            const qreal h = text.height() + dp(8);
            const qreal x = dir == Qt::RightToLeft ? cell.right() - w : cell.left();
            const QRectF pill(x, cell.center().y() - h / 2, w, h);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(pill, h / 2, h / 2);
            p.restore();
            text.draw(p, pill.adjusted(dp(10), dp(4), -dp(10), -dp(4)), Qt::AlignHCenter);
        });

    // The signal covers later changes; the direct call after it draws the state the holder already
    // has.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
    setFocusProxy(m_search->edit());
}

// Asks for the layout afresh on each call. m_shownPhone holds the answer the present hero was
// built with, and comparing the two tells whether the hero is out of date.
bool PurchaseReturnsPage::phone() const {
    return PosLayout::resolve(this).isPhone();
}

void PurchaseReturnsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Just the first showing moves the focus to the search; coming back to the page later leaves
    // the focus alone.
    if (!m_focused) {
        m_focused = true;
        m_search->edit()->setFocus(Qt::OtherFocusReason);
    }
}

bool PurchaseReturnsPage::eventFilter(QObject* watched, QEvent* event) {
    // Down is taken over only when there is a row to go to, and it always lands on the first one.
    // On an empty list the key goes on to the field as usual.
    if (watched == m_search->edit() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        m_table->view()->setFocus(Qt::TabFocusReason);
        m_table->view()->setCurrentIndex(m_model->index(0, 0));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PurchaseReturnsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followForm();
}

bool PurchaseReturnsPage::event(QEvent* event) {
    // These are the moments when the nearest scope can turn out to be another one. The old scope
    // is disconnected before the new one is connected, so one change never calls followForm from
    // two scopes. m_scope is a QPointer, so a scope already destroyed reads as null and is
    // skipped.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // The form follows the layout in scope, which may change after this
        // page's own resize.
        PosLayoutScope* scope = PosLayoutScope::nearest(this);
        if (scope != m_scope) {
            if (m_scope)
                disconnect(m_scope, nullptr, this, nullptr);
            m_scope = scope;
            if (scope)
                connect(scope, &PosLayoutScope::changed, this, [this] { followForm(); });
        }
        followForm();
    }
    return QWidget::event(event);
}

void PurchaseReturnsPage::followForm() {
    // Does nothing before the first view, nor while the layout kind stays the same, so ordinary
    // resizing keeps the hero's widgets. showHero records the new kind, which makes a repeated
    // call harmless.
    if (m_shown && phone() != m_shownPhone)
        showHero(*m_shown);
}

void PurchaseReturnsPage::show(const PurchaseReturnsPageView& view) {
    // The previous view is copied out before m_shown is overwritten, as every test below needs
    // both. On the first call there is none, so all sections are built; later, a change in the
    // rows alone reaches showTable alone.
    const std::optional<PurchaseReturnsPageView> before = m_shown;
    m_shown = view;
    if (!before || before->newEnabled != view.newEnabled || phone() != m_shownPhone)
        showHero(view);
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    if (!before || before->success != view.success || before->error != view.error)
        showStrips(view);
    if (!before || before->rows != view.rows || before->empty != view.empty)
        showTable(view);
}

void PurchaseReturnsPage::showHero(const PurchaseReturnsPageView& view) {
    clearLayout(m_hero);
    m_shownPhone = phone();
    QPointer<PurchaseReturnsPageViewHolder> holder(m_holder);
    // Stays an empty function while new returns are disabled. The header button and the floating
    // button get this same tap, whichever of them is built.
    std::function<void()> tap;
    if (view.newEnabled) {
        tap = [holder] {
            if (holder)
                holder->startNew();
        };
    }
    QList<PageButtonOptions> actions;
    if (!m_shownPhone) {
        PageButtonOptions button;
        button.label = kNewLabel;
        button.icon = PosIcon::plus;
        button.kind = Tone::warn;
        button.onTap = tap;
        actions.append(button);
        // Clears the floating button that an earlier phone layout may have set, so that the action
        // isn't offered twice.
        m_body->setFab(nullptr);
    } else {
        auto* fab = new PageFab(kNewLabel, tap);
        fab->setObjectName(QStringLiteral("returnsNew"));
        m_body->setFab(fab);
    }
    auto* hero = new PageHero(QStringLiteral("إرجاعات الشراء"), PosIcon::truck, actions);
    hero->setObjectName(QStringLiteral("returnsHero"));
    // Object name and tooltip belong to a button, not to its options, so they are set now and
    // again after each rebuild of the hero, when its buttons may be new ones.
    auto name = [hero] {
        for (PageButton* b : hero->buttons()) {
            if (b->options().label == kNewLabel) {
                b->setObjectName(QStringLiteral("returnsNew"));
                b->setToolTip(QStringLiteral("إرجاع جديد (Enter أو Space)"));
            }
        }
    };
    name();
    afterEachHeroRebuild(hero, name);
    m_hero->addWidget(hero);
}

void PurchaseReturnsPage::showStats(const QList<PurchaseReturnsStat>& stats) {
    clearLayout(m_stats);
    static const char* const names[] = {"returnsStatCount", "returnsStatUnits", "returnsStatCredit",
                                        "returnsStatCash"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        StatCardOptions options;
        options.label = stats[i].label;
        options.value = isolate(stats[i].value, {.leftToRight = true});
        options.unit = stats[i].hint;
        options.icon = stats[i].icon;
        options.tone = stats[i].tone;
        auto* card = new StatCard(options);
        // Names go by position and there are four of them; a fifth card, at index 4, is still
        // shown but stays unnamed, and the array isn't read past its end.
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("returnsStats"));
    m_stats->addWidget(grid);
}

// GCC 12 at -O3 takes the note parts' empty text style, copied into the
// note inside this lambda, for one read before it is set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
void PurchaseReturnsPage::showStrips(const PurchaseReturnsPageView& view) {
    clearLayout(m_strips);
    // Closing a strip just tells the holder; the strip itself goes when a changed view arrives
    // without that text and show() rebuilds the section. Success and error can stand together,
    // success first.
    auto strip = [this](const QString& text, bool good) {
        QPointer<PurchaseReturnsPageViewHolder> holder(m_holder);
        auto* close = new PageIconButton(
            PosIcon::close,
            [holder, good] {
                if (!holder)
                    return;
                if (good)
                    holder->hideSuccess();
                else
                    holder->hideError();
            },
            QStringLiteral("إخفاء"));
        close->setObjectName(good ? QStringLiteral("returnsSuccessClose")
                                  : QStringLiteral("returnsErrorClose"));
        Note::Parts parts;
        parts.icon = good ? PosIcon::check : PosIcon::alert;
        parts.after = close;
        parts.inset = QMargins(0, 0, 0, 12);
        parts.name = good ? QStringLiteral("returnsSuccess") : QStringLiteral("returnsError");
        m_strips->addWidget(new Note(text, good ? st::okNoteCompact : st::warnNote, parts));
    };
    if (view.success)
        strip(*view.success, true);
    if (view.error)
        strip(*view.error, false);
}

#pragma GCC diagnostic pop

void PurchaseReturnsPage::showTable(const PurchaseReturnsPageView& view) {
    clearLayout(m_empty);
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::truck, view.empty->title, view.empty->text);
        empty->setObjectName(QStringLiteral("returnsEmpty"));
        m_empty->addWidget(empty);
    }
    // Runs for an empty list too, so that old rows leave the model and Down in the search finds
    // nothing to move to.
    m_model->setRowsOf(view.rows);
    m_table->setVisible(!view.rows.isEmpty());
}

// Goes from row index to id to document, and quietly stops if either lookup finds nothing. The row
// pointer is not used after the dialog opens, since the rows may be replaced meanwhile.
void PurchaseReturnsPage::open(int row) {
    const PurchaseReturnsRow* r = m_model->rowAt(row);
    if (!r)
        return;
    const std::optional<PurchaseReturnDoc> doc = m_holder->docOf(r->id);
    if (!doc)
        return;
    // The dialog may close after the page and its holder are gone; the callback then does nothing.
    // Otherwise the result is passed on as it came, with or without text.
    QPointer<PurchaseReturnsPageViewHolder> holder(m_holder);
    showReturnDoc(this, m_container, m_holder->loaded(), m_holder->posting(), *doc,
                  [holder](std::optional<QString> text) {
                      if (holder)
                          holder->docClosed(text);
                  });
}

}  // namespace velora
