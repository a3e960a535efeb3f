/*
 * Builds the categories page out of the state of CatalogueAdminHolder and rebuilds its content
 * from scratch whenever something it depends on changes. A change of the holder, a search edit, a
 * tapped tile or a switch between phone and desktop layout each end in rebuild(), which deletes
 * the old content and calls the four section builders again. Only the search field outlives a
 * rebuild, so it has to be taken out of the old content first and put into the new filter bar
 * afterwards. The tile, bar and grid classes above the page draw and place themselves, and
 * callbacks lead back to the page through a QPointer.
 */
#include "features/catalogue/presentation/categories_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "domain/catalogue/form_catalogue.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "features/catalogue/application/catalogue_admin_holders.h"
#include "features/catalogue/application/catalogue_admin_view.h"
#include "features/catalogue/presentation/category_form.h"
#include "features/catalogue/presentation/dosage_form_manager.h"
#include "features/catalogue/presentation/generic_alias_manager.h"
#include "kit/catalogue/catalogue_pill.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/layout/paint_direction.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/text/shaped_text.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

namespace {

// A card's child with the card's inner padding.
void categoriesPageAddPadded(PageCard* card, QWidget* child) {
    auto* box = new QWidget(card);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(dpi(16), dpi(6), dpi(16), dpi(6));
    layout->addWidget(child);
    card->addChild(box);
}

StatCard* categoriesPageStatCard(QString label, QString value, PosIcon icon, Tone tone) {
    StatCardOptions options;
    options.label = std::move(label);
    options.value = std::move(value);
    options.icon = icon;
    options.tone = tone;
    return new StatCard(std::move(options));
}

// One category tile: a strip in its colour along the start edge, the name,
// the note, up to four form glyphs and the product count.
class CategoryTile : public HoverButton {
public:
    CategoryTile(CategorySummary category, bool marked, std::function<void()> onTap,
                 QWidget* parent)
        : HoverButton(std::move(onTap), parent), m_category(std::move(category)), m_marked(marked) {
        setObjectName(QStringLiteral("categoryTile"));
        setFocusRadius(14);
    }
    const CategorySummary& category() const { return m_category; }
    bool isMarked() const { return m_marked; }
    static int tileHeight() { return dpi(132); }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        // Hovering raises the card by 2 without resizing it: the top inset goes from 3 to 1 and
        // the bottom inset from 3 to 5. The 3 units around the card leave room for that movement.
        // While pressed, the card drops back.
        const qreal lift = look.hovered && !look.pressed ? dp(2) : 0;
        const QRectF card = QRectF(rect()).adjusted(dp(3), dp(3) - lift, -dp(3), -dp(3) - lift);
        const bool lit = m_marked || look.hovered;
        // The shadow has to be painted before the white fill, which then covers the part lying
        // under the card.
        if (lit)
            paintShadows(p, card, dp(14), T::lift(T::shadowBase, 12, T::shadowAlphaSoft, 3));
        const QColor colour = category_look::colourOf(m_category.colorHex);
        QPainterPath path;
        path.addRoundedRect(card, dp(14), dp(14));
        p.fillPath(path, T::white);
        // The clip cuts the strip to the card's rounded corners. It is lifted again before the
        // outline is drawn, since a clip along the same path would cut off the outer half of the
        // stroke.
        p.save();
        p.setClipPath(path);
        p.fillRect(PaintDirection(this).atStart(card, dp(4)), colour);
        p.restore();
        p.setPen(QPen(lit ? T::brand : T::line, dp(1)));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);

