#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "kit/controls/button.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/layout/pos_layout.h"

class QBoxLayout;

namespace velora {

class LayoutWatch;

struct LockedFieldOptions {
    // The setting's or action's name and its description.
    QString label;
    QString detail;
    // The current value, shown in the locked box (left to right).
    QString value;
    // Why it is locked, and what to do (in bold after the reason).
    QString reason;
    QString remedy;
    // The way out; without a label no button is shown.
    std::optional<QString> actionLabel{};
    PosIcon actionIcon = PosIcon::arrowUp;
    std::function<void()> onAction{};
};

// The button of a locked field's explanation: the kit's Button under
// st::warnGhostButtonCompact, white with a warm border, filled warm while
// hovered when it has an action.
class LockedFieldAction : public Button {
    Q_OBJECT
public:
    LockedFieldAction(QString label, PosIcon icon, std::function<void()> onAction,
                      QWidget* parent = nullptr);

    // The colour of the icon and label now.
    QColor content() const { return ink(); }

    QSize minimumSizeHint() const override { return sizeHint(); }
};

// Stands in the place of a setting or an action that cannot change now: the
// name and description, the current value in a locked grey box, and a warm
// note of why it is locked and what to do, with an optional button to where
// the lock can be lifted. On a phone layout the parts stack.
class LockedField : public QWidget {
    Q_OBJECT
public:
    explicit LockedField(LockedFieldOptions options, QWidget* parent = nullptr);

    const LockedFieldOptions& options() const { return m_options; }
    bool isNarrow() const { return m_narrow; }
    QWidget* nameBlock() const { return m_name; }
    QWidget* valueBox() const { return m_value; }
    QWidget* whyBox() const { return m_why; }
    // Null when there is no action label.
    LockedFieldAction* actionButton() const { return m_action; }

private:
    void apply(const PosLayout& layout);

    LockedFieldOptions m_options;
    bool m_narrow = false;
    QWidget* m_name;
    QWidget* m_value;
    QWidget* m_why;
    QWidget* m_whyText;
    LockedFieldAction* m_action = nullptr;
    QBoxLayout* m_top;
    QBoxLayout* m_whyRow;
    QBoxLayout* m_whyColumn;
    LayoutWatch* m_watch;
};

}  // namespace velora
