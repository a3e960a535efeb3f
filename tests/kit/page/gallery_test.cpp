/*
 * Builds one tall page out of the page kit's parts in several states and saves a picture of it for
 * each shot. The Gallery constructor fills a column section by section and keeps pointers to the
 * buttons to hover and the area to scroll, since both are acted on only once the page has its
 * size. The test sets the display scale, builds the page, sizes it, hovers, scrolls, shows the
 * floating message, settles and saves, in that order. The one value it asserts itself is the
 * page's reading direction.
 */
#include <QCoreApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "kit/layout/flow_layout.h"
#include "kit/nav/filter_bar.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_avatar.h"
#include "kit/page/page_body.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/page/page_chip.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_fab.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_table.h"
#include "kit/page/page_table_model.h"
#include "kit/page/page_tabs.h"
#include "kit/page/stat_card.h"
#include "kit/page/stat_grid.h"
#include "kit/page/sticky_aside.h"
#include "kit/settings/locked_field.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/tokens.h"
#include "page_test_support.h"

namespace velora {
namespace {

using page_test::Scoped;

// Sends the enter event straight to the widget, so the hovered look needs no real pointer. One
// point serves as local, window and global position.
void galleryHover(QWidget* w) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(w, &enter);
}

// Every part of the page kit in its main states, card by card, as a page
// would hold them.
struct Gallery {
    // Has to stay above `column`, whose initialiser uses it: members are initialised in the order
    // they are declared. The struct never deletes the page; the parts added to it belong to its
    // widget tree.
    QWidget* page = new QWidget;
    QVBoxLayout* column = new QVBoxLayout(page);
    // Pointers into the page's tree, not owned. The sections add to it while they build, and the
    // test hovers each one after the page has been sized.
    QList<HoverButton*> hovered;
    // Stays null when the gallery is too narrow for the sticky section, so it is tested before
    // use.
    QScrollArea* stickyPage = nullptr;
    // Set from the unscaled width and read only by table(). It is a separate limit from the sticky
    // one: a width of 1000 would be neither narrow nor wide enough for the aside.
    bool narrow;

    // The sticky aside is a desktop part (pages stack its columns below
    // 1180), so narrower galleries leave it out.
    explicit Gallery(int width) : narrow(width <= 900) {
        page->setObjectName(QStringLiteral("pageKitGallery"));
        // Without this a plain QWidget would not fill itself with the palette's Window colour, and
        // the page tint set below would not be painted.
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, T::page);
        page->setPalette(pal);
        column->setContentsMargins(dpMargins(20, 16, 20, 16));
        column->setSpacing(dpi(12));
        hero();
        buttons();
        chrome();
        figures();
        settings();
        filters();
        table();
        locked();
        emptyAndFab();
        if (width > 1180) {
            sticky();
        }
        // Takes up the height left over when the page is taller than its parts, so the cards are
        // not pulled apart.
        column->addStretch();
    }

    // The card is in the column before its caller fills it, so the order of calls in the
    // constructor is the order on the page. The pointer returned is for adding children, not for
    // owning.
    PageCard* card(const QString& title, PosIcon icon) {
        PageCardOptions o;
        o.title = title;
        o.icon = icon;
        auto* c = new PageCard(o);
        column->addWidget(c);
        return c;
    }

    // Puts loose parts into one wrapping row. The parts arrive without a parent and become
    // children of the row when the layout takes them.
    static QWidget* flow(QList<QWidget*> parts) {
        auto* w = new QWidget;
        auto* f = new FlowLayout(w, 8, 8);
        f->setContentsMargins(dpMargins(16, 12, 16, 14));
        for (QWidget* p : parts) {
            f->addWidget(p);
        }
        return w;
    }

    void buttons() {
        PageCard* c = card(QStringLiteral("الأزرار"), PosIcon::plus);
        auto options = [](const QString& label, Tone kind, bool enabled) {
            PageButtonOptions s;
            s.label = label;
            s.icon = PosIcon::plus;
            s.kind = kind;
            // A button is shown disabled by leaving its onTap unset; the third accent-coloured
            // option set below, the one passing false, is that case.
            if (enabled) {
                s.onTap = [] {};
            }
            return s;
        };
        // Made ahead of the row because its pointer is needed twice, once for the hover list and
        // once for the row.
        auto* hoveredGhost = new PageButton(options(QStringLiteral("تصدير"), Tone::plain, true));
        hovered.append(hoveredGhost);
        c->addChild(
            flow({new PageButton(options(QStringLiteral("مادة جديدة"), Tone::accent, true)),
                  new PageButton(options(QStringLiteral("استلام"), Tone::warn, true)), hoveredGhost,
                  new PageButton(options(QStringLiteral("حذف"), Tone::accent, false)),
                  new PageIconButton(
                      PosIcon::edit, [] {}, QStringLiteral("تعديل")),
                  new PageIconButton(
                      PosIcon::trash, [] {}, QStringLiteral("حذف"), true)}));
    }

