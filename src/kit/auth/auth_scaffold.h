#pragma once

#include <QPainter>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>

namespace velora {

class AuthButton;
class TextBlock;

struct AuthScaffoldOptions {
    QString title;
    QString subtitle;
    // The greatest width of the one card (420 or 460).
    qreal cardWidth = 420;
    QString brandTitle;
    QString brandSubtitle;
    // Empty: no caption over the side preview.
    QString previewCaption;
    // The greatest width of the two panes (860, 900 or 940).
    qreal wideWidth = 900;
};

// The frame of every screen before the signed-in home. The page is #F6F8FA
// with a soft light-teal glow above its top edge; the content is centred and
// scrolls when it does not fit, 24 from every side (14 when compact).
//
// One card (always, unless the screen gives a side preview or a badge and the
// window is at least 980 × 600): brand block (left out when tight), badge,
// title, subtitle, the body, the main button, the footer, the closing note.
// Two panes: a side pane of 340 at the start (brand, badge, title, subtitle,
// and the side preview at its foot) and the main pane (the body, then one row
// at the foot holding the footer and the main button in a box 220 wide).
//
// The parts a screen hands over (body, footer, button, preview, badge,
// closing note) are the same widgets in both layouts: a switch moves them
// and keeps the typed text, the caret, the selection and the focus.
class AuthScaffold : public QWidget {
    Q_OBJECT
public:
    using Options = AuthScaffoldOptions;
    enum class Tier { regular, compact, tight };

    static constexpr qreal kSidePane = 340;
    static constexpr qreal kButtonBox = 220;

    explicit AuthScaffold(Options options, QWidget* parent = nullptr);

    ~AuthScaffold() override;

    // From a window height in logical pixels: compact at most 760, tight at
    // most 620. (A frame with a fit may take the compact sizes higher up.)
    static Tier tier(qreal height);
    static bool isCompact(Tier tier) { return tier != Tier::regular; }
    // At least 980 wide and 600 high.
    static bool twoPane(const QSizeF& logical);

    // The parts the screen owns in content; the frame takes them over.
    void setBody(QWidget* body);
    void setFooter(QWidget* footer);
    void setPrimaryButton(AuthButton* button);
    void setSidePreview(QWidget* preview);
    void setBadge(QWidget* badge);
    void setClosingNote(QWidget* note);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setBrandTitle(const QString& title);
    QString title() const { return m_options.title; }
    QString subtitle() const { return m_options.subtitle; }
    QString brandTitle() const { return m_options.brandTitle; }

    // The frame's size in logical pixels, and what follows from it now.
    QSizeF logicalSize() const;
    Tier currentTier() const { return m_tier; }
    // Whether the two panes are shown (a preview or badge given and room).
    bool showsTwoPanes() const { return m_twoPanes; }
    // `twoPane` of the frame's size, whether or not this screen uses it.
    bool isWide() const { return twoPane(logicalSize()); }

    // The page behind the frame and its gate cards: #F6F8FA with a soft
    // light-teal glow centred above the top edge.
    static void paintPage(QPainter& painter, const QRect& page);

    // For a screen that must not scroll where it can fit (the PIN screens):
    // where the content would scroll at the window's tier, the frame takes
    // the compact sizes (never the tight ones), and where it would scroll
    // even then, it calls `fit(true)` so the body takes its shorter form;
    // `fit(false)` puts the body back to its full size before each measure.
    void setFit(std::function<void(bool shorter)> fit);
    // Measures again after the body changed its height (a message shown).
    void refit();
    // How much taller than the window the content is now, in logical pixels
    // (0 or less: it fits without scrolling).
    qreal overflow() const;

    // Runs `change` and puts the focus, caret and selection back where they
    // were inside `scope`: for screens that move their own fields.
    static void keepingInput(QWidget* scope, const std::function<void()>& change);

signals:
    // Emitted inside the frame's input guard whenever the layout or the tier
    // changes, so a screen can arrange its fields in the same step.
    void arranged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    class Card;
    class Brand;
    struct Layout;
    void build();
    void arrange(bool force);
    void layOut(Tier tier, bool wantTwo, bool force);
    void adopt(QWidget* part);
    void place(QWidget* part, QWidget* slot);
    void applyTier();
    void refreshTexts();

    Options m_options;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_footer;
    QPointer<AuthButton> m_button;
    QPointer<QWidget> m_preview;
    QPointer<QWidget> m_badge;
    QPointer<QWidget> m_closing;

    QWidget* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    Card* m_oneCard = nullptr;
    Card* m_twoCard = nullptr;
    Layout* m_one = nullptr;
    Layout* m_two = nullptr;
    Tier m_tier = Tier::regular;
    bool m_twoPanes = false;
    bool m_arranged = false;
    bool m_focusedOnce = false;
    std::function<void(bool)> m_fit;
    QSizeF m_fittedSize;
    bool m_fitDirty = false;
    bool m_arranging = false;
};

}  // namespace velora
