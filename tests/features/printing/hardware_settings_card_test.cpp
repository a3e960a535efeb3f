/*
 * Drives the printer settings card in a window and checks what it shows against the stored
 * configuration and the files a print leaves on disk. A test saves its starting configuration,
 * builds the card, presses chips or types, and waits for the stored value to change before
 * comparing. The card's scanner box is tested twice: with ready-made probes, and with time-stamped
 * key events that pass through a wedge listener into a shared provider. The box's wording is
 * checked last, as a plain table that needs no window.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/config/app_support.h"
#include "core/scanner/scan_capture_providers.h"
#include "data/printing/file_printer_transport.h"
#include "features/printing/presentation/hardware_settings_card.h"
#include "features/printing/presentation/print_button.h"
#include "features/scanner/application/barcode_wedge_listener.h"
#include "features/shell/key_events.h"
#include "kit/controls/hover_button.h"
#include "kit/overlay/overlay_host.h"
#include "kit/settings/setting_controls.h"
#include "kit/text/text_block.h"
#include "printing_fixture.h"

#include <chrono>

namespace velora {
namespace {

using testing::typeInto;

class HardwareSettingsCardTest : public testing::PrintingFixture {
protected:
    // The window owns the page and the page owns the card, so resetting m_window destroys the
    // card; the scan tests rely on that. The queue list is captured by value because the card may
    // ask for it after this call returns. Whatever the card should show at first must be saved
    // before the call, which waits for the stored configuration and then lets the card settle.
    HardwareSettingsCard* card(QStringList queues = {}) {
        QMainWindow* w = window(720, 1250);
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("page"));
        page->setStyleSheet(QString());
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(24, 24, 24, 24);
        auto* c = new HardwareSettingsCard(
            *m_container, [queues] { return queues; }, page);
        layout->addWidget(c);
        layout->addStretch();
        w->setCentralWidget(page);
        settleUntil([&] { return m_container->read(printerConfigProvider).hasValue(); });
        settle();
        return c;
    }
    template <class W = HoverButton>
    W* part(const QString& name) {
        // The object name and the class W must both match, so a widget of another class under that
        // name counts as missing. ASSERT macros compile only in functions returning void, hence
        // EXPECT: the failure is recorded and the caller still gets null.
        auto* found = m_window->findChild<W*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void press(const QString& name) { QTest::mouseClick(part(name), Qt::LeftButton); }
    template <class Pred>
    void until(Pred done) {
        // Reads the provider afresh on each poll; a configuration without a value yet counts as
        // not done.
        settleUntil([&] {
            const auto value = m_container->read(printerConfigProvider);
            const auto* v = value.valueOrNull();
            return v && done(*v);
        });
    }
    // Falls back to a default PrinterConfig when no value is loaded, so call it after the
    // configuration has arrived or the defaults get compared instead.
    PrinterConfig stored() {
        return m_container->read(printerConfigProvider).valueOr(PrinterConfig{});
    }
};

TEST_F(HardwareSettingsCardTest, KindChipsKeepTheTargetAndTheFieldFollowsTheStoredValue) {
    PrinterConfig start;
    start.kind = PrinterKind::network;
    start.target = QStringLiteral("192.168.1.50");
    start.port = 9101;
    start.copies = 2;
    saveAndWait(start);
    HardwareSettingsCard* c = card();
    EXPECT_TRUE(part("hardwareKind-network")->property("selected").toBool());
    EXPECT_EQ(c->targetEdit()->text(), QStringLiteral("192.168.1.50"));
    snapshot(m_window.get(), QStringLiteral("hardware-card-network.png"));

    // Changing the kind must write that one field: the address, port 9101 and two copies set above
    // have to survive it, even though the address now stands in a field meant for a file name.
    press(QStringLiteral("hardwareKind-file"));
    until([](const PrinterConfig& v) { return v.kind == PrinterKind::file; });
    EXPECT_EQ(stored().target, QStringLiteral("192.168.1.50"));
    EXPECT_EQ(stored().port, 9101);
    EXPECT_EQ(stored().copies, 2);
    EXPECT_EQ(c->targetEdit()->placeholderText(), QStringLiteral("receipt.bin"));
    EXPECT_EQ(c->targetEdit()->text(), QStringLiteral("192.168.1.50"));

    // Typed text is stored exactly as typed on Enter; Arabic-Indic digits
    // become Western ones while typing.
    c->targetEdit()->setFocus();
    c->targetEdit()->selectAll();
    // The trailing space is deliberate: it shows that neither typing nor the commit on Enter trims
    // the text.
    typeInto(c->targetEdit(), QStringLiteral("receipt-٢.bin "));
    EXPECT_EQ(c->targetEdit()->text(), QStringLiteral("receipt-2.bin "));
    QTest::keyClick(c->targetEdit(), Qt::Key_Return);
    until([](const PrinterConfig& v) { return v.target == QStringLiteral("receipt-2.bin "); });
    EXPECT_EQ(stored().target, QStringLiteral("receipt-2.bin "));

    // A press outside the field commits what it holds, and the change that
    // press makes keeps it.
    typeInto(c->targetEdit(), QStringLiteral("xyz"));
    ASSERT_TRUE(c->targetEdit()->hasFocus()) << QApplication::focusWidget();
    // Two changes meet here, the pending text and the new paper. If the paper were saved on top of
    // the configuration from before the commit, "xyz" would be lost, so the target is compared
    // once the 384-dot paper is stored.
    press(QStringLiteral("hardwarePaper-58mm"));
    until([](const PrinterConfig& v) { return v.paper.dots == 384; });
    EXPECT_EQ(stored().target, QStringLiteral("receipt-2.bin xyz"));

    // Text never committed is not stored, and the stored value comes back
    // with the next redraw.
    c->targetEdit()->clearFocus();
    typeInto(c->targetEdit(), QStringLiteral("-lost"));
    // Sets cut alone, so copyWith carries the target over. The save comes from outside the card,
    // which makes the card redraw without committing "-lost".
    PrinterConfig::Changes noCut;
    noCut.cut = false;
    saveAndWait(stored().copyWith(noCut));
    EXPECT_EQ(c->targetEdit()->text(), QStringLiteral("receipt-2.bin xyz"));
    snapshot(m_window.get(), QStringLiteral("hardware-card-file.png"));
}

// The test page prints with what the card shows: a file name typed and never
// committed (Tab to the button, then Enter) is stored first and the page goes
// into that file, in the folder the field's hint names; the notice says
// where the file went. The field is labelled as a name.
TEST_F(HardwareSettingsCardTest, TheTestPagePrintsWhatTheCardShows) {
    QTemporaryDir support;
    ASSERT_TRUE(support.isValid());
    // Has to come before the card is built and before folder() is read, so that the hint, the
    // expected path and the printed file all lie in the temporary directory.
    appsupport::overrideFolder(support.path());
    PrinterConfig start;
    start.kind = PrinterKind::file;
    start.target = QStringLiteral("old.bin");
    saveAndWait(start);
    HardwareSettingsCard* c = card();
    const QString folder = QDir::toNativeSeparators(FilePrinterTransport::folder());
    EXPECT_EQ(part<TextBlock>(QStringLiteral("hardwareFieldLabel"))->text(),
              QStringLiteral("اسم الملف"));
    EXPECT_TRUE(part<TextBlock>(QStringLiteral("hardwareFieldHint"))->text().contains(folder));

    c->targetEdit()->setFocus();
    c->targetEdit()->selectAll();
    typeInto(c->targetEdit(), QStringLiteral("test-page.bin"));
    auto* button = part<PrintButton>(QStringLiteral("hardwareTestPage"));
    // Each Tab goes to whichever widget has the focus now, so the loop follows the real tab order.
    // The limit of 40 ends it when the button cannot be reached, and the assertion below then
    // reports that.
    for (int i = 0; i < 40 && !button->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_EQ(stored().target, QStringLiteral("old.bin")) << "Tab commits nothing";
    QTest::keyClick(button, Qt::Key_Return);
    settleUntil([&] { return !button->isBusy(); });

    const QString written = QDir(FilePrinterTransport::folder()).filePath("test-page.bin");
    // QFileInfo gives size 0 for a missing file, so this checks both that the file exists and that
    // it has content. The absent old.bin shows that the page did not go to the target stored
    // before the press.
    EXPECT_TRUE(QFileInfo(written).size() > 0);
    EXPECT_FALSE(QFile::exists(QDir(FilePrinterTransport::folder()).filePath("old.bin")));
    until([](const PrinterConfig& v) { return v.target == QStringLiteral("test-page.bin"); });
    EXPECT_EQ(stored().target, QStringLiteral("test-page.bin"));
    EXPECT_EQ(c->targetEdit()->text(), QStringLiteral("test-page.bin"));
    FloatingMessage* notice = FloatingMessenger::of(m_window.get())->current();
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->options().warning);
    EXPECT_TRUE(notice->shownText().startsWith(QStringLiteral("تمت الطباعة · ")));
    EXPECT_TRUE(notice->shownText().contains(QDir::toNativeSeparators(written)))
        << notice->shownText().toStdString();
    snapshot(m_window.get(), QStringLiteral("hardware-card-test-page-file.png"));
    // The override is not tied to the fixture, and QTemporaryDir deletes its folder when the test
    // ends; later tests must not be left pointing at it.
    appsupport::overrideFolder(std::nullopt);
}

TEST_F(HardwareSettingsCardTest, QueueChipsAndSwitches) {
    PrinterConfig start;
    start.kind = PrinterKind::windows;
    // This name is not among the queues passed to the card, so no chip matches it and the first
    // expectation starts from an unselected chip.
    start.target = QStringLiteral("Gone printer");
    saveAndWait(start);
    card({QStringLiteral("XP-80C"), QStringLiteral("طابعة المكتب")});
    EXPECT_FALSE(part("hardwareQueue-XP-80C")->property("selected").toBool());
    press(QStringLiteral("hardwareQueue-XP-80C"));
    until([](const PrinterConfig& v) { return v.target == QStringLiteral("XP-80C"); });
    EXPECT_TRUE(part("hardwareQueue-XP-80C")->property("selected").toBool());
    EXPECT_FALSE(part("hardwareQueue-طابعة المكتب")->property("selected").toBool());

    press(QStringLiteral("hardwareCut"));
    until([](const PrinterConfig& v) { return !v.cut; });
    press(QStringLiteral("hardwareAutoReceipt"));
    until([](const PrinterConfig& v) { return v.autoPrintReceipt; });
    // part() finds the control as a HoverButton; the cast gives null for any other kind of button,
    // which the assertion catches before value() is called.
    auto switchOf = [this](const char* name) { return qobject_cast<SettingSwitch*>(part(name)); };
    ASSERT_NE(switchOf("hardwareCut"), nullptr);  // the settings' one switch part
    EXPECT_FALSE(switchOf("hardwareCut")->value());
    EXPECT_TRUE(switchOf("hardwareAutoReceipt")->value());
    // This test never sets the drawer option, so the check relies on its default being true and on
    // the two switches above leaving it alone.
    EXPECT_TRUE(stored().kickDrawerOnCash);
    // The selected chip saves again when pressed.
    press(QStringLiteral("hardwareKind-windows"));
    // The kind is windows already, so waiting on a condition would succeed at once and prove
    // nothing; settling gives the repeated save time to run.
    settle();
    EXPECT_EQ(stored().kind, PrinterKind::windows);
    snapshot(m_window.get(), QStringLiteral("hardware-card-windows.png"));
}

TEST_F(HardwareSettingsCardTest, NoQueuesAndNoPrinterHints) {
    PrinterConfig start;
    start.kind = PrinterKind::windows;
    saveAndWait(start);
    card();
    EXPECT_TRUE(m_window->findChildren<HoverButton*>(QString()).size() > 0);
    bool noQueues = false;
    // The hint is searched for by its text, and a block counts only while visible, so a hidden
    // block with the same words does not satisfy the test.
    for (auto* t : m_window->findChildren<TextBlock*>()) {
        noQueues |=
            t->isVisible() && t->text() == QStringLiteral("لا توجد طوابع مثبّتة على هذا الجهاز.");
    }
    EXPECT_TRUE(noQueues);
}

TEST_F(HardwareSettingsCardTest, ScanCaptureLastsAsLongAsTheCard) {
    card();
    // Comparing the whole list checks order and number together: capture was switched on exactly
    // once, and below it is switched off exactly once when the window is destroyed.
    EXPECT_EQ(m_scanner->captures, (std::vector<bool>{true}));
    ScanProbeView probe;
    probe.text = QStringLiteral("6281000000012");
    probe.scanned = true;
    probe.verdict = WedgeVerdictView::scanned;
    probe.durationMs = 61.9;
    probe.keystrokes = 13;
    m_scanner->report(probe);
    EXPECT_EQ(part<TextBlock>(QStringLiteral("hardwareProbeTitle"))->text(),
              QStringLiteral("تم قبول الرمز"));
    snapshot(m_window.get(), QStringLiteral("hardware-card-scan.png"));
    m_window.reset();
    EXPECT_EQ(m_scanner->captures, (std::vector<bool>{true, false}));
}

// The card on the container's own scanner: a wedge listener stores every
// probe in lastWedgeProbeProvider, as the home does, and keys arrive the way
// the platform delivers them.
class WedgeCardTest : public HardwareSettingsCardTest {
protected:
    void SetUp() override {
        HardwareSettingsCardTest::SetUp();
        // Replaces the container made by the base SetUp but keeps its pool and clock. It has to
        // happen before card(), which hands the card a reference to the container.
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            databaseProvider.overrideWithValue(m_pool), clockProvider.overrideWithValue(&m_clock),
            noCloudIdentity()});
        ProviderContainer* container = m_container.get();
        m_listener = std::make_unique<BarcodeWedgeListener>(
            [this](const QString& code, WedgeDuration) { m_scans << code; },
            [container](const WedgeProbe& probe) {
                container->read(lastWedgeProbeProvider).set(probe);
            });
    }
    void TearDown() override {
        // The listener's probe callback holds a raw pointer to the container, so the listener goes
        // first and cannot report into a container that the base has torn down.
        m_listener.reset();
        HardwareSettingsCardTest::TearDown();
    }
    // Each character `gapMs` after the previous key, then Enter 10 ms later
    // when asked.
    void type(const QString& text, long long gapMs, bool enter) {
        // Set on every call because the window does not exist yet when the fixture's members are
        // built.
        m_keys.window = m_window.get();
        for (const QChar c : text) {
            // The stamp moves on before the key is sent, so the gap also separates this text from
            // the last key of an earlier call. That lets "628" and "1000000012", sent by two
            // calls, form one 13-character burst. No real time has to pass.
            m_keys.timestamp += gapMs;
            m_keys.type(c);
        }
        if (enter) {
            m_keys.timestamp += 10;
            m_keys.enter();
        }
    }
    QString shown(const char* name) { return part<TextBlock>(QString::fromLatin1(name))->text(); }
    bool capturing() { return m_container->read(scanCaptureProvider).state(); }

    std::unique_ptr<BarcodeWedgeListener> m_listener;
    // Keys are timed by their events' stamps.
    keys_test::KeyDriver m_keys{nullptr, 100'000, 0};
    QStringList m_scans;
};

TEST_F(WedgeCardTest, TheTestShowsWhatTheWedgeCaptured) {
    EXPECT_FALSE(capturing());
    card();
    settleUntil([&] { return capturing(); });
    ASSERT_TRUE(capturing()) << "capture starts after the card's first frame";
    // Nothing that types or presses has the focus.
    part<QWidget>(QStringLiteral("page"))->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("بانتظار المسح…"));

    type(QStringLiteral("628"), 10, false);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("تصل حروف من القارئ (3)"));
    EXPECT_FALSE(part<TextBlock>(QStringLiteral("hardwareProbeCode"))->isVisible());

    type(QStringLiteral("1000000012"), 10, true);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("تم قبول الرمز"));
    EXPECT_EQ(shown("hardwareProbeCode"), QStringLiteral("6281000000012"));
    // The test times a burst from its first character to its last: 12 gaps
    // of 10 ms (the Enter 10 ms later is not counted).
    EXPECT_EQ(shown("hardwareProbeNote"), QStringLiteral("13 حرف · 120 م.ث · 10.0 م.ث لكل حرف"));
    EXPECT_EQ(m_scans, QStringList{QStringLiteral("6281000000012")})
        << "the listener hands the scan on; the router keeps it from the cart";
    snapshot(m_window.get(), QStringLiteral("hardware-card-wedge-scan.png"));

    // An Enter with nothing collected leaves the box as it is.
    type(QString(), 0, true);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("تم قبول الرمز"));

    // The count of 2 in the note shows that the earlier Enter closed its burst; otherwise these
    // keys, arriving 10 ms later, would have been added to it.
    type(QStringLiteral("12"), 10, true);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("وصل رمز ورُفض"));
    EXPECT_EQ(shown("hardwareProbeNote"), QStringLiteral("أقصر من أن يكون باركود (2 حرف)."));

    m_window.reset();
    EXPECT_FALSE(capturing()) << "leaving the card routes the next scan again";
}

TEST_F(WedgeCardTest, KeysTypedIntoTheCardsOwnFieldReachTheTest) {
    PrinterConfig start;
    start.kind = PrinterKind::network;
    saveAndWait(start);
    HardwareSettingsCard* c = card();
    c->targetEdit()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), c->targetEdit());

    // Typed by hand, far slower than a scanner: the count runs on across the
    // restarted bursts until the Enter.
    type(QStringLiteral("10.0"), 300, false);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("تصل حروف من القارئ (4)"));
    EXPECT_EQ(c->targetEdit()->text(), QStringLiteral("10.0"));
    type(QString(), 0, true);
    EXPECT_EQ(shown("hardwareProbeTitle"), QStringLiteral("وصل رمز ورُفض"));
    // At 300 ms apart each key starts a new burst, so at the Enter the burst holds just the final
    // "0" and the note says 1, although the running counter had reached 4.
    EXPECT_EQ(shown("hardwareProbeNote"), QStringLiteral("أقصر من أن يكون باركود (1 حرف)."));
    // The Enter went on to the field, which stored what was typed.
    until([](const PrinterConfig& v) { return v.target == QStringLiteral("10.0"); });
    EXPECT_EQ(stored().target, QStringLiteral("10.0"));
    // A rejected burst does not reach the scan callback, so text typed by hand into the field is
    // not taken for a barcode.
    EXPECT_TRUE(m_scans.isEmpty());
}

TEST(ScanProbeTextsTest, EveryProbeHasItsTexts) {
    auto probe = [](QString text, bool scanned, WedgeVerdictView verdict, double ms, int keys) {
        ScanProbeView p;
        p.text = std::move(text);
        p.scanned = scanned;
        p.verdict = verdict;
        p.durationMs = ms;
        p.keystrokes = keys;
        return std::optional<ScanProbeView>(p);
    };
    using V = WedgeVerdictView;
    struct Case {
        std::optional<ScanProbeView> probe;
        QString title;
        QString code;
        QString note;
    };
    // The average divides by the gaps, one fewer than the keys: 61.9 ms over 12 gaps gives 5.2,
    // and 330 ms over 11 gives 30.0. The total drops its fraction, so 61.9 shows as 61, but the
    // average is taken before that, as 61 / 12 would give 5.1. "ab" is slow as well, at 150 ms for
    // its one gap, yet the note names its length, so shortness takes precedence. A single key has
    // no gap and must show 0.0.
    const Case cases[] = {
        {std::nullopt, QStringLiteral("بانتظار المسح…"), QString(),
         QStringLiteral("لم يصل أي حرف من القارئ بعد. إن لم يظهر شيء هنا عند المسح، فالقارئ لا "
                        "يُرسل ضغطات مفاتيح — جرّبه في المفكرة (Notepad) أولاً.")},
        {probe(QStringLiteral("628"), false, V::buffering, 20, 3),
         QStringLiteral("تصل حروف من القارئ (3)"), QString(),
         QStringLiteral("لم يصل بعدُ حرف الإنهاء. إن بقي العدّاد يرتفع دون نتيجة، فاضبط القارئ "
                        "ليُرسل Enter بعد كل رمز (Add CR / Enter suffix).")},
        {probe(QStringLiteral("6281000000012"), true, V::scanned, 61.9, 13),
         QStringLiteral("تم قبول الرمز"), QStringLiteral("6281000000012"),
         QStringLiteral("13 حرف · 61 م.ث · 5.2 م.ث لكل حرف")},
        {probe(QStringLiteral("ab"), false, V::discarded, 150, 2), QStringLiteral("وصل رمز ورُفض"),
         QStringLiteral("ab"), QStringLiteral("أقصر من أن يكون باركود (2 حرف).")},
        {probe(QStringLiteral("123456789012"), false, V::discarded, 330, 12),
         QStringLiteral("وصل رمز ورُفض"), QStringLiteral("123456789012"),
         QStringLiteral("بطيء أكثر من قارئ — 30.0 م.ث لكل حرف. اضبط تأخير القارئ بين الحروف "
                        "(Inter-character delay) إلى أقل قيمة.")},
        {probe(QStringLiteral("7"), true, V::scanned, 0, 1), QStringLiteral("تم قبول الرمز"),
         QStringLiteral("7"), QStringLiteral("1 حرف · 0 م.ث · 0.0 م.ث لكل حرف")},
    };
    for (const Case& c : cases) {
        // probeTexts is static and depends on the probe alone, which is why this test needs no
        // fixture.
        const auto texts = HardwareSettingsCard::probeTexts(c.probe);
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.code, c.code);
        EXPECT_EQ(texts.note, c.note);
    }
}

}  // namespace
}  // namespace velora
