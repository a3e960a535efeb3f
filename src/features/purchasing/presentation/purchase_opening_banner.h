#pragma once

#include <QWidget>

namespace velora {

class ProviderContainer;
class OpeningBannerViewHolder;
struct OpeningBannerView;
class PageButton;
class TextBlock;

// The head of the buy screen while opening stock is entered: what the mode
// is, what was saved so far, the way back to an ordinary purchase and, once
// the entry is under way, the way to finish it.
class PurchaseOpeningBanner : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseOpeningBanner(ProviderContainer& container, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const OpeningBannerView& view);
    void finish();

    OpeningBannerViewHolder* m_view;
    QWidget* m_panel;
    TextBlock* m_progress;
    TextBlock* m_lastSave;
    PageButton* m_finish;
};

}  // namespace velora
