#pragma once

#include "domain/purchasing/purchase_draft.h"
#include "features/purchasing/application/purchase_line_boxes.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

class QWidget;

namespace velora {

class ProviderContainer;
class PurchaseLineBox;

class TextBlock;

// A line's note under its box: shown with `text`, hidden without it (the
// table row and the line card both keep their notes this way).
void showLineNote(TextBlock* note, const std::optional<QString>& text);

// The six boxes of one purchase line and their write-back, shared by the
// table row and the line card. Every edit builds the line anew from the one
// shown and puts it in place in the form; a line that changed elsewhere
// rewrites only the boxes that no longer read as its values, so typing is
// never disturbed.
//
// Keys: Tab and Shift+Tab step through the shown boxes in reading order
// (quantity, loose pieces, unit cost, expiry, batch, selling price) and on
// past either end; Enter in any box hands the focus back (`onEnter`).
class PurchaseLineBoxSet : public QObject {
    Q_OBJECT
public:
    PurchaseLineBoxSet(ProviderContainer& container, QWidget* owner, int index,
                       const PurchaseDraftLine& line, std::function<void()> onEnter);

    PurchaseLineBox* box(LineBox which) const { return m_boxes.at(which); }
    int index() const { return m_index; }
    const PurchaseDraftLine& line() const { return m_line; }

    // The row now stands for `line` at `index`.
    void setLine(int index, const PurchaseDraftLine& line);
    // The quantity takes the focus with its whole text selected, so the
    // first digit typed replaces it.
    void focusQuantity();
    bool holdsFocus() const;
    // The line extras modal for this line; a changed line goes back.
    void editExtras();
    void remove();
    void setLevel(PackLevel level);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write(LineBox which, const QString& text);
    void pickExpiry(const QRect& anchor);
    PurchaseLineBox* neighbour(LineBox from, int step) const;

    ProviderContainer& m_container;
    QPointer<QWidget> m_owner;
    int m_index;
    PurchaseDraftLine m_line;
    std::function<void()> m_onEnter;
    std::map<LineBox, PurchaseLineBox*> m_boxes;
};

}  // namespace velora
