#pragma once

#include <QString>
#include <QWidget>

namespace velora {

// The whole application when the system cannot start: a card with the fixed
// title and the message start-up composed, right to left, nothing to press.
// Lines without an Arabic letter (a path, a command) are laid out left to
// right, as typed. Reads no provider, database or file; stays until the
// process ends.
class StartupErrorApp : public QWidget {
    Q_OBJECT
public:
    explicit StartupErrorApp(QString message, QWidget* parent = nullptr);

    const QString& message() const { return m_message; }
    static QString title();

    // The card's rectangle in this widget's coordinates.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_message;
    QWidget* m_card = nullptr;
};

}  // namespace velora
