/*
 * Draws the expiry screen from one view state and sends user input back to the holder that owns
 * that state. Search text, band taps, digit keys, the clear chip and the note's close button go to
 * the holder; its changed signal then leads to show(), which compares the new view with the last
 * one shown and rebuilds just the sections that differ. Hero, note, figures, band cards and the
 * empty state are cleared and made anew, while the search field, chip and table live as long as
 * the page. Table rows reach the screen through ExpiryTableModel, whose typed rows the custom cell
 * painters read back by row index.
 */
#include "features/inventory/presentation/expiry_page.h"

#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "features/navigation/presentation/screen_registry.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/controls/note.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/pos_layout.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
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
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace velora {

// The order is a contract: the cells built in ExpiryTableModel::setRowsOf, the column list in the
// ExpiryPage constructor and the column count of 7 given to PageTableModel must follow it. Moving
// a value here alone would attach a cell painter to the wrong column.
enum ExpiryColumn {
    expiryColName,
    expiryColBatch,
    expiryColExpiry,
    expiryColRemaining,
    expiryColQty,
    expiryColStatus,
    expiryColSupplier
};

namespace {

// Besides being shown, these labels are how showHero recognises its buttons when it gives them
// object names, so both uses must share the same constant.
const QString kReturnLabel = QStringLiteral("إرجاع للمذخر");
const QString kExportLabel = QStringLiteral("تصدير التقرير");

// Each band's strong colour and pale background.
QColor expiryInk(ExpiryBand band) {
    switch (band) {
        case ExpiryBand::expired:
            return Roles::danger.base;
        case ExpiryBand::soon:
            return Roles::warn.strong;
        case ExpiryBand::watch:
            return Roles::expiringInk;
        case ExpiryBand::ok:
            return Roles::ok.strong;
    }
    return Roles::ink.base;
}

// Pairs with expiryInk: a new band needs a case in both. A value without a case falls through to
// the neutral colour after the switch, so it would still draw but look like no band.
QColor expiryFill(ExpiryBand band) {
    switch (band) {
        case ExpiryBand::expired:
            return Roles::danger.soft;
        case ExpiryBand::soon:
            return Roles::warn.soft;
        case ExpiryBand::watch:
            return Roles::expiringSoft;
        case ExpiryBand::ok:
            return Roles::ok.soft;
    }
    return Roles::surface.soft;
}

ShapedText expiryShape(const QString& text, const TextStyle& style, qreal width,
                       Qt::LayoutDirection direction) {
    ShapedTextOptions options;
    options.width = std::floor(width);
    options.singleLine = true;
    options.direction = direction;
    return ShapedText::shape(text, style, options);
}

// Gives the side where reading starts. AlignAbsolute tells Qt that left and right are meant
// literally; without it a right-to-left layout could mirror the flag a second time and put the
// text on the wrong side.
Qt::Alignment expiryStart(Qt::LayoutDirection direction) {
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// One band's card: a dot and the label in the band's colour, the count in
// large figures and the value at cost; the selected one on the pale
// background with a 2 px border in its colour.
class ExpiryBandButton : public HoverButton {
public:
    // The tap handler goes to HoverButton and the card data is kept for painting. A card never
    // changes after construction: a new selection or count arrives as a new button from showBands.
    ExpiryBandButton(ExpiryBandCard card, std::function<void()> onTap)
        : HoverButton(std::move(onTap)), m_card(std::move(card)) {
        setObjectName(QStringLiteral("expiryBand"));
        // Exposes the band as a plain integer property, so a card can be told apart from its
        // siblings, which share the same object name.
        setProperty("band", static_cast<int>(m_card.band));
        setMinimumHeight(dpi(104));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setPainter(
            [this](QPainter& p, const QRectF& r, const Look& look) { paintCard(p, r, look); });
    }
    const ExpiryBandCard& card() const { return m_card; }
    QSize sizeHint() const override { return QSize(dpi(200), dpi(104)); }

private:
    void paintCard(QPainter& p, const QRectF& r, const Look& look) {
        const QColor ink = expiryInk(m_card.band);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        const qreal border = m_card.selected ? dp(2) : dp(1);
        p.setPen(
            QPen(m_card.selected ? ink : (look.hovered ? ink : Roles::surface.strong), border));
        p.setBrush(m_card.selected ? expiryFill(m_card.band) : Roles::surface.base);
        // A pen is centred on its path, so the rectangle is pulled in by half the border. A border
        // of 2 moves each edge in by 1, which puts the outer edge of the stroke exactly on the
        // widget's edge instead of clipping half of it.
        p.drawRoundedRect(r.adjusted(border / 2, border / 2, -border / 2, -border / 2), dp(14),
                          dp(14));
        const auto dir = layoutDirection();
        const QRectF inner = r.adjusted(dp(16), dp(12), -dp(16), -dp(12));
        const qreal dot = dp(8);
        // The painter works in absolute coordinates and nothing is mirrored for it, so the dot's
        // side, and the label box that leaves room for the dot plus a gap, are chosen by direction
        // here.
        const qreal dotX = dir == Qt::RightToLeft ? inner.right() - dot : inner.left();
        const ShapedText label =
            expiryShape(m_card.label, AppText::sans(12.5).withWeight(800).withColor(ink),
                        inner.width() - dot - dp(8), dir);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(dotX, inner.top() + label.height() / 2 - dot / 2, dot, dot));
        const QRectF labelBox =
            dir == Qt::RightToLeft
                ? QRectF(inner.left(), inner.top(), inner.width() - dot - dp(8), label.height())
                : QRectF(inner.left() + dot + dp(8), inner.top(), inner.width() - dot - dp(8),
                         label.height());
        label.draw(p, labelBox, expiryStart(dir));
        // The figures are shaped left to right so that their order holds, yet drawn from the
        // page's reading side. Each text is placed below the measured height of the one before it,
        // so a larger font pushes the later ones down within a card of fixed height.
        const ShapedText count =
            expiryShape(m_card.count, AppText::mono(26).withWeight(800).withColor(Roles::ink.base),
                        inner.width(), Qt::LeftToRight);
        const qreal countTop = inner.top() + label.height() + dp(6);
        count.draw(p, QRectF(inner.left(), countTop, inner.width(), count.height()),
                   expiryStart(dir));
        const ShapedText value =
            expiryShape(m_card.value, AppText::sans(12).withWeight(700).withColor(Roles::ink.soft),
                        inner.width(), dir);
        value.draw(
            p,
            QRectF(inner.left(), countTop + count.height() + dp(2), inner.width(), value.height()),
            expiryStart(dir));
        p.restore();
    }

    ExpiryBandCard m_card;
};

}  // namespace

// Keeps two parallel forms of the same rows: text cells for the base model, and the typed rows
// that the painters need for band, bar, form and detail. Both are replaced together in setRowsOf,
// so a row index means the same batch in each.
class ExpiryTableModel : public PageTableModel {
public:
    explicit ExpiryTableModel(QObject* parent) : PageTableModel(7, parent) {}
    void setRowsOf(const QList<ExpiryRowView>& rows) {
        // The typed rows are stored before setRows hands over the cells, so a repaint caused by
        // the new cells already finds the matching rows through rowAt.
        m_rows = rows;
        QList<QList<PageTableCell>> cells;
        cells.reserve(rows.size());
        for (const ExpiryRowView& r : rows) {
            cells.append({PageTableCell(r.name), PageTableCell(r.batch, PageCellLook::muted),
                          PageTableCell(r.expiry, PageCellLook::muted),
                          PageTableCell(r.days + QLatin1Char(' ') + r.daysUnit),
                          PageTableCell(r.quantity, PageCellLook::number), PageTableCell(r.status),
                          PageTableCell(r.supplier)});
        }
        setRows(std::move(cells));
    }
    // Returns null for an index outside the list, which the painters take as nothing to draw. The
    // pointer leads into m_rows and is good only until the next setRowsOf, so it must not be kept.
    const ExpiryRowView* rowAt(int row) const {
        return row >= 0 && row < m_rows.size() ? &m_rows[row] : nullptr;
    }

private:
    QList<ExpiryRowView> m_rows;
};

// Builds the lasting skeleton first and fills it last. The closing call to show() touches the
// chip, search field, loading pane, model and table, so each of them must exist before it.
ExpiryPage::ExpiryPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("expiryPage"));
    m_holder = new ExpiryPageViewHolder(container, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* body = new PageBody;
    outer->addWidget(body);
    // Makes an empty box for a section and stores its layout in the member passed by reference.
    // The box stays in the page while its contents are cleared and rebuilt, so a section keeps its
    // place even when it is empty for a while, as the note often is.
    auto holderOf = [body](QVBoxLayout*& layout) {
        auto* box = new QWidget;
        layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        body->addSection(box);
    };
    holderOf(m_hero);
    holderOf(m_note);
    holderOf(m_stats);

    m_bandBox = new QWidget;
    m_bandBox->setObjectName(QStringLiteral("expiryBands"));
    m_bands = new QGridLayout(m_bandBox);
    m_bands->setContentsMargins(0, 0, 0, dpi(16));
    body->addSection(m_bandBox);

    m_search = new PageSearchField([this](const QString& text) { m_holder->setSearch(text); }, 260);
    m_search->setObjectName(QStringLiteral("expirySearch"));
    m_search->edit()->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الدفعة أو الباركود"));
    // The chip is built once in its selected look, since it stands for a filter that is already
    // on; show() merely shows or hides it.
    PageChipOptions clear;
    clear.label = QStringLiteral("إزالة الفلتر");
    clear.selected = true;
    clear.icon = PosIcon::close;
    clear.onTap = [this] { m_holder->clearBand(); };
    m_clearChip = new PageChip(clear);
    m_clearChip->setObjectName(QStringLiteral("expiryClearFilter"));
    auto* filters = new FilterBar({m_search, m_clearChip});
    filters->setObjectName(QStringLiteral("expiryFilters"));
    body->addSection(filters);

    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, dpi(12), 0, 0);
    column->setSpacing(0);
    // The empty message, the loading pane and the table share one column. showTable decides which
    // of them are visible, and this nested layout lets the message be replaced without disturbing
    // the other two.
    m_empty = new QVBoxLayout;
    m_empty->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_empty);
    m_loading = new LoadingPane;
    column->addWidget(m_loading);
    m_model = new ExpiryTableModel(this);
    PageTableLook look;
    // Titles and relative widths, one per ExpiryColumn value and in that order. The widths add up
    // to 22, so the name column has 5 parts of 22.
    look.columns = {PageTableColumn(5, QStringLiteral("المادة")),
                    PageTableColumn(3, QStringLiteral("الدفعة")),
                    PageTableColumn(3, QStringLiteral("تاريخ الانتهاء")),
                    PageTableColumn(3, QStringLiteral("المتبقي")),
                    PageTableColumn(2, QStringLiteral("الكمية")),
                    PageTableColumn(3, QStringLiteral("الحالة")),
                    PageTableColumn(3, QStringLiteral("المذخر"))};
    look.leading = QList<int>{expiryColName};
    look.leadLineHeight = 44;
    PageTableOptions options;
    options.hideHeadOnPhone = true;
    options.fitRows = true;
    m_table = new PageTable(look, m_model, options);
    m_table->setObjectName(QStringLiteral("expiryTable"));
    m_table->view()->setObjectName(QStringLiteral("expiryRows"));
    m_table->view()->setAccessibleName(QStringLiteral("الصلاحيات"));
    column->addWidget(m_table);
    column->addStretch(1);
    body->addSection(list);

    // Four columns get their own painters: name, expiry, remaining and status. The others are left
    // to the table's drawing of the model cells. The painters capture the page for its layout
    // direction and model, and look the row up afresh at each paint.
    PageTableDelegate* delegate = m_table->rowDelegate();
    delegate->setCellPainter(expiryColName, [this](QPainter& p, const QRectF& cell,
                                                   const QModelIndex& i) {
        const ExpiryRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        const auto dir = layoutDirection();
        const qreal side = dp(30);
        const qreal x = dir == Qt::RightToLeft ? cell.right() - side : cell.left();
        const QRectF tile(x, cell.center().y() - side / 2, side, side);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Roles::surface.soft);
        p.drawRoundedRect(tile, dp(8), dp(8));
        p.restore();
        FormGlyph::paint(p, tile.adjusted(dp(6), dp(6), -dp(6), -dp(6)), r->form,
                         Roles::ink.strong);
        // The text gives up the tile's 30 plus a gap of 10, so a cell 200 wide leaves 160 for the
        // name and detail at a scale of 1. In right-to-left order the free part lies left of the
        // tile, so only the width changes and the left edge stays.
        const qreal gap = side + dp(10);
        const QRectF text =
            dir == Qt::RightToLeft
                ? QRectF(cell.left(), cell.top(), cell.width() - gap, cell.height())
                : QRectF(cell.left() + gap, cell.top(), cell.width() - gap, cell.height());
        const ShapedText name =
            expiryShape(r->name, AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base),
                        text.width(), dir);
        const ShapedText detail = expiryShape(
            r->detail, AppText::sans(11.5).withColor(Roles::ink.soft), text.width(), dir);
        // Centres the two lines as one block. With heights of 18 and 14 around a centre of 30, the
        // name starts at 14 and the detail at 32.
        qreal top = text.center().y() - (name.height() + detail.height()) / 2;
        name.draw(p, QRectF(text.left(), top, text.width(), name.height()), expiryStart(dir));
        top += name.height();
        detail.draw(p, QRectF(text.left(), top, text.width(), detail.height()), expiryStart(dir));
    });
    delegate->setCellPainter(expiryColExpiry, [this](QPainter& p, const QRectF& cell,
                                                     const QModelIndex& i) {
        const ExpiryRowView* r = m_model->rowAt(i.row());
        if (!r)
            return;
        // A date must keep its order of parts on a right-to-left page, so the shaping is left to
        // right while the alignment still follows the page.
        const ShapedText text =
            expiryShape(r->expiry, AppText::mono(12.5).withWeight(700).withColor(Roles::ink.strong),
                        cell.width(), Qt::LeftToRight);
        text.draw(
            p,
            QRectF(cell.left(), cell.center().y() - text.height() / 2, cell.width(), text.height()),
            expiryStart(layoutDirection()));
    });
    delegate->setCellPainter(
        expiryColRemaining, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const ExpiryRowView* r = m_model->rowAt(i.row());
            if (!r)
                return;
            const auto dir = layoutDirection();
            const QColor ink = expiryInk(r->band);
            const ShapedText text =
                expiryShape(r->days + QLatin1Char(' ') + r->daysUnit,
                            AppText::sans(13).withWeight(800).withColor(ink), cell.width(), dir);
            const qreal barHeight = dp(4);
            // Text, gap and bar are centred together, so the top is the cell's centre less half of
            // their summed height.
            const qreal top = cell.center().y() - (text.height() + dp(6) + barHeight) / 2;
            text.draw(p, QRectF(cell.left(), top, cell.width(), text.height()), expiryStart(dir));
            const qreal width = std::min(cell.width(), dp(90));
            const qreal x = dir == Qt::RightToLeft ? cell.right() - width : cell.left();
            const QRectF track(x, top + text.height() + dp(6), width, barHeight);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(expiryFill(r->band));
            p.drawRoundedRect(track, barHeight / 2, barHeight / 2);
            // The bar value is a fraction of the track: 0.25 on a track of 90 fills 22.5. The
            // filled part grows from the reading side, so in right-to-left order its left edge is
            // worked out from the track's right end.
            const qreal filled = track.width() * r->bar;
            const QRectF fill = dir == Qt::RightToLeft
                                    ? QRectF(track.right() - filled, track.top(), filled, barHeight)
                                    : QRectF(track.left(), track.top(), filled, barHeight);
            p.setBrush(ink);
            p.drawRoundedRect(fill, barHeight / 2, barHeight / 2);
            p.restore();
        });
    delegate->setCellPainter(
        expiryColStatus, [this](QPainter& p, const QRectF& cell, const QModelIndex& i) {
            const ExpiryRowView* r = m_model->rowAt(i.row());
            if (!r)
                return;
            const auto dir = layoutDirection();
            const QColor ink = expiryInk(r->band);
            const ShapedText text =
                expiryShape(r->status, AppText::sans(11.5).withWeight(800).withColor(ink),
                            cell.width() - dp(20), dir);
            // The pill hugs its text with 10 of padding on each side but never outgrows the cell.
            // The text was shaped to the cell's width less the same 20, so a long status still
            // fits inside the capped pill.
            const qreal w = std::min(cell.width(), text.width() + dp(20));
            const qreal h = text.height() + dp(8);
            const qreal x = dir == Qt::RightToLeft ? cell.right() - w : cell.left();
            const QRectF pill(x, cell.center().y() - h / 2, w, h);
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(expiryFill(r->band));
            p.drawRoundedRect(pill, h / 2, h / 2);
            p.restore();
            text.draw(p, pill.adjusted(dp(10), dp(4), -dp(10), -dp(4)), Qt::AlignHCenter);
        });

    // The signal reports later changes; the direct call below draws the state the holder starts
    // with.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
    // Giving the page focus passes it to the search field, so a caller need not know about the
    // field.
    setFocusProxy(m_search->edit());
}

void ExpiryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The search takes the focus on entry, so a typed or scanned code lands.
    if (!m_focused) {
        m_focused = true;
        m_search->edit()->setFocus(Qt::OtherFocusReason);
    }
}

void ExpiryPage::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // The range check also guards the array index below: '3' gives index 2, the watch band, and a
    // character outside 1 to 4 goes to the base class. Modifiers are refused so that shortcuts
    // built on these digits stay free.
    if (text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4') &&
        event->modifiers() == Qt::NoModifier) {
        static constexpr ExpiryBand bands[] = {ExpiryBand::expired, ExpiryBand::soon,
                                               ExpiryBand::watch, ExpiryBand::ok};
        m_holder->tapBand(bands[text[0].unicode() - '1']);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExpiryPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Cards are laid out again only when the number of columns changes, not at each pixel of a
    // drag. showBands records the new count, so the next resize at the same width class does
    // nothing.
    if (m_shown && PosLayout::resolve(this).statColumns() != m_bandColumns)
        showBands(m_shown->bands);
}

// Takes over the new view and redraws by difference. The previous view is copied out before
// m_shown is overwritten; on the first call there is none, so each section is drawn once.
void ExpiryPage::show(const ExpiryView& view) {
    const std::optional<ExpiryView> before = m_shown;
    m_shown = view;
    // The hero depends on just these two flags, so searching or picking a band leaves its buttons
    // in place.
    if (!before || before->returnEnabled != view.returnEnabled ||
        before->returning != view.returning)
        showHero(view);
    if (!before || before->note != view.note)
        showNote(view.note);
    if (!before || before->stats != view.stats)
        showStats(view.stats);
    // The cards carry their selected state in the band data, so a tap on a band changes this list
    // and brings the new selection back as fresh cards.
    if (!before || before->bands != view.bands)
        showBands(view.bands);
    m_clearChip->setVisible(view.clearFilterChip);
    // The field is written only when it differs from the holder's input. While the user types the
    // two agree, and setting the same text again would throw the cursor to the end of the field.
    if (m_search->edit()->text() != m_holder->input().search)
        m_search->edit()->setText(m_holder->input().search);
    if (!before || before->rows != view.rows || before->empty != view.empty ||
        before->loading != view.loading)
        showTable(view);
}

