#pragma once

// Screen suites: a window on the offscreen platform, kit animations that end
// on the next turn of the event loop (kit_motion), a settle that waits for the
// screen to come to rest instead of for a time, and snapshots written to
// <build>/screens/<folder>/. `ScreenFixture` adds them to the provider
// fixture; suites with a ground of their own use the free functions.

#include "kit/controls/kit_motion.h"
#include "support/provider_fixture.h"
#include "support/test_dirs.h"
#include "support/wait.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTest>
#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace velora::testing {

// No finite animation below `root` is running (a spinner's loop does not count).
inline bool animationsAtRest(const QObject* root) {
    for (const QAbstractAnimation* a : root->findChildren<QAbstractAnimation*>()) {
        if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0)
            return false;
    }
    return true;
}

// Lets queued work run and waits until the animations below `root` have ended.
// Under instant motion it also waits for animation time to jump once more
// while anything runs, which ends the animations that are no child of `root`
// (a widget's member tweens, a top-level popup's).
inline void settleScreen(const QObject* root) {
    drainEvents(5);
    if (kit_motion::instant()) {
        const unsigned long long seen = kit_motion::jumps();
        waitUntil([seen] { return !kit_motion::animating() || kit_motion::jumps() > seen; });
    }
    if (root)
        waitUntil([root] { return animationsAtRest(root); });
    drainEvents(5);
}

// Settles `w` and writes its picture to <build>/screens/<folder>/<file>.
inline void saveScreen(QWidget* w, const QString& folder, const QString& file) {
    ASSERT_TRUE(w);
    const QString dir = velora::testing::testBuildDir() + QStringLiteral("/screens/") + folder;
    QDir().mkpath(dir);
    settleScreen(w);
    const QImage image = w->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + file));
}

// Types `text` into `target` one key event per character, any script.
inline void typeInto(QWidget* target, const QString& text) {
    ASSERT_TRUE(target);
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// The ground of a screen suite that needs no database: kit animations end on
// the next turn of the event loop while a test runs.
class InstantMotionTest : public ::testing::Test {
protected:
    void SetUp() override { kit_motion::setInstant(true); }
    void TearDown() override { kit_motion::setInstant(false); }
};

class ScreenFixture : public ProviderFixture {
protected:
    explicit ScreenFixture(QString folder,
                           QDateTime start = QDateTime(QDate(2026, 3, 10), QTime(9, 0)))
        : ProviderFixture(std::move(start)), m_folder(std::move(folder)) {}

    void SetUp() override {
        kit_motion::setInstant(true);
        ProviderFixture::SetUp();
    }
    void TearDown() override {
        m_window.reset();
        ProviderFixture::TearDown();
        kit_motion::setInstant(false);
    }

    // A shown, active main window of the given size.
    QMainWindow* window(int width = 1280, int height = 800) {
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(width, height);
        m_window->show();
        m_window->activateWindow();
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
        return m_window.get();
    }

    void settle() { settleScreen(m_window.get()); }
    void snapshot(const QString& file) { saveScreen(m_window.get(), m_folder, file); }
    void snapshot(QWidget* w, const QString& file) { saveScreen(w, m_folder, file); }

    template <class W = QWidget>
    W* part(const char* name) const {
        return m_window ? m_window->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }

    QString m_folder;
    std::unique_ptr<QMainWindow> m_window;
};

}  // namespace velora::testing
