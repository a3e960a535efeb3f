/*
 * Runs the materials page: stat cards, search, sorting and filters above a list of catalogue
 * items, in a wide and a phone arrangement. What the person has chosen lives in m_query; controls
 * write to it, then the chrome is built anew from it and the matching rows go to the model. Typing
 * in the search field is the exception and refreshes only the rows, so the field being typed in
 * survives. Catalogue changes, movement, permission and barcode scans come in as signals from
 * MaterialsSources. Because rebuilding deletes the controls, anything worth keeping must be held
 * by the page, not by a widget.
 */
#include "features/catalogue/presentation/materials_page.h"
#include "kit/layout/paint_direction.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/providers/async_first_load.h"
#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/clock.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "features/catalogue/presentation/materials_delegate.h"
#include "features/catalogue/presentation/materials_model.h"
#include "features/catalogue/presentation/materials_sliver.h"
#include "features/catalogue/presentation/product_sheet.h"
#include "features/navigation/presentation/product_form_seam.h"
#include "kit/catalogue/catalogue_look.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/product_name.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/icon/ic.h"
#include "kit/nav/anchored_menu.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_head.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

// Milliseconds, so the banner stays for three seconds.
constexpr std::int64_t kBannerMs = 3000;

// The search text's direction is that of its first strong character; an
// empty field follows the page. Absolute alignment, since an empty line edit
// on its own takes the input method's direction for its caret and hint.
void followDirection(QLineEdit* edit, const QString& text) {
    // An empty text takes the direction of the parent, not of the edit itself: the edit still
    // carries what an earlier call set, so after clearing Latin text it would stay left to right.
    const QWidget* page = edit->parentWidget();
    const Qt::LayoutDirection d = PageSearchField::directionFor(
        text, page ? page->layoutDirection() : edit->layoutDirection());
    edit->setLayoutDirection(d);
    edit->setAlignment(Qt::AlignVCenter | Qt::AlignAbsolute |
                       (d == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
}

StatCard* materialsPageStatCard(QString label, QString value, PosIcon icon, Tone tone = Tone::plain,
                                QString unit = {}, std::optional<QColor> color = std::nullopt) {
    StatCardOptions options;
    options.label = std::move(label);
    options.value = std::move(value);
    options.icon = icon;
    options.tone = tone;
    options.unit = std::move(unit);
    options.color = std::move(color);
    return new StatCard(std::move(options));
}

// A status chip of the wide filter bar: the level's word, its accent filling
// the chip while selected.
class StatusChip : public HoverButton {
public:
    // The selected state is fixed for the chip's lifetime. A change of filter makes new chips
    // instead of updating these.
    StatusChip(QString label, QColor accent, bool selected, std::function<void()> onTap,
               QWidget* parent)
        : HoverButton(std::move(onTap), parent),
          m_label(std::move(label)),
          m_accent(std::move(accent)),
          m_selected(selected) {
        setFocusRadius(17);
    }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override {
        const auto s =
            ShapedText::shape(m_label, AppText::sans(13).withWeight(700), {.singleLine = true});
        // The extra 34 is 22 before the text and 12 after it. The dot starts at 12 and is 7 wide,
        // so it ends at 19 and the text area begins at 22, as in paintButton. A label 40 wide
        // gives a chip of 74.
        return {static_cast<int>(s.width() + dp(34)), dpi(36)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side keeps the outline within the widget instead of cut at its
        // edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor fill = m_selected ? m_accent : T::mix(T::white, T::page, look.hover);
        p.setPen(QPen(m_selected ? m_accent : T::mix(T::line, m_accent, look.hover), dp(1)));
        p.setBrush(fill);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QColor ink = m_selected ? T::white : T::ink2;
        const qreal d = dp(7);
        const PaintDirection dir(this);
        // The dot is measured from the start edge of the widget's direction, so it stands on the
        // right in a right-to-left page and the text follows on its left.
        const QRectF dot = dir.from(r, dp(12)).take(d, d);
        p.setPen(Qt::NoPen);
        p.setBrush(m_selected ? T::white : m_accent);
        p.drawEllipse(dot);
        const auto s = ShapedText::shape(m_label, AppText::sans(13).withWeight(700).withColor(ink),
                                         {.singleLine = true});
        s.draw(p, dir.afterStart(r, dp(22)), Qt::AlignCenter);
    }

private:
    QString m_label;
    QColor m_accent;
    bool m_selected;
};

// The round filter buttons of the phone toolbar: outlined while inactive;
// brand-filled with a white icon and an orange dot while active. A tap opens
// the anchored menu at the lower left corner.
class RoundFilter : public HoverButton {
public:
    RoundFilter(QString label, PosIcon icon, std::optional<DosageForm> activeGlyph, bool active,
                QVariant current, QList<PageMenuEntry> options,
                std::function<void(const QVariant&)> onChange, QWidget* parent)
        : HoverButton(parent),
          m_icon(icon),
          m_glyph(activeGlyph),
          m_active(active),
          m_current(std::move(current)),
          m_options(std::move(options)),
          m_onChange(std::move(onChange)) {
        setTip(label);
        setToolTip(label);
        setFocusRadius(22);
        // Set in the body because the handler needs this object, unlike StatusChip, which is
        // handed its action.
        setOnTap([this] { open(); });
        setFixedSize(dpSize(44, 44));
    }
    bool isActiveFilter() const { return m_active; }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(m_active ? Qt::NoPen : QPen(T::mix(T::line, T::brand, look.hover), dp(1)));
        p.setBrush(m_active ? Roles::accentFill.base : T::white);
        p.drawEllipse(r);
        const qreal s = dp(18);
        const QRectF icon(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
        // With a form chosen, the button shows that form's glyph in place of its own icon, drawn 2
        // larger on each side. Buttons made without a glyph keep their icon and only turn it
        // white.
        if (m_active && m_glyph)
            FormGlyph::paint(p, icon.adjusted(-2, -2, 2, 2), *m_glyph, T::white);
        else
            Ic::paint(p, icon, m_icon, m_active ? T::white : T::ink);
        if (m_active) {
            const qreal d = dp(10);
            p.setPen(Qt::NoPen);
            // The dot sits in the top right corner in both page directions, as it is placed from
            // the rect's right edge.
            p.setBrush(T::orange);
            p.drawEllipse(QRectF(r.right() - d, r.top(), d, d));
        }
    }

private:
    void open() {
        // The menu may answer after this button is gone, since any rebuild of the chrome deletes
        // the phone toolbar. The guarded pointer turns such a late answer into nothing.
        QPointer<RoundFilter> self(this);
        showPageSelectMenu(this, m_current, mapToGlobal(rect().bottomLeft()), m_options,
                           [self](std::optional<QVariant> picked) {
                               // Closing the menu without a choice gives no value, and choosing
                               // the current entry changes nothing; both stop here and spare a
                               // rebuild.
                               if (!self || !picked || *picked == self->m_current)
                                   return;
                               // The handler is copied out first because it leads to
                               // rebuildChrome, which deletes this button. Called through the
                               // member, the function would be destroyed while still running.
                               auto onChange = self->m_onChange;
                               onChange(*picked);
                           });
    }
    PosIcon m_icon;
    std::optional<DosageForm> m_glyph;
    bool m_active;
    QVariant m_current;
    QList<PageMenuEntry> m_options;
    std::function<void(const QVariant&)> m_onChange;
};

// The phone's search pill: 44 high, fully rounded, brand outline while
// focused; the hint shows over the empty input, which follows the page's
// direction until text is typed and then reads left to right.
class PillSearch : public QWidget {
public:
    PillSearch(const QString& hint, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("materialsPillSearch"));
        setFixedHeight(dpi(44));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(dpi(14), 0, dpi(14), 0);
        row->setSpacing(dpi(8));
        row->addWidget(new Ic(PosIcon::search, 18, T::muted, this));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("materialsSearch"));
        m_edit->setFrame(false);
        m_edit->setPlaceholderText(hint);
        m_edit->setStyleSheet(
            QStringLiteral("QLineEdit { background: transparent; border: none; }"));
        row->addWidget(m_edit, 1);
        connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            // Digits typed in other scripts are turned into western ones, so "٥٠٠" becomes "500".
            // Setting the text fires this handler again with the converted text, and that inner
            // call sets direction and repaints, which is why the outer one returns early.
            const QString western = westernDigits(text);
            if (western != text) {
                // setText moves the caret to the end, so its place is kept and put back; otherwise
                // a digit typed in the middle of the text would throw the caret to the end.
                const int caret = m_edit->cursorPosition();
                m_edit->setText(western);
                m_edit->setCursorPosition(caret);
                return;
            }
            followDirection(m_edit, text);
            update();
        });
        // textChanged doesn't fire for the initial empty text, so the starting direction is set by
        // hand.
        followDirection(m_edit, {});
        // The outline is painted by this widget while the focus belongs to the edit inside it, so
        // focus changes there must be watched to repaint here.
        m_edit->installEventFilter(this);
    }
    QLineEdit* edit() const { return m_edit; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_edit &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(m_edit->hasFocus() ? T::brand : T::line, dp(1)));
        p.setBrush(T::white);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    }