    void chrome() {
        PageCard* c = card(QStringLiteral("التبويبات والشرائح"), PosIcon::tag);
        const PageTabsItems periods{{0, QStringLiteral("اليوم")},
                                    {1, QStringLiteral("الأسبوع")},
                                    {2, QStringLiteral("الشهر")},
                                    {3, QStringLiteral("السنة")}};
        auto* raised = new PageTabs(
            1, periods, [](const QVariant&) {}, Tone::plain);
        auto* solid = new PageTabs(
            0, periods, [](const QVariant&) {}, Tone::accent);
        auto* pill = new PageTabs(
            2,
            {{0, QStringLiteral("يومي")},
             {1, QStringLiteral("أسبوعي")},
             {2, QStringLiteral("شهري")}},
            [](const QVariant&) {}, Tone::accent, true);
        // Tab 2 is not the one selected, which is 1, so the picture shows a hovered tab beside the
        // selected one.
        hovered.append(raised->tab(2));
        c->addChild(flow({raised, solid, pill}));

        // Designated initialisers must follow the order in which the struct declares its fields,
        // so a field added here has to go in its place. Those left out keep their defaults.
        auto* hoveredChip = new PageChip({.label = QStringLiteral("قاربت على النفاد"),
                                          .onTap = [] {},
                                          .dot = T::orange,
                                          .count = 7});
        hovered.append(hoveredChip);
        // The last chip has no onTap and a count of 0, which is not the same as a chip that gives
        // no count at all. The others cover a large count, a dot and an icon.
        c->addChild(flow(
            {new PageChip({.label = QStringLiteral("الكل"),
                           .selected = true,
                           .onTap = [] {},
                           .count = 1240}),
             new PageChip({.label = QStringLiteral("منتهية الصلاحية"),
                           .selected = true,
                           .onTap = [] {},
                           .dot = T::danger}),
             hoveredChip,
             new PageChip(
                 {.label = QStringLiteral("أدوية مزمنة"), .onTap = [] {}, .icon = PosIcon::star}),
             new PageChip({.label = QStringLiteral("غير متاح"), .count = 0})}));

        // The pills differ in what they leave out: one has a dot, one brings its own background,
        // and one carries a Latin label in a right-to-left page. The avatars run through four
        // sizes from 36 to 54.
        c->addChild(flow(
            {new PagePill({.label = QStringLiteral("نشط"), .color = T::greenDark, .dot = true}),
             new PagePill({.label = QStringLiteral("بانتظار الموافقة"), .color = T::orangeDeep}),
             new PagePill(
                 {.label = QStringLiteral("ملغى"), .color = T::white, .background = T::danger}),
             new PagePill({.label = QStringLiteral("Batch A-1042"), .color = T::brand}),
             new PageAvatar(QStringLiteral("سع"), T::brandSoft, T::brandDeep, 36),
             new PageAvatar(QStringLiteral("مح"), T::brand, T::white, 38),
             new PageAvatar(QStringLiteral("AK"), T::orangeSoft, T::orangeDeep, 42),
             new PageAvatar(QStringLiteral("ن"), T::greenSoft, T::greenDark, 54)}));
        // A long note in a row of its own, in a box layout that gives it its
        // height for the width.
        auto* wrapRow = new QWidget;
        // The cap makes the note wrap in the desktop shots as well, where the card is far wider
        // than 340.
        wrapRow->setMaximumWidth(dpi(340));
        auto* wrapBox = new QHBoxLayout(wrapRow);
        wrapBox->setContentsMargins(dpMargins(16, 0, 16, 14));
        wrapBox->addWidget(new PagePill(
            {.label = QStringLiteral("ملاحظة طويلة على الحالة تلتف على ثلاثة أسطر في الحد "
                                     "الأقصى ثم تنتهي بنقاط حين تطول أكثر من ذلك بكثير "
                                     "وتبقى مقروءة كاملة"),
             .color = T::ink2,
             .maxLines = 3}));
        c->addChild(wrapRow);
    }

