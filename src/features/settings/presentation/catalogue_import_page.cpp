/*
 * Shows a catalogue import in three steps: pick a file, preview its rows, list the outcomes. Each
 * state of the CatalogueImportViewHolder goes through show(), which rebuilds the error note or the
 * step only when their content differs and then lets updateButtons() refresh labels and taps in
 * place. Taps call the holder, and its next state comes back through show(). Both tables read one
 * ImportRowsModel, which holds either preview rows or outcome rows, and draw their pills with
 * import_cells::paintPill. File dialogs come from a replaceable chooser that is copied when a page
 * is constructed.
 */
#include "features/settings/presentation/catalogue_import_page.h"

#include "core/utils/async.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStandardPaths>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velora {

namespace {

// The shared slot behind setCatalogueFileChooser(). A part left empty here is filled with a
// platform dialog by dialogsOver().
CatalogueFileChooser& chosenChooser() {
    static CatalogueFileChooser chooser;
    return chooser;
}

// The platform's dialogs over `parent`, for the parts the chooser leaves out.
CatalogueFileChooser dialogsOver(QWidget* parent) {
    // A copy, so the dialogs added below, which are bound to one parent, never end up in the
    // shared slot.
    CatalogueFileChooser chooser = chosenChooser();
    // The lambdas outlive this call. If the parent is destroyed first, the pointer reads as null
    // and the dialog opens without a parent instead of using a dangling one.
    QPointer<QWidget> owner(parent);
    if (!chooser.open) {
        chooser.open = [owner](const QString& title,
                               const QStringList& extensions) -> std::optional<QString> {
            QStringList patterns;
            for (const QString& e : extensions)
                patterns << QStringLiteral("*.") + e;
            // The title doubles as the filter's name: title T with extensions xlsx and csv gives
            // "T (*.xlsx *.csv)". Qt returns an empty path on cancel, which is passed on as
            // nullopt.
            const QString path = QFileDialog::getOpenFileName(
                owner, title, QString(),
                title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    }
    if (!chooser.save) {
        chooser.save = [owner](const QString& title,
                               const QString& suggested) -> std::optional<QString> {
            const QString folder =
                QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            // The suggested name is placed in the documents folder. When the platform reports no
            // such folder, the bare name is used, since a leading slash alone would point to the
            // root.
            const QString path = QFileDialog::getSaveFileName(
                owner, title, folder.isEmpty() ? suggested : folder + QLatin1Char('/') + suggested,
                QStringLiteral("* (*)"));
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    }
    return chooser;
}

// These must equal the number of columns listed in makeImportPreviewTable and makeImportDoneTable.
// data() and the cell painters address the same columns by number, so moving a column means
// changing all three places.
constexpr int kPreviewColumns = 6;
constexpr int kDoneColumns = 4;

// The layout is handed back through the reference so the page can empty and refill it later. The
// box itself has no parent until the caller adds it somewhere.
QWidget* importBox(QVBoxLayout*& layout, int spacing = 0) {
    auto* box = new QWidget;
    layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return box;
}

// The note has no margins of its own, so the distance to its neighbours comes from the layout that
// takes it.
SettingNote* importNote(const QString& text, PosIcon icon, Tone tone, const char* name) {
    auto* note = new SettingNote(text, icon, tone, QMargins(0, 0, 0, 0));
    note->setObjectName(QString::fromLatin1(name));
    return note;
}

// The icon follows the position in view.stats, not the label, so reordering the figures there
// moves the icons to other figures. Index 3 and above share the alert icon.
PosIcon statIcon(int index) {
    switch (index) {
        case 0:
            return PosIcon::download;
        case 1:
            return PosIcon::check;
        case 2:
            return PosIcon::warn;
        default:
            return PosIcon::alert;
    }
}

// Two buttons of equal width side by side.
QWidget* importButtonPair(Button* first, Button* second) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(12));
    layout->addWidget(first, 1);
    layout->addWidget(second, 1);
    return row;
}

// The name of an outcome row on up to two lines, the second cut with an
// ellipsis.
void paintTwoLines(QPainter& painter, const QRectF& cell, const QString& text,
                   Qt::LayoutDirection direction) {
    const QFont font = AppText::sans(13).withWeight(600).font();
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    // Breaks inside a word when it is wider than the cell, so a long unbroken name still wraps to
    // the second line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // The text layout serves only to find the line breaks; drawing happens below. The first line
    // keeps what fits. The second takes the entire rest of the text from its start and is elided
    // to the cell width, so anything that would need a third line shows as an ellipsis.
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(cell.width());
        if (lines.size() == 1) {
            lines << metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, cell.width());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const qreal height = metrics.lineSpacing();
    // Centres the block in the cell: one line starts half a line height above the middle, two
    // lines start a full line height above it.
    qreal y = cell.center().y() - height * lines.size() / 2.0;
    painter.save();
    painter.setFont(font);
    painter.setPen(Roles::ink.base);
    painter.setLayoutDirection(direction);
    for (const QString& line : lines) {
        // AlignAbsolute keeps Qt from mirroring the side again. Without it, AlignRight under a
        // right-to-left painter would land on the left.
        painter.drawText(QRectF(cell.left(), y, cell.width(), height),
                         Qt::AlignVCenter | Qt::AlignAbsolute |
                             (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                         line);
        y += height;
    }
    painter.restore();
}

}  // namespace

// Affects pages constructed afterwards; a page that already exists keeps the copy it took in its
// constructor.
void setCatalogueFileChooser(CatalogueFileChooser chooser) {
    chosenChooser() = std::move(chooser);
}

// ---------------------------------------------------------------------------

void ImportRowsModel::setPreview(QList<ImportPreviewRowView> rows) {
    // Rows, columns and the meaning of each cell all depend on m_done, so the switch has to happen
    // inside one model reset. Otherwise a view could ask for six columns of a four-column table.
    beginResetModel();
    m_done = false;
    m_preview = std::move(rows);
    m_doneRows.clear();
    endResetModel();
}

void ImportRowsModel::setDone(QList<ImportDoneRowView> rows) {
    beginResetModel();
    m_done = true;
    m_doneRows = std::move(rows);
    m_preview.clear();
    endResetModel();
}

// Null in the outcome mode and for a row out of range, so painters can pass an index straight in.
// The pointer leads into m_preview and is valid only until the next setPreview() or setDone().
const ImportPreviewRowView* ImportRowsModel::previewAt(int row) const {
    return !m_done && row >= 0 && row < m_preview.size() ? &m_preview[row] : nullptr;
}

// The counterpart for the outcome mode. At most one of the two lookups succeeds for a given row,
// and data() relies on that to choose its branch.
const ImportDoneRowView* ImportRowsModel::doneAt(int row) const {
    return m_done && row >= 0 && row < m_doneRows.size() ? &m_doneRows[row] : nullptr;
}

// A flat table: a valid parent means a view asks for the children of a cell, and there are none.
int ImportRowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_done ? m_doneRows.size() : m_preview.size());
}

int ImportRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : (m_done ? kDoneColumns : kPreviewColumns);
}

// Supplies text only for the columns without a cell painter: 0 to 4 of the preview and 0 of the
// outcomes. The painted columns return no display text, and their painters read the row through
// previewAt() or doneAt().
QVariant ImportRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int column = index.column();
    if (const auto* row = previewAt(index.row())) {
        if (role == Qt::DisplayRole) {
            switch (column) {
                case 0:
                    return QString::number(row->rowNumber);
                case 1:
                    return row->name;
                case 2:
                    return row->barcodes;
                case 3:
                    return row->price;
                case 4:
                    return row->category;
                default:
                    return {};
            }
        }
        if (role == page_table_role::look) {
            if (column == 0)
                return static_cast<int>(PageCellLook::muted);
            // A dash in place of a price is no figure, so it keeps the plain look.
            if (column == 3 && row->price != QStringLiteral("—"))
                return static_cast<int>(PageCellLook::number);
            return static_cast<int>(PageCellLook::plain);
        }
        // The pill is narrowed to its cell when it does not fit, so the tooltip carries the full
        // text.
        if (role == Qt::ToolTipRole && column == 5)
            return row->pill.text;
        return {};
    }
    if (const auto* row = doneAt(index.row())) {
        if (role == Qt::DisplayRole && column == 0)
            return QString::number(row->rowNumber);
        if (role == page_table_role::look)
            return static_cast<int>(column == 0 ? PageCellLook::muted : PageCellLook::plain);
        // The painter cuts the notes to one line; the tooltip shows them whole.
        if (role == Qt::ToolTipRole && column == 2 && !row->notes.isEmpty())
            return row->notes;
    }
    return {};
}

// ---------------------------------------------------------------------------

