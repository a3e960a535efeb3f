/*
 * Draws and drives the pieces of the stock count screen: the count box, the batch row and its
 * scrolling list, the footer in its moving dock, the round bubble, the message strip and the rows
 * of earlier counts. A count goes from the edit to its row, which checks it, marks the edit
 * pending and calls out; the stored result comes back through the list's show(), which hands each
 * placed row its new view and so ends the wait. The list makes widgets just for the rows near the
 * viewport and those being edited, and reuses the rest. Row and footer are built on their first
 * show() and again when their form changes.
 */
#include "features/inventory/presentation/stocktake_parts.h"

#include "domain/common/bidi_text.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/product_name.h"
#include "kit/icon/ic.h"
#include "kit/input/bare_field.h"
#include "kit/input/commit_line_edit.h"
#include "kit/layout/display_scaler.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/page/framed_box.h"
#include "kit/page/page_button.h"
#include "kit/page/page_icon_button.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace velora {

namespace {

// The block comes back without a parent; the layout it is added to gives it one. A null name
// leaves the object name unset.
TextBlock* stocktakeText(const QString& text, const TextStyle& style, const char* name = nullptr) {
    auto* block = new TextBlock(text, style);
    if (name)
        block->setObjectName(QString::fromLatin1(name));
    return block;
}

// Empties a layout and the layouts inside it; their widgets go as
// clearLayout's do.
void stocktakeClear(QLayout* layout) {
    // takeAt(0) hands over the first item and moves the others up, so the loop ends when it
    // returns null and no index can go stale.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, since the clearing may run inside a signal of one
            // of these very widgets. Until then the old widget must neither show nor be found by
            // name in place of its successor, hence the hiding and the emptied name.
            widget->hide();
            widget->setObjectName({});
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            stocktakeClear(inner);
        }
        // For a nested layout the item is the layout itself, so this frees it after the recursion
        // has emptied it. For a widget or a spacer it frees just the item.
        delete item;
    }
}

// A thin bar filled to a share, from the start edge.
class StocktakeProgressBar : public QWidget {
public:
    StocktakeProgressBar() { setFixedHeight(dpi(6)); }
    void setShare(double share) {
        // Shares outside the range are cut to it, so 1.2 fills the bar and a negative share leaves
        // it empty.
        m_share = std::clamp(share, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF all = QRectF(rect());
        paintRoundedBox(p, all, all.height() / 2, Roles::surface.strong, Roles::none());
        // A zero share draws no fill at all. Otherwise the fill is the share of the whole width:
        // 0.25 of a bar 200 wide gives 50, laid at the right edge when the widget runs right to
        // left.
        if (m_share > 0) {
            const PaintDirection dir(this);
            paintRoundedBox(p, dir.atStart(all, all.width() * m_share), all.height() / 2,
                            Roles::accent.base, Roles::none());
        }
    }

private:
    double m_share = 0;
};

}  // namespace

// Wraps each signed number in a left-to-right isolate, so that in right-to-left text the sign
// stays before its digits. In "x +1,250 y" the part "+1,250" is wrapped and the rest is copied as
// it stands. Plain hyphen and the true minus sign (U+2212) both count as signs; a number without a
// sign is not touched.
QString stocktakeBidi(const QString& text) {
    static const QRegularExpression signedNumber(QStringLiteral("[+") + QChar(0x2212) +
                                                 QStringLiteral("-][0-9][0-9,]*"));
    QString out;
    qsizetype at = 0;
    // at marks the end of the last match: each round copies the plain text before the match, then
    // the wrapped match. The tail after the last match is added below, which is the whole text
    // when nothing matched.
    for (auto it = signedNumber.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        out += isolate(m.captured(), {.leftToRight = true});
        at = m.capturedEnd();
    }
    out += text.mid(at);
    return out;
}

QColor stocktakeInk(Tone tone) {
    // Text in a tone: the warning orange reads in its deeper shade, the
    // muted grey in the ink's soft one; the others in their role's base.
    switch (tone) {
        case Tone::plain:
            return Roles::ink.strong;
        case Tone::warn:
            return Roles::warn.strong;
        case Tone::muted:
            return Roles::ink.soft;
        // Named one by one without a default, so that a compiler can warn here when Tone gains a
        // value.
        case Tone::accent:
        case Tone::ok:
        case Tone::danger:
            break;
    }
    return roleOf(tone).base;
}

// ---------------------------------------------------------------- count box

StocktakeCountBox::StocktakeCountBox(qreal width, QWidget* parent)
    : QWidget(parent), m_width(width), m_tween(this) {
    setObjectName(QStringLiteral("stocktakeCountBox"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(dpi(6));
    // Figures read left to right, whatever the page's direction.
    setLayoutDirection(Qt::LeftToRight);
    // The field is a bare holder for the edit. Its frame and fill are painted by this box in
    // paintEvent(), from the field's geometry, which is why the edit itself has no frame.
    m_field = new QWidget;
    m_field->setFixedSize(dpSize(m_width, 36));
    auto* inner = new QHBoxLayout(m_field);
    inner->setContentsMargins(dpi(8), 0, dpi(8), 0);
    m_edit = new CommitLineEdit;
    m_edit->setObjectName(QStringLiteral("stocktakeCount"));
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignCenter);
    m_edit->setLayoutDirection(Qt::LeftToRight);
    m_edit->setPlaceholderText(QStringLiteral("—"));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    m_edit->setFont(AppText::mono(14).withWeight(700).font());
    m_edit->setStyleSheet(bareFieldSheet());
    m_edit->setFixedHeight(dpi(30));
    // Focus changes reach eventFilter() through this; without it the border would not follow the
    // focus.
    m_edit->installEventFilter(this);
    inner->addWidget(m_edit, 0, Qt::AlignVCenter);
    row->addWidget(m_field);
    m_unit = stocktakeText({}, AppText::sans(11).withWeight(600).withColor(Roles::ink.soft));
    m_unit->setLayoutDirection(Qt::RightToLeft);
    m_unit->setSingleLine(true);
    m_unit->hide();
    row->addWidget(m_unit);
    row->addStretch(1);
    m_tween.setDuration(120);
    // m_accent runs from 0 (plain border) to 1 (accent border). The tween writes it on each tick
    // and paintEvent() reads it.
    connect(&m_tween, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_accent = v.toReal();
        update();
    });
    connect(m_edit, &CommitLineEdit::invalidChanged, this, [this] { update(); });
}

