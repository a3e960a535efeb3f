/*
 * Runs the release signing tool inside the test process and checks that its manifest passes the
 * program's own verifier, and that a key inside the source tree or a text that is no key is
 * refused. The fixture makes a new key pair for each test; the secret half reaches the tool as a
 * hex file, the public half goes to the verifier. Diagnostics are collected in a string so that a
 * test can read the reason for a refusal.
 */
#include "release_sign.h"
#include "core/update/signed_manifest.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace velora::releasesign {
namespace {

const QByteArray kSignContext = QByteArrayLiteral("velora-release-manifest:1");

// A failed ASSERT returns only from this helper: the test is marked failed but goes on with a
// missing or short file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class ReleaseSignTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publicKey, secretKey);
    }
    QString publicHex() const {
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toHex());
    }
    // The stream appends to `errors` and is flushed at the latest when it is destroyed on return,
    // so callers read the text only after this call.
    int sign(const QStringList& arguments, const QString& tree) {
        QTextStream stream(&errors);
        return run(arguments, stream, tree);
    }

    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES]{};
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES]{};
    QTemporaryDir keys;    // outside the "source tree" below
    QTemporaryDir source;  // stands for the source tree
    QString errors;
    // Formatted freely: the signature covers these bytes as they are.
    QByteArray payload = QByteArrayLiteral(
        "{\n  \"format\": 1,\n  \"published_at\": \"2026-12-17T03:00:00Z\",\n"
        "  \"platforms\": {\"windows\": {\"version\": \"1.0.6\", \"build\": 23, \"file\": "
        "\"velora-23.exe\", \"size\": 5, \"sha256\": "
        "\"0000000000000000000000000000000000000000000000000000000000000000\"}}\n}\n");
};

TEST_F(ReleaseSignTest, SignsAPayloadThatTheProgramVerifies) {
    const QByteArray secretHex =
        QByteArray(reinterpret_cast<const char*>(secretKey), sizeof secretKey).toHex();
    const QByteArray seedHex = secretHex.left(64);  // the first half is the seed
    // Both key forms must sign alike: the 64-byte secret key as 128 hex digits, and its 32-byte
    // seed as 64 digits followed by a line end, as a text editor leaves it.
    for (const QByteArray& keyText : {secretHex, seedHex + "\n"}) {
        SCOPED_TRACE(keyText.size());
        const QString keyPath = keys.filePath(QStringLiteral("release.key"));
        writeFile(keyPath, keyText);
        writeFile(keys.filePath(QStringLiteral("payload.json")), payload);
        const QString out = keys.filePath(QStringLiteral("manifest.json"));
        ASSERT_EQ(sign({QStringLiteral("--key"), keyPath, QStringLiteral("--payload"),
                        keys.filePath(QStringLiteral("payload.json")), QStringLiteral("--out"), out,
                        QStringLiteral("--context"), QString::fromLatin1(kSignContext)},
                       source.path()),
                  0)
            << errors.toStdString();
        const ReleaseManifest manifest =
            SignedManifest::verifyNow(readFile(out), ManifestKey{publicHex(), kSignContext});
        EXPECT_EQ(manifest.platforms.at(ReleasePlatform::windows).build, 23);
    }
}

TEST_F(ReleaseSignTest, RefusesAPrivateKeyInsideTheSourceTree) {
    const QString inside = QDir(source.path()).filePath(QStringLiteral("keys/release.key"));
    QDir().mkpath(QFileInfo(inside).absolutePath());
    writeFile(inside,
              QByteArray(reinterpret_cast<const char*>(secretKey), sizeof secretKey).toHex());
    writeFile(keys.filePath(QStringLiteral("payload.json")), payload);
    // Also when reached through a link from outside.
    const QString linked = keys.filePath(QStringLiteral("linked.key"));
    ASSERT_TRUE(QFile::link(inside, linked));
    // The second path lies in `keys`, outside the tree; only resolving the link shows that the key
    // itself is inside.
    for (const QString& key : {inside, linked}) {
        SCOPED_TRACE(key.toStdString());
        // Text is appended from run to run, so the first refusal's message would otherwise satisfy
        // the second check.
        errors.clear();
        const QString out = keys.filePath(QStringLiteral("manifest.json"));
        EXPECT_EQ(
            sign({QStringLiteral("--key"), key, QStringLiteral("--payload"),
                  keys.filePath(QStringLiteral("payload.json")), QStringLiteral("--out"), out},
                 source.path()),
            2);
        EXPECT_TRUE(errors.contains(QStringLiteral("outside the source tree")));
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(ReleaseSignTest, RefusesAKeyFileThatHoldsNoKey) {
    // One fault per text: too short; 64 characters but no hex digits; and 66 valid digits, 33
    // bytes, which fit neither the 32-byte seed nor the 64-byte key.
    for (const QByteArray& text :
         {QByteArrayLiteral("abc"), QByteArray(64, 'g'), QByteArray(66, 'a')}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(secretKeyFromHex(text), std::runtime_error);
    }
}

}  // namespace
}  // namespace velora::releasesign