namespace import_cells {

// The quiet tone leaves the switch and takes the colour at the end, as would a value outside the
// enum. Each tone is paired with a background in pillFill(), so a new tone needs a case in both.
QColor pillInk(ImportPillTone tone) {
    switch (tone) {
        case ImportPillTone::refusal:
            return Roles::warn.base;
        case ImportPillTone::caution:
            return Roles::warn.strong;
        case ImportPillTone::change:
            return Roles::accent.strong;
        case ImportPillTone::good:
            return Roles::ok.strong;
        case ImportPillTone::quiet:
            break;
    }
    return Roles::ink.soft;
}

// Refusal and caution share this background and are told apart only by their ink.
QColor pillFill(ImportPillTone tone) {
    switch (tone) {
        case ImportPillTone::refusal:
        case ImportPillTone::caution:
            return Roles::warn.soft;
        case ImportPillTone::change:
            return Roles::accent.soft;
        case ImportPillTone::good:
            return Roles::ok.soft;
        case ImportPillTone::quiet:
            break;
    }
    return Roles::pageGround;
}

void paintPill(QPainter& painter, const QRectF& cell, const ImportPill& pill,
               Qt::LayoutDirection direction) {
    // A table shows few distinct pills: each is drawn once per width and
    // stamped from then on.
    static QHash<QString, QPixmap> stamps;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded down so that cells differing by a fraction share one stamp: widths 120.2 and 120.8
    // both use the one for 120. A cell narrower than one unit draws nothing.
    const int width = static_cast<int>(std::floor(cell.width()));
    if (width <= 0)
        return;
    // The key must name everything that changes the drawn pill, or a stale picture would be
    // reused. The control character ends the free text, so a text that finishes in a digit cannot
    // run into the tone number. dp(100) is included so that a different display scale gets new
    // stamps.
    const QString key =
        pill.text + QLatin1Char('\x1f') + QString::number(static_cast<int>(pill.tone)) +
        (pill.dot ? QLatin1Char('d') : QLatin1Char('-')) + QString::number(width) +
        QLatin1Char('/') + QString::number(ratio) + QLatin1Char('/') + QString::number(dp(100)) +
        (direction == Qt::RightToLeft ? QLatin1Char('r') : QLatin1Char('l'));
    auto it = stamps.find(key);
    if (it == stamps.end()) {
        // Keeps the cache bounded by dropping all of it at once. This comes before the insert
        // below, which gives `it` a fresh value, so the iterator from the lookup is not used
        // again.
        if (stamps.size() > 4096)
            stamps.clear();
        // A real PagePill is laid out off screen and rendered once, so the table's pills match
        // those elsewhere. It must be polished before its size hint is asked, because the style
        // can change that hint.
        PagePill part(
            PagePillOptions{pill.text, pillInk(pill.tone), pillFill(pill.tone), pill.dot});
        part.setAttribute(Qt::WA_DontShowOnScreen);
        part.setLayoutDirection(direction);
        part.ensurePolished();
        const QSize hint = part.sizeHint();
        // A pill with a hint of 140 in a cell of 100 is made 100 wide; one with a hint of 60 stays
        // at 60.
        const QSize size(std::min(hint.width(), width), hint.height());
        part.resize(size);
        // The pixmap is measured in device pixels and rounded up so the edge is not cut: 61 units
        // at a ratio of 1.5 are 91.5, which becomes 92.
        QPixmap stamp(QSize(static_cast<int>(std::ceil(size.width() * ratio)),
                            static_cast<int>(std::ceil(size.height() * ratio))));
        stamp.setDevicePixelRatio(ratio);
        stamp.fill(Roles::none());
        // DrawChildren alone leaves out the widget's window background, which would otherwise fill
        // the corners around the pill.
        part.render(&stamp, QPoint(), QRegion(), QWidget::DrawChildren);
        it = stamps.insert(key, stamp);
    }
    // Back in logical units, since the painter's coordinates are logical while the pixmap holds
    // device pixels.
    const QSizeF size = it->deviceIndependentSize();
    // The pill sits at the reading start of the cell: the right edge in a right-to-left table, the
    // left edge otherwise.
    const qreal x = direction == Qt::RightToLeft ? cell.right() - size.width() : cell.left();
    const qreal y = cell.center().y() - size.height() / 2.0;
    // Whole coordinates keep the stamp from being smeared across neighbouring pixels at a ratio of
    // 1.
    painter.drawPixmap(QPointF(std::round(x), std::round(y)), *it);
}

}  // namespace import_cells