// With animated off the box jumps to its final look, as a row that has just been given another
// batch needs. With it on, an unchanged state returns early and a changed one leaves the border to
// follow().
void StocktakeCountBox::setCounted(bool counted, bool animated) {
    if (!animated) {
        m_counted = counted;
        // A tween still running would overwrite the accent set on the next line.
        m_tween.stop();
        m_accent = counted || m_edit->hasFocus() ? 1.0 : 0.0;
        update();
        return;
    }
    if (counted == m_counted)
        return;
    m_counted = counted;
    follow();
}

void StocktakeCountBox::setUnit(const QString& unit) {
    m_unit->setText(unit);
    // An empty unit hides the label, and fit() then gives its room and the spacing back to the
    // field.
    m_unit->setVisible(!unit.isEmpty());
    fit();
}

void StocktakeCountBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit();
}

void StocktakeCountBox::fit() {
    // The unit keeps its whole word: where the cell is narrow (a large
    // display scale) the field gives up width first, down to room for a few
    // figures.
    const int unit = m_unit->isHidden() ? 0 : m_unit->sizeHint().width() + layout()->spacing();
    // At scale 1, a box 130 wide with a unit of 34 and a spacing of 6 leaves 90 for the field;
    // with no unit a field of 104 gets its full 104. m_width must be at least 64, since std::clamp
    // needs its low bound not to exceed the high one.
    const int field = std::clamp(width() - unit, dpi(64), dpi(m_width));
    // Setting a width makes the layout run again, so it is done just when the width differs; this
    // method is itself called from resizeEvent().
    if (m_field->width() != field)
        m_field->setFixedWidth(field);
}

bool StocktakeCountBox::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the edit has handled it. The zero timer lets the focus
    // change finish, and follow() then reads the focus as it has settled.
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, [this] { follow(); });
    return QWidget::eventFilter(watched, event);
}

// Sends the border towards accent when the batch is counted or the edit has the focus, and back to
// plain otherwise, starting from the present value so that a turn midway shows no jump.
void StocktakeCountBox::follow() {
    const qreal target = m_counted || m_edit->hasFocus() ? 1.0 : 0.0;
    // Being at the target is not enough to stop here: a tween from 0 to 1 that has only just
    // started still has m_accent at 0, and if the focus has gone again it must be turned round.
    if (target == m_accent && m_tween.state() != QAbstractAnimation::Running)
        return;
    m_tween.stop();
    m_tween.setStartValue(m_accent);
    m_tween.setEndValue(target);
    m_tween.start();
}

void StocktakeCountBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half pixel inset puts the middle of a one pixel pen on the pixels' centres, so the line
    // stays sharp and inside the field.
    const QRectF box = QRectF(m_field->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    const auto mix = [](const QColor& a, const QColor& b, qreal t) {
        return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                a.greenF() + (b.greenF() - a.greenF()) * t,
                                a.blueF() + (b.blueF() - a.blueF()) * t);
    };
    QColor border = mix(Roles::surface.strong, Roles::accent.base, m_accent);
    // The fill depends on the count alone and the border on the accent, so a focused box not yet
    // counted has an accent border on a plain fill. An invalid entry overrides both.
    QColor fill = m_counted ? Roles::accent.soft : Roles::surface.base;
    if (m_edit->isInvalid()) {
        border = Roles::danger.base;
        fill = Roles::danger.soft;
    }
    p.setPen(QPen(border, dp(m_accent > 0.5 || m_edit->isInvalid() ? 1.5 : 1)));
    p.setBrush(fill);
    p.drawRoundedRect(box, dp(10), dp(10));
}

// ---------------------------------------------------------------- line row

StocktakeLineRow::StocktakeLineRow(std::function<void(const QString&, std::int64_t)> onCount,
                                   std::function<void(const QString&)> onClear, QWidget* parent)
    : QWidget(parent), m_onCount(std::move(onCount)), m_onClear(std::move(onClear)) {
    // Nothing is built yet, because the form is known only at the first show(). Until then m_box
    // is null, which is why recycle() and isBusy() test for it.
    setObjectName(QStringLiteral("stocktakeLineRow"));
}

