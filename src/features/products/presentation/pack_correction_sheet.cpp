/*
 * Lets the user say why a product's pack is wrong, type the right pack, check the stock and prices
 * that follow, and send the correction. Typing goes through packChange(), which refills the
 * proposed shelf counts, and then through rebuild(), which lays the scrolled content out afresh
 * from the view holder's state. The number inputs outlive that content, so they are parked on the
 * body before the old content is deleted. The preview and submit() take their counts and prices
 * from the same functions, so both work from the same figures. While the holder is busy, going
 * back, choosing a reason and submitting do nothing.
 */
#include "features/products/presentation/pack_correction_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "domain/common/iqd.h"
#include "features/products/application/pack_correction_view.h"
#include "kit/editor/editor_buttons.h"
#include "kit/editor/editor_input.h"
#include "kit/editor/editor_palette.h"
#include "kit/editor/editor_parts.h"
#include "kit/editor/editor_shell.h"
#include "kit/layout/clear_scroll_area.h"
#include "kit/text/text_block.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

namespace view = pack_correction_view;

// Text with a line through it (the old cost).
class StrikeText : public TextBlock {
public:
    using TextBlock::TextBlock;

protected:
    // Draws the text first and then one line over it, at half the widget's height and across its
    // full width. That suits a single line of text, which is why holdingRow() sets
    // setSingleLine(true); wrapped text would get one stroke through the middle of the block.
    void paintEvent(QPaintEvent* event) override {
        TextBlock::paintEvent(event);
        QPainter p(this);
        p.setPen(QPen(style().color, dp(1.2)));
        p.drawLine(QPointF(0, height() / 2.0), QPointF(width(), height() / 2.0));
    }
};

