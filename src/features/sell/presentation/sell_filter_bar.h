#pragma once

#include "features/navigation/application/navigation_providers.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace velora {

class FormattedLineEdit;
class HoverButton;
class LayoutWatch;

// The search box of the sell page: 42 high, a search mark at the start and
// a barcode mark at the end, highlighted while it has the focus. Digits
// typed in Arabic-Indic form become Western digits.
class SellSearchField : public QWidget {
    Q_OBJECT
public:
    explicit SellSearchField(QWidget* parent = nullptr);

    FormattedLineEdit* edit() const { return m_edit; }
    void setHint(const QString& hint);
    bool looksFocused() const { return m_focused; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshDirection();

    FormattedLineEdit* m_edit;
    bool m_focused = false;
    QVariantAnimation m_focus;
};

// The bar at the top of the sell page: the search, the kits button and,
// on a wide layout when the bar is 760 or wider, the grid/list switch. It
// keeps nothing: the search text and the view mode are its owner's, handed
// in by setSearch and setView and reported by the callbacks.
//
// The field follows the owner's text only when that text changed and differs
// from what the field holds, so the person's own typing, echoed back, is
// never overwritten, while a search cleared elsewhere empties the field.
class SellFilterBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> onSearch;
        std::function<void(const QString&)> onScan;
        std::function<void(ProductView)> onView;
    };

    // `kits` is the kits button (the kits area's), placed after the search.
    SellFilterBar(Actions actions, QWidget* kits, QWidget* parent = nullptr);

    void setSearch(const QString& search);
    void setView(ProductView view);
    SellSearchField* searchField() const { return m_field; }
    bool showsViewSwitch() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void submit();
    void relayout();

    Actions m_actions;
    SellSearchField* m_field;
    QPointer<QWidget> m_kits;
    QWidget* m_switch;
    HoverButton* m_gridButton;
    HoverButton* m_listButton;
    QHBoxLayout* m_row;
    LayoutWatch* m_watch;
    QString m_search;
    ProductView m_view = ProductView::grid;
};

}  // namespace velora
