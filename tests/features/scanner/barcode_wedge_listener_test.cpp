#include "features/scanner/application/barcode_wedge_listener.h"
#include "features/shell/key_events.h"
#include "kit/input/type_ahead_guard.h"

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <vector>

namespace velora {

void PrintTo(const WedgeProbe& p, std::ostream* os) {
    *os << "{" << p.text.toStdString() << ", scanned " << p.scanned << ", " << p.duration.count()
        << " us, verdict " << static_cast<int>(p.verdict) << ", keystrokes " << p.keystrokes << "}";
}

namespace {

using std::chrono::milliseconds;

struct Scan {
    QString code;
    WedgeDuration duration;
};

// A window with a search field that already holds a word, a second field, a
// password field, a PIN field marked sensitive and a button. Keys are timed
// by their events' stamps, which move only when a test waits; the local clock
// (for presses without a stamp) moves only when a test moves it.
class WedgeListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* layout = new QVBoxLayout(&m_window);
        for (QLineEdit** field : {&m_search, &m_other, &m_password, &m_pin}) {
            *field = new QLineEdit(&m_window);
            layout->addWidget(*field);
        }
        m_search->setObjectName("search");
        m_other->setObjectName("other");
        m_password->setEchoMode(QLineEdit::Password);
        m_pin->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhDigitsOnly);
        m_button = new QPushButton(QStringLiteral("زر"), &m_window);
        layout->addWidget(m_button);
        m_search->setText(QStringLiteral("word"));
        m_search->setSelection(1, 2);
        QObject::connect(m_search, &QLineEdit::textEdited, m_search,
                         [this](const QString& text) { m_edits.push_back(text); });
        for (QLineEdit* field : {m_search, m_other, m_password, m_pin})
            QObject::connect(field, &QLineEdit::returnPressed, field, [this] { ++m_returns; });
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));

        m_listener = std::make_unique<BarcodeWedgeListener>(
            [this](const QString& code, WedgeDuration d) {
                m_scans.push_back({code, d});
            },
            [this](const WedgeProbe& probe) { m_probes.push_back(probe); });
        m_listener->setClock([this] { return m_now; });
        m_keys.window = &m_window;
        m_keys.step = 0;
    }

    void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
    void wait(long long ms) { m_keys.timestamp += ms; }
    // Each character `gapMs` after the previous key.
    void type(const QString& text, long long gapMs) {
        for (const QChar c : text) {
            wait(gapMs);
            m_keys.type(c);
        }
    }
    void enter(long long afterMs = 20) {
        wait(afterMs);
        m_keys.enter();
    }
    void tab(long long afterMs = 20) {
        wait(afterMs);
        m_keys.tab();
    }

    QWidget m_window;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_other = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_pin = nullptr;
    QPushButton* m_button = nullptr;
    std::unique_ptr<BarcodeWedgeListener> m_listener;
    keys_test::KeyDriver m_keys;
    WedgeInstant m_now{milliseconds(1'000'000)};
    std::vector<Scan> m_scans;
    std::vector<WedgeProbe> m_probes;
    std::vector<QString> m_edits;
    int m_returns = 0;
};

const QString kCode = QStringLiteral("6291041500213");

// The scanned code shows in the field while it is typed; at Enter the field
// holds its word and selection again, its owner hears the word, the code is
// routed and the field never sees the Enter.
TEST_F(WedgeListenerTest, AScanIntoAFieldIsRoutedAndTheFieldRestored) {
    focus(m_search);
    type(kCode, 20);
    EXPECT_EQ(m_search->text(), "w" + kCode + "d");
    enter();
    ASSERT_EQ(m_scans.size(), 1u);
    EXPECT_EQ(m_scans[0].code, kCode);
    EXPECT_EQ(m_scans[0].duration, milliseconds(20 * 13));
    EXPECT_EQ(m_search->text(), "word");
    EXPECT_EQ(m_search->selectionStart(), 1);
    EXPECT_EQ(m_search->selectedText(), "or");
    ASSERT_FALSE(m_edits.empty());
    EXPECT_EQ(m_edits.back(), "word");
    EXPECT_EQ(m_returns, 0);
    ASSERT_EQ(m_probes.size(), 14u);
    EXPECT_EQ(m_probes[2], (WedgeProbe{"9", false, {}, WedgeVerdict::buffering, 3, {}}));
    EXPECT_EQ(m_probes.back(), (WedgeProbe{kCode, true, milliseconds(260), WedgeVerdict::scanned,
                                           13, milliseconds(240)}));
}

TEST_F(WedgeListenerTest, WithoutAFocusedFieldTheScanIsRoutedAndTheEnterSwallowed) {
    focus(m_button);
    int clicks = 0;
    QObject::connect(m_button, &QPushButton::clicked, m_button, [&] { ++clicks; });
    type(kCode, 30);
    enter(30);
    ASSERT_EQ(m_scans.size(), 1u);
    EXPECT_EQ(m_scans[0].code, kCode);
    EXPECT_EQ(clicks, 0);
}

