/*
 * Shows the running summary of a purchase and offers to post it or empty it. PurchaseSummary
 * builds its widgets once, then show() writes each new holder state into them, replacing the
 * figure rows and flags only when updating in place won't do. Input goes the other way: the fold
 * header and the confirmed clearing call the holder, while the post button starts submitPurchase.
 * PurchaseRightsNote is a separate notice that follows a holder of its own and appears while the
 * view carries a rights note.
 */
#include "features/purchasing/presentation/purchase_summary.h"

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/purchasing/application/purchase_summary_view.h"
#include "features/purchasing/presentation/buy_submit.h"
#include "features/purchasing/presentation/purchase_doc_fields.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/layout_clearing.h"
#include "kit/layout/paint_direction.h"
#include "kit/modal/modal_note.h"
#include "kit/modal/show_pos_modal.h"
#include "kit/page/page_button.h"
#include "kit/page/page_card.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/rounded_box.h"
#include "kit/theme/shadow_painter.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

// Only ok and accent have a colour of their own; the other tones share the plain ink. Listing them
// instead of using a default lets the compiler point here when a tone is added.
QColor purchaseSummaryToneColour(Tone tone) {
    switch (tone) {
        case Tone::ok:
            return T::greenDark;
        case Tone::accent:
            return Roles::accent.base;
        case Tone::plain:
        case Tone::warn:
        case Tone::danger:
        case Tone::muted:
            break;
    }
    return Roles::ink.base;
}

// A label at the start and its value at the far end, left to right.
QWidget* purchaseSummaryLine(const QString& label, const QString& value, const QColor& colour,
                             const char* name, qreal size = 13) {
    auto* line = new QWidget;
    line->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(8);
    // The stretch of 1 gives the label all the spare width, which pushes the value to the far end.
    row->addWidget(new TextBlock(label, AppText::sans(13).withColor(Roles::ink.soft)), 1);
    auto* figure = new TextBlock(value, AppText::mono(size).withColor(colour));
    figure->setLtr(true);
    figure->setSingleLine(true);
    // Callers look the value up by this name with findChild and then use the result without a null
    // check, so the name must change in all those places together.
    figure->setObjectName(QStringLiteral("summaryValue"));
    row->addWidget(figure);
    return line;
}

// The button that posts: the primary gradient with a soft shadow while it may
// post, flat grey while it may not; a ring while posting.
class PurchasePostButton : public HoverButton {
public:
    PurchasePostButton() {
        setObjectName(QStringLiteral("summaryPost"));
        setFixedHeight(52);
        setFocusRadius(14);
        m_spinner = new PosSpinner(T::white, 2.4, 22, this);
        m_spinner->hide();
    }

