/*
 * Checks PIN hashing, verification, rehash decisions and the rules for weak PINs. The hash and
 * verify calls are coroutine tasks, so the fixture's helpers block on them and the tests read as
 * plain code. Most cases start from a good stored text, change one field and ask whether it still
 * matches and whether it should be replaced. Where the cost or the hash length itself has to
 * differ, the text is derived with libsodium directly, so the hash in it is real.
 */
#include "core/auth/pin_hash.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <sodium.h>
#include "support/qt_app.h"

namespace velora {
namespace {

class PinHashTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test: waiting on a task needs an application object, and
    // libsodium has to be initialised before it is used. sodium_init returns 1 when it was already
    // initialised, so anything from 0 up is accepted.
    static void SetUpTestSuite() {
        velora::testing::ensureCoreApp();
        ASSERT_GE(sodium_init(), 0);
    }

    static QString hash(const QString& pin) { return QCoro::waitFor(PinHash::hash(pin)); }
    static bool verify(const QString& pin, std::optional<QString> stored) {
        return QCoro::waitFor(PinHash::verify(pin, std::move(stored)));
    }

    // A stored text made the way another terminal or tool would make it.
    static QString foreignText(const QString& pin, const QString& costField, std::size_t hashBytes,
                               unsigned long long t, std::size_t mKiB) {
        unsigned char salt[16];
        randombytes_buf(salt, sizeof salt);
        QByteArray out(static_cast<qsizetype>(hashBytes), '\0');
        const QByteArray pw = pin.toUtf8();
        // libsodium takes the memory limit in bytes while the text gives KiB: 19456 becomes
        // 19922944. costField is written as passed, so the caller must keep it in step with t and
        // mKiB.
        EXPECT_EQ(
            crypto_pwhash(reinterpret_cast<unsigned char*>(out.data()), hashBytes, pw.constData(),
                          pw.size(), salt, t, mKiB * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
        // Without padding, 16 bytes encode to 22 characters and 32 bytes to 43, the field sizes
        // the round-trip test expects.
        const auto enc = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        return QStringList{
            "argon2id", "v=19", costField,
            QString::fromLatin1(QByteArray(reinterpret_cast<char*>(salt), 16).toBase64(enc)),
            QString::fromLatin1(out.toBase64(enc))}
            .join('$');
    }
};

TEST_F(PinHashTest, StoredTextFormAndRoundTrip) {
    const QString a = hash(QStringLiteral("2580"));
    const QString b = hash(QStringLiteral("2580"));
    EXPECT_NE(a, b);  // fresh salts
    for (const QString& text : {a, b}) {
        // 8 + 4 + 15 + 22 + 43 characters in the five fields, plus four separators.
        EXPECT_EQ(text.size(), 96);
        const QStringList fields = text.split('$');
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(fields[0], "argon2id");
        EXPECT_EQ(fields[1], "v=19");
        EXPECT_EQ(fields[2], "m=19456,t=2,p=1");
        EXPECT_EQ(fields[3].size(), 22);
        EXPECT_EQ(fields[4].size(), 43);
        EXPECT_TRUE(verify(QStringLiteral("2580"), text));
        EXPECT_FALSE(verify(QStringLiteral("2581"), text));
        EXPECT_FALSE(PinHash::needsRehash(text));
    }
}

TEST_F(PinHashTest, MatchesAnIndependentDerivation) {
    // The same PIN, salt and cost through libsodium directly must read back:
    // every terminal has to produce and read the same text.
    const QString text = foreignText(QStringLiteral("1357"), "m=19456,t=2,p=1", 32, 2, 19456);
    EXPECT_TRUE(verify(QStringLiteral("1357"), text));
    EXPECT_FALSE(PinHash::needsRehash(text));
}

TEST_F(PinHashTest, UnreadableTextsNeverMatchAndAskForRehash) {
    const QString good = hash(QStringLiteral("1357"));
    QStringList f = good.split('$');
    // Works on a copy of the fields, so each variant differs from the good text in one place.
    auto with = [&](int i, const QString& v) {
        QStringList g = f;
        g[i] = v;
        return g.join('$');
    };
    // Too few or too many fields, another algorithm, cost pairs that are missing or malformed, and
    // broken base64. The last text has a leading separator, which gives six fields with an empty
    // first one.
    const QString unreadable[] = {
        QStringLiteral("argon2id$v=19$m=19456,t=2,p=1$abc"),
        f.mid(0, 4).join('$'),
        good + QStringLiteral("$extra"),
        with(0, "argon2i"),
        with(2, "m=19456,t=2"),
        with(2, "m=19456,t=two,p=1"),
        with(2, "m=19456,t=2,p"),
        with(2, "m=19456,t=2,p=1=1"),
        with(3, "!!!!"),
        with(4, "a"),  // no padding can repair a single character
        QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$") + f[3] + "$" + f[4],
    };
    for (const QString& text : unreadable) {
        EXPECT_FALSE(verify(QStringLiteral("1357"), text)) << text.toStdString();
        EXPECT_TRUE(PinHash::needsRehash(text)) << text.toStdString();
    }
    // An absent text does not match either, but unlike a damaged one it does not ask for a rehash.
    EXPECT_FALSE(verify(QStringLiteral("1357"), std::nullopt));
    EXPECT_FALSE(verify(QStringLiteral("1357"), QString()));
    EXPECT_FALSE(PinHash::needsRehash(std::nullopt));
    EXPECT_FALSE(PinHash::needsRehash(QString()));
    // The version field is not read; extra keys are ignored, later pairs win.
    EXPECT_TRUE(verify(QStringLiteral("1357"), with(1, "v=16")));
    // The pairs that count are p=1, m=19456 and t=2, the cost the hash was made with. If the first
    // m and t won, the derivation would use another cost and not match.
    EXPECT_TRUE(verify(QStringLiteral("1357"), with(2, "m=1,t=9,x=5,p=1,m=19456,t=2")));
    // The order of the pairs differs from what hash writes, so the decision rests on the values
    // and not on the text.
    EXPECT_FALSE(PinHash::needsRehash(with(2, "p=1,t=2,m=19456")));
}

TEST_F(PinHashTest, OtherCostsStillVerifyButAskForRehash) {
    // Verification has to take the cost from the stored text: 3 passes over 64 MiB here, where new
    // hashes use 2 passes over 19 MiB.
    const QString text = foreignText(QStringLiteral("4826"), "t=3,m=65536,p=1", 32, 3, 65536);
    EXPECT_TRUE(verify(QStringLiteral("4826"), text));
    EXPECT_FALSE(verify(QStringLiteral("4827"), text));
    EXPECT_TRUE(PinHash::needsRehash(text));
}

TEST_F(PinHashTest, CostsAboveTheCapsAreNoMatchWithoutDeriving) {
    // Real hashes of the PIN at those costs: only the caps make them no match.
    const QString cheapManyPasses = foreignText(QStringLiteral("4826"), "m=8,t=11,p=1", 32, 11, 8);
    // One KiB more than 256 MiB. The test derives this hash itself, so it needs that much memory
    // for a moment.
    const QString overMemory =
        foreignText(QStringLiteral("4826"), "m=262145,t=1,p=1", 32, 1, 262145);
    EXPECT_FALSE(verify(QStringLiteral("4826"), cheapManyPasses));
    EXPECT_FALSE(verify(QStringLiteral("4826"), overMemory));
    EXPECT_TRUE(PinHash::needsRehash(cheapManyPasses));
    // At the caps a text still verifies.
    EXPECT_TRUE(verify(QStringLiteral("4826"),
                       foreignText(QStringLiteral("4826"), "m=8,t=10,p=1", 32, 10, 8)));
}

TEST_F(PinHashTest, TextsLibsodiumCannotComputeAreNoMatch) {
    const QString good = hash(QStringLiteral("1357"));
    QStringList f = good.split('$');
    // Swaps the cost alone; salt and hash stay those of the good text.
    auto cost = [&](const QString& c) {
        QStringList g = f;
        g[2] = c;
        return g.join('$');
    };
    // The largest signed 64-bit value for m would overflow when multiplied by 1024 to get bytes.
    // The last two texts are well-formed base64 with a hash or salt of another length than the 32
    // and 16 bytes in use.
    const QString texts[] = {
        cost("m=19456,t=2,p=4"),  // more lanes than libsodium runs
        cost("m=19456,t=0,p=1"),  // below the minimum passes
        cost("m=1,t=2,p=1"),      // below the minimum memory
        cost("m=-19456,t=2,p=1"),
        cost("m=9223372036854775807,t=2,p=1"),
        cost("m=19456,t=-1,p=1"),
        foreignText(QStringLiteral("1357"), "m=19456,t=2,p=1", 16, 2, 19456),  // 16-byte hash
        f[0] + "$" + f[1] + "$" + f[2] + "$" + "AAAAAAAAAAAAAAAAAAAAAAAAAAA" + "$" +
            f[4],  // 20-byte salt
    };
    for (const QString& text : texts) {
        EXPECT_FALSE(verify(QStringLiteral("1357"), text)) << text.toStdString();
    }
    EXPECT_TRUE(PinHash::needsRehash(cost("m=19456,t=2,p=4")));
}

TEST(PinWeaknessTest, Rules) {
    // Length is judged before content: 123 and 1234567 are runs, yet they report tooShort and
    // tooLong. The Arabic-Indic digits show that ASCII digits alone count. A PIN is guessable when
    // one digit repeats throughout or each step is +1 or -1; 8901 and 2109 pass because a run does
    // not wrap between 9 and 0.
    const std::pair<const char*, std::optional<PinWeakness>> cases[] = {
        {"123", PinWeakness::tooShort},
        {"", PinWeakness::tooShort},
        {"1234567", PinWeakness::tooLong},
        {"12a4", PinWeakness::notDigits},
        {"12 4", PinWeakness::notDigits},
        {"١٢٣٤", PinWeakness::notDigits},
        {"1111", PinWeakness::guessable},
        {"777777", PinWeakness::guessable},
        {"1234", PinWeakness::guessable},
        {"456789", PinWeakness::guessable},
        {"4321", PinWeakness::guessable},
        {"6543", PinWeakness::guessable},
        {"1357", std::nullopt},
        {"2580", std::nullopt},
        {"8901", std::nullopt},
        {"2109", std::nullopt},
        {"1123", std::nullopt},
        {"12345", PinWeakness::guessable},
    };
    // The table holds UTF-8 bytes, so the conversion must be fromUtf8 for the non-ASCII row to
    // arrive as four characters.
    for (const auto& [pin, expected] : cases) {
        EXPECT_EQ(PinHash::weakness(QString::fromUtf8(pin)), expected) << pin;
    }
    EXPECT_EQ(pinWeaknessName(PinWeakness::tooShort), "tooShort");
    EXPECT_EQ(pinWeaknessName(PinWeakness::guessable), "guessable");
}

}  // namespace
}  // namespace velora
