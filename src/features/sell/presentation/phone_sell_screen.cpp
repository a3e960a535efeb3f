/*
 * Lays out the selling screen for a phone: a header, a search row with payment chips, the bill's
 * lines, a footer with customer and total, and a results sheet that covers them while a search is
 * open. The state lives in the view holder. User actions call the holder, its changed signal runs
 * show(), and show() rebuilds the chips, lines, footer and results from the new view. The search
 * fields and the frames around the rebuilt parts are made once in the constructor. A swiped line
 * leaves an undo message, which show() takes down when the line can no longer be restored.
 */
#include "features/sell/presentation/phone_sell_screen.h"

#include "core/providers/provider_container.h"
#include "domain/common/text_input_formatters.h"
#include "features/sell/application/cart_providers.h"
#include "features/sell/presentation/customer_picker.h"
#include "features/sell/presentation/dispense_toast.h"
#include "features/sell/presentation/number_pad.h"
#include "features/sell/presentation/rebuild_parts.h"
#include "features/sell/presentation/scan_toast.h"
#include "features/sell/presentation/submit_sale_action.h"
#include "features/sell/presentation/toast_pill_p.h"
#include "kit/catalogue/dispense_badges.h"
#include "kit/catalogue/form_glyph.h"
#include "kit/catalogue/product_name.h"
#include "kit/catalogue/unit_switch.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/loading_pane.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/input/formatted_line_edit.h"
#include "kit/overlay/floating_message.h"
#include "kit/overlay/overlay_host.h"
#include "kit/overlay/snack_bar_clearance.h"
#include "kit/page/page_button.h"
#include "kit/page/page_chip.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"
#include "kit/theme/rounded_box.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

#include <deque>