        const QRectF inner = card.adjusted(dp(14), dp(12), -dp(14), -dp(12));
        // `y` runs down the tile: the note starts right under the name, whether that took one line
        // or two. The bottom line doesn't follow `y`; it is fixed to the lower edge.
        qreal y = inner.top();
        const auto name = ShapedText::shape(m_category.name, AppText::sans(14).withWeight(700),
                                            {.width = inner.width(), .maxLines = 2});
        name.draw(p, QRectF(inner.left(), y, inner.width(), name.height()), Qt::AlignLeading);
        y += name.height();
        const QString note = m_category.note.value_or(QString()).trimmed();
        if (!note.isEmpty()) {
            const auto n = ShapedText::shape(note, AppText::sans(12).withColor(T::muted),
                                             {.width = inner.width(), .singleLine = true});
            n.draw(p, QRectF(inner.left(), y, inner.width(), n.height()), Qt::AlignLeading);
        }
        // Bottom line: glyphs at the start, the count pill at the end.
        const qreal tile = dp(28);
        const qreal bottom = inner.bottom() - tile;
        const PaintDirection dir(this);
        const QRectF foot(inner.left(), bottom, inner.width(), tile);
        qreal at = 0;
        // At most four glyphs are drawn and the rest is given as a number: a category with six
        // forms shows four glyphs and "+2", one with four forms shows no number.
        const int shown = std::min<int>(4, static_cast<int>(m_category.forms.size()));
        for (int i = 0; i < shown; ++i) {
            // `at` is the distance from the start edge, so the same steps work in both reading
            // directions. Each glyph tile takes 28 plus a gap of 4, which puts the four at 0, 32,
            // 64 and 96 and the "+n" text at 128.
            const QRectF t = dir.atStart(dir.afterStart(foot, at), tile);
            p.setPen(Qt::NoPen);
            p.setBrush(T::page);
            p.drawRoundedRect(t, dp(7), dp(7));
            FormGlyph::paint(p, t.adjusted(dp(4), dp(4), -dp(4), -dp(4)), m_category.forms[i],
                             T::brand);
            at += tile + dp(4);
        }
        if (m_category.forms.size() > 4) {
            // The text is shaped left to right on purpose; in a right-to-left paragraph the
            // leading plus would end up on the other side of the digits.
            const QString more = QStringLiteral("+") + QString::number(m_category.forms.size() - 4);
            const auto m = ShapedText::shape(more, AppText::mono(12).withColor(T::muted),
                                             {.singleLine = true, .direction = Qt::LeftToRight});
            m.draw(p, dir.atStart(dir.afterStart(foot, at), m.width()), Qt::AlignCenter);
        }
        const QString count = Iqd::format(m_category.itemCount) + QStringLiteral(" مادة");
        const QSizeF s = catalogue_look_pill(count);
        // The pill is lower than the 28-high glyph tiles, so half of the difference is added to
        // centre it on the same line.
        const QRectF pill(dir.atEnd(foot, s.width()).left(), bottom + (tile - s.height()) / 2,
                          s.width(), s.height());
        paintCountPill(p, pill, count, colour);
    }

private:
    // Measures the pill for paintCountPill(): the text plus 8 on the left and right and 3 above
    // and below. Both must use the same font size and weight, or the text no longer fits the pill
    // that was measured for it.
    static QSizeF catalogue_look_pill(const QString& text) {
        const auto s =
            ShapedText::shape(text, AppText::sans(11.5).withWeight(700), {.singleLine = true});
        return {s.width() + dp(16), s.height() + dp(6)};
    }
    static void paintCountPill(QPainter& p, const QRectF& r, const QString& text,
                               const QColor& colour) {
        p.setPen(Qt::NoPen);
        // Text and background come from the one category colour; the background is the same colour
        // made nearly transparent.
        p.setBrush(T::withAlpha(colour, 23));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        ShapedText::shape(text, AppText::sans(11.5).withWeight(700).withColor(colour),
                          {.singleLine = true})
            .draw(p, r, Qt::AlignCenter);
    }

    CategorySummary m_category;
    bool m_marked;
};

// A 6-high bar filled from the start edge to `fraction`.
class ShareBar : public QWidget {
public:
    ShareBar(double fraction, QWidget* parent) : QWidget(parent), m_fraction(fraction) {
        setFixedHeight(dpi(6));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF track(rect());
        p.setBrush(T::soft);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        QRectF fill = track;
        // Clamping keeps the fill inside the track for fractions below 0 or above 1.
        fill.setWidth(track.width() * std::clamp(m_fraction, 0.0, 1.0));
        // moveRight() keeps the width and shifts the fill to the right edge, the start edge in a
        // right-to-left layout. On a track 200 wide with a fraction of 0.25 the fill is 50 wide
        // and covers 150 to 200 instead of 0 to 50.
        if (layoutDirection() == Qt::RightToLeft)
            fill.moveRight(track.right());
        p.setBrush(T::brand);
        p.drawRoundedRect(fill, track.height() / 2, track.height() / 2);
    }

private:
    double m_fraction;
};