// A short code into a focused field is not a scan: it stays where it was
// typed, the Enter reaches the field, and the probe says it was refused.
TEST_F(WedgeListenerTest, ASixCharacterScanIntoAFieldIsNotRouted) {
    focus(m_other);
    type(QStringLiteral("ABC123"), 15);
    enter(15);
    EXPECT_TRUE(m_scans.empty());
    EXPECT_EQ(m_other->text(), "ABC123");
    EXPECT_EQ(m_returns, 1);
    EXPECT_EQ(m_probes.back(), (WedgeProbe{"ABC123", false, milliseconds(90),
                                           WedgeVerdict::discarded, 6, milliseconds(75)}));
}

// A burst at scanner speed that is not routed never presses the focused
// button with its terminator, whatever kept it from being a scan; a bare
// Enter after slow typing still does.
TEST_F(WedgeListenerTest, AnUnroutedBurstsTerminatorNeverPressesAButton) {
    m_button->setAutoDefault(true);  // Enter presses it, as the kit's buttons do
    focus(m_button);
    int clicks = 0;
    QObject::connect(m_button, &QPushButton::clicked, m_button, [&] { ++clicks; });
    const struct {
        const char* name;
        int gapMs;
        int enterAfterMs;
        int clicks;
    } cases[] = {
        {"the terminator came late", 20, 400, 0},
        {"an overflowing burst", 2, 2, 0},
        {"slow typing, then Enter", 300, 300, 1},
    };
    for (const auto& c : cases) {
        clicks = 0;
        const QString burst = c.gapMs == 2 ? QString(140, QChar(u'7')) : kCode;
        type(burst, c.gapMs);
        enter(c.enterAfterMs);
        EXPECT_TRUE(m_scans.empty()) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), m_button) << c.name;
        wait(1000);
    }
}

TEST_F(WedgeListenerTest, ATabEndingAScanIsConsumedAndTheFocusStays) {
    focus(m_search);
    type(kCode, 20);
    tab();
    ASSERT_EQ(m_scans.size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), m_search);
    EXPECT_EQ(m_search->text(), "word");
}

TEST_F(WedgeListenerTest, ATabAfterTypingMovesTheFocus) {
    focus(m_search);
    m_search->selectAll();
    type(QStringLiteral("12"), 300);
    tab(300);
    EXPECT_TRUE(m_scans.empty());
    EXPECT_EQ(QApplication::focusWidget(), m_other);
    EXPECT_EQ(m_search->text(), "12");
    EXPECT_EQ(m_probes.back().verdict, WedgeVerdict::discarded);
    EXPECT_EQ(m_probes.back().text, "2");
}

// What a person types into a password or PIN field is never taken for a scan
// and never reaches a probe, however fast it comes.
TEST_F(WedgeListenerTest, SecretFieldsAreNeverScanned) {
    for (QLineEdit* field : {m_password, m_pin}) {
        m_probes.clear();
        m_returns = 0;
        focus(field);
        type(QStringLiteral("482913775102"), 10);
        enter(10);
        EXPECT_TRUE(m_scans.empty());
        EXPECT_TRUE(m_probes.empty());
        EXPECT_EQ(field->text(), "482913775102");
        EXPECT_EQ(m_returns, 1);
    }
}

// A burst begun outside the password field is dropped once the focus is in
// it: neither part of the code is routed nor probed.
TEST_F(WedgeListenerTest, ABurstThatReachesASecretFieldIsDropped) {
    focus(m_button);
    type(QStringLiteral("1234"), 10);
    focus(m_password);
    type(QStringLiteral("5678"), 10);
    focus(m_button);
    enter(10);
    EXPECT_TRUE(m_scans.empty());
    ASSERT_EQ(m_probes.size(), 4u);
    for (const WedgeProbe& probe : m_probes)
        EXPECT_EQ(probe.verdict, WedgeVerdict::buffering);
}

// Focus moved into a field after the burst began: only the burst's end is in
// the field, so nothing of the person's own text is cut.
TEST_F(WedgeListenerTest, AFieldFocusedMidBurstKeepsWhatItHeld) {
    m_other->setText(QStringLiteral("hello"));
    focus(m_button);
    type(QStringLiteral("12345"), 10);
    focus(m_other);
    m_other->end(false);
    type(QStringLiteral("6789012"), 10);
    enter(10);
    ASSERT_EQ(m_scans.size(), 1u);
    EXPECT_EQ(m_scans[0].code, "123456789012");
    EXPECT_EQ(m_other->text(), "hello6789012");
}

TEST_F(WedgeListenerTest, HumanTypingNeverScansAndABareEnterReportsNothing) {
    focus(m_button);
    enter();
    EXPECT_TRUE(m_probes.empty());
    type(QStringLiteral("1234"), 200);
    enter(200);
    EXPECT_TRUE(m_scans.empty());
    EXPECT_EQ(m_probes.back(),
              (WedgeProbe{"4", false, milliseconds(200), WedgeVerdict::discarded, 1, {}}));
}