private:
    QLineEdit* m_edit;
};

// The product name is a widget of its own between the two halves of the sentence, so it can be
// laid out apart from the Arabic around it. The quotation marks belong to the halves.
QWidget* savedBanner(const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("materialsBanner"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    // The rule names this box by its object name, so the border and ground don't spread to the
    // widgets inside it. Renaming the object without the rule would lose the look.
    box->setStyleSheet(QStringLiteral("#materialsBanner { background: %1; border: 1px solid %2; "
                                      "border-radius: 12px; }")
                           .arg(cssColour(T::greenSoft), cssColour(Roles::successLine)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(dpi(14), dpi(10), dpi(14), dpi(10));
    row->setSpacing(dpi(8));
    auto* tick = new QWidget(box);
    tick->setFixedSize(dpSize(24, 24));
    tick->setAttribute(Qt::WA_StyledBackground, true);
    tick->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 12px;").arg(cssColour(T::green)));
    auto* mark = new Ic(PosIcon::check, 14, T::white, tick);
    // A mark of 14 in a circle of 24 leaves 5 on each side.
    mark->move(dpi(5), dpi(5));
    row->addWidget(tick);
    const TextStyle ink = AppText::sans(13.5).withWeight(700).withColor(T::greenDark);
    row->addWidget(new TextBlock(QStringLiteral("تمت إضافة «"), ink, box));
    row->addWidget(new ProductName(name, ink, 1, TextBlock::Align::start, box));
    row->addWidget(new TextBlock(QStringLiteral("» إلى المواد"), ink, box));
    row->addStretch(1);
    return box;
}

}  // namespace

MaterialsPage::MaterialsPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_sources(new MaterialsSources(container, this)) {
    setObjectName(QStringLiteral("materialsPage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, T::page);
    setPalette(pal);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_model = new MaterialsModel(this);
    PageTableLook look;
    look.columns = MaterialsDelegate::columns();
    look.clickable = true;
    PageTableOptions options;
    options.hideHeadOnPhone = true;
    options.stackOnPhone = false;
    m_table = new PageTable(look, m_model, options);
    m_table->setObjectName(QStringLiteral("materialsTable"));
    m_delegate = new MaterialsDelegate(m_table);
    m_table->view()->setItemDelegate(m_delegate);
    m_table->setOnRowTap([this](int row) { openRow(row); });
    m_stack = new QStackedWidget(this);
    m_loading = new LoadingPane(48, m_stack);
    m_loading->setObjectName(QStringLiteral("materialsLoading"));
    // This holder gets a vertical layout at once, because refreshRows empties and refills that
    // layout and casts it to QVBoxLayout.
    m_emptyHolder = new QWidget(m_stack);
    new QVBoxLayout(m_emptyHolder);
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_emptyHolder);
    m_sliver = new MaterialsSliver(m_stack, m_table, this);
    m_sliver->setGap(dpi(14));
    m_column->addWidget(m_sliver, 1);

    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) { follow(layout); });
    // Taken directly from the watch, so that the first build of the chrome already has the right
    // arrangement.
    m_phone = m_watch->layout().isPhone();

    // Read before the signal is connected, so the handler has a real value to compare with and
    // rebuilds only when the permission changes.
    m_canManage = m_sources->mayManage();
    connect(m_sources, &MaterialsSources::catalogueChanged, this, [this] { refreshCatalogue(); });
    // Movement arrives apart from the catalogue and touches neither rows nor chrome, so it goes
    // straight to the model.
    connect(m_sources, &MaterialsSources::recentChanged, this,
            [this] { m_model->setRecent(m_sources->recent()); });
    connect(m_sources, &MaterialsSources::mayManageChanged, this, [this](bool can) {
        if (can != m_canManage) {
            m_canManage = can;
            rebuildChrome();
        }
    });
    connect(m_sources, &MaterialsSources::scanned, this,
            [this](const InventoryScanEvent& event) { onScan(event); });
    // The order matters. With no chrome yet, refreshCatalogue only stores totals and forms and
    // fills the rows; rebuildChrome then builds the cards and filters once, from values that are
    // ready.
    m_model->setRecent(m_sources->recent());
    refreshCatalogue();
    rebuildChrome();
}

MaterialsPage::~MaterialsPage() = default;

void MaterialsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The add button floats over the page outside the layout, so it is put back in the lower left
    // corner by hand at each resize. It exists only on a phone.
    if (m_fab) {
        const QSize s = m_fab->sizeHint();
        m_fab->setGeometry(dpi(16), height() - s.height() - dpi(16), s.width(), s.height());
        m_fab->raise();
    }
}