namespace velora {

namespace {

// Children of a painted surface leave the pointer to the surface.
void phoneSellPassThrough(QWidget* w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Returns the scroll area and hands back, through `column`, the layout to fill. That layout sits
// inside an outer one with the margins and a stretch, so emptying it on a rebuild leaves those in
// place, and a short list stays at the top.
QScrollArea* phoneSellScroll(const QString& name, QVBoxLayout** column, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    auto* v = new QVBoxLayout(list);
    v->setContentsMargins(dpi(12), dpi(4), dpi(12), dpi(12));
    v->setSpacing(dpi(8));
    *column = new QVBoxLayout;
    (*column)->setSpacing(dpi(8));
    v->addLayout(*column);
    v->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    return scroll;
}

// A search box: the icon, the field and, while it holds text, the clear key.
QWidget* phoneSellSearchBox(const QString& name, FormattedLineEdit** edit, HoverButton** clear,
                            QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(name + QStringLiteral("Box"));
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(dpi(6));
    *edit = new FormattedLineEdit({WesternDigits()}, box);
    (*edit)->setObjectName(name);
    (*edit)->setPlaceholderText(QStringLiteral("ابحث عن منتج"));
    (*edit)->setTakesEnter(true);
    (*edit)->setKeepsBaseline(true);
    (*edit)->setInputMethodHints(Qt::ImhNoPredictiveText);
    (*edit)->setMinimumHeight(dpi(42));
    (*edit)->addAction(Ic::pixmap(PosIcon::search, 18, T::muted), QLineEdit::LeadingPosition);
    h->addWidget(*edit, 1);
    // Built with a tap that does nothing; the screen's constructor sets the real one, the same for
    // both search boxes.
    auto* x = new PageButton({QString(), PosIcon::close, [] {}, Tone::plain});
    x->setObjectName(name + QStringLiteral("Clear"));
    x->setToolTip(QStringLiteral("مسح"));
    x->setFixedSize(dpi(42), dpi(42));
    h->addWidget(x);
    *clear = x;
    return box;
}

// The white rounded face of a line card.
class PhoneSellCardFace : public QWidget {
public:
    explicit PhoneSellCardFace(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("phoneSellLineFace"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(12), T::white, T::line);
    }
};

// A line card that a sideways drag takes off the bill: the face follows the
// pointer (or the finger, whose touches arrive as the pointer) over a light
// red ground with a bin; let go past the threshold or flung, the line goes.
class PhoneSellSwipeCard : public QWidget {
public:
    PhoneSellSwipeCard(const QString& productId, std::function<void()> onRemove, QWidget* parent)
        : QWidget(parent), m_onRemove(std::move(onRemove)) {
        setObjectName(QStringLiteral("phoneSellLine_") + productId);
        m_face = new PhoneSellCardFace(this);
    }

    // The caller lays the card's parts out in here and then calls watchParts().
    QWidget* face() const { return m_face; }
    qreal offset() const { return m_dx; }

    // Once the face holds its parts: every one of them reports the drag.
    void watchParts() {
        // Filters see an event before the widget does, which lets the card take a drag over from a
        // button. Only the parts present at this call are watched, so one added later would not
        // report its drags.
        m_face->installEventFilter(this);
        for (QWidget* w : m_face->findChildren<QWidget*>())
            w->installEventFilter(this);
        updateGeometry();
    }

    // The face is placed by hand so that it can slide, and the card has no layout of its own. The
    // size questions are therefore passed on to the face.
    QSize sizeHint() const override { return m_face->sizeHint(); }
    // A minimum width of 0 lets the card shrink with the screen, while the height still comes from
    // what the face holds.
    QSize minimumSizeHint() const override {
        return {0, m_face->layout() ? m_face->layout()->minimumSize().height()
                                    : m_face->minimumSizeHint().height()};
    }
    bool hasHeightForWidth() const override { return m_face->hasHeightForWidth(); }
    int heightForWidth(int w) const override { return m_face->heightForWidth(w); }

protected:
    // Keeps the current offset, so a resize during a drag does not snap the face back.
    void resizeEvent(QResizeEvent*) override { placeFace(); }

    void paintEvent(QPaintEvent*) override {
        // At rest the face covers the whole card, so there is no ground to paint.
        if (m_dx == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintRoundedBox(p, QRectF(rect()), dp(12), T::dangerSoft);
        const qreal side = dp(22);
        // The bin goes on the side the face has uncovered. Dragged right, it sits 18 from the left
        // edge; dragged left on a card 360 wide, at 360 - 18 - 22 = 320, taking dp() as 1 to 1.
        const qreal x = m_dx > 0 ? dp(18) : width() - dp(18) - side;
        Ic::paint(p, QRectF(x, (height() - side) / 2, side, side), PosIcon::trash, T::danger);
    }

    // Follows one press through the parts of the face. The press is noted and passed on, so a
    // button under it still works as a tap. Moves are passed on until the drag starts and
    // swallowed from then on, and the release then decides between removal and springing back. A
    // part that ignores a press hands it to its parent, which is watched too, so this can run
    // twice for one press; the second run just sets the same start again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (e->button() != Qt::LeftButton)
                    break;
                // A spring still running would go on writing the offset while the finger moves the
                // card.
                stopSpring();
                m_held = true;
                m_dragging = false;
                // Global positions, because the face and its parts move during the drag and local
                // ones would shift with them.
                m_start = e->globalPosition();
                m_samples.clear();
                sample(e);
                break;
            }
            case QEvent::MouseMove: {
                auto* e = static_cast<QMouseEvent*>(event);
                // Ignores moves without a noted press or with the left button up.
                if (!m_held || !(e->buttons() & Qt::LeftButton))
                    break;
                const QPointF d = e->globalPosition() - m_start;
                if (!m_dragging) {
                    // The drag starts only when the move is at least 10 long and more sideways
                    // than up or down. With dp(10) as 10, a move of 12 across and 5 down starts
                    // it; 12 across and 14 down does not, and the event goes on to the part.
                    if (std::abs(d.x()) < dp(10) || std::abs(d.x()) <= std::abs(d.y()))
                        break;
                    m_dragging = true;
                    // The part under the press lets go of its tap.
                    if (auto* pressed = qobject_cast<QWidget*>(watched)) {
                        QMouseEvent away(QEvent::MouseMove, QPointF(-1e5, -1e5),
                                         QPointF(-1e5, -1e5), Qt::NoButton, Qt::LeftButton,
                                         Qt::NoModifier);
                        QCoreApplication::sendEvent(pressed, &away);
                    }
                }
                sample(e);
                setOffset(d.x());
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* e = static_cast<QMouseEvent*>(event);
                if (!m_held || e->button() != Qt::LeftButton)
                    break;
                m_held = false;
                // The button came up without a drag, so the release goes on to the part and can
                // finish its tap.
                if (!m_dragging)
                    break;
                m_dragging = false;
                sample(e);
                // The offset, the card's own width and the speed are weighed together, so a short
                // but fast fling can be judged differently from a slow drag of the same length.
                if (phone_sell_view::swipeRemoves(m_dx, width(), velocity())) {
                    // The card goes with the line: let the events settle first.
                    auto remove = m_onRemove;
                    // The lambda holds its own copy of the callback, so the call does not lean on
                    // a member of a card that the removal may take away. The card is the timer's
                    // context: if it is destroyed first, the call is dropped.
                    QTimer::singleShot(0, this, [remove] { remove(); });
                } else {
                    springBack();
                }
                // Taken from the part, so the end of a drag does not count as a tap on the button
                // under it.
                return true;
            }
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The face keeps the card's size and only moves sideways, by whole pixels: an offset of -40.6
    // places it at -41.
    void placeFace() { m_face->setGeometry(rect().translated(qRound(m_dx), 0)); }

    // The one place that changes m_dx. The face is moved and the card repainted with it, since the
    // ground and the bin depend on the offset.
    void setOffset(qreal dx) {
        m_dx = dx;
        placeFace();
        update();
    }

    // Keeps roughly the last 100 ms of positions but never drops below two once it has them. With
    // samples at 0, 60 and 130 ms, the first is 130 ms old and goes, leaving 60 and 130 to measure
    // from.
    void sample(QMouseEvent* e) {
        m_samples.push_back({e->timestamp(), e->globalPosition().x()});
        while (m_samples.size() > 2 && m_samples.back().first - m_samples.front().first > 100)
            m_samples.pop_front();
    }

    // Pixels a second over the last 100 ms, from the events' own times.
    qreal velocity() const {
        if (m_samples.size() < 2)
            return 0;
        const auto& a = m_samples.front();
        const auto& b = m_samples.back();
        const qreal ms = qreal(b.first - a.first);
        // Moving from x = 200 to 140 in 80 ms gives -60 * 1000 / 80 = -750, negative to the left.
        // Events with the same time give 0 instead of a division by zero.
        return ms > 0 ? (b.second - a.second) * 1000 / ms : 0;
    }

    // Brings the face back to 0 in 180 ms from where it was let go. Each step goes through
    // setOffset(), so the ground is repainted along the way.
    void springBack() {
        stopSpring();
        m_spring = new QVariantAnimation(this);
        m_spring->setStartValue(m_dx);
        m_spring->setEndValue(0.0);
        m_spring->setDuration(180);
        m_spring->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_spring, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setOffset(v.toReal()); });
        // The animation deletes itself when it stops, whether it has run out or stopSpring() cut
        // it short. m_spring is a QPointer for that reason.
        m_spring->start(QAbstractAnimation::DeleteWhenStopped);
    }