    // Takes the whole state in one call, so the look, the ring and the tap can't disagree. While
    // posting, the tap is an empty function even if enabled is true, so a second press can't post
    // again.
    void set(bool enabled, bool posting, QString label, QString total,
             std::function<void()> onTap) {
        m_posting = posting;
        m_label = std::move(label);
        m_total = std::move(total);
        m_enabledLook = enabled;
        setOnTap(enabled && !posting ? std::move(onTap) : std::function<void()>{});
        m_spinner->setVisible(posting);
        placeSpinner();
        update();
    }
    QString label() const { return m_label; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        HoverButton::resizeEvent(event);
        placeSpinner();
    }
    void paintButton(QPainter& p, const Look& look) override {
        p.setRenderHint(QPainter::Antialiasing);
        // Leaves 2 at the sides and top and 4 at the bottom for the shadow. In the fixed height of
        // 52 the box runs from 2 to 48, so its middle is at 25 and not 26.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -4);
        if (m_enabledLook && !m_posting) {
            // The figure passed to lift grows with the pointer over the button: 60 when hover is
            // 0, 80 at 0.5 and 100 at 1.
            paintShadows(p, box, 14, T::lift(Roles::accent.base, 14, int(60 + 40 * look.hover), 4));
            QLinearGradient fill(box.topLeft(), box.bottomLeft());
            fill.setColorAt(0, Roles::accent.base);
            fill.setColorAt(1, Roles::accent.strong);
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, 14, 14);
        } else {
            // Posting decides the fill before the enabled look does: the box is accent while
            // posting, even if the view has disabled the button, and soft grey otherwise.
            paintRoundedBox(p, box, 14, m_posting ? Roles::accent.base : Roles::surface.soft,
                            Roles::none());
        }
        // The label and total are left out while posting, so that the ring stands alone on the
        // box.
        if (m_posting)
            return;
        const QColor ink = m_enabledLook ? T::white : Roles::ink.soft;
        const PaintDirection dir(p);
        const QRectF inner = box.adjusted(16, 0, -16, 0);
        const QRectF iconBox = dir.atStart(inner, 20);
        Ic::paint(p, QRectF(iconBox.left(), box.center().y() - 10, 20, 20), PosIcon::check, ink);
        QFont bold = AppText::sans(14).withWeight(700).font();
        p.setFont(bold);
        p.setPen(ink);
        // The icon takes 20 and a gap of 8 follows, hence 28; the remainder is split 60 to 40
        // between label and total. A button 336 wide has a box of 332 and an inner width of 300,
        // leaving 272: about 163 for the label and 109 for the total.
        const QRectF rest = dir.afterStart(inner, 28);
        const QRectF totalBox = dir.atEnd(rest, rest.width() * 0.4);
        p.drawText(dir.beforeEnd(rest, totalBox.width()),
                   int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute, m_label);
        QFont mono = AppText::mono(14).font();
        p.setFont(mono);
        p.drawText(totalBox, int(dir.endAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                   m_total);
    }

private:
    void placeSpinner() {
        // Taking 2 off the height matches the box's uneven margins: a ring 22 high in 52 starts at
        // (52 - 2 - 22) / 2 = 14 and ends at 36, with its middle at 25 like the box. It has to run
        // again after each resize, as the ring is not in a layout.
        m_spinner->move((width() - m_spinner->width()) / 2,
                        (height() - 2 - m_spinner->height()) / 2);
    }
    PosSpinner* m_spinner;
    bool m_posting = false;
    bool m_enabledLook = false;
    QString m_label;
    QString m_total;
};

}  // namespace

