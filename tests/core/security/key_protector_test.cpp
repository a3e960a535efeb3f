/*
 * Checks that secrets sealed on one machine for one user open only there, and that sealed files
 * keep their content private on disk. Each protector is built from a machine id file and a user
 * id, both supplied by the test, so other machines and users can be imitated within one process.
 * The file tests pass such a protector to SealedFile for writing and reading.
 */
#include "core/security/sealed_file.h"
#include "core/security/secretbox_key_protector.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using velora::security::KeyProtectionFailure;
using velora::security::SealedFile;
using velora::security::SecretboxKeyProtector;

namespace {

class KeyProtectorTest : public ::testing::Test {
protected:
    // The file is named after the first eight characters of the id, so ids used in one test must
    // differ there or the later one overwrites the earlier.
    QString machineFile(const QByteArray& id) {
        const QString path = dir.filePath(QString::fromLatin1(id.left(8)) + ".id");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(id + "\n");
        return path;
    }
    SecretboxKeyProtector protector(const QByteArray& machine, unsigned uid) {
        return SecretboxKeyProtector({machineFile(machine), uid});
    }

    QTemporaryDir dir;
};

TEST_F(KeyProtectorTest, SealedDataOpensOnlyForTheSameMachineAndUser) {
    auto mine = protector("aaaaaaaaaaaaaaaa", 1000);
    const QByteArray secret = "session tokens";
    const QByteArray sealed = mine.protect(secret);
    EXPECT_FALSE(sealed.contains(secret));
    // Equal input must still give different output on each call.
    EXPECT_NE(sealed, mine.protect(secret)) << "a fresh nonce every time";
    EXPECT_EQ(mine.unprotect(sealed), secret);

    auto otherUser = protector("aaaaaaaaaaaaaaaa", 1001);
    auto otherMachine = protector("bbbbbbbbbbbbbbbb", 1000);
    EXPECT_THROW(otherUser.unprotect(sealed), KeyProtectionFailure);
    EXPECT_THROW(otherMachine.unprotect(sealed), KeyProtectionFailure);

    QByteArray tampered = sealed;
    // Flips one bit and keeps the length, so the failure must come from the content and not from
    // the size.
    tampered[tampered.size() - 1] = char(tampered.back() ^ 1);
    EXPECT_THROW(mine.unprotect(tampered), KeyProtectionFailure);
    EXPECT_THROW(mine.unprotect("VKP1short"), KeyProtectionFailure);
}

TEST_F(KeyProtectorTest, MissingMachineIdFailsBothWays) {
    SecretboxKeyProtector broken({dir.filePath("absent"), 1000});
    EXPECT_THROW(broken.protect("x"), KeyProtectionFailure);
    // The sealed input is valid, so the failure below can only come from the absent machine id.
    auto good = protector("cccccccccccccccc", 1000);
    EXPECT_THROW(broken.unprotect(good.protect("x")), KeyProtectionFailure);
}

TEST_F(KeyProtectorTest, SealedFileIsOwnerOnlyAndRoundTrips) {
    auto mine = protector("dddddddddddddddd", 1000);
    const QString path = dir.filePath("sub/secret.sealed");
    // A file that does not exist is reported as nullopt and not as a failure. The "sub" directory
    // is not there either; the first write has to create it.
    EXPECT_EQ(SealedFile::read(path, mine), std::nullopt);
    SealedFile::write(path, "first", mine);
    SealedFile::write(path, "second", mine);
    EXPECT_EQ(SealedFile::read(path, mine), QByteArray("second"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask leaves only the permission bits: read and write for the owner, nothing for group or
    // others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("second"));
    SealedFile::remove(path);
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