    void figures() {
        // Framed unless told otherwise; only the returns figure passes false, so both forms stand
        // side by side in the grid.
        auto stat = [](const QString& label, const QString& value, Tone tone, PosIcon icon,
                       bool framed = true) {
            StatCardOptions o;
            o.label = label;
            o.value = value;
            o.tone = tone;
            o.framed = framed;
            o.icon = icon;
            o.unit = QStringLiteral("د.ع");
            return new StatCard(o);
        };
        column->addWidget(new StatGrid(
            {stat(QStringLiteral("مبيعات اليوم"), QStringLiteral("1,250,000"), Tone::accent,
                  PosIcon::cash),
             stat(QStringLiteral("الربح"), QStringLiteral("312,500"), Tone::ok, PosIcon::arrowUp),
             stat(QStringLiteral("المرتجعات"), QStringLiteral("18,000"), Tone::warn,
                  PosIcon::receipt, false),
             stat(QStringLiteral("ديون مستحقة"), QStringLiteral("2,400,000"), Tone::warn,
                  PosIcon::warn)}));
    }

    void settings() {
        PageCard* c = card(QStringLiteral("الإعدادات"), PosIcon::settings);
        c->addChild(new SettingRow(QStringLiteral("طباعة الفاتورة تلقائياً"),
                                   QStringLiteral("تُطبع الفاتورة فور إتمام البيع"),
                                   new SettingSwitch(true, [](bool) {})));
        c->addChild(new SettingDivider);
        c->addChild(new SettingRow(QStringLiteral("العملة"), QStringLiteral("تظهر في كل المبالغ"),
                                   new SettingValue(QStringLiteral("IQD"), std::nullopt, true)));
        c->addChild(new SettingDivider);
        c->addChild(new SettingRow(QStringLiteral("تقريب النقد"),
                                   QStringLiteral("يُقرَّب الباقي إلى أقرب 250 دينار"),
                                   new SettingSwitch(false, [](bool) {}), true));
        c->addChild(new SettingDivider);
        // The bare case: no detail text and a switch that is on but has a null callback, unlike
        // the switches above.
        c->addChild(new SettingRow(QStringLiteral("المزامنة"), QString(),
                                   new SettingSwitch(true, nullptr)));
        // The two notes share their spacing: this one leaves 8 below itself and the next adds
        // nothing above, then closes the card with 14.
        c->addChild(new SettingNote(QStringLiteral("تُحفظ التغييرات فور تبديلها على هذا الجهاز."),
                                    PosIcon::alert, Tone::accent, dpMargins(16, 4, 16, 8)));
        c->addChild(new SettingNote(QStringLiteral("الطابعة غير متصلة — لن تُطبع الفواتير."),
                                    PosIcon::warn, Tone::warn, dpMargins(16, 0, 16, 14)));
    }

    void filters() {
        auto* search = new PageSearchField([](const QString&) {});
        auto* select = new PageSelect(
            1, {{1, QStringLiteral("الاسم")}, {2, QStringLiteral("الرصيد")}},
            [](const QVariant&) {}, QStringLiteral("ترتيب"));
        // Unlike the select's callback, this one takes an optional, so it can also report that
        // nothing is picked. The starting value 2 is the entry that brings a colour of its own.
        auto* filter = new PageFilterSelect(
            PosIcon::box, QStringLiteral("كل الأصناف"), 2,
            {{1, QStringLiteral("أدوية")}, {2, QStringLiteral("مستلزمات"), T::orange}},
            [](const std::optional<QVariant>&) {});
        column->addWidget(new FilterBar({search, select, filter}));
    }

    void locked();
    void emptyAndFab();
    void sticky();

    void hero() {
        auto action = [](const QString& label, PosIcon icon, Tone kind) {
            PageButtonOptions s;
            s.label = label;
            s.icon = icon;
            s.kind = kind;
            s.onTap = [] {};
            return s;
        };
        column->addWidget(
            new PageHero(QStringLiteral("المخزون"), PosIcon::box,
                         {action(QStringLiteral("مادة جديدة"), PosIcon::plus, Tone::accent),
                          action(QStringLiteral("تصدير"), PosIcon::receipt, Tone::plain)}));
    }

