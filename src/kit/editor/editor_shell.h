#pragma once

#include "kit/controls/hover_button.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace velora {

class OverlayRoute;
class TextBlock;

// One tab of the strip.
struct EvTab {
    QString label;
    bool changed = false;  // a primary dot
    bool done = false;     // the step badge shows a check
    bool error = false;    // an error dot (wins over changed)
    bool locked = false;   // pale and inert
    bool stepped = false;  // a numbered step badge
    bool operator==(const EvTab&) const = default;
};

// The tab strip: natural widths in the wide layout, shared width with a
// sliding bar in the narrow one. A tap on a tab that is not locked calls
// onSelect with its position, the current tab included.
class EvTabs : public QWidget {
    Q_OBJECT
public:
    explicit EvTabs(std::function<void(int)> onSelect, QWidget* parent = nullptr);
    void setTabs(const QList<EvTab>& tabs, int index);
    void setDialog(bool dialog);
    const QList<EvTab>& tabs() const { return m_tabs; }
    int index() const { return m_index; }
    HoverButton* tab(int i) const {
        return i >= 0 && i < m_buttons.size() ? m_buttons[i] : nullptr;
    }
    // The horizontal centre of the narrow layout's bar, where it is drawn
    // now: it slides to a new current tab in 220 ms.
    qreal indicatorCentre() const { return m_barCentre; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintTab(QPainter& p, const QRectF& r, int i);
    std::function<void(int)> m_onSelect;
    QList<EvTab> m_tabs;
    QList<HoverButton*> m_buttons;
    int m_index = 0;
    bool m_dialog = true;
    qreal m_barCentre = 0;
    bool m_barPlaced = false;
    QVariantAnimation* m_slide;
};

// An overlay sheet over the whole frame: a scrim (a tap dismisses) and a card
// at the bottom (narrow, draggable away by its handle and title) or centred
// (wide). The first child is the title line.
class EvSheet : public QWidget {
    Q_OBJECT
public:
    EvSheet(const QString& title, QList<QWidget*> children, std::function<void()> onDismiss,
            QWidget* parent = nullptr);
    QWidget* card() const { return m_card; }
    void setDialog(bool dialog);
    // The card's current drag offset (narrow layout).
    qreal dragOffset() const { return m_offset; }
    // The entrance: the card fades in and rises from 40 px below over 240 ms
    // when the sheet first shows (1: in place). There is no exit.
    qreal rise() const { return m_rise; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape dismisses; no key goes on to the form the sheet covers.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void placeCard();
    void setRise(qreal value);
    QWidget* m_card;
    QWidget* m_handle;
    QWidget* m_title;
    std::function<void()> m_onDismiss;
    bool m_dialog = true;
    qreal m_offset = 0;
    std::optional<QPointF> m_dragFrom;
    qint64 m_dragStartMs = 0;
    qreal m_rise = 1;
    bool m_shown = false;
    QVariantAnimation* m_riseAnimation;
};

// How the frame stands at its entrance's progress t (0 off, 1 in place).
struct EvEntrance {
    qreal backdrop = 1;  // the backdrop's opacity (wide layout)
    qreal opacity = 1;   // the frame's opacity
    qreal scale = 1;     // about the frame's centre
    qreal lift = 0;      // logical pixels below its place
    bool operator==(const EvEntrance&) const = default;
};

// The editor frame: header (title, subtitle, close), tabs, a scrolling body
// card, a footer, and over them an optional sheet and a toast. It never
// closes itself: the close button, a tap on the backdrop, Escape and every
// closing request of its route call onClose.
class EvShell : public QWidget {
    Q_OBJECT
public:
    EvShell(std::function<void()> onClose, std::function<void(int)> onSelectTab,
            QWidget* parent = nullptr);
    void setTitles(const QString& title, const QString& subtitle, bool latinSubtitle);
    EvTabs* tabs() const { return m_tabs; }
    // The body's content: shown in the card, the previous one hidden (the
    // card keeps every page it was given); and the footer's content, which
    // replaces the previous one.
    void setBody(QWidget* body);
    void setFooter(QWidget* footer);
    // The sheet over the frame (deletes the previous one); null for none.
    // Shows `sheet` over the frame (none removes it). A new sheet takes the
    // focus; when it goes, the focus returns to the part that had it when the
    // sheet came (the row that opened a picker).
    void setSheet(QWidget* sheet);
    QWidget* sheet() const { return m_sheet; }
    // Moves the focus on to the next part, as Tab does (after a pick, to the
    // field after the row that opened the picker).
    void moveFocusOn();
    void setToast(const std::optional<QString>& text);
    std::optional<QString> toast() const;
    // Whether the frame shows as a centred dialog (window at least 721 wide).
    bool isDialog() const { return m_dialog; }
    QWidget* frame() const { return m_frame; }
    void requestClose();

    // The dialog's size for a window size.
    static QSize dialogSize(QSize window);

    // Follows the transition of the route that showEvPanel opened, forwards
    // on the way in and backwards on the way out; shown elsewhere, the frame
    // stays at 1 (in place, no entrance).
    void setEntrance(qreal t);
    qreal entrance() const { return m_entrance; }
    // The frame's look at entrance t: wide, the backdrop fades with t and the
    // dialog fades, grows from 0.98 and rises 2 % of its height on a
    // decelerating curve; narrow, the page fades and rises 40 px on the
    // standard ease.
    static EvEntrance entranceAt(qreal t, bool dialog, qreal frameHeight);

signals:
    void dialogChanged(bool dialog);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();
    void alignSubtitle();
    std::function<void()> m_onClose;
    QWidget* m_frame;
    QWidget* m_header;
    TextBlock* m_title;
    TextBlock* m_subtitle;
    HoverButton* m_close;
    EvTabs* m_tabs;
    QScrollArea* m_scroll;
    QVBoxLayout* m_card;
    QPointer<QWidget> m_body;
    QWidget* m_footerBar;
    QPointer<QWidget> m_footer;
    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_sheetOpener;
    QWidget* m_toast;
    TextBlock* m_toastText;
    bool m_dialog = true;
    qreal m_entrance = 1;
    bool m_latinSubtitle = false;
};

// Lays `page` (holding an EvShell) over the window of `context` in a route
// that refuses every closing request and hands it to `onCloseRequest`;
// `done` gets the value the route is closed with.
OverlayRoute* showEvPanel(QWidget* context, QWidget* page, std::function<void()> onCloseRequest,
                          std::function<void(std::any)> done);

}  // namespace velora
