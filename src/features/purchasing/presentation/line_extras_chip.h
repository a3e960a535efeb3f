#pragma once

#include "domain/purchasing/purchase_draft.h"
#include "kit/controls/hover_button.h"

#include <functional>

namespace velora {

class Ic;
class TextBlock;

// The small chip on a purchase line that sums up its extras (free units, a
// promised bonus, a cash bonus, a settled promise, the line's discount), or
// "مجاناً وخصم المادة" when it has none; active colours while any extra is
// set. A tap opens the line extras modal (the caller's action).
class LineExtrasChip : public HoverButton {
    Q_OBJECT
public:
    LineExtrasChip(const PurchaseDraftLine& line, std::function<void()> onTap,
                   QWidget* parent = nullptr);

    void setLine(const PurchaseDraftLine& line);
    QString text() const;
    bool isLit() const { return m_active; }

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    Ic* m_icon;
    TextBlock* m_text;
    bool m_active = false;
};

}  // namespace velora
