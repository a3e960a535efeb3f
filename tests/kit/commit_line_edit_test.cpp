#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "kit/input/commit_line_edit.h"

namespace velora {
namespace {

// A window with the field and a second one to move the focus to.
struct CommitLineEditTest : ::testing::Test {
    CommitLineEditTest() {
        auto* layout = new QVBoxLayout(&window);
        edit = new CommitLineEdit;
        other = new QLineEdit;
        layout->addWidget(edit);
        layout->addWidget(other);
        edit->setOnCommit([this](const QString& value) { sent.append(value); });
        window.resize(300, 120);
        window.show();
        window.activateWindow();
        focus(edit);
    }
    // The window goes first: its field's last commit must find nothing.
    ~CommitLineEditTest() override { edit->setOnCommit({}); }
    void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }
    // One key event per character, any script (keyClicks takes ASCII only).
    void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(edit, &release);
        }
    }
    void enter() { QTest::keyClick(edit, Qt::Key_Return); }

    QWidget window;
    CommitLineEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    QStringList sent;
};

TEST_F(CommitLineEditTest, EnterAndThenLeavingSendsTheValueOnce) {
    type(QStringLiteral(" 12 "));
    enter();
    EXPECT_TRUE(edit->hasFocus());  // Enter keeps the focus in the field
    focus(other);
    EXPECT_EQ(sent, QStringList{QStringLiteral("12")});

    // Changed text sends again, on leaving alone; the same text again does not.
    focus(edit);
    edit->selectAll();
    type(QStringLiteral("13"));
    focus(other);
    focus(edit);
    enter();
    focus(other);
    EXPECT_EQ(sent, (QStringList{QStringLiteral("12"), QStringLiteral("13")}));
}

TEST_F(CommitLineEditTest, TypedArabicIndicDigitsAreSentAsWesternOnes) {
    type(QStringLiteral("٣٠"));
    EXPECT_EQ(edit->text(), QStringLiteral("30"));
    enter();
    EXPECT_EQ(sent, QStringList{QStringLiteral("30")});
}

// A shown value never replaces what the person is typing, nor a value that
// was sent and has not come back yet; once settled, it does.
TEST_F(CommitLineEditTest, ShowLeavesTheTextWhileFocusedOrPending) {
    type(QStringLiteral("7"));
    EXPECT_FALSE(edit->show(QStringLiteral("5")));
    EXPECT_EQ(edit->text(), QStringLiteral("7"));

    focus(other);
    edit->setPending(true);
    EXPECT_FALSE(edit->show(QStringLiteral("5")));  // the refresh before the write lands
    EXPECT_EQ(edit->text(), QStringLiteral("7"));

    edit->settle();
    EXPECT_TRUE(edit->show(QStringLiteral("7")));
    EXPECT_TRUE(edit->show(QStringLiteral("9")));
    EXPECT_EQ(edit->text(), QStringLiteral("9"));
    EXPECT_EQ(sent, QStringList{QStringLiteral("7")});
}

// A commit the owner did not take puts its text back at once, in the field
// being typed in, and the same text typed again is sent again.
TEST_F(CommitLineEditTest, ResetPutsTheTextBackWhileFocused) {
    edit->setOnCommit([this](const QString& value) {
        sent.append(value);
        edit->reset(QStringLiteral("5"));
    });
    type(QStringLiteral("x"));
    enter();
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->text(), QStringLiteral("5"));
    edit->selectAll();
    type(QStringLiteral("x"));
    enter();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("x"), QStringLiteral("x")}));
}

TEST_F(CommitLineEditTest, InvalidMarkClearsOnTypingAndOnAShownValue) {
    QSignalSpy changes(edit, &CommitLineEdit::invalidChanged);
    edit->setInvalid(true);
    edit->setInvalid(true);
    EXPECT_TRUE(edit->isInvalid());
    EXPECT_EQ(changes.count(), 1);

    type(QStringLiteral("4"));
    EXPECT_FALSE(edit->isInvalid());

    edit->setInvalid(true);
    focus(other);
    EXPECT_TRUE(edit->isInvalid());  // leaving keeps the mark: the text is still not taken
    edit->show(QStringLiteral("4"));
    EXPECT_FALSE(edit->isInvalid());
    EXPECT_EQ(changes.count(), 4);
}

}  // namespace
}  // namespace velora
