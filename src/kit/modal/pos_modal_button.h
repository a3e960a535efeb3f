#pragma once

#include <QList>

#include <functional>
#include <optional>

#include "kit/controls/hover_button.h"
#include "kit/icon/pos_icon.h"
#include "kit/text/icon_label_row.h"
#include "kit/theme/tokens.h"

namespace velora {

class PosSpinner;

enum class PosModalButtonKind { brand, ghost, danger, orange };

struct PosModalButtonOptions {
    PosModalButtonKind kind = PosModalButtonKind::brand;
    std::optional<PosIcon> icon{};
    // A spinner in place of the icon, a grey fill, no reaction.
    bool busy = false;
};

// A button of a dialog's footer: 42 high, corner radius 12, the label on one
// line cut with an ellipsis when the footer is too narrow. It is enabled
// while it has an action and is not busy; a busy button shows a grey spinner
// in place of its icon, a grey fill, and ignores taps and hover, even with an
// action. Its lifted shadow reaches outside it, so its container paints it
// (PosModalFooter does).
class PosModalButton : public HoverButton {
    Q_OBJECT
public:
    PosModalButton(QString label, std::function<void()> onTap, PosModalButtonOptions options,
                   QWidget* parent = nullptr);
    // The usual button: not busy.
    explicit PosModalButton(QString label, std::function<void()> onTap = {},
                            PosModalButtonKind kind = PosModalButtonKind::brand,
                            std::optional<PosIcon> icon = std::nullopt, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    PosModalButtonKind kind() const { return m_kind; }
    void setKind(PosModalButtonKind kind);
    std::optional<PosIcon> icon() const { return m_icon; }
    void setAction(std::function<void()> onTap);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // An action and not busy.
    bool isEnabledButton() const { return m_action && !m_busy; }

    QColor accent() const;
    QColor background() const;
    // The colour of the icon, spinner and label in the current look.
    QColor foreground() const;
    // The shadows to paint behind the button (none unless lifted).
    QList<BoxShadow> shadows() const;
    // Whether the label is cut at the current width.
    bool isLabelElided() const;
    PosSpinner* spinner() const { return m_spinner; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Enabled, busy or kind changed (its container repaints the shadow).
    void lookChanged();

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    qreal leadSide() const;
    IconLabelRow row(qreal room, const QColor& color) const;

    QString m_label;
    std::function<void()> m_action;
    PosModalButtonKind m_kind;
    std::optional<PosIcon> m_icon;
    bool m_busy;
    PosSpinner* m_spinner = nullptr;
};

}  // namespace velora
