#pragma once

#include "features/inventory/application/stocktake_view.h"
#include "kit/controls/hover_button.h"

#include <QHash>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace velora {

class CommitLineEdit;
class FormGlyph;
class PageButton;
class PageIconButton;
class ProductName;
class TextBlock;

// The colour of a figure by what it means.
QColor stocktakeInk(Tone tone);

// A text with each signed number ("+8", "−1,250") kept whole and left to
// right inside a right-to-left line.
QString stocktakeBidi(const QString& text);

// The count box: a field laid out left to right whatever the page's
// direction, its unit after it, 36 high, its border in the accent while the
// line is counted or the box has the focus (tweened over 120 ms).
class StocktakeCountBox : public QWidget {
    Q_OBJECT
public:
    explicit StocktakeCountBox(qreal width, QWidget* parent = nullptr);
    CommitLineEdit* edit() const { return m_edit; }
    // `animated` false: the border takes its colour at once (a row shown afresh).
    void setCounted(bool counted, bool animated = true);
    void setUnit(const QString& unit);
    bool isCounted() const { return m_counted; }
    // 0 at rest, 1 in the accent.
    qreal accent() const { return m_accent; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    // The field's width in the box's: as set, or less where the unit needs it.
    void fit();

    qreal m_width;
    CommitLineEdit* m_edit;
    QWidget* m_field;
    TextBlock* m_unit;
    bool m_counted = false;
    qreal m_accent = 0;
    QVariantAnimation m_tween;
};

// One batch of the count list, wide (seven cells) or narrow (stacked). The
// row weighs what is typed (stocktake_view::commitOf) and hands the pieces to
// `onCount`; it keeps its box in step with the stored count without ever
// overwriting text being edited or a commit still on its way.
class StocktakeLineRow : public QWidget {
    Q_OBJECT
public:
    StocktakeLineRow(std::function<void(const QString&, std::int64_t)> onCount,
                     std::function<void(const QString&)> onClear, QWidget* parent = nullptr);

    // The row's data and the layout it takes.
    void show(const StocktakeRowView& row, bool narrow);
    // Forgets the batch it showed, so that the next `show` takes another.
    void recycle();
    // The box takes the focus, its text selected.
    void takeFocus();
    // The box is being edited, holds text not yet recorded or waits for a
    // commit: the row must stay with its batch.
    bool isBusy() const;
    // Tab (+1) and Shift+Tab (−1) in the box; true when the step was taken.
    void setOnStep(std::function<bool(int)> onStep) { m_onStep = std::move(onStep); }
    StocktakeCountBox* box() const { return m_box; }
    const QString& batchId() const { return m_row.batchId; }
    std::optional<bool> isNarrow() const { return m_narrow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(bool narrow);
    void showTexts(const StocktakeRowView& row, bool fresh);
    void commit(const QString& text);

    std::function<void(const QString&, std::int64_t)> m_onCount;
    std::function<void(const QString&)> m_onClear;
    std::function<bool(int)> m_onStep;
    StocktakeRowView m_row;
    bool m_known = false;
    std::optional<bool> m_narrow;
    std::optional<std::int64_t> m_lastSent;
    QBoxLayout* m_layout = nullptr;
    StocktakeCountBox* m_box = nullptr;
    FormGlyph* m_glyph = nullptr;
    ProductName* m_name = nullptr;
    TextBlock* m_batch = nullptr;
    TextBlock* m_expected = nullptr;
    TextBlock* m_difference = nullptr;
    TextBlock* m_value = nullptr;
    QWidget* m_clearCell = nullptr;
    PageIconButton* m_clear = nullptr;
};

// The count list: as tall as all its rows, with row widgets only for the
// rows in the page's scroll view and a few either side, taken up again by
// other rows as the page scrolls. A row being edited or waiting for its
// commit keeps its widget wherever it scrolls to. Tab and Shift+Tab walk the
// boxes in list order and bring the next row into view; a focus request
// brings its row into view and focuses its box.
class StocktakeRowList : public QWidget {
    Q_OBJECT
public:
    StocktakeRowList(std::function<void(const QString&, std::int64_t)> onCount,
                     std::function<void(const QString&)> onClear, QWidget* parent = nullptr);

