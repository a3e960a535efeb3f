#pragma once

#include <QList>
#include <QPair>
#include <QVariant>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"

namespace velora {

class OverlayRoute;

using PageSelectItems = QList<QPair<QVariant, QString>>;

// A select of pages: a 40 high box showing the current item's label (after
// `label` and ": " when given) and a chevron; a tap opens the anchored menu
// under its bottom-left corner. Choosing another value calls `onChanged`;
// choosing the current one again or closing the menu does nothing. Disabled:
// grey, no chevron, no menu. The owner sets the new value. A select that goes
// while its menu is open (its page redrawn under the menu) closes the menu
// with nothing chosen, rather than leave a menu whose pick reaches nobody.
class PageSelect : public HoverButton {
    Q_OBJECT
public:
    PageSelect(QVariant value, PageSelectItems items,
               std::function<void(const QVariant&)> onChanged, QString label = {},
               bool enabled = true, QWidget* parent = nullptr);
    ~PageSelect() override;

    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }
    QString shownText() const;
    bool isEnabledSelect() const { return m_enabled; }
    // The menu opened by the last tap, while it is open.
    OverlayRoute* openMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    void open();

    QVariant m_value;
    PageSelectItems m_items;
    std::function<void(const QVariant&)> m_onChanged;
    QString m_label;
    bool m_enabled;
    QPointer<OverlayRoute> m_menu;
};

struct PageFilterItem {
    PageFilterItem(QVariant value_ = {}, QString label_ = {},
                   std::optional<QColor> dot_ = std::nullopt)
        : value(std::move(value_)), label(std::move(label_)), dot(std::move(dot_)) {}
    QVariant value;
    QString label;
    std::optional<QColor> dot;
};

// A filter of list pages: a 42 high control with an icon, the chosen item's
// label (or `allLabel` when none is chosen) and a chevron, brand-filled while a
// value is chosen. Its menu starts with the all entry; any choice calls
// `onChanged` (no value for the all entry), also the current one. Like the
// select, it takes its open menu with it when it goes.
class PageFilterSelect : public HoverButton {
    Q_OBJECT
public:
    PageFilterSelect(PosIcon icon, QString allLabel, std::optional<QVariant> value,
                     QList<PageFilterItem> items,
                     std::function<void(const std::optional<QVariant>&)> onChanged,
                     QWidget* parent = nullptr);
    ~PageFilterSelect() override;

    void setValue(const std::optional<QVariant>& value);
    std::optional<QVariant> value() const { return m_value; }
    bool isActiveFilter() const { return m_value.has_value(); }
    QString shownText() const;
    OverlayRoute* openMenu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    void open();

    PosIcon m_icon;
    QString m_allLabel;
    std::optional<QVariant> m_value;
    QList<PageFilterItem> m_items;
    std::function<void(const std::optional<QVariant>&)> m_onChanged;
    QPointer<OverlayRoute> m_menu;
};

}  // namespace velora
