#pragma once

#include "domain/catalogue/kit.h"
#include "kit/controls/hover_button.h"
#include "kit/overlay/overlay_route.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <memory>
#include <optional>

namespace velora {

class ClockTimer;
class OverlayRoute;
class ProviderContainer;

enum class KitsButtonVariant { bar, simple, icon };

// The sell screens' kits button: a tap opens the panel of active kits under
// it (a bottom sheet on screens 720 wide or less); a chosen kit goes onto the
// active bill, and people who may manage kits are led to the kits page.
class KitsButton : public HoverButton {
    Q_OBJECT
public:
    KitsButton(ProviderContainer& container, KitsButtonVariant variant, QWidget* parent = nullptr);
    KitsButtonVariant variant() const { return m_variant; }
    // Whether the label shows (the bar form only on layouts wider than 900).
    bool showsLabel() const;
    // The open panel's route, if any (screen tests).
    OverlayRoute* panelRoute() const { return m_route; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintButton(QPainter& painter, const Look& look) override;
    bool event(QEvent* event) override;

private:
    void open();

    ProviderContainer& m_container;
    KitsButtonVariant m_variant;
    QPointer<OverlayRoute> m_route;
};

// The pill that tells the cashier, for 3.8 seconds, what a kit put on the
// bill and what it left out; a tap hides it. Lies over its parent, at the
// top centre, first in the parent's toast stack (the prescription and scan
// toasts rest below it while it shows); it lets taps through while hidden.
class KitToast : public QWidget {
    Q_OBJECT
public:
    static constexpr std::int64_t kShownMs = 3800;
    // Its rank in the host's toast stack: first.
    static constexpr int kRank = 0;

    explicit KitToast(ProviderContainer& container, QWidget* parent);
    ~KitToast() override;

    bool isShown() const { return m_visible; }
    std::optional<KitAddition> shown() const { return m_shown; }
    HoverButton* pill() const { return m_pill; }
    // Jumps the slide and fade to their end (screen tests and snapshots).
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    void show(const KitAddition& addition);
    void hide();
    void place();

    ProviderContainer& m_container;
    HoverButton* m_pill;
    std::optional<KitAddition> m_shown;
    std::optional<KitAddition> m_last;
    bool m_visible = false;
    qreal m_slide = 0;    // 0 hidden, 1 in place
    qreal m_opacity = 0;  // 0 transparent, 1 opaque
    QVariantAnimation m_slideAnimation;
    QVariantAnimation m_fadeAnimation;
    std::unique_ptr<ClockTimer> m_timer;
};

}  // namespace velora
