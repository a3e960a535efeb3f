/*
 * Builds the card for choosing a PIN and keeps it in step with a SetPinFlow. Digits go from the
 * pad to the flow's complete(), and the flow answers with two signals: changed redraws everything
 * through render(), clearPad empties the pad. The screen holds no step or error state of its own;
 * render() reads both from the flow each time. The widgets must all exist before the first
 * render(), which comes last in the constructor.
 */
#include "features/signin/presentation/set_pin_screen.h"

#include <QVBoxLayout>

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "features/signin/application/set_pin_flow.h"
#include "features/signin/presentation/pin_pad.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

namespace velora {

SetPinScreen::SetPinScreen(ProviderContainer& container, QString profileId, QString fullName,
                           QWidget* parent)
    : QWidget(parent),
      m_fullName(std::move(fullName)),
      m_flow(std::make_unique<SetPinFlow>(container, std::move(profileId))) {
    setObjectName(QStringLiteral("setPinScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    AuthScaffold::Options options;
    options.cardWidth = 460;
    options.wideWidth = 900;
    options.brandTitle = QStringLiteral("نظام الصيدلية");
    options.brandSubtitle = QStringLiteral("تأمين الجهاز");
    m_scaffold = new AuthScaffold(options, this);
    outer->addWidget(m_scaffold);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("setPinBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_note = new AuthNote(
        QStringLiteral("هذا الرمز يُخزَّن مشفّراً على أجهزة صيدليتك فقط، ويُستخدم عند تسليم الجلسة "
                       "أو عند انقطاع الإنترنت. لا تشاركه ولا تستخدم رمز بطاقتك."),
        Tone::accent, nullptr, body);
    m_note->setObjectName(QStringLiteral("setPinNote"));
    column->addWidget(m_note);
    // The gap is a widget of its own, not layout spacing, so that render() can hide it together
    // with the note.
    m_noteGap = new QWidget(body);
    column->addWidget(m_noteGap);
    // complete() is started without waiting for it; its outcome comes back through the flow's
    // signals connected below.
    m_pad = new PinPad([this](const QString& pin) { runUnawaited(m_flow->complete(pin)); }, body);
    column->addWidget(m_pad, 0, Qt::AlignHCenter);
    m_saving =
        new TextBlock(QStringLiteral("جارٍ الحفظ…"), AppText::sans(12).withColor(T::muted), body);
    m_saving->setObjectName(QStringLiteral("setPinSaving"));
    m_saving->setAlign(TextBlock::Align::center);
    m_saving->hide();
    column->addWidget(m_saving);
    m_scaffold->setBody(body);

    auto* footer = new TextBlock(QStringLiteral("تجنّب 1234 و0000 وتاريخ ميلادك."),
                                 AppText::sans(11.5).withColor(T::muted));
    footer->setObjectName(QStringLiteral("setPinFooter"));
    footer->setAlign(TextBlock::Align::center);
    m_scaffold->setFooter(footer);

    // dpi() depends on the display scale, so the height is set inside the hook, not once.
    onDisplayScale(this, [this] { m_noteGap->setFixedHeight(dpi(20)); });
    connect(m_flow.get(), &StateHolderBase::changed, this, [this] { render(); });
    // Clearing has its own signal because render() leaves the typed digits alone; a plain redraw
    // must not wipe a half-typed PIN.
    connect(m_flow.get(), &SetPinFlow::clearPad, this, [this] { m_pad->clear(); });
    m_scaffold->setFit([this](bool shorter) {
        m_pad->setKeyHeight(shorter ? PinPad::kShortKeyHeight : PinPad::kKeyHeight);
    });
    render();
}

// Defined here because the header only forward-declares SetPinFlow, and unique_ptr needs the full
// type to delete it.
SetPinScreen::~SetPinScreen() = default;

void SetPinScreen::render() {
    const bool confirming = m_flow->state().confirming();
    m_scaffold->setTitle(confirming ? QStringLiteral("أكّد الرمز") : QStringLiteral("اختر رمز PIN"));
    m_scaffold->setSubtitle(
        confirming
            ? QStringLiteral("أدخل الرمز نفسه مرة أخرى للتأكيد.")
            : m_fullName +
                  QStringLiteral(" — أربعة أرقام تفتح نقطة البيع دون إنترنت وفي أقل من ثانية."));
    m_note->setVisible(!confirming);
    m_noteGap->setVisible(!confirming);
    const bool busy = m_flow->isBusy();
    m_pad->setMessage(m_flow->state().error);
    // With the pad off while the flow is busy, a second PIN can't be entered on top of the one
    // being saved.
    m_pad->setPadEnabled(!busy);
    m_saving->setVisible(busy);
    // The note, a message or the saving line change the column's height.
    m_scaffold->refit();
}

}  // namespace velora