    void stopSpring() {
        if (m_spring)
            m_spring->stop();
    }

    std::function<void()> m_onRemove;
    PhoneSellCardFace* m_face;
    QPointer<QVariantAnimation> m_spring;
    // True from a left press on a watched part until the left button comes up.
    bool m_held = false;
    // True once the press has become a sideways drag; a press can be held without it.
    bool m_dragging = false;
    QPointF m_start;
    // The face's offset in pixels: above 0 to the right, below 0 to the left, 0 at rest.
    qreal m_dx = 0;
    // Event time in milliseconds and global x, oldest first.
    std::deque<std::pair<quint64, qreal>> m_samples;
};

// A tappable surface laid out with widgets (a result row, the customer
// field, the price block): a soft fill while hovered.
class PhoneSellSurface : public HoverButton {
public:
    // A framed surface has a white fill and a border; an unframed one passes both colours through
    // T::clearOf. Hovering gives either kind the same tint.
    PhoneSellSurface(const QString& name, std::function<void()> onTap, bool framed,
                     QWidget* parent = nullptr)
        : HoverButton(std::move(onTap), parent) {
        setObjectName(name);
        setFocusRadius(10);
        setPainter([framed](QPainter& p, const QRectF& r, const Look& look) {
            p.setRenderHint(QPainter::Antialiasing);
            const QColor fill = look.hovered ? T::hoverTint
                                : framed     ? T::white
                                             : T::clearOf(T::white);
            paintRoundedBox(p, r.adjusted(0.5, 0.5, -0.5, -0.5), dp(10), fill,
                            framed ? T::line : T::clearOf(T::line));
        });
    }

    // Lays out `layout` and leaves the pointer to the surface.
    void take(QLayout* layout) {
        // Must come before the loop: setLayout() makes the laid-out widgets children of the
        // surface, and findChildren() then finds them, nested ones included. Widgets added after
        // this call would still catch the pointer themselves.
        setLayout(layout);
        for (QWidget* w : findChildren<QWidget*>())
            phoneSellPassThrough(w);
    }
};

}  // namespace

