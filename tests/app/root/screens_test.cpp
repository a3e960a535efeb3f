/*
 * Drives start-up against a temporary application-support folder and checks which window it ends
 * on: the root, an error screen or the update window. launch() fills a startup::Running that the
 * test owns, and its window and backend tell how far start-up got; a qobject_cast of the window
 * gives null when another screen came up. Where launch() waits for the user, a polling timer plays
 * the user from inside the event loop. Two tests build the error screen directly, to check its
 * layout alone. AppDatabase is shared by the whole process, so the test that launches twice closes
 * the first database in between.
 */
#include "app/root/app_root.h"
#include "app/root/startup_messages.h"
#include "app/startup/damaged_log_screen.h"
#include "app/startup/startup.h"
#include "app/startup/startup_error_app.h"
#include "app/startup/update_app.h"
#include "app/startup/update_screen.h"
#include "core/backend/backend_client.h"
#include "core/config/env.h"
#include "core/database/connection.h"
#include "core/database/wal_guard.h"
#include "core/security/local_key_store.h"
#include "core/utils/log_file.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_field.h"
#include "kit/controls/button.h"
#include "root_fixture.h"
#include "support/screen_fixture.h"
#include "update_fakes.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace velora {
namespace {

using root_test::await;

// The pictures are taken once the screens have come to rest (kit animations
// end on the next turn of the event loop).
class StartupScreens : public root_test::RootTest {
protected:
    static void save(QWidget& widget, const QString& name) {
        testing::saveScreen(&widget, QStringLiteral("root"), name);
    }
    // Held as a member so that it is in force for the whole test body, before the first screen is
    // built and until the last picture is taken.
    kit_motion::InstantScope m_motion;
};

// The real start-up path after the application object: logging, the log file
// in the (temporary) application-support folder, the key, a new database and
// the root screen.
TEST_F(StartupScreens, TheFirstScreenIsTheRootOfANewDatabase) {
    startup::prepare();
    startup::Running running;
    // The settings are complete but point at the loopback address, so start-up gets past the
    // configuration check without a real backend.
    await(startup::launch(
        &running, {QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon.key.for-tests")}));
    ASSERT_NE(running.window, nullptr);
    auto* root = qobject_cast<AppRoot*>(running.window.get());
    ASSERT_NE(root, nullptr) << "a complete configuration reaches the root";
    EXPECT_EQ(root->windowTitle(), QStringLiteral("Velora"));
    EXPECT_NE(root->container(), nullptr);
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("dispentra.db")));
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("db.key")));
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath("pharmacy.log")));
    // The window opens inside the screen's free area.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // For a top-level widget geometry() leaves out the window frame, so this checks the client
    // area only. The size is printed because a window larger than the free area is one way to
    // fail.
    EXPECT_TRUE(free.contains(root->geometry())) << root->width() << "x" << root->height();
    save(*running.window, QStringLiteral("first-screen.png"));
}