// Everything show() touches is created here and kept in members, so the call to show() must stay
// last.
PurchaseSummary::PurchaseSummary(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_view(new PurchaseSummaryViewHolder(container, this)) {
    setObjectName(QStringLiteral("purchaseSummary"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_city = new TextBlock(QString(), AppText::sans(12).withColor(Roles::ink.soft));
    m_city->setSingleLine(true);
    m_city->setObjectName(QStringLiteral("summaryCity"));
    PageCardOptions options;
    options.title = QStringLiteral("القائمة");
    options.icon = PosIcon::receipt;
    options.trailing = m_city;
    auto* card = new PageCard(options);
    outer->addWidget(card);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(10);
    card->addChild(body);

    // The document fields get the container directly; show() passes them nothing.
    column->addWidget(new PurchaseDocFields(container));

    column->addWidget(new DashedRule);
    // A click only flips the fold in the holder. The rows appear or vanish when the changed state
    // comes back through show().
    m_foldHeader = new HoverButton([this] { m_view->toggleFold(); });
    m_foldHeader->setObjectName(QStringLiteral("summaryFold"));
    m_foldHeader->setFixedHeight(30);
    m_foldHeader->setFocusRadius(8);
    m_foldHeader->setPainter([this](QPainter& p, const QRectF& r, const HoverButton::Look&) {
        const PaintDirection dir(p);
        p.setRenderHint(QPainter::Antialiasing);
        p.setFont(AppText::sans(13).withWeight(700).font());
        p.setPen(Roles::ink.base);
        p.drawText(dir.afterStart(r, 0),
                   int(dir.startAlignment()) | Qt::AlignVCenter | Qt::AlignAbsolute,
                   QStringLiteral("الملخص"));
        // A chevron pointing down, up while open.
        const QRectF chev = dir.atEnd(r, 18);
        const QPointF c(chev.center().x(), r.center().y());
        // The sign of dy turns the chevron over, with y growing downwards. Around a middle of 15,
        // closed puts the ends at 12.5 and the tip at 17.5; open puts the ends at 17.5 and the tip
        // at 12.5.
        const qreal dy = m_view->state().foldOpen ? -2.5 : 2.5;
        QPainterPath v;
        v.moveTo(c.x() - 5, c.y() - dy);
        v.lineTo(c.x(), c.y() + dy);
        v.lineTo(c.x() + 5, c.y() - dy);
        p.setPen(QPen(Roles::ink.soft, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(v);
    });
    column->addWidget(m_foldHeader);
    // The rows have a box of their own so that folding hides them in one step while they stay
    // built and up to date.
    m_rowsBox = new QWidget;
    m_rowsBox->setObjectName(QStringLiteral("summaryRows"));
    m_rows = new QVBoxLayout(m_rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column->addWidget(m_rowsBox);

    // Stands outside the folding box, so the remaining credit can be seen while the rows are
    // folded away.
    m_credit = purchaseSummaryLine(QStringLiteral("يبقى بالدين"), QString(), T::orangeDeep,
                                   "summaryCredit");
    m_creditValue = m_credit->findChild<TextBlock*>(QStringLiteral("summaryValue"));
    column->addWidget(m_credit);

    m_flags = new QVBoxLayout;
    m_flags->setSpacing(6);
    column->addLayout(m_flags);

    column->addWidget(new DashedRule);
    auto* totalRow = new QHBoxLayout;
    totalRow->setSpacing(6);
    totalRow->addWidget(
        new TextBlock(QStringLiteral("إجمالي القائمة"), AppText::sans(14).withWeight(700)), 1);
    m_total = new TextBlock(QString(), AppText::mono(22).withColor(T::greenDark));
    m_total->setLtr(true);
    m_total->setSingleLine(true);
    m_total->setObjectName(QStringLiteral("summaryTotal"));
    totalRow->addWidget(m_total);
    totalRow->addWidget(
        new TextBlock(QStringLiteral("د.ع"), AppText::sans(12).withColor(Roles::ink.soft)));
    column->addLayout(totalRow);

    // Icon and text share one box, so hiding it removes both along with the space they take.
    m_problemBox = new QWidget;
    auto* problemRow = new QHBoxLayout(m_problemBox);
    problemRow->setContentsMargins(0, 0, 0, 0);
    problemRow->setSpacing(6);
    problemRow->addWidget(new Ic(PosIcon::warn, 16, T::orangeDeep), 0, Qt::AlignTop);
    m_problem = new TextBlock(QString(), AppText::sans(12.5).withColor(T::orangeDeep));
    m_problem->setMaxLines(3);
    m_problem->setObjectName(QStringLiteral("summaryProblem"));
    problemRow->addWidget(m_problem, 1);
    column->addWidget(m_problemBox);

    m_rightsNote =
        new ModalNote(m_view->state().rightsNote.value_or(purchase_summary_view::clearQuestion()),
                      Tone::warn, PosIcon::lock);
    m_rightsNote->setObjectName(QStringLiteral("summaryRightsNote"));
    column->addWidget(m_rightsNote);

    m_post = new PurchasePostButton;
    column->addWidget(m_post);

    m_clear = new PageButton(PageButtonOptions{QStringLiteral("إفراغ القائمة"), PosIcon::trash,
                                               [this] { askToClear(); }, Tone::plain, false,
                                               PagePhoneButton::stretch, true});
    m_clear->setObjectName(QStringLiteral("summaryClear"));
    column->addWidget(m_clear);

    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
}

void PurchaseSummary::show(const PurchaseSummaryView& view) {
    m_city->setText(view.city);
    m_city->setVisible(!view.city.isEmpty());
    // Compares count, labels and tones but leaves values out on purpose: a new value can be
    // written into the existing line, whereas a label or a tone's colour is fixed when the line is
    // built. If a total goes from 10 to 12 the widgets stay; if its tone goes from plain to ok,
    // the rows are rebuilt.
    const auto sameFigures = [&] {
        if (view.rows.size() != m_shownRows.size())
            return false;
        for (qsizetype i = 0; i < view.rows.size(); ++i)
            if (view.rows[i].label != m_shownRows[i].label ||
                view.rows[i].tone != m_shownRows[i].tone)
                return false;
        return true;
    };
    if (sameFigures()) {
        // m_rowValues runs parallel to m_shownRows, one entry per row in the same order, so the
        // matching count checked above keeps this index in range.
        for (qsizetype i = 0; i < view.rows.size(); ++i)
            m_rowValues[i]->setText(view.rows[i].value);
    } else {
        clearLayout(m_rows);
        // These pointers belong to the lines just cleared and must go with them, or a later update
        // would write to widgets that no longer exist.
        m_rowValues.clear();
        for (const PurchaseSummaryRow& row : view.rows) {
            QWidget* line = purchaseSummaryLine(row.label, row.value,
                                                purchaseSummaryToneColour(row.tone), "summaryRow");
            m_rowValues.append(line->findChild<TextBlock*>(QStringLiteral("summaryValue")));
            m_rows->addWidget(line);
        }
    }
    m_shownRows = view.rows;
    m_rowsBox->setVisible(view.foldOpen);
    // The header's painter reads the fold state while painting, so the chevron turns only once a
    // repaint is asked for.
    m_foldHeader->update();
    m_credit->setVisible(view.creditLeft.has_value());
    m_creditValue->setText(view.creditLeft.value_or(QString()));
    if (m_shownFlags != view.flags) {
        clearLayout(m_flags);
        for (const PurchaseSummaryFlag& flag : view.flags) {
            // A new price is shown as information, in accent with the edit icon; every other kind
            // of flag is shown as a warning.
            const bool price = flag.kind == PurchaseSummaryFlag::Kind::newPrice;
            auto* note = new ModalNote(flag.text, price ? Tone::accent : Tone::warn,
                                       price ? PosIcon::edit : PosIcon::alert);
            note->setObjectName(QStringLiteral("summaryFlag"));
            m_flags->addWidget(note);
        }
        m_shownFlags = view.flags;
    }
    m_total->setText(view.total);
    m_problemBox->setVisible(view.problem.has_value());
    m_problem->setText(view.problem.value_or(QString()));
    m_rightsNote->setVisible(view.rightsNote.has_value());
    QPointer<PurchaseSummary> self(this);
    // The cast relies on the constructor having made m_post a PurchasePostButton; a different
    // button there would break this call without a compile error. The tap is replaced on every
    // state change and guards against the summary being gone when it runs.
    static_cast<PurchasePostButton*>(m_post)->set(
        view.postEnabled, view.posting, view.postLabel, view.postTotal, [self] {
            if (self)
                runUnawaited(submitPurchase(self, self->m_container));
        });
    m_clear->setVisible(view.clearShown);
}

void PurchaseSummary::askToClear() {
    QPointer<PurchaseSummary> self(this);
    PosConfirmOptions options;
    options.tone = Tone::danger;
    showPosConfirm(this, purchase_summary_view::clearQuestion(), QStringLiteral("إفراغ"),
                   QStringLiteral("إفراغ القائمة"), options, [self](std::optional<bool> answer) {
                       // The answer is optional, and an empty one does not equal true, so a dialog
                       // closed without a choice keeps the lines just as a refusal does. The
                       // summary may also be gone by the time the answer comes.
                       if (self && answer == true)
                           self->m_view->clearLines();
                   });
}

PurchaseRightsNote::PurchaseRightsNote(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new PurchaseSummaryViewHolder(container, this)) {
    setObjectName(QStringLiteral("purchaseRightsNote"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new ModalNote(
        QStringLiteral("حسابك لا يستلم قوائم الشراء: يمكنك تجهيز القائمة، ويُدخلها للمخزن من "
                       "يملك صلاحية «استلام قوائم الشراء»."),
        Tone::warn, PosIcon::lock));
    // Only the presence of the view's rights note matters here; its text is not used, as this
    // notice has fixed wording. The direct call below sets the visibility for the state at hand,
    // and the signal takes care of later ones.
    auto follow = [this] { setVisible(m_view->state().rightsNote.has_value()); };
    connect(m_view, &StateHolderBase::changed, this, follow);
    follow();
}

}  // namespace velora
