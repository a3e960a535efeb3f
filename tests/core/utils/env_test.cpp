/*
 * Checks how the app reads its own version and backend settings: the build number taken from the
 * version text, the values this build was made with, and the names reported for settings that are
 * empty. Most checks pass their input in as arguments; the rest read what is built into the
 * program.
 */
#include "core/config/env.h"

#include <gtest/gtest.h>

namespace velora {
namespace {

TEST(Env, BuildNumberIsWhatFollowsThePlus) {
    struct Case {
        const char* version;
        int build;
    };
    // No plus, nothing after it, or text that is not a number all give 0. In "2.1.0+7+3" the rest
    // is "7+3", so the result is 0 and not 7.
    const Case cases[] = {
        {"1.0.5+22", 22}, {"1.0.5", 0},     {"1.0.5+x", 0},
        {"1.0.5+", 0},    {"2.1.0+7+3", 0},  // what follows the first "+" is not a number
        {"+15", 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Env::buildOf(QString::fromLatin1(c.version)), c.build) << c.version;
    }
}

TEST(Env, TheBuiltVersionAllowsUpdates) {
    // These are the values compiled into the program, so raising the version means changing this
    // test as well.
    EXPECT_EQ(Env::version(), QStringLiteral("1.0.5+22"));
    EXPECT_EQ(Env::appBuild(), 22);
    EXPECT_TRUE(Env::updatesConfigured());
}

TEST(Env, MissingSettingsAreNamedAsInTheSettingsFile) {
    const QString url = QStringLiteral("https://project.example");
    const QString key = QStringLiteral("eyJ.key");
    EXPECT_TRUE(Env::missingSettings(url, key).isEmpty());
    EXPECT_EQ(Env::missingSettings(QString(), key), QStringList{QStringLiteral("SUPABASE_URL")});
    EXPECT_EQ(Env::missingSettings(url, QString()),
              QStringList{QStringLiteral("SUPABASE_ANON_KEY")});
    EXPECT_EQ(Env::missingSettings(QString(), QString()),
              (QStringList{QStringLiteral("SUPABASE_URL"), QStringLiteral("SUPABASE_ANON_KEY")}));
    // Holds whether or not this build has its backend settings, since it only compares the two
    // answers.
    EXPECT_EQ(Env::backendComplete(), Env::missingSettings().isEmpty());
}

}  // namespace
}  // namespace velora
