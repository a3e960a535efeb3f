#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

namespace velora {

class AuthButton;
class TextBlock;

// The tone of a gate card, which picks its icon tile's fill and icon colour:
// brand teal, orange (blocked) or red.

struct GateCardOptions {
    QString title;
    QString text;
    PosIcon icon = PosIcon::alert;
    Tone tone = Tone::warn;
    // Optional, at most 240 wide; the card takes it over.
    AuthButton* primary = nullptr;
    // Optional, shown under everything; the card takes it over.
    QWidget* extra = nullptr;
};

// A white card at most 420 wide (thin border, corners 22, soft shadow) that
// stops the way forward and says why, in one centred column: the icon tile
// (64 square, 54 when compact) coloured by the tone with the icon at 28, the
// title, the text (at most 330 wide), the primary button and the extra part.
// The shadow lies inside the widget's margin, so the card can stand on any
// page.
class GateCard : public QWidget {
    Q_OBJECT
public:
    using Options = GateCardOptions;
    static constexpr qreal kWidth = 420;
    static constexpr qreal kTextWidth = 330;
    static constexpr qreal kButtonWidth = 240;

    explicit GateCard(Options options, QWidget* parent = nullptr);

    QString title() const { return m_options.title; }
    QString text() const { return m_options.text; }
    Tone tone() const { return m_options.tone; }
    // The tile's fill and icon colour of a tone.
    static QColor tileFill(Tone tone);
    static QColor tileInk(Tone tone);

    // Set by the page from the window's height tier.
    void setCompact(bool compact);
    // The widest the card may be drawn (its shadow room included): the page
    // passes what it has.
    void setAvailableWidth(int width);
    // The painted card inside the widget.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void apply();

    Options m_options;
    QWidget* m_tile;
    TextBlock* m_textBlock;
    QWidget* m_button = nullptr;
    bool m_compact = false;
    int m_available = 0;
};

// A whole page on the sign-in frame's background that shows one GateCard,
// centred and scrollable, 24 from every side (14 when compact). The card gets
// the page's title, text, icon and tone, no primary button, and the page's
// action part (a link, say) as its extra part.
class AuthGateCard : public QWidget {
    Q_OBJECT
public:
    AuthGateCard(QString title, QString text, PosIcon icon, Tone tone, QWidget* action = nullptr,
                 QWidget* parent = nullptr);

    QString title() const { return m_card->title(); }
    QString text() const { return m_card->text(); }
    GateCard* card() const { return m_card; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();

    QWidget* m_content;
    GateCard* m_card;
};

}  // namespace velora