// Columns 0 to 4 show what the model's data() returns. Column 5 is painted here, because it needs
// the pill's tone and dot as well as its text.
PageTable* makeImportPreviewTable(ImportRowsModel* model, QWidget* parent) {
    PageTableLook look;
    look.columns = {PageTableColumn(0, QString(), 48),
                    PageTableColumn(3, QStringLiteral("المادة")),
                    PageTableColumn(2, QStringLiteral("الباركود")),
                    PageTableColumn(2, QStringLiteral("السعر")),
                    PageTableColumn(2, QStringLiteral("التصنيف")),
                    PageTableColumn(4, QStringLiteral("الحالة"))};
    PageTableOptions options;
    options.outerColor = Roles::pageGround;
    options.hideHeadOnPhone = true;
    auto* table = new PageTable(look, model, options, parent);
    // The painter is stored in the delegate and may be called after the model or the view is gone.
    // It then draws nothing, or falls back to right-to-left.
    QPointer<ImportRowsModel> rows(model);
    QPointer<PageTableView> view(table->view());
    table->rowDelegate()->setCellPainter(
        5, [rows, view](QPainter& p, const QRectF& r, const QModelIndex& i) {
            if (!rows)
                return;
            if (const auto* row = rows->previewAt(i.row()))
                import_cells::paintPill(p, r, row->pill,
                                        view ? view->layoutDirection() : Qt::RightToLeft);
        });
    return table;
}

// The model supplies only the row number as text; name, status and the opening mark are each
// painted here. A tap passes the table's row index to onTap.
PageTable* makeImportDoneTable(ImportRowsModel* model, std::function<void(int)> onTap,
                               QWidget* parent) {
    PageTableLook look;
    look.columns = {PageTableColumn(0, QString(), 48), PageTableColumn(4, QStringLiteral("المادة")),
                    PageTableColumn(6, QStringLiteral("الحالة")),
                    PageTableColumn(0, QString(), 32)};
    look.clickable = true;
    look.leadLineHeight = 52;
    look.leading = QList<int>{0, 1, 3};
    PageTableOptions options;
    options.outerColor = Roles::pageGround;
    options.hideHeadOnPhone = true;
    auto* table = new PageTable(look, model, options, parent);
    QPointer<ImportRowsModel> rows(model);
    QPointer<PageTableView> view(table->view());
    // Asked at each paint rather than once, so a later change of the view's direction is followed.
    const auto dir = [view] { return view ? view->layoutDirection() : Qt::RightToLeft; };
    table->rowDelegate()->setCellPainter(
        1, [rows, dir](QPainter& p, const QRectF& r, const QModelIndex& i) {
            if (const auto* row = rows ? rows->doneAt(i.row()) : nullptr)
                paintTwoLines(p, r, row->name, dir());
        });
    table->rowDelegate()->setCellPainter(2, [rows, dir](QPainter& p, const QRectF& r,
                                                        const QModelIndex& i) {
        const auto* row = rows ? rows->doneAt(i.row()) : nullptr;
        if (!row)
            return;
        // With no notes the pill has the cell to itself and is centred in it.
        if (row->notes.isEmpty()) {
            import_cells::paintPill(p, r, row->pill, dir());
            return;
        }
        const QFont font = AppText::sans(12).font();
        const QFontMetricsF metrics(font);
        const qreal noteHeight = metrics.lineSpacing();
        const qreal pillHeight = dp(24);
        // Pill, gap and note line are centred as one block. Where dp(24) is 24, dp(4) is 4 and a
        // text line is 16 high, the block is 44 and starts 22 above the middle.
        const qreal top = r.center().y() - (pillHeight + dp(4) + noteHeight) / 2.0;
        // The rectangle is only as high as the pill's share of the block, because paintPill()
        // centres vertically in whatever it is given.
        import_cells::paintPill(p, QRectF(r.left(), top, r.width(), pillHeight), row->pill, dir());
        p.save();
        p.setFont(font);
        p.setPen(Roles::ink.soft);
        p.setLayoutDirection(dir());
        const QRectF line(r.left(), top + pillHeight + dp(4), r.width(), noteHeight);
        p.drawText(line,
                   Qt::AlignVCenter | Qt::AlignAbsolute |
                       (dir() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                   metrics.elidedText(row->notes, Qt::ElideRight, r.width()));
        p.restore();
    });
    table->rowDelegate()->setCellPainter(
        3, [rows](QPainter& p, const QRectF& r, const QModelIndex& i) {
            const auto* row = rows ? rows->doneAt(i.row()) : nullptr;
            // The mark appears only on rows flagged as openable; the cell stays blank on the
            // others.
            if (!row || !row->openable)
                return;
            const qreal side = dp(18);
            Ic::paint(p, QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side),
                      PosIcon::chevL, Roles::ink.soft);
        });
    table->setOnRowTap(std::move(onTap));
    return table;
}