    void table() {
        // Parented to the page, so the model lives as long as the page that holds the table. Its 4
        // must agree with the cells in each row and with the columns of the look below.
        auto* model = new PageTableModel(4, page);
        QList<QList<PageTableCell>> rows;
        const QStringList names{QStringLiteral("باراسيتامول 500 ملغ"),
                                QStringLiteral("أموكسيسيلين 250 ملغ شراب"),
                                QStringLiteral("Omeprazole 20 mg")};
        // The first row gets number 1, month 03 and value 12,500; the third gets 3, 05 and 36,500.
        // The month is a fixed 0 followed by i + 3, so it keeps two digits only up to i = 6; a
        // longer list needs another way to write it.
        for (int i = 0; i < names.size(); ++i) {
            rows.append(
                {PageTableCell(QString::number(i + 1), PageCellLook::muted),
                 PageTableCell(names[i]),
                 PageTableCell(QStringLiteral("2027-0%1-15").arg(i + 3), PageCellLook::number),
                 PageTableCell(QStringLiteral("%1,500").arg(12 * (i + 1)), PageCellLook::number)});
        }
        model->setRows(rows);
        PageTableLook look;
        look.columns = {{2, QString()},
                        {9, QStringLiteral("المادة")},
                        {5, QStringLiteral("الصلاحية")},
                        {4, QStringLiteral("القيمة بالكلفة")}};
        PageCard* c = card(QStringLiteral("جدول"), PosIcon::list);
        // The minimum height follows `narrow`: 480 for the phone form, where the rows need more
        // room, and 230 for the wide one.
        auto* t = new PageTable(look, model);
        // Room for the three rows in either form.
        t->setMinimumHeight(dpi(narrow ? 480 : 230));
        c->addChild(t);
    }
};

// The options carry a value, the reason it is locked and the way out, but no callback for changing
// the value; the only thing to tap is the action.
void Gallery::locked() {
    PageCard* c = card(QStringLiteral("حقل مقفل"), PosIcon::lock);
    LockedFieldOptions options;
    options.label = QStringLiteral("بداية يوم العمل");
    options.detail = QStringLiteral("الساعة التي يبدأ عندها يوم العمل الجديد في التقارير والإغلاق");
    options.value = QStringLiteral("06:00");
    options.reason = QStringLiteral("لا يمكن تغيير بداية اليوم والجلسة النقدية مفتوحة.");
    options.remedy = QStringLiteral("أغلق الجلسة النقدية أولاً ثم عد إلى هنا.");
    options.actionLabel = QStringLiteral("الجلسات النقدية");
    options.actionIcon = PosIcon::cash;
    options.onAction = [] {};
    c->addChild(new LockedField(options));
}

// A page body 420 high with its empty state; on a phone its FAB stands at the
// bottom left above it.
void Gallery::emptyAndFab() {
    PageCard* c = card(QStringLiteral("حالة فارغة وزر عائم"), PosIcon::list);
    auto* body = new PageBody;
    // The body is a small page inside a card, so its height is pinned. Its vertical policy is
    // fixed as well, to keep the layouts around it from treating it as something to stretch.
    body->setFixedHeight(dpi(420));
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    PageButtonOptions add;
    add.label = QStringLiteral("إضافة مورد");
    add.icon = PosIcon::plus;
    add.onTap = [] {};
    body->addSection(new PageEmpty(PosIcon::box, QStringLiteral("لا يوجد موردون بعد"),
                                   QStringLiteral("أضف أول مورد لتبدأ تسجيل المشتريات."), add));
    // No width is tested here, so the button is handed over in the desktop shots too; whether it
    // is shown is not settled in this method.
    body->setFab(new PageFab(QStringLiteral("إضافة"), [] {}));
    c->addChild(body);
}

