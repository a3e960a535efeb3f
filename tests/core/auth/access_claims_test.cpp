/*
 * Checks what AccessClaims::read takes from the payload of an access token, and what it answers
 * when the token cannot be read. Each row of the table is one token with the hookPresent and
 * pharmacyId expected from it. In these rows hookPresent is false only when the payload parses and
 * holds neither a hook nor a pharmacy id; a missing or malformed token gives true with no id, so a
 * broken token is not mistaken for a hook that is absent.
 */
#include "core/auth/access_claims.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace velora {
namespace {

// Only the middle part changes. The last part is the same for every payload, so the reader is
// tested on the content alone and not on a valid signature. Padding is normally left off, as in a
// JWT; one case keeps it to show that both forms are read.
QString tokenWith(const QByteArray& payload, bool padded = false) {
    QByteArray::Base64Options options = QByteArray::Base64UrlEncoding;
    if (!padded)
        options |= QByteArray::OmitTrailingEquals;
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.") +
           QString::fromLatin1(payload.toBase64(options)) + QStringLiteral(".c2ln");
}

// The name appears only in failure messages. It may hold spaces because the suite passes no name
// generator and its tests are therefore numbered.
struct ClaimsCase {
    const char* name;
    std::optional<QString> token;
    bool hookPresent;
    std::optional<QString> pharmacyId;
};

class ClaimsRead : public ::testing::TestWithParam<ClaimsCase> {};

TEST_P(ClaimsRead, Reads) {
    const auto& c = GetParam();
    const AccessClaims claims = AccessClaims::read(c.token);
    EXPECT_EQ(claims.hookPresent, c.hookPresent) << c.name;
    EXPECT_EQ(claims.pharmacyId, c.pharmacyId) << c.name;
}

const QString kId = QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301");

// A hook of false still counts as present, while null counts as absent. A value of the wrong type
// spoils the whole read: with a numeric role even the id "p" beside it is dropped. "abcde" fails
// on its length, since Base64 works in groups of four characters and a single one left over cannot
// make a byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClaimsRead,
    ::testing::Values(
        ClaimsCase{"no token", std::nullopt, true, std::nullopt},
        ClaimsCase{"empty metadata", tokenWith(R"({"app_metadata": {}})"), false, std::nullopt},
        ClaimsCase{"hook false", tokenWith(R"({"app_metadata": {"hook": false}})"), true,
                   std::nullopt},
        ClaimsCase{"hook null", tokenWith(R"({"app_metadata": {"hook": null}})"), false,
                   std::nullopt},
        ClaimsCase{"no metadata", tokenWith(R"({"sub": "u1"})"), false, std::nullopt},
        ClaimsCase{"metadata null", tokenWith(R"({"app_metadata": null})"), false, std::nullopt},
        ClaimsCase{"metadata a list", tokenWith(R"({"app_metadata": [1]})"), true, std::nullopt},
        ClaimsCase{"payload a list", tokenWith(R"([{"app_metadata": {}}])"), true, std::nullopt},
        ClaimsCase{"pharmacy",
                   tokenWith(R"({"app_metadata": {"hook": 1, "pharmacy_id": ")" + kId.toUtf8() +
                             R"(", "pharmacy_role": "owner"}})"),
                   true, kId},
        ClaimsCase{"pharmacy, padded",
                   tokenWith(R"({"app_metadata": {"hook": true, "pharmacy_id": ")" + kId.toUtf8() +
                                 R"("}})",
                             true),
                   true, kId},
        ClaimsCase{"pharmacy null", tokenWith(R"({"app_metadata": {"pharmacy_id": null}})"), false,
                   std::nullopt},
        ClaimsCase{"pharmacy a number",
                   tokenWith(R"({"app_metadata": {"hook": 1, "pharmacy_id": 5}})"), true,
                   std::nullopt},
        ClaimsCase{"role a number",
                   tokenWith(R"({"app_metadata": {"pharmacy_id": "p", "pharmacy_role": 5}})"), true,
                   std::nullopt},
        ClaimsCase{"bad JSON", tokenWith(R"({"app_metadata": )"), true, std::nullopt},
        ClaimsCase{"bad UTF-8", tokenWith("{\"app_metadata\": {}, \"x\": \"\xff\xfe\"}"), true,
                   std::nullopt},
        ClaimsCase{"bad Base64", QStringLiteral("a.!!!!.c"), true, std::nullopt},
        ClaimsCase{"impossible length", QStringLiteral("a.abcde.c"), true, std::nullopt},
        ClaimsCase{"two parts", QStringLiteral("a.b"), true, std::nullopt},
        ClaimsCase{"four parts", QStringLiteral("a.e30.c.d"), true, std::nullopt},
        ClaimsCase{"empty", QString(), true, std::nullopt}));

}  // namespace
}  // namespace velora