// Builds the lasting frame and leaves m_tabs, m_lines, m_results and m_foot empty for show() to
// fill. The first show() comes last because it touches the sheet, the search fields and the
// overlays, which must exist by then.
PhoneSellScreen::PhoneSellScreen(ProviderContainer& container, PhoneSellScreenParts parts,
                                 QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_parts(std::move(parts)),
      m_view(new PhoneSellViewHolder(container, this)) {
    setObjectName(QStringLiteral("simpleSellMobileScreen"));
    // Takes the focus the search gives up, so no field keeps the keyboard.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("phoneSellHeader"));
    auto* head = new QHBoxLayout(header);
    head->setContentsMargins(dpi(8), dpi(8), dpi(8), dpi(4));
    auto* back = new PageButton({QString(), PosIcon::chevR,
                                 [this] {
                                     if (m_parts.onHome)
                                         m_parts.onHome();
                                 },
                                 Tone::plain});
    back->setObjectName(QStringLiteral("phoneSellHome"));
    back->setToolTip(QStringLiteral("الرئيسية"));
    back->setFixedSize(dpi(42), dpi(42));
    head->addWidget(back);
    auto* title = new TextBlock(QStringLiteral("مبيعات جديدة"),
                                AppText::sans(16).withWeight(800).withColor(T::ink), header);
    title->setObjectName(QStringLiteral("phoneSellTitle"));
    title->setAlign(TextBlock::Align::center);
    head->addWidget(title, 1);
    // The factory is optional and may also return null. In both cases a gap as wide as the back
    // key stands in, so the title stays centred.
    QWidget* kits = m_parts.kitsButton ? m_parts.kitsButton(container, header) : nullptr;
    if (kits)
        head->addWidget(kits);
    else
        head->addSpacing(dpi(42));
    column->addWidget(header);

    // The search row with the payment tabs.
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(dpi(12), dpi(4), dpi(12), dpi(8));
    searchRow->setSpacing(dpi(8));
    QWidget* searchBox =
        phoneSellSearchBox(QStringLiteral("phoneSellSearch"), &m_search, &m_searchClear, this);
    searchRow->addWidget(searchBox, 1);
    m_tabs = new QVBoxLayout;
    searchRow->addLayout(m_tabs);
    column->addLayout(searchRow);

    // The lines, or the blank notice.
    m_body = new QStackedWidget(this);
    m_blank = new QWidget(m_body);
    m_blank->setObjectName(QStringLiteral("phoneSellBlank"));
    auto* blank = new QVBoxLayout(m_blank);
    blank->setContentsMargins(dpi(24), dpi(48), dpi(24), dpi(24));
    blank->setSpacing(dpi(6));
    blank->addWidget(new Ic(PosIcon::cart, 40, T::muted), 0, Qt::AlignHCenter);
    auto* blankTitle = new TextBlock(QStringLiteral("السلة فارغة"),
                                     AppText::sans(15).withWeight(800).withColor(T::ink2));
    blankTitle->setAlign(TextBlock::Align::center);
    blank->addWidget(blankTitle);
    auto* blankHint = new TextBlock(QStringLiteral("ابحث بالاسم أو امسح الباركود"),
                                    AppText::sans(12).withColor(T::muted));
    blankHint->setAlign(TextBlock::Align::center);
    blank->addWidget(blankHint);
    blank->addStretch(1);
    m_body->addWidget(m_blank);
    m_scroll = phoneSellScroll(QStringLiteral("phoneSellLines"), &m_lines, m_body);
    m_body->addWidget(m_scroll);
    column->addWidget(m_body, 1);

    auto* foot = new QWidget(this);
    foot->setObjectName(QStringLiteral("phoneSellFooter"));
    m_foot = new QVBoxLayout(foot);
    m_foot->setContentsMargins(dpi(12), dpi(8), dpi(12), dpi(12));
    m_foot->setSpacing(dpi(8));
    column->addWidget(foot);

    // The results sheet over everything.
    m_sheet = new QWidget(this);
    m_sheet->setObjectName(QStringLiteral("phoneSellSheet"));
    m_sheet->setAutoFillBackground(true);
    {
        QPalette p = m_sheet->palette();
        p.setColor(QPalette::Window, T::page);
        m_sheet->setPalette(p);
    }
    auto* sheet = new QVBoxLayout(m_sheet);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->setSpacing(0);
    auto* sheetHeadBox = new QWidget(m_sheet);
    auto* sheetHead = new QHBoxLayout(sheetHeadBox);
    sheetHead->setContentsMargins(dpi(8), dpi(8), dpi(8), dpi(4));
    auto* sheetBack = new PageButton({QString(), PosIcon::chevR,
                                      [this] {
                                          m_view->clearQuery();
                                          dropFocus();
                                      },
                                      Tone::plain});
    sheetBack->setObjectName(QStringLiteral("phoneSellSheetBack"));
    sheetBack->setToolTip(QStringLiteral("رجوع"));
    sheetBack->setFixedSize(dpi(42), dpi(42));
    sheetHead->addWidget(sheetBack);
    auto* sheetTitle = new TextBlock(QStringLiteral("نتائج البحث"),
                                     AppText::sans(16).withWeight(800).withColor(T::ink));
    sheetTitle->setAlign(TextBlock::Align::center);
    sheetHead->addWidget(sheetTitle, 1);
    // Balances the back key on the other side, so the title is centred.
    sheetHead->addSpacing(dpi(42));
    sheet->addWidget(sheetHeadBox);
    auto* sheetSearchRow = new QHBoxLayout;
    sheetSearchRow->setContentsMargins(dpi(12), dpi(4), dpi(12), dpi(8));
    sheetSearchRow->addWidget(phoneSellSearchBox(QStringLiteral("phoneSellSheetSearch"),
                                                 &m_sheetSearch, &m_sheetClear, m_sheet));
    sheet->addLayout(sheetSearchRow);
    m_sheetBody = new QStackedWidget(m_sheet);
    m_sheetLoading = new LoadingPane(48, m_sheetBody);
    m_sheetLoading->setObjectName(QStringLiteral("phoneSellSheetLoading"));
    m_sheetBody->addWidget(m_sheetLoading);
    m_sheetNone = new TextBlock(QStringLiteral("لا توجد نتائج مطابقة"),
                                AppText::sans(14).withWeight(700).withColor(T::muted), m_sheetBody);
    m_sheetNone->setObjectName(QStringLiteral("phoneSellNoResults"));
    static_cast<TextBlock*>(m_sheetNone)->setAlign(TextBlock::Align::center);
    m_sheetBody->addWidget(m_sheetNone);
    m_sheetScroll = phoneSellScroll(QStringLiteral("phoneSellResults"), &m_results, m_sheetBody);
    m_sheetBody->addWidget(m_sheetScroll);
    sheet->addWidget(m_sheetBody, 1);
    m_sheet->hide();

    // Both fields feed one query. What is typed in one goes through the holder, and show() writes
    // it into the other.
    for (FormattedLineEdit* edit : {m_search, m_sheetSearch}) {
        connect(edit, &FormattedLineEdit::settledTextChanged, this,
                [this](const QString& text) { typed(text); });
        connect(edit, &QLineEdit::returnPressed, this, [this] { submit(); });
    }
    for (HoverButton* clear : {m_searchClear, m_sheetClear}) {
        clear->setOnTap([this] {
            m_view->clearQuery();
            dropFocus();
        });
    }

    // Over the whole screen: what became of a scan, a prescription or
    // controlled product just put on the bill, and a kit just added.
    new ScanToast(container, this);
    // Not kept in a field: the screen is its QObject parent and deletes it.
    new DispenseToast(container, this);
    if (const auto factory = kitToastFactory()) {
        // A kit toast is kept in m_overlays, because showSheet() has to raise it over the sheet.
        if (QWidget* toast = factory(container, this))
            m_overlays.append(toast);
    }
    // They rest below the search row; the snack bars (the undo of a swipe,
    // the posted sale) keep off the total and the checkout button.
    restToastsBelow(this, searchBox);
    keepSnackBarsOff(foot);

    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
}

// The undo message is shown by the messenger and could outlast the screen, so it is taken down
// here. Its action also checks for the screen before using it.
PhoneSellScreen::~PhoneSellScreen() {
    if (m_undo)
        m_undo->dismiss();
}

void PhoneSellScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_sheet->setGeometry(rect());
}