// ---------------------------------------------------------------------------

CatalogueImportPage::CatalogueImportPage(ProviderContainer& container, std::function<void()> onBack,
                                         QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("catalogueImportPage"));
    // The dialogs get this page as their parent, and the chooser is settled here for the page's
    // lifetime.
    m_holder = new CatalogueImportViewHolder(container, dialogsOver(this), this);
    m_model = new ImportRowsModel(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scope = new PosLayoutScope;
    outer->addWidget(m_scope);
    m_body = new PageBody;
    m_scope->setChild(m_body);

    PageButtonOptions back;
    back.label = QStringLiteral("رجوع إلى الإعدادات");
    back.icon = PosIcon::chevR;
    back.kind = Tone::plain;
    back.phone = PagePhoneButton::icon;
    // The callback is optional: with none given, the button does nothing when tapped.
    back.onTap = [onBack = std::move(onBack)] {
        if (onBack)
            onBack();
    };
    auto* backButton = new PageButton(back);
    backButton->setObjectName(QStringLiteral("catalogueImportBack"));
    auto* backRow = new QWidget;
    auto* backLayout = new QHBoxLayout(backRow);
    backLayout->setContentsMargins(0, 0, 0, dpi(8));
    backLayout->addWidget(backButton);
    backLayout->addStretch(1);
    m_body->addSection(backRow);

    auto* hero = new PageHero(QStringLiteral("استيراد الكتالوج"), PosIcon::download);
    hero->setObjectName(QStringLiteral("catalogueImportHero"));
    m_body->addSection(hero);
    // The two boxes last as long as the page; showError() and build() only empty and refill their
    // layouts. The error box has no spacing, so it leaves no gap while it is empty.
    m_body->addSection(importBox(m_error));
    m_body->addSection(importBox(m_step, dpi(16)));

    // The signal reports later changes only, so the current state has to be shown once by hand.
    connect(m_holder, &StateHolderBase::changed, this, [this] { show(m_holder->state()); });
    show(m_holder->state());
}

void CatalogueImportPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitTable();
}

// Gives the table 60% of the window's height, kept between 320 and 640 in unscaled units: 800
// gives 480, 400 would give 240 and is raised to 320, 1200 would give 720 and is held at 640. The
// division by dp(1) removes the scale before the limits apply, and dpi() puts it back. It runs on
// each resize and after each build, since a new table has no height set yet.
void CatalogueImportPage::fitTable() {
    if (!m_table)
        return;
    const QWidget* top = window();
    const qreal logical = (top ? top->height() : height()) / dp(1);
    const qreal height = std::clamp(logical * 0.6, 320.0, 640.0);
    m_table->setFixedHeight(dpi(height));
}

void CatalogueImportPage::show(const CatalogueImportView& view) {
    // The outer optional tells "nothing shown yet" from "shown without an error", so the first
    // call always runs showError().
    if (!m_shownError || *m_shownError != view.error)
        showError(view.error);
    // What the step is built from; the busy state and the running count only
    // change the buttons in place, so the focus stays where it is.
    CatalogueImportView shape = view;
    // Whatever is blanked here must be handled by updateButtons() or showError() instead. A field
    // that changes while the import runs and is not blanked would rebuild the step on each change,
    // losing the focus and the table's scroll position.
    shape.busy = false;
    shape.error.reset();
    shape.pickLabel.clear();
    shape.pickEnabled = shape.templateEnabled = shape.importEnabled = shape.anotherEnabled = false;
    shape.importLabel.clear();
    if (!m_built || !(*m_built == shape)) {
        // The blanked copy is stored, so the next comparison is like with like, while build() gets
        // the full view because it needs the labels.
        m_built = shape;
        build(view);
    }
    // Needed after a build as well: the pick, template, run and other-file buttons are created
    // without a tap action and receive it here.
    updateButtons(view);
}

// The message is remembered first, so a state repeating the same error leaves the note in place.
void CatalogueImportPage::showError(const std::optional<QString>& error) {
    m_shownError = error;
    clearLayout(m_error);
    if (error) {
        auto* note = importNote(*error, PosIcon::alert, Tone::warn, "catalogueImportError");
        // The margin comes and goes with the note, so an empty box takes up no height.
        m_error->setContentsMargins(0, 0, 0, dpi(16));
        m_error->addWidget(note);
    } else {
        m_error->setContentsMargins(0, 0, 0, 0);
    }
}

