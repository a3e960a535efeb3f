// The users page: the invitation path through the page, the switches and
// the role selector with their refusals, and the read-only view.

#include "features/staff/presentation/users_page.h"
#include "data/staff/profile_override_providers.h"
#include "data/staff/staff_providers.h"
#include "kit/modal/modal_text_field.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/nav/page_search_field.h"
#include "kit/nav/page_select.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/overlay_route.h"
#include "kit/page/page_button.h"
#include "kit/page/page_empty.h"
#include "kit/page/page_hero.h"
#include "kit/page/page_icon_button.h"
#include "kit/page/page_table.h"
#include "kit/page/stat_card.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"
#include "staff_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace velora {
namespace {

using json = nlohmann::ordered_json;

using testing::await;

class UsersPageTest : public testing::StaffFixture {
protected:
    // The snack bars run on the fixture's still clock: a note stays until the
    // next one takes its place, so a loaded machine cannot let it leave before
    // the test reads it.
    UsersPageTest() { FloatingMessenger::setClock(&m_clock); }
    ~UsersPageTest() override { FloatingMessenger::setClock(nullptr); }

    void open(int width = 1366, int height = 900) {
        if (!m_window)
            window(width, height);
        // The page before goes first, and its one-time reads with it.
        delete m_window->takeCentralWidget();
        testing::drainEvents();
        m_page = new UsersPage(*m_container);
        showPage(m_page);
        settle([this] {
            return (find("userDetail") != nullptr || find("usersEmpty") != nullptr) &&
                   sourcesRead();
        });
    }
    // Each source that arrives redraws the page, which would take an open
    // menu with it: the page is ready once all have arrived.
    bool sourcesRead() {
        const auto read = [this](const auto& provider) {
            return !m_container->read(provider).isLoading();
        };
        return read(staffMembersProvider) && read(rolePermissionMatrixProvider) &&
               read(profileOverridesProvider) && read(roleDiscountCeilingsProvider) &&
               read(profileDiscountCeilingsProvider) &&
               (!m_container->read(canProvider(Permission::manageStaff)) ||
                read(pendingInvitesProvider(m_pharmacyId)));
    }
    PageButton* heroButton(const QString& label) {
        for (auto* b : find<PageHero>("usersHero")->buttons()) {
            if (b->options().label == label)
                return b;
        }
        return nullptr;
    }
    QString snack() {
        auto* current = OverlayHost::of(m_window.get())->snackBars()->current();
        return current ? current->options().text : QString();
    }
    QString errorText() {
        auto* text = find<TextBlock>("usersErrorText");
        return text ? text->text() : QString();
    }
    QString stat(const char* name) { return find<StatCard>(name)->options().value; }
    PageTableView* table() {
        auto* t = find<PageTable>("usersTable");
        return t && t->isVisible() ? t->view() : nullptr;
    }
    // The table's row of the person called `name`, or -1.
    int rowOf(const QString& name) {
        auto* view = table();
        for (int r = 0; view && r < view->model()->rowCount(); ++r) {
            if (view->model()->index(r, 1).data().toString() == name)
                return r;
        }
        return -1;
    }
    void click(const QString& name, int column) {
        const int r = rowOf(name);
        ASSERT_GE(r, 0) << name.toStdString();
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {},
                          table()->cellRect(r, column).center());
    }
    void chooseRole(int entry) {
        auto* select = find<PageSelect>("userDetailRole");
        ASSERT_TRUE(select && select->isEnabledSelect());
        select->activate();
        ASSERT_TRUE(select->openMenu());
        const auto entries = select->openMenu()->findChildren<HoverButton*>("pageSelectMenuEntry");
        ASSERT_EQ(entries.size(), 4);
        entries[entry]->activate();
        // A pick takes the menu off the screen at once.
        EXPECT_FALSE(find<HoverButton>("pageSelectMenuEntry"));
    }

    UsersPage* m_page = nullptr;
};

