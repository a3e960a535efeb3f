/*
 * Keeps the boxes of one purchase line and the form in step. An edit goes from a box through
 * write(), which builds a new line from m_line, stores it and hands it to the form under m_index;
 * a month from the picker takes the same route without passing through write(). Extras, level and
 * removal go straight to the form and leave m_line as it was until setLine() brings the new line
 * in. Callers must therefore call setLine() whenever the line or its position changes, or later
 * edits start from old values or reach the wrong index.
 */
#include "features/purchasing/presentation/purchase_line_box_set.h"

#include "core/providers/provider_container.h"
#include "domain/purchasing/purchase_field_text.h"
#include "features/purchasing/application/purchase_form.h"
#include "features/purchasing/application/purchase_form_provider.h"
#include "features/purchasing/presentation/line_extras_modal.h"
#include "features/purchasing/presentation/purchase_line_box.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/picker/date_picker.h"
#include "kit/text/text_block.h"

#include <QKeyEvent>

namespace velora {

void showLineNote(TextBlock* note, const std::optional<QString>& text) {
    note->setVisible(text.has_value());
    if (text)
        note->setText(*text);
}

// Boxes are created without a parent, so whoever builds the row or card has to place each one in a
// layout. The set itself belongs to `owner`.
PurchaseLineBoxSet::PurchaseLineBoxSet(ProviderContainer& container, QWidget* owner, int index,
                                       const PurchaseDraftLine& line, std::function<void()> onEnter)
    : QObject(owner),
      m_container(container),
      m_owner(owner),
      m_index(index),
      m_line(line),
      m_onEnter(std::move(onEnter)) {
    // Matched to kReadingOrder by position through n, so a change in that order needs the same
    // change here.
    static const char* const names[] = {"lineQty",    "lineLoose", "lineCost",
                                        "lineExpiry", "lineBatch", "linePrice"};
    int n = 0;
    for (const LineBox which : purchase_line_boxes::kReadingOrder) {
        std::function<void(QRect)> pick;
        if (which == LineBox::expiry)
            pick = [this](QRect anchor) { pickExpiry(anchor); };
        auto* box = new PurchaseLineBox(which, std::move(pick));
        box->setObjectName(QString::fromLatin1(names[n++]));
        box->edit()->setObjectName(box->objectName() + QStringLiteral("Edit"));
        box->edit()->setTakesEnter(true);
        box->edit()->installEventFilter(this);
        // The first text goes in quietly and before the connection to write(), so filling a box
        // never counts as an edit.
        box->setTextQuietly(purchase_line_boxes::firstText(which, line));
        connect(box, &PurchaseLineBox::edited, this,
                [this, which](const QString& text) { write(which, text); });
        m_boxes.emplace(which, box);
    }
    m_boxes.at(LineBox::loose)->setHint(QStringLiteral("+0"));
    m_boxes.at(LineBox::expiry)->setHint(QStringLiteral("MM/YYYY"));
}

void PurchaseLineBoxSet::setLine(int index, const PurchaseDraftLine& line) {
    m_index = index;
    m_line = line;
    // The map runs in the order of the LineBox values, not in reading order, which is fine here
    // because each box is judged alone.
    for (const auto& [which, box] : m_boxes) {
        if (!purchase_line_boxes::inStep(which, line, box->text()))
            box->setTextQuietly(purchase_line_boxes::firstText(which, line));
    }
}

void PurchaseLineBoxSet::write(LineBox which, const QString& text) {
    const auto next = purchase_line_boxes::edited(which, m_line, text);
    // Text that yields no line, or the same line, stops here, so the form is not updated for
    // nothing.
    if (!next || *next == m_line)
        return;
    // Stored before the form is told, so the next keystroke, or a setLine() set off by this
    // update, already meets the new line.
    m_line = *next;
    m_container.read(purchaseFormProvider).updateLine(m_index, *next);
}

void PurchaseLineBoxSet::focusQuantity() {
    FormattedLineEdit* qty = m_boxes.at(LineBox::qty)->edit();
    qty->setFocus(Qt::OtherFocusReason);
    qty->selectAll();
}

bool PurchaseLineBoxSet::holdsFocus() const {
    for (const auto& [which, box] : m_boxes)
        if (box->edit()->hasFocus())
            return true;
    return false;
}

void PurchaseLineBoxSet::editExtras() {
    if (!m_owner)
        return;
    QPointer<PurchaseLineBoxSet> self(this);
    ProviderContainer* container = &m_container;
    showLineExtras(m_owner, m_container, m_line,
                   [self, container](std::optional<PurchaseDraftLine> result) {
                       // Closing the modal without a result, an unchanged line, or a set destroyed
                       // in the meantime all end here. m_index is read now and not when the modal
                       // opened, so a line that has moved since is still written at its current
                       // place.
                       if (!self || !result || *result == self->m_line)
                           return;
                       container->read(purchaseFormProvider).updateLine(self->m_index, *result);
                   });
}

void PurchaseLineBoxSet::remove() {
    m_container.read(purchaseFormProvider).removeLine(m_index);
}

void PurchaseLineBoxSet::setLevel(PackLevel level) {
    if (level != m_line.level)
        m_container.read(purchaseFormProvider).setLineLevel(m_index, level);
}

void PurchaseLineBoxSet::pickExpiry(const QRect& anchor) {
    if (!m_owner)
        return;
    QPointer<PurchaseLineBoxSet> self(this);
    // A date not yet entered is passed as no month, so whatever m_line.expiryDate holds then is
    // not offered as a choice.
    const std::optional<QDate> initial =
        m_line.expiryEntered ? std::optional<QDate>(m_line.expiryDate) : std::nullopt;
    showPosMonthPicker(m_owner, anchor, initial, [self](std::optional<QDate> month) {
        if (!self || !month)
            return;
        // The month is stored as its first day: picking March 2027 gives 1 March 2027. The box is
        // filled quietly, because the line is built right here and a pass through write() would
        // parse the same text again.
        const QDate first(month->year(), month->month(), 1);
        self->m_boxes.at(LineBox::expiry)->setTextQuietly(purchase_field_text::expiryText(first));
        PurchaseLineChanges c;
        c.expiryDate = first;
        c.expiryEntered = true;
        self->m_line = self->m_line.copyWith(c);
        self->m_container.read(purchaseFormProvider).updateLine(self->m_index, self->m_line);
    });
}

// The nearest shown box before (step -1) or after (step 1) `from`, or null past either end. With
// loose pieces hidden, a step forward from quantity (0) skips 1 and lands on unit cost (2); a step
// back gives -1 and ends the loop. `from` must be in kReadingOrder, since the search for it has no
// other stop.
PurchaseLineBox* PurchaseLineBoxSet::neighbour(LineBox from, int step) const {
    constexpr int count = int(std::size(purchase_line_boxes::kReadingOrder));
    int at = 0;
    while (purchase_line_boxes::kReadingOrder[at] != from)
        ++at;
    for (int i = at + step; i >= 0 && i < count; i += step) {
        PurchaseLineBox* box = m_boxes.at(purchase_line_boxes::kReadingOrder[i]);
        // Asked relative to the owner, so a box counts as shown even while the whole row or card
        // is not on screen.
        if (box->isVisibleTo(m_owner))
            return box;
    }
    return nullptr;
}

bool PurchaseLineBoxSet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    for (const auto& [which, box] : m_boxes) {
        if (box->edit() != watched)
            continue;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier)
                return false;  // the screen's posting key
            if (m_onEnter)
                m_onEnter();
            return true;
        }
        const bool back = key->key() == Qt::Key_Backtab ||
                          (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (key->key() == Qt::Key_Tab || back) {
            // Without a neighbour the key falls through to the edit, and the focus can leave the
            // line in the usual way.
            if (PurchaseLineBox* next = neighbour(which, back ? -1 : 1)) {
                next->edit()->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                next->edit()->selectAll();
                return true;
            }
        }
        return false;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace velora