// Makes all the row's widgets afresh for one form. m_row must hold the view to show before the
// call, since the glyph, the name and the batch line are made from it.
void StocktakeLineRow::build(bool narrow) {
    // The box keeps what is being typed across a change of form.
    const QString typed = m_box ? m_box->edit()->text() : QString();
    const bool focused = m_box && m_box->edit()->hasFocus();
    const bool pending = m_box && m_box->edit()->isPending();
    if (m_layout) {
        // The old layout has to be gone before setLayout() below, because Qt does not accept a
        // second layout on a widget that has one.
        stocktakeClear(m_layout);
        delete m_layout;
    }
    m_narrow = narrow;

    m_glyph = new FormGlyph(m_row.form, 20, Roles::accent.base);
    auto* tile = new FramedBox(Roles::accent.soft, Roles::none(), 10);
    tile->setFixedSize(dpSize(34, 34));
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(m_glyph, 0, Qt::AlignCenter);

    auto* nameColumn = new QWidget;
    auto* names = new QVBoxLayout(nameColumn);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(dpi(2));
    m_name = new ProductName(m_row.productName,
                             AppText::sans(13.5).withWeight(700).withColor(Roles::ink.base), 1);
    m_name->setObjectName(QStringLiteral("stocktakeRowName"));
    names->addWidget(m_name);
    m_batch = stocktakeText(m_row.batchLine,
                            AppText::sans(11.5).withWeight(500).withColor(Roles::ink.soft),
                            "stocktakeRowBatch");
    m_batch->setSingleLine(true);
    names->addWidget(m_batch);

    m_box = new StocktakeCountBox(narrow ? 96 : 104);
    // The edit now has two filters: the count box watches its focus, and this row its Tab keys.
    m_box->edit()->installEventFilter(this);
    m_box->edit()->setText(typed);
    m_box->edit()->setPending(pending);
    m_box->edit()->setOnCommit([this](const QString& text) { commit(text); });
    m_expected = stocktakeText({}, AppText::mono(12.5).withWeight(700).withColor(Roles::ink.strong),
                               "stocktakeRowExpected");
    m_difference = stocktakeText({}, AppText::mono(13).withWeight(800), "stocktakeRowDifference");
    m_value = stocktakeText({}, AppText::mono(11.5).withWeight(700), "stocktakeRowValue");
    for (TextBlock* t : {m_expected, m_difference, m_value})
        t->setSingleLine(true);

    // The clear button sits in a cell of its own, so in the wide form the column keeps its width
    // when showTexts() hides the button.
    m_clearCell = new QWidget;
    auto* clearLayout = new QHBoxLayout(m_clearCell);
    clearLayout->setContentsMargins(0, 0, 0, 0);
    m_clear = new PageIconButton(
        PosIcon::close,
        [this] {
            // The batch is read at the tap and not when the button is made, so a row reused for
            // another batch clears the one it shows now.
            if (m_onClear)
                m_onClear(m_row.batchId);
        },
        QStringLiteral("إلغاء العدّ"));
    m_clear->setObjectName(QStringLiteral("stocktakeRowClear"));
    clearLayout->addWidget(m_clear, 0, Qt::AlignCenter);

    if (!narrow) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(dpi(16), dpi(8), dpi(16), dpi(8));
        row->setSpacing(dpi(10));
        auto* tileCell = new QWidget;
        auto* tileCellLayout = new QHBoxLayout(tileCell);
        tileCellLayout->setContentsMargins(0, 0, 0, 0);
        tileCellLayout->addWidget(tile, 0, Qt::AlignLeading | Qt::AlignVCenter);
        // The flex numbers add up to 34. With 680 left after margins and spacing, one share is 20,
        // so the name gets 220 and the count box 100.
        const QList<std::pair<QWidget*, int>> cells{
            {tileCell, 2},     {nameColumn, 11}, {m_expected, 4}, {m_box, 5},
            {m_difference, 4}, {m_value, 5},     {m_clearCell, 3}};
        for (const auto& [cell, flex] : cells) {
            // Ignored makes a cell's width depend on its flex and not on its text; the columns
            // therefore line up from row to row though each row has a layout of its own.
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            row->addWidget(cell, flex, Qt::AlignVCenter);
        }
        m_layout = row;
    } else {
        auto* column = new QVBoxLayout;
        column->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
        column->setSpacing(dpi(8));
        auto* top = new QHBoxLayout;
        top->setSpacing(dpi(10));
        top->addWidget(tile, 0, Qt::AlignVCenter);
        // A long name gives way here and does not push the count box or the clear button out of
        // the row.
        nameColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        top->addWidget(nameColumn, 1);
        top->addWidget(m_box, 0, Qt::AlignVCenter);
        top->addWidget(m_clearCell, 0, Qt::AlignVCenter);
        column->addLayout(top);
        auto* figures = new QHBoxLayout;
        figures->setSpacing(dpi(8));
        const QList<std::tuple<QString, TextBlock*, int>> labelled{
            {QStringLiteral("المتوقع"), m_expected, 5},
            {QStringLiteral("الفرق"), m_difference, 5},
            {QStringLiteral("الأثر"), m_value, 6}};
        for (const auto& [label, value, flex] : labelled) {
            auto* cell = new QWidget;
            auto* cellColumn = new QVBoxLayout(cell);
            cellColumn->setContentsMargins(0, 0, 0, 0);
            cellColumn->setSpacing(dpi(2));
            cellColumn->addWidget(stocktakeText(
                label, AppText::sans(10.5).withWeight(600).withColor(Roles::ink.soft)));
            cellColumn->addWidget(value);
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            figures->addWidget(cell, flex);
        }
        column->addLayout(figures);
        m_layout = column;
    }
    // This also makes the row the parent of the widgets built above. The focus can return to the
    // new edit only after that.
    setLayout(m_layout);
    if (focused)
        takeFocus();
}

// Takes a batch's view: builds the row if it is new or its form changed, sets the texts if the
// view changed, then brings the edit in line with the stored count. The same view may be handed
// over repeatedly at little cost.
void StocktakeLineRow::show(const StocktakeRowView& row, bool narrow) {
    // Read before m_row is overwritten. A row that has just been recycled takes the new view's own
    // count, so the old batch's count is never compared with that of the new one.
    const std::optional<std::int64_t> storedBefore =
        m_known ? m_row.line.countedPieces : row.line.countedPieces;
    const bool rebuild = !m_narrow || *m_narrow != narrow;
    // A refresh hands every row its view again; only a row whose view
    // changed sets its texts, so that one commit lays out one row.
    const bool unchanged = m_known && !rebuild && m_row == row;
    const bool fresh = !m_known;
    // Must come before build(), which reads m_row.
    m_row = row;
    if (rebuild)
        build(narrow);
    m_known = true;
    if (!unchanged) {
        showTexts(row, fresh);
        update();
    }

    // Keep the box in step: a commit that landed ends; text being edited or
    // a commit on its way is left alone.
    CommitLineEdit* edit = m_box->edit();
    // A changed stored count is the sign that the commit landed. With 5 stored and 8 sent, a
    // refresh that still says 5 leaves the edit pending; one that says 8 settles it and forgets
    // the sent value.
    if (edit->isPending() && row.line.countedPieces != storedBefore) {
        edit->settle();
        m_lastSent.reset();
    }
    if (!edit->isPending()) {
        if (edit->show(row.boxText))
            m_lastSent.reset();
    }
}

// Makes the row ready for another batch: the next show() counts as its first, so it sets all texts
// without animation. The box's old text can stay, as that show() finds the edit no longer pending
// and hands it the new text.
void StocktakeLineRow::recycle() {
    m_known = false;
    m_lastSent.reset();
    if (m_box) {
        m_box->edit()->settle();
        m_box->edit()->setInvalid(false);
    }
}

// A busy row keeps its widget even when scrolled out of view. Besides focus, a pending commit or
// an invalid entry, text that differs from the view's counts too, since it would be lost if the
// row were reused.
bool StocktakeLineRow::isBusy() const {
    if (!m_box)
        return false;
    const CommitLineEdit* edit = m_box->edit();
    return edit->hasFocus() || edit->isPending() || edit->isInvalid() ||
           (m_known && edit->text() != m_row.boxText);
}

bool StocktakeLineRow::eventFilter(QObject* watched, QEvent* event) {
    if (m_box && watched == m_box->edit() && event->type() == QEvent::KeyPress && m_onStep) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag says where a key sits and not that a modifier is held, so it is dropped
        // before the comparison.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // m_onStep returns true when the list moved the focus, which uses up the key. False lets
        // the key through, and Qt's usual focus order takes over at the ends of the list.
        if (key->key() == Qt::Key_Tab && mods == Qt::NoModifier)
            return m_onStep(1);
        // Shift+Tab arrives as Backtab, normally with Shift still set, so both forms are accepted.
        if (key->key() == Qt::Key_Backtab && (mods == Qt::NoModifier || mods == Qt::ShiftModifier))
            return m_onStep(-1);
    }
    return QWidget::eventFilter(watched, event);
}

