/*
 * Feeds signed envelopes and bare payloads to the manifest reader and checks what is refused, with
 * which reason, and what is read. Most envelopes are signed with a key pair made afresh for the
 * test, so a case can break one thing and leave the rest valid. The refusal tests follow the order
 * of checks: key, envelope, signature, then payload. The later tests cover which build is offered
 * to which running build, and that a written manifest, once signed, reads back equal.
 */
#include "update_fixture.h"

#include "support/qt_app.h"
#include "support/wait.h"

VELORA_QT_TEST_APP("test_core_update", velora::testing::QtApp::Core);

namespace velora::update_test {
namespace {

// Turns the outcome into one comparable string: the reason of a refusal, or "(accepted)", which
// none of the expected reasons equals. An exception of another type is not caught and fails the
// test. On the way it checks that what() is the reason behind a fixed prefix.
QString rejectionOf(const QByteArray& text, const ManifestKey& key) {
    try {
        SignedManifest::verifyNow(text, key);
    } catch (const ManifestRejected& rejected) {
        EXPECT_EQ(QString::fromUtf8(rejected.what()),
                  QStringLiteral("ManifestRejected: ") + rejected.reason());
        return rejected.reason();
    }
    return QStringLiteral("(accepted)");
}

// For envelopes that sign() would not produce, such as one with a member missing or with a payload
// and signature that do not belong together.
QByteArray envelope(const json& value) {
    return QByteArray::fromStdString(value.dump());
}

// Keeps the padding: a 64-byte signature becomes 88 characters, the last two of them "==".
std::string b64(const QByteArray& bytes) {
    return bytes.toBase64().toStdString();
}

class ManifestTest : public ::testing::Test {
protected:
    KeyPair pair = KeyPair::make();
    // Held as bytes and not as JSON, because the signature covers the exact bytes and writing the
    // JSON again could change them.
    QByteArray goodPayload = bytesOf(payloadJson({{"windows", releaseJson(41)}}));

