#pragma once

#include "kit/controls/hover_button.h"
#include "kit/editor/ev_icon.h"

#include <functional>
#include <optional>

namespace velora {

// The kit's buttons. Each is inert without an action; the save button then
// greys out, the ghost and square buttons keep their look.

// The primary button: 52 px, primary fill, white caption and glyphs.
class EvSaveButton : public HoverButton {
public:
    EvSaveButton(QString label, std::function<void()> onTap,
                 std::optional<EvGlyph> leading = std::nullopt,
                 std::optional<EvGlyph> trailing = std::nullopt, QWidget* parent = nullptr);
    void setLabel(const QString& label);
    QString label() const { return m_label; }
    void setGlyphs(std::optional<EvGlyph> leading, std::optional<EvGlyph> trailing);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_label;
    std::optional<EvGlyph> m_leading;
    std::optional<EvGlyph> m_trailing;
};

// The outlined secondary button; `danger` for a red caption.
class EvGhostButton : public HoverButton {
public:
    EvGhostButton(QString label, std::function<void()> onTap, bool danger = false,
                  QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_label;
    bool m_danger;
};

// A 46 px primary square with a white glyph (the barcode's add button).
class EvSquareButton : public HoverButton {
public:
    EvSquareButton(EvGlyph glyph, std::function<void()> onTap, const QString& semanticLabel,
                   QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    EvGlyph m_glyph;
};

// An optional secondary button, 8 px, and the primary one taking the rest.
QWidget* evButtonPair(EvGhostButton* secondary, EvSaveButton* primary);

}  // namespace velora