// A page scrolled 120 past a sticky row's top: the side column has followed.
void Gallery::sticky() {
    PageCard* c = card(QStringLiteral("عمود جانبي ثابت"), PosIcon::list);
    auto* area = new QScrollArea;
    area->setObjectName(QStringLiteral("galleryStickyPage"));
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content take the width of the viewport, while the fixed height below keeps it
    // shorter than its content, so there is something to scroll.
    area->setWidgetResizable(true);
    area->setFixedHeight(dpi(240));
    area->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The viewport paints no background of its own, so the card shows through.
    area->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    // The 40 above puts the sticky row's top at 40 in the content, which the scroll distance in
    // the test counts on. The 200 below gives the page room to scroll on past the rows.
    col->setContentsMargins(dpMargins(16, 40, 16, 200));
    auto* main = new QWidget;
    auto* mainCol = new QVBoxLayout(main);
    mainCol->setContentsMargins(0, 0, 0, 0);
    // Row i is worth i times 12 thousand, and 12 × (1 + 2 + … + 8) = 12 × 36 = 432, the total
    // written in the aside. Changing the number of rows or the factor means changing that text
    // too.
    for (int i = 1; i <= 8; ++i) {
        auto* row = new SettingRow(
            QStringLiteral("سطر الشراء %1").arg(i),
            QStringLiteral("باراسيتامول 500 ملغ × %1").arg(i * 10),
            new SettingValue(QStringLiteral("%1,000").arg(i * 12), std::nullopt, true, true));
        mainCol->addWidget(row);
    }
    auto* aside = new QWidget;
    auto* asideCol = new QVBoxLayout(aside);
    asideCol->setContentsMargins(0, 0, 0, 0);
    asideCol->addWidget(new SettingNote(QStringLiteral("ملخص الشراء: 8 أسطر، 432,000 د.ع"),
                                        PosIcon::receipt, Tone::accent));
    col->addWidget(new StickyAside(main, aside, 260));
    area->setWidget(content);
    // Has to come after setWidget, which turns the content's background filling on; set earlier,
    // it would be undone.
    content->setAutoFillBackground(false);
    c->addChild(area);
    // Kept for the test, which scrolls it later: the scroll bar has no useful range until the area
    // has been laid out.
    stickyPage = area;
}

// Width and height are unscaled; the test passes them through dpi after setting the scale to
// `percent`.
struct Shot {
    const char* name;
    int width;
    int height;
    int percent;
};

class PageKitGallery : public ::testing::TestWithParam<Shot> {
protected:
    // The scale is set through a static call and so outlasts the test. Putting it back here keeps
    // the 125 percent shot from changing the tests that run after it, even when the body stops
    // early.
    void TearDown() override { DisplayScale::setPercent(100); }
};

TEST_P(PageKitGallery, EveryPartInItsStates) {
    const Shot& shot = GetParam();
    // Must come before the Gallery is built, because its margins, spacing and fixed heights go
    // through dpi and dpMargins while it is constructed.
    DisplayScale::setPercent(shot.percent);
    // Takes the unscaled width, since the limits for narrow and sticky are unscaled too: the 125
    // percent shot is still 1280 wide here and gets the desktop parts.
    Gallery g(shot.width);
    // As tall as the parts need at this width, with room for the snack bar.
    const int tall = g.page->heightForWidth(dpi(shot.width)) + dpi(140);
    // The shot's height is only a lower bound; a page whose parts need more is made taller, so
    // none are cut off.
    Scoped s(g.page, dpi(shot.width), std::max(tall, dpi(shot.height)));
    // Done after the page has been sized. Each button gets its enter event first and is settled
    // after it, so the picture shows the hovered state.
    for (HoverButton* b : g.hovered) {
        galleryHover(b);
        b->settle();
    }
    if (g.stickyPage) {
        // 160 is the 40 of margin above the sticky row plus 120 past its top, far enough for the
        // aside to have followed.
        g.stickyPage->verticalScrollBar()->setValue(dpi(160));
    }
    // Shown last, over the finished page; the 140 added to the height above is its room. The
    // settle after it lets the message and the scrolling take effect before the picture is saved.
    FloatingMessenger::of(g.page)->show({.text = QStringLiteral("حُفظت التغييرات"),
                                         .actionLabel = QStringLiteral("تراجع"),
                                         .action = [] {}});
    Scoped::settle();
    // The shot's name goes in as it is, hyphen included: page-kit-desktop-125.png.
    page_test::save(s.scope, QStringLiteral("kit"),
                    QStringLiteral("page-kit-%1.png").arg(shot.name));
    EXPECT_EQ(g.page->layoutDirection(), Qt::RightToLeft);
}

INSTANTIATE_TEST_SUITE_P(Shots, PageKitGallery,
                         ::testing::Values(Shot{"desktop", 1280, 1400, 100},
                                           Shot{"phone", 390, 1400, 100},
                                           Shot{"desktop-125", 1280, 1400, 125}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so desktop-125 becomes desktop_125. The change is made on a
                             // copy and leaves the file name alone.
                             std::string n = info.param.name;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

}  // namespace
}  // namespace velora
