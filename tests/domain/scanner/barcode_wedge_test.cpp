/*
 * Plays timed keystrokes into a BarcodeWedge and checks whether it buffers, scans or discards
 * them. Small helpers build lists of steps stamped with absolute instants, which can be joined in
 * playing order. The table test plays a list into a fresh wedge and compares the answer to the
 * last step, then the length still held. The span of a scan is not part of that comparison and has
 * its own test.
 */
#include "domain/scanner/barcode_wedge.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velora {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// One call to the wedge: a feed of `text`, or a terminate when text is null.
struct Step {
    QString text;
    microseconds at;
    bool terminate = false;
};

Step key(const QString& text, long long atMs) {
    return {text, milliseconds(atMs), false};
}
Step enter(long long atMs) {
    return {QString(), milliseconds(atMs), true};
}

// `count` characters of `digits`, `gapMs` apart from `startMs`.
std::vector<Step> burst(int count, long long startMs, long long gapMs) {
    std::vector<Step> steps;
    // Character i is the digit i % 10 at startMs + i * gapMs, so burst(13, 0, 10) ends with '2' at
    // 120 ms.
    for (int i = 0; i < count; ++i)
        steps.push_back(key(QString(QChar(u'0' + i % 10)), startMs + i * gapMs));
    return steps;
}

// The instants are not shifted: the right-hand steps must already carry times later than the left
// ones.
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Repeats the digit cycle of burst, so digits(0, n) is the text that a burst of n characters
// should leave.
QString digits(int from, int count) {
    QString text;
    for (int i = from; i < from + count; ++i)
        text.append(QChar(u'0' + i % 10));
    return text;
}

struct WedgeCase {
    const char* name;
    std::vector<Step> steps;
    WedgeResult last;  // the answer to the last step
    int lengthAfter;   // the wedge's length after every step
};

WedgeResult buffering(int length, bool overflowed = false) {
    return {WedgeVerdict::buffering, QString(), std::nullopt, length, overflowed, std::nullopt};
}
// The length is taken from the text, so an overflowed burst of 140 keys is expected to report the
// 128 characters kept, not the keys typed.
WedgeResult ended(WedgeVerdict verdict, const QString& text, microseconds duration,
                  bool overflowed = false) {
    return {verdict, text, duration, static_cast<int>(text.size()), overflowed, std::nullopt};
}

class BarcodeWedgeTable : public ::testing::TestWithParam<WedgeCase> {};

TEST_P(BarcodeWedgeTable, JudgesTheBurst) {
    const WedgeCase& c = GetParam();
    BarcodeWedge wedge;
    WedgeResult result;
    for (const Step& step : c.steps)
        result = step.terminate ? wedge.terminate(step.at) : wedge.feed(step.text, step.at);
    EXPECT_EQ(result.verdict, c.last.verdict);
    EXPECT_EQ(result.text, c.last.text);
    EXPECT_EQ(result.duration, c.last.duration);
    EXPECT_EQ(result.length, c.last.length);
    EXPECT_EQ(result.overflowed, c.last.overflowed);
    // Differs from result.length after a terminate: the answer reports the burst that ended, while
    // the wedge is back at 0.
    EXPECT_EQ(wedge.length(), c.lengthAfter);
}

// The duration runs to the terminator, the span only to the burst's last
// character; neither exists without a burst.
TEST(BarcodeWedgeTest, TheSpanEndsAtTheLastCharacter) {
    BarcodeWedge wedge;
    // The last of the 13 characters comes at 12 * 10 = 120 ms, and the terminator at 200 is 80 ms
    // later, within the gap limit.
    for (const Step& step : burst(13, 0, 10))
        wedge.feed(step.text, step.at);
    const WedgeResult scan = wedge.terminate(milliseconds(200));
    EXPECT_EQ(scan.verdict, WedgeVerdict::scanned);
    EXPECT_EQ(scan.duration, milliseconds(200));
    EXPECT_EQ(scan.span, milliseconds(120));
    // The first terminate emptied the wedge, so this one has no burst to measure.
    EXPECT_EQ(wedge.terminate(milliseconds(300)).span, std::nullopt);
    EXPECT_EQ(wedge.feed(QStringLiteral("A"), milliseconds(400)).span, std::nullopt);
}

const std::vector<Step> kAbcd{key("A", 0), key("B", 110), key("C", 220), key("D", 330)};