// Typing that waited behind a busy event loop arrives all at once but keeps
// the pace its stamps tell: no scan. A scanner's burst handled late is still
// one. Presses without a stamp are timed by the local clock.
TEST_F(WedgeListenerTest, KeysAreTimedByTheirOwnStamps) {
    focus(m_button);
    type(QStringLiteral("12345678"), 200);  // handled back to back
    enter(200);
    EXPECT_TRUE(m_scans.empty());
    EXPECT_EQ(m_probes.back().verdict, WedgeVerdict::discarded);

    for (const QChar c : kCode) {
        m_now += milliseconds(400);  // each handled long after the last
        wait(8);
        m_keys.type(c);
    }
    m_now += milliseconds(400);
    enter(8);
    ASSERT_EQ(m_scans.size(), 1u);
    EXPECT_EQ(m_scans[0].duration, milliseconds(8 * 13));

    m_keys.timestamp = 0;  // no stamps from here on
    for (const QChar c : kCode) {
        m_now += milliseconds(5);
        m_keys.type(c);
    }
    m_now += milliseconds(5);
    m_keys.enter();
    ASSERT_EQ(m_scans.size(), 2u);
    EXPECT_EQ(m_scans[1].duration, milliseconds(5 * 13));
}

TEST_F(WedgeListenerTest, AnOverflowingBurstIsNeverRouted) {
    focus(m_button);
    type(QString(140, QChar(u'7')), 2);
    enter(2);
    EXPECT_TRUE(m_scans.empty());
    EXPECT_EQ(m_probes.back().verdict, WedgeVerdict::discarded);
    EXPECT_EQ(m_probes.back().keystrokes, 128);
}

// Under an Arabic layout the scanner's keys type Arabic letters and digits;
// the physical keys still give Latin capitals and Western digits. Control with
// the right bracket gives the group separator, the bracket alone nothing, and
// modifiers, spaces and repeats inside the burst change nothing.
TEST_F(WedgeListenerTest, PhysicalKeysUnderAnArabicLayout) {
    using keys_test::xkb;
    focus(m_button);
    const struct {
        int key;
        const char16_t* text;
        quint32 set1;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        bool repeat = false;
    } presses[] = {
        {0x634, u"ش", 0x1E},                                         // A
        {0x644, u"لا", 0x30},                                        // B: two code units
        {Qt::Key_Shift, u"", 0x2A, Qt::ShiftModifier},               // Shift alone
        {0x661, u"١", 0x02},                                         // 1
        {Qt::Key_Space, u" ", 0x39},                                 // space
        {0x662, u"٢", 0x03, Qt::NoModifier, true},                   // a repeat of 2
        {0x6F3, u"۳", 0x04},                                         // 3 (extended Arabic-Indic)
        {Qt::Key_BracketRight, u"\x1d", 0x1B, Qt::ControlModifier},  // Ctrl+]
        {Qt::Key_BracketRight, u"د", 0x1B},                          // ] alone
        {0x648, u"و", 0x52},                                         // keypad 0
        {Qt::Key_Minus, u"", 0x4A},                                  // keypad minus, no text
    };
    for (const auto& p : presses) {
        wait(10);
        m_keys.press(p.key, QString::fromUtf16(p.text), xkb(p.set1), p.modifiers, p.repeat);
    }
    enter(10);
    ASSERT_EQ(m_scans.size(), 1u);
    EXPECT_EQ(m_scans[0].code, QStringLiteral("AB13") + QChar(29) + "0-");
}

// While a burst arrives an item view of the kit does not jump to the row the
// code's characters spell; a plain view does.
TEST_F(WedgeListenerTest, ItemViewsSkipTypeAheadDuringABurst) {
    QStringListModel model(
        QStringList{QStringLiteral("1-a"), QStringLiteral("2-b"), QStringLiteral("29-c")});
    TypeAheadGuarded<QListView> guarded;
    QListView plain;
    for (QListView* view : {static_cast<QListView*>(&guarded), &plain}) {
        view->setParent(&m_window);
        view->setModel(&model);
        view->show();
        view->setCurrentIndex(model.index(0));
        focus(view);
        wait(1000);
        type(QStringLiteral("2900"), 20);
        enter();
    }
    EXPECT_EQ(guarded.currentIndex().row(), 1);
    EXPECT_EQ(plain.currentIndex().row(), 2);
    EXPECT_FALSE(ScanBurst::isArriving());
    EXPECT_EQ(m_scans.size(), 2u);
    guarded.setParent(nullptr);
    plain.setParent(nullptr);
}

TEST_F(WedgeListenerTest, ADisabledListenerLetsEveryKeyPass) {
    m_listener->setEnabled(false);
    focus(m_search);
    m_search->selectAll();
    type(kCode, 20);
    enter();
    EXPECT_TRUE(m_scans.empty());
    EXPECT_TRUE(m_probes.empty());
    EXPECT_EQ(m_search->text(), kCode);
    EXPECT_EQ(m_returns, 1);
}

}  // namespace
}  // namespace velora
