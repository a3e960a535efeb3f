// The permissions page: a person's permission through its three states, a
// role ceiling with a bad value, locks and the read-only view.

#include "features/staff/presentation/permissions_page.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/modal_text_field.h"
#include "kit/page/page_button.h"
#include "kit/page/page_pill.h"
#include "kit/page/page_tabs.h"
#include "kit/text/fit_text.h"
#include "kit/text/text_block.h"
#include "staff_fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace velora {
namespace {

using json = nlohmann::ordered_json;

class PermissionsPageTest : public testing::StaffFixture {
protected:
    void open(int width = 1366, int height = 900) {
        // A second open() keeps the existing window and puts a new page into it, so its width and
        // height are then ignored.
        if (!m_window)
            window(width, height);
        showPage(new PermissionsPage(*m_container));
        // Either view ends the wait, so a test can also open the page with nobody to show.
        settle([this] { return find("personCard") || find("personEmpty"); });
    }
    QWidget* row(const char* wire) { return find((std::string("permissionRow-") + wire).c_str()); }
    HoverButton* key(const char* wire, const char* name) {
        // A missing row gives null instead of a failure, which lets conditions ask while the page
        // is still being rebuilt.
        QWidget* r = row(wire);
        return r ? r->findChild<HoverButton*>(QString::fromLatin1(name)) : nullptr;
    }
    QString pill(const char* wire) {
        QWidget* r = row(wire);
        auto* p = r ? r->findChild<PagePill*>(QStringLiteral("permissionStatus")) : nullptr;
        return p ? p->options().label : QString();
    }
    bool chosen(const char* wire, const char* name) {
        auto* k = key(wire, name);
        // Read from a dynamic property. Where it was not set, or the key is missing, the result is
        // false.
        return k && k->property("velora_chosen").toBool();
    }
    // The key's label is drawn whole inside the key, at a readable size.
    void expectLabelFits(const char* wire, const char* name) {
        auto* k = key(wire, name);
        ASSERT_TRUE(k) << name;
        auto* label = k->findChild<FitText*>(QStringLiteral("triKeyText"));
        ASSERT_TRUE(label) << name;
        // Three separate conditions: the label lies inside the key, its drawn line lies inside the
        // label, and the text was shrunk to no less than three quarters of its size.
        EXPECT_TRUE(k->rect().contains(label->geometry())) << name;
        // Starts at 0,0 because the line is measured in the label's own coordinates, unlike
        // geometry() above, which is relative to the key.
        const QRectF slot(QPointF(0, 0), QSizeF(label->size()));
        EXPECT_TRUE(slot.contains(label->lineRect(slot, Qt::RightToLeft))) << name;
        EXPECT_GE(label->scaleFor(slot.size()), 0.75) << name;
    }
    QString note(const char* name) {
        auto* n = find<ModalNote>(name);
        // An empty text stands for a note that is not up, so callers can poll it without a null
        // check.
        return n ? n->findChild<TextBlock*>()->text() : QString();
    }
    // What the pull would write once the backend has the change.
    void pulledDeparture(const QString& profile, const char* wire, std::optional<int> allowed) {
        // The old row goes first, so at most one is left for this person and permission. Without a
        // value nothing is put back, and the person follows the role again.
        sql({"DELETE FROM profile_permissions WHERE profile_id = '" + profile.toStdString() +
             "' AND permission = '" + wire + "'"});
        if (allowed) {
            sql(
                {"INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, "
                 "allowed, updated_at) VALUES (lower(hex(randomblob(8))), '" +
                 m_pharmacyId.toStdString() + "', '" + profile.toStdString() + "', '" + wire +
                 "', " + std::to_string(*allowed) + ", 'x')"});
        }
    }
};

TEST_F(PermissionsPageTest, APersonsPermissionThroughItsThreeStates) {
    const QString staffId = staffOnBackend(QStringLiteral("07701239876"));
    // The local profile takes the id of the backend account, so an edit made on this row reaches a
    // person the backend knows.
    sql(
        {"INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
         "updated_at) VALUES ('" +
         staffId.toStdString() + "', '" + m_pharmacyId.toStdString() +
         "', 'بلال', 'cashier', 1, 'x', 'x')"});
    grant("cashier", "sell");
    open();
    settle([this] { return row("sell") != nullptr; });
    ASSERT_TRUE(row("sell")) << "the first non-owner is shown";
    EXPECT_TRUE(chosen("sell", "triRole"));
    EXPECT_EQ(pill("sell"), QStringLiteral("الدور يسمح"));
    for (const char* name : {"triDeny", "triRole", "triAllow"})
        expectLabelFits("sell", name);

    struct Step {
        const char* key;
        // What the sync would bring: 0 or 1 for a row of the person, empty for no row.
        std::optional<int> pulled;
        const char* pill;
        const char* serverAllowed;  // "" for no row on the backend
    };
    // The page starts on triRole, so each step is a real change from the one before: role to deny,
    // deny to allow, and back to the role, which has to remove the backend's row.
    const Step steps[] = {{"triDeny", 0, "ممنوع عنه", "0"},
                          {"triAllow", 1, "مسموح له", "1"},
                          {"triRole", std::nullopt, "الدور يسمح", ""}};
    for (const Step& s : steps) {
        // By the keyboard: the focus stays on the key through the redraws.
        key("sell", s.key)->setFocus();
        QTest::keyClick(key("sell", s.key), Qt::Key_Space);
        // An error ends the wait as well, so a refused save shows its text in the failure message
        // below.
        settle([this] {
            return !note("permissionsNotice").isEmpty() || !note("permissionsError").isEmpty();
        });
        EXPECT_EQ(note("permissionsNotice"),
                  QStringLiteral("حُفظ على الخادم — يظهر هنا خلال ثوانٍ عند وصول المزامنة"))
            << s.key << note("permissionsError").toStdString();
        // Stays empty when no row is found, which keeps a removed row apart from a stored 0.
        std::string onServer;
        for (const auto& r : m_standin->store().rows("profile_permissions")) {
            if (r["profile_id"] == staffId.toStdString() && r["permission"] == "sell")
                onServer = std::to_string(r["allowed"].get<int>());
        }
        EXPECT_EQ(onServer, s.serverAllowed) << s.key;
        // The key is looked up again, so after a rebuild the focus has to be on the new key and
        // not merely on the old one.
        EXPECT_EQ(QApplication::focusWidget(), key("sell", s.key)) << s.key;
        // The save alone reaches the backend. The page draws the new state from local rows, so the
        // sync is played here before the key and the pill are checked.
        pulledDeparture(staffId, "sell", s.pulled);
        settle([&] { return chosen("sell", s.key); });
        EXPECT_TRUE(chosen("sell", s.key));
        EXPECT_EQ(pill("sell"), QString::fromUtf8(s.pill));
        // Tests for a value, not for its truth: the 0 of triDeny counts as set, so the return to
        // the role is the one step without a picture.
        if (s.pulled)
            snapshot(m_window.get(), QStringLiteral("permissions-person-") +
                                         QString::fromLatin1(s.key) + QStringLiteral("-desktop"));
    }
    // Locks: the audit log is for managers only, staff rights for the owner.
    EXPECT_TRUE(row("view_audit_log")->findChild<QWidget*>(QStringLiteral("permissionLock")));
    EXPECT_TRUE(row("manage_staff")->findChild<QWidget*>(QStringLiteral("permissionLock")));
}

TEST_F(PermissionsPageTest, ARoleCeilingWithABadValueThenSaved) {
    // The role holds the discount on the backend as on the device.
    auto held = m_client->call(
        QStringLiteral("fn_set_role_permission"),
        json{{"p_role", "pharmacist"}, {"p_permission", "apply_discount"}, {"p_allowed", true}});
    testing::await(std::move(held));
    // The device's side of the same state: the discount is allowed, with the ceiling of 10 that
    // the field has to load.
    grant("pharmacist", "apply_discount", 1, "10");
    open();
    find<PageTabs>("permissionsTabs")->tabs().at(1)->activate();
    settle([this] { return find("rolesList") != nullptr; });
    find<HoverButton>("roleTile-pharmacist")->activate();
    settle([this] { return find("ceilingField") != nullptr; });
    // The page rebuilds on every answer: the field is looked up each time.
    auto field = [this] { return find<ModalTextField>("ceilingField"); };
    ASSERT_TRUE(field());
    // The field can be there before its value is, so its text is awaited separately.
    settle([&] { return field()->text() == QStringLiteral("10"); });
    EXPECT_EQ(field()->text(), QStringLiteral("10")) << "the stored ceiling is loaded";

    const int calls = m_standin->requestCount("fn_set_discount_ceiling");
    field()->edit()->setText(QStringLiteral("101"));
    find<PageButton>("ceilingSave")->activate();
    // Draining is enough here, since a value out of range is refused without a request.
    testing::drainEvents();
    EXPECT_EQ(note("permissionsError"), QStringLiteral("سقف الخصم نسبة بين 0 و100"));
    EXPECT_EQ(field()->text(), QStringLiteral("101")) << "typing is never overwritten";
    snapshot(m_window.get(), QStringLiteral("permissions-role-ceiling-error-desktop"));
    field()->edit()->setText(QString());
    find<PageButton>("ceilingSave")->activate();
    testing::drainEvents();
    EXPECT_EQ(note("permissionsError"),
              QStringLiteral("سقف الدور لا يُترك فارغاً — اكتب نسبة بين 0 و100"));
    // Taken after both refusals, so neither 101 nor the empty field may have sent anything.
    EXPECT_EQ(m_standin->requestCount("fn_set_discount_ceiling"), calls);

    // Arabic-Indic digits by Enter: saved as 25 on the backend.
    field()->edit()->setText(QStringLiteral("٢٥"));
    field()->edit()->setFocus();
    QTest::keyClick(field()->edit(), Qt::Key_Return);
    settle([this] { return !note("permissionsNotice").isEmpty(); });
    EXPECT_EQ(note("permissionsNotice"),
              QStringLiteral("حُفظ على الخادم — يظهر هنا خلال ثوانٍ عند وصول المزامنة"))
        << note("permissionsError").toStdString();
    // The error left by the empty field has to go once a save succeeds.
    EXPECT_FALSE(find("permissionsError"));
    // Exactly one more: Enter must not save twice.
    EXPECT_EQ(m_standin->requestCount("fn_set_discount_ceiling"), calls + 1);
    std::optional<int> onServer;
    for (const auto& r : m_standin->store().rows("role_permissions")) {
        // A ceiling may be null, and get<int>() would throw on it, so the type is checked first.
        if (r["role"] == "pharmacist" && r["permission"] == "apply_discount" &&
            r["ceiling_pct"].is_number_integer())
            onServer = r["ceiling_pct"].get<int>();
    }
    EXPECT_EQ(onServer, 25);
    EXPECT_EQ(QApplication::focusWidget(), field()->edit()) << "the field keeps the focus";
    snapshot(m_window.get(), QStringLiteral("permissions-role-ceiling-saved-desktop"));
}

TEST_F(PermissionsPageTest, OwnersOnlyAndTheReadOnlyView) {
    open(390, 844);
    // With nobody else to show, the page falls back to the owner, whose permissions are locked.
    EXPECT_TRUE(find("ownerLock")) << "only the owner on the list";
    EXPECT_FALSE(find("ownerLockNext"));
    snapshot(m_window.get(), QStringLiteral("permissions-owner-phone"));

    sql({"UPDATE role_permissions SET allowed = 0 WHERE permission = 'manage_staff'"});
    // The page is opened again only after the provider has noticed the change, so that it is built
    // without the right to edit.
    settle([this] { return !m_container->read(canProvider(Permission::manageStaff)); });
    person("c1", "cashier", "بلال");
    // Gives c1 a departure, so there would be something to reset: the missing reset button further
    // down then comes from the view being read-only, not from an empty list.
    sql(
        {"INSERT INTO profile_permissions (id, pharmacy_id, profile_id, permission, allowed, "
         "updated_at) VALUES ('pp1', '" +
         m_pharmacyId.toStdString() + "', 'c1', 'sell', 0, 'x')"});
    open(390, 844);
    settle([this] { return row("sell") != nullptr; });
    EXPECT_FALSE(key("sell", "triAllow")->isActive());
    // The inactive keys have to stay readable too, here at phone width.
    for (const char* name : {"triDeny", "triRole", "triAllow"})
        expectLabelFits("sell", name);
    EXPECT_FALSE(find("permissionsReset"));
    snapshot(m_window.get(), QStringLiteral("permissions-person-phone"));
}

}  // namespace
}  // namespace velora
