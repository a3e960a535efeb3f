/*
 * Exercises how a database key is made, sealed to one machine and user, and read back from a file
 * that just its owner may open. The fixture builds protectors from a machine id file and a user
 * number, so a test can play another machine or account without leaving the process. A store is
 * given such a protector and a folder; the tests then judge the outcome by the returned key, the
 * exception type, the raw bytes of db.key, its mode bits and the folder listing. The same outside
 * view is applied to the sealed file and private file writers, with a link, a size limit or an
 * existing file in the way. Two platform-free checks pin the entropy string and the DPAPI error
 * text.
 */
#include "core/config/app_support.h"
#include "core/file_size_limit.h"
#include "core/security/app_entropy.h"
#include "core/security/dpapi.h"
#include "core/security/dpapi_key_store.h"
#include "core/security/local_key_store.h"
#include "core/security/private_file.h"
#include "core/security/sealed_file.h"
#include "core/security/secretbox_key_protector.h"
#include "core/utils/errors.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velora::security {
namespace {

const QByteArray kMachineA = "3d1219c7c4c5404aaa1f6d2a48adfda4";
const QByteArray kMachineB = "0f00c0ffee0000000000000000000001";

// EXPECT is used because ASSERT needs a function returning void. If the file does not open, the
// failure is recorded and the caller gets an empty array.
QByteArray readAll(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// A failed ASSERT leaves this helper but not the test that called it, so later checks still run.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class KeyStoreTest : public ::testing::Test {
protected:
    // A protector bound to the given machine id and user, as on another
    // machine or account.
    std::shared_ptr<KeyProtector> protectorOn(const QByteArray& machine, unsigned user = 1000) {
        // The file is named after its id, so two calls for one machine give protectors that can
        // open each other's seals.
        const QString idFile = m_machines.filePath(QString::fromLatin1(machine));
        writeAll(idFile, machine + "\n");
        SecretboxKeyProtector::Options options;
        options.machineIdPath = idFile;
        options.userId = user;
        return std::make_shared<SecretboxKeyProtector>(options);
    }
    QString keyPath() const { return m_dir.filePath("db.key"); }

    QTemporaryDir m_dir;
    // Kept apart from m_dir because tests list m_dir and expect to find nothing there but the
    // files under test.
    QTemporaryDir m_machines;
};

TEST_F(KeyStoreTest, FirstObtainCreatesAPrivateKeyFileThatLaterObtainsRead) {
    DpapiKeyStore store(protectorOn(kMachineA));
    const QString key = store.obtain(m_dir.path());

    EXPECT_EQ(key.size(), DpapiKeyStore::kKeyLength);
    // Base64 turns 16 bytes into 22 characters and two padding signs, which makes the 24 of the
    // key length. The class allows - and _ in place of + and /.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{22}==$").match(key).hasMatch())
        << key.toStdString();
    ASSERT_TRUE(QFile::exists(keyPath()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(keyPath()).constData(), &info), 0);
    // The mask drops the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only the sealed key: no plain text, no leftover temporary file.
    EXPECT_FALSE(readAll(keyPath()).contains(key.toUtf8()));
    // Hidden is in the filter so that a leftover temporary file with a leading dot would be
    // counted too.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    const QByteArray sealed = readAll(keyPath());
    // A new store with a new protector shares no memory with the first, so an equal key must have
    // come from the file.
    EXPECT_EQ(DpapiKeyStore(protectorOn(kMachineA)).obtain(m_dir.path()), key);
    EXPECT_EQ(readAll(keyPath()), sealed);  // read, never rewritten
}

TEST_F(KeyStoreTest, NewKeysDiffer) {
    QTemporaryDir other;
    EXPECT_NE(DpapiKeyStore(protectorOn(kMachineA)).obtain(m_dir.path()),
              DpapiKeyStore(protectorOn(kMachineA)).obtain(other.path()));
}

// A key file that this user on this machine cannot unseal fails with the
// platform's text and is left exactly as it was.
TEST_F(KeyStoreTest, UnsealableKeyFileFailsAndStaysUntouched) {
    DpapiKeyStore(protectorOn(kMachineA)).obtain(m_dir.path());
    const QByteArray sealed = readAll(keyPath());

    struct Case {
        const char* name;
        QByteArray machine;
        unsigned user;
        QByteArray content;
    };
    QByteArray flipped = sealed;
    // Flips the lowest bit of the last byte. Writing through operator[] detaches the copy, so
    // sealed keeps the good bytes for the other cases.
    flipped[flipped.size() - 1] = static_cast<char>(flipped[flipped.size() - 1] ^ 0x01);
    const std::vector<Case> cases = {
        {"another machine", kMachineB, 1000, sealed},
        {"another user", kMachineA, 1001, sealed},
        {"damaged", kMachineA, 1000, flipped},
        {"truncated", kMachineA, 1000, sealed.left(10)},
        {"empty", kMachineA, 1000, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(keyPath(), c.content);
        DpapiKeyStore store(protectorOn(c.machine, c.user));
        EXPECT_THROW(store.obtain(m_dir.path()), KeyProtectionFailure);
        // In the empty case this also shows that a file of zero bytes counts as an existing key
        // file: it is refused, not filled with a new key.
        EXPECT_EQ(readAll(keyPath()), c.content);
    }
}

TEST_F(KeyStoreTest, UnsealedBytesThatAreNotUtf8Fail) {
    const auto protector = protectorOn(kMachineA);
    // Sealed by the same protector, so unsealing succeeds and the failure comes from the text
    // check after it. The byte 0xff occurs nowhere in valid UTF-8. The length 6 is three escaped
    // bytes plus "key".
    writeAll(keyPath(), protector->protect(QByteArray("\xff\xfe\x80key", 6)));
    EXPECT_THROW(DpapiKeyStore(protector).obtain(m_dir.path()), StateError);
}

// When the key file cannot be written, no key is handed out (it would open a
// database nobody could open again) and nothing half-written is left behind.
TEST_F(KeyStoreTest, FailedWriteReturnsNoKey) {
    // obtain does not create the folder it is given; LocalKeyStore, tested below, does.
    const QString missing = m_dir.filePath("no/such/folder");
    EXPECT_THROW(DpapiKeyStore(protectorOn(kMachineA)).obtain(missing), FileSystemError);
    EXPECT_FALSE(QFile::exists(missing));

    const QString notAFolder = m_dir.filePath("plain-file");
    writeAll(notAFolder, "x");
    EXPECT_THROW(DpapiKeyStore(protectorOn(kMachineA)).obtain(notAFolder), FileSystemError);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plain-file"});
}

// A key file must never land where a link points, nor be readable by others
// for a moment.
TEST_F(KeyStoreTest, AKeyFileIsNeverWrittenThroughASymbolicLink) {
    const QString elsewhere = m_machines.filePath("elsewhere.key");
    // QFile::exists follows links, so it reports a dangling one as absent. An existence check
    // alone would therefore go on to create the key at the target.
    ASSERT_TRUE(QFile::link(elsewhere, keyPath()));  // dangling
    EXPECT_THROW(DpapiKeyStore(protectorOn(kMachineA)).obtain(m_dir.path()), FileSystemError);
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFileInfo(keyPath()).isSymLink());
    // Qt lists broken links under System; without that flag the listing would come back empty.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList{"db.key"});
}

TEST_F(KeyStoreTest, AFullDiskNeverLeavesAnEmptySealedFile) {
    const QString path = m_dir.filePath("session.sealed");
    auto protector = protectorOn(kMachineA);
    SealedFile::write(path, "first", *protector);
    const QByteArray before = readAll(path);
    {
        // The limit of 16 is far below the 4096 bytes to be sealed, so the write fails midway. The
        // block ends the limit before the checks below run.
        const testing::FileSizeLimit full(16);
        EXPECT_THROW(SealedFile::write(path, QByteArray(4096, 'x'), *protector),
                     KeyProtectionFailure);
    }
    EXPECT_EQ(readAll(path), before);
    // The old file must still unseal, so a failed replacement costs the new text but not the
    // earlier one.
    EXPECT_EQ(SealedFile::read(path, *protector), QByteArray("first"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"session.sealed"});
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The last guard of "never replace a key file": even a writer that raced
// past the existence check cannot overwrite one.
TEST_F(KeyStoreTest, ANewPrivateFileNeverReplacesAnExistingOne) {
    writeAll(keyPath(), "old");
    // Called directly, which skips the store's own existence check and leaves this function alone
    // to refuse.
    EXPECT_THROW(writeNewPrivateFile(keyPath(), "new"), FileSystemError);
    EXPECT_EQ(readAll(keyPath()), "old");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"db.key"});
}