void StocktakeLineRow::showTexts(const StocktakeRowView& row, bool fresh) {
    m_glyph->setForm(row.form);
    m_name->setText(row.productName);
    m_batch->setText(row.batchLine);
    // The expected amount is forced left to right only when the line has no pack.
    m_expected->setText(isolate(row.expected, {.leftToRight = !row.line.pack.has_value()}));
    m_difference->setText(stocktakeBidi(row.difference.text));
    m_difference->setStyle(m_difference->style().withColor(stocktakeInk(row.difference.tone)));
    m_value->setText(isolate(row.value.text, {.leftToRight = true}));
    m_value->setStyle(m_value->style().withColor(
        row.value.tone == Tone::muted ? Roles::ink.soft : Roles::ink.strong));
    // A row fresh to its batch takes its look at once; otherwise the border would glide from the
    // state of the batch shown before. A count made in place is animated.
    m_box->setCounted(row.counted, !fresh);
    m_box->setUnit(row.unitLabel);
    m_clear->setVisible(row.clearable);
}

void StocktakeLineRow::takeFocus() {
    if (!isVisible())
        return;
    m_box->edit()->setFocus(Qt::OtherFocusReason);
    // Qt selects a line edit's text by itself on Tab focus but not for this reason, so it is done
    // here and typing replaces the old figure.
    m_box->edit()->selectAll();
}

// Called by the edit with its text. commitOf() judges it against the line and the count last sent;
// only a count to send leaves the row, and an invalid one stays in the box, marked.
void StocktakeLineRow::commit(const QString& text) {
    const StocktakeCommit c = stocktake_view::commitOf(m_row.line, text, m_lastSent);
    CommitLineEdit* edit = m_box->edit();
    switch (c.kind) {
        case StocktakeCommit::Kind::nothing:
            return;
        case StocktakeCommit::Kind::invalid:
            edit->setInvalid(true);
            return;
        case StocktakeCommit::Kind::send:
            break;
    }
    edit->setInvalid(false);
    if (!m_row.countable || !m_onCount)
        return;
    // Both are set before the call: if the callback refreshes the list within it, show() must
    // already find the edit pending to settle it. Set afterwards, they would mark a finished
    // commit as still waiting.
    m_lastSent = c.pieces;
    edit->setPending(true);
    m_onCount(m_row.batchId, c.pieces);
}

void StocktakeLineRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_row.shaded)
        p.fillRect(rect(), Roles::surface.soft);
    // The rule lies on the row's upper edge and is left out for the first row. It is at least one
    // pixel thick, however small the display scale.
    if (!m_row.first)
        p.fillRect(QRectF(0, 0, width(), std::max(1.0, dp(1))), Roles::surface.strong);
}

// ---------------------------------------------------------------- row list

namespace {

// Rows made either side of those in view, so that a short scroll shows
// rows already laid out.
constexpr int kStocktakeRowMargin = 6;

}  // namespace