void ExpiryPage::showHero(const ExpiryView& view) {
    clearLayout(m_hero);
    PageButtonOptions back;
    back.label = kReturnLabel;
    back.icon = PosIcon::truck;
    back.kind = Tone::warn;
    // The return button gets a handler only while a return is allowed and none is running. When
    // the running flag changes, show() rebuilds the hero, which takes the handler away or restores
    // it.
    if (view.returnEnabled && !view.returning)
        back.onTap = [this] { runUnawaited(m_holder->returnToSupplier(this)); };
    PageButtonOptions exportOptions;
    exportOptions.label = kExportLabel;
    exportOptions.icon = PosIcon::download;
    exportOptions.kind = Tone::plain;
    exportOptions.onTap = [this] {
        showReportExportModal(this, m_container, ReportKind::expiry,
                              QStringLiteral("تصدير تقرير الصلاحيات"));
    };
    auto* hero =
        new PageHero(QStringLiteral("الصلاحيات"), PosIcon::calendar, {back, exportOptions});
    hero->setObjectName(QStringLiteral("expiryHero"));
    // The hero creates its own buttons from the options, so they can be named only afterwards, by
    // matching labels. The naming runs once now and is registered to run again after rebuilds,
    // since new button objects start without names.
    auto name = [hero] {
        for (PageButton* b : hero->buttons()) {
            if (b->options().label == kReturnLabel)
                b->setObjectName(QStringLiteral("expiryReturn"));
            else if (b->options().label == kExportLabel)
                b->setObjectName(QStringLiteral("expiryExport"));
        }
    };
    name();
    afterEachHeroRebuild(hero, name);
    m_hero->addWidget(hero);
}

