#include "app/root/app_root.h"
#include "app/root/startup_messages.h"
#include "app/startup/startup.h"
#include "app/startup/startup_error_app.h"
#include "core/backend/backend_client.h"
#include "core/config/env.h"
#include "root_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace velora {
namespace {

using root_test::await;

void save(QWidget& widget, const QString& name) {
    const QString dir = QStringLiteral(VELORA_TEST_BUILD_DIR "/screens/root");
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(widget.grab().save(dir + QLatin1Char('/') + name));
}

using StartupScreens = root_test::RootTest;

// The real start-up path after the application object: logging, the log file
// in the (temporary) application-support folder, the key, a new database and
// the root screen.
TEST_F(StartupScreens, TheFirstScreenIsTheRootOfANewDatabase) {
    startup::prepare();
    startup::Running running;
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
    EXPECT_TRUE(free.contains(root->geometry())) << root->width() << "x" << root->height();
    save(*running.window, QStringLiteral("first-screen.png"));
}

// A key file that is a link to nothing: start-up refuses, and its screen
// names the key file and what to do, not the database file.
TEST_F(StartupScreens, ADanglingKeyLinkShowsTheKeyFileMessage) {
    const QString key = QDir(folder()).filePath(QStringLiteral("db.key"));
    ASSERT_TRUE(QFile::link(QDir(folder()).filePath(QStringLiteral("elsewhere/db.key")), key));
    startup::Running running;
    await(startup::launch(
        &running, {QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anon.key.for-tests")}));
    auto* screen = qobject_cast<StartupErrorApp*>(running.window.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->message().startsWith(startup::keyFileMessage(folder(), QString())))
        << screen->message().toStdString();
    EXPECT_FALSE(screen->message().contains(QStringLiteral("dispentra")));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("dispentra.db")));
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
    EXPECT_GE(screen.cardRect().left(), 24);
    save(screen, QStringLiteral("startup-error-database.png"));
}

TEST_F(StartupScreens, TheErrorWindowFitsTheScreenAndScrollsALongMessage) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) {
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

}  // namespace
}  // namespace velora