// Draws one view of the holder and runs on every change. The chips, lines, footer and results are
// thrown away and built anew, so no pointer to a widget inside them may be kept across a call. The
// name hides QWidget::show() for callers that hold a PhoneSellScreen.
void PhoneSellScreen::show(const PhoneSellView& view) {
    // The rebuilt parts take the keyboard focus back by name.
    QWidget* focused = focusWidget();
    // The two search fields are left out because they are not rebuilt and keep the focus by
    // themselves.
    const QString focusName =
        focused && isAncestorOf(focused) && focused != m_search && focused != m_sheetSearch
            ? focused->objectName()
            : QString();

    for (FormattedLineEdit* edit : {m_search, m_sheetSearch}) {
        // The field being typed in already holds the query and is left alone, as setText() would
        // move its cursor to the end. For the other field the signals are blocked, so writing the
        // text does not come back through typed() as a new query.
        if (edit->text() != view.query) {
            QSignalBlocker quiet(edit);
            edit->setText(view.query);
        }
    }
    m_searchClear->setVisible(!view.query.isEmpty());
    m_sheetClear->setVisible(!view.query.isEmpty());

    // The chips take their selected state when they are built, so a changed payment kind needs new
    // ones.
    emptyRebuiltLayout(m_tabs);
    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(dpi(4));
    auto* cash = new PageChip(
        {QStringLiteral("نقد"), view.cash, [this] { m_view->setPaymentKind(PaymentKind::cash); }});
    cash->setObjectName(QStringLiteral("phoneSellPayCash"));
    auto* credit = new PageChip({QStringLiteral("آجل"), !view.cash,
                                 [this] { m_view->setPaymentKind(PaymentKind::credit); }});
    credit->setObjectName(QStringLiteral("phoneSellPayCredit"));
    tabs->addWidget(cash);
    tabs->addWidget(credit);
    m_tabs->addLayout(tabs);

    rebuildLines(view);
    rebuildFoot(view);
    showSheet(view);

    // A swiped line's undo stays only while it can still act.
    if (m_undo && m_removed && !phone_sell_view::canRestore(*m_removed, m_view->cart())) {
        // m_undo and m_removed are dropped together, so the test above never pairs a message with
        // another line's removal.
        m_undo->dismiss();
        m_undo.clear();
        m_removed.reset();
    }

    // Runs after the rebuild, when the new widgets exist. The product id in the names leads back
    // to the same line: focus on "phoneSellPlus_" with an id returns to that line's new plus key.
    refocusNamed(this, focusName);
}