// The ids in the order they stand in the list, after search, filters and sorting.
QStringList MaterialsPage::visibleIds() const {
    QStringList out;
    for (int i = 0; i < m_model->rowCount(); ++i)
        out.append(m_model->itemAt(i).id);
    return out;
}

void MaterialsPage::follow(const PosLayout& layout) {
    const bool phone = layout.isPhone();
    // Only a switch between phone and wide calls for new chrome; other changes of size are left to
    // the layouts. Until the chrome exists, the call goes through regardless.
    if (phone == m_phone && m_chromeBuilt)
        return;
    m_phone = phone;
    rebuildChrome();
}

void MaterialsPage::refreshCatalogue() {
    m_items = m_sources->catalogue();
    // The totals cover the whole catalogue, not the filtered rows, so the cards don't move while
    // someone searches.
    m_totals = totalsOf(m_items);
    const auto forms = offeredForms(m_items, dosage_form::catalogue());
    if (m_chromeBuilt) {
        refreshStats();
        // The form filter lists the forms found in the catalogue, so a changed set needs new
        // controls. When the set is the same, swapping the cards is enough and the search field
        // keeps its focus and caret.
        if (forms != m_forms) {
            m_forms = forms;
            rebuildChrome();
        }
    } else {
        m_forms = forms;
    }
    refreshRows();
}

