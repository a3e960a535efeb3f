// A new pharmacy from a fresh device to its home, against the backend
// stand-in on loopback and through the real root, gate, screens and sync
// engine, driven by object name; then a relaunch and a second device that
// claims a manager's invitation.

#include "app/root/app_root.h"
#include "app/root/pharmacy_app.h"
#include "backend_standin.h"
#include "core/backend/backend_client.h"
#include "core/config/app_support.h"
#include "core/database/app_database.h"
#include "core/security/secretbox_key_protector.h"
#include "data/boot/boot_database.h"
#include "domain/staff/phone_number.h"
#include "features/gate/presentation/app_gate.h"
#include "features/signin/presentation/pin_pad.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/controls/hover_button.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

namespace velora {
namespace {

using testing::await;

constexpr const char* kAnonKey = "anon-key-for-tests";
const QString kKey = QStringLiteral("first run key");
const QString kOwnerPhone = QStringLiteral("07701234567");
const QString kManagerPhone = QStringLiteral("07709876543");
const QString kPassword = QStringLiteral("owner-secret-1");

class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        standin::BackendStandin::Options options;
        options.anonKey = kAnonKey;
        m_standin = std::make_unique<standin::BackendStandin>(options);
        m_standin->start();
        QFile id(m_dir.filePath(QStringLiteral("machine-id")));
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write("0123456789abcdef0123456789abcdef\n");
    }
    void TearDown() override {
        closeDevice();
        m_standin->stop();
        appsupport::overrideFolder(std::nullopt);
    }

    // Starts the program on a device folder, as start-up does.
    void launch(const QString& device) {
        // The folder override has to be in place before the database boots and the index is read.
        // A known name finds its old files again, a new one starts from an empty folder.
        const QString folder = m_dir.filePath(device);
        QDir().mkpath(folder);
        appsupport::overrideFolder(folder);
        auto protector = std::make_shared<security::SecretboxKeyProtector>(
            security::SecretboxKeyProtector::Options{m_dir.filePath(QStringLiteral("machine-id")),
                                                     4242u});
        m_client = std::make_unique<backend::BackendClient>(
            QString::fromStdString(m_standin->url()), QString::fromLatin1(kAnonKey),
            folder + QStringLiteral("/session"), protector, Clock::system());
        // The stored session is restored before the root is built, so the gate starts out knowing
        // whether someone is signed in.
        await(m_client->restoreSession());
        BootedApp booted = await(bootDatabase(kKey));
        DatabaseIndex index = DatabaseIndexStore(folder).read();
        // The root gets a bare pointer to the client, so the client must outlive it.
        m_root =
            std::make_unique<AppRoot>(std::move(booted), std::move(index), kKey, m_client.get());
        m_root->resize(1366, 768);
        m_root->show();
        m_root->activateWindow();
        QApplication::setActiveWindow(m_root.get());
    }
    // Takes the device down from the top: the root first, then the events it left behind, then the
    // database, and the client last. It can be called on a device already closed, since the resets
    // do nothing on null and the database is closed only when open.
    void closeDevice() {
        m_root.reset();
        testing::drainEvents(10);
        if (AppDatabase::isOpen()) {
            await(AppDatabase::instance()->close());
        }
        m_client.reset();
    }

