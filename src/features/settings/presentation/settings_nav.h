#pragma once

#include "features/settings/application/settings_page_view.h"
#include "kit/controls/hover_button.h"
#include "kit/layout/pos_layout.h"

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QLayout;

namespace velora {

// One entry of the settings navigation: a 34 × 34 icon badge, the title and,
// when asked, the subtitle under it. Selected, it is tinted with a brand
// badge and a white icon; otherwise it is tinted only while hovered, the tint
// fading over 140 ms. `hug` sizes it to its content (the chip row), whose
// texts are then clipped rather than cut with an ellipsis.
class SettingsNavButton : public HoverButton {
    Q_OBJECT
public:
    SettingsNavButton(SettingsSection section, bool selected, bool showSubtitle, bool hug,
                      std::function<void()> onTap, QWidget* parent = nullptr);

    const SettingsSection& section() const { return m_section; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool showsSubtitle() const { return m_showSubtitle; }
    // The background tint now, 0 (none) to 1 (full).
    qreal tint() const { return m_tint.currentValue().toReal(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    void retint();

    SettingsSection m_section;
    bool m_selected;
    bool m_showSubtitle;
    bool m_hug;
    QVariantAnimation m_tint;
};

// The navigation of the settings page in a white framed box, in the form the
// layout asks for: a sidebar column, a grid of equal cells (the last row
// padded) or a row of chips that scrolls sideways. It draws only: a tap calls
// `onSelect` with the section's id.
class SettingsNav : public QWidget {
    Q_OBJECT
public:
    SettingsNav(QList<SettingsSection> sections, QString selected,
                std::function<void(const QString&)> onSelect, QWidget* parent = nullptr);

    void setSelected(const QString& id);
    // Lays the buttons out for `layout` (rebuilt only when the form, the
    // subtitles or the grid's columns change).
    void follow(const PosLayout& layout);

    SettingsNavForm form() const { return m_form; }
    int columns() const { return m_columns; }
    QList<SettingsNavButton*> buttons() const { return m_buttons; }
    // The grid's rows as laid out (indices, -1 for a padding cell).
    const QList<QList<int>>& rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    int columnsFor(int width) const;

    QList<SettingsSection> m_sections;
    QString m_selected;
    std::function<void(const QString&)> m_onSelect;
    PosLayout m_layout;
    SettingsNavForm m_form = SettingsNavForm::sidebar;
    bool m_subtitles = true;
    int m_columns = 1;
    bool m_built = false;
    QList<SettingsNavButton*> m_buttons;
    QList<QList<int>> m_rows;
    QWidget* m_box;
};

}  // namespace velora