// A bit flipped in the last committed frame of a log the till left behind:
// start-up does not open the database for work, says so with the copy and
// the support file, and goes on only on the owner's typed word.
TEST_F(StartupScreens, ADamagedLogStopsStartUpUntilTheOwnerGoesOn) {
    const startup::BackendSettings settings{QStringLiteral("http://127.0.0.1:9"),
                                            QStringLiteral("anon.key.for-tests")};
    startup::prepare();
    {
        startup::Running first;
        await(startup::launch(&first, settings));
        ASSERT_NE(qobject_cast<AppRoot*>(first.window.get()), nullptr);
        // The root goes before the database is closed, so no screen is left over a closed
        // database. The close itself lets the writer below be the last connection to the file, and
        // lets the later isOpen() check speak for the second launch alone.
        first.window.reset();
        await(AppDatabase::instance()->close());
    }
    const QString database = QDir(folder()).filePath("dispentra.db");
    const QString wal = database + QStringLiteral("-wal");
    {
        // Six committed operations that never reached the file: power lost.
        db::Connection writer =
            db::Connection::open({database, security::LocalKeyStore::obtain(), true, false});
        // Without this SQLite could move the frames into the database file during a commit, and
        // the operations would no longer live in the log alone.
        writer.exec("PRAGMA wal_autocheckpoint = 0");
        for (int i = 0; i < 6; ++i) {
            // Each insert commits on its own, so it adds at least one frame to the log. Six
            // inserts with different ids therefore give the six or more frames asserted below.
            writer.exec(
                "INSERT INTO device_state (id, value, updated_at) VALUES (?, 'x', '2026-01-01')",
                {QStringLiteral("wal-test-%1").arg(i)});
        }
        // The last connection to close normally checkpoints the log and deletes it. With this
        // switch set the -wal file outlives the writer, as it would after a power cut.
        sqlite3_db_config(writer.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // Declared outside the block because the damaged bytes are compared with the file again after
    // start-up.
    QByteArray log;
    {
        QFile f(wal);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        log = f.readAll();
        // The page size stands big-endian in bytes 8 to 11 of the log's header; the lower two
        // bytes are enough for sizes up to 32768. For 4096 they are 0x10 and 0x00, and 0x10 << 8
        // gives 4096. The casts keep a byte above 0x7F from turning negative where char is signed.
        const int pageSize =
            (static_cast<unsigned char>(log[10]) << 8) | static_cast<unsigned char>(log[11]);
        // A log is a 32-byte header followed by frames, each a 24-byte frame header and one page.
        // With 4096-byte pages a log of 24752 bytes gives (24752 - 32) / 4120 = 6 frames.
        const qsizetype frames = (log.size() - 32) / (24 + pageSize);
        ASSERT_GE(frames, 6);
        // Skips the log header, the frames before the last and the last frame's own header, then
        // goes 200 bytes into its page. With six frames of 4096-byte pages that is 32 + 5 * 4120 +
        // 24 + 200 = 20856. The frame's checksum covers the page, so one flipped bit makes it fail
        // while the earlier frames still check out.
        log[32 + (frames - 1) * (24 + pageSize) + 24 + 200] ^= 0x01;
        // readAll() left the position at the end, so without the seek the bytes would be appended
        // and the damaged frame would not replace the good one.
        f.seek(0);
        ASSERT_EQ(f.write(log), log.size());
    }

    startup::Running running;
    await(startup::launch(&running, settings));
    auto* screen = qobject_cast<StartupErrorApp*>(running.window.get());
    ASSERT_NE(screen, nullptr) << "the database is not opened for work";
    EXPECT_FALSE(AppDatabase::isOpen());
    QFile walNow(wal);
    ASSERT_TRUE(walNow.open(QIODevice::ReadOnly));
    EXPECT_EQ(walNow.readAll(), log) << "the log is left as it was";
    const QStringList kept = db::WalGuard::keptCopies(database);
    // An assertion and not an expectation, because kept[0] is used below to look for the copy's
    // name in the message and the support file.
    ASSERT_EQ(kept.size(), 1);
    const QString message = screen->message();
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("تعذّر استرجاع آخر العمليات المسجّلة على هذا الجهاز.")));
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(QDir(folder()).filePath(kept[0]))));
    const QString marker = QStringLiteral("ملف الدعم (فيه ما وُجد في السجلّ):\n");
    const qsizetype at = message.indexOf(marker);
    ASSERT_GE(at, 0) << message.toStdString();
    // The path is the rest of the line after the marker; section() cuts it at the next line break,
    // so text that follows in the message does not end up in the file name.
    const QString supportPath = message.mid(at + marker.size()).section(QLatin1Char('\n'), 0, 0);
    QFile support(QDir::fromNativeSeparators(supportPath));
    ASSERT_TRUE(support.open(QIODevice::ReadOnly)) << supportPath.toStdString();
    const QString supportText = QString::fromUtf8(support.readAll());
    support.close();
    // The support file's place is known only from the message and need not be under folder(), so
    // the test removes it itself. The text was read before.
    QFile::remove(support.fileName());
    EXPECT_TRUE(supportText.startsWith(QStringLiteral("Velora \u2014 support log")));
    EXPECT_TRUE(supportText.contains(QStringLiteral("the last committed frame damaged")))
        << supportText.toStdString();
    EXPECT_TRUE(supportText.contains(kept[0]));
    screen->resize(900, 860);
    screen->show();
    // The buttons' fade-in (150 ms) ends before the picture.
    save(*screen, QStringLiteral("startup-error-damaged-log.png"));

    // Going on takes the typed word; a wrong one leaves the button off.
    screen->findChild<AuthButton*>(QStringLiteral("startupErrorAction0"))->activate();
    // The word field and the run button are looked up only after the action was activated; that
    // step asks for the word and does not yet go on.
    auto* word = screen->findChild<AuthField*>(QStringLiteral("startupErrorAction0Word"));
    auto* run = screen->findChild<AuthButton*>(QStringLiteral("startupErrorAction0Run"));
    ASSERT_TRUE(word && run);
    word->setText(QStringLiteral("نعم"));
    EXPECT_FALSE(run->isActiveButton());
    word->setText(QString::fromUtf16(startup::kDamagedLogGoOnWord));
    EXPECT_TRUE(run->isActiveButton());
    QCoreApplication::processEvents();
    save(*screen, QStringLiteral("startup-error-damaged-log-confirm.png"));
    run->activate();
    // Going on may finish on a later turn of the event loop, so the test polls for the root. The
    // root takes the error screen's place in running.window, so `screen` must not be used from
    // here on.
    waitUntil([&] { return qobject_cast<AppRoot*>(running.window.get()) != nullptr; });
    ASSERT_TRUE(AppDatabase::isOpen());
    EXPECT_EQ(db::WalGuard::keptCopies(database), kept) << "the copy stays for support";
    QFile logFile(QDir(folder()).filePath("pharmacy.log"));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(logFile.readAll()).contains(QStringLiteral("The owner chose")))
        << "the choice is logged";
}

