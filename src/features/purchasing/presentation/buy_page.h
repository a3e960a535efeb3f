#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace velora {

class BuyPageViewHolder;
class HoverButton;
class LayoutWatch;
class PageBody;
class RowStackLayout;
class PurchaseAddBar;
class PurchaseSummary;
class ProviderContainer;
class TextBlock;
struct BuyPageView;

// What the buy screen takes from the areas around it; the root fills it in.
struct BuyPageLinks {
    // The phone layout, shown at 640 wide and narrower; none shows the wide
    // layout at every width.
    std::function<QWidget*(ProviderContainer&)> phone;
    // Opens the parties area's form for a new supplier ("مذخر جديد").
    std::function<void(QWidget* context, ProviderContainer&)> newSupplier;
};

// The screen of the buy destination: the phone layout at 640 wide and
// narrower (from the links), else the wide layout. Everything entered lives
// in the purchase form, so switching layouts loses nothing.
class BuyPage : public QWidget {
    Q_OBJECT
public:
    explicit BuyPage(ProviderContainer& container, BuyPageLinks links = {},
                     QWidget* parent = nullptr);

    // The layout shown now.
    QWidget* current() const { return m_current; }
    bool showsPhone() const { return m_phone.value_or(false); }

private:
    void choose(qreal width);

    ProviderContainer& m_container;
    BuyPageLinks m_links;
    LayoutWatch* m_watch;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_current;
    std::optional<bool> m_phone;
};

// The wide layout: the header, the scan banner, the add bar (which floats over
// the page once scrolled back up to it), the lines as a table (a lines card
// 740 wide or more) or as cards, and the summary beside them (wider than
// 1180) or under them.
//
// Keys: F9 posts from anywhere on the screen, F4 opens the extras of the line
// being typed in, Enter in a line's box goes back to the add bar.
class BuyDesktopPage : public QWidget {
    Q_OBJECT
public:
    // Where the add bar is: in its place, out of view with a tab at the top
    // edge offering it, or floating over the top of the page.
    enum class BarMode { inline_, tab, floating };

    static constexpr int kPostKey = Qt::Key_F9;
    static constexpr int kExtrasKey = Qt::Key_F4;

    BuyDesktopPage(ProviderContainer& container, BuyPageLinks links = {},
                   QWidget* parent = nullptr);
    ~BuyDesktopPage() override;

    BuyPageViewHolder* view() const { return m_view; }
    PurchaseAddBar* addBar() const { return m_bar; }
    QScrollArea* pageScroll() const;
    QScrollArea* linesScroll() const { return m_linesScroll; }
    BarMode barMode() const { return m_mode; }
    bool showsTable() const { return m_table; }

    // The add bar's field takes the focus.
    void focusAddBar();
    void post();
    void editFocusedExtras();
    void clonePastList();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void show(const BuyPageView& view);
    void rebuildHero(const BuyPageView& view);
    void syncLines(const BuyPageView& view);
    void arrange(qreal width);
    void fitLines();
    void pageScrolled(int value);
    void setMode(BarMode mode);
    void placeBar();
    void openFloatingBar();
    QWidget* rowAt(int index) const;
    qreal linesWidth() const;

    ProviderContainer& m_container;
    BuyPageLinks m_links;
    BuyPageViewHolder* m_view;
    LayoutWatch* m_watch;
    PageBody* m_body;
    QVBoxLayout* m_heroBox;
    QWidget* m_hero = nullptr;
    QWidget* m_columns;
    QVBoxLayout* m_columnsLayout;
    QWidget* m_main;
    QWidget* m_arranged = nullptr;
    std::optional<bool> m_aside;
    QWidget* m_slot;
    QVBoxLayout* m_slotLayout;
    PurchaseAddBar* m_bar;
    HoverButton* m_tab;
    PurchaseSummary* m_summary;
    QWidget* m_linesCard;
    TextBlock* m_linesTitle;
    QScrollArea* m_linesScroll;
    QWidget* m_linesContent;
    RowStackLayout* m_linesColumn;
    QWidget* m_empty;
    QWidget* m_header = nullptr;
    QList<QWidget*> m_rows;
    QString m_rowsDraft;
    bool m_table = true;
    std::optional<QString> m_heroKey;
    BarMode m_mode = BarMode::inline_;
    int m_barHeight = 0;
    int m_upward = 0;
    int m_lastScroll = 0;
};

}  // namespace velora
