#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include "kit/controls/field_box.h"
#include "kit/page/page_icon_button.h"

class QLineEdit;

namespace velora {

class LayoutWatch;

// The search box of list pages: the kit's field under st::searchField, a 40
// high box with the search icon, a frameless text input and an optional
// trailing button; a brand border and a soft ring while it has the focus. It reports every change
// of its text at once (`onChanged`); typed Arabic-Indic digits become Western digits. The input
// reads in the direction of its text's first strong character (Arabic right to left; Latin letters
// and digits left to right), and in the page's direction while empty. A double click selects the
// whole text; Escape empties a field that holds text (and is passed on by an empty one). `width` on
// wide layouts, the whole width on a phone.
class PageSearchField : public FieldBox {
    Q_OBJECT
public:
    explicit PageSearchField(std::function<void(const QString&)> onChanged = nullptr,
                             qreal width = 260, PageIconButton* trailing = nullptr,
                             QWidget* parent = nullptr);

    // The text's controller; the page reads and sets the text through it.
    QLineEdit* edit() const { return m_edit; }
    PageIconButton* trailing() const { return m_trailing; }
    // The direction a text is laid out in: that of its first strong
    // character, else `fallback` (the direction of the page it stands on).
    static Qt::LayoutDirection directionFor(const QString& text, Qt::LayoutDirection fallback);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void refreshDirection();

    std::function<void(const QString&)> m_onChanged;
    qreal m_width;
    QLineEdit* m_edit = nullptr;
    QPointer<PageIconButton> m_trailing;
    // The text before the change being handled.
    QString m_lastText;
    LayoutWatch* m_watch;
};

}  // namespace velora
