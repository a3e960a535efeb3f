#pragma once

#include "core/providers/provider_container.h"
#include "kit/layout/layout_clearing.h"

#include "kit/icon/pos_icon.h"
#include "kit/modal/modal_note.h"
#include "kit/text/text_block.h"

#include "domain/navigation/destination.h"
#include "kit/page/page_button.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace velora {

class PageBody;
class PageHero;

// The parts the users page, the permissions page and the invitation dialog
// share among themselves.
namespace staff_parts {

// The colour that marks a role wherever a person is shown.
QColor roleColour(const QString& role);

TextBlock* text(const QString& text, qreal size, const QColor& color, int weight = 500);

// Draws `widget` at `opacity`.
void dim(QWidget* widget, qreal opacity);

// The ghost button of one of the two pages that leads to the other.
struct PageLink {
    QString label;
    PosIcon icon;
    Destination destination;
    bool live = true;
};

// The head of the users and permissions pages, made once for both: the
// page's title with its icon and its buttons, `before`, then the link to the
// other page, then `after`.
PageHero* pageHead(ProviderContainer& container, const QString& title, PosIcon icon,
                   const PageLink& link, const QList<PageButtonOptions>& before = {},
                   const QList<PageButtonOptions>& after = {});

// Where the keyboard focus stands inside a page that rebuilds its parts:
// the object names from the page down to the focused part, so that the
// part of the same name in the rebuilt page takes the focus back.
struct FocusSpot {
    QStringList path;
    bool inEdit = false;
    QPointer<QWidget> was;
};
std::optional<FocusSpot> focusSpot(QWidget* page);
void restoreFocus(QWidget* page, const std::optional<FocusSpot>& spot);

// Whether a page of this width shows its list and detail side by side.
bool isWide(const QWidget* page);

// The list and the detail of the two pages: side by side on a wide layout,
// the side named by `fixed` exactly `sideWidth` logical pixels wide and the
// other taking the rest; otherwise the list above the detail.
class StaffSplit : public QWidget {
public:
    enum class Fixed { list, detail };
    StaffSplit(Fixed fixed, qreal sideWidth, QWidget* parent = nullptr);

    QVBoxLayout* list() const { return m_list; }
    QVBoxLayout* detail() const { return m_detail; }
    void setWide(bool wide);

private:
    Fixed m_fixed;
    qreal m_sideWidth;
    QBoxLayout* m_split;
    QVBoxLayout* m_list;
    QVBoxLayout* m_detail;
};

}  // namespace staff_parts
}  // namespace velora