// The tiles wrapped by the grid rule of the page.
class TileGrid : public QWidget {
public:
    // The tiles arrive without a parent; the grid becomes their parent here and so deletes them
    // along with itself. No layout object is involved: resizeEvent() places them and
    // heightForWidth() reports the room they need.
    TileGrid(QList<CategoryTile*> tiles, bool wideLayout, QWidget* parent)
        : QWidget(parent), m_tiles(std::move(tiles)), m_wide(wideLayout) {
        setObjectName(QStringLiteral("categoryGrid"));
        for (auto* t : m_tiles)
            t->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // Must follow the same rule as resizeEvent(), or the last row is cut off or followed by empty
    // space. The width is divided by dp(1) because categoryGrid() works in unscaled units. Rows
    // are rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows, so 3 * 132 + 2 * 12 = 420
    // units. With no tiles there are 0 rows, and max() keeps the gap count from going negative.
    int heightForWidth(int width) const override {
        const CategoryGrid g = categoryGrid(width / dp(1), m_wide);
        const int rows = (static_cast<int>(m_tiles.size()) + g.columns - 1) / g.columns;
        return rows * CategoryTile::tileHeight() + std::max(0, rows - 1) * dpi(12);
    }
    QSize sizeHint() const override { return {dpi(600), heightForWidth(dpi(600))}; }
    CategoryGrid grid() const { return categoryGrid(width() / dp(1), m_wide); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const CategoryGrid g = grid();
        const PaintDirection dir(this);
        const QRectF row(0, 0, width(), height());
        // Tiles fill row by row: with 3 columns, index 4 lands in column 1 of row 1.
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int col = i % g.columns;
            const int rowIndex = i / g.columns;
            // The grid result is unscaled, so the tile width and the gap of 12 are multiplied by
            // dp(1) to get back to pixels. The gap must stay equal to the one between rows and the
            // one in heightForWidth().
            const qreal x = col * (g.tileWidth + 12) * dp(1);
            const qreal w = g.tileWidth * dp(1);
            // `x` counts from the start edge; PaintDirection turns it into a left coordinate,
            // which puts column 0 on the right in a right-to-left layout.
            const int left = static_cast<int>(dir.atStart(dir.afterStart(row, x), w).left());
            m_tiles[i]->setGeometry(left, rowIndex * (CategoryTile::tileHeight() + dpi(12)),
                                    static_cast<int>(w), CategoryTile::tileHeight());
        }
    }

private:
    QList<CategoryTile*> m_tiles;
    bool m_wide;
};

// The small "تعديل" chip in a card's header.
HoverButton* editButton(std::function<void()> onTap, const QString& name) {
    // The button has no parent yet; the caller hands it to a card as its trailing widget.
    auto* button = new HoverButton(std::move(onTap));
    button->setObjectName(name);
    const auto label = ShapedText::shape(QStringLiteral("تعديل"), AppText::sans(12).withWeight(700),
                                         {.singleLine = true});
    // The fixed width is the label plus 40. The painter below uses 26 of that for the start
    // margin, the icon and a first bit of gap, and centres the text in the rest, which leaves 7 on
    // either side of it. A change to one of these numbers has to be carried over to the others.
    button->setFixedSize(static_cast<int>(label.width() + dp(40)), dpi(28));
    // The painter may keep the bare `button` pointer because the button itself holds the painter.
    // The text is shaped anew on each paint, as its colour changes with the hover value.
    button->setPainter(
        [button, label](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            const QColor ink = look.enabled ? T::mix(T::ink2, T::brand, look.hover) : T::muted;
            p.setPen(QPen(look.enabled ? T::mix(T::line, T::brand, look.hover) : T::line, dp(1)));
            p.setBrush(T::white);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(8), dp(8));
            const qreal icon = dp(13);
            const PaintDirection dir(button);
            Ic::paint(p, dir.from(r, dp(10)).take(icon, icon), PosIcon::edit, ink);
            const auto text = ShapedText::shape(QStringLiteral("تعديل"),
                                                AppText::sans(12).withWeight(700).withColor(ink),
                                                {.singleLine = true});
            text.draw(p, dir.afterStart(r, dp(26)), Qt::AlignCenter);
        });
    return button;
}

}  // namespace