StocktakeRowList::StocktakeRowList(std::function<void(const QString&, std::int64_t)> onCount,
                                   std::function<void(const QString&)> onClear, QWidget* parent)
    : QWidget(parent), m_onCount(std::move(onCount)), m_onClear(std::move(onClear)) {
    setObjectName(QStringLiteral("stocktakeRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is set by place() as rows times row height; until rows arrive the list takes
    // none.
    setFixedHeight(0);
}

// Takes new rows, brings the index up to date, places the rows, and then decides which box gets
// the focus: an explicit request goes before a box that lost its focus in a reload.
void StocktakeRowList::show(const StocktakeRows& rows, bool narrow,
                            const std::optional<StocktakeFocusRequest>& focus) {
    // The same batches in the same order (a commit): the index stands.
    bool sameOrder = rows.size() == m_rows.size() && m_indexOf.size() == rows.size();
    for (qsizetype i = 0; sameOrder && i < rows.size(); ++i)
        sameOrder = rows.shares(m_rows, i) || rows[i].batchId == m_rows.at(i).batchId;
    m_rows = rows;
    m_narrow = narrow;
    if (!sameOrder) {
        m_indexOf.clear();
        m_indexOf.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i)
            m_indexOf.insert(rows[i].batchId, i);
    }
    // A request already there when the list first shows was answered before it.
    std::optional<QString> land;
    // The serial marks a request as dealt with, so a refresh carrying the same one does not pull
    // the focus back again.
    if (focus && focus->serial != m_focusSerial) {
        if (m_shown)
            land = focus->batchId;
        m_focusSerial = focus->serial;
    }
    m_shown = true;
    place();
    // While a reload leaves the list empty, m_refocus waits. The first rows to arrive use it up,
    // even if its batch is not among them.
    if (m_refocus && !m_rows.isEmpty()) {
        // Back after a reload, unless the person is typing in another field by now.
        const QString batchId = *std::exchange(m_refocus, std::nullopt);
        if (!land && indexOf(batchId) >= 0 &&
            !qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            land = batchId;
    }
    if (land) {
        QPointer<StocktakeRowList> self(this);
        // Runs once the current event is done. The batch and not its index is kept, because the
        // list may have changed by then; for a batch that has left it, reveal() returns null and
        // the focus stays where it is.
        QTimer::singleShot(0, this, [self, batchId = *land] {
            if (!self)
                return;
            if (StocktakeLineRow* row = self->reveal(self->indexOf(batchId)))
                row->takeFocus();
        });
    }
}

QList<StocktakeLineRow*> StocktakeRowList::placedRows() const {
    return m_order;
}

// Gives a hidden row with no batch: a spare one if there is one, otherwise a new child of the
// list. The caller shows it and places it.
StocktakeLineRow* StocktakeRowList::takeRow() {
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    auto* row = new StocktakeLineRow(m_onCount, m_onClear, this);
    row->setOnStep([this, row](int by) { return step(row, by); });
    row->hide();
    return row;
}

int StocktakeRowList::rowHeight() {
    if (m_rows.isEmpty())
        return 0;
    // Every row of a form is as tall as any other: one shown row says how tall.
    StocktakeLineRow* probe = nullptr;
    for (StocktakeLineRow* row : std::as_const(m_placed)) {
        // A row still in the other form would give the wrong height, so it cannot serve as the
        // probe.
        if (row->isNarrow() == m_narrow) {
            probe = row;
            break;
        }
    }
    if (!probe) {
        probe = takeRow();
        // Showing the first batch builds the row in the wanted form, so it can be measured. It is
        // then recycled and put with the spares, where the placing that follows can pick it up.
        probe->show(m_rows.front(), m_narrow);
        probe->recycle();
        m_spare.append(probe);
    }
    const int width = std::max(this->width(), 1);
    const int h =
        probe->hasHeightForWidth() ? probe->heightForWidth(width) : probe->sizeHint().height();
    // At least 1, because place() divides by this height. Only an empty list yields 0, and place()
    // makes no division then.
    return std::max(h, 1);
}

// Matches the row widgets to the part of the list in view. It may be called at any time and as
// often as wanted: it works from m_rows, the width and the viewport, and rows that are still right
// stay where they are.
void StocktakeRowList::place() {
    // Resizing, moving or hiding below can lead back here through the resize and filter events.
    // Such a call is only noted, and the loop makes another pass when the present one is complete,
    // so the row tables are never changed halfway.
    if (m_placing) {
        m_again = true;
        return;
    }
    m_placing = true;
    do {
        m_again = false;
        const int n = static_cast<int>(m_rows.size());
        const int h = rowHeight();
        m_height = h;
        if (height() != n * h || minimumHeight() != n * h)
            setFixedHeight(n * h);

        // The rows in view, and a few either side.
        int first = 0;
        int last = 0;
        if (n > 0) {
            QRect seen = rect();
            // The viewport in the list's own coordinates. With no scroll area around it the whole
            // list counts as seen and gets a widget for each row.
            if (m_viewport)
                seen = QRect(mapFrom(m_viewport, QPoint(0, 0)), m_viewport->size());
            // With 200 rows of height 50 and a view from 1000 to 1599, first is 20 - 6 = 14 and
            // last is 31 + 1 + 6 = 38, so rows 14 to 37 are made. The clamps hold when the view
            // begins above the list or ends below it, and keep last from falling under first.
            first = std::clamp(seen.top() / h - kStocktakeRowMargin, 0, n);
            last = std::clamp(seen.bottom() / h + 1 + kStocktakeRowMargin, first, n);
        }

        // Rows out of view go free, unless being edited or waiting for a
        // commit; a row whose batch left the list goes too.
        QHash<QString, StocktakeLineRow*> kept;
        QList<StocktakeLineRow*> free;
        QList<StocktakeLineRow*> gone;
        for (auto it = m_placed.cbegin(); it != m_placed.cend(); ++it) {
            const int i = m_indexOf.value(it.key(), -1);
            if (i < 0)
                gone.append(it.value());
            else if ((i >= first && i < last) || it.value()->isBusy())
                kept.insert(it.key(), it.value());
            else
                free.append(it.value());
        }
        // Recycled before they are handed out below, so that no pending mark or sent count passes
        // from one batch to the next.
        for (StocktakeLineRow* row : std::as_const(free))
            row->recycle();
        for (int i = first; i < last; ++i) {
            const QString& batchId = m_rows.at(i).batchId;
            if (kept.contains(batchId))
                continue;
            kept.insert(batchId, free.isEmpty() ? takeRow() : free.takeLast());
        }
        m_placed = kept;

        QList<std::pair<int, StocktakeLineRow*>> ordered;
        ordered.reserve(kept.size());
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            ordered.append({m_indexOf.value(it.key()), it.value()});
        // The hash has no order of its own. Sorting by index gives the order from top to bottom
        // that placedRows() reports.
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<StocktakeLineRow*> order;
        order.reserve(ordered.size());
        for (const auto& [i, row] : ordered) {
            row->show(m_rows.at(i), m_narrow);
            // A position comes straight from the index, as all rows share one height; no layout is
            // involved. It is set before the row becomes visible, so the row does not flash at its
            // old place.
            row->setGeometry(0, i * h, width(), h);
            if (row->isHidden())
                row->setVisible(true);
            order.append(row);
        }
        for (StocktakeLineRow* row : std::as_const(free)) {
            row->hide();
            m_spare.append(row);
        }
        // A box being edited in a row that left the list commits as it
        // loses the focus; the row may come back once the list has loaded
        // again, and then takes the focus back.
        for (StocktakeLineRow* row : std::as_const(gone)) {
            // Asked before hide(), which takes the focus away. Recycling comes after it, so the
            // commit set off by the lost focus still finds the row's batch and its last sent
            // count.
            const bool focused = row->box()->edit()->hasFocus();
            row->hide();
            if (focused)
                m_refocus = row->batchId();
            row->recycle();
            m_spare.append(row);
        }
        // The listener hears only of a changed set or order of rows; a refresh that places the
        // same widgets in the same order leaves it alone.
        if (order != m_order) {
            m_order = order;
            if (m_onPlaced)
                m_onPlaced();
        }
    } while (m_again);
    m_placing = false;
}

// Scrolls a row into view, makes sure it has a widget and returns it, or null for an index outside
// the list.
StocktakeLineRow* StocktakeRowList::reveal(int index) {
    if (index < 0 || index >= m_rows.size())
        return nullptr;
    // The page's height follows the list's before it can scroll that far.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* area = m_viewport ? qobject_cast<QScrollArea*>(m_viewport->parentWidget()) : nullptr;
    if (area && area->widget() && m_height > 0) {
        const QPoint at = mapTo(area->widget(), QPoint(0, index * m_height));
        // Aims at the row's middle with half its height and 8 more as the margin. For a row of 50
        // at 500 that is 525 with 33 either side, so 492 to 558 comes into view and the row is not
        // cut off.
        area->ensureVisible(at.x(), at.y() + m_height / 2, 0, m_height / 2 + dpi(8));
    }
    // Called outright, as no move event comes when nothing had to scroll or the list has no scroll
    // area.
    place();
    // The rows it brought into view are laid out before they are shown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return m_placed.value(m_rows.at(index).batchId);
}

// Moves the focus to the box of the next (1) or previous (-1) row. The neighbour may have no
// widget yet, which is why the row goes through reveal() and not through Qt's focus chain.
bool StocktakeRowList::step(StocktakeLineRow* from, int by) {
    const int at = indexOf(from->batchId());
    const int next = at + by;
    // Past either end the focus goes on to the page's next part.
    if (at < 0 || next < 0 || next >= m_rows.size())
        return false;
    StocktakeLineRow* row = reveal(next);
    if (!row)
        return false;
    // With a Tab or Backtab reason the line edit selects its text by itself.
    row->box()->edit()->setFocus(by > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Finds the scroll area's viewport above the list and filters the events of each widget on the
// way, the viewport included, since scrolling moves an ancestor and not the list. The old filters
// go first, so a list given a new parent no longer hears from its former one.
void StocktakeRowList::watchAncestors() {
    for (const QPointer<QWidget>& w : std::as_const(m_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    m_watched.clear();
    m_viewport = nullptr;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_watched.append(w);
        auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w) {
            m_viewport = w;
            break;
        }
    }
}

bool StocktakeRowList::event(QEvent* event) {
    // The chain of ancestors may only be complete when the list is shown, so it is walked again
    // then as well as on a change of parent.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        watchAncestors();
        place();
    } else if (event->type() == DisplayScaler::ScaleChange) {
        QPointer<StocktakeRowList> self(this);
        // Put off until the scale event has been delivered, so the rows are measured after it and
        // not in the middle of it.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->place();
        });
    }
    return QWidget::event(event);
}

void StocktakeRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new width can change the row height. The resize caused by place() itself also arrives here
    // and is caught by its guard.
    place();
}