// Opens, refreshes or closes the sheet to match the view. m_sheetWasOpen tells the first showing
// from a refresh, and closing resets it so that the next search counts as an opening again.
void PhoneSellScreen::showSheet(const PhoneSellView& view) {
    if (!view.sheetOpen) {
        if (m_sheet->isVisible()) {
            // The focus is moved before the sheet is hidden, because hiding a widget that holds it
            // makes Qt pass it on to another one.
            if (m_sheet->isAncestorOf(QApplication::focusWidget()))
                dropFocus();
            m_sheet->hide();
        }
        emptyRebuiltLayout(m_results);
        m_sheetWasOpen = false;
        return;
    }
    const bool opening = !m_sheetWasOpen;
    m_sheetWasOpen = true;
    m_sheet->setGeometry(rect());
    // raise() puts the sheet above its siblings, the overlays among them, which is why those are
    // raised again just after.
    m_sheet->raise();
    m_sheet->show();
    // The notices stay above the sheet.
    for (const QPointer<QWidget>& overlay : m_overlays) {
        if (overlay)
            overlay->raise();
    }
    // Done only on opening. Doing it on every refresh would pull the cursor to the end while
    // someone edits the middle of the text.
    if (opening) {
        m_sheetSearch->setFocus(Qt::OtherFocusReason);
        // The search began in the other field, so the cursor goes behind what was typed there:
        // after "pa" it stands at 2, and the next letter carries the word on.
        m_sheetSearch->setCursorPosition(static_cast<int>(view.query.size()));
    }

    // Emptied before the cases below, so the loading pane and the no-results notice never leave
    // old rows behind them. Loading is tested first and wins if both are set.
    emptyRebuiltLayout(m_results);
    if (view.sheetLoading) {
        m_sheetBody->setCurrentWidget(m_sheetLoading);
        return;
    }
    if (view.noResults) {
        m_sheetBody->setCurrentWidget(m_sheetNone);
        return;
    }
    for (const PhoneResultRow& row : view.results) {
        // The tap handler captures this copy of the id; the row belongs to the view and may be
        // gone by the time of the tap.
        const QString id = row.productId;
        auto* surface = new PhoneSellSurface(
            QStringLiteral("phoneSellResult_") + id, [this, id] { add(id); }, true);
        auto* h = new QHBoxLayout;
        h->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        h->setSpacing(dpi(10));
        h->addWidget(new FormGlyph(row.form, 26, T::brand));
        auto* names = new QVBoxLayout;
        names->setSpacing(dpi(2));
        names->addWidget(
            new ProductName(row.name, AppText::sans(14).withWeight(700).withColor(T::ink), 1));
        auto* stock = new TextBlock(row.stockText, AppText::sans(11.5).withColor(T::muted));
        stock->setObjectName(QStringLiteral("phoneSellResultStock"));
        stock->setSingleLine(true);
        names->addWidget(stock);
        if (row.prescription || row.controlled)
            names->addWidget(new DispenseBadges(row.prescription, row.controlled));
        h->addLayout(names, 1);
        auto* price =
            new TextBlock(row.priceText, AppText::mono(14).withWeight(800).withColor(T::greenDark));
        price->setLtr(true);
        h->addWidget(price);
        // Comes after the last addWidget(), since take() marks only the widgets already in the
        // layout.
        surface->take(h);
        m_results->addWidget(surface);
    }
    m_sheetBody->setCurrentWidget(m_sheetScroll);
}