// Two lifetimes meet here: the scroll area, the two buttons and the number inputs are kept between
// layouts, while the widgets around the inputs last until the next rebuild(). Don't keep a plain
// pointer to one of those across a rebuild.
class PackCorrectionBody : public QWidget {
public:
    // request.productId is read for m_view before request is moved into m_request. This depends on
    // m_view being declared ahead of m_request, because members are initialised in declaration
    // order.
    PackCorrectionBody(ProviderContainer& container,
                       product_form_seam::PackCorrectionRequest request)
        : m_view(new PackCorrectionViewHolder(container, request.productId, this)),
          m_request(std::move(request)) {
        setObjectName(QStringLiteral("packCorrection"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        m_scroll = clearScrollArea(this, QStringLiteral("packCorrectionScroll"));
        column->addWidget(m_scroll, 1);
        m_back = new EvGhostButton(QStringLiteral("رجوع"), [this] { back(); });
        m_back->setObjectName(QStringLiteral("packCorrectionBack"));
        // Starts without an action; rebuild() installs submit() once the entries are complete.
        m_submit = new EvSaveButton(QStringLiteral("صحّح التعبئة"), {}, EvGlyph::check);
        m_submit->setObjectName(QStringLiteral("packCorrectionSubmit"));
        column->addWidget(evButtonPair(m_back, m_submit));

        // Both inputs are created once and reused, so the typed text and the signal connections
        // survive each new layout of the content.
        m_count = new EvInput(EvInputOptions{.digits = true, .kind = EvInputKind::suffixed});
        m_count->setObjectName(QStringLiteral("packCorrectionCount"));
        m_pieces = new EvInput(EvInputOptions{.digits = true, .kind = EvInputKind::suffixed});
        m_pieces->setObjectName(QStringLiteral("packCorrectionPieces"));
        // They wait hidden under the body until packFields() places them in a field and shows
        // them.
        for (EvInput* input : {m_count, m_pieces}) {
            input->setParent(this);
            input->hide();
            QObject::connect(input->edit(), &QLineEdit::textChanged, this,
                             [this] { packChange(); });
        }
        // A load goes through loaded(), which discards the shelf counts. The plain changed signal
        // further down just lays out again, so a busy flag or an error doesn't cost the user what
        // was typed.
        connect(m_view, &PackCorrectionViewHolder::loaded, this,
                [this](bool first) { loaded(first); });
        connect(m_view, &PackCorrectionViewHolder::corrected, this, [this](const QString& message) {
            if (m_request.onCorrected)
                m_request.onCorrected(message);
        });
        connect(m_view, &StateHolderBase::changed, this, [this] { rebuild(); });
        // The first layout is made by hand, so the sheet has content before the holder sends a
        // signal.
        rebuild();
    }

    bool isBusy() const { return m_view->state().busy; }
    // Serves both the back button and the sheet's own close request. It is ignored during a
    // running correction, so the sheet stays open until the outcome arrives.
    void back() {
        if (!m_view->state().busy && m_request.onBack)
            m_request.onBack();
    }

private:
    // Turns the two text fields into a pack, or gives nothing while no product is loaded or the
    // text makes no valid pack. A returned value therefore also proves that product() can be
    // dereferenced, which ready() and the shelf field handler rely on.
    std::optional<PackConfig> newPack() const {
        if (!m_view->product())
            return std::nullopt;
        return view::typedPack(*m_view->product(), m_count->text(), m_pieces->text());
    }
    // One holding below zero is enough to block the whole correction: ready() refuses it and
    // rebuild() shows the note that asks for a stock count first.
    bool negative() const {
        return std::any_of(m_view->holdings().begin(), m_view->holdings().end(),
                           [](const PackHolding& h) { return h.oldQty < 0; });
    }
    // A holding has no field until packChange() has seen a valid pack, so a lookup without a match
    // gives empty text instead of failing.
    QString fieldText(const PackHolding& h) const {
        const auto it = m_fields.constFind(h.key());
        return it == m_fields.constEnd() ? QString() : (*it)->text();
    }
    // Decides whether the correction can be sent: a reason is chosen, the typed pack is valid and
    // differs from the stored one, and no holding is negative.
    bool ready() const {
        const auto next = newPack();
        // The order matters: testing next first keeps the dereference of product() behind it
        // valid.
        if (!m_reason || !next || view::sameAsNow(next, m_view->product()->pack) || negative())
            return false;
        // A mistyped pack recounts the stock, so every holding has to end at 1 or more; a count of
        // 0 keeps the button inactive. A repacked product sends no counts and skips this test.
        if (*m_reason == PackCorrectionReason::mistyped) {
            for (const PackHolding& h : m_view->holdings()) {
                if (view::newCount(fieldText(h), h, m_view->product()->pack, *next) < 1)
                    return false;
            }
        }
        return true;
    }

    // The product and its holdings arrived (again): the shelf counts start
    // afresh, and the first time the pack fields take the stored pack.
    void loaded(bool first) {
        m_touched.clear();
        // The fields may still sit in the old content, so they are released through the event
        // loop. Emptying m_fields right after makes packChange() create new ones for the new
        // holdings.
        for (EvInput* field : std::as_const(m_fields))
            field->deleteLater();
        m_fields.clear();
        // A later load leaves the pack fields as typed, so a refresh doesn't wipe the user's
        // entry.
        if (first) {
            const PackConfig& pack = m_view->product()->pack;
            // Without the flag, setting the first field would run packChange() on a half-filled
            // pair. One call at the end handles both together.
            m_applying = true;
            m_count->setText(QString::number(pack.stripsPerBox()));
            // The second field holds pieces per box, not per strip: 3 strips of 10 pieces show as
            // 3 and 30. Fewer than 2 pieces per strip shows as 1, which the field's hint explains
            // as not sold by the piece.
            m_pieces->setText(pack.piecesPerStrip() < 2
                                  ? QStringLiteral("1")
                                  : QString::number(pack.stripsPerBox() * pack.piecesPerStrip()));
            m_applying = false;
        }
        packChange();
    }

    // Refills the shelf counts from the typed pack and then lays out again. With an invalid pack
    // the shelf fields keep their last text, and the layout leaves the shelf out.
    void packChange() {
        if (m_applying)
            return;
        const auto next = newPack();
        if (m_view->product() && next) {
            // Set while the code itself writes to the fields, so their handlers don't take a
            // proposal for something the user typed.
            m_applying = true;
            for (const PackHolding& h : m_view->holdings()) {
                // A count the user has changed is kept, whatever pack is typed afterwards.
                if (m_touched.contains(h.key()))
                    continue;
                const QString proposal = view::proposedText(h, m_view->product()->pack, *next);
                auto it = m_fields.find(h.key());
                if (it == m_fields.end()) {
                    auto* field =
                        new EvInput(EvInputOptions{.digits = true, .kind = EvInputKind::suffixed});
                    field->setObjectName(QStringLiteral("packCorrectionShelf"));
                    field->setParent(this);
                    field->hide();
                    // The text goes in before the signal is connected, so creating a field
                    // triggers no handler.
                    field->setText(proposal);
                    // The handler keeps its own copies of the key and the holding, because the
                    // loop variable is a reference into the holder's list and is gone when the
                    // user types.
                    const QString key = h.key();
                    const PackHolding holding = h;
                    QObject::connect(
                        field->edit(), &QLineEdit::textChanged, this,
                        [this, key, holding](const QString& text) {
                            if (m_applying)
                                return;
                            // The proposal is worked out again for the pack typed at this moment.
                            // Text that differs from it marks the holding as touched; typing the
                            // proposal back in doesn't remove the mark, which lasts until the next
                            // load.
                            const auto now = newPack();
                            if (now &&
                                text != view::proposedText(holding, m_view->product()->pack, *now))
                                m_touched.insert(key);
                            rebuild();
                        });
                    m_fields.insert(h.key(), field);
                } else if ((*it)->text() != proposal) {
                    (*it)->setText(proposal);
                }
            }
            m_applying = false;
        }
        rebuild();
    }

    // Repeats the conditions under which rebuild() enables the button, so a tap that arrives late,
    // after the state has changed, sends nothing.
    void submit() {
        if (!ready() || m_view->state().busy || !m_request.posting)
            return;
        // ready() has just confirmed that both the pack and the reason have a value, which makes
        // the two dereferences in this method valid.
        const auto next = *newPack();
        const ProposedPrices prices = pricesAfterPack(
            m_view->product()->boxPriceIqd, m_view->product()->pack,
            m_view->product()->piecePriceIqd, m_view->product()->stripPriceIqd, next);
        // Stays empty for a repacked product, whose stock and costs remain as they are.
        QHash<QString, std::int64_t> counts;
        if (*m_reason == PackCorrectionReason::mistyped) {
            for (const PackHolding& h : m_view->holdings())
                counts.insert(h.key(),
                              view::newCount(fieldText(h), h, m_view->product()->pack, next));
        }
        m_view->correct(*m_request.posting, counts, prices, *m_reason, next);
    }

    // Keeps the persistent inputs out of the content about to be deleted.
    void detachInputs() {
        // Hiding an input takes the keyboard focus from it, so rebuild() notes the focused widget
        // and the caret before it calls detachInputs().
        for (EvInput* input : {m_count, m_pieces}) {
            input->setParent(this);
            input->hide();
        }
        for (EvInput* field : std::as_const(m_fields)) {
            field->setParent(this);
            field->hide();
        }
    }

    // Builds one holding's block: what it counted under the old pack, the editable count under the
    // new one, and the purchase cost before and after. The costs are passed in because they are
    // worked out over the whole stock in shelf().
    QWidget* holdingRow(const PackHolding& h, const PackConfig& next,
                        const QHash<QString, std::int64_t>& costs, QWidget* parent) {
        const PackConfig& current = m_view->product()->pack;
        auto* row = new QWidget(parent);
        row->setObjectName(QStringLiteral("packCorrectionHolding"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(6));
        auto* title = new TextBlock(view::holdingTitle(h), ev::text(ev::ink, 13.5, 800));
        title->setObjectName(QStringLiteral("packCorrectionHoldingTitle"));
        column->addWidget(title);
        const QString containers = view::oldContainers(h.oldQty, current);
        const QString pieces = view::oldPieces(h.oldQty, current);
        // The count in pieces is added in brackets when it reads differently from the count in
        // containers, so the same text isn't shown twice.
        auto* was = new TextBlock(
            QStringLiteral("كان: ") + containers +
                (containers != pieces
                     ? QStringLiteral(" (") + pieces + QStringLiteral(" بالتعبئة القديمة)")
                     : QString()),
            ev::text(ev::muted, 12.5));
        was->setObjectName(QStringLiteral("packCorrectionWas"));
        column->addWidget(was);
        // value() gives a null pointer for a holding without a field; the row then goes without
        // the input but still shows its figures.
        EvInput* input = m_fields.value(h.key());
        const std::int64_t count = view::newCount(fieldText(h), h, current, next);
        if (input) {
            input->setSuffix(next.nameOf(PackLevel::strip));
            input->setReadOnly(m_view->state().busy);
            // detachInputs() hid the input at the start of this layout, so it has to be shown
            // again explicitly.
            input->show();
            auto* field = new EvField(QStringLiteral("على الرف الآن"), input);
            field->setObjectName(QStringLiteral("packCorrectionShelfField"));
            // Pieces that don't fill a unit of the new pack are named in the hint, and just when
            // there are some.
            const std::int64_t loose = view::loosePieces(h, current, next);
            field->setError(
                count <= 0 ? std::optional<QString>(QStringLiteral("لا يصبح الرصيد صفراً بالتصحيح"))
                           : std::nullopt);
            field->setHint(loose > 0 ? std::optional<QString>(QStringLiteral("و") +
                                                              QString::number(loose) +
                                                              QLatin1Char(' ') + next.pieceName() +
                                                              QStringLiteral(" سائبة تبقى كما هي"))
                                     : std::nullopt);
            column->addWidget(field);
        }
        const QString unit = view::newUnit(next);
        auto* line = new QHBoxLayout;
        line->setSpacing(dpi(4));
        // Iqd::format() is used here for a plain quantity; the currency text is added by hand to
        // the cost further along the line.
        auto* head =
            new TextBlock(QStringLiteral("= ") + Iqd::format(count) + QLatin1Char(' ') + unit +
                              QStringLiteral(" · كلفة الشراء لل") + unit + QLatin1Char(' '),
                          ev::text(ev::body, 12.5));
        head->setObjectName(QStringLiteral("packCorrectionNewCount"));
        head->setSingleLine(true);
        line->addWidget(head);
        auto* old = new StrikeText(Iqd::format(h.unitCostIqd), ev::text(ev::muted, 12.5));
        old->setSingleLine(true);
        line->addWidget(old);
        line->addWidget(new TextBlock(QStringLiteral("←"), ev::text(ev::muted, 12.5)));
        // Costs are looked up by batch while counts go by holding key. A batch without a new cost
        // keeps showing its present unit cost, for example 250 → 250.
        auto* cost = new TextBlock(
            Iqd::format(costs.value(h.batchId, h.unitCostIqd)) + QStringLiteral(" د.ع"),
            ev::text(ev::ink, 12.5, 800));
        cost->setObjectName(QStringLiteral("packCorrectionNewCost"));
        cost->setSingleLine(true);
        line->addWidget(cost);
        line->addStretch(1);
        column->addLayout(line);
        return row;
    }

    // Works in a fixed order: remember the focus, detach the inputs, build the new content, swap
    // it in, set the button actions, restore the focus and fit the height. Detaching has to come
    // before the swap, because QScrollArea::setWidget() deletes the previous content and its
    // children.
    void rebuild() {
        // A guarded pointer, because the focused widget may belong to the content that is deleted
        // below.
        QPointer<QWidget> focused = QApplication::focusWidget();
        // A reason tile is rebuilt with the content: the focus moves to its
        // successor, so the keyboard keeps its place.
        const bool onReason = focused && focused->objectName() == QLatin1String("evChoiceTile") &&
                              isAncestorOf(focused);
        int caret = -1;
        if (auto* edit = qobject_cast<QLineEdit*>(focused.data()))
            caret = edit->cursorPosition();
        detachInputs();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, dpi(4), 0);
        column->setSpacing(dpi(12));
        const auto add = [column](QWidget* w, const char* name = nullptr) {
            if (name)
                w->setObjectName(QString::fromLatin1(name));
            column->addWidget(w);
        };
        const auto next = newPack();
        if (m_view->loading()) {
            add(new TextBlock(QStringLiteral("جارٍ قراءة الرصيد…"), ev::text(ev::muted, 14)),
                "packCorrectionLoading");
        } else if (!m_view->product()) {
            add(new TextBlock(QStringLiteral("لم تعد هذه المادة موجودة."), ev::text(ev::body, 14)),
                "packCorrectionGone");
        } else {
            const PackConfig& current = m_view->product()->pack;
            add(new TextBlock(QStringLiteral("الآن: ") + view::describe(current),
                              ev::text(ev::ink, 14, 700)),
                "packCorrectionNow");
            if (negative())
                add(new EvNote(QStringLiteral("في المادة رصيد سالب. صحّحه بالجرد أولاً، ثم صحّح "
                                              "التعبئة."),
                               true),
                    "packCorrectionNegative");
            QList<EvChoice> choices;
            // The order sets the tile positions, mistyped at 0 and repacked at 1; the focus code
            // at the end of rebuild() counts on it.
            for (PackCorrectionReason r :
                 {PackCorrectionReason::mistyped, PackCorrectionReason::repacked})
                choices.append({int(r), pack_correction_reason::label(r), QString()});
            auto* grid =
                new EvChoiceGrid(choices, m_reason ? QVariant(int(*m_reason)) : QVariant(),
                                 [this](const QVariant& v) {
                                     if (m_view->state().busy)
                                         return;
                                     m_reason = PackCorrectionReason(v.toInt());
                                     // The tap comes from a tile inside the content that rebuild()
                                     // deletes. Queuing the call lets the tile's handler return
                                     // first.
                                     QMetaObject::invokeMethod(
                                         this, [this] { rebuild(); }, Qt::QueuedConnection);
                                 });
            grid->setColumns(2);
            grid->setObjectName(QStringLiteral("packCorrectionReasons"));
            add(new EvField(QStringLiteral("ما الذي حدث؟"), grid));
            if (m_reason) {
                const bool mistyped = *m_reason == PackCorrectionReason::mistyped;
                add(new EvNote(
                        mistyped
                            ? QStringLiteral("العلب والأشرطة على الرف صحيحة، وعدد الحبات فيها كان "
                                             "خطأً. يُعاد حساب الرصيد بالتعبئة الصحيحة، وتُوزَّع "
                                             "كلفة كل دفعة على عددها الجديد — فلا ربح ولا خسارة.")
                            : QStringLiteral("الحبة حبة: الرصيد والكلفة لا يتغيّران. التعبئة "
                                             "الجديدة للمشتريات والمبيعات القادمة."),
                        false),
                    "packCorrectionReasonNote");
                column->addWidget(packFields(current, next, content));
                // The shelf and the price note follow once the typed pack is valid and really
                // differs; before that there is nothing to preview.
                if (next && !view::sameAsNow(next, current)) {
                    if (mistyped)
                        column->addWidget(shelf(*next, content));
                    const auto note =
                        view::priceNote(*m_view->product(), *next,
                                        pricesAfterPack(m_view->product()->boxPriceIqd, current,
                                                        m_view->product()->piecePriceIqd,
                                                        m_view->product()->stripPriceIqd, *next));
                    if (!note.isEmpty())
                        add(new EvNote(note.join(QLatin1Char('\n')), false),
                            "packCorrectionPriceNote");
                    if (mistyped)
                        add(evHint(QStringLiteral("حدّ النقص يبقى بعدد الأشرطة نفسه."), false));
                }
            }
            if (m_view->state().error)
                add(new EvNote(*m_view->state().error, true), "packCorrectionError");
            if (m_reason)
                add(evHint(QStringLiteral("يحتاج اتصالاً بالإنترنت. الفواتير السابقة لا تتغيّر — "
                                          "كل سطر فيها محفوظ بوحدته."),
                           false),
                    "packCorrectionOnline");
        }
        column->addStretch(1);
        m_scroll->setWidget(content);
        // After setWidget, which turns filling on: the card shows through.
        content->setAutoFillBackground(false);

        m_submit->setLabel(m_view->state().busy ? QStringLiteral("جارٍ التصحيح…")
                                                : QStringLiteral("صحّح التعبئة"));
        // posting must have a value too, since submit() dereferences it for the call to the
        // holder.
        const bool enabled = !m_view->state().busy && m_request.posting && next && ready();
        m_submit->setOnTap(enabled ? std::function<void()>([this] { submit(); })
                                   : std::function<void()>());
        m_back->setOnTap(m_view->state().busy ? std::function<void()>() : [this] { back(); });
        if (onReason && m_reason) {
            // The old tile is gone, so its successor is found through the new grid and the chosen
            // reason.
            if (auto* grid = content->findChild<EvChoiceGrid*>()) {
                const int index = *m_reason == PackCorrectionReason::mistyped ? 0 : 1;
                if (index < grid->tiles().size())
                    grid->tiles()[index]->setFocus(Qt::TabFocusReason);
            }
        } else if (focused && focused->isVisible() && isAncestorOf(focused)) {
            // Reached for widgets that outlived the swap, such as the inputs. One that wasn't
            // placed in the new content is still hidden and is left without focus.
            focused->setFocus();
            if (auto* edit = qobject_cast<QLineEdit*>(focused.data()); edit && caret >= 0)
                edit->setCursorPosition(caret);
        }
        // The sheet fits its card to the new content, up to what it allows.
        QWidget* sheet = parentWidget() ? parentWidget()->parentWidget() : nullptr;
        // Before the first real layout the viewport can be very narrow, which would make wrapped
        // text measure far too tall; dpi(300) is the least width assumed.
        const int width = std::max(dpi(300), m_scroll->viewport()->width());
        const int natural = content->layout()->hasHeightForWidth()
                                ? content->layout()->heightForWidth(width)
                                : content->sizeHint().height();
        // With dpi() at scale 1, a sheet 1000 high gives 800 - 150 = 650, so content of 900 gets
        // 650 and scrolls. Without a sheet, as during construction, the cap is dpi(420).
        const int cap = sheet ? int(sheet->height() * 0.8) - dpi(150) : dpi(420);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires: a sheet 200 high would give 160 - 150 = 10, and 60 is used.
        m_scroll->setMinimumHeight(std::clamp(natural, dpi(60), std::max(dpi(60), cap)));
        if (sheet) {
            // The sheet's size hasn't changed, so Qt would send no resize of its own; this one
            // makes the sheet's resize handling run again. sendEvent() delivers it before
            // returning, so an event on the stack is enough.
            QResizeEvent event(sheet->size(), sheet->size());
            QCoreApplication::sendEvent(sheet, &event);
        }
    }

    QWidget* packFields(const PackConfig& current, const std::optional<PackConfig>& next,
                        QWidget* parent) {
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("packCorrectionPack"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(10));
        m_count->setReadOnly(m_view->state().busy);
        m_pieces->setReadOnly(m_view->state().busy);
        m_count->show();
        // A product sold by strip asks for strips and pieces per box. Otherwise one count is
        // enough and the second input stays hidden, though newPack() still reads its text.
        if (current.sellsByStrip()) {
            m_count->setSuffix(QStringLiteral("شريط"));
            m_pieces->setSuffix(current.pieceName());
            m_pieces->show();
            auto* strips = new EvField(QStringLiteral("أشرطة في العلبة"), m_count);
            auto* pieces = new EvField(QStringLiteral("حبات في العلبة"), m_pieces);
            pieces->setObjectName(QStringLiteral("packCorrectionPiecesField"));
            pieces->setError(view::countsProblem(current, m_count->text(), m_pieces->text()));
            pieces->setHint(
                QStringLiteral("كما على العلبة — تُقسم على الأشرطة · 1 = لا تُباع بالحبة"));
            column->addWidget(evTwo(strips, pieces));
        } else {
            m_count->setSuffix(current.pieceName());
            column->addWidget(new EvField(QStringLiteral("العدد في العلبة"), m_count));
        }
        // The new units are listed for a changed pack. The comparison is made again in the else
        // branch because this test also fails when no valid pack is typed.
        if (next && !view::sameAsNow(next, current)) {
            QList<EvUnitChip> chips;
            for (const auto& chip : view::unitChips(*next))
                chips.append({chip.unit, chip.count, chip.other});
            if (!chips.isEmpty()) {
                auto* shown = evUnitChips(chips);
                shown->setObjectName(QStringLiteral("packCorrectionChips"));
                column->addWidget(shown);
            }
        } else if (view::sameAsNow(next, current)) {
            auto* same = evHint(QStringLiteral("هذه هي التعبئة الحالية."), false);
            same->setObjectName(QStringLiteral("packCorrectionSame"));
            column->addWidget(same);
        }
        return box;
    }

    // Used for a mistyped pack alone. Without holdings there is nothing to recount, so a note
    // takes the place of the rows.
    QWidget* shelf(const PackConfig& next, QWidget* parent) {
        if (m_view->holdings().isEmpty()) {
            auto* note =
                new EvNote(QStringLiteral("لا رصيد للمادة الآن — تتغيّر التعبئة وحدّ النقص فقط."),
                           false, {}, {}, parent);
            note->setObjectName(QStringLiteral("packCorrectionNoStock"));
            return note;
        }
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("packCorrectionShelf"));
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(dpi(12));
        column->addWidget(evSub(QStringLiteral("الرصيد بعد التصحيح")));
        // newCosts() takes the holdings and their counts together, so the counts are collected in
        // full before the first row is built.
        QHash<QString, std::int64_t> counts;
        for (const PackHolding& h : m_view->holdings())
            counts.insert(h.key(), view::newCount(fieldText(h), h, m_view->product()->pack, next));
        const auto costs = view::newCosts(m_view->holdings(), counts);
        for (const PackHolding& h : m_view->holdings())
            column->addWidget(holdingRow(h, next, costs, box));
        return box;
    }

    PackCorrectionViewHolder* m_view;
    product_form_seam::PackCorrectionRequest m_request;
    QScrollArea* m_scroll;
    EvGhostButton* m_back;
    EvSaveButton* m_submit;
    EvInput* m_count;
    EvInput* m_pieces;
    // Shelf inputs by holding key. The entries are plain pointers owned through the Qt parent, so
    // loaded() has to empty the table when it lets the inputs go.
    QHash<QString, EvInput*> m_fields;
    // Keys of the holdings whose count the user has changed; packChange() skips them when the pack
    // changes.
    QSet<QString> m_touched;
    // Empty until a tile is tapped, and a reload keeps the choice.
    std::optional<PackCorrectionReason> m_reason;
    // True while packChange() or loaded() writes to the inputs; the text handlers return at once
    // when they see it.
    bool m_applying = false;
};

}  // namespace

QWidget* buildPackCorrectionSheet(ProviderContainer& container,
                                  product_form_seam::PackCorrectionRequest request) {
    auto* body = new PackCorrectionBody(container, std::move(request));
    QPointer<PackCorrectionBody> guard(body);
    // The close callback belongs to the sheet and could run after the body is gone, so it holds a
    // guarded pointer. The body expects the sheet to be its grandparent, which is how rebuild()
    // finds it to limit the height.
    auto* sheet = new EvSheet(QStringLiteral("تصحيح التعبئة"), {body}, [guard] {
        if (guard)
            guard->back();
    });
    return sheet;
}

}  // namespace velora
