/*
 * Drives the real update window with key presses and button activations, while the download, the
 * installer launch and the process exit are fakes that record what was asked of them. A test sets
 * the fake download's hold or failure, opens an UpdateApp through open(), acts on parts found by
 * their object names, and waits on phase() before it looks at texts, focus or visibility. The
 * fakes and the done counter belong to the fixture, so they carry over when open() is called again
 * within a test. The last test also saves pictures of the screen at several sizes.
 */
#include "app/startup/update_screen.h"
#include "app/startup/update_app.h"
#include "kit/controls/button.h"
#include "kit/controls/kit_motion.h"
#include "kit/controls/note.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"
#include "support/print_to.h"
#include "support/screen_fixture.h"
#include "update_fakes.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

namespace velora {
namespace {

using update_fakes::FakeDownloads;
using update_fakes::offerOf;
using update_fakes::RecordingExit;
using update_fakes::RecordingLauncher;

// Installers of 3.5 MiB: the figures read as on a till.
QByteArray installerBytes() {
    return QByteArray(3'670'016, 'v');
}

class UpdateScreenTest : public testing::InstantMotionTest {
protected:
    // The window goes first, while the scale it was built with still holds. The scale is set
    // through a static call, so without the reset the 125 % of the last picture would carry over
    // into the tests that follow.
    void TearDown() override {
        m_app.reset();
        DisplayScale::setPercent(100);
        testing::InstantMotionTest::TearDown();
    }

    // Each call builds a new window and only then destroys the one before it, so pointers from
    // part() do not outlive the next open(). The callback counts into the fixture, which lets a
    // test see that it ran once or not at all.
    UpdateApp& open(bool required, QSize size = {1366, 768}) {
        m_app = std::make_unique<UpdateApp>(offerOf(m_bytes, required), QStringLiteral("1.0.5+22"),
                                            m_downloads.steps(m_launcher, m_exit),
                                            [this] { ++m_done; });
        m_app->resize(size);
        m_app->show();
        m_app->activateWindow();
        // focusWidget() answers only for the active window. activateWindow() merely asks the
        // window system, so the window is also made active inside Qt; otherwise focused() could be
        // null and tabTo() would fail.
        QApplication::setActiveWindow(m_app.get());
        testing::settleScreen(m_app.get());
        return *m_app;
    }
    // Gives null when no child has that name or when it is not a W. The tests dereference the
    // typed results directly, so a renamed part stops them with a crash, not with a failed
    // expectation.
    template <class W = QWidget>
    W* part(const char* name) const {
        return m_app->findChild<W*>(QString::fromLatin1(name));
    }
    // isVisibleTo() looks at the hidden flags up to the window, not at whether the window is on
    // the screen. A part that was never created counts as not shown.
    bool shown(const char* name) const {
        QWidget* w = part(name);
        return w && w->isVisibleTo(m_app.get());
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    // Keys go to the focused part as they would from a keyboard, and to the window itself when
    // nothing has the focus, so that Esc still has a receiver.
    void key(Qt::Key k) {
        QWidget* target = focused() ? focused() : m_app.get();
        QTest::keyClick(target, k);
        testing::settleScreen(m_app.get());
    }
    // Tab until `name` has the focus (it may have it already: a window that
    // opens gives it to its first part).
    bool tabTo(const char* name) {
        // The limit of four tabs turns a part that cannot be reached into a false result where the
        // loop would otherwise never end.
        for (int i = 0; i < 4 && focused() != part(name); ++i) {
            key(Qt::Key_Tab);
        }
        return focused() == part(name);
    }
    UpdatePhase phase() const { return m_app->screen()->holder()->state().phase; }
    void save(const QString& file) {
        testing::saveScreen(m_app.get(), QStringLiteral("root"), file);
    }

    // The order of these members matters: the fake download is built from the folder and the
    // bytes, so both come before it, and the window comes last so that it is destroyed before the
    // fakes it works with.
    QTemporaryDir m_temp;
    QByteArray m_bytes = installerBytes();
    FakeDownloads m_downloads{m_temp.filePath(QStringLiteral("velora-update")), m_bytes};
    RecordingLauncher m_launcher;
    RecordingExit m_exit;
    int m_done = 0;
    std::unique_ptr<UpdateApp> m_app;
};

// By keyboard alone: Tab to the update button, Enter; Esc stops the
// transfer; Tab to cancel and Enter stops the next; Tab to later and Enter
// puts the update off, once.
TEST_F(UpdateScreenTest, TheWholeScreenWorksByKeyboard) {
    // With hold set the transfer stops half way and stays there until it is cancelled, which keeps
    // the downloading phase long enough to be looked at.
    m_downloads.hold = true;
    open(false);
    EXPECT_EQ(part<Button>("updateStart")->label(), QStringLiteral("تحديث الآن (3.5 م.ب)"));
    ASSERT_TRUE(tabTo("updateStart"));
    key(Qt::Key_Return);
    ASSERT_EQ(phase(), UpdatePhase::downloading);
    EXPECT_TRUE(shown("updateCancel"));
    EXPECT_FALSE(shown("updateStart"));
    EXPECT_FALSE(shown("updateLater"));
    // Half of 3'670'016 is 1'835'008 bytes, or 1.75 MiB, which the status line rounds to 1.8.
    EXPECT_DOUBLE_EQ(m_app->screen()->progressValue(), 0.5);
    EXPECT_EQ(part<TextBlock>("updateStatus")->text(),
              QStringLiteral("جارٍ التنزيل… 1.8 م.ب من 3.5 م.ب"));
    key(Qt::Key_Escape);
    // The cancel does not have to be finished when the key press returns, so the test waits for
    // the phase before it reads the screen.
    ASSERT_TRUE(testing::waitUntil([&] { return phase() == UpdatePhase::offered; }));
    testing::settleScreen(m_app.get());
    EXPECT_FALSE(shown("updateFailure")) << "a cancel shows no error";
    EXPECT_EQ(part<Button>("updateStart")->label(), QStringLiteral("تحديث الآن (3.5 م.ب)"));

    // Again, and stop it with the cancel button reached by Tab.
    ASSERT_TRUE(tabTo("updateStart"));
    key(Qt::Key_Return);
    ASSERT_EQ(phase(), UpdatePhase::downloading);
    ASSERT_TRUE(tabTo("updateCancel"));
    key(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return phase() == UpdatePhase::offered; }));
    testing::settleScreen(m_app.get());
    EXPECT_EQ(m_downloads.cancels, 2);

