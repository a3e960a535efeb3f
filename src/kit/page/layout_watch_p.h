#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "kit/layout/pos_layout.h"
#include "kit/layout/pos_layout_scope.h"

namespace velora {

// Follows the layout of the nearest PosLayoutScope above a widget: whenever
// the widget is shown or moved under another parent it finds the scope again,
// and it calls `onChange` with the new layout each time it differs from the
// one last handed over (and once when a scope is first found).
class LayoutWatch : public QObject {
public:
    LayoutWatch(QWidget* widget, std::function<void(const PosLayout&)> onChange)
        : QObject(widget), m_widget(widget), m_onChange(std::move(onChange)) {
        widget->installEventFilter(this);
    }

    // The layout handed over last (the screen's while no scope was found).
    PosLayout layout() const { return m_known ? m_layout : PosLayout::resolve(m_widget); }

    // Looks for the scope now (parts built already inside a scope).
    void refresh() {
        PosLayoutScope* scope = PosLayoutScope::nearest(m_widget);
        if (scope != m_scope) {
            if (m_scope) {
                disconnect(m_scope, nullptr, this, nullptr);
            }
            m_scope = scope;
            if (scope) {
                connect(scope, &PosLayoutScope::changed, this,
                        [this](const PosLayout& layout) { hand(layout); });
            }
        }
        if (m_scope) {
            hand(m_scope->layout());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_widget &&
            (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
             event->type() == QEvent::Polish)) {
            refresh();
        }
        return false;
    }

private:
    void hand(const PosLayout& layout) {
        if (m_known && layout == m_layout) {
            return;
        }
        m_known = true;
        m_layout = layout;
        m_onChange(layout);
    }

    QWidget* m_widget;
    std::function<void(const PosLayout&)> m_onChange;
    QPointer<PosLayoutScope> m_scope;
    PosLayout m_layout;
    bool m_known = false;
};

}  // namespace velora
