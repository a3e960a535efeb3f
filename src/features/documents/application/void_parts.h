#pragma once

// The marks and panels that every voidable posted document shares (vouchers
// now; purchase edits and supplier returns later). They stand on this floor,
// which other areas may include, so that each area's screens reuse them
// rather than copy them.

#include "data/documents/document_edits.h"
#include "domain/documents/document_void.h"
#include "kit/icon/pos_icon.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace velora {

class ProviderContainer;

// A number already formatted, as a run of rich text for the void texts: bold
// monospace between U+2066 and U+2069, so that it reads left to right inside
// Arabic.
QString voidFigure(const QString& formatted);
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

// The panel that lists what a void will do, each line a small icon tile
// beside its text, one under the other.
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

    // "ألغاه سارة · 2026-03-10 09:05".
    static QString byLine(const DocumentVoid& info);
    static QString reasonLine(const DocumentVoid& info);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The button that starts voiding a document.
QWidget* makeVoidButton(const QString& label, std::function<void()> action,
                        QWidget* parent = nullptr);

// How an edit row reads: the field's name, the value before and after.
struct DocumentEditLine {
    QString field;
    QString before;  // "—" when none
    QString after;   // "—" when none
    QString meta;    // who and when

    friend bool operator==(const DocumentEditLine&, const DocumentEditLine&) = default;
};

namespace document_edit_log {
// The name shown for a stored field name ("note" → "ملاحظة").
QString fieldLabel(const QString& field);
QList<DocumentEditLine> linesOf(const QList<DocumentEdit>& edits);
}  // namespace document_edit_log

// The recorded edits of one document (field, before, after), following the
// edit log as it changes; nothing at all while the document has none.
class DocumentEditLog : public QWidget {
public:
    DocumentEditLog(ProviderContainer& container, const QString& docId, QWidget* parent = nullptr);

    const QList<DocumentEditLine>& lines() const { return m_lines; }

private:
    void show(const QList<DocumentEditLine>& lines);

    QVBoxLayout* m_rows;
    QList<DocumentEditLine> m_lines;
};

}  // namespace velora
