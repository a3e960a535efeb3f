#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "kit/controls/button.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

namespace velora {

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
    Tone kind = Tone::accent;
    // Fully rounded and at least 44 high.
    bool pill = false;
    PagePhoneButton phone = PagePhoneButton::stretch;
    // The content spreads over the whole width given and is centred.
    bool expand = false;
};

// The action button of pages: the kit's Button under the page styles of its
// kind (st::primaryButtonFit, ghostButtonFit, warnButtonFit and their Pill
// forms). The standard form is a rounded box with the icon and a label that
// shrinks to fit its width; hovering an enabled button lifts it 1 px and
// pressing puts it back. The circular form (phone headers, the …Round
// styles) is a 44 circle with the icon alone and the label as its tooltip.
// Kept for one release beside Button; new code makes a Button with the
// style.
class PageButton : public Button {
    Q_OBJECT
public:
    explicit PageButton(PageButtonOptions options, QWidget* parent = nullptr);
    // The circular phone form of `options` (PosIcon::menu when it has no icon).
    static PageButton* onPhone(PageButtonOptions options, QWidget* parent = nullptr);
    // The page style of `kind`: `pill` fully rounded, `round` the phone's
    // circle.
    static const ButtonStyle& styleOf(Tone kind, bool pill, bool round);

    const PageButtonOptions& options() const { return m_options; }
    bool isCircular() const { return m_circular; }

    // The colour of the icon and label now.
    QColor content() const { return ink(); }

private:
    PageButton(PageButtonOptions options, bool circular, QWidget* parent);

    PageButtonOptions m_options;
    bool m_circular = false;
};

}  // namespace velora