TEST_F(UsersPageTest, InviteHandOverPendingAndRevoke) {
    open();
    heroButton(QStringLiteral("دعوة موظف"))->activate();
    settle([this] { return find("inviteModal") != nullptr; });
    find<ModalTextField>("inviteName")->edit()->setText(QStringLiteral("سارة علي"));
    find<ModalTextField>("invitePhone")->edit()->setText(QStringLiteral("0770 111 2233"));
    testing::drainEvents();
    find<PosModalButton>("inviteSend")->activate();
    settle([this] { return find("inviteHandover") != nullptr; });
    const QString code = find<QLabel>("inviteCode")->text();
    find<PosModalButton>("inviteDone")->activate();
    settle([this] { return !snack().isEmpty(); });
    EXPECT_EQ(snack(), QStringLiteral("أُرسلت الدعوة — يظهر الحساب بعد أن يقبلها الموظف"));

    // The page reads the invitations again when it is shown again.
    open();
    settle([this] { return find("usersPending") != nullptr; });
    ASSERT_TRUE(find("usersPending"));
    EXPECT_EQ(find<QLabel>("pendingCode")->text(), code);
    // The page's clock stands still at the fixture's start, before the
    // invitation: seven whole days are left.
    EXPECT_EQ(find<TextBlock>("pendingDays")->text(), QStringLiteral("تنتهي بعد 7 أيام"));
    snapshot(m_window.get(), QStringLiteral("users-pending-desktop"));

    find<PageIconButton>("pendingRevoke")->activate();
    settle([this] { return snack() == QStringLiteral("أُلغيت الدعوة"); });
    EXPECT_EQ(snack(), QStringLiteral("أُلغيت الدعوة"));
    settle([this] { return find("usersPending") == nullptr; });
    EXPECT_FALSE(find("usersPending"));
}

TEST_F(UsersPageTest, AClaimedInvitationCannotBeWithdrawn) {
    // An invitation claimed on the staff member's device after the page read
    // the list: withdrawing it says so instead of "أُلغيت الدعوة".
    json row = {{"pharmacy_id", m_pharmacyId.toStdString()},
                {"invited_by", m_ownerId.toStdString()},
                {"phone", "+9647708889900"},
                {"full_name", "باسم"},
                {"role", "cashier"}};
    auto insert =
        m_client->insert(QStringLiteral("staff_invites"), row, QStringLiteral("claim_code"));
    const json invite = await(std::move(insert));
    open();
    settle([this] { return find("usersPending") != nullptr; });
    ASSERT_TRUE(find("pendingRevoke"));
    {
        QTemporaryDir folder;
        backend::BackendClient other(QString::fromStdString(m_standin->url()),
                                     QString::fromLatin1(kAnonKey), folder.path(), nullptr,
                                     m_clock);
        await(other.signUp(*PhoneNumber::toLoginEmail(QStringLiteral("07708889900")),
                           QStringLiteral("pw-staff-1")));
        await(other.call(QStringLiteral("fn_claim_staff_invite"),
                         json{{"p_code", invite.at("claim_code")}}));
        await(other.signOut());
    }
    find<PageIconButton>("pendingRevoke")->activate();
    settle([this] { return !snack().isEmpty(); });
    EXPECT_TRUE(snack().contains(QStringLiteral("استخدمها الموظف بالفعل")))
        << snack().toStdString();
    EXPECT_NE(snack(), QStringLiteral("أُلغيت الدعوة"));
}

