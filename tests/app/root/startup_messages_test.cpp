/*
 * Checks the texts that start-up shows when it cannot go on, and the database path they name. The
 * plain tests call the message functions with made-up settings, indexes and key files. The last
 * test uses the fixture's application-support folder to provoke a real wrong-key error and passes
 * that exception to the message function. Expected paths go through QDir::toNativeSeparators,
 * because the messages show them in the platform's own form.
 */
#include "app/root/startup_messages.h"
#include "core/config/env.h"
#include "core/database/database_error.h"
#include "core/database/database_index_store.h"
#include "root_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velora {
namespace {

using root_test::await;
using root_test::RootTest;

TEST(StartupMessages, ConfigurationMessageNamesWhatIsMissingAndTheCommand) {
    // The setting names stand between U+2068 and U+2069, the Unicode isolate marks, which keep
    // Latin names from disturbing the order of the right-to-left text around them. They are part
    // of the expected text although they are invisible on screen.
    const QString expected = QStringLiteral(
        "إعدادات الاتصال غير مكتملة.\n\n"
        "القيم الناقصة: \u2068SUPABASE_URL\u2069، \u2068SUPABASE_ANON_KEY\u2069\n\n"
        "شغّل التطبيق مع:\nscripts/run\n\n"
        "ملاحظة: هذه قيم تُدمج وقت البناء. تشغيل ملف exe مبني بدون هذا الخيار يعطي الرسالة "
        "نفسها حتى لو كان env.json صحيحاً.\n\n"
        "انسخ env.example.json إلى env.json وعبّئ القيم.");
    EXPECT_EQ(startup::configurationMessage(Env::missingSettings(QString(), QString())), expected);
    // With only the address missing, the closing isolate mark is followed directly by the line
    // break, which shows that neither a comma nor the second name comes after it.
    EXPECT_TRUE(startup::configurationMessage(Env::missingSettings(QString(), QStringLiteral("k")))
                    .contains(QStringLiteral("القيم الناقصة: \u2068SUPABASE_URL\u2069\n")));
}

TEST(StartupMessages, DatabasePathFollowsTheIndex) {
    const QString folder = QStringLiteral("/data/velora");
    const DatabaseIndex unassigned({}, QStringLiteral("dispentra.db"), std::nullopt);
    const DatabaseIndex one({KnownDatabase(QStringLiteral("p1"), QStringLiteral("dispentra.p1.db"),
                                           std::nullopt, std::nullopt)},
                            std::nullopt, std::nullopt);
    struct Case {
        std::optional<QString> folder;
        std::optional<DatabaseIndex> index;
        QString path;
    };
    // With both a folder and an index the path is the folder plus the index's file: the default
    // name for an empty index, the unassigned file, or the known database's own file. If either is
    // absent the result is the bare default name, even where the index knows dispentra.p1.db.
    const std::vector<Case> cases{
        {folder, DatabaseIndex(), QDir::toNativeSeparators(folder + "/dispentra.db")},
        {folder, unassigned, QDir::toNativeSeparators(folder + "/dispentra.db")},
        {folder, one, QDir::toNativeSeparators(folder + "/dispentra.p1.db")},
        {std::nullopt, one, QStringLiteral("dispentra.db")},
        {folder, std::nullopt, QStringLiteral("dispentra.db")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startup::databasePathFor(c.folder, c.index), c.path);
    }
}

// A key file that is a link to nothing names the key file, says so and what
// to do, in Arabic; any other key failure names the file with its usual
// causes. Neither speaks of the database file.
TEST(StartupMessages, KeyFileMessageNamesTheKeyFileAndWhatToDo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString key = QDir(dir.path()).filePath(QStringLiteral("db.key"));
    ASSERT_TRUE(QFile::link(QDir(dir.path()).filePath(QStringLiteral("moved/db.key")), key));

    const QString dangling = startup::keyFileMessage(dir.path(), QStringLiteral("Cannot move"));
    EXPECT_TRUE(dangling.contains(QStringLiteral("ملف المفتاح:\n") + QDir::toNativeSeparators(key) +
                                  QStringLiteral("\n\n")))
        << dangling.toStdString();
    EXPECT_TRUE(dangling.contains(QStringLiteral("رابط يشير إلى ملف غير موجود")));
    EXPECT_TRUE(dangling.contains(QStringLiteral("ثم أعد تشغيل البرنامج")));
    EXPECT_TRUE(dangling.endsWith(QStringLiteral("\n\nCannot move")));
    EXPECT_FALSE(dangling.contains(QStringLiteral("dispentra")));

    // Removes the link, not its target. Opening the path for writing while the link dangled would
    // follow it into a folder that does not exist and fail.
    QFile::remove(key);
    QFile plain(key);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    // An empty ordinary file is left, so the message must now drop the link wording and give the
    // general causes.
    plain.close();
    const QString unreadable = startup::keyFileMessage(dir.path(), QStringLiteral("unsealed"));
    EXPECT_TRUE(unreadable.contains(QDir::toNativeSeparators(key)));
    EXPECT_FALSE(unreadable.contains(QStringLiteral("رابط")));
    EXPECT_TRUE(unreadable.contains(QStringLiteral("حساب Windows")));
}

using DatabaseMessage = RootTest;

TEST_F(DatabaseMessage, AKeyThatDoesNotFitNamesTheFileAndTheError) {
    auto first = await(AppDatabase::open(QStringLiteral("the right key")));
    // The first open created the file under its key. It is closed so that the second open has to
    // read the file afresh with the other key.
    await(first->close());

    // Keeps the exception alive after the catch block. It stays null if the open succeeds, which
    // the assertion below reports; an error of another type is not caught here and fails the test.
    std::exception_ptr failure;
    try {
        await(AppDatabase::open(QStringLiteral("another key")));
    } catch (const db::WrongKeyError&) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the open must fail with WrongKeyError";
    const QString message = startup::databaseFailureMessage(failure);
    const QString path = QDir::toNativeSeparators(QDir(folder()).filePath("dispentra.db"));
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("تعذّر فتح قاعدة البيانات المحلية على هذا الجهاز.\n\n")));
    EXPECT_TRUE(message.contains(QStringLiteral("\n\nالملف:\n") + path + QStringLiteral("\n\n")));
    // The error's own text comes last, so the check after it makes sure that this text is not
    // empty, as an empty one would match too easily.
    EXPECT_TRUE(message.endsWith(QStringLiteral("\n\n") + startup::errorText(failure)));
    EXPECT_FALSE(startup::errorText(failure).isEmpty());
    EXPECT_TRUE(QFile::exists(path)) << "the file is never removed";
}

}  // namespace
}  // namespace velora