void CatalogueImportPage::build(const CatalogueImportView& view) {
    // Has to be asked before the layout is cleared, because the focused control may be among those
    // removed.
    const bool hadFocus = m_step->parentWidget()->isAncestorOf(QApplication::focusWidget());
    clearLayout(m_step);
    // The pick step and the empty results create no table, and fitTable() must then find null
    // rather than the table just cleared away.
    m_table = nullptr;
    switch (view.step) {
        case ImportStep::pick:
            buildPick(view, m_step);
            break;
        case ImportStep::preview:
            buildPreview(view, m_step);
            break;
        case ImportStep::done:
            buildDone(view, m_step);
            break;
    }
    fitTable();
    // A new step takes the focus from the one that went: its first control.
    if (hadFocus || !QApplication::focusWidget()) {
        // Focus moves only when it was inside the old step or nowhere; someone on the back button
        // stays there. The first control that accepts the Tab key is chosen, which passes over
        // plain containers and those reachable by click alone.
        const auto controls = m_step->parentWidget()->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            if (w->focusPolicy() & Qt::TabFocus) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
}

void CatalogueImportPage::buildPick(const CatalogueImportView& view, QVBoxLayout* into) {
    PageCardOptions cardOptions;
    cardOptions.title = QStringLiteral("كيف يعمل الاستيراد");
    cardOptions.icon = PosIcon::download;
    auto* card = new PageCard(cardOptions);
    card->setObjectName(QStringLiteral("catalogueImportHow"));
    const QStringList steps = {
        QStringLiteral("نزّل القالب وافتحه في إكسل."),
        QStringLiteral("أدخل صفاً لكل مادة: الاسم وحده مطلوب، وباقي الأعمدة اختيارية — سعر البيع "
                       "يُحدَّد لاحقاً في رصيد افتتاحي. للمادة أكثر من باركود؟ اكتبها في الخانة "
                       "نفسها بينها مسافة. «أشرطة في العلبة» أكثر من 1 يجعل سعر البيع وسعر الشراء "
                       "للعلبة."),
        QStringLiteral("اختر الملف هنا، بصيغة xlsx أو CSV — يعرض النظام كل صف قبل حفظ أي شيء، "
                       "ويستطيع رفض ما فيه خطأ دون التوقف عن البقية.")};
    const QStringList digits = {QStringLiteral("١"), QStringLiteral("٢"), QStringLiteral("٣")};
    auto* lines = new QWidget;
    auto* linesLayout = new QVBoxLayout(lines);
    linesLayout->setContentsMargins(dpi(16), dpi(4), dpi(16), dpi(16));
    linesLayout->setSpacing(dpi(10));
    // The bound is the length of both `steps` and `digits`, so another instruction needs a digit
    // and a higher bound too.
    for (int i = 0; i < 3; ++i) {
        auto* line = new QWidget;
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(10));
        auto* number = new PagePill(
            PagePillOptions{digits[i], Roles::accent.strong, Roles::accent.soft, false});
        // Aligned to the top so the number stays beside the first line when the instruction wraps.
        row->addWidget(number, 0, Qt::AlignTop);
        auto* text = new TextBlock(steps[i], AppText::sans(14).withColor(Roles::ink.strong));
        text->setObjectName(QStringLiteral("catalogueImportStep%1").arg(i + 1));
        row->addWidget(text, 1);
        linesLayout->addWidget(line);
    }
    card->addChild(lines);
    into->addWidget(card);

    PageButtonOptions download;
    download.label = QStringLiteral("تنزيل القالب");
    download.icon = PosIcon::download;
    download.kind = Tone::plain;
    download.expand = true;
    auto* templateButton = new PageButton(download);
    templateButton->setObjectName(QStringLiteral("catalogueImportTemplate"));
    PageButtonOptions pick;
    pick.label = view.pickLabel;
    pick.icon = PosIcon::plus;
    pick.kind = Tone::accent;
    pick.expand = true;
    auto* pickButton = new PageButton(pick);
    pickButton->setObjectName(QStringLiteral("catalogueImportPick"));
    // Kept for updateButtons(), which sets their taps and keeps the pick label current without
    // rebuilding the card.
    m_template = templateButton;
    m_pick = pickButton;
    into->addWidget(importButtonPair(templateButton, pickButton));

    // The two reasons are independent, so both notes can appear at once.
    if (view.gateReason)
        into->addWidget(
            importNote(*view.gateReason, PosIcon::alert, Tone::warn, "catalogueImportGate"));
    if (view.rightReason)
        into->addWidget(
            importNote(*view.rightReason, PosIcon::alert, Tone::warn, "catalogueImportRight"));
}