TEST_F(UsersPageTest, RoleChangesSwitchesAndTheirRefusals) {
    person("c1", "cashier", "بلال");
    person("c2", "pharmacist", "دنيا", 0);
    open();
    EXPECT_EQ(stat("usersCount"), QStringLiteral("3"));
    EXPECT_EQ(stat("usersActive"), QStringLiteral("2"));
    EXPECT_EQ(stat("usersWithoutPin"), QStringLiteral("2"));
    EXPECT_EQ(find<StatCard>("usersWithoutPin")->options().tone, Tone::warn);

    // Select the cashier and make them a pharmacist through the selector.
    click(QStringLiteral("بلال"), 1);
    settle([this] { return m_page->shownId() == QStringLiteral("c1"); });
    EXPECT_EQ(table()
                  ->model()
                  ->index(rowOf(QStringLiteral("بلال")), 0)
                  .data(page_table_role::selected)
                  .toBool(),
              true);
    snapshot(m_window.get(), QStringLiteral("users-desktop"));
    chooseRole(2);  // pharmacist
    // Written, and read back into the page, which redraws the selector.
    settle([this] {
        const auto v = value("SELECT role FROM profiles WHERE id = 'c1'");
        auto* select = find<PageSelect>("userDetailRole");
        return std::holds_alternative<QString>(v) && std::get<QString>(v) == u"pharmacist" &&
               select && select->value().toString() == u"pharmacist";
    });
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1);

    // The only owner keeps the role: the refusal shows, nothing is written.
    click(QStringLiteral("أمل الراوي"), 1);
    settle([this] { return m_page->shownId() == m_ownerId; });
    chooseRole(1);  // manager
    settle([this] { return !errorText().isEmpty(); });
    EXPECT_EQ(errorText(), QStringLiteral("لا يمكن تغيير دور آخر حساب بصلاحية مدير النظام"));
    EXPECT_EQ(count("SELECT count(*) FROM profiles WHERE role = 'owner'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM outbox"), 1);
    EXPECT_EQ(find<PageSelect>("userDetailRole")->value().toString(), QStringLiteral("owner"));

    // Switching oneself off is refused in the strip; the switch stays on.
    click(QStringLiteral("أمل الراوي"), 3);
    settle([this] { return errorText() == QStringLiteral("لا يمكنك إيقاف حسابك أنت"); });
    EXPECT_EQ(errorText(), QStringLiteral("لا يمكنك إيقاف حسابك أنت"));
    EXPECT_EQ(count("SELECT is_active FROM profiles WHERE id = '" + m_ownerId.toStdString() + "'"),
              1);
    snapshot(m_window.get(), QStringLiteral("users-error-desktop"));

    // A change that goes through clears the strip: Space on the keyboard's
    // current row works its switch.
    table()->setFocus();
    table()->setCurrentIndex(table()->model()->index(rowOf(QStringLiteral("دنيا")), 0));
    QTest::keyClick(table(), Qt::Key_Space);
    settle([this] { return errorText().isEmpty(); });
    EXPECT_EQ(count("SELECT is_active FROM profiles WHERE id = 'c2'"), 1);
}

TEST_F(UsersPageTest, SearchAndPhoneForm) {
    person("c1", "cashier", "بلال");
    window(390, 844);
    open();
    snapshot(m_window.get(), QStringLiteral("users-phone"));
    find<PageSearchField>("usersSearch")->edit()->setText(QStringLiteral("zzz"));
    settle([this] { return find("usersEmpty") != nullptr; });
    EXPECT_TRUE(find<PageEmpty>("usersEmpty"));
    snapshot(m_window.get(), QStringLiteral("users-empty-search-phone"));
}

TEST_F(UsersPageTest, WithoutTheRightEverythingIsInert) {
    sql({"UPDATE role_permissions SET allowed = 0 WHERE permission = 'manage_staff'"});
    settle([this] { return !m_container->read(canProvider(Permission::manageStaff)); });
    person("c1", "cashier", "بلال");
    open();
    EXPECT_FALSE(heroButton(QStringLiteral("دعوة موظف"))->isEnabledButton());
    EXPECT_FALSE(heroButton(QStringLiteral("الصلاحيات"))->isEnabledButton());
    EXPECT_FALSE(find("usersPending"));
    // The switch is inert: a click on it only selects the row.
    click(QStringLiteral("بلال"), 3);
    settle([this] { return m_page->shownId() == QStringLiteral("c1"); });
    EXPECT_EQ(count("SELECT is_active FROM profiles WHERE id = 'c1'"), 1);
    EXPECT_EQ(table()->model()->index(rowOf(QStringLiteral("بلال")), 3).data(Qt::ToolTipRole),
              QStringLiteral("الحساب مفعّل"));
    EXPECT_FALSE(find<PageSelect>("userDetailRole")->isEnabledSelect());
    EXPECT_FALSE(find("userDetailEditPermissions"));
}

}  // namespace
}  // namespace velora
