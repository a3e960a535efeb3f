#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QScrollArea>
#include <QVariant>
#include <QVariantAnimation>

#include <functional>

#include "kit/controls/hover_button.h"
#include "kit/layout/pos_layout.h"
#include "kit/theme/app_text.h"
#include "kit/theme/tone.h"

namespace velora {

class LayoutWatch;

// Look of the selected tab: `raised` is a white lifted tab with a brand
// label, `solid` a brand-filled tab with a white label.

using PageTabsItems = QList<QPair<QVariant, QString>>;

// One tab of a PageTabs strip.
class PageTab : public HoverButton {
    Q_OBJECT
public:
    PageTab(QVariant value, QString label, Tone tone, bool pill, QWidget* parent);

    const QVariant& value() const { return m_value; }
    QString label() const { return m_label; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The look now (tweens as they stand).
    QColor fill() const;
    QColor labelColor() const;
    TextStyle labelStyle() const;
    bool hasShadow() const;
    // Jumps the selection tween (and the hover tweens) to their end.
    void settleAll();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    qreal selection() const;

    QVariant m_value;
    QString m_label;
    Tone m_tone;
    bool m_pill;
    bool m_selected = false;
    QVariantAnimation m_selectTween;
};

// A segmented switch between a few values: a grey track holding one tab per
// item, as wide as their labels. A tap on a tab calls `onChanged` with its
// value, also when it is the selected one; the owner sets the new value. On a
// phone the track scrolls sideways when it is wider than the page (never with
// `pill`, which is fully rounded and narrower).
class PageTabs : public QWidget {
    Q_OBJECT
public:
    PageTabs(QVariant value, PageTabsItems items, std::function<void(const QVariant&)> onChanged,
             Tone tone, bool pill = false, QWidget* parent = nullptr);

    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    QList<PageTab*> tabs() const { return m_tabs; }
    PageTab* tab(const QVariant& value) const;
    // The sideways scroller the track sits in on a phone; null elsewhere.
    QScrollArea* scroller() const { return m_scroll; }
    QWidget* track() const { return m_track; }
    void settle();

private:
    void place(const PosLayout& layout);

    QVariant m_value;
    std::function<void(const QVariant&)> m_onChanged;
    bool m_pill;
    QWidget* m_track;
    QList<PageTab*> m_tabs;
    QPointer<QScrollArea> m_scroll;
    LayoutWatch* m_watch;
};

}  // namespace velora