// Three limits meet here: a gap of at most 110 ms, at most 2500 ms from the first key, and at
// least four characters. The 25-key bursts end at 2400 ms, so a step at 2501 is 101 ms later and
// breaks the total limit alone. In the slow case the keys at 300, 600 and 900 each restart the
// burst; the four from 900 remain, and the terminator at 1000 gives 100 ms.
INSTANTIATE_TEST_SUITE_P(
    Timing, BarcodeWedgeTable,
    ::testing::Values(
        WedgeCase{"gap_of_110ms_extends", {key("A", 0), key("B", 110)}, buffering(2), 2},
        WedgeCase{"gap_of_111ms_restarts", {key("A", 0), key("B", 111)}, buffering(1), 1},
        WedgeCase{"four_then_enter_110ms_later_scan", kAbcd + std::vector{enter(440)},
                  ended(WedgeVerdict::scanned, "ABCD", milliseconds(440)), 0},
        WedgeCase{"three_are_too_few",
                  {key("A", 0), key("B", 50), key("C", 100), enter(150)},
                  ended(WedgeVerdict::discarded, "ABC", milliseconds(150)),
                  0},
        WedgeCase{"enter_111ms_after_the_last_key_discards",
                  burst(13, 0, 10) + std::vector{enter(120 + 111)},
                  ended(WedgeVerdict::discarded, digits(0, 13), milliseconds(231)), 0},
        WedgeCase{"enter_exactly_2500ms_after_the_first_key_scans",
                  burst(25, 0, 100) + std::vector{enter(2500)},
                  ended(WedgeVerdict::scanned, digits(0, 25), milliseconds(2500)), 0},
        WedgeCase{"enter_2501ms_after_the_first_key_discards",
                  burst(25, 0, 100) + std::vector{enter(2501)},
                  ended(WedgeVerdict::discarded, digits(0, 25), milliseconds(2501)), 0},
        WedgeCase{"a_key_2501ms_after_the_first_restarts",
                  burst(25, 0, 100) + std::vector{key("X", 2501)}, buffering(1), 1},
        WedgeCase{"the_slow_key_begins_the_burst_that_is_judged",
                  burst(3, 0, 300) + burst(4, 900, 20) + std::vector{enter(1000)},
                  ended(WedgeVerdict::scanned, "0123", milliseconds(100)), 0},
        WedgeCase{"one_microsecond_over_the_gap_restarts",
                  {key("A", 0), Step{"B", microseconds(110001)}},
                  buffering(1),
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

// A burst holds 128 characters; later ones set the overflow flag and are dropped, yet their
// instants still count. With 140 keys 17 ms apart the last comes at 2363, so the keys at 2400 and
// 2460 stay in the same overflowed burst. The key at 2501 is past 2500 ms from the first, so Z
// starts a new burst, discarded as too short. After the ignored pair, E at 210 is 110 ms after B
// and still extends.
INSTANTIATE_TEST_SUITE_P(
    Limits, BarcodeWedgeTable,
    ::testing::Values(
        WedgeCase{
            "empty_terminate", {enter(0)}, {WedgeVerdict::discarded, "", {}, 0, false, {}}, 0},
        WedgeCase{"second_empty_terminate",
                  kAbcd + std::vector{enter(400), enter(410)},
                  {WedgeVerdict::discarded, "", {}, 0, false, {}},
                  0},
        WedgeCase{"empty_text_is_ignored_and_keeps_the_burst",
                  {key("A", 0), key("", 50)},
                  {WedgeVerdict::ignored, "", {}, 0, false, {}},
                  1},
        WedgeCase{"two_characters_are_ignored_and_keep_the_instants",
                  {key("A", 0), key("B", 100), key("CD", 200), key("E", 210)},
                  buffering(3),
                  3},
        WedgeCase{"128_characters_scan", burst(128, 0, 5) + std::vector{enter(128 * 5)},
                  ended(WedgeVerdict::scanned, digits(0, 128), milliseconds(640)), 0},
        WedgeCase{"the_129th_character_overflows_without_being_buffered", burst(129, 0, 5),
                  buffering(128, true), 128},
        WedgeCase{"140_characters_are_discarded_as_overflowed",
                  burst(140, 0, 5) + std::vector{enter(140 * 5)},
                  ended(WedgeVerdict::discarded, digits(0, 128), milliseconds(700), true), 0},
        WedgeCase{"a_slow_key_after_an_overflow_starts_afresh",
                  burst(140, 0, 5) + burst(6, 900, 5) + std::vector{enter(930)},
                  ended(WedgeVerdict::scanned, digits(0, 6), milliseconds(30)), 0},
        WedgeCase{"the_burst_limit_after_an_overflow_starts_afresh",
                  burst(140, 0, 17) +
                      std::vector{key("Y", 2400), key("Y", 2460), key("Z", 2501), enter(2511)},
                  ended(WedgeVerdict::discarded, "Z", milliseconds(10)), 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velora