    // Null as long as the root's content is not the pharmacy app.
    AppGate* gate() {
        auto* app = qobject_cast<PharmacyApp*>(m_root->content());
        return app ? app->gate() : nullptr;
    }
    // Gives an empty name while there is no gate or screen, so reach() can poll it without checks
    // of its own.
    QString screenName() {
        AppGate* g = gate();
        return g && g->screen() ? g->screen()->objectName() : QString();
    }
    // Waits for the gate to show `name`; fails with what it shows instead.
    void reach(const char* name) {
        // The wait only gives the screen time to come; the comparison after it decides, and so its
        // message names the screen actually shown.
        testing::waitUntil([&] { return screenName() == QLatin1String(name); }, 120000);
        testing::drainEvents(5);
        ASSERT_EQ(screenName(), QLatin1String(name));
    }
    template <class W = QWidget>
    W* find(const char* name) {
        // Searches the whole tree under the root by type and object name. A miss is recorded as a
        // failure and returned as null, so callers still check the pointer before using it.
        W* w = m_root->findChild<W*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    void fill(const char* field, const QString& text) {
        auto* f = find<AuthField>(field);
        ASSERT_TRUE(f);
        // The text is set in one go on the inner line edit, without key events.
        f->edit()->setText(text);
        testing::drainEvents(2);
    }
    void press(const char* name) {
        auto* b = find<HoverButton>(name);
        ASSERT_TRUE(b);
        b->activate();
        testing::drainEvents(2);
    }
    void typePin(const QString& pin) {
        auto* pad = find<PinPad>("pinPad");
        if (!pad) {
            pad = m_root->findChild<PinPad*>();
        }
        ASSERT_TRUE(pad);
        // The keys are sent straight to the pad, one press and one release for each digit.
        pad->setFocus(Qt::OtherFocusReason);
        for (const QChar c : pin) {
            // Adds the digit to Key_0, so '2' becomes Key_2. The PIN must consist of digits, since
            // digitValue() is -1 for other characters.
            QKeyEvent keyPress(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier,
                               QString(c));
            QApplication::sendEvent(pad, &keyPress);
            QKeyEvent keyRelease(QEvent::KeyRelease, Qt::Key_0 + c.digitValue(), Qt::NoModifier,
                                 QString(c));
            QApplication::sendEvent(pad, &keyRelease);
        }
        testing::drainEvents(5);
    }
    bool standinHas(const char* table, const char* column, const std::string& value) {
        for (const auto& row : m_standin->store().rows(table)) {
            // The order of the checks matters: reading a missing key from a const row is not
            // allowed, and a null cell must be passed over rather than compared.
            if (row.contains(column) && row[column].is_string() && row[column] == value) {
                return true;
            }
        }
        return false;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<standin::BackendStandin> m_standin;
    std::unique_ptr<backend::BackendClient> m_client;
    std::unique_ptr<AppRoot> m_root;
};

TEST_F(FirstRunTest, ANewPharmacyReachesItsHomeAndAnInvitedManagerJoinsOnASecondDevice) {
    // Device one: sign-up, a new pharmacy, the first download, a PIN, the
    // terminal, the home.
    launch(QStringLiteral("device-1"));
    reach("signInScreen");
    press("signInSignUpLink");
    ASSERT_TRUE(m_root->findChild<QWidget*>(QStringLiteral("signUpScreen")));
    fill("signUpPhone", kOwnerPhone);
    fill("signUpPassword", kPassword);
    fill("signUpConfirmation", kPassword);
    press("signUpButton");
    reach("onboardingScreen");
    press("onboardingCreateTile");
    fill("onboardingName", QStringLiteral("صيدلية الشفاء"));
    fill("onboardingOwner", QStringLiteral("أمل حسن"));
    press("onboardingCreateButton");
    reach("setPinScreen");
    typePin(QStringLiteral("2468"));
    typePin(QStringLiteral("2468"));
    reach("provisionScreen");
    // The code is already filled in; this pharmacy has no terminal yet, so it is the first one.
    ASSERT_EQ(find<AuthField>("provisionCode")->text(), QStringLiteral("POS1"));
    press("provisionButton");
    reach("posHome");

    // The new terminal and the profile's PIN travel up; the profile comes back.
    const std::string owner = m_client->userId()->toStdString();
    testing::waitUntil([&] { return standinHas("terminals", "code", "POS1"); }, 60000);
    EXPECT_TRUE(standinHas("terminals", "code", "POS1"));
    testing::waitUntil(
        [&] {
            for (const auto& row : m_standin->store().rows("profiles")) {
                // The row must be the owner's and its hash a string; a null hash does not end the
                // wait.
                if (row["id"] == owner && row["pin_hash"].is_string()) {
                    return true;
                }
            }
            return false;
        },
        60000);
    // The sign-up above created the pharmacy, so the first row is the one wanted.
    const std::string pharmacy =
        m_standin->store().rows("pharmacies").at(0)["id"].get<std::string>();

    // Relaunch on the same folder: locked, and the PIN opens the home.
    closeDevice();
    // The same name means the same folder, so the gate asks for the PIN instead of a sign-in.
    launch(QStringLiteral("device-1"));
    reach("pinUnlockScreen");
    typePin(QStringLiteral("2468"));
    reach("posHome");

    // The owner invites a manager through the client.
    nlohmann::ordered_json invite = {{"pharmacy_id", pharmacy},
                                     {"invited_by", owner},
                                     {"phone", "+964" + kManagerPhone.mid(1).toStdString()},
                                     {"full_name", "باسم علي"},
                                     {"role", "manager"}};
    // The claim code comes from the row the insert returns, and it is read here because
    // closeDevice() then drops the client.
    const auto made = await(m_client->insert(QStringLiteral("staff_invites"), invite));
    const QString code = QString::fromStdString(made["claim_code"].get<std::string>());
    closeDevice();

    // Device two: sign-up with the code, the claim, the download, a PIN,
    // the terminal (a manager may), the home.
    launch(QStringLiteral("device-2"));
    reach("signInScreen");
    press("signInSignUpLink");
    fill("signUpPhone", kManagerPhone);
    fill("signUpPassword", kPassword);
    fill("signUpConfirmation", kPassword);
    fill("signUpCode", code);
    // The button is looked up anew on each poll and pressed only once it is active.
    testing::waitUntil([&] { return find<AuthButton>("signUpButton")->isActiveButton(); }, 30000);
    press("signUpButton");
    reach("onboardingScreen");
    press("onboardingClaim");
    reach("setPinScreen");
    typePin(QStringLiteral("1357"));
    typePin(QStringLiteral("1357"));
    reach("provisionScreen");
    EXPECT_EQ(find<AuthField>("provisionCode")->text(), QStringLiteral("POS2"))
        << "the first device's terminal came back by pull";
    press("provisionButton");
    reach("posHome");
}

}  // namespace
}  // namespace velora
