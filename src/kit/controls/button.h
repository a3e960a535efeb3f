#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "kit/controls/button_face.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/tokens.h"

class QVariantAnimation;

namespace velora {

class PosSpinner;

// What a button says and does; its look is its style's (kit_styles.h, st::…).
struct ButtonOptions {
    QString label = {};
    std::optional<PosIcon> icon = std::nullopt;
    // Absent: the button is inert (and greys out when its style dims).
    std::function<void()> onTap = nullptr;
    // A spinner in place of the icon; the button is inert meanwhile.
    bool busy = false;
    // Shown while the button is enabled.
    QString tooltip = {};
    // The content spreads over the whole width given and is centred.
    bool expand = false;
    QString name = QStringLiteral("button");
};

// The kit's one button: a HoverButton drawn by the one face (ButtonFace) from
// a ButtonStyle, with a label, an optional icon and an action. It is enabled
// while it has an action and is not busy; a busy button shows a spinner in
// its icon's place and ignores taps and hover. A style with a lifted shadow
// has it painted by the container (the shadow reaches outside the button):
// `shadows()` says what to paint and `lookChanged` when it changes.
//
// A part that adds a glyph of its own, rises, shrinks when pressed or keeps a
// spinner of another size says so in `faceContent()`.
class Button : public HoverButton {
    Q_OBJECT
public:
    Button(const ButtonStyle& style, ButtonOptions options, QWidget* parent = nullptr);

    const ButtonStyle& buttonStyle() const { return *m_style; }
    void setButtonStyle(const ButtonStyle& style);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    std::optional<PosIcon> icon() const { return m_icon; }
    // Another icon, drawn at rest in `rest` (the style's ink when none).
    void setIcon(std::optional<PosIcon> icon, std::optional<QColor> rest = std::nullopt);
    // The action a tap runs while the button is not busy (setAction is the
    // same).
    void setOnTap(std::function<void()> onTap) override;
    void setAction(std::function<void()> onTap) { setOnTap(std::move(onTap)); }
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // An action and not busy.
    bool isEnabledButton() const { return m_action && !m_busy; }
    // Drawn in the enabled look: enabled, or busy under a style that stays
    // lit while busy.
    bool isLit() const { return isEnabledButton() || (m_busy && m_style->busyLit); }
    // Where the box stands: in from the edges by the style's room.
    QRectF boxRect() const;
    bool expands() const { return m_expand; }

    // The look now (tweens as they stand).
    QColor fill() const;
    QColor ink() const;
    // Transparent when the style has no border.
    QColor border() const;
    // The shadows its container paints behind the button (none unless
    // lifted, and none when the button paints its own).
    QList<BoxShadow> shadows() const;
    // How far the box is raised, in logical pixels (0..1).
    qreal lift() const;
    // The factor a shrinking label is drawn at in the current width (<= 1).
    qreal labelScale() const;
    // Whether the label is cut at the current width.
    bool isLabelElided() const;
    // The busy spinner (made the first time the button is busy).
    PosSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enabled, busy or style changed (its container repaints the shadow).
    void lookChanged();

protected:
    // What the face shows.
    virtual ButtonContent faceContent() const;
    ButtonFace face() const;
    // Makes the busy spinner now (parts that name it before it first turns).
    PosSpinner* ensureSpinner();

    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void placeSpinner();
    // How far the enabled look has come in (0..1; at once unless the style
    // fades).
    qreal litShare() const;

    const ButtonStyle* m_style;
    QString m_label;
    std::optional<PosIcon> m_icon;
    std::optional<QColor> m_restInk;
    std::function<void()> m_action;
    bool m_busy;
    bool m_expand;
    PosSpinner* m_spinner = nullptr;
    // The fade between the inert and the enabled look (styles that fade).
    QVariantAnimation* m_litTween = nullptr;
};

}  // namespace velora