// Fills the note section, or leaves it empty when there is no note. Closing does not remove the
// widget directly: the holder drops the note and the next show() clears the section.
void ExpiryPage::showNote(const std::optional<ExpiryNote>& note) {
    clearLayout(m_note);
    if (!note)
        return;
    auto* close = new PageIconButton(
        PosIcon::close, [this] { m_holder->hideNote(); }, QStringLiteral("إخفاء"));
    close->setObjectName(QStringLiteral("expiryNoteClose"));
    Note::Parts parts;
    parts.icon = note->failure ? PosIcon::alert : PosIcon::check;
    parts.after = close;
    parts.inset = QMargins(0, 0, 0, 16);
    parts.name =
        note->failure ? QStringLiteral("expiryNoteFailure") : QStringLiteral("expiryNoteSuccess");
    m_note->addWidget(
        new Note(note->text, note->failure ? st::errorNote : st::okNoteCompact, parts));
}

void ExpiryPage::showStats(const QList<ExpiryStat>& stats) {
    clearLayout(m_stats);
    static const char* const names[] = {"expiryStatBatches", "expiryStatAtRisk",
                                        "expiryStatSoonUnits", "expiryStatHealthy"};
    QList<StatCard*> cards;
    for (int i = 0; i < stats.size(); ++i) {
        StatCardOptions options;
        options.label = stats[i].label;
        // Isolating the value as left to right keeps its signs and separators from being reordered
        // by the surrounding right-to-left text.
        options.value = isolate(stats[i].value, {.leftToRight = true});
        options.unit = stats[i].unit;
        options.tone = stats[i].tone;
        auto* card = new StatCard(options);
        // There are four names; a fifth card would still be shown, just without a name, and the
        // check keeps the index inside the array.
        if (i < 4)
            card->setObjectName(QString::fromLatin1(names[i]));
        cards.append(card);
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("expiryStats"));
    m_stats->addWidget(grid);
}