void CatalogueImportPage::buildPreview(const CatalogueImportView& view, QVBoxLayout* into) {
    QList<StatCard*> cards;
    // The index serves both statIcon() and the object name, so each figure's icon and name depend
    // on its place in the list.
    for (int i = 0; i < view.stats.size(); ++i) {
        const ImportStatView& stat = view.stats[i];
        StatCardOptions options;
        options.label = stat.label;
        options.value = stat.value;
        options.icon = statIcon(i);
        options.tone = stat.tone;
        options.framed = stat.framed;
        auto* card = new StatCard(options);
        card->setObjectName(QStringLiteral("catalogueImportStat%1").arg(i));
        cards << card;
    }
    auto* grid = new StatGrid(cards);
    grid->setObjectName(QStringLiteral("catalogueImportStats"));
    into->addWidget(grid);

    // A file without rows gets an explanation instead of a table. The model is left as it was,
    // which does no harm to the display because no table is built on it here.
    if (view.rows.isEmpty()) {
        auto* card = new PageCard;
        auto* empty = new PageEmpty(PosIcon::box, QStringLiteral("لا صفوف في هذا الملف"),
                                    QStringLiteral("تأكد من تعبئة صف واحد على الأقل تحت العناوين"));
        empty->setObjectName(QStringLiteral("catalogueImportNoRows"));
        card->addChild(empty);
        into->addWidget(card);
    } else {
        // Filled before the table is made, because after an earlier import the model may still be
        // in the outcome mode with its four columns.
        m_model->setPreview(view.rows);
        auto* table = makeImportPreviewTable(m_model);
        table->setObjectName(QStringLiteral("catalogueImportRows"));
        m_table = table;
        into->addWidget(table);
    }
    if (view.gateReason)
        into->addWidget(
            importNote(*view.gateReason, PosIcon::alert, Tone::warn, "catalogueImportGate"));
    if (view.rightReason)
        into->addWidget(
            importNote(*view.rightReason, PosIcon::alert, Tone::warn, "catalogueImportRight"));
    if (view.packNote)
        into->addWidget(
            importNote(*view.packNote, PosIcon::alert, Tone::accent, "catalogueImportPackNote"));

    PageButtonOptions another;
    another.label = QStringLiteral("اختيار ملف آخر");
    another.kind = Tone::plain;
    another.expand = true;
    auto* anotherButton = new PageButton(another);
    anotherButton->setObjectName(QStringLiteral("catalogueImportAnother"));
    PageButtonOptions run;
    run.label = view.importLabel;
    run.icon = PosIcon::check;
    run.kind = Tone::accent;
    run.expand = true;
    auto* runButton = new PageButton(run);
    runButton->setObjectName(QStringLiteral("catalogueImportRun"));
    // As in the pick step, the taps are attached by updateButtons(); the import label also changes
    // there while the step stays as built.
    m_another = anotherButton;
    m_run = runButton;
    into->addWidget(importButtonPair(anotherButton, runButton));
}

