/*
 * Supplies the small parts that stand in a settings row or section: a one-line value, an on/off
 * switch and a framed notice. The value and the notice only choose a style and hand it to their
 * base class. The switch keeps its state in m_value and its motion in m_slide; a tap reports the
 * wanted value outward, and the slide begins when setValue() brings that value back.
 */
#include "kit/settings/setting_controls.h"

#include <QHBoxLayout>
#include <QPainter>

#include "kit/icon/ic.h"
#include "kit/page/page_paint_p.h"
#include "kit/style/kit_styles.h"
#include "kit/theme/shadow_painter.h"

namespace velora {

SettingValue::SettingValue(QString text, std::optional<QColor> color, bool mono, bool ltr,
                           QWidget* parent)
    : TextBlock(std::move(text),
                mono ? AppText::mono(13.5).withWeight(700).withColor(color.value_or(T::ink))
                     : AppText::sans(13.5).withWeight(600).withColor(color.value_or(T::ink2)),
                parent) {
    setObjectName(QStringLiteral("settingValue"));
    setSingleLine(true);
    setLtr(ltr);
}

SettingSwitch::SettingSwitch(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : HoverButton(parent), m_value(value) {
    setObjectName(QStringLiteral("settingSwitch"));
    setFocusRadius(13);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide.setDuration(180);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    m_slide.setStartValue(0.0);
    m_slide.setEndValue(1.0);
    // Starts the clock at the end that matches the value, before valueChanged is connected, so
    // setting it up asks for no repaint.
    m_slide.setCurrentTime(value ? 180 : 0);
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this] { update(); });
    if (onChanged) {
        // m_value is read at the time of the tap and left unchanged, so a page that refuses the
        // change need not undo anything.
        setOnTap([this, onChanged = std::move(onChanged)] { onChanged(!m_value); });
    }
}

void SettingSwitch::setValue(bool value) {
    if (value == m_value) {
        return;
    }
    m_value = value;
    // Turned around in mid-slide, start() does nothing because the animation already runs, and the
    // knob reverses from where it is. From rest, Qt begins at 0 going forward and at 180 ms going
    // backward.
    m_slide.setDirection(value ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    m_slide.start();
}

qreal SettingSwitch::knobLeft() const {
    const qreal t = m_slide.state() == QAbstractAnimation::Running ? m_slide.currentValue().toReal()
                                                                   : (m_value ? 1.0 : 0.0);
    // "On" toward the end edge: the left in the right-to-left interface, as
    // the platforms mirror their switches.
    return layoutDirection() == Qt::RightToLeft ? 23 - 20 * t : 3 + 20 * t;
}

QSize SettingSwitch::sizeHint() const {
    return dpSize(46, 26);
}

void SettingSwitch::paintButton(QPainter& painter, const Look&) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    // Undoes knobLeft() to get the slide's progress back, so the track's colour moves with the
    // knob. Half way, the left edge is 13 in both directions: (13 - 3) / 20 and (23 - 13) / 20
    // both give 0.5.
    const qreal t =
        layoutDirection() == Qt::RightToLeft ? (23 - knobLeft()) / 20 : (knobLeft() - 3) / 20;
    const QRectF track(0, 0, dp(46), dp(26));
    paintRoundedBox(painter, track, track.height() / 2, T::mix(T::line, T::green, t));
    const QRectF knob(dp(knobLeft()), dp(3), dp(20), dp(20));
    paintShadows(painter, knob, knob.width() / 2,
                 {BoxShadow{T::withAlpha(T::shadowBase, 10), QPointF(0, 1), 2, 0},
                  BoxShadow{T::withAlpha(T::shadowBase, 8), QPointF(0, 1), 1, 0}});
    paintRoundedBox(painter, knob, knob.width() / 2, T::white);
}

const NoteStyle& SettingNote::styleOf(Tone tone) {
    // A tone other than accent gets the warning style.
    return tone == Tone::accent ? st::infoNoteFramed : st::warnNoteFramed;
}

QColor SettingNote::background(Tone tone) {
    return styleOf(tone).fill;
}

QColor SettingNote::border(Tone tone) {
    return styleOf(tone).border;
}

QColor SettingNote::ink(Tone tone) {
    return styleOf(tone).ink;
}

SettingNote::SettingNote(QString text, PosIcon icon, Tone tone, QMargins margin, QWidget* parent)
    : Note(
          std::move(text), styleOf(tone),
          [&] {
              Note::Parts parts;
              parts.icon = icon;
              parts.inset = margin;
              parts.name = QStringLiteral("settingNote");
              return parts;
          }(),
          parent) {}

}  // namespace velora
