#pragma once

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "kit/icon/pos_icon.h"
#include "kit/layout/pos_layout.h"
#include "kit/theme/tone.h"

class QScrollArea;
class QVBoxLayout;

namespace velora {

class HoverButton;
class PosModalFooter;
class SheetDrag;
class TextBlock;

enum class PosModalSize { sm, md, lg };

// The greatest width of a dialog card of `size`, in logical pixels.
qreal maxWidthOf(PosModalSize size);

struct PosModalOptions {
    // Empty: none.
    QString subtitle;
    Tone tone = Tone::accent;
    PosModalSize size = PosModalSize::md;
    // The title is Latin text (a document number): left to right.
    bool ltr = false;
};

// The page of every dialog: a white card with a fixed header (tone-coloured
// icon tile, title, optional subtitle, close button), the caller's parts in
// a scrolling body, and an optional fixed footer. It fills its route; the
// space around the card is the route's barrier.
//
// On layouts 640 wide or less it is a bottom sheet: full width, top corners
// rounded, a handle bar above the header, and handle and header together a
// drag area that closes the sheet when pulled down far or fast enough (see
// SheetDrag). Otherwise it is a card centred on the window, no wider than
// its size allows, that cannot be dragged. The form follows the window as it
// is resized. An on-screen keyboard raises the card by its height (over
// 100 ms) and shortens it as much.
class PosModal : public QWidget {
    Q_OBJECT
public:
    using Options = PosModalOptions;

    PosModal(QString title, PosIcon icon, QList<QWidget*> children,
             PosModalFooter* footer = nullptr, Options options = {}, QWidget* parent = nullptr);
    ~PosModal() override;

    QString title() const { return m_title; }
    const Options& options() const { return m_options; }
    bool isSheet() const { return m_sheet; }
    QWidget* card() const { return m_card; }
    QWidget* dragArea() const { return m_dragArea; }
    QScrollArea* body() const { return m_scroll; }
    PosModalFooter* footer() const { return m_footer; }
    HoverButton* closeButton() const { return m_close; }
    SheetDrag* drag() const { return m_drag; }
    // The layout the dialog follows: the window's.
    PosLayout posLayout() const;
    // The keyboard inset currently applied (device-independent pixels).
    qreal keyboardInset() const { return m_k; }
    QVariantAnimation* insetAnimation() { return &m_insetAnimation; }

    static QColor tileColor(Tone tone);
    static QColor iconColor(Tone tone);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void relayout();
    void applyForm();
    void followHost();
    QRect cardRect() const;
    int naturalCardHeight(int width) const;

    QString m_title;
    Options m_options;
    QWidget* m_card;
    QWidget* m_dragArea;
    QWidget* m_handle;
    QWidget* m_header;
    HoverButton* m_close;
    QScrollArea* m_scroll;
    QWidget* m_bodyContent;
    QVBoxLayout* m_bodyLayout;
    PosModalFooter* m_footer;
    SheetDrag* m_drag;
    bool m_sheet = false;
    bool m_formKnown = false;
    bool m_relayingOut = false;
    qreal m_k = 0;
    QVariantAnimation m_insetAnimation;
    QPointer<QObject> m_followedHost;
};

}  // namespace velora