// Picks one of three panes: loading, table or the empty message. It has to run after each change
// to m_query or m_items, as the model holds its own list and row numbers and doesn't follow them.
void MaterialsPage::refreshRows() {
    if (m_sources->firstLoading()) {
        // Old rows are dropped while loading, so visibleIds and row taps find nothing behind the
        // loading pane.
        m_model->setContent(CatalogueList{}, {});
        m_stack->setCurrentWidget(m_loading);
        return;
    }
    m_model->setContent(m_items, visibleRows(m_items, m_query));
    if (m_model->rowCount() > 0) {
        m_stack->setCurrentWidget(m_table);
        return;
    }
    auto* layout = m_emptyHolder->layout();
    // takeAt hands over the layout item but not its widget, so both are deleted. The stretch has
    // no widget; deleting the null pointer it gives does nothing.
    while (auto* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A filter that is present but empty means a scan that matched no product, while an absent one
    // means no scan. Only the first gets the hint about an unregistered barcode.
    const bool unknownCode = m_query.scanFilter && m_query.scanFilter->isEmpty();
    auto* empty = new PageEmpty(
        PosIcon::search, QStringLiteral("لا توجد نتائج"),
        unknownCode ? QStringLiteral("الباركود غير مسجّل على أي مادة — أضِفه من «إضافة مادة» أو "
                                     "من تعديل المادة")
                    : QStringLiteral("جرّب تعديل البحث أو إزالة الفلاتر"),
        std::nullopt, m_emptyHolder);
    empty->setObjectName(QStringLiteral("materialsEmpty"));
    layout->addWidget(empty);
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
    m_stack->setCurrentWidget(m_emptyHolder);
    m_sliver->relayout();
}

// Replaces the four stat cards with new ones from m_totals. The chrome's layout must be the
// vertical one made in rebuildChrome, because it is cast to that type.
void MaterialsPage::refreshStats() {
    if (!m_chrome)
        return;
    auto* column = static_cast<QVBoxLayout*>(m_chrome->layout());
    // The place is read before the old grid is deleted, since it can't be found afterwards. If the
    // cards stood second, the new ones go in second. With no old grid the result is -1 and the
    // cards go to the end, which is what a rebuild wants.
    const int at = m_stats ? column->indexOf(m_stats) : -1;
    delete m_stats;
    auto* count = materialsPageStatCard(QStringLiteral("عدد المواد"), Iqd::format(m_totals.count),
                                        PosIcon::box);
    auto* units = materialsPageStatCard(QStringLiteral("إجمالي الوحدات"),
                                        Iqd::format(m_totals.units), PosIcon::grid, Tone::accent);
    auto* value = materialsPageStatCard(QStringLiteral("قيمة المخزون"), Iqd::format(m_totals.value),
                                        PosIcon::wallet, Tone::plain, QStringLiteral("د.ع"));
    // A single low item is enough for the warning tone; at zero the card stays plain.
    auto* low = materialsPageStatCard(QStringLiteral("مخزون منخفض"), Iqd::format(m_totals.low),
                                      PosIcon::warn, m_totals.low >= 1 ? Tone::warn : Tone::plain);
    count->setObjectName(QStringLiteral("materialsCount"));
    units->setObjectName(QStringLiteral("materialsUnits"));
    value->setObjectName(QStringLiteral("materialsValue"));
    low->setObjectName(QStringLiteral("materialsLow"));
    m_stats = new StatGrid({count, units, value, low}, m_chrome);
    m_stats->setObjectName(QStringLiteral("materialsTotals"));
    column->insertWidget(at >= 0 ? at : column->count(), m_stats);
}

// Deletes and remakes everything around the list from m_query, m_saved, m_canManage, m_forms and
// m_phone. The search text, its focus and the scroll offset are taken first, since the widgets
// that show them are about to change. It doesn't refresh the rows; callers that changed the query
// do that next.
void MaterialsPage::rebuildChrome() {
    const QString text = m_query.search;
    const bool hadFocus = m_searchEdit && m_searchEdit->hasFocus();
    const int offset = m_sliver->offset();
    // This takes the hero, banner, cards and wide toolbars with it as children. The phone toolbar
    // belongs to the page instead and is deleted separately.
    delete m_chrome;
    delete m_pinned;
    m_pinned = nullptr;
    // The cards died with the chrome, so the pointer is cleared; otherwise refreshStats would look
    // up and delete a widget that no longer exists.
    m_stats = nullptr;
    m_searchEdit.clear();
    m_chrome = new QWidget(m_sliver);
    m_chrome->setObjectName(QStringLiteral("materialsChrome"));
    auto* column = new QVBoxLayout(m_chrome);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(14));
    // On a phone the room at the bottom keeps the last row clear of the
    // floating add button.
    m_sliver->setPadding(m_phone ? QMargins(dpi(12), dpi(12), dpi(12), dpi(96))
                                 : QMargins(dpi(24), dpi(20), dpi(24), dpi(20)));
    // The phone toolbar goes into the page's own column above the scrolling part and so stays in
    // place. On wide layouts hero and toolbars are part of the chrome that leads the scrolling
    // list.
    if (m_phone) {
        m_pinned = buildPhoneToolbar();
        m_column->insertWidget(0, m_pinned);
    } else {
        auto* hero =
            new PageHero(QStringLiteral("المواد"), PosIcon::box,
                         {PageButtonOptions{
                             .label = QStringLiteral("إضافة مادة"),
                             .icon = PosIcon::plus,
                             .onTap = m_canManage ? std::function<void()>([this] { addProduct(); })
                                                  : std::function<void()>()}},
                         m_chrome);
        hero->setObjectName(QStringLiteral("materialsHero"));
        if (!hero->buttons().isEmpty())
            hero->buttons().first()->setObjectName(QStringLiteral("materialsAdd"));
        column->addWidget(hero);
    }
    // The banner is added before refreshStats appends the cards, and the wide toolbars come after.
    // The order of these calls is the order on the screen.
    if (m_saved)
        column->addWidget(buildBanner());
    m_chromeBuilt = true;
    refreshStats();
    if (!m_phone) {
        column->addWidget(buildWideToolbar());
        column->addWidget(buildWideFilters());
    }
    m_sliver->setLead(m_chrome);
    // The offset goes back only after the new lead is in place, so it applies to the finished
    // content and the list doesn't jump when a filter changes.
    m_sliver->setOffset(offset);
    if (m_searchEdit) {
        // The text is put back with signals blocked and before the page's handler is connected, so
        // a rebuild isn't taken for typing. Blocking also silences the field's own handlers, hence
        // the direction is set by hand on the next line but one.
        const QSignalBlocker block(m_searchEdit);
        m_searchEdit->setText(text);
        followDirection(m_searchEdit, text);
        connect(m_searchEdit, &QLineEdit::textChanged, this,
                [this](const QString& t) { onSearchText(t); });
        // Focus returns only if the old field had it, so choosing a filter doesn't pull focus into
        // the search.
        if (hadFocus)
            m_searchEdit->setFocus();
    }
    delete m_fab;
    m_fab = nullptr;
    if (m_phone) {
        m_fab = new PageFab(
            QStringLiteral("إضافة مادة"),
            m_canManage ? std::function<void()>([this] { addProduct(); }) : std::function<void()>(),
            this);
        m_fab->setObjectName(QStringLiteral("materialsFab"));
        // A new button gets no resize event of the page, so it is placed here with the same sums
        // as in resizeEvent. The two must stay alike. It is shown explicitly because a child added
        // to a visible parent starts hidden.
        const QSize s = m_fab->sizeHint();
        m_fab->setGeometry(dpi(16), height() - s.height() - dpi(16), s.width(), s.height());
        m_fab->show();
        m_fab->raise();
    }
    // The delegate must know the mode before the view lays out again, because row height follows
    // from it: 74 on wide layouts, 150 on a phone.
    m_delegate->setPhone(m_phone);
    m_table->view()->setUniformItemSizes(false);
    m_table->view()->setUniformItemSizes(true);
    m_table->view()->doItemsLayout();
}

