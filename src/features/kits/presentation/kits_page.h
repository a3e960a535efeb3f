#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

#include "kit/layout/pos_layout.h"

namespace velora {

class ClockTimer;
class KitListingHolder;
class LayoutWatch;
class PageBody;
class ProviderContainer;
class TextBlock;
struct Kit;

// Every kit of the pharmacy, active or paused, with its lines' state against
// the live catalogue and its price at today's prices; kits are created and
// opened for editing here. Opens the new-kit editor by itself once when the
// sell screens asked for it. Kit writes check the right to manage kits.
class KitsPage : public QWidget {
    Q_OBJECT
public:
    explicit KitsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~KitsPage() override;

    // The notice shown now ("حُفظت ..."), none when there is none.
    std::optional<QString> notice() const { return m_notice; }
    // Opens the editor for `kit`, or for a new kit.
    void edit(std::optional<Kit> kit);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void showNotice(const QString& text);
    void placeNotice();

    ProviderContainer& m_container;
    KitListingHolder* m_kits;
    PosLayout m_layout;
    LayoutWatch* m_watch;
    PageBody* m_body;
    QPointer<QWidget> m_content;
    QWidget* m_noticePill;
    TextBlock* m_noticeText;
    std::optional<QString> m_notice;
    std::unique_ptr<ClockTimer> m_noticeTimer;
};

}  // namespace velora