// Builds a new card for each line of the view. An empty bill shows the blank notice instead and
// leaves the list with no cards.
void PhoneSellScreen::rebuildLines(const PhoneSellView& view) {
    emptyRebuiltLayout(m_lines);
    if (view.empty) {
        m_body->setCurrentWidget(m_blank);
        return;
    }
    m_body->setCurrentWidget(m_scroll);
    for (const PhoneLineCard& line : view.lines) {
        const QString id = line.productId;
        // Created without a parent; m_lines->addWidget() gives it one at the end of the loop, once
        // it is filled.
        auto* card = new PhoneSellSwipeCard(
            id, [this, id] { swiped(id); }, nullptr);
        auto* face = new QHBoxLayout(card->face());
        face->setContentsMargins(dpi(10), dpi(10), dpi(10), dpi(10));
        face->setSpacing(dpi(8));
        face->addWidget(new FormGlyph(line.form, 26, T::brand), 0, Qt::AlignTop);

        auto* names = new QVBoxLayout;
        names->setSpacing(dpi(2));
        names->addWidget(new ProductName(line.productName,
                                         AppText::sans(14).withWeight(700).withColor(T::ink), 2));
        names->addWidget(new TextBlock(line.formLabel, AppText::sans(11.5).withColor(T::muted)));
        if (line.prescription || line.controlled)
            names->addWidget(new DispenseBadges(line.prescription, line.controlled));
        if (line.showUnitSwitch) {
            // The card's data is joined here with the cart's own line, which supplies the pack. If
            // the cart has no such line, the switch is left out.
            if (const CartLine* cartLine = m_view->cart().lineOf(id)) {
                UnitSwitch::Options options;
                options.pack = cartLine->pack();
                options.level = line.level;
                options.large = true;
                options.onChanged = [this, id](PackLevel level) { m_view->setLevel(id, level); };
                auto* unit = new UnitSwitch(options);
                unit->setObjectName(QStringLiteral("phoneSellUnit_") + id);
                names->addWidget(unit, 0, Qt::AlignLeading);
            }
        }
        face->addLayout(names, 1);

        // The stepper, read in order: plus, the count, minus.
        auto* stepper = new QHBoxLayout;
        stepper->setSpacing(dpi(2));
        auto* plus = new PageButton(
            {QString(), PosIcon::plus, [this, id] { m_view->increment(id); }, Tone::plain});
        plus->setObjectName(QStringLiteral("phoneSellPlus_") + id);
        plus->setFixedSize(dpi(36), dpi(36));
        auto* qty = new PageButton(
            {line.qtyText, std::nullopt,
             [this, id] { showNumberPad(this, m_container, PadMode::qty, id); }, Tone::plain});
        qty->setObjectName(QStringLiteral("phoneSellQty_") + id);
        qty->setFixedHeight(dpi(36));
        qty->setMinimumWidth(dpi(40));
        auto* minus = new PageButton(
            {QString(), PosIcon::minus, [this, id] { m_view->decrement(id); }, Tone::plain});
        minus->setObjectName(QStringLiteral("phoneSellMinus_") + id);
        minus->setFixedSize(dpi(36), dpi(36));
        stepper->addWidget(plus);
        stepper->addWidget(qty);
        stepper->addWidget(minus);
        face->addLayout(stepper);

        // Stays empty when the price may not be changed. The surface is built either way, so the
        // layout is the same with and without a tap.
        std::function<void()> openPrice;
        if (line.priceTappable)
            openPrice = [this, id] { showNumberPad(this, m_container, PadMode::price, id); };
        auto* price =
            new PhoneSellSurface(QStringLiteral("phoneSellPrice_") + id, openPrice, false);
        auto* priceColumn = new QVBoxLayout;
        priceColumn->setContentsMargins(dpi(6), dpi(4), dpi(6), dpi(4));
        priceColumn->setSpacing(dpi(2));
        auto* net =
            new TextBlock(line.netText, AppText::mono(15).withWeight(800).withColor(T::ink));
        net->setObjectName(QStringLiteral("phoneSellNet"));
        net->setLtr(true);
        net->setAlign(TextBlock::Align::end);
        priceColumn->addWidget(net);
        auto* caption = new TextBlock(line.caption, AppText::sans(11).withWeight(600).withColor(
                                                        line.captionDanger ? T::danger : T::muted));
        caption->setObjectName(QStringLiteral("phoneSellCaption"));
        caption->setAlign(TextBlock::Align::end);
        priceColumn->addWidget(caption);
        // The price surface takes its own two texts, so a press on either reaches the surface and
        // opens the pad.
        price->take(priceColumn);
        face->addWidget(price);

        // Must follow the last part added to the face, or a drag starting on a later part would go
        // unnoticed.
        card->watchParts();
        m_lines->addWidget(card);
    }
}

// Builds the customer row and the row with the total and the checkout key. Both depend on the
// view, the key above all: its label, icon, tone and action are fixed when it is made.
void PhoneSellScreen::rebuildFoot(const PhoneSellView& view) {
    emptyRebuiltLayout(m_foot);
    auto* customers = new QHBoxLayout;
    customers->setSpacing(dpi(8));
    auto* walkIn =
        new PageChip({QStringLiteral("زبون نقدي"), view.walkIn, [this] { m_view->walkIn(); }});
    walkIn->setObjectName(QStringLiteral("phoneSellWalkIn"));
    customers->addWidget(walkIn);
    auto* field = new PhoneSellSurface(
        QStringLiteral("phoneSellCustomer"), [this] { pickCustomer(); }, true);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(dpi(10), dpi(6), dpi(10), dpi(6));
    row->setSpacing(dpi(8));
    row->addWidget(new Ic(PosIcon::user, 18, T::muted));
    auto* name =
        new TextBlock(view.customerText,
                      AppText::sans(13).withWeight(700).withColor(view.walkIn ? T::muted : T::ink));
    name->setObjectName(QStringLiteral("phoneSellCustomerName"));
    name->setSingleLine(true);
    row->addWidget(name, 1);
    row->addWidget(new Ic(PosIcon::chevL, 16, T::muted));
    // The icons and the name let the pointer through, so the whole field opens the customer
    // picker.
    field->take(row);
    customers->addWidget(field, 1);
    m_foot->addLayout(customers);

    auto* totals = new QHBoxLayout;
    auto* totalColumn = new QVBoxLayout;
    totalColumn->setSpacing(0);
    totalColumn->addWidget(new TextBlock(QStringLiteral("الإجمالي"),
                                         AppText::sans(12).withWeight(600).withColor(T::muted)));
    auto* total = new TextBlock(view.totalText + QStringLiteral(" د.ع"),
                                AppText::mono(22).withWeight(800).withColor(T::greenDark));
    total->setObjectName(QStringLiteral("phoneSellTotal"));
    total->setLtr(true);
    total->setAlign(TextBlock::Align::start);
    totalColumn->addWidget(total);
    totals->addLayout(totalColumn, 1);

    // While posting, the key has neither label nor icon, which leaves its face to the spinner. It
    // gets the checkout action only if the view enables it and an empty function otherwise. An
    // empty bill gives it the plain tone.
    auto* checkoutButton = new PageButton(
        {view.posting ? QString() : QStringLiteral("إتمام البيع"),
         view.posting ? std::nullopt : std::optional<PosIcon>(PosIcon::check),
         view.checkoutEnabled ? std::function<void()>([this] { checkout(); })
                              : std::function<void()>(),
         view.empty ? Tone::plain : Tone::accent, false, PagePhoneButton::stretch, true});
    checkoutButton->setObjectName(QStringLiteral("phoneSellCheckout"));
    checkoutButton->setMinimumWidth(dpi(150));
    checkoutButton->setMinimumHeight(dpi(48));
    if (view.posting) {
        auto* spinner = new PosSpinner(T::white, 2.4, 22, checkoutButton);
        spinner->setObjectName(QStringLiteral("phoneSellCheckoutSpinner"));
        // This layout holds only the spinner and keeps it in the middle at whatever width the
        // button gets.
        auto* centre = new QHBoxLayout(checkoutButton);
        centre->addWidget(spinner, 0, Qt::AlignCenter);
    }
    totals->addWidget(checkoutButton);
    m_foot->addLayout(totals);
}