QWidget* MaterialsPage::buildBanner() {
    // m_saved must hold a name; rebuildChrome checks that before calling.
    return savedBanner(*m_saved, m_chrome);
}

QWidget* MaterialsPage::buildWideToolbar() {
    auto* box = new QWidget(m_chrome);
    box->setObjectName(QStringLiteral("materialsToolbar"));
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#materialsToolbar { background: %1; border: 1px solid %2; "
                                      "border-radius: 14px; }")
                           .arg(cssColour(Roles::surface.base), cssColour(Roles::surface.strong)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
    row->setSpacing(dpi(12));
    auto* search = new PageSearchField(nullptr, 10000, nullptr, box);
    search->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    search->edit()->setObjectName(QStringLiteral("materialsSearch"));
    // Each toolbar leaves its edit here, and rebuildChrome then restores the text and connects the
    // handler. The toolbar that builds the field doesn't have to know the query text.
    m_searchEdit = search->edit();
    row->addWidget(search, 1);
    PageSelectItems items;
    for (MaterialSort s : material_sort::values())
        items.append({QVariant::fromValue(static_cast<int>(s)), material_sort::wideLabel(s)});
    auto* sort = new PageSelect(
        QVariant::fromValue(static_cast<int>(m_query.sort)), items,
        [this](const QVariant& v) { setSort(static_cast<MaterialSort>(v.toInt())); },
        QStringLiteral("ترتيب"), true, box);
    sort->setObjectName(QStringLiteral("materialsSort"));
    row->addWidget(sort);
    return box;
}