// A key file that is a link to nothing: start-up refuses, and its screen
// names the key file and what to do, not the database file.
TEST_F(StartupScreens, ADanglingKeyLinkShowsTheKeyFileMessage) {
    const QString key = QDir(folder()).filePath(QStringLiteral("db.key"));
    // The link's target is never created, not even its folder, which makes the link dangle.
    ASSERT_TRUE(QFile::link(QDir(folder()).filePath(QStringLiteral("elsewhere/db.key")), key));
    startup::Running running;
    await(startup::launch(
        &running, {QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon.key.for-tests")}));
    auto* screen = qobject_cast<StartupErrorApp*>(running.window.get());
    ASSERT_NE(screen, nullptr);
    // Only the start is compared, with the message built for an empty error text, because the real
    // error's wording may follow it.
    EXPECT_TRUE(screen->message().startsWith(startup::keyFileMessage(folder(), QString())))
        << screen->message().toStdString();
    EXPECT_FALSE(screen->message().contains(QStringLiteral("dispentra")));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("dispentra.db")));
    // QFile::exists() follows links and would report false for a dangling one, so the link itself
    // is asked for.
    EXPECT_TRUE(QFileInfo(key).isSymLink()) << "the link is left as it was";
    screen->resize(1366, 728);
    QCoreApplication::processEvents();
    save(*screen, QStringLiteral("startup-error-key-link-1366.png"));
    screen->resize(800, 600);
    QCoreApplication::processEvents();
    save(*screen, QStringLiteral("startup-error-key-link-800.png"));
}

TEST_F(StartupScreens, MissingSettingsShowTheConfigurationErrorScreen) {
    startup::Running running;
    await(startup::launch(&running, {QString(), QString()}));
    auto* screen = qobject_cast<StartupErrorApp*>(running.window.get());
    ASSERT_NE(screen, nullptr);
    // Both values are empty, so both names must be listed, in this order.
    EXPECT_EQ(screen->message(),
              startup::configurationMessage({"SUPABASE_URL", "SUPABASE_ANON_KEY"}));
    EXPECT_EQ(running.backend, nullptr) << "nothing else starts";
    EXPECT_FALSE(AppDatabase::isOpen());
    save(*screen, QStringLiteral("startup-error.png"));
}

TEST_F(StartupScreens, TheDatabaseErrorScreenKeepsPathsAsTyped) {
    const QString message = startup::databaseMessage(
        QStringLiteral("/home/pharmacist/.local/share/Velora/Velora/dispentra.db"),
        QStringLiteral("file is not a database (SQLITE_NOTADB)"));
    StartupErrorApp screen(message);
    screen.resize(900, 760);
    screen.show();
    QCoreApplication::processEvents();
    EXPECT_LE(screen.cardRect().width(), 480);
    // The card is at most 480 wide in a window of 900, so it must stand clear of the left edge and
    // not be stretched to it.
    EXPECT_GE(screen.cardRect().left(), 24);
    save(screen, QStringLiteral("startup-error-database.png"));
}

TEST_F(StartupScreens, TheErrorWindowFitsTheScreenAndScrollsALongMessage) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
        // Forty numbered lines make a card taller than the window, which the scroll bar check
        // below depends on.
        lines << QStringLiteral("سطر %1 من رسالة طويلة عن سبب تعذّر التشغيل").arg(i + 1);
    }
    StartupErrorApp screen(lines.join(QLatin1Char('\n')));
    // Never larger than the free area of the screen (1366 x 768 less its task
    // bar on the smallest counter screens; the test platform's own here).
    const QSize free = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(screen.width(), free.width());
    EXPECT_LE(screen.height(), free.height());
    screen.show();
    QCoreApplication::processEvents();
    auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("startupErrorScroll"));
    ASSERT_NE(scroll, nullptr);
    // The whole card is reachable: the page scrolls by what does not fit.
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(scroll->widget()->height(), screen.cardRect().height());
    EXPECT_LE(screen.cardRect().width(), 480);
    save(screen, QStringLiteral("startup-error-long.png"));
}

