#pragma once

#include "kit/controls/note.h"

#include "kit/controls/hover_button.h"
#include "kit/editor/editor_icon.h"

#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QScrollArea;

namespace velora {

class TextBlock;

// The small parts of the editor kit's sections. They hold no data of their
// own: the caller passes what is shown and hears every change by callback.

// A label with an optional red star and an information glyph with a tooltip.
QWidget* evLabel(const QString& text, bool required = false, const QString& tooltip = {});
// Help (muted) or error (red, bold) text under a control.
TextBlock* evHint(const QString& text, bool error);
// A sub-heading in the primary colour.
QWidget* evSub(const QString& text, bool tight = false);
// The separator between groups of a section.
QWidget* evSep();
// Two parts side by side in equal columns, 10 px apart, aligned to the top.
QWidget* evTwo(QWidget* first, QWidget* second);

// A labelled control with its error, or its help while the focus is inside.
class EvField : public QWidget {
    Q_OBJECT
public:
    EvField(const QString& label, QWidget* control, bool required = false,
            QWidget* parent = nullptr);
    ~EvField() override;
    void setError(const std::optional<QString>& error);
    void setHint(const std::optional<QString>& hint);
    void setLabel(const QString& label);
    std::optional<QString> shownText() const;  // what stands under the control
    bool hasFocusInside() const { return m_focusInside; }

private:
    void refresh();
    QVBoxLayout* m_layout;
    TextBlock* m_label;
    QWidget* m_star;
    TextBlock* m_under;
    std::optional<QString> m_error;
    std::optional<QString> m_hint;
    bool m_focusInside = false;
};

// A tinted note of the product editor: the kit's note under the editor's
// style, with an optional link at its end (grey and inert without an
// action).
class EvNote : public Note {
    Q_OBJECT
public:
    EvNote(const QString& text, bool warn, const QString& action = {},
           std::function<void()> onAction = {}, QWidget* parent = nullptr);
    HoverButton* link() const { return m_link; }

private:
    EvNote(const QString& text, bool warn, HoverButton* link, QWidget* parent);
    HoverButton* m_link;
};

// A labelled row that opens a picker; "اختر" without a value.
class EvPickRow : public QWidget {
    Q_OBJECT
public:
    EvPickRow(const QString& label, std::function<void()> onTap, bool required = false,
              QWidget* parent = nullptr);
    void setValue(const std::optional<QString>& value);
    void setError(const std::optional<QString>& error);
    HoverButton* button() const { return m_button; }
    QString shownValue() const;

private:
    HoverButton* m_button;
    TextBlock* m_value;
    TextBlock* m_error;
    std::optional<QString> m_current;
};

// One picker candidate: the value, its label and extra searched text.
struct EvPickerItem {
    QVariant value;
    QString label;
    QString extra;
};

// A searchable single-choice list; must stand in a column of bounded height.
// Keyboard: typing filters; Down from the search goes to the first row and
// Up and Down move between rows (Up from the first row back to the search);
// Enter or Space on a row picks it, Enter in the search picks the first row
// shown; typing on a row goes on in the search.
class EvPickerList : public QWidget {
    Q_OBJECT
public:
    EvPickerList(QList<EvPickerItem> items, QVariant selected,
                 std::function<void(const QVariant&)> onSelect, const QString& emptyText = {},
                 QWidget* parent = nullptr);
    QLineEdit* search() const { return m_search; }
    // The labels shown now, in order.
    QStringList shownLabels() const;
    QList<HoverButton*> rows() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    bool onKey(QWidget* from, QKeyEvent* key);
    QList<EvPickerItem> m_items;
    QVariant m_selected;
    std::function<void(const QVariant&)> m_onSelect;
    QLineEdit* m_search = nullptr;
    TextBlock* m_empty = nullptr;
    QVBoxLayout* m_list;
    QScrollArea* m_scroll = nullptr;
};

// One barcode with its primary badge and its remove button.
class EvBarcodeRow : public QWidget {
    Q_OBJECT
public:
    EvBarcodeRow(const QString& code, bool primary, std::function<void()> onRemove,
                 QWidget* parent = nullptr);
    QString code() const { return m_code; }
    HoverButton* remove() const { return m_remove; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_code;
    HoverButton* m_remove;
};

// A switch row; a tap anywhere flips it.
class EvToggle : public HoverButton {
    Q_OBJECT
public:
    EvToggle(const QString& title, const QString& subtitle, bool value,
             std::function<void(bool)> onChanged, QWidget* parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintButton(QPainter& painter, const Look& look) override;

private:
    QString m_title;
    QString m_subtitle;
    bool m_value;
    qreal m_knob;
    QVariantAnimation m_animation;
};
// Toggles in one outlined box with hairlines between them.
QWidget* evToggles(const QList<EvToggle*>& toggles);

// One tile of a choice grid.
struct EvChoice {
    QVariant value;
    QString label;
    QString sub;
};

// Tiles in rows of 4 (wide) or 2 (narrow); a tap selects, also the selected.
class EvChoiceGrid : public QWidget {
    Q_OBJECT
public:
    EvChoiceGrid(QList<EvChoice> choices, QVariant selected,
                 std::function<void(const QVariant&)> onSelect, QWidget* parent = nullptr);
    void setSelected(const QVariant& selected);
    void setColumns(int columns);
    int columns() const { return m_columns; }
    QList<HoverButton*> tiles() const { return m_tiles; }

private:
    void place();
    QList<EvChoice> m_choices;
    QVariant m_selected;
    QList<HoverButton*> m_tiles;
    int m_columns = 4;
};

// The margin on the sale price as a coloured pill.
class EvMarginPill : public QWidget {
    Q_OBJECT
public:
    explicit EvMarginPill(double percent, QWidget* parent = nullptr);
    void setPercent(double percent);
    QString text() const;
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_percent;
};

// One unit holds `count` of another: "علبة = 10 شريط".
struct EvUnitChip {
    QString unit;
    qint64 count;
    QString other;
};
// The chips of a pack, wrapping onto further lines.
QWidget* evUnitChips(const QList<EvUnitChip>& chips);
// The pack parts under a hairline, 12 px apart.
QWidget* evUnitBox(const QList<QWidget*>& children);

// One changed field: its label, the value before and after.
struct EvChange {
    QString label;
    QString before;
    QString after;
};
// The review list of changed fields; scrolls when it does not fit.
QWidget* evDiff(const QList<EvChange>& rows);

}  // namespace velora
