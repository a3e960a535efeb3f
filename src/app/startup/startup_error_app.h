#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace velora {

class AuthButton;
class AuthField;

// A choice the screen offers under its message. With a confirmation word the
// button only opens a field where that word must be typed; the confirming
// button runs the action.
struct StartupErrorAction {
    QString label;
    QString confirmPrompt;  // the field's label
    QString confirmWord;    // empty: the button runs the action at once
    QString confirmLabel;   // the confirming button
    std::function<void()> run;
};

// The whole application when the system cannot start: a card with the fixed
// title and the message start-up composed, right to left; nothing to press
// unless start-up offers actions.
// Lines without an Arabic letter (a path, a command) are laid out left to
// right, as typed. Reads no provider, database or file; stays until the
// process ends.
class StartupErrorApp : public QWidget {
    Q_OBJECT
public:
    explicit StartupErrorApp(QString message, QWidget* parent = nullptr);
    StartupErrorApp(QString message, QList<StartupErrorAction> actions, QWidget* parent = nullptr);

    const QString& message() const { return m_message; }
    static QString title();

    // The card's rectangle in this widget's coordinates.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
    QWidget* m_card = nullptr;
    QList<StartupErrorAction> m_actions;
};

}  // namespace velora