QWidget* MaterialsPage::buildWideFilters() {
    QList<QWidget*> controls;
    for (StockLevel level : {StockLevel::high, StockLevel::low}) {
        // With no status chosen the comparison is false for each level, so no chip is filled.
        const bool selected = m_query.status == level;
        auto* chip = new StatusChip(
            stock_level::label(level), catalogue_look::levelLook(level).accent, selected,
            [this, level, selected] {
                // A chip works as a switch: tapping the selected one clears the filter, tapping
                // the other moves it there. With low selected, a tap on low passes no value and a
                // tap on high passes high. The captured flag can't go stale, because each filter
                // change builds new chips.
                setStatusFilter(selected ? std::nullopt : std::optional<StockLevel>(level));
            },
            nullptr);
        chip->setObjectName(QStringLiteral("materialsStatusChip-") + stock_level::toString(level));
        controls.append(chip);
    }
    // When the catalogue offers no forms, the divider and the form select are both left out, so no
    // divider stands alone.
    if (!m_forms.isEmpty()) {
        auto* divider = new QWidget;
        divider->setFixedSize(dpi(1), dpi(26));
        divider->setAttribute(Qt::WA_StyledBackground, true);
        divider->setStyleSheet(
            QStringLiteral("background: %1;").arg(cssColour(Roles::surface.strong)));
        controls.append(divider);
        QList<PageFilterItem> items;
        for (DosageForm form : m_forms)
            items.append({QVariant::fromValue(static_cast<int>(form)),
                          dosage_form::catalogue().entryOf(form).label()});
        // No value here stands for all forms, as does the empty choice that the handler turns back
        // into no filter.
        std::optional<QVariant> current;
        if (m_query.form)
            current = QVariant::fromValue(static_cast<int>(*m_query.form));
        auto* select = new PageFilterSelect(
            PosIcon::box, QStringLiteral("كل الأشكال"), current, items,
            [this](const std::optional<QVariant>& v) {
                setFormFilter(v ? std::optional<DosageForm>(static_cast<DosageForm>(v->toInt()))
                                : std::nullopt);
            });
        select->setObjectName(QStringLiteral("materialsFormFilter"));
        controls.append(select);
    }
    auto* bar = new FilterBar(controls, false, m_chrome);
    bar->setObjectName(QStringLiteral("materialsFilters"));
    return bar;
}

