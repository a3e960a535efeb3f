/*
 * Builds what stands in for a posting page while the gate is shut. The GateScreen constructor
 * reads the gate once and adds the view that fits its case: a spinner, a card of text, or the form
 * that opens a cash shift. The form keeps no copy of the drawer, profile or permission state;
 * refresh() reads them again on each change and sets the widgets from them. The button and Enter
 * both lead to openShift(), which hands the request to the view holder, and refresh() reads the
 * progress or failure from shiftActionProvider.
 */
#include "features/shifts/presentation/gate_screen.h"

#include "core/providers/provider_container.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "domain/common/iqd.h"
#include "features/shifts/application/open_shift_view.h"
#include "features/shifts/application/shift_action.h"
#include "features/shifts/presentation/shift_parts.h"
#include "kit/auth/auth_gate_card.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/modal/pos_modal_button.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velora {

namespace {

using shift_parts::IconNote;

// A centred scrolling column no wider than `width`.
QScrollArea* centredColumn(QWidget* content, int width) {
    // Nothing here has a parent yet. setWidget() gives the page to the scroll area, and the
    // caller's layout takes the scroll area in turn.
    auto* scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);  // its contents take the focus
    scroll->setFrameShape(QFrame::NoFrame);
    // The page has to fill the viewport, or the centring below would have no spare room to work
    // in.
    scroll->setWidgetResizable(true);
    auto* page = new QWidget;
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(dpi(20), dpi(32), dpi(20), dpi(32));
    // This is a maximum and not a fixed width, so a narrower window can still shrink the content.
    content->setMaximumWidth(dpi(width));
    outer->addWidget(content, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    scroll->setWidget(page);
    return scroll;
}

// A square tile in a soft colour holding a large icon.
class IconTile : public QWidget {
public:
    IconTile(PosIcon icon, QColor ink, QColor fill) : m_fill(std::move(fill)) {
        // The icon of 30 sits in a tile of 64, which leaves about 17 around it at scale 1; the
        // layout adds no margin of its own.
        setFixedSize(dpSize(64, 64));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new Ic(icon, 30, ink), 0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without a pen the rounded square is fill alone, with no outline drawn around it.
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), dp(18), dp(18));
    }

private:
    QColor m_fill;
};

// What blocks posting: the kit's gate card in its blocked tone (icon, title
// and text, no action), centred in a scrolling column and as wide as the
// column lets it be.
class BlockedColumn : public QScrollArea {
public:
    BlockedColumn(PosIcon icon, const QString& title, const QString& text) {
        setObjectName(QStringLiteral("gateBlocked"));
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        auto* page = new QWidget;
        auto* outer = new QHBoxLayout(page);
        outer->setContentsMargins(dpi(20), dpi(32), dpi(20), dpi(32));
        m_card = new GateCard({.title = title, .text = text, .icon = icon, .tone = Tone::warn});
        outer->addWidget(m_card, 0, Qt::AlignHCenter | Qt::AlignVCenter);
        setWidget(page);
    }

protected:
    // The card is told its width by hand on every resize. The 40 taken off stands for the two side
    // margins of 20 set in the constructor: at scale 1 a viewport of 360 leaves the card 320. A
    // viewport narrower than the margins gives 0, not a negative width.
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        m_card->setAvailableWidth(std::max(0, viewport()->width() - dpi(40)));
    }

private:
    GateCard* m_card;
};