// An offer at launch: the update window is the whole application until the
// update is put off, and nothing of the backend, the key or the database is
// touched before; then start-up goes on to the root.
class UpdateAtLaunch : public StartupScreens {
protected:
    const startup::BackendSettings m_settings{QStringLiteral("http://127.0.0.1:9"),
                                              QStringLiteral("anon.key.for-tests")};
    QTemporaryDir m_temp;
    // The initializer asks m_temp for a path, so m_temp has to stay declared above this member.
    // The download folder lies inside it and goes with it.
    update_fakes::FakeDownloads m_downloads{m_temp.filePath(QStringLiteral("velora-update")),
                                            QByteArrayLiteral("MZ installer")};
    update_fakes::RecordingLauncher m_launcher;
    update_fakes::RecordingExit m_exit;
    int m_checks = 0;
    int m_ends = 0;

    // Builds the hooks that launch() takes for the update step. They capture the fixture and hold
    // references to its launcher and exit, so they are valid only while the test runs. Passing
    // std::nullopt stands for a check that found nothing.
    startup::UpdateLaunch launchWith(std::optional<UpdateOffer> offer) {
        return {
            .check = [this, offer]() -> QCoro::Task<std::optional<UpdateOffer>> {
                ++m_checks;
                // The lambda is no coroutine itself: it hands the offer to answer(), which takes
                // it by value into its own coroutine frame. A coroutine lambda would read its
                // captures through the closure, which may be gone when it resumes.
                return answer(offer);
            },
            .steps = m_downloads.steps(m_launcher, m_exit),
            .runningVersion = QStringLiteral("1.0.5+22"),
            .endProgram = [this] { ++m_ends; },
        };
    }
    static QCoro::Task<std::optional<UpdateOffer>> answer(std::optional<UpdateOffer> offer) {
        co_return offer;
    }
    bool keyFileExists() const { return QFile::exists(QDir(folder()).filePath("db.key")); }
};

