#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "kit/layout/pos_layout.h"

namespace velora {

class LayoutWatch;
class TextBlock;

// One row of a settings section: the label, an optional hint (at most 420
// wide) and a control. The control stands at the end beside the text on wide
// layouts and under it, 9 below, where the layout stacks them (1100 and
// below). `highlight` tints the row #FFFBF7.
class SettingRow : public QWidget {
    Q_OBJECT
public:
    SettingRow(QString label, QString hint, QWidget* control, bool highlight = false,
               QWidget* parent = nullptr);

    bool isStacked() const { return m_stacked; }
    QWidget* control() const { return m_control; }
    TextBlock* hintText() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(const PosLayout& layout);

    QWidget* m_text;
    TextBlock* m_hint = nullptr;
    QPointer<QWidget> m_control;
    bool m_highlight;
    bool m_stacked = false;
    bool m_built = false;
    LayoutWatch* m_watch;
};

// The parts with a divider before every one but the first.
QList<QWidget*> settingRows(const QList<QWidget*>& parts);

// A full-width hairline between setting rows.
class SettingDivider : public QWidget {
    Q_OBJECT
public:
    explicit SettingDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace velora
