#pragma once

#include "domain/catalogue/dosage_form.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/text/text_block.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace velora {

// The small parts the kit screens share among themselves.

// A white box with a hairline border and rounded corners.
class KitPanelFrame : public QWidget {
public:
    explicit KitPanelFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A line row of the kit editor: a pale warning fill for a line whose product
// left the catalogue, a rule above every row but the first.
class KitLineRowFrame : public QWidget {
public:
    KitLineRowFrame(bool gone, bool ruleAbove, QWidget* parent = nullptr);
    bool isGone() const { return m_gone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_gone;
    bool m_ruleAbove;
};

// A box with a dashed border (the editor's price projection).
class KitDashedBox : public QWidget {
public:
    explicit KitDashedBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A square tile with the kit icon, or a dosage-form glyph when no icon is
// given; tinted, or grey when not.
class KitTile : public QWidget {
public:
    KitTile(std::optional<PosIcon> icon, DosageForm form, bool tinted, int side = 36,
            QWidget* parent = nullptr);
    bool isTinted() const { return m_tinted; }
    QSize sizeHint() const override { return {m_side, m_side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PosIcon> m_icon;
    DosageForm m_form;
    bool m_tinted;
    int m_side;
};

// Text struck through with a line at mid-height.
class StruckText : public TextBlock {
public:
    StruckText(QString text, TextStyle style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A 32 px square outlined button with an icon and a tooltip; inert (greyed)
// without an action.
HoverButton* kitIconButton(PosIcon icon, const QString& tip, std::function<void()> onTap,
                           const QString& objectName);

}  // namespace velora