    void show(const StocktakeRows& rows, bool narrow,
              const std::optional<StocktakeFocusRequest>& focus);
    // Called after the rows with a widget changed (the page orders the focus chain).
    void setOnPlaced(std::function<void()> onPlaced) { m_onPlaced = std::move(onPlaced); }
    // The rows with a widget, in list order.
    QList<StocktakeLineRow*> placedRows() const;
    // Scrolls the row at `index` into view; its widget, null past the end.
    StocktakeLineRow* reveal(int index);
    int indexOf(const QString& batchId) const { return m_indexOf.value(batchId, -1); }
    int rowCount() const { return static_cast<int>(m_rows.size()); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    int rowHeight();
    void watchAncestors();
    StocktakeLineRow* takeRow();
    bool step(StocktakeLineRow* from, int by);

    std::function<void(const QString&, std::int64_t)> m_onCount;
    std::function<void(const QString&)> m_onClear;
    std::function<void()> m_onPlaced;
    StocktakeRows m_rows;
    QHash<QString, int> m_indexOf;
    bool m_narrow = false;
    bool m_shown = false;
    std::optional<std::int64_t> m_focusSerial;
    // The batch whose box had the focus when its row left the list.
    std::optional<QString> m_refocus;
    // The widgets by the batch they show, and those free for another.
    QHash<QString, StocktakeLineRow*> m_placed;
    QList<StocktakeLineRow*> m_spare;
    QList<QPointer<QWidget>> m_watched;
    QPointer<QWidget> m_viewport;
    int m_height = 0;
    QList<StocktakeLineRow*> m_order;
    bool m_placing = false;
    bool m_again = false;
};

// The footer: the tally, the progress bar, keep and post, and the round
// minimise button on its top edge.
class StocktakeFooter : public QWidget {
    Q_OBJECT
public:
    StocktakeFooter(std::function<void()> onKeep, std::function<void()> onPost,
                    std::function<void()> onMinimise, QWidget* parent = nullptr);
    void show(const StocktakeFooterView& footer, bool narrow);
    PageButton* postButton() const { return m_post; }
    PageButton* keepButton() const { return m_keep; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(bool narrow);
    void showTexts(const StocktakeRowView& row);

    std::function<void()> m_onKeep;
    std::function<void()> m_onPost;
    StocktakeFooterView m_view;
    std::optional<bool> m_narrow;
    QBoxLayout* m_row = nullptr;
    QVBoxLayout* m_column = nullptr;
    TextBlock* m_counted = nullptr;
    TextBlock* m_net = nullptr;
    QWidget* m_bar = nullptr;
    PageButton* m_keep = nullptr;
    PageButton* m_post = nullptr;
    HoverButton* m_minimise = nullptr;
};

// The footer's motion: grows in over 320 ms when asked, and on closing
// shrinks towards its bottom and fades over 240 ms, then says so.
class StocktakeDockMotion : public QWidget {
    Q_OBJECT
public:
    StocktakeDockMotion(StocktakeFooter* footer, std::function<void()> onClosed,
                        QWidget* parent = nullptr);
    StocktakeFooter* footer() const { return m_footer; }
    void growIn();
    void stand();
    void close();
    // The footer's height changed (another form, another enabling).
    void refit();
    bool isClosing() const { return m_closing; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    int footerHeight(int width) const;

    StocktakeFooter* m_footer;
    std::function<void()> m_onClosed;
    QVariantAnimation m_motion;
    qreal m_t = 1;
    bool m_closing = false;
};

// The folded footer: a 64 disc with the progress ring and counted/lines.
class StocktakeBubble : public HoverButton {
    Q_OBJECT
public:
    StocktakeBubble(std::function<void()> onOpen, QWidget* parent = nullptr);
    void show(const StocktakeBubbleView& bubble);
    void popIn();
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    StocktakeBubbleView m_view;
    QVariantAnimation m_pop;
    qreal m_scale = 1;
};

// The message band above the body, with its hide button.
QWidget* stocktakeStrip(const StocktakeMessage& message, std::function<void()> onHide);

// The head of the earlier counts (wide layouts only) and one earlier count.
QWidget* stocktakePastHead();
QWidget* stocktakePastRow(const StocktakePastRowView& row, bool first, bool narrow);

}  // namespace velora