    ASSERT_TRUE(tabTo("updateLater"));
    key(Qt::Key_Return);
    EXPECT_EQ(phase(), UpdatePhase::continuing);
    EXPECT_EQ(m_done, 1);
    EXPECT_EQ(part<TextBlock>("updateStatus")->text(), QStringLiteral("جارٍ فتح البرنامج…"));
    // The button is hidden once the program is being opened and can get no key press, so it is
    // activated directly to show that a second call changes nothing.
    part<Button>("updateLater")->activate();
    EXPECT_EQ(m_done, 1) << "the done callback runs once";
    EXPECT_TRUE(m_launcher.calls.empty());
}

TEST_F(UpdateScreenTest, ARequiredUpdateOffersNoWayAroundIt) {
    m_downloads.failure = QStringLiteral("انقطع تنزيل التحديث. تحقق من الاتصال وأعد المحاولة.");
    open(true);
    EXPECT_TRUE(shown("updateRequiredNote"));
    EXPECT_FALSE(shown("updateLater"));
    ASSERT_TRUE(tabTo("updateStart"));
    key(Qt::Key_Return);
    ASSERT_TRUE(testing::waitUntil([&] { return phase() == UpdatePhase::failed; }));
    testing::settleScreen(m_app.get());
    EXPECT_TRUE(shown("updateFailure"));
    EXPECT_EQ(part<Note>("updateFailure")->text(), *m_downloads.failure);
    EXPECT_EQ(part<Button>("updateStart")->label(), QStringLiteral("إعادة المحاولة"));
    EXPECT_FALSE(shown("updateLater")) << "not even after a failure";
    // The start button is hidden while the download runs and comes back with the retry label, so
    // the focus has to be given back to it for Enter to retry.
    EXPECT_EQ(focused(), part("updateStart")) << "the retry keeps the focus";
    EXPECT_EQ(m_done, 0);
}

TEST_F(UpdateScreenTest, TheNotesShowOnlyWhenThereAreSome) {
    // Notes of nothing but white space count as none: the heading and the text are not even
    // created, hence null and not just hidden. The window is not shown here, because the parts
    // exist or not from its construction on.
    m_app = std::make_unique<UpdateApp>(offerOf(m_bytes, false, QStringLiteral(" \n ")),
                                        QStringLiteral("1.0.5+22"),
                                        m_downloads.steps(m_launcher, m_exit), [] {});
    EXPECT_EQ(part("updateNotesHeading"), nullptr);
    EXPECT_EQ(part("updateNotes"), nullptr);
    open(false);
    EXPECT_EQ(part<TextBlock>("updateNotes")->text(),
              QStringLiteral("إصلاح طباعة الفاتورة\nتسريع البحث"));
    EXPECT_EQ(part<TextBlock>("updateVersion")->text(),
              QStringLiteral("الإصدار 1.0.6 · الإصدار الحالي 1.0.5"));
}

// The pictures: the offer required and optional, a transfer under way and a
// failure, at the counter's sizes and at 125 %.
TEST_F(UpdateScreenTest, Pictures) {
    struct Shot {
        QString name;
        QSize size;
        int percent;
    };
    const std::vector<Shot> shots{{QStringLiteral("1366"), {1366, 768}, 100},
                                  {QStringLiteral("1280"), {1280, 800}, 100},
                                  {QStringLiteral("900"), {900, 700}, 100},
                                  {QStringLiteral("1366-125"), {1366, 768}, 125}};
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.name.toStdString());
        // The scale is set before the window is built, so that sizes worked out during
        // construction already use it.
        DisplayScale::setPercent(shot.percent);
        for (const bool required : {true, false}) {
            open(required, shot.size);
            const QRect card = m_app->screen()->cardRect();
            EXPECT_LE(card.width(), dpi(480));
            EXPECT_TRUE(QRect(QPoint(0, 0), m_app->size()).contains(card));
            save(QStringLiteral("update-offered-%1-%2.png")
                     .arg(required ? QStringLiteral("required") : QStringLiteral("optional"),
                          shot.name));
        }
        m_downloads.hold = true;
        m_downloads.failure.reset();
        open(false, shot.size);
        part<Button>("updateStart")->activate();
        testing::settleScreen(m_app.get());
        save(QStringLiteral("update-downloading-%1.png").arg(shot.name));
        // The hold is lifted so that the next run gets as far as its failure. The open() below
        // also destroys the window whose transfer is still held.
        m_downloads.hold = false;
        m_downloads.failure =
            QStringLiteral("الملف الذي وصل لا يطابق التحديث المنشور. أعد المحاولة.");
        open(false, shot.size);
        part<Button>("updateStart")->activate();
        ASSERT_TRUE(testing::waitUntil([&] { return phase() == UpdatePhase::failed; }));
        save(QStringLiteral("update-failed-%1.png").arg(shot.name));
        m_downloads.failure.reset();
    }
}

}  // namespace
}  // namespace velora