QWidget* MaterialsPage::buildPhoneToolbar() {
    // Pinned above the scrolling list, on the page's background.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("materialsPhoneToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#materialsPhoneToolbar { background: %1; border-bottom: "
                                      "1px solid %2; }")
                           .arg(T::page.name(), T::line.name()));
    // The search pill of 44, margins of 12 above and below, and the 1 pixel bottom border make 69.
    bar->setFixedHeight(dpi(69));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(dpi(12), dpi(12), dpi(12), dpi(12));
    row->setSpacing(dpi(8));
    auto* search = new PillSearch(QStringLiteral("ابحث في المواد…"), bar);
    m_searchEdit = search->edit();
    row->addWidget(search, 1);

    QList<PageMenuEntry> sorts;
    for (MaterialSort s : material_sort::values())
        sorts.append({QVariant::fromValue(static_cast<int>(s)), material_sort::phoneLabel(s)});
    auto* sort = new RoundFilter(
        QStringLiteral("الترتيب"), PosIcon::sort, std::nullopt, m_query.sort != MaterialSort::name,
        QVariant::fromValue(static_cast<int>(m_query.sort)), sorts,
        [this](const QVariant& v) { setSort(static_cast<MaterialSort>(v.toInt())); }, bar);
    sort->setObjectName(QStringLiteral("materialsSortButton"));
    row->addWidget(sort);

    // The first entry carries an invalid QVariant, which stands for no filter. The handler tells
    // it from a real level by isValid, not by the number, because toInt on an invalid value gives
    // 0 and could pass for the first enum value.
    QList<PageMenuEntry> statuses{{QVariant(), QStringLiteral("الحالة: الكل")}};
    for (StockLevel level : {StockLevel::high, StockLevel::low})
        statuses.append({QVariant::fromValue(static_cast<int>(level)),
                         QStringLiteral("الحالة: ") + stock_level::label(level)});
    auto* status = new RoundFilter(
        QStringLiteral("الحالة"), PosIcon::box, std::nullopt, m_query.status.has_value(),
        m_query.status ? QVariant::fromValue(static_cast<int>(*m_query.status)) : QVariant(),
        statuses,
        [this](const QVariant& v) {
            setStatusFilter(v.isValid() ? std::optional(static_cast<StockLevel>(v.toInt()))
                                        : std::nullopt);
        },
        bar);
    status->setObjectName(QStringLiteral("materialsStatusButton"));
    row->addWidget(status);

    QList<PageMenuEntry> forms{{QVariant(), QStringLiteral("الشكل: الكل")}};
    for (DosageForm form : m_forms)
        forms.append({QVariant::fromValue(static_cast<int>(form)),
                      QStringLiteral("الشكل: ") + dosage_form::catalogue().entryOf(form).label()});
    auto* form = new RoundFilter(
        QStringLiteral("الشكل"), PosIcon::tag, m_query.form, m_query.form.has_value(),
        m_query.form ? QVariant::fromValue(static_cast<int>(*m_query.form)) : QVariant(), forms,
        [this](const QVariant& v) {
            setFormFilter(v.isValid() ? std::optional(static_cast<DosageForm>(v.toInt()))
                                      : std::nullopt);
        },
        bar);
    form->setObjectName(QStringLiteral("materialsFormButton"));
    row->addWidget(form);
    return bar;
}

