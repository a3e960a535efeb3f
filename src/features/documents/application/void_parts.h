#pragma once

// The marks and panels that every corrected or voided posted document shares
// (vouchers, purchase corrections, supplier returns). They stand on this
// floor, which other areas may include, so that each area's screens reuse
// them rather than copy them.

#include "data/documents/document_edits.h"
#include "domain/documents/document_void.h"
#include "kit/controls/button.h"
#include "kit/icon/pos_icon.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace velora {

class ProviderContainer;

// A number already formatted, as a run of rich text for the void texts: bold
// monospace between U+2066 and U+2069, so that it reads left to right inside
// Arabic.
QString voidFigure(const QString& formatted);
// A moment as the void marks and the edit history show it, in local time:
// day/month/year unpadded, then " · " and the hour and minute padded
// ("5/3/2026 · 09:05").
QString voidMoment(const QDateTime& at);
// Rich text of the void texts as a plain string (the isolates kept).
QString voidPlainText(const QString& rich);
// Plain text escaped for the rich text of the void texts.
QString voidEscaped(const QString& plain);

// One line of what a void will do: an icon and a rich text.
struct VoidEffect {
    PosIcon icon = PosIcon::receipt;
    QString text;  // rich text; numbers set with voidFigure

    friend bool operator==(const VoidEffect&, const VoidEffect&) = default;
};

// The panel that lists what a void will do, each line a 26 by 26 icon tile
// beside its wrapping text, the lines 8 apart.
class VoidEffects : public QWidget {
public:
    explicit VoidEffects(QList<VoidEffect> effects, QWidget* parent = nullptr);

    const QList<VoidEffect>& effects() const { return m_effects; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<VoidEffect> m_effects;
};

// The small tag "ملغى" after a voided document's number.
class VoidTag : public QWidget {
public:
    explicit VoidTag(QWidget* parent = nullptr);
    static QString text() { return QStringLiteral("ملغى"); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The banner of a voided document: its title, "ألغاه " + who + " · " + when,
// and "السبب: " + the reason.
class VoidBanner : public QWidget {
public:
    VoidBanner(const QString& title, const DocumentVoid& info, QWidget* parent = nullptr);

    // "ألغاه سارة · 10/3/2026 · 09:05".
    static QString byLine(const DocumentVoid& info);
    static QString reasonLine(const DocumentVoid& info);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The button that starts voiding a document: 42 high, a close icon and the
// label in the danger colour on white inside a light danger outline; under
// the pointer the tint fills it and the outline takes the full colour (over
// the hover tween). Without an action it is inert and keeps that look. With
// `fullWidth` its content spreads over the width it is given.
class VoidButton : public Button {
    Q_OBJECT
public:
    VoidButton(const QString& label, std::function<void()> action, bool fullWidth = false,
               QWidget* parent = nullptr);
};

// One row of a document's history as the panel shows it. Not the row as the
// data layer writes it (DocumentEditRow): two classes of one name in one
// program are one class to the linker, which then keeps a single copy of
// their inline members (an unoptimised build calls this one's destructor
// on the other's rows).
struct DocumentHistoryRow {
    QString editor;
    QString label;                    // the field's label
    std::optional<QString> lineName;  // per-batch rows of a purchase correction
    QString before;                   // through document_edit_log::value
    QString after;
    QString moment;  // voidMoment of the row's time

    friend bool operator==(const DocumentHistoryRow&, const DocumentHistoryRow&) = default;
};

// What the history panel shows; none while there is nothing to show.
struct DocumentEditLogView {
    QString header;  // "سجل التعديلات · " + the count
    QList<DocumentHistoryRow> rows;
    // The link "عرض الكل" / "أقل"; none for three rows or fewer.
    std::optional<QString> toggle;

    friend bool operator==(const DocumentEditLogView&, const DocumentEditLogView&) = default;
};

namespace document_edit_log {
// The label of a stored field key ("note" → "الملاحظة"); an unknown key
// shows itself.
QString fieldLabel(const QString& field);
// A stored value as the history shows it: "—" for none or empty; an
// "expiry_date" longer than six characters as month/year; a "batch_number"
// through displayBatchNumber; any other as stored.
QString value(const QString& field, const std::optional<QString>& stored);
DocumentHistoryRow rowOf(const DocumentEdit& edit);
// The history newest first as it arrives: the three newest, or all of them
// with `showAll`.
std::optional<DocumentEditLogView> of(const QList<DocumentEdit>& edits, bool showAll);
}  // namespace document_edit_log

// The recorded edits of one document, following the edit log as it changes;
// it takes no space while the history loads, fails or is empty.
class DocumentEditLog : public QWidget {
public:
    DocumentEditLog(ProviderContainer& container, const QString& docId, QWidget* parent = nullptr);

    const std::optional<DocumentEditLogView>& view() const { return m_view; }
    bool showsAll() const { return m_showAll; }
    void toggleShowAll();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw();

    QVBoxLayout* m_rows;
    QList<DocumentEdit> m_edits;
    bool m_showAll = false;
    std::optional<DocumentEditLogView> m_view;
    bool m_drawn = false;
};

}  // namespace velora
