// The kits page, the kit editor, the kits button's panel and the kit toast
// over a migrated database with a realistic catalogue, driven by the keyboard
// and by object name; PNGs under screens/kits.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "data/kits/kit_providers.h"
#include "features/catalogue/catalogue_screen_fixture.h"
#include "features/kits/application/kit_notifiers.h"
#include "features/kits/presentation/kits_button.h"
#include "features/kits/presentation/kits_page.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/dispense_toast.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/catalogue/picker_card.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_hero.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora {
namespace {

class KitsScreens : public testing::CatalogueScreenTest {
protected:
    void SetUp() override {
        CatalogueScreenTest::SetUp();
        seedSession(true);
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "updated_at) VALUES ('rp-kits', 'ph', 'manager', 'manage_kits', 1, 'x')"});
        seedCatalogue();
        m_keep.push_back(m_container->listen(resolvedKitsProvider, [](const auto&) {}));
        settleUntil([&] {
            return m_container->read(canProvider(Permission::manageKits)) &&
                   m_container->read(catalogueProvider).valueOr({}).size() == 9;
        });
        ASSERT_TRUE(m_container->read(canProvider(Permission::manageKits)));
    }

    void seedKit(const std::string& id, const std::string& name, int active,
                 std::vector<std::pair<std::string, int>> lines, const std::string& at,
                 const std::string& note = "NULL") {
        std::vector<std::string> rows{
            "INSERT INTO kits (id, pharmacy_id, name, note, is_active, created_at, updated_at) "
            "VALUES (" +
            q(id) + ", 'ph', " + q(name) + ", " + note + ", " + std::to_string(active) + ", " +
            q(at) + ", 'x')"};
        for (std::size_t i = 0; i < lines.size(); ++i)
            rows.push_back(
                "INSERT INTO kit_items (id, pharmacy_id, kit_id, product_id, qty, sort_order, "
                "created_at, updated_at) VALUES (" +
                q(id + "-" + std::to_string(i)) + ", 'ph', " + q(id) + ", " + q(lines[i].first) +
                ", " + std::to_string(lines[i].second) + ", " + std::to_string(i) + ", 'x', 'x')");
        sql(rows);
    }
    void waitKits(qsizetype n) {
        settleUntil([&] { return m_container->read(resolvedKitsProvider).size() == n; });
        ASSERT_EQ(m_container->read(resolvedKitsProvider).size(), n);
    }
    KitsPage* showPage(QSize size = {1280, 800}) {
        auto* page = show(new KitsPage(*m_container), size);
        settleRoutes();
        return page;
    }
    // The text of the shown part of that name (a text block, or the first
    // text block inside it).
    QString textOf(const QString& name) const {
        for (auto* w : m_window->findChildren<QWidget*>(name)) {
            if (!w->isVisible())
                continue;
            if (auto* block = qobject_cast<TextBlock*>(w))
                return block->text();
            if (auto* inner = w->findChild<TextBlock*>())
                return inner->text();
        }
        return QStringLiteral("<none>");
    }
    // Types `text` key by key into the focused widget, any script.
    static void type(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_TRUE(target);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
        drain();
    }
    static void key(Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        drain();
    }
    QList<HoverButton*> shownNamed(const QString& name) const {
        QList<HoverButton*> out;
        for (auto* b : m_window->findChildren<HoverButton*>(name)) {
            if (b->isVisible())
                out.append(b);
        }
        return out;
    }
};