// The form that opens a cash shift.
class OpenShiftPanel : public QWidget {
public:
    // The widgets are made before any listening starts, because refresh() reaches into nearly all
    // of them; the call at the end fills in the first state.
    explicit OpenShiftPanel(ProviderContainer& container)
        : m_container(container), m_drawer(new OpenShiftViewHolder(container, this)) {
        setObjectName(QStringLiteral("openShiftPanel"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(dpi(14));
        layout->addWidget(new IconTile(PosIcon::cash, T::brand, T::brandSoft), 0, Qt::AlignHCenter);
        auto* title = shift_parts::text(QStringLiteral("افتح جلسة نقدية"), 21, T::ink, 800);
        title->setAlign(TextBlock::Align::center);
        layout->addWidget(title);
        m_subtitle = shift_parts::text({}, 13.5, T::muted, 500);
        m_subtitle->setObjectName(QStringLiteral("openShiftSubtitle"));
        m_subtitle->setAlign(TextBlock::Align::center);
        layout->addWidget(m_subtitle);

        // This gap and the carry note swap places: refresh() shows the gap while the drawer's
        // opening is not known.
        m_gap = new QWidget;
        m_gap->setFixedHeight(dpi(8));
        layout->addWidget(m_gap);
        m_carry = new IconNote(PosIcon::wallet);
        m_carry->setObjectName(QStringLiteral("carryNote"));
        layout->addWidget(m_carry);

        // The label, field and warning share one container so that refresh() can show or hide them
        // together.
        m_floatBlock = new QWidget;
        auto* floatLayout = new QVBoxLayout(m_floatBlock);
        floatLayout->setContentsMargins(0, 0, 0, 0);
        floatLayout->setSpacing(dpi(6));
        floatLayout->addWidget(
            shift_parts::text(QStringLiteral("النقد الموجود في الدرج الآن"), 13, T::ink, 700));
        m_float = shift_parts::moneyField(QStringLiteral("openingFloatField"));
        m_float->setText(QStringLiteral("0"));
        floatLayout->addWidget(m_float);
        floatLayout->addWidget(shift_parts::text(
            QStringLiteral("هذه المرة الوحيدة التي يُكتب فيها رصيد الدرج. بعد اليوم يُشتَقّ من "
                           "الفكة المتروكة في إغلاق اليوم السابق. عُدّه قبل أن تكتبه — لا يمكن "
                           "تعديله إلا بحركة نقد مسجّلة."),
            12, T::muted));
        layout->addWidget(m_floatBlock);

        // These two layouts start empty and are filled by refresh(), one with the last failure and
        // the other with the note about a missing permission.
        m_failure = new QVBoxLayout;
        layout->addLayout(m_failure);
        m_rights = new QVBoxLayout;
        layout->addLayout(m_rights);

        m_open = new PosModalButton(QStringLiteral("فتح الجلسة"), {}, Tone::accent, PosIcon::check);
        m_open->setObjectName(QStringLiteral("openShiftButton"));
        m_open->setDefault(true);
        layout->addWidget(m_open);

        // The lambda is generic because the providers it listens to carry values of different
        // types. It ignores the value, since refresh() reads everything again.
        auto refresh = [this](const auto&) { this->refresh(); };
        container.listen(shiftActionProvider, this, refresh);
        container.listen(currentProfileProvider, this, refresh);
        connect(m_drawer, &StateHolderBase::changed, this, [this] { this->refresh(); });
        container.listen(canProvider(Permission::openShift), this, refresh);
        // The float is submitted by Enter as the button would be.
        m_float->edit()->setProperty("submitsDefault", true);
        // Enter goes through the button instead of calling openShift() directly, so whatever keeps
        // the button from acting also holds for the keyboard.
        connect(m_float->edit(), &QLineEdit::returnPressed, this, [this] {
            if (m_open->isEnabledButton())
                m_open->activate();
        });
        this->refresh();
    }

private:
    // Sets the whole panel from the current sources. It may run at any time and in any order of
    // changes, so each part has to cope with a source that has no value yet.
    void refresh() {
        const auto profile = m_container.read(currentProfileProvider);
        const auto* who = profile.valueOrNull();
        // The name stays empty while the profile is loading, has failed or holds nobody, and the
        // subtitle then drops the name and the dash.
        const QString name = who && who->has_value() ? (*who)->fullName : QString();
        m_subtitle->setText(name.isEmpty()
                                ? QStringLiteral("لا يمكن البيع قبل فتح الجلسة")
                                : name + QStringLiteral(" — لا يمكن البيع قبل فتح الجلسة"));

        const OpenShiftSources drawer = m_drawer->state();
        // Null means that the drawer's opening is not known yet; in that case neither the float
        // block nor the carry note is shown.
        const DrawerOpening* opening = drawer.opening ? &*drawer.opening : nullptr;
        m_gap->setVisible(opening == nullptr);
        const bool asksFloat = opening && opening->firstEver;
        // This must be read before setVisible() below, as it catches the change from hidden to
        // shown. isHidden() tells the block's own state even while the window is not on screen;
        // with isVisible() a refresh before that would take the focus and select the text again.
        const bool floatArrives = asksFloat && m_floatBlock->isHidden();
        m_floatBlock->setVisible(asksFloat);
        if (floatArrives) {
            // The count is what there is to do here: the field takes the
            // focus with its 0 chosen, so the first digit replaces it.
            m_float->edit()->setFocus(Qt::OtherFocusReason);
            m_float->edit()->selectAll();
        }
        // The note is for a drawer with a past. On the very first opening the float block takes
        // its place, so the two are never shown together.
        m_carry->setVisible(opening && !opening->firstEver);
        if (opening && !opening->firstEver)
            showCarry(*opening);

        const ShiftActionState& state = m_container.read(shiftActionProvider).state();
        const auto* failed = std::get_if<ShiftActionFailed>(&state);
        // Without a failure the text is empty, so a message from an earlier try does not stay
        // behind once the state moves on.
        showNoteIn(m_failure, QStringLiteral("openShiftError"),
                   failed ? failed->failure.message() : QString());
        const bool allowed = m_container.read(canProvider(Permission::openShift));
        showNoteIn(m_rights, QStringLiteral("openShiftRights"),
                   allowed
                       ? QString()
                       : QStringLiteral("حسابك لا يملك صلاحية «فتح جلسة». يفتحها زميل يملكها، أو "
                                        "يفعّلها صاحب الصيدلية من الصلاحيات."));
        const bool busy = std::holds_alternative<ShiftBusy>(state);
        m_open->setLabel(busy ? QStringLiteral("جارٍ الفتح…") : QStringLiteral("فتح الجلسة"));
        m_open->setBusy(busy);
        // While an opening runs, or without the permission, the button gets an empty action, so a
        // second press cannot start a second opening.
        m_open->setAction(busy || !allowed ? std::function<void()>() : [this] { openShift(); });
    }

    // Chooses the note from three cases, tested in this order: the day's balance is already
    // recorded, the drawer starts at zero, or it starts with an amount carried over. The first has
    // to come first, since the closing float no longer describes the drawer then.
    void showCarry(const DrawerOpening& opening) {
        if (opening.alreadyOpened) {
            // The balance may still be missing here, and the note then says that the drawer is
            // open without naming a figure.
            const auto balance = m_drawer->state().balanceIqd;
            const auto* amount = balance ? &*balance : nullptr;
            m_carry->set(amount ? QStringLiteral("الدرج فيه الآن ") + isolate(Iqd::format(*amount))
                                : QStringLiteral("الدرج مفتوح على رصيد اليوم"),
                         QStringLiteral("رصيد اليوم مُسجَّل فعلاً — هذه الجلسة لا تضيف قيداً"),
                         T::brandDeep, T::brandSoft);
            return;
        }
        const QString day = opening.businessDate.value_or(QString());
        // With nothing carried over the wording depends on the day: no date gives the general
        // line, an unsealed day says no cash remained in its drawer, and a sealed one says its
        // closing left no float.
        if (opening.closingFloatIqd == 0) {
            m_carry->set(QStringLiteral("الدرج فارغ"),
                         day.isEmpty() ? QStringLiteral("لم تُترك فكة — تبدأ الجلسة على صفر")
                         : opening.fromUnsealedDay
                             ? QStringLiteral("لم يبقَ نقد في درج يوم ") + day +
                                   QStringLiteral(" — تبدأ الجلسة على صفر")
                             : QStringLiteral("لم تُترك فكة في إغلاق ") + day +
                                   QStringLiteral(" — تبدأ الجلسة على صفر"),
                         T::muted, T::soft);
            return;
        }
        m_carry->set(
            QStringLiteral("الدرج يفتح على ") + isolate(Iqd::format(opening.closingFloatIqd)),
            opening.fromUnsealedDay ? QStringLiteral("رصيد درج يوم ") + day +
                                          QStringLiteral(" — لم يُختم بعد، فينتقل كما هو")
                                    : QStringLiteral("الفكة المتروكة من إغلاق ") + day,
            T::brandDeep, T::brandSoft);
    }

    // A typed amount is passed on only for the first opening ever. Otherwise the holder gets an
    // empty optional, which keeps apart "nothing was asked" and "0 was typed".
    void openShift() {
        const auto& opening = m_drawer->state().opening;
        std::optional<std::int64_t> typed;
        // Text that does not parse as digits counts as 0, the same value the field starts with.
        if (opening && opening->firstEver)
            typed = tryParseDigits(m_float->text()).value_or(0);
        m_drawer->openShift(typed);
    }

    ProviderContainer& m_container;
    OpenShiftViewHolder* m_drawer;
    TextBlock* m_subtitle;
    QWidget* m_gap;
    IconNote* m_carry;
    QWidget* m_floatBlock;
    ModalTextField* m_float;
    QVBoxLayout* m_failure;
    QVBoxLayout* m_rights;
    PosModalButton* m_open;
};

}  // namespace

// The gate is only read here and not kept, so a later change of it does not reach this widget. A
// case that matches none of the branches leaves the screen empty.
GateScreen::GateScreen(ProviderContainer& container, const PostingGate& gate, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("gateScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spinner is added with centre alignment, so it keeps its own size in the middle of the
    // page.
    if (std::holds_alternative<SessionLoading>(gate)) {
        auto* spinner = new PosSpinner(T::brand);
        spinner->setObjectName(QStringLiteral("gateLoading"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (const auto* closed = std::get_if<DayClosed>(&gate)) {
        // The date is isolated so that its digits and dashes keep their order inside the Arabic
        // sentence.
        layout->addWidget(
            new BlockedColumn(PosIcon::calendar, QStringLiteral("يوم العمل مُغلق"),
                              QStringLiteral("تم إغلاق يوم ") + isolate(closed->businessDate) +
                                  QStringLiteral(".\nلا يمكن ترحيل أي حركة إليه — يجب على المالك "
                                                 "إعادة فتح اليوم مع تسجيل السبب.")));
    } else if (std::holds_alternative<NoTerminal>(gate)) {
        layout->addWidget(
            new BlockedColumn(PosIcon::settings, QStringLiteral("الجهاز غير مُهيّأ"),
                              QStringLiteral("لم يتم ربط هذا الجهاز بنقطة بيع بعد.\nيجب على المالك "
                                             "تهيئة الجهاز وتعيين رمز له قبل إصدار أي فاتورة.")));
    } else if (std::holds_alternative<NoOpenShift>(gate)) {
        // This is the one branch that uses the container, as the other views have nothing to
        // listen to.
        layout->addWidget(centredColumn(new OpenShiftPanel(container), 420));
    }
}

}  // namespace velora
