#pragma once

#include <functional>
#include <optional>

#include "kit/controls/button.h"
#include "kit/icon/pos_icon.h"
#include "kit/theme/tone.h"

namespace velora {

struct PosModalButtonOptions {
    // accent the brand, plain the outlined ghost, danger, warn.
    Tone kind = Tone::accent;
    std::optional<PosIcon> icon{};
    // A spinner in place of the icon, a grey fill, no reaction.
    bool busy = false;
};

// A button of a dialog's footer: the kit's Button under the footer style of
// its kind (st::primaryButton, ghostButton, dangerButton, warnButton): 42
// high, the label cut with an ellipsis when the footer is too narrow, a grey
// spinner while busy. Its lifted shadow reaches outside it, so its container
// paints it (PosModalFooter does). Kept for one release beside Button; new
// code makes a Button with the style.
class PosModalButton : public Button {
    Q_OBJECT
public:
    PosModalButton(QString label, std::function<void()> onTap, PosModalButtonOptions options,
                   QWidget* parent = nullptr);
    // The usual button: not busy.
    explicit PosModalButton(QString label, std::function<void()> onTap = {},
                            Tone kind = Tone::accent, std::optional<PosIcon> icon = std::nullopt,
                            QWidget* parent = nullptr);

    // The footer style of `kind`.
    static const ButtonStyle& styleOf(Tone kind);

    Tone kind() const { return m_kind; }
    void setKind(Tone kind);
    QColor accent() const { return styleOf(m_kind).fill(true); }
    QColor background() const { return fill(); }
    // The colour of the icon, spinner and label in the current look.
    QColor foreground() const { return ink(); }

private:
    Tone m_kind;
};

}  // namespace velora