TEST(KeyProtection, OneApplicationEntropyAndDpapisFailureText) {
    // DPAPI unseals data just with the entropy it was sealed with, so both protectors are held to
    // one string.
    EXPECT_EQ(SecretboxKeyProtector::defaultEntropy(), QString::fromLatin1(kApplicationEntropy));
    EXPECT_EQ(SecretboxKeyProtector::defaultEntropy().size(), 31);
    EXPECT_EQ(dpapi::failureMessage("CryptUnprotectData", 13),
              "DPAPI CryptUnprotectData failed (win32 error 13). If this is CryptUnprotectData, "
              "the key file was created by a different Windows user or machine and cannot be "
              "recovered \u2014 the local database must be deleted and re-synced from scratch.");
    // The first 50 characters end right after "If ", enough to show that the function name and
    // error number are filled in.
    EXPECT_EQ(dpapi::failureMessage("CryptProtectData", 5).substr(0, 50),
              "DPAPI CryptProtectData failed (win32 error 5). If ");
}

TEST_F(KeyStoreTest, LocalKeyStoreCreatesTheSupportFolder) {
    const QString folder = m_dir.filePath("a/b/support");
    // The override lies outside the fixture, so it is cleared right after the call and before the
    // checks.
    appsupport::overrideFolder(folder);
    const QString key = LocalKeyStore::obtain(protectorOn(kMachineA));
    appsupport::overrideFolder(std::nullopt);
    EXPECT_EQ(key.size(), 24);
    EXPECT_TRUE(QFile::exists(folder + "/db.key"));
}

}  // namespace
}  // namespace velora::security
