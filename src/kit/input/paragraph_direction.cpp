/*
 * Writes the alignment and an automatic text direction into the document's default option, then
 * leaves an event filter on the edit that writes them again after a layout direction change. The
 * filter is the edit's child and is deleted with it.
 */
#include "kit/input/paragraph_direction.h"

#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QTextOption>

namespace velora {

namespace {

void applyParagraphOption(QPlainTextEdit* edit, Qt::LayoutDirection interface) {
    QTextDocument* doc = edit->document();
    QTextOption option = doc->defaultTextOption();
    // AlignAbsolute keeps Qt from swapping left and right in a right-to-left layout, so AlignRight
    // means the right edge.
    const Qt::Alignment start =
        Qt::AlignAbsolute | (interface == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    if (option.alignment() == start && option.textDirection() == Qt::LayoutDirectionAuto) {
        return;
    }
    option.setAlignment(start);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    doc->setDefaultTextOption(option);
}

// The editor writes the widget's direction into the document's option when
// the direction changes; the option is set again after it.
class ParagraphOptionKeeper : public QObject {
public:
    ParagraphOptionKeeper(QPlainTextEdit* edit, Qt::LayoutDirection interface)
        : QObject(edit), m_edit(edit), m_interface(interface) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_edit && event->type() == QEvent::LayoutDirectionChange) {
            // The filter sees the event before the edit handles it, so a direct call would be
            // overwritten; the queued call runs after the edit has written its own direction.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_edit) {
                        applyParagraphOption(m_edit, m_interface);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QPlainTextEdit> m_edit;
    Qt::LayoutDirection m_interface;
};

}  // namespace

void followParagraphDirection(QPlainTextEdit* edit, Qt::LayoutDirection interface) {
    applyParagraphOption(edit, interface);
    edit->installEventFilter(new ParagraphOptionKeeper(edit, interface));
}

}  // namespace velora
