#pragma once

#include <QPointer>
#include <QWidget>

#include "kit/text/shaped_text.h"

class QApplication;

namespace velora {

// The interface's tooltip: ink background, corner radius 9, sans 12 white,
// shown after the pointer has rested (the style's wake-up delay, 400 ms).
// install() puts an application-wide filter in front of Qt's own tooltip so
// every widget's toolTip() is shown this way; the popup hides when the
// pointer leaves or presses, or the widget is gone.
class KitToolTip : public QWidget {
    Q_OBJECT
public:
    static void install(QApplication& app);
    static void showText(const QPoint& globalPos, const QString& text, QWidget* owner);
    static void hideText();
    // The popup, when one is showing (tests).
    static KitToolTip* current();

    QString text() const { return m_text; }
    // Where the text is drawn: the tip less its padding (the ink check).
    QRect textRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit KitToolTip();
    ShapedText shaped() const;
    QString m_text;
    QPointer<QWidget> m_owner;
    friend class KitToolTipFilter;
};

}  // namespace velora