bool StocktakeRowList::eventFilter(QObject* watched, QEvent* event) {
    // An ancestor moved (the page scrolled) or the view changed size.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- footer

StocktakeFooter::StocktakeFooter(std::function<void()> onKeep, std::function<void()> onPost,
                                 std::function<void()> onMinimise, QWidget* parent)
    : QWidget(parent), m_onKeep(std::move(onKeep)), m_onPost(std::move(onPost)) {
    setObjectName(QStringLiteral("stocktakeFooter"));
    // The minimise button belongs to the footer and not to its layout, so it outlives each
    // build().
    m_minimise = new HoverButton(std::move(onMinimise), this);
    m_minimise->setObjectName(QStringLiteral("stocktakeMinimise"));
    m_minimise->setToolTip(QStringLiteral("تصغير"));
    m_minimise->setFixedSize(dpSize(30, 30));
    m_minimise->setFocusRadius(15);
    m_minimise->setPainter([](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, r.adjusted(1, 1, -1, -1), r.height() / 2,
                        look.hover > 0.5 ? Roles::accent.soft : Roles::surface.base,
                        Roles::surface.strong);
        Ic::paint(p, r.adjusted(dp(7), dp(7), -dp(7), -dp(7)), PosIcon::chevD, Roles::ink.strong);
    });
}

// Makes the footer's content for one form. It reads m_view for the post button, so show() stores
// the view first.
void StocktakeFooter::build(bool narrow) {
    if (m_column) {
        stocktakeClear(m_column);
        delete m_column;
    }
    m_narrow = narrow;
    m_column = new QVBoxLayout;
    m_column->setContentsMargins(dpi(18), dpi(20), dpi(18), dpi(14));
    m_column->setSpacing(dpi(10));
    m_row = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::RightToLeft);
    m_row->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_row->setSpacing(dpi(12));
    auto* figures = new QVBoxLayout;
    figures->setSpacing(dpi(2));
    m_counted = stocktakeText({}, AppText::sans(12.5).withWeight(700).withColor(Roles::ink.soft),
                              "stocktakeFooterCounted");
    m_net = stocktakeText({}, AppText::mono(19).withWeight(800).withColor(Roles::ink.base),
                          "stocktakeFooterNet");
    m_net->setSingleLine(true);
    figures->addWidget(m_counted);
    figures->addWidget(m_net);
    m_row->addLayout(figures, 1);

    PageButtonOptions keep;
    keep.label = QStringLiteral("حفظ ومتابعة لاحقاً");
    keep.icon = PosIcon::download;
    keep.kind = Tone::plain;
    keep.expand = narrow;
    keep.onTap = m_onKeep;
    m_keep = new PageButton(keep);
    m_keep->setObjectName(QStringLiteral("stocktakeKeep"));
    m_row->addWidget(m_keep);
    PageButtonOptions post;
    post.label = QStringLiteral("ترحيل الجرد");
    post.icon = PosIcon::check;
    post.expand = narrow;
    // When posting is not enabled the button gets an empty function. That is fixed when the button
    // is made, which is why show() builds again when postEnabled changes.
    post.onTap = m_view.postEnabled ? m_onPost : std::function<void()>();
    m_post = new PageButton(post);
    m_post->setObjectName(QStringLiteral("stocktakePost"));
    m_post->setToolTip(QStringLiteral("ترحيل الجرد (Ctrl+Enter)"));
    m_row->addWidget(m_post);
    m_column->addLayout(m_row);
    auto* bar = new StocktakeProgressBar;
    bar->setObjectName(QStringLiteral("stocktakeProgress"));
    m_bar = bar;
    m_column->addWidget(bar);
    setLayout(m_column);
    // Widgets made later are stacked above earlier ones, so the button is brought back to the top
    // after each build.
    m_minimise->raise();
}

void StocktakeFooter::show(const StocktakeFooterView& footer, bool narrow) {
    // Compared before m_view is overwritten. The texts and the bar are set in place below, so a
    // mere change of figures does not rebuild the buttons.
    const bool postChanged = footer.postEnabled != m_view.postEnabled;
    m_view = footer;
    if (!m_narrow || *m_narrow != narrow || postChanged)
        build(narrow);
    m_counted->setText(footer.countedLine);
    m_net->setText(stocktakeBidi(footer.netLine));
    // m_bar is kept under its base type, as the bar's class is local to this file; build() is what
    // sets it, and to this class.
    static_cast<StocktakeProgressBar*>(m_bar)->setShare(footer.progress);
}

void StocktakeFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The card starts 15 below the top. The minimise button is 30 high and sits at 0, so its
    // middle lies on the card's upper edge.
    const QRectF card = QRectF(rect()).adjusted(dp(1), dp(15), -dp(1), -dp(1));
    paintRoundedBox(p, card, dp(16), Roles::surface.base, Roles::surface.strong);
}

void StocktakeFooter::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_minimise->move((width() - m_minimise->width()) / 2, 0);
}

// ---------------------------------------------------------------- dock

StocktakeDockMotion::StocktakeDockMotion(StocktakeFooter* footer, std::function<void()> onClosed,
                                         QWidget* parent)
    : QWidget(parent), m_footer(footer), m_onClosed(std::move(onClosed)), m_motion(this) {
    setObjectName(QStringLiteral("stocktakeDock"));
    footer->setParent(this);
    footer->installEventFilter(this);
    // m_t is the share of the dock that is open, from 0 to 1. Each tick places the footer and asks
    // the parent layout for the new height, so what lies around the dock moves along with it.
    connect(&m_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_t = v.toReal();
        place();
        updateGeometry();
    });
    // Stopping an animation by hand does not emit finished, so a close cut short by growIn() or
    // stand() does not report itself as closed.
    connect(&m_motion, &QVariantAnimation::finished, this, [this] {
        if (m_closing && m_onClosed) {
            // Called through a copy, so the function object lasts to the end of the call even if
            // that call destroys the dock.
            auto closed = m_onClosed;
            closed();
        }
    });
}