void ExpiryPage::showBands(const QList<ExpiryBandCard>& bands) {
    clearLayout(m_bands);
    const PosLayout layout = PosLayout::resolve(this);
    // Remembered for resizeEvent, which compares it with the current count. It is also the divisor
    // for the card positions below, so it must be at least 1.
    m_bandColumns = layout.statColumns();
    m_bands->setHorizontalSpacing(dpi(layout.statGap()));
    m_bands->setVerticalSpacing(dpi(layout.statGap()));
    for (int i = 0; i < bands.size(); ++i) {
        // The band is copied for the handler because the list is only borrowed for this call,
        // while the card may be tapped long after.
        const ExpiryBand band = bands[i].band;
        auto* card = new ExpiryBandButton(bands[i], [this, band] { m_holder->tapBand(band); });
        // Fills row by row: with 2 columns, card 3 lands in row 1, column 1; with 4 columns it
        // ends row 0.
        m_bands->addWidget(card, i / m_bandColumns, i % m_bandColumns);
    }
    for (int c = 0; c < m_bandColumns; ++c)
        m_bands->setColumnStretch(c, 1);
}

// Applies three independent parts of the view: the loading pane, an optional empty message and the
// rows. Old rows can therefore stay visible while loading is on, if the view still carries them.
void ExpiryPage::showTable(const ExpiryView& view) {
    clearLayout(m_empty);
    m_loading->setVisible(view.loading);
    if (view.empty) {
        auto* empty = new PageEmpty(PosIcon::calendar, view.empty->title, view.empty->text);
        empty->setObjectName(QStringLiteral("expiryEmpty"));
        m_empty->addWidget(empty);
    }
    // Runs for an empty list too, so the model drops its old rows before the table is hidden.
    m_model->setRowsOf(view.rows);
    m_table->setVisible(!view.rows.isEmpty());
}

}  // namespace velora