void MaterialsPage::setSort(MaterialSort sort) {
    if (sort == m_query.sort)
        return;
    m_query.sort = sort;
    // The controls take their selected state when they are built, so the chrome is rebuilt after
    // the query changes and before the rows are refreshed.
    rebuildChrome();
    refreshRows();
}

void MaterialsPage::setStatusFilter(std::optional<StockLevel> level) {
    // An empty value removes the filter. Search text and any scan filter stay in force and go on
    // narrowing the rows together with this one.
    m_query.status = level;
    rebuildChrome();
    refreshRows();
}

void MaterialsPage::setFormFilter(std::optional<DosageForm> form) {
    m_query.form = form;
    rebuildChrome();
    refreshRows();
}

void MaterialsPage::onSearchText(const QString& text) {
    m_query.search = text;
    // A scan's filter lasts while the field still holds the text the scan put there. After a scan
    // of 123, typing 1234 drops the product filter and searches by text alone. Text equal to the
    // scanned one leaves the filter standing.
    if (m_scanQuery && text != *m_scanQuery) {
        m_scanQuery.reset();
        m_query.scanFilter.reset();
    }
    refreshRows();
}

void MaterialsPage::onScan(const InventoryScanEvent& event) {
    // A scan without product ids is treated like one that found none: the filter is set but empty,
    // and the list shows the unknown barcode message.
    const QStringList ids = event.productIds.value_or(QStringList{});
    // Status and form are cleared so that an earlier choice can't hide the scanned product. The
    // sort order stays.
    m_query.status.reset();
    m_query.form.reset();
    // Remembered so that onSearchText can tell the scanned text from later typing.
    m_scanQuery = event.query;
    m_query.scanFilter = QSet<QString>(ids.begin(), ids.end());
    m_query.search = event.query;
    rebuildChrome();
    if (m_searchEdit) {
        // Blocked because this text comes from the scan; onSearchText is meant for what the person
        // types.
        const QSignalBlocker block(m_searchEdit);
        m_searchEdit->setText(event.query);
        followDirection(m_searchEdit, event.query);
    }
    refreshRows();
    // The product opens by itself only when the scan names exactly one and no sheet is already
    // open. Two matches stay in the list to choose from, and a scan during an open sheet only
    // filters the list behind it.
    if (ids.size() != 1 || m_opening)
        return;
    // The id is looked up in the whole catalogue, not in the visible rows. An id the page doesn't
    // hold opens nothing.
    for (const CatalogueItem& item : m_items) {
        if (item.id == ids.first()) {
            openDetail(item.id);
            return;
        }
    }
}

void MaterialsPage::openRow(int row) {
    // Checked here because itemAt reads the row without testing its bounds.
    if (row < 0 || row >= m_model->rowCount())
        return;
    openDetail(m_model->itemAt(row).id);
}

void MaterialsPage::openDetail(const QString& productId) {
    // Set before the sheet is shown, so a callback that ran at once would not be overwritten. It
    // stays set until that callback runs and keeps onScan from opening a second sheet meanwhile.
    m_opening = true;
    // The page may be destroyed before the sheet calls back, so the callback holds a guarded
    // pointer and checks it.
    QPointer<MaterialsPage> self(this);
    showProductSheet(this, m_container, productId, [self] {
        if (self)
            self->m_opening = false;
    });
}

void MaterialsPage::addProduct() {
    QPointer<MaterialsPage> self(this);
    product_form_seam::open(this, m_container, std::nullopt,
                            [self](std::optional<ProductFormResult> outcome) {
                                // Only a newly created product raises the banner; an empty outcome
                                // or one that created nothing is ignored.
                                if (self && outcome && outcome->created)
                                    self->flashSaved(outcome->name);
                            });
}

void MaterialsPage::flashSaved(const QString& name) {
    // The earlier timer handle is let go before the new banner goes up, so each name gets its own
    // three seconds. A product saved two seconds after another would otherwise share the first
    // one's deadline and vanish after one.
    m_bannerTimer.reset();
    m_saved = name;
    rebuildChrome();
    QPointer<MaterialsPage> self(this);
    m_bannerTimer = m_container.read(clockProvider)->callAfter(kBannerMs, this, [self] {
        if (!self)
            return;
        // The name is cleared first, because the rebuild adds the banner whenever one is held.
        self->m_saved.reset();
        self->rebuildChrome();
    });
}

}  // namespace velora
