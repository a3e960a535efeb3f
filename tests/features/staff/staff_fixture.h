#pragma once

// An owner signed in on the backend stand-in with their pharmacy, the same
// pharmacy and profile on the local database (as the first download leaves
// them), and a container of the open database around both.

#include "core/providers/provider_container.h"
#include "core/providers/provider_subscription.h"
#include "core/session/permission_providers.h"
#include "core/session/root_providers.h"
#include "core/session/session_providers.h"
#include "data/session/account_fixture.h"
#include "kit/layout/pos_layout_scope.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"

#include <QApplication>
#include <QMainWindow>

#include <memory>
#include <vector>

namespace velora::testing {

class StaffFixture : public AccountFixture {
protected:
    void SetUp() override {
        kit_motion::setInstant(true);
        AccountFixture::SetUp();
        // The stand-in keeps real time; so do the pages here.
        m_clock.setNow(QDateTime::currentDateTime());
        account();
        json params = {{"p_name", "صيدلية النور"},    {"p_owner_name", "أمل"},
                       {"p_license_no", nullptr},     {"p_city", nullptr},
                       {"p_day_start_time", "00:00"}, {"p_cash_rounding", 250}};
        auto create = m_client->call(QStringLiteral("fn_create_pharmacy"), params);
        const json answer = await(std::move(create));
        m_pharmacyId = QString::fromStdString(answer.at("pharmacy_id").get<std::string>());
        await(m_client->refreshSession());
        m_ownerId = m_client->userId().value_or(QString());
        const std::string ph = m_pharmacyId.toStdString();
        const std::string owner = m_ownerId.toStdString();
        sql({"INSERT INTO pharmacies (id, name, created_at, updated_at) VALUES ('" + ph +
                 "', 'صيدلية النور', 'x', 'x')",
             "INSERT INTO profiles (id, pharmacy_id, full_name, role, phone, pin_hash, is_active, "
             "created_at, updated_at) VALUES ('" +
                 owner + "', '" + ph +
                 "', 'أمل الراوي', 'owner', '9647701234567', 'h', 1, 'x', 'x')",
             "INSERT INTO device_state (id, value) VALUES ('profile_id', '" + owner + "')"});
        for (const char* right : {"manage_staff", "sell", "apply_discount"})
            grant("owner", right);
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock),
            supabaseProvider.overrideWithValue(m_client.get())});
        auto none = [](const auto&) {};
        m_keep.push_back(m_container->listen(currentProfileProvider, none));
        m_keep.push_back(m_container->listen(grantedPermissionsProvider, none));
        settle([this] { return m_container->read(canProvider(Permission::manageStaff)); });
    }
    void TearDown() override {
        m_window.reset();
        m_keep.clear();
        m_container.reset();
        AccountFixture::TearDown();
        kit_motion::setInstant(false);
    }

    void grant(const char* role, const char* permission, int allowed = 1,
               const char* ceiling = "NULL") {
        sql(
            {"INSERT INTO role_permissions (id, pharmacy_id, role, permission, allowed, "
             "ceiling_pct, updated_at) VALUES (lower(hex(randomblob(8))), '" +
             m_pharmacyId.toStdString() + "', '" + role + "', '" + permission + "', " +
             std::to_string(allowed) + ", " + ceiling + ", 'x')"});
    }
    void person(const char* id, const char* role, const char* name, int active = 1) {
        sql(
            {"INSERT INTO profiles (id, pharmacy_id, full_name, role, is_active, created_at, "
             "updated_at) VALUES ('" +
             std::string(id) + "', '" + m_pharmacyId.toStdString() + "', '" + name + "', '" + role +
             "', " + std::to_string(active) + ", 'x', 'x')"});
    }

    // A member of staff on the backend: invited by the owner, then claimed
    // from a device of their own. Answers the new profile's id.
    QString staffOnBackend(const QString& phone, const char* role = "cashier") {
        json row = {
            {"pharmacy_id", m_pharmacyId.toStdString()},
            {"invited_by", m_ownerId.toStdString()},
            {"phone", ("+" + PhoneNumber::normalise(phone).value_or(QString())).toStdString()},
            {"full_name", "موظف"},
            {"role", role}};
        auto insert =
            m_client->insert(QStringLiteral("staff_invites"), row, QStringLiteral("claim_code"));
        const json invite = await(std::move(insert));
        QTemporaryDir folder;
        backend::BackendClient other(QString::fromStdString(m_standin->url()),
                                     QString::fromLatin1(kAnonKey), folder.path(), nullptr,
                                     m_clock);
        auto signUp = other.signUp(*PhoneNumber::toLoginEmail(phone), QStringLiteral("pw-staff-1"));
        await(std::move(signUp));
        auto claim = other.call(QStringLiteral("fn_claim_staff_invite"),
                                json{{"p_code", invite.at("claim_code")}});
        await(std::move(claim));
        const QString id = other.userId().value_or(QString());
        auto out = other.signOut();
        await(std::move(out));
        return id;
    }

    QMainWindow* window(int width = 1280, int height = 820) {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(width, height);
        m_window->show();
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
        return m_window.get();
    }

    // Shows `page` as the window's screen, laid out for the window's width as
    // the shell lays out its pages.
    void showPage(QWidget* page) {
        auto* scope = new PosLayoutScope;
        scope->setChild(page);
        m_window->setCentralWidget(scope);
    }

    static void snapshot(QWidget* w, const QString& name, const char* area = "staff") {
        saveScreen(w, QString::fromLatin1(area), name + QStringLiteral(".png"));
    }

    // The same state at both widths: `name`-desktop at 1280 × 820 and
    // `name`-phone at 390 × 800; the window keeps its size afterwards.
    void snapshotWidths(const QString& name, const char* area = "staff") {
        const QSize before = m_window->size();
        m_window->resize(1280, 820);
        snapshot(m_window.get(), name + QStringLiteral("-desktop"), area);
        m_window->resize(390, 800);
        snapshot(m_window.get(), name + QStringLiteral("-phone"), area);
        m_window->resize(before);
        QCoreApplication::processEvents();
    }

    // Types `text` key by key, any script.
    static void type(QWidget* target, const QString& text) { typeInto(target, text); }

    // The part of that name on the screen: parts of a redrawn page wait for
    // their deletion hidden, under their old names, and are passed over.
    template <class W = QWidget>
    W* find(const char* name) const {
        if (!m_window)
            return nullptr;
        for (W* w : m_window->findChildren<W*>(QString::fromLatin1(name))) {
            if (w->isVisible())
                return w;
        }
        return nullptr;
    }

    QString m_pharmacyId;
    QString m_ownerId;
    std::unique_ptr<ProviderContainer> m_container;
    std::vector<ProviderSubscription> m_keep;
    std::unique_ptr<QMainWindow> m_window;
};

}  // namespace velora::testing