TEST_F(UpdateAtLaunch, AnOfferComesFirstAndLaterGoesOnToTheRoot) {
    startup::prepare();
    startup::Running running;
    bool seen = false;
    bool untouched = false;
    QTimer poll;
    // launch() does not finish while the update window waits for an answer, so the button has to
    // be pressed from a timer that runs in the same event loop.
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto* app = qobject_cast<UpdateApp*>(running.window.get());
        // `seen` keeps later ticks from pressing the button again or overwriting `untouched` once
        // start-up has moved on.
        if (!app || seen) {
            return;
        }
        seen = true;
        // Taken before the button is pressed, since afterwards start-up creates all three and the
        // question could no longer be answered.
        untouched = running.backend == nullptr && !AppDatabase::isOpen() && !keyFileExists();
        EXPECT_TRUE(app->isVisible());
        app->findChild<Button*>(QStringLiteral("updateLater"))->activate();
    });
    poll.start(5);
    await(startup::launch(
        &running, m_settings,
        launchWith(update_fakes::offerOf(QByteArrayLiteral("MZ installer"), false))));
    poll.stop();
    EXPECT_TRUE(seen) << "the update window was shown";
    EXPECT_TRUE(untouched) << "no backend client, key or database before the screen is done";
    EXPECT_NE(qobject_cast<AppRoot*>(running.window.get()), nullptr) << "start-up went on";
    EXPECT_TRUE(AppDatabase::isOpen());
    EXPECT_EQ(m_ends, 0);
}

TEST_F(UpdateAtLaunch, WithoutAnOfferTheWindowNeverShows) {
    startup::prepare();
    startup::Running running;
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // The flag stays set once a tick finds the update window, even though the root has
        // replaced it by the end of launch().
        seen = seen || qobject_cast<UpdateApp*>(running.window.get()) != nullptr;
    });
    poll.start(1);
    await(startup::launch(&running, m_settings, launchWith(std::nullopt)));
    EXPECT_EQ(m_checks, 1);
    EXPECT_FALSE(seen);
    EXPECT_NE(qobject_cast<AppRoot*>(running.window.get()), nullptr);
    // This build has no key and no release host: it never offers an update.
    EXPECT_EQ(await(startup::UpdateLaunch::fromBuild().check()), std::nullopt);
}

TEST_F(UpdateAtLaunch, ClosingARequiredUpdateEndsTheProgram) {
    startup::prepare();
    startup::Running running;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Waiting for a visible window means the close acts on one that was really shown. Closing
        // hides it, so later ticks do nothing and the program's end is counted once.
        if (auto* app = qobject_cast<UpdateApp*>(running.window.get()); app && app->isVisible()) {
            auto* later = app->findChild<Button*>(QStringLiteral("updateLater"));
            // isVisibleTo() tells whether the button itself is hidden, whatever the state of the
            // window around it.
            EXPECT_TRUE(later && !later->isVisibleTo(app)) << "a required update is not put off";
            app->close();
        }
    });
    poll.start(5);
    await(startup::launch(
        &running, m_settings,
        launchWith(update_fakes::offerOf(QByteArrayLiteral("MZ installer"), true))));
    poll.stop();
    EXPECT_EQ(m_ends, 1);
    // The closed update window is still the one held: start-up did not put a root or an error
    // screen in its place.
    EXPECT_NE(qobject_cast<UpdateApp*>(running.window.get()), nullptr);
    EXPECT_EQ(running.backend, nullptr);
    EXPECT_FALSE(AppDatabase::isOpen());
    EXPECT_FALSE(keyFileExists());
}

}  // namespace
}  // namespace velora
