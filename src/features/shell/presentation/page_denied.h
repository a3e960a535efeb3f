#pragma once

#include "domain/navigation/destination.h"
#include "domain/staff/permission.h"

#include <QList>
#include <QScrollArea>

namespace velora {

class TextBlock;

// Shown in place of a destination the person may not open: a lock, the
// page's title and which permission is missing. It offers no action; the
// person leaves through the rail, the bottom bar or the back key.
class PageDenied : public QScrollArea {
    Q_OBJECT
public:
    PageDenied(Destination destination, Permission missing, QWidget* parent = nullptr);

    Destination destination() const { return m_destination; }
    Permission missing() const { return m_missing; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyPadding();

    Destination m_destination;
    Permission m_missing;
    QWidget* m_content = nullptr;
    QList<TextBlock*> m_texts;
};

}  // namespace velora
