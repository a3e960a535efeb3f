#pragma once

#include "kit/controls/note.h"

#include <QColor>
#include <QMargins>
#include <QVariantAnimation>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/text/text_block.h"
#include "kit/theme/tone.h"

namespace velora {

struct NoteStyle;

// A read-only value of a setting row: one line, cut with an ellipsis; figures
// style with `mono`; left to right with `ltr` (times, codes, numbers).
class SettingValue : public TextBlock {
    Q_OBJECT
public:
    SettingValue(QString text, std::optional<QColor> color = std::nullopt, bool mono = false,
                 bool ltr = false, QWidget* parent = nullptr);
};

// The on/off switch of settings: a 46 × 26 track, green when on, with a white
// knob that slides over 180 ms toward the end edge when it turns on. Without `onChanged` it is
// inert and drawn at half opacity. A tap asks for the opposite value; the switch shows a new value
// only when the page sets it.
class SettingSwitch : public HoverButton {
    Q_OBJECT
public:
    SettingSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent = nullptr);

    void setValue(bool value);
    bool value() const { return m_value; }
    // The knob's left edge from the track's left edge, logical pixels: on
    // toward the end edge (the left in right to left).
    qreal knobLeft() const;
    qreal opacity() const { return isActive() ? 1.0 : 0.5; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    bool m_value;
    QVariantAnimation m_slide;
};

// A notice box of a settings section: the kit's note under the tone's
// settings style, `margin` around it.
class SettingNote : public Note {
    Q_OBJECT
public:
    SettingNote(QString text, PosIcon icon, Tone tone, QMargins margin = {},
                QWidget* parent = nullptr);
    static const NoteStyle& styleOf(Tone tone);
    static QColor background(Tone tone);
    static QColor border(Tone tone);
    static QColor ink(Tone tone);
};

}  // namespace velora
