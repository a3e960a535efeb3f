#pragma once

#include "features/navigation/presentation/screen_registry.h"
#include "features/sell/application/phone_sell_view.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace velora {

class FloatingMessage;
class FormattedLineEdit;
class HoverButton;
class PageButton;
class ProviderContainer;
class TextBlock;

// What the host hands the phone sell screen: the way home (the shell's
// question before leaving a bill with lines) and the kits button in its icon
// form. Either may be empty.
struct PhoneSellScreenParts {
    std::function<void()> onHome;
    SellPartFactory kitsButton;
};

// The one-column sell screen of the simple sell mode on a phone: a header, the
// search with the payment tabs, the bill's line cards (a sideways swipe takes
// a line off, and the notice that follows puts it back), and a footer with
// the customer, the total and the checkout. While a search text is typed a
// sheet of results lies over the whole screen. It lays out its view and
// forwards every tap to it.
class PhoneSellScreen : public QWidget {
    Q_OBJECT
public:
    PhoneSellScreen(ProviderContainer& container, PhoneSellScreenParts parts,
                    QWidget* parent = nullptr);
    ~PhoneSellScreen() override;

    PhoneSellViewHolder* view() const { return m_view; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const PhoneSellView& view);
    void showSheet(const PhoneSellView& view);
    void rebuildLines(const PhoneSellView& view);
    void rebuildFoot(const PhoneSellView& view);
    void typed(const QString& text);
    void submit();
    void add(const QString& productId);
    // After a product went on the bill: the search gives up the keyboard.
    void dropFocus();
    void pickCustomer();
    void swiped(const QString& productId);
    void checkout();

    ProviderContainer& m_container;
    PhoneSellScreenParts m_parts;
    PhoneSellViewHolder* m_view;
    FormattedLineEdit* m_search;
    HoverButton* m_searchClear;
    QVBoxLayout* m_tabs;
    QStackedWidget* m_body;
    QWidget* m_blank;
    QScrollArea* m_scroll;
    QVBoxLayout* m_lines;
    QVBoxLayout* m_foot;
    QWidget* m_sheet;
    FormattedLineEdit* m_sheetSearch;
    HoverButton* m_sheetClear;
    QStackedWidget* m_sheetBody;
    QWidget* m_sheetLoading;
    QWidget* m_sheetNone;
    QScrollArea* m_sheetScroll;
    QVBoxLayout* m_results;
    QList<QPointer<QWidget>> m_overlays;
    QPointer<FloatingMessage> m_undo;
    std::optional<RemovedLine> m_removed;
    bool m_sheetWasOpen = false;
};

// The factory the sell destination calls on a phone width.
QWidget* makePhoneSellScreen(ProviderContainer& container, PhoneSellScreenParts parts);

}  // namespace velora