    // The payload signed, then the envelope's members replaced.
    QByteArray signedWith(const QByteArray& payload, const KeyPair& signer) const {
        return signer.sign(payload);
    }
    QByteArray signatureOf(const QByteArray& payload) const {
        // Signs, then takes the signature back out of the envelope as raw bytes, so that a test
        // can shorten it or put it beside a different payload.
        const json signedEnvelope = json::parse(pair.sign(payload).toStdString());
        return QByteArray::fromBase64(
            QByteArray::fromStdString(signedEnvelope["signature"].get<std::string>()));
    }
    json releaseWith(const std::string& key, json value) const {
        json release = releaseJson(41);
        // A discarded value is the mark for "remove this member". Null could not serve for that,
        // since it is a value a member may hold.
        if (value.is_discarded()) {
            release.erase(key);
        } else {
            release[key] = std::move(value);
        }
        return release;
    }
};

TEST_F(ManifestTest, EnvelopeAndPayloadRefusalsCarryTheirReasons) {
    const QByteArray signature = signatureOf(goodPayload);
    QByteArray changed = goodPayload;
    // Offset 4 in "1.0.6" is the 6, so the version becomes 1.0.7. The text must contain "1.0.6":
    // otherwise indexOf gives -1 and a different byte is changed.
    changed[changed.indexOf("1.0.6") + 4] = '7';  // still valid JSON
    // The same values with other whitespace. It shows that the signature is held against the bytes
    // as sent, not against the parsed content.
    const QByteArray reindented =
        QByteArray::fromStdString(json::parse(goodPayload.toStdString()).dump(4));
    const KeyPair other = KeyPair::make();
    const auto payloadWith = [](json release) {
        return bytesOf(payloadJson({{"windows", std::move(release)}}));
    };
    json noPublished = payloadJson({{"windows", releaseJson(41)}});
    noPublished.erase("published_at");
    json noFormat = payloadJson({{"windows", releaseJson(41)}});
    noFormat.erase("format");
    json format3 = payloadJson({{"windows", releaseJson(41)}});
    format3["format"] = 3;
    // Passed through signedRelease to releaseWith, where it removes the member.
    const json discard = json(json::value_t::discarded);

    struct Case {
        const char* name;
        QByteArray text;
        QString reason;
        // Left empty, the case is checked with the fixture's own key; only the key cases set it.
        std::optional<ManifestKey> key = std::nullopt;
    };
    // This prefix marks refusals made after the signature was accepted, so a case expecting it
    // also proves that its signature was good.
    const QString unreadable = QStringLiteral("signed but unreadable: ");
    const QString badField =
        unreadable + QStringLiteral("release entry has a missing or bad field");
    // The refused path is quoted back unchanged in the reason, so each path case expects its own
    // text.
    const auto fileRefused = [&](const char* file) {
        return unreadable + QStringLiteral("file must be a plain relative path: \"") +
               QString::fromUtf8(file) + QLatin1Char('"');
    };
    // The member is replaced before signing. The signature is therefore valid, and the refusal can
    // only come from reading the release entry.
    const auto signedRelease = [&](const std::string& key, json value) {
        return pair.sign(payloadWith(releaseWith(key, std::move(value))));
    };
    // Each entry breaks one thing. The unpadded signature is the first 86 of 88 characters, which
    // drops just the "==". Builds 41.0 and 1e2 are whole numbers in value, but JSON parses them as
    // floating point, and the reader wants an integer. The 1e2 is put into the text by hand
    // because dump() would not write a number in that form.
    const std::vector<Case> cases = {
        {"no key", pair.sign(goodPayload), QStringLiteral("no usable update public key"),
         ManifestKey{QString(), kContext}},
        {"key of 63 digits", pair.sign(goodPayload), QStringLiteral("no usable update public key"),
         ManifestKey{pair.publicHex().left(63), kContext}},
        {"key with a g", pair.sign(goodPayload), QStringLiteral("no usable update public key"),
         ManifestKey{pair.publicHex().left(63) + QLatin1Char('g'), kContext}},
        {"not JSON", QByteArrayLiteral("{\"payload\":"), QStringLiteral("malformed envelope: ")},
        {"not an object", QByteArrayLiteral("[1]"),
         QStringLiteral("malformed envelope: not an object")},
        {"payload missing", envelope({{"signature", b64(signature)}}),
         QStringLiteral("malformed envelope: \"payload\" is missing")},
        {"signature a number", envelope({{"payload", b64(goodPayload)}, {"signature", 5}}),
         QStringLiteral("malformed envelope: \"signature\" is not text")},
        {"bad Base64", envelope({{"payload", "not base64!"}, {"signature", b64(signature)}}),
         QStringLiteral("malformed envelope: \"payload\" is not valid Base64")},
        {"Base64 without padding",
         envelope({{"payload", b64(goodPayload)}, {"signature", b64(signature).substr(0, 86)}}),
         QStringLiteral("malformed envelope: \"signature\" is not valid Base64")},
        {"signature of 63 bytes",
         envelope({{"payload", b64(goodPayload)}, {"signature", b64(signature.left(63))}}),
         QStringLiteral("malformed envelope: \"signature\" is 63 bytes, not 64")},
        {"signed with another key", other.sign(goodPayload), QStringLiteral("bad signature")},
        {"one payload byte changed",
         envelope({{"payload", b64(changed)}, {"signature", b64(signature)}}),
         QStringLiteral("bad signature")},
        {"re-indented after signing",
         envelope({{"payload", b64(reindented)}, {"signature", b64(signature)}}),
         QStringLiteral("bad signature")},
        {"format 3", pair.sign(bytesOf(format3)),
         unreadable + QStringLiteral("manifest format 3 is not 1")},
        {"format missing", pair.sign(bytesOf(noFormat)),
         unreadable + QStringLiteral("manifest format null is not 1")},
        {"published_at missing", pair.sign(bytesOf(noPublished)),
         unreadable + QStringLiteral("manifest is missing published_at/platforms")},
        {"payload an array", pair.sign(QByteArrayLiteral("[1,2]")),
         unreadable + QStringLiteral("payload is not an object")},
        {"payload not UTF-8", pair.sign(QByteArrayLiteral("{\"a\":\"\xff\"}")),
         unreadable + QStringLiteral("payload is not valid UTF-8")},
        {"platform not an object", pair.sign(bytesOf(payloadJson({{"windows", "x"}}))),
         unreadable + QStringLiteral("platform windows is not an object")},
        {"build 41.0", signedRelease("build", 41.0), badField},
        {"build 1e2", pair.sign(QByteArray(goodPayload).replace("\"build\":41", "\"build\":1e2")),
         badField},
        {"size as text", signedRelease("size", "9"), badField},
        {"version missing", signedRelease("version", discard), badField},
        {"sha256 of 63 digits", signedRelease("sha256", std::string(63, 'a')),
         unreadable + QStringLiteral("sha256 is not 64 lower-case hex digits")},
        {"sha256 upper case", signedRelease("sha256", std::string(64, 'A')),
         unreadable + QStringLiteral("sha256 is not 64 lower-case hex digits")},
        {"file empty", signedRelease("file", ""), fileRefused("")},
        {"file rooted", signedRelease("file", "/x"), fileRefused("/x")},
        {"file climbing", signedRelease("file", "dl/../x"), fileRefused("dl/../x")},
        {"file with a drive", signedRelease("file", "c:x"), fileRefused("c:x")},
        {"file with a backslash", signedRelease("file", "dl\\x"), fileRefused("dl\\x")},
        {"file climbing by backslashes", signedRelease("file", "x\\..\\..\\evil.exe"),
         fileRefused("x\\..\\..\\evil.exe")},
        {"file with encoded dots", signedRelease("file", "%2e%2e/x"), fileRefused("%2e%2e/x")},
        {"file with a query", signedRelease("file", "x.exe?y"), fileRefused("x.exe?y")},
        {"file with a fragment", signedRelease("file", "x.exe#y"), fileRefused("x.exe#y")},
        {"file naming a folder", signedRelease("file", "dl/"), fileRefused("dl/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = rejectionOf(c.text, c.key.value_or(pair.key()));
        // A reason ending in ": " is only a beginning: the JSON parser's own words follow, which
        // the test does not pin down. It does ask that something follows.
        if (c.reason.endsWith(QStringLiteral(": "))) {
            EXPECT_TRUE(reason.startsWith(c.reason) && reason.size() > c.reason.size())
                << reason.toStdString();
        } else {
            EXPECT_EQ(reason, c.reason);
        }
    }
}

TEST_F(ManifestTest, NothingIsReadBeforeTheSignatureAndNothingPassesWithoutAKey) {
    // Not JSON at all, but carrying another payload's signature.
    const QByteArray garbage = QByteArrayLiteral("not json {");
    // If the payload were parsed first, the reason would speak of an unreadable payload. "bad
    // signature" shows that the signature is checked before the parser sees the bytes.
    EXPECT_EQ(rejectionOf(envelope({{"payload", b64(garbage)},
                                    {"signature", b64(signatureOf(goodPayload))}}),
                          pair.key()),
              QStringLiteral("bad signature"));
    // The envelope is correctly signed, so the missing key alone must be enough to refuse it.
    EXPECT_EQ(rejectionOf(pair.sign(goodPayload), ManifestKey{QString(), kContext}),
              QStringLiteral("no usable update public key"));
    // The context is part of what is signed.
    EXPECT_EQ(
        rejectionOf(pair.sign(goodPayload),
                    ManifestKey{pair.publicHex(), QByteArrayLiteral("another-context-of-25byte")}),
        QStringLiteral("bad signature"));
    // Either letter case of the key.
    EXPECT_EQ(
        rejectionOf(pair.sign(goodPayload), ManifestKey{pair.publicHex().toUpper(), kContext}),
        QStringLiteral("(accepted)"));
}

TEST_F(ManifestTest, ReadsPlatformsItKnowsAndKeepsTheLastOfARepeat) {
    // The ios entry is signed and well formed, yet the reader knows no such platform. It must be
    // dropped without refusing the rest, so one platform remains of the two.
    const QByteArray android =
        pair.sign(bytesOf(payloadJson({{"android", releaseJson(50)}, {"ios", releaseJson(60)}})));
    const ReleaseManifest onlyAndroid = SignedManifest::verifyNow(android, pair.key());
    ASSERT_EQ(onlyAndroid.platforms.size(), 1u);
    EXPECT_EQ(onlyAndroid.platforms.at(ReleasePlatform::android).build, 50);
    // Build 50 is newer than 40, but it belongs to android, and without a windows entry there is
    // nothing to offer.
    EXPECT_FALSE(offerFor(onlyAndroid, 40, QUrl(QStringLiteral("https://h/velora/manifest.json"))));

    // A repeated member: the parser keeps both in order, the reader the last.
    const QByteArray repeated =
        QByteArray(R"({"format":1,"published_at":"2026-12-17T06:00:00+03:00",)"
                   R"("platforms":{"windows":)") +
        bytesOf(releaseJson(41)) + ",\"windows\":" + bytesOf(releaseJson(42)) + "}}";
    // The windows member is written twice, first with build 41 and then with 42, in text joined by
    // hand because a JSON object here would not be built with a repeated key. The second one has
    // to win.
    const ReleaseManifest manifest = SignedManifest::verifyNow(pair.sign(repeated), pair.key());
    EXPECT_EQ(manifest.platforms.at(ReleasePlatform::windows).build, 42);
    // 06:00 at +03:00 is 03:00 UTC.
    EXPECT_EQ(manifest.publishedAt, QDateTime(QDate(2026, 12, 17), QTime(3, 0), Qt::UTC));
    // QDateTime compares moments, so the equality above would hold for a local time too; the
    // stored form needs its own check.
    EXPECT_EQ(manifest.publishedAt.timeSpec(), Qt::UTC);

    // "min_build" and "notes" may be missing or null.
    json release = releaseJson(41);
    release.erase("min_build");
    release["notes"] = nullptr;
    // Read directly from the entry, with no envelope or signature involved. A missing min_build
    // becomes 0, which makes no update required, and null notes become an empty string.
    const PlatformRelease read = PlatformRelease::fromJson(release);
    EXPECT_EQ(read.minBuild, 0);
    EXPECT_EQ(read.notes, QString());
    EXPECT_EQ(read.localName(), QStringLiteral("velora-41.exe"));
}

TEST_F(ManifestTest, OffersOnlyANewerBuildToABuildWithANumber) {
    const QUrl manifestUrl(QStringLiteral("https://releases.example/velora/manifest.json"));
    // Skips signing, since offerFor works on a manifest that has already been read.
    const auto manifestOf = [](int build, int minBuild) {
        json release = releaseJson(build);
        release["min_build"] = minBuild;
        return ReleaseManifest::fromJson(payloadJson({{"windows", release}}));
    };
    struct Case {
        std::int64_t running;
        int build;
        int minBuild;
        std::optional<bool> required;  // none: no offer
    };
    // An offer needs a running build above 0 and a published build above that. It is required when
    // the running build is below min_build: 40 against 41 is, 40 against 40 is not. Builds 0 and
    // -1 get no offer, although 41 is newer and its min_build is 41.
    const std::vector<Case> cases = {
        {40, 40, 0, std::nullopt},  {40, 39, 0, std::nullopt}, {40, 41, 0, false},
        {40, 41, 41, true},         {40, 41, 40, false},       {0, 41, 41, std::nullopt},
        {-1, 41, 41, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.running << " against " << c.build << "/" << c.minBuild);
        const auto offer = offerFor(manifestOf(c.build, c.minBuild), c.running, manifestUrl);
        // Stops the test when only one side has a value, so c.required can be read below whenever
        // there is an offer.
        ASSERT_EQ(offer.has_value(), c.required.has_value());
        if (offer) {
            EXPECT_EQ(offer->required, *c.required);
            EXPECT_EQ(offer->release.build, c.build);
            // The release's file is resolved against the manifest's address: manifest.json is
            // replaced by dl/velora-41.exe and the /velora/ folder stays.
            EXPECT_EQ(offer->downloadUrl,
                      QUrl(QStringLiteral("https://releases.example/velora/dl/velora-41.exe")));
        }
    }
}

TEST_F(ManifestTest, WrittenManifestReadsBackAndVerifiesOnceSigned) {
    ReleaseManifest manifest;
    // The 250 ms are there to show that writing keeps fractions of a second; without them a loss
    // would go unnoticed by the comparison with the manifest read back.
    manifest.publishedAt = QDateTime(QDate(2026, 12, 17), QTime(3, 0, 0, 250), Qt::UTC);
    manifest.platforms[ReleasePlatform::windows] = PlatformRelease::fromJson(releaseJson(41));
    manifest.platforms[ReleasePlatform::android] = PlatformRelease::fromJson(releaseJson(50));
    const json written = manifest.toJson();
    // The first 56 characters run just into the name "platforms". They fix the order of the
    // members and the time format, with milliseconds and a Z for UTC.
    EXPECT_EQ(written.dump().substr(0, 56),
              R"({"format":1,"published_at":"2026-12-17T03:00:00.250Z","p)");
    // Collected in the order of iteration and compared as a list, so a changed order fails as well
    // as a missing or extra member.
    std::vector<std::string> keys;
    for (const auto& item : written["platforms"]["windows"].items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "build", "min_build", "file", "size",
                                              "sha256", "notes"}));
    // Reads the written form back without a signature, so a failure here lies in writing or
    // reading and not in verifying.
    EXPECT_EQ(ReleaseManifest::fromJson(written), manifest);

    // Goes through verify, which takes text and is awaited, where the other tests call verifyNow
    // with bytes. Both must lead to the same manifest.
    auto verifying =
        SignedManifest::verify(QString::fromUtf8(pair.sign(bytesOf(written))), pair.key());
    EXPECT_EQ(velora::testing::await(std::move(verifying)), manifest);
}

}  // namespace
}  // namespace velora::update_test