TEST_F(KitsScreens, ANewKitIsMadeInTheEditorAndListedWithANotice) {
    showPage();
    ASSERT_TRUE(find(QStringLiteral("kitsEmpty")));
    EXPECT_TRUE(m_window->findChild<PageHero*>()->buttons().isEmpty());
    savePng(QStringLiteral("kits"), QStringLiteral("page-empty-desktop"));

    tap(QStringLiteral("kitsEmptyNew"));
    settleRoutes();
    ASSERT_TRUE(find(QStringLiteral("kitEditorModal")));
    // A save without a name or a line is refused and says what is missing.
    tap(QStringLiteral("kitEditorSave"));
    EXPECT_EQ(textOf(QStringLiteral("kitEditorMissing")).contains(QStringLiteral("اكتب اسماً")),
              true);
    auto* name = find<ModalTextField>(QStringLiteral("kitEditorName"));
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->isError());
    name->edit()->setFocus();
    type(QStringLiteral("مجموعة الوريد"));
    EXPECT_FALSE(name->isError());
    tap(QStringLiteral("kitEditorSave"));
    EXPECT_TRUE(textOf(QStringLiteral("kitEditorMissing")).contains(QStringLiteral("أضف مادة")));

    // Three taps on one card: one line of 3, marked on the card.
    for (int i = 0; i < 3; ++i) {
        auto cards = shownNamed(QStringLiteral("kitEditorCard"));
        ASSERT_FALSE(cards.isEmpty());
        cards.first()->activate();
        drain();
    }
    EXPECT_EQ(textOf(QStringLiteral("kitEditorQty")), QStringLiteral("3"));
    EXPECT_EQ(textOf(QStringLiteral("kitEditorCardBadge")), QStringLiteral("×3"));
    // Enter on a barcode adds one unit of its product and clears the search.
    auto* search = find<ModalTextField>(QStringLiteral("kitEditorSearch"));
    ASSERT_TRUE(search);
    search->edit()->setFocus();
    type(QStringLiteral("6291100012345"));
    key(Qt::Key_Return);
    settleUntil([&] { return search->text().isEmpty(); });
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(textOf(QStringLiteral("kitEditorLinesTitle")), QStringLiteral("المواد (2)"));
    // 3 × Augmentin? The first card is the catalogue's first item.
    const auto kitsPrice = textOf(QStringLiteral("kitEditorPrice"));
    EXPECT_TRUE(kitsPrice.endsWith(QStringLiteral(" د.ع")));
    savePng(QStringLiteral("kits"), QStringLiteral("editor-desktop"));
    // Each line gives its name and figures the room they need: on a desktop
    // the controls stand beside the name, on a phone on a line under it; no
    // name of these products and no figure is cut.
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        resizeWindow(size);
        drain();
        int lines = 0;
        for (auto* line : m_window->findChildren<QWidget*>(QStringLiteral("kitEditorLine"))) {
            if (!line->isVisible())
                continue;
            ++lines;
            auto* name = line->findChild<TextBlock*>(QStringLiteral("productName"));
            auto* price = line->findChild<TextBlock*>(QStringLiteral("kitEditorLinePrice"));
            auto* amount = line->findChild<TextBlock*>(QStringLiteral("kitEditorAmount"));
            auto* controls = line->findChild<QWidget*>(QStringLiteral("kitEditorLineControls"));
            ASSERT_TRUE(name && price && amount && controls);
            EXPECT_FALSE(name->isElided()) << name->text().toStdString();
            EXPECT_FALSE(price->isElided()) << price->text().toStdString();
            EXPECT_GE(price->width(), price->sizeHint().width()) << "the price's unelided text";
            EXPECT_TRUE(price->text().endsWith(QStringLiteral(" د.ع")));
            EXPECT_FALSE(amount->isElided()) << amount->text().toStdString();
            const int nameTop = name->mapTo(line, QPoint(0, 0)).y();
            const int controlsTop = controls->mapTo(line, QPoint(0, 0)).y();
            if (size.width() > 900)
                EXPECT_LT(controlsTop, nameTop + name->height()) << "beside the name";
            else
                EXPECT_GE(controlsTop, nameTop + name->height()) << "under the name";
            EXPECT_TRUE(line->rect().contains(
                QRect(controls->mapTo(line, QPoint(0, 0)), controls->size())));
        }
        EXPECT_EQ(lines, 2);
    }
    savePng(QStringLiteral("kits"), QStringLiteral("editor-phone"));
    resizeWindow({1280, 800});

    tap(QStringLiteral("kitEditorSave"));
    waitKits(1);
    settleUntil([&] { return find(QStringLiteral("kitsRow")) != nullptr; });
    settleRoutes();
    auto* page = find<KitsPage>(QStringLiteral("kitsPage"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->notice(), QStringLiteral("أُنشئت مجموعة الوريد"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM kit_items"), 2);
    ASSERT_EQ(m_window->findChild<PageHero*>()->buttons().size(), 1);
    EXPECT_EQ(m_window->findChild<PageHero*>()->buttons().first()->options().label,
              QStringLiteral("مجموعة جديدة"));
    EXPECT_FALSE(find(QStringLiteral("kitsEmpty")));
    savePng(QStringLiteral("kits"), QStringLiteral("page-notice-desktop"));
    m_clock.advance(2999);
    drain();
    EXPECT_TRUE(page->notice().has_value());
    m_clock.advance(1);
    drain();
    EXPECT_FALSE(page->notice().has_value());
}

TEST_F(KitsScreens, RowsShowTheirWarningsAndOpenTheEditor) {
    // p4 is out of stock; "gone" is no product of the catalogue.
    seedKit("k1", "مجموعة البرد", 1, {{"p3", 2}, {"p4", 1}, {"gone", 1}},
            "2026-03-01T00:00:00.000Z");
    seedKit("k2", "مجموعة الطوارئ", 0, {{"p1", 1}}, "2026-03-02T00:00:00.000Z", "'للطوارئ فقط'");
    waitKits(2);
    showPage();
    const auto rows = shownNamed(QStringLiteral("kitsRow"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->findChild<TextBlock*>(QStringLiteral("kitsRowOut"))->text(),
              QStringLiteral("⚠ 1 غير متوفر"));
    EXPECT_EQ(rows[0]->findChild<TextBlock*>(QStringLiteral("kitsRowGone"))->text(),
              QStringLiteral("⚠ 1 محذوفة"));
    // The gone line adds nothing to the price: 2 × 2,500 + 3,500.
    EXPECT_EQ(rows[0]->findChild<TextBlock*>(QStringLiteral("kitsRowPrice"))->text(),
              QStringLiteral("8,500 د.ع"));
    EXPECT_EQ(rows[1]->findChild<TextBlock*>(QStringLiteral("kitsRowUnder"))->text(),
              QStringLiteral("للطوارئ فقط"));
    savePng(QStringLiteral("kits"), QStringLiteral("page-desktop"));
    resizeWindow({390, 844});
    savePng(QStringLiteral("kits"), QStringLiteral("page-phone"));
    resizeWindow({1280, 800});

    // The keyboard opens a row: the gone line is marked and kept.
    auto* first = shownNamed(QStringLiteral("kitsRow")).first();
    first->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    settleRoutes();
    ASSERT_TRUE(find(QStringLiteral("kitEditorModal")));
    EXPECT_TRUE(find(QStringLiteral("kitEditorGoneName")));
    EXPECT_TRUE(textOf(QStringLiteral("kitEditorProjectionText"))
                    .contains(QStringLiteral(" بدون المواد المحذوفة")));
    EXPECT_EQ(textOf(QStringLiteral("kitEditorPrice")), QStringLiteral("8,500 د.ع"));
    savePng(QStringLiteral("kits"), QStringLiteral("editor-existing-desktop"));
    tap(QStringLiteral("kitEditorSave"));
    settleUntil([&] { return find<KitsPage>(QStringLiteral("kitsPage"))->notice().has_value(); });
    EXPECT_EQ(find<KitsPage>(QStringLiteral("kitsPage"))->notice(),
              QStringLiteral("حُفظت مجموعة البرد"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM kit_items WHERE kit_id = 'k1'"), 3);
}

TEST_F(KitsScreens, ThePanelAddsAKitAndTheToastSaysWhat) {
    for (int i = 0; i < 6; ++i)
        seedKit("k" + std::to_string(i), "مجموعة " + std::to_string(i + 1), 1,
                {{"p2", 1}, {"p9", 2}}, "2026-03-0" + std::to_string(i + 1) + "T00:00:00.000Z");
    seedKit("k-cold", "مجموعة السكري", 1, {{"p5", 1}, {"gone", 1}}, "2026-03-09T00:00:00.000Z");
    seedKit("k-off", "مجموعة موقوفة", 0, {{"p7", 1}}, "2026-03-10T00:00:00.000Z");
    waitKits(8);
    // The button and its toast as a sell screen carries them.
    auto* host = show(new QWidget, {1280, 800});
    auto* placed = new KitsButton(*m_container, KitsButtonVariant::bar, host);
    placed->move(20, 20);
    placed->resize(placed->sizeHint());
    placed->show();
    auto* toast = new KitToast(*m_container, host);
    drain();
    auto* button = find<KitsButton>(QStringLiteral("kitsButton"));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->showsLabel());
    button->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Space);
    settleRoutes();
    ASSERT_TRUE(find(QStringLiteral("kitsPanel")));
    // More than five active kits: the search box shows and has the focus.
    auto* search = find<ModalTextField>(QStringLiteral("kitsPanelSearch"));
    ASSERT_TRUE(search && search->isVisible());
    settleUntil([&] { return search->edit()->hasFocus(); });
    EXPECT_TRUE(search->edit()->hasFocus());
    EXPECT_EQ(textOf(QStringLiteral("kitsPanelCount")), QStringLiteral("7 مجموعات"));
    EXPECT_EQ(shownNamed(QStringLiteral("kitsPanelRow")).size(), 7);
    savePng(QStringLiteral("kits"), QStringLiteral("panel-desktop"));
    // A query matches a line's name; a paused kit's name matches nothing.
    type(QStringLiteral("موقوفة"));
    EXPECT_TRUE(find(QStringLiteral("kitsPanelNoMatch")));
    search->edit()->clear();
    type(QStringLiteral("insulin"));
    const auto rows = shownNamed(QStringLiteral("kitsPanelRow"));
    ASSERT_EQ(rows.size(), 1);
    rows.first()->activate();
    settleUntil([&] { return toast->isShown(); });
    ASSERT_TRUE(toast->isShown());
    // The gone line was skipped: the warning form, one line on the bill.
    EXPECT_TRUE(toast->shown()->isWarning());
    EXPECT_TRUE(toast->shown()->message().startsWith(QStringLiteral("أُضيف صنف واحد")));
    EXPECT_EQ(m_container->read(cartProvider).state().lines.size(), 1);
    toast->settle();
    savePng(QStringLiteral("kits"), QStringLiteral("toast-desktop"));
    m_clock.advance(3799);
    drain();
    EXPECT_TRUE(toast->isShown());
    m_clock.advance(1);
    drain();
    EXPECT_FALSE(toast->isShown());
    EXPECT_FALSE(m_container->read(lastKitAdditionProvider).state().has_value());

    // Escape closes the panel and changes nothing; the phone form is a sheet.
    resizeWindow({390, 844});
    button = find<KitsButton>(QStringLiteral("kitsButton"));
    button->activate();
    settleRoutes();
    ASSERT_TRUE(find(QStringLiteral("kitsPanel")));
    savePng(QStringLiteral("kits"), QStringLiteral("panel-phone"));
    key(Qt::Key_Escape);
    settleRoutes();
    EXPECT_FALSE(topRoute());
    EXPECT_EQ(m_container->read(cartProvider).state().lines.size(), 1);
    // A tap on the pill hides it at once.
    m_container->read(lastKitAdditionProvider).use(m_container->read(activeKitsProvider).first());
    drain();
    ASSERT_TRUE(toast->isShown());
    toast->settle();
    savePng(QStringLiteral("kits"), QStringLiteral("toast-phone"));
    toast->pill()->activate();
    drain();
    EXPECT_FALSE(toast->isShown());
}

// A kit with a prescription product raises the kit toast and the dispense
// toast at once: the dispense toast stands below the kit toast, clear of it
// however many lines the kit's message takes, and goes back up when the kit
// toast hides.
TEST_F(KitsScreens, TheDispenseToastStandsBelowTheKitToast) {
    seedKit("k-rx", "مجموعة الالتهاب", 1, {{"p1", 1}, {"p2", 1}, {"gone", 1}},
            "2026-03-01T00:00:00.000Z");
    waitKits(1);
    for (const QSize size : {QSize(1280, 800), QSize(390, 844)}) {
        SCOPED_TRACE(size.width());
        auto* host = show(new QWidget, size);
        auto* kit = new KitToast(*m_container, host);
        auto* dispense = new DispenseToast(*m_container, host);
        m_container->read(cartProvider).clear();
        m_container->read(lastKitAdditionProvider)
            .use(m_container->read(activeKitsProvider).first());
        settleUntil([&] { return kit->isShown() && dispense->pill()->isShown(); });
        ASSERT_TRUE(kit->isShown());
        ASSERT_TRUE(dispense->pill()->isShown());
        kit->settle();
        drain();
        const int pad = dpi(14);
        const auto pill = [&] {
            return dispense->pill()->geometry().adjusted(pad, pad, -pad, -pad);
        };
        // Wait for the pill's move below the kit toast to end.
        settleUntil([&] { return pill().top() > kit->geometry().bottom(); });
        EXPECT_FALSE(pill().intersects(kit->geometry()));
        EXPECT_GT(pill().top(), kit->geometry().bottom());
        savePng(QStringLiteral("kits"), QStringLiteral("toasts-stacked-%1").arg(size.width()));
        // The kit toast goes: the dispense toast moves back up.
        kit->pill()->activate();
        settleUntil([&] { return pill().top() <= dpi(24) + 1; });
        EXPECT_NEAR(pill().top(), dpi(24), 1);
        m_container->read(lastDispenseNoticeProvider).clear();
    }
}

// The sell screens' request for a new kit opens the editor once, by itself.
TEST_F(KitsScreens, APendingNewKitOpensTheEditorOnce) {
    m_container->read(pendingNewKitProvider).request();
    showPage();
    settleUntil([&] { return find(QStringLiteral("kitEditorModal")) != nullptr; });
    ASSERT_TRUE(find(QStringLiteral("kitEditorModal")));
    EXPECT_TRUE(find<ModalTextField>(QStringLiteral("kitEditorName"))->edit()->hasFocus());
    key(Qt::Key_Escape);
    settleRoutes();
    EXPECT_FALSE(topRoute());
    showPage();
    drain();
    EXPECT_FALSE(topRoute());
}

TEST_F(KitsScreens, TheButtonHasThreeFormsAndTheBarLabelNeedsRoom) {
    auto* host = show(new QWidget, {900, 600});
    auto* bar = new KitsButton(*m_container, KitsButtonVariant::bar, host);
    auto* simple = new KitsButton(*m_container, KitsButtonVariant::simple, host);
    auto* icon = new KitsButton(*m_container, KitsButtonVariant::icon, host);
    bar->move(20, 20);
    simple->move(120, 20);
    icon->move(280, 20);
    for (auto* b : {bar, simple, icon}) {
        b->resize(b->sizeHint());
        b->show();
    }
    drain();
    EXPECT_FALSE(bar->showsLabel());
    EXPECT_EQ(bar->height(), 42);
    EXPECT_EQ(simple->height(), 58);
    EXPECT_EQ(icon->size(), QSize(40, 40));
    EXPECT_EQ(icon->tip(), QStringLiteral("مجموعات"));
    resizeWindow({901, 600});
    EXPECT_TRUE(bar->showsLabel());
    bar->resize(bar->sizeHint());
    savePng(QStringLiteral("kits"), QStringLiteral("buttons"));
}

}  // namespace
}  // namespace velora