// Changes only the holder's query; the fields and the sheet follow when the holder reports the
// change.
void PhoneSellScreen::typed(const QString& text) {
    m_view->setQuery(text);
}

void PhoneSellScreen::submit() {
    // Enter with no result adds nothing and keeps the text.
    if (m_view->submit())
        dropFocus();
}

void PhoneSellScreen::add(const QString& productId) {
    // As with submit(), the focus is given up only if the product went on the bill; otherwise the
    // search stays ready for typing.
    if (m_view->add(productId))
        dropFocus();
}

// Moves the focus to the screen itself, which takes no text, so an on-screen keyboard has no field
// to serve. It does so when a search field has the focus, or when the focus is nowhere or not
// inside the screen. Another widget of the screen, such as a stepper key, keeps it.
void PhoneSellScreen::dropFocus() {
    QWidget* focused = QApplication::focusWidget();
    if (focused == m_search || focused == m_sheetSearch || !focused || !isAncestorOf(focused))
        setFocus(Qt::OtherFocusReason);
}

void PhoneSellScreen::pickCustomer() {
    // The picker answers later, when the screen may be gone, so the callback holds a QPointer and
    // not `this`.
    QPointer<PhoneSellScreen> self(this);
    showCustomerPicker(this, m_container, [self](std::optional<CustomerChoice> choice) {
        // An empty choice leaves the bill's customer as it was.
        if (!self || !choice)
            return;
        // A choice without a name is passed on with an empty string.
        self->m_view->chooseCustomer(choice->id, choice->name.value_or(QString()));
    });
}

// Takes the line off the bill and offers to undo it. The holder returns what it removed, and that
// value is all the undo needs to put the line back.
void PhoneSellScreen::swiped(const QString& productId) {
    const auto removed = m_view->swipeRemove(productId);
    // Nothing was removed, so no message appears and an earlier undo stays.
    if (!removed)
        return;
    // Only the latest removal can be undone: a second swipe takes down the first message before
    // showing its own.
    if (m_undo)
        m_undo->dismiss();
    // Set after swipeRemove() has returned, so a show() run during that call still tests the
    // earlier removal.
    m_removed = removed;
    FloatingMessageOptions options;
    options.text = phone_sell_view::removedNotice(removed->line);
    options.durationMs = FloatingMessageOptions::kLongMs;
    options.width = 340;
    options.actionLabel = QStringLiteral("تراجع");
    QPointer<PhoneSellScreen> self(this);
    // The action carries its own copy of the removed line and does not read m_removed, which
    // show() may have reset or a later swipe replaced.
    options.action = [self, removed] {
        if (!self)
            return;
        self->m_view->restore(*removed);
        self->m_removed.reset();
    };
    // Without a messenger the line still goes, but no undo is offered and m_undo is left as it
    // was.
    if (FloatingMessenger* messenger = FloatingMessenger::of(this))
        m_undo = messenger->show(std::move(options));
}

void PhoneSellScreen::checkout() {
    submitSale(m_container, this);
}

// The screen comes back without a parent, so the caller must put it into a layout or another
// widget, or delete it. The parts are moved into it.
QWidget* makePhoneSellScreen(ProviderContainer& container, PhoneSellScreenParts parts) {
    return new PhoneSellScreen(container, std::move(parts));
}

}  // namespace velora