// Opens from nothing, wherever an earlier motion stood. Clearing m_closing keeps the end of this
// motion from being taken for a close.
void StocktakeDockMotion::growIn() {
    m_closing = false;
    m_motion.stop();
    m_motion.setDuration(320);
    m_motion.setEasingCurve(QEasingCurve::OutCubic);
    m_motion.setStartValue(0.0);
    m_motion.setEndValue(1.0);
    m_t = 0;
    m_motion.start();
}

// Opens the dock fully with no motion; the geometry is set here because no tick will do it.
void StocktakeDockMotion::stand() {
    m_closing = false;
    m_motion.stop();
    m_t = 1;
    place();
    updateGeometry();
}

void StocktakeDockMotion::close() {
    // A second call would start the closing motion over again, so it is ignored.
    if (m_closing)
        return;
    m_closing = true;
    m_motion.stop();
    m_motion.setDuration(240);
    m_motion.setEasingCurve(QEasingCurve::InCubic);
    // Starts from the present share: a dock closed when 0.4 open shrinks from there and does not
    // jump to full height first.
    m_motion.setStartValue(m_t);
    m_motion.setEndValue(0.0);
    m_motion.start();
}

bool StocktakeDockMotion::eventFilter(QObject* watched, QEvent* event) {
    // The footer laid itself out again: the dock takes its new height.
    if (watched == m_footer && event->type() == QEvent::LayoutRequest) {
        QPointer<StocktakeDockMotion> self(this);
        // The request arrives before the footer has handled it, so its height is read once the
        // event is done.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->refit();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void StocktakeDockMotion::refit() {
    updateGeometry();
    place();
}

// The footer's full height at a width, whatever the motion. heightForWidth() gives -1 when the
// layout has no such height, and no width is known before the first layout; the size hint wins in
// both cases.
int StocktakeDockMotion::footerHeight(int width) const {
    const int hfw = width > 0 ? m_footer->heightForWidth(width) : -1;
    return std::max(hfw, m_footer->sizeHint().height());
}

int StocktakeDockMotion::heightForWidth(int width) const {
    // A footer of 120 at a share of 0.5 makes the dock 60 high. Rounding up keeps the last part of
    // a pixel.
    return static_cast<int>(std::ceil(footerHeight(width) * m_t));
}

QSize StocktakeDockMotion::sizeHint() const {
    const QSize full = m_footer->sizeHint();
    return {full.width(), heightForWidth(width())};
}

// The zero width lets the page get as narrow as it likes; the height equals the hint, so a layout
// cannot squeeze the dock below its present share.
QSize StocktakeDockMotion::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void StocktakeDockMotion::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void StocktakeDockMotion::place() {
    // Shrinks towards its bottom centre and sinks as t falls.
    const int fullHeight = footerHeight(width());
    // The footer keeps its full height and only its width shrinks: in a dock 1000 wide, a share of
    // 0.5 gives 0.925, so 925 wide and 37 from the left.
    const qreal scale = 0.85 + 0.15 * m_t;
    const int w = static_cast<int>(width() * scale);
    // The footer's lower edge stays on the dock's. With 60 of 120 open its top is at -60, and the
    // part above the dock is clipped.
    m_footer->setGeometry((width() - w) / 2, height() - fullHeight, w, fullHeight);
    m_footer->setVisible(m_t > 0.02);
}

// The dock has no look of its own; the footer paints the card.
void StocktakeDockMotion::paintEvent(QPaintEvent*) {}

// ---------------------------------------------------------------- bubble

StocktakeBubble::StocktakeBubble(std::function<void()> onOpen, QWidget* parent)
    : HoverButton(std::move(onOpen), parent), m_pop(this) {
    setObjectName(QStringLiteral("stocktakeBubble"));
    setToolTip(QStringLiteral("فتح شريط الجرد"));
    setFixedSize(sizeHint());
    setFocusRadius(32);
    m_pop.setDuration(380);
    // OutBack runs a little past 1 before it settles, which makes the bubble swell and fall back.
    m_pop.setEasingCurve(QEasingCurve::OutBack);
    connect(&m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_scale = v.toReal();
        update();
    });
}

QSize StocktakeBubble::sizeHint() const {
    return dpSize(64, 64);
}

void StocktakeBubble::show(const StocktakeBubbleView& bubble) {
    // An equal view needs no repaint, so a refresh that changed nothing costs nothing here.
    if (bubble == m_view)
        return;
    m_view = bubble;
    update();
}

void StocktakeBubble::popIn() {
    m_pop.stop();
    m_pop.setStartValue(0.0);
    m_pop.setEndValue(1.0);
    // Set before the start, so that a paint ahead of the first tick does not show the bubble at
    // full size.
    m_scale = 0;
    m_pop.start();
}

void StocktakeBubble::paintButton(QPainter& p, const Look& look) {
    p.setRenderHint(QPainter::Antialiasing);
    // A full press takes 7 percent off, so a bubble at rest shrinks to 0.93. It multiplies with
    // the pop, and both can run at once.
    const qreal scale = m_scale * (1.0 - 0.07 * look.press);
    const QPointF centre = QRectF(rect()).center();
    // Moving the centre to the origin and back makes the scaling work about the middle and not the
    // top left corner.
    p.translate(centre);
    p.scale(scale, scale);
    p.translate(-centre);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(Roles::surface.strong);
    p.drawEllipse(disc);
    const double share = std::clamp(m_view.progress, 0.0, 1.0);
    if (share > 0) {
        // From the top, clockwise.
        QPainterPath sector;
        sector.moveTo(centre);
        // Qt measures angles anticlockwise from three o'clock, so 90 is the top and a negative
        // sweep runs clockwise. A progress of 0.25 sweeps -90 and ends at three o'clock.
        sector.arcTo(disc, 90, -360.0 * share);
        sector.closeSubpath();
        p.setBrush(Roles::accent.base);
        p.drawPath(sector);
    }
    p.setBrush(Roles::surface.base);
    // The inner disc covers all but the rim, which turns the sector into a ring 4 wide.
    p.drawEllipse(disc.adjusted(dp(4), dp(4), -dp(4), -dp(4)));
    // counted, then "/" and the lines smaller, left to right.
    QFont big = AppText::mono(15).withWeight(800).font();
    QFont small = AppText::mono(10.5).withWeight(700).font();
    const QString rest = QStringLiteral("/") + m_view.lines;
    const qreal wBig = QFontMetricsF(big).horizontalAdvance(m_view.counted);
    const qreal wSmall = QFontMetricsF(small).horizontalAdvance(rest);
    // Both parts are centred as one piece: widths of 20 and 14 start 17 left of the centre, and
    // the smaller part follows on the same baseline.
    qreal x = centre.x() - (wBig + wSmall) / 2;
    // The figures read left to right in the middle of the disc.
    p.setLayoutDirection(Qt::LeftToRight);
    const qreal baseline = centre.y() + QFontMetricsF(big).ascent() / 2 - dp(1);
    p.setFont(big);
    p.setPen(Roles::ink.base);
    p.drawText(QPointF(x, baseline), m_view.counted);
    x += wBig;
    p.setFont(small);
    p.setPen(Roles::ink.soft);
    p.drawText(QPointF(x, baseline), rest);
}