CategoriesPage::CategoriesPage(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_sources(new CatalogueAdminHolder(container, this)) {
    setObjectName(QStringLiteral("categoriesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_body = new PageBody(this);
    layout->addWidget(m_body);
    // Created once and kept for the life of the page, because its text is the search filter and
    // has to survive the rebuild that each edit causes. It stays hidden until gridSection() places
    // it.
    m_search = new PageSearchField([this](const QString&) { rebuild(); }, 260, nullptr, this);
    m_search->setObjectName(QStringLiteral("categoriesSearch"));
    m_search->hide();
    // Resizing within the same layout class only stores the new layout. A rebuild is needed just
    // when the phone or desktop answer flips, since the sections look at nothing else in it.
    m_watch = new LayoutWatch(this, [this](const PosLayout& l) {
        const bool same =
            l.isPhone() == m_layout.isPhone() && l.isDesktop() == m_layout.isDesktop();
        m_layout = l;
        if (!same)
            rebuild();
    });
    // Taken over directly, so that the first rebuild() below already knows the real layout.
    m_layout = m_watch->layout();
    connect(m_sources, &StateHolderBase::changed, this, [this] { rebuild(); });
    rebuild();
}

void CategoriesPage::choose(const QString& id) {
    // Stored before the rebuild, because gridSection() and detailCard() read it to pick the marked
    // tile and the detail card. The id isn't checked against the categories here; detailCategory()
    // deals with it.
    m_chosen = id;
    rebuild();
}

void CategoriesPage::rebuild() {
    // Has to be asked first: hiding the field and moving it to another parent takes the keyboard
    // focus away, and someone typing a search would lose it after the first letter.
    const bool searching = m_search->edit()->hasFocus();
    m_search->hide();
    // After an earlier rebuild the field sits inside the old content. It goes back to the page
    // before the delete, which would otherwise destroy it too and leave m_search dangling.
    m_search->setParent(this);
    // On the first run the pointer is null and the delete does nothing. Later it removes the old
    // sections with their children at once, so pointers to widgets from an earlier build must not
    // be kept.
    delete m_content;
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("categoriesContent"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(16));

    const bool canManage = m_sources->state().mayManage;
    // Callbacks hold the page through a QPointer and do nothing once it is gone.
    QPointer<CategoriesPage> self(this);
    // An empty function in place of the action is how a missing right to manage products is passed
    // on to the button.
    auto* hero = new PageHero(QStringLiteral("التصنيفات"), PosIcon::tag,
                              {PageButtonOptions{.label = QStringLiteral("تصنيف جديد"),
                                                 .icon = PosIcon::plus,
                                                 .onTap = canManage ? std::function<void()>([self] {
                                                     if (self)
                                                         showCategoryForm(self, self->m_container,
                                                                          std::nullopt);
                                                 })
                                                                    : std::function<void()>()}},
                              m_content);
    if (!hero->buttons().isEmpty())
        hero->buttons().first()->setObjectName(QStringLiteral("categoriesNew"));
    column->addWidget(hero);

    const auto categories = m_sources->state().categories;
    // Adds up the item counts of the categories; products without a category aren't in it and have
    // their own figure. Counts of 12, 30 and 8 give 50.
    std::int64_t filed = 0;
    for (const auto& c : categories)
        filed += c.itemCount;
    // From one unfiled product upward, its figure changes from the plain to the warning tone.
    const std::int64_t unfiled = m_sources->state().unfiled;
    auto* stats = new StatGrid(
        {categoriesPageStatCard(QStringLiteral("عدد التصنيفات"), Iqd::format(categories.size()),
                                PosIcon::tag, Tone::accent),
         categoriesPageStatCard(QStringLiteral("مواد مصنّفة"), QString::number(filed), PosIcon::box,
                                Tone::plain),
         categoriesPageStatCard(QStringLiteral("أشكال دوائية"),
                                Iqd::format(dosage_form::catalogue().offered().size()),
                                PosIcon::grid, Tone::plain),
         categoriesPageStatCard(QStringLiteral("غير مصنّفة"), QString::number(unfiled),
                                PosIcon::alert, unfiled >= 1 ? Tone::warn : Tone::plain)},
        m_content);
    stats->setObjectName(QStringLiteral("categoriesTotals"));
    column->addWidget(stats);

    // The sections are built the same way for both layouts, and only their placement differs
    // below. gridSection() also moves the search field into the new content.
    QWidget* grid = gridSection(m_content);
    // Null when there is no category to show, which is why both branches test it before adding it.
    QWidget* detail = detailCard(m_content);
    QWidget* forms = formCard(m_content);
    QWidget* aliases = aliasCard(m_content);
    // On a desktop the grid takes the width left beside a fixed column of 320 that holds the other
    // cards; otherwise everything is stacked in one column, in the same order.
    if (m_layout.isDesktop()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(dpi(16));
        row->addWidget(grid, 1, Qt::AlignTop);
        auto* side = new QWidget(m_content);
        side->setFixedWidth(dpi(320));
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(dpi(16));
        if (detail)
            sideColumn->addWidget(detail);
        sideColumn->addWidget(forms);
        sideColumn->addWidget(aliases);
        sideColumn->addStretch(1);
        row->addWidget(side, 0, Qt::AlignTop);
        column->addLayout(row);
    } else {
        column->addWidget(grid);
        if (detail)
            column->addWidget(detail);
        column->addWidget(forms);
        column->addWidget(aliases);
    }
    column->addStretch(1);
    m_body->addSection(m_content);
    // Only now is the field part of the page again, so focus can't be given back any earlier.
    if (searching)
        m_search->edit()->setFocus();
}

QWidget* CategoriesPage::gridSection(QWidget* parent) {
    auto* section = new QWidget(parent);
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(12));
    // Takes the field out of the page, where rebuild() parked it, before the filter bar receives
    // it.
    m_search->setParent(nullptr);
    auto* bar = new FilterBar({m_search}, false, section);
    // Needed on each rebuild: rebuild() hid the field, and in Qt setParent() hides a widget as
    // well, until show() is called.
    m_search->show();
    column->addWidget(bar);
    const auto all = m_sources->state().categories;
    const auto shown = shownCategories(all, m_search->edit()->text());
    // The filter bar is already in place here, so the search can still be changed when nothing
    // matches. The message depends on the unfiltered list: no categories at all, or none that fit
    // the search.
    if (shown.isEmpty()) {
        auto* empty = new PageEmpty(PosIcon::tag, QStringLiteral("لا توجد تصنيفات"),
                                    all.isEmpty() ? QStringLiteral("لم يُسجَّل أي تصنيف بعد")
                                                  : QStringLiteral("جرّب تعديل البحث"),
                                    std::nullopt, section);
        empty->setObjectName(QStringLiteral("categoriesEmpty"));
        column->addWidget(empty);
        return section;
    }
    // Looked up in the full list and not in the filtered one, with the same arguments as in
    // detailCard(). The marked tile and the card therefore agree, and the card stays when the
    // search hides its tile.
    const auto detail = detailCategory(all, m_chosen);
    QList<CategoryTile*> tiles;
    QPointer<CategoriesPage> self(this);
    for (const CategorySummary& c : shown) {
        // The handler runs long after this loop, so it needs its own copy of the id.
        const QString id = c.id;
        tiles.append(new CategoryTile(
            c, detail && detail->id == c.id,
            [self, id] {
                if (self)
                    self->choose(id);
            },
            nullptr));
    }
    column->addWidget(new TileGrid(tiles, !m_layout.isPhone(), section));
    return section;
}

// Builds the card for the category that detailCategory() picks from the list and the chosen id, or
// returns null when it picks none. The caller must be ready for null.
QWidget* CategoriesPage::detailCard(QWidget* parent) {
    const auto all = m_sources->state().categories;
    const auto detail = detailCategory(all, m_chosen);
    if (!detail)
        return nullptr;
    const QColor colour = category_look::colourOf(detail->colorHex);
    PageCardOptions options;
    options.title = detail->name;
    options.headerColor = T::withAlpha(colour, 15);
    auto* caption = new TextBlock(Iqd::format(detail->itemCount) + QStringLiteral(" مادة"),
                                  AppText::sans(12).withColor(T::muted));
    options.trailing = caption;
    auto* card = new PageCard(options, parent);
    card->setObjectName(QStringLiteral("categoryDetail"));
    // A missing note and one made of blanks are treated alike: no line is added.
    const QString note = detail->note.value_or(QString()).trimmed();
    if (!note.isEmpty())
        categoriesPageAddPadded(card,
                                new TextBlock(note, AppText::sans(13).withColor(T::ink2), card));
    categoriesPageAddPadded(
        card, new TextBlock(QStringLiteral("الأشكال الموجودة"),
                            AppText::sans(12.5).withWeight(700).withColor(T::muted), card));
    if (detail->forms.isEmpty()) {
        categoriesPageAddPadded(card, new TextBlock(QStringLiteral("لا توجد مواد في هذا التصنيف"),
                                                    AppText::sans(13).withColor(T::muted), card));
    } else {
        auto* pills = new QWidget(card);
        auto* flow = new FlowLayout(pills, 6, 6);
        flow->setContentsMargins(0, 0, 0, 0);
        for (DosageForm form : detail->forms)
            flow->addWidget(new CataloguePill(dosage_form::catalogue().entryOf(form).label(),
                                              T::brandDeep, T::brandSoft, false, 12, pills));
        categoriesPageAddPadded(card, pills);
    }
    const bool canManage = m_sources->state().mayManage;
    QPointer<CategoriesPage> self(this);
    // The edit handler outlives the local `detail`, so it carries its own copy. The form thus
    // opens with the values this card was built from.
    const CategorySummary chosen = *detail;
    auto* edit =
        new PageButton(PageButtonOptions{.label = QStringLiteral("تعديل"),
                                         .icon = PosIcon::edit,
                                         .onTap = canManage ? std::function<void()>([self, chosen] {
                                             if (self)
                                                 showCategoryForm(self, self->m_container, chosen);
                                         })
                                                            : std::function<void()>(),
                                         .kind = Tone::plain,
                                         .expand = true});
    edit->setObjectName(QStringLiteral("categoryEdit"));
    categoriesPageAddPadded(card, edit);
    return card;
}

// Shows how many products each dosage form has, as a sorted list with bars. Unlike the category
// actions, the edit chip keeps its action without the right to manage products.
QWidget* CategoriesPage::formCard(QWidget* parent) {
    QPointer<CategoriesPage> self(this);
    PageCardOptions options;
    options.title = QStringLiteral("الأشكال الدوائية");
    options.icon = PosIcon::grid;
    options.trailing = editButton(
        [self] {
            if (self)
                showDosageFormManager(self, self->m_container);
        },
        QStringLiteral("dosageFormsEdit"));
    auto* card = new PageCard(options, parent);
    card->setObjectName(QStringLiteral("formDistribution"));
    // A copy, because it is sorted below and the holder's state must stay as it is.
    auto counts = m_sources->state().formCounts;
    if (counts.isEmpty()) {
        categoriesPageAddPadded(
            card, new PageEmpty(PosIcon::grid, QStringLiteral("لا توجد مواد"),
                                QStringLiteral("أضف مواد ليظهر توزيعها هنا، أو عدّل قائمة "
                                               "الأشكال من «تعديل»"),
                                std::nullopt, card));
        return card;
    }
    // Largest count first; the stable sort leaves forms with equal counts in the order the holder
    // gave them, so rows don't swap places between rebuilds.
    std::stable_sort(counts.begin(), counts.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // Bars are measured against the largest count, not against the total: counts of 40, 10 and 4
    // give 1.0, 0.25 and 0.1. The lower limit of 1 prevents a division by zero if the largest
    // count is 0.
    const std::int64_t top = std::max<std::int64_t>(1, counts.first().second);
    for (int i = 0; i < counts.size(); ++i) {
        const auto [form, count] = counts[i];
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("formDistributionRow"));
        auto* rows = new QVBoxLayout(line);
        // The extra space goes above each row but the first, which already has the card's own
        // padding.
        rows->setContentsMargins(0, i > 0 ? dpi(8) : 0, 0, 0);
        rows->setSpacing(dpi(6));
        auto* head = new QHBoxLayout;
        head->setSpacing(dpi(8));
        auto* tile = new QWidget(line);
        tile->setFixedSize(dpSize(24, 24));
        auto* glyph = new FormGlyph(form, 17, T::brand, tile);
        glyph->move(dpi(3), dpi(3));
        head->addWidget(tile);
        auto* label =
            new TextBlock(dosage_form::catalogue().entryOf(form).label(), AppText::sans(13), line);
        label->setSingleLine(true);
        head->addWidget(label, 1);
        auto* number = new TextBlock(QString::number(count), AppText::mono(13), line);
        number->setLtr(true);
        head->addWidget(number);
        rows->addLayout(head);
        const double fraction = static_cast<double>(count) / static_cast<double>(top);
        rows->addWidget(new ShareBar(fraction, line));
        categoriesPageAddPadded(card, line);
    }
    return card;
}

QWidget* CategoriesPage::aliasCard(QWidget* parent) {
    QPointer<CategoriesPage> self(this);
    PageCardOptions options;
    options.title = QStringLiteral("الأسماء المختصرة");
    options.icon = PosIcon::search;
    options.trailing = editButton(
        [self] {
            if (self)
                showGenericAliasManager(self, self->m_container);
        },
        QStringLiteral("aliasesEdit"));
    auto* card = new PageCard(options, parent);
    card->setObjectName(QStringLiteral("aliasesCard"));
    // The state also lists generics that have no aliases; they are dropped first, so that both the
    // empty message and the remainder count below refer only to those that have some.
    QList<GenericAliases> taken;
    for (const auto& g : m_sources->state().aliases) {
        if (!g.aliases.isEmpty())
            taken.append(g);
    }
    if (taken.isEmpty()) {
        categoriesPageAddPadded(
            card, new PageEmpty(PosIcon::search, QStringLiteral("لا توجد أسماء مختصرة"),
                                QStringLiteral("GS على Glucose Saline يجد محاليل كل الشركات — "
                                               "أضفها من «تعديل»"),
                                std::nullopt, card));
        return card;
    }
    // The card is a preview of at most six rows. With nine generics it shows six and the closing
    // line counts the other three; with exactly six there is no closing line.
    for (int i = 0; i < std::min<int>(6, static_cast<int>(taken.size())); ++i) {
        auto* line = new QWidget(card);
        line->setObjectName(QStringLiteral("aliasesRow"));
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(dpi(10));
        auto* generic = new TextBlock(taken[i].generic, AppText::sans(13), line);
        generic->setLtr(true);
        generic->setSingleLine(true);
        generic->setAlign(TextBlock::Align::end);
        row->addWidget(generic, 1);
        auto* aliases = new TextBlock(joinIsolated(taken[i].aliases),
                                      AppText::sans(13).withWeight(700).withColor(T::brand), line);
        aliases->setSingleLine(true);
        row->addWidget(aliases);
        categoriesPageAddPadded(card, line);
    }
    if (taken.size() > 6) {
        auto* more = new TextBlock(
            QStringLiteral("و") + Iqd::format(taken.size() - 6) + QStringLiteral(" غيرها"),
            AppText::sans(12).withColor(T::muted), card);
        more->setObjectName(QStringLiteral("aliasesMore"));
        categoriesPageAddPadded(card, more);
    }
    return card;
}

}  // namespace velora
