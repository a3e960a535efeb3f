#pragma once

#include "kit/controls/button.h"
#include "kit/editor/editor_icon.h"

#include <functional>
#include <optional>

namespace velora {

// The editor kit's buttons: the kit's Button under the editor's styles,
// drawing the editor's glyphs in the icon's place. Each is inert without an
// action; the save button then greys out, the ghost and square buttons keep
// their look. Kept for one release beside Button.

// The primary button (st::primaryButtonLarge): 52 px, primary fill, white
// caption and glyphs.
class EvSaveButton : public Button {
public:
    EvSaveButton(QString label, std::function<void()> onTap,
                 std::optional<EvGlyph> leading = std::nullopt,
                 std::optional<EvGlyph> trailing = std::nullopt, QWidget* parent = nullptr);
    void setGlyphs(std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    ButtonContent faceContent() const override;

private:
    std::optional<EvGlyph> m_leading;
    std::optional<EvGlyph> m_trailing;
};

// The outlined secondary button (st::ghostButtonLarge); `danger` for a red
// caption (st::dangerGhostButtonLarge).
class EvGhostButton : public Button {
public:
    EvGhostButton(QString label, std::function<void()> onTap, bool danger = false,
                  QWidget* parent = nullptr);
    QSize minimumSizeHint() const override { return HoverButton::minimumSizeHint(); }
};

// A 46 px primary square with a white glyph (st::primaryButtonSquare, the
// barcode's add button).
class EvSquareButton : public Button {
public:
    EvSquareButton(EvGlyph glyph, std::function<void()> onTap, const QString& semanticLabel,
                   QWidget* parent = nullptr);

protected:
    ButtonContent faceContent() const override;

private:
    EvGlyph m_glyph;
};

// An optional secondary button, 8 px, and the primary one taking the rest.
QWidget* evButtonPair(EvGhostButton* secondary, EvSaveButton* primary);

}  // namespace velora
