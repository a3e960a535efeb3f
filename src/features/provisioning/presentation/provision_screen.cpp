/*
 * Builds the form that gives this device its code, or a card that turns away roles which may not
 * do so. Edits and taps change a few fields, chiefly the confirmation flag and the current
 * message, and then call render(), which derives what is visible from those fields, the texts and
 * the registered list. submit() checks the code locally before handing it to the view holder,
 * whose refusal returns as the message. Nothing here reacts to success; only the busy state is
 * followed.
 */
#include "features/provisioning/presentation/provision_screen.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "features/provisioning/application/provision_rules.h"
#include "features/provisioning/application/provision_view.h"
#include "features/signin/application/session_commands.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_gate_card.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/signin_parts.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/hover_button.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace velora {

namespace {

using provisioning::codeInUse;
using provisioning::reclaimText;

}  // namespace

// The side pane: the number of the first sale, the name and the code.
class ProvisionScreen::FirstInvoice : public QWidget {
public:
    explicit FirstInvoice(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("provisionFirstInvoice"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        m_number =
            new TextBlock(QString(), AppText::mono(19).withWeight(800).withColor(T::brand), this);
        m_number->setObjectName(QStringLiteral("provisionPreviewNumber"));
        m_number->setLtr(true);
        m_number->setSingleLine(true);
        m_number->setAlign(TextBlock::Align::center);
        column->addWidget(m_number);
        column->addWidget(new DashedRule(T::line, this));
        m_name = new AuthPreviewRow(QStringLiteral("الجهاز"), std::nullopt, false, this);
        m_name->setObjectName(QStringLiteral("provisionPreviewName"));
        column->addWidget(m_name);
        m_code = new AuthPreviewRow(QStringLiteral("الرمز"), std::nullopt, true, this);
        m_code->setObjectName(QStringLiteral("provisionPreviewCode"));
        column->addWidget(m_code);
    }
    // Takes the raw field texts and normalises them itself. A name of spaces only counts as none,
    // so the row gets no value instead of a blank one.
    void present(const QString& code, const QString& name) {
        m_number->setText(provisioning::previewNumber(code));
        const QString c = codeInUse(code);
        const QString n = name.trimmed();
        m_name->setValue(n.isEmpty() ? std::nullopt : std::optional<QString>(n));
        m_code->setValue(c.isEmpty() ? std::nullopt : std::optional<QString>(c));
    }

private:
    TextBlock* m_number;
    AuthPreviewRow* m_name;
    AuthPreviewRow* m_code;
};

// For a role that may not provision, only the gate card is built and the constructor returns
// early. The form's widgets do not exist then, which is why setRegisteredCodes() and render() test
// a pointer before they touch any of them.
ProvisionScreen::ProvisionScreen(ProviderContainer& container, QString pharmacyId,
                                 QString pharmacyName, QString profileId, QString role,
                                 QStringList registeredCodes, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_view(new ProvisionViewHolder(container, this)),
      m_pharmacyId(std::move(pharmacyId)),
      m_pharmacyName(std::move(pharmacyName)),
      m_profileId(std::move(profileId)),
      m_registered(std::move(registeredCodes)) {
    setObjectName(QStringLiteral("provisionScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    if (!provisioning::mayProvision(role)) {
        outer->addWidget(buildNotYours());
        return;
    }

    AuthScaffold::Options options;
    options.brandTitle = m_pharmacyName;
    options.brandSubtitle = QStringLiteral("ربط هذا الجهاز");
    options.title = QStringLiteral("تهيئة هذا الجهاز");
    options.subtitle = m_pharmacyName + QStringLiteral(
                                            "\nيُعطى كل جهاز رمزاً خاصاً به، ويُستخدم "
                                            "في ترقيم كل فاتورة تُصدر منه.");
    options.cardWidth = 460;
    options.wideWidth = 900;
    options.previewCaption = QStringLiteral("أول فاتورة من هذا الجهاز");
    m_scaffold = new AuthScaffold(options, this);
    outer->addWidget(m_scaffold);

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    // Shared by the code, name and confirmation fields, so Enter in any of them does the same as
    // the button.
    const auto enter = [this] { submit(); };
    AuthField::Options code;
    code.label = QStringLiteral("رمز الجهاز");
    code.placeholder = QStringLiteral("POS1");
    code.ltr = true;
    code.icon = PosIcon::grid;
    code.focusOnOpen = true;
    code.keyboard = Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText;
    code.onEnter = enter;
    m_code = new AuthField(code, body);
    m_code->setObjectName(QStringLiteral("provisionCode"));
    // The suggestion is remembered beside the field so that setRegisteredCodes() can later tell an
    // untouched suggestion from a code the user typed.
    m_suggested = provisioning::suggestCode(m_registered);
    m_code->setText(m_suggested);
    column->addWidget(m_code);
    m_inlineNumber = new TextBlock(QString(), AppText::mono(11.5).withColor(T::muted), body);
    m_inlineNumber->setObjectName(QStringLiteral("provisionInlineNumber"));
    column->addWidget(m_inlineNumber);
    AuthField::Options name;
    name.label = QStringLiteral("اسم الجهاز");
    name.placeholder = QStringLiteral("الكاونتر الأمامي");
    name.icon = PosIcon::edit;
    name.onEnter = enter;
    m_name = new AuthField(name, body);
    m_name->setObjectName(QStringLiteral("provisionName"));
    m_name->setText(QStringLiteral("نقطة البيع"));
    column->addWidget(m_name);
    m_registeredSlot = new QWidget(body);
    new QVBoxLayout(m_registeredSlot);
    m_registeredSlot->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_registeredSlot);

    m_reclaim = new HoverButton(body);
    m_reclaim->setObjectName(QStringLiteral("provisionReclaim"));
    auto* reclaim = new QHBoxLayout(m_reclaim);
    reclaim->setContentsMargins(dpi(12), dpi(10), dpi(12), dpi(10));
    reclaim->setSpacing(dpi(10));
    // An empty widget that only reserves room in the layout; the button's painter draws the tick
    // box at its geometry.
    auto* square = new QWidget(m_reclaim);
    square->setObjectName(QStringLiteral("provisionReclaimSquare"));
    square->setFixedSize(dpi(20), dpi(20));
    reclaim->addWidget(square, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(3));
    auto* line = new TextBlock(QStringLiteral("هذا هو الجهاز نفسه بعد إعادة التثبيت"),
                               AppText::sans(13).withWeight(800).withColor(T::ink), m_reclaim);
    texts->addWidget(line);
    auto* detail = new TextBlock(QString(), AppText::sans(11.5).withColor(T::ink2), m_reclaim);
    detail->setObjectName(QStringLiteral("provisionReclaimText"));
    texts->addWidget(detail);
    reclaim->addLayout(texts, 1);
    // The children let mouse events through, so a click on the text or the square reaches the
    // button beneath and toggles it.
    for (QWidget* child : {square, static_cast<QWidget*>(line), static_cast<QWidget*>(detail)}) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The painter is stored in the button and may be called at any repaint, so it holds guarded
    // pointers to the screen and the square rather than bare ones.
    QPointer<ProvisionScreen> self(this);
    QPointer<QWidget> squareAt(square);
    m_reclaim->setPainter(
        [self, squareAt](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            // Read at paint time, not captured: the same painter serves both states, and render()
            // asks for a repaint after the flag changes.
            const bool on = self && self->m_confirmed;
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath box;
            box.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
            p.fillPath(box, on ? T::brandSoft : (look.hovered ? T::soft : T::white));
            p.setPen(QPen(on ? T::brand : T::line, 1.2));
            p.drawPath(box);
            if (!squareAt) {
                return;
            }
            // The square is a direct child of the button, so its geometry is already in the
            // painter's coordinates. The inset of one pixel leaves room for the outline's stroke.
            const QRectF sq = QRectF(squareAt->geometry()).adjusted(1, 1, -1, -1);
            QPainterPath mark;
            mark.addRoundedRect(sq, dp(5), dp(5));
            if (on) {
                p.fillPath(mark, T::brand);
                Ic::paint(p, sq.adjusted(dp(2), dp(2), -dp(2), -dp(2)), PosIcon::check, T::white);
            } else {
                p.setPen(QPen(T::muted, 1.5));
                p.drawPath(mark);
            }
        });
    // Confirming drops the message, as it may be the very request to confirm. The next check then
    // asks for the code to be typed again. Withdrawing the confirmation leaves a message in place.
    m_reclaim->setOnTap([this] {
        m_confirmed = !m_confirmed;
        if (m_confirmed) {
            m_message.reset();
        }
        render();
    });
    column->addWidget(m_reclaim);
    AuthField::Options retired;
    retired.placeholder = QStringLiteral("POS1");
    retired.ltr = true;
    retired.icon = PosIcon::grid;
    retired.keyboard = Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText;
    retired.onEnter = enter;
    m_retiredBox = new QWidget(body);
    m_retiredBox->setObjectName(QStringLiteral("provisionRetiredBox"));
    auto* retiredColumn = new QVBoxLayout(m_retiredBox);
    retiredColumn->setContentsMargins(0, 0, 0, 0);
    retiredColumn->setSpacing(dpi(6));
    m_retiredPrompt = new TextBlock(
        QString(), AppText::sans(12.5).withWeight(700).withColor(T::ink), m_retiredBox);
    m_retiredPrompt->setObjectName(QStringLiteral("provisionRetiredPrompt"));
    retiredColumn->addWidget(m_retiredPrompt);
    m_retired = new AuthField(retired, m_retiredBox);
    m_retired->setObjectName(QStringLiteral("provisionRetired"));
    retiredColumn->addWidget(m_retired);
    // Hidden explicitly before it joins the layout; otherwise it would be shown together with its
    // parent, before any code was confirmed.
    m_retiredBox->hide();
    column->addWidget(m_retiredBox);
    m_messageSlot = new QWidget(body);
    m_messageSlot->setObjectName(QStringLiteral("provisionMessage"));
    new QVBoxLayout(m_messageSlot);
    m_messageSlot->layout()->setContentsMargins(0, 0, 0, 0);
    m_messageSlot->hide();
    column->addWidget(m_messageSlot);
    m_scaffold->setBody(body);

    m_button = new AuthButton(QStringLiteral("تهيئة وبدء العمل"), [this] { submit(); });
    m_button->setObjectName(QStringLiteral("provisionButton"));
    m_scaffold->setPrimaryButton(m_button);
    m_footnote = new TextBlock(
        QStringLiteral("لا يمكن تغيير رمز الجهاز بعد التهيئة، لأن أرقام الفواتير الصادرة تعتمد "
                       "عليه."),
        AppText::sans(11).withColor(T::muted).withLineHeight(1.6));
    m_footnote->setObjectName(QStringLiteral("provisionFootnote"));
    m_scaffold->setClosingNote(m_footnote);
    // Owned by the frame even while it has no room to show it.
    m_preview = new FirstInvoice(m_scaffold);
    m_preview->hide();
    m_scaffold->setSidePreview(m_preview);

    // Must come after all the form's widgets are created, because it ends in render(), which uses
    // the button, footnote and preview too. It also precedes the connections below, so filling in
    // the suggestion does not run their handlers. The list is passed by value, so the member is
    // copied before it is moved back into itself.
    setRegisteredCodes(m_registered);
    // A confirmation holds for one code only. If POS1 was confirmed and the text becomes POS2,
    // both the flag and the retyped code are dropped, so a second registered code cannot inherit
    // the consent given for the first.
    connect(m_code, &AuthField::textChanged, this, [this] {
        m_confirmed = false;
        m_retired->setText(QString());
        render();
    });
    // The message stays while the retyped code is incomplete and goes once nothing is wrong any
    // more. With POS1 registered and confirmed, "POS" keeps it and "POS1" clears it. No new
    // message is raised while typing; that happens on submit.
    connect(m_retired, &AuthField::textChanged, this, [this] {
        if (m_message && !provisioning::codeProblem(m_code->text(), m_registered, m_confirmed,
                                                    m_retired->text())) {
            m_message.reset();
        }
        render();
    });
    connect(m_name, &AuthField::textChanged, this, [this] { render(); });
    // Which parts are shown depends on whether the frame has room for two panes, so a new
    // arrangement needs a new render.
    connect(m_scaffold, &AuthScaffold::arranged, this, [this] { render(); });
    connect(m_view, &StateHolderBase::changed, this, [this] { render(); });
    connect(m_view, &ProvisionViewHolder::refused, this, [this](const QString& text) {
        m_message = text;
        render();
    });
    render();
}

ProvisionScreen::~ProvisionScreen() = default;

// May be called again whenever the list changes; on the gate card it does nothing. An empty list
// hides the note's slot altogether.
void ProvisionScreen::setRegisteredCodes(QStringList codes) {
    if (!m_registeredSlot) {
        return;
    }
    m_registered = std::move(codes);
    // Deleted at once, not later, so the old note has left the layout before the new one is added.
    // findChildren returns its own list, so deleting while looping does not disturb the iteration.
    for (QWidget* old : m_registeredSlot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    if (!m_registered.isEmpty()) {
        auto* note =
            new AuthNote(QStringLiteral("أجهزة مسجّلة مسبقاً: ") + joinIsolated(m_registered),
                         Tone::danger, nullptr, m_registeredSlot);
        note->setObjectName(QStringLiteral("provisionRegistered"));
        m_registeredSlot->layout()->addWidget(note);
    }
    m_registeredSlot->setVisible(!m_registered.isEmpty());
    // Only an untouched suggestion is replaced. If POS1 was suggested and the new list contains
    // POS1, the field moves on to POS2, but a typed code such as FRONT stays. The new suggestion
    // is stored before the text is set, so the two agree when the change handler runs.
    if (m_code->text() == m_suggested) {
        m_suggested = provisioning::suggestCode(m_registered);
        m_code->setText(m_suggested);
    }
    render();
}

// The sign-out link captures the container alone, not the screen, so the container must outlive
// the card.
QWidget* ProvisionScreen::buildNotYours() {
    ProviderContainer* c = &m_container;
    auto* link = new signin::TextLink(QStringLiteral("تسجيل الدخول بحساب آخر"),
                                      AppText::sans(12.5).withWeight(700), T::muted, T::brand,
                                      [c] { session_commands::signOut(*c); });
    link->setObjectName(QStringLiteral("provisionNotYoursSignOut"));
    auto* card = new AuthGateCard(
        QStringLiteral("هذا الجهاز غير مهيّأ بعد"),
        QStringLiteral("قبل البيع من هذا الجهاز يجب ربطه بـ") + m_pharmacyName +
            QStringLiteral(" ومنحه رمزاً خاصاً به، وهذا يتم بحساب صاحب الصيدلية أو المدير.\n\nسلّم "
                           "الجهاز لأحدهما ليسجّل الدخول ويهيّئه مرة واحدة — بعدها يعمل حسابك عليه "
                           "بشكل طبيعي."),
        PosIcon::alert, Tone::warn, link);
    card->setObjectName(QStringLiteral("provisionNotYours"));
    return card;
}

bool ProvisionScreen::busy() const {
    return m_view->state().busy;
}

// The busy test is needed here because Enter calls this directly and does not go through the
// button. A local problem ends the attempt with its message, and the holder is not called.
void ProvisionScreen::submit() {
    if (busy()) {
        return;
    }
    if (auto problem = provisioning::codeProblem(m_code->text(), m_registered, m_confirmed,
                                                 m_retired->text())) {
        m_message = *problem;
        render();
        return;
    }
    // The old message is cleared before the call, so a message seen afterwards belongs to this
    // attempt.
    m_message.reset();
    render();
    m_view->provision(m_code->text(), m_name->text(), m_pharmacyId, m_profileId);
}

// Can be run any number of times: it derives the display from the current state, and the steps
// that would disturb the user, moving the focus and rebuilding the message, run only on a change.
void ProvisionScreen::render() {
    if (!m_scaffold) {
        return;
    }
    const QString code = codeInUse(m_code->text());
    const bool two = m_scaffold->showsTwoPanes();
    // The single-pane layout has no side preview, so the number appears under the code field
    // instead.
    m_inlineNumber->setVisible(!two);
    m_inlineNumber->setText(QStringLiteral("يظهر في أرقام الفواتير: ") +
                            isolate(provisioning::previewNumber(m_code->text())));
    m_code->setError(m_message.has_value());
    const bool taken = provisioning::isTaken(m_code->text(), m_registered);
    m_reclaim->setVisible(taken);
    if (taken) {
        m_reclaim->findChild<TextBlock*>(QStringLiteral("provisionReclaimText"))
            ->setText(reclaimText(code));
    }
    m_reclaim->setProperty("confirmed", m_confirmed);
    // Mirrors the order in codeProblem(): the second typing is asked for only when the code is
    // registered and the same device has been confirmed.
    const bool askRetired = taken && m_confirmed;
    if (askRetired) {
        m_retiredPrompt->setText(provisioning::retiredPrompt(code));
        m_retired->setError(m_message.has_value());
    }
    // Acts only when the visibility changes. Setting the focus on every render would pull the
    // cursor out of the code or name field at each keystroke. The box is shown first, because a
    // hidden field cannot take the focus. isVisibleTo() is used since isVisible() stays false
    // until the screen itself is on show.
    if (m_retiredBox->isVisibleTo(this) != askRetired) {
        m_retiredBox->setVisible(askRetired);
        if (askRetired) {
            m_retired->edit()->setFocus(Qt::OtherFocusReason);
        }
    }
    // The painter reads the confirmation flag directly, so Qt has no way of knowing that the look
    // has changed.
    m_reclaim->update();
    // The note is rebuilt only for a different text or visibility, so typing does not recreate it
    // each time. Both are compared because the stored text is empty for no message as well as for
    // an empty one.
    if (m_shownMessage != m_message.value_or(QString()) ||
        m_messageSlot->isVisibleTo(this) != m_message.has_value()) {
        m_shownMessage = m_message.value_or(QString());
        for (QWidget* old : m_messageSlot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete old;
        }
        if (m_message) {
            m_messageSlot->layout()->addWidget(
                new AuthNote(*m_message, Tone::accent, nullptr, m_messageSlot));
        }
        m_messageSlot->setVisible(m_message.has_value());
    }
    m_button->setBusy(busy());
    m_footnote->setAlign(two ? TextBlock::Align::start : TextBlock::Align::center);
    // Updated even while the pane is hidden, so it already has the current values when a wider
    // arrangement shows it.
    m_preview->present(m_code->text(), m_name->text());
}

}  // namespace velora
