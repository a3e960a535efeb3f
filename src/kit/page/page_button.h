#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

enum class PageButtonKind { brand, orange, ghost };

// How a button shows in a page header on a phone: `stretch` buttons share a
// row of their own under the title, `icon` buttons turn into circles beside it.
enum class PagePhoneButton { stretch, icon };

// What a page button is; a header keeps these to build the form each layout
// needs.
struct PageButtonOptions {
    QString label;
    std::optional<PosIcon> icon;
    // Absent: the button is disabled.
    std::function<void()> onTap;
    PageButtonKind kind = PageButtonKind::brand;
    // Fully rounded and at least 44 high.
    bool pill = false;
    PagePhoneButton phone = PagePhoneButton::stretch;
    // The content spreads over the whole width given and is centred.
    bool expand = false;
};

// The action button of pages. The standard form is a rounded box with the
// icon and a label that shrinks to fit its width; hovering an enabled button
// lifts it 1 px and pressing puts it back. The circular form (phone headers)
// is a 44 circle with the icon alone and the label as its tooltip.
class PageButton : public HoverButton {
    Q_OBJECT
public:
    explicit PageButton(PageButtonOptions spec, QWidget* parent = nullptr);
    // The circular phone form of `spec` (PosIcon::menu when it has no icon).
    static PageButton* onPhone(PageButtonOptions spec, QWidget* parent = nullptr);

    const PageButtonOptions& spec() const { return m_spec; }
    bool isCircular() const { return m_circular; }
    bool isEnabledButton() const { return static_cast<bool>(m_spec.onTap); }

    // The look now (tweens as they stand).
    QColor fill() const;
    QColor content() const;
    // Transparent when the kind has no border.
    QColor border() const;
    // How far the box is raised, in logical pixels (0..1).
    qreal lift() const;
    // The factor the label is drawn at in the current width (<= 1).
    qreal labelScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    PageButton(PageButtonOptions spec, bool circular, QWidget* parent);

    PageButtonOptions m_spec;
    bool m_circular = false;
};

}  // namespace velora
