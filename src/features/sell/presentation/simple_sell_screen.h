#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velora {

class FormattedLineEdit;
class LayoutWatch;
class ProviderContainer;
class SellSearchField;
class SimpleSellStripDrag;
class SimpleSellViewHolder;
struct SimpleSellView;

// The one-screen sell mode of wide windows: two thirds of the width hold the
// bill (its tabs, the lines with their controls, the party, the payment kind,
// the summary and the button that posts it), one third the product search.
// It sells into the active bill and posts through the checkout like every
// other sell screen; scans reach the bill through the scan router, and the
// screen follows the bill. Closing a tab of a bill with lines asks first.
class SimpleSellScreen : public QWidget {
    Q_OBJECT
public:
    explicit SimpleSellScreen(ProviderContainer& container, QWidget* parent = nullptr);
    ~SimpleSellScreen() override;

    SimpleSellViewHolder* view() const { return m_view; }
    FormattedLineEdit* searchEdit() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void show(const SimpleSellView& view);
    void rebuildHeader(const SimpleSellView& view);
    void rebuildLines(const SimpleSellView& view);
    void rebuildFooter(const SimpleSellView& view);
    void rebuildResults(const SimpleSellView& view);
    void add(const QString& productId);
    void submitSearch();
    void clearSearch();
    void askClose(const QString& billId);
    void pickCustomer();
    void openPad(const QString& productId, bool price);
    void create();
    void goHome();
    int windowWidth() const;

    ProviderContainer& m_container;
    SimpleSellViewHolder* m_view;
    LayoutWatch* m_watch;
    QHBoxLayout* m_tabs;
    QScrollArea* m_strip;
    QHBoxLayout* m_headerTail;
    QStackedWidget* m_linesStack;
    QWidget* m_blank;
    QScrollArea* m_linesScroll;
    QVBoxLayout* m_lines;
    QVBoxLayout* m_footer;
    SellSearchField* m_search;
    QWidget* m_clear;
    QStackedWidget* m_resultsStack;
    QWidget* m_findEmpty;
    QWidget* m_loading;
    QWidget* m_noResults;
    QScrollArea* m_resultsScroll;
    QVBoxLayout* m_results;
    QPointer<QWidget> m_kitToast;
    int m_lineCount = 0;
    bool m_revealLine = false;
    // The line shown highlighted at the last rebuild.
    QString m_flashShown;
    SimpleSellStripDrag* m_stripDrag = nullptr;
    QString m_shownActiveId;
    int m_shownBillCount = 0;
};

}  // namespace velora