// ---------------------------------------------------------------- strip and past rows

QWidget* stocktakeStrip(const StocktakeMessage& message, std::function<void()> onHide) {
    // The ok tone gets the check mark and the accent colours; any other tone is shown as an alert.
    const bool ok = message.tone == Tone::ok;
    const ColourRole& role = ok ? Roles::accent : Roles::warn;
    auto* band = new FramedBox(role.soft, Roles::none(), 12);
    band->setObjectName(QStringLiteral("stocktakeStrip"));
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(dpMargins(14, 8, 8, 8));
    row->setSpacing(dpi(10));
    const QColor ink = ok ? Roles::accent.strong : Roles::danger.base;
    row->addWidget(new Ic(ok ? PosIcon::check : PosIcon::alert, 18, ink), 0, Qt::AlignVCenter);
    row->addWidget(stocktakeText(message.text, AppText::sans(13).withWeight(700).withColor(ink),
                                 "stocktakeStripText"),
                   1);
    auto* hide = new PageIconButton(PosIcon::close, std::move(onHide), QStringLiteral("إخفاء"));
    hide->setObjectName(QStringLiteral("stocktakeStripHide"));
    row->addWidget(hide, 0, Qt::AlignVCenter);
    return band;
}

QWidget* stocktakePastHead() {
    auto* head = new QWidget;
    head->setObjectName(QStringLiteral("stocktakePastHead"));
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(dpMargins(16, 6, 16, 6));
    row->setSpacing(dpi(10));
    // A width above zero is fixed; the -1 marks the column that takes what is left.
    const QList<std::pair<QString, int>> columns{{QStringLiteral("الرقم"), 140},
                                                 {QStringLiteral("النطاق"), -1},
                                                 {QStringLiteral("الأسطر"), 170},
                                                 {QStringLiteral("الأثر (د.ع)"), 120},
                                                 {QStringLiteral("المنفّذ"), 120}};
    for (const auto& [caption, width] : columns) {
        auto* text =
            stocktakeText(caption, AppText::sans(11.5).withWeight(700).withColor(Roles::ink.soft));
        if (width > 0) {
            text->setFixedWidth(dpi(width));
            row->addWidget(text);
        } else {
            row->addWidget(text, 1);
        }
    }
    return head;
}

// Makes the text blocks once and then arranges the same ones in either form: side by side in a
// row, or stacked with number and value on top, the scope below and lines and starter last. The
// box has no parent until the caller places it.
QWidget* stocktakePastRow(const StocktakePastRowView& r, bool first, bool narrow) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("stocktakePastRow"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only the first row of the narrow form goes without a rule; in the wide form the first row
    // has one too.
    if (!(first && narrow)) {
        auto* rule = new FramedBox(Roles::surface.strong, Roles::none(), 0);
        // At least one pixel, so the rule does not vanish at a small display scale.
        rule->setFixedHeight(std::max(1, dpi(1)));
        column->addWidget(rule);
    }
    // The number is isolated left to right so its parts keep their order in right-to-left text,
    // and unbroken so it is not split over two lines.
    auto* docNo = stocktakeText(isolate(r.docNo, {.leftToRight = true, .unbroken = true}),
                                AppText::mono(12.5).withWeight(800).withColor(Roles::accent.base),
                                "stocktakePastNo");
    auto* date = stocktakeText(isolate(r.date, {.leftToRight = true}),
                               AppText::mono(11.5).withWeight(600).withColor(Roles::ink.soft),
                               "stocktakePastDate");
    auto* scope =
        stocktakeText(r.scope, AppText::sans(12.5).withWeight(600).withColor(Roles::ink.strong));
    auto* lines =
        stocktakeText(r.lines, AppText::sans(12).withWeight(600).withColor(Roles::ink.strong),
                      "stocktakePastLines");
    auto* value =
        stocktakeText(isolate(r.value.text, {.leftToRight = true}),
                      AppText::mono(12.5).withWeight(800).withColor(stocktakeInk(r.value.tone)),
                      "stocktakePastValue");
    auto* starter =
        stocktakeText(r.starter, AppText::sans(12).withWeight(600).withColor(Roles::ink.soft),
                      "stocktakePastStarter");
    if (!narrow) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(dpMargins(16, 10, 16, 10));
        row->setSpacing(dpi(10));
        auto* numberCell = new QWidget;
        auto* numberRow = new QHBoxLayout(numberCell);
        numberRow->setContentsMargins(0, 0, 0, 0);
        numberRow->setSpacing(dpi(12));
        numberRow->addWidget(docNo);
        numberRow->addWidget(date);
        numberRow->addStretch(1);
        numberCell->setFixedWidth(dpi(140 + 90));
        row->addWidget(numberCell);
        row->addWidget(scope, 1);
        lines->setFixedWidth(dpi(170));
        value->setFixedWidth(dpi(120));
        starter->setFixedWidth(dpi(120));
        row->addWidget(lines);
        row->addWidget(value);
        row->addWidget(starter);
        column->addLayout(row);
    } else {
        auto* stack = new QVBoxLayout;
        stack->setContentsMargins(dpMargins(14, 10, 14, 10));
        stack->setSpacing(dpi(4));
        auto* top = new QHBoxLayout;
        auto* numberColumn = new QVBoxLayout;
        numberColumn->setSpacing(0);
        numberColumn->addWidget(docNo);
        numberColumn->addWidget(date);
        top->addLayout(numberColumn, 1);
        top->addWidget(value, 0, Qt::AlignTop);
        stack->addLayout(top);
        stack->addWidget(scope);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(lines, 1);
        bottom->addWidget(starter);
        stack->addLayout(bottom);
        column->addLayout(stack);
    }
    return box;
}

}  // namespace velora
