#pragma once

#include <QColor>
#include <QString>

#include <functional>

#include "kit/controls/button.h"
#include "kit/controls/hover_button.h"
#include "kit/theme/app_text.h"

namespace velora::signin {

// The colour of a person's avatar by role: owner brand blue, manager violet,
// pharmacist green, any other role orange.
QColor roleColour(const QString& role);

// A centred text link: `rest` colour, `hover` colour under the pointer; inert
// without an action.
class TextLink : public HoverButton {
    Q_OBJECT
public:
    TextLink(QString text, TextStyle style, QColor rest, QColor hover, std::function<void()> onTap,
             QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setInert(bool inert);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_text;
    TextStyle m_style;
    QColor m_rest;
    QColor m_hover;
    std::function<void()> m_action;
};

// The eye button at the end of a password field: the kit's Button under
// st::quietIconButton, the eye while the text is hidden, the crossed-out eye
// while it is shown, with the matching tooltip. Kept for one release beside
// Button.
class EyeButton : public Button {
    Q_OBJECT
public:
    EyeButton(std::function<void()> onTap, QWidget* parent = nullptr);
    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    QSize minimumSizeHint() const override { return HoverButton::minimumSizeHint(); }

private:
    bool m_shown = false;
};

}  // namespace velora::signin
