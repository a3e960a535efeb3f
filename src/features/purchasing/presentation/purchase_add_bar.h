#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QScrollArea;
class QVBoxLayout;

namespace velora {

class PageButton;
class PageSearchField;
class ProviderContainer;
class PurchaseAddBarViewHolder;
struct PurchaseAddBarView;
class TextBlock;

// The bar above the purchase lines: a search field that lists the shortages
// when it takes the focus and the matches while typing, in a dropdown under
// the field; Enter adds the first match, Escape or a click elsewhere closes
// the dropdown. Beside it (stacked under it at 900 and narrower) the button
// that creates a product not in the catalogue, for those who may.
class PurchaseAddBar : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseAddBar(ProviderContainer& container, QWidget* parent = nullptr);
    ~PurchaseAddBar() override;

    PurchaseAddBarViewHolder* view() const { return m_view; }
    PageSearchField* field() const { return m_field; }
    // The dropdown (a child of the window), shown while the picker is open.
    QWidget* dropdown() const { return m_dropdown; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void show(const PurchaseAddBarView& view);
    void fillDropdown(const PurchaseAddBarView& view);
    void placeDropdown();
    void applyLayout();
    void addUnlisted();
    void pickRow(const QString& productId);

    ProviderContainer& m_container;
    PurchaseAddBarViewHolder* m_view;
    QBoxLayout* m_layout;
    PageSearchField* m_field;
    PageButton* m_newProduct;
    QPointer<QWidget> m_dropdown;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rows = nullptr;
    std::optional<bool> m_wide;
};

}  // namespace velora