void CatalogueImportPage::buildDone(const CatalogueImportView& view, QVBoxLayout* into) {
    auto* card = new PageCard;
    PageButtonOptions again;
    again.label = QStringLiteral("استيراد ملف آخر");
    again.icon = PosIcon::download;
    again.kind = Tone::accent;
    // Set directly, because updateButtons() does not handle this button: starting over is offered
    // for as long as the outcomes are shown.
    again.onTap = [this] { m_holder->reset(); };
    auto* empty = new PageEmpty(PosIcon::check, view.doneTitle, view.doneText, again);
    empty->setObjectName(QStringLiteral("catalogueImportDone"));
    // PageEmpty makes the button itself from the options, so it can be named only by looking it up
    // afterwards.
    for (PageButton* b : empty->findChildren<PageButton*>())
        b->setObjectName(QStringLiteral("catalogueImportAgain"));
    card->addChild(empty);
    into->addWidget(card);

    // The enum travels through the select as an int and is cast back in the callback, so each key
    // must be a real ImportSort value.
    const PageSelectItems sorts = {
        {static_cast<int>(ImportSort::problems), QStringLiteral("المشاكل أولاً")},
        {static_cast<int>(ImportSort::row), QStringLiteral("رقم الصف")},
        {static_cast<int>(ImportSort::name), QStringLiteral("الاسم")}};
    auto* sort = new PageSelect(
        static_cast<int>(view.sort), sorts,
        [this](const QVariant& v) { m_holder->setSort(static_cast<ImportSort>(v.toInt())); },
        QStringLiteral("ترتيب"));
    sort->setObjectName(QStringLiteral("catalogueImportSort"));
    // The keys are the flag itself: false lists all rows, true only the problems. The labels come
    // from the view, so a change in them rebuilds the step.
    const PageSelectItems shows = {{false, view.allLabel}, {true, view.problemsLabel}};
    auto* filter = new PageSelect(
        view.problemsOnly, shows,
        [this](const QVariant& v) { m_holder->setProblemsOnly(v.toBool()); },
        QStringLiteral("عرض"));
    filter->setObjectName(QStringLiteral("catalogueImportShow"));
    auto* bar = new FilterBar({sort, filter});
    bar->setObjectName(QStringLiteral("catalogueImportFilters"));
    // Added ahead of the list, whether or not it is empty, so someone who has filtered everything
    // away can still switch back.
    into->addWidget(bar);

    if (view.doneRows.isEmpty()) {
        auto* emptyCard = new PageCard;
        auto* none = new PageEmpty(PosIcon::check, QStringLiteral("لا مشاكل باقية"),
                                   QStringLiteral("كل صف حُفظ أو صُحّح"));
        none->setObjectName(QStringLiteral("catalogueImportNoProblems"));
        emptyCard->addChild(none);
        into->addWidget(emptyCard);
    } else {
        m_model->setDone(view.doneRows);
        // The index is a position in view.doneRows as sorted and filtered for display, not the row
        // number in the file.
        auto* table = makeImportDoneTable(m_model, [this](int row) { openRow(row); });
        table->setObjectName(QStringLiteral("catalogueImportOutcomes"));
        m_table = table;
        into->addWidget(table);
    }
    into->addWidget(importNote(
        QStringLiteral("اضغط على مادة لفتحها وتصحيحها. الصف المرفوض لم يُحفظ: صحّحه في الملف "
                       "واستورده من جديد، أو أضف المادة من «إضافة مادة»."),
        PosIcon::alert, Tone::accent, "catalogueImportClosing"));
}

// A disabled action is expressed by handing over an empty function, which also removes the tap set
// earlier. Each pointer is tested because a step builds only its own pair: pick and template
// first, other file and run in the preview, none of the four in the outcomes.
void CatalogueImportPage::updateButtons(const CatalogueImportView& view) {
    if (m_pick) {
        m_pick->setLabel(view.pickLabel);
        // The work is started without waiting for it; its progress and result reach the page as
        // new states through show().
        m_pick->setOnTap(view.pickEnabled
                             ? std::function<void()>([this] { runUnawaited(m_holder->pickFile()); })
                             : std::function<void()>());
    }
    if (m_template) {
        m_template->setOnTap(view.templateEnabled ? std::function<void()>([this] {
            runUnawaited(m_holder->downloadTemplate());
        })
                                                  : std::function<void()>());
    }
    if (m_run) {
        m_run->setLabel(view.importLabel);
        m_run->setOnTap(view.importEnabled
                            ? std::function<void()>([this] { runUnawaited(m_holder->commit()); })
                            : std::function<void()>());
    }
    if (m_another) {
        m_another->setOnTap(view.anotherEnabled
                                ? std::function<void()>([this] { m_holder->reset(); })
                                : std::function<void()>());
    }
}

// The holder supplies the item and a completion callback, and the product form is opened over this
// page with both.
void CatalogueImportPage::openRow(int index) {
    // The item may arrive after the page has been closed, so the callback holds a guarded pointer
    // and opens no form once the page is gone.
    QPointer<CatalogueImportPage> self(this);
    ProviderContainer* container = &m_container;
    m_holder->open(index, [self, container](CatalogueItem item, std::function<void(bool)> done) {
        if (!self)
            return;
        product_form_seam::open(self, *container, std::move(item),
                                [done = std::move(done)](std::optional<ProductFormResult> result) {
                                    // The holder learns only whether the form ended with a result:
                                    // true if it did, false if it closed without one. The result's
                                    // content is not passed on.
                                    done(result.has_value());
                                });
    });
}

}  // namespace velora
