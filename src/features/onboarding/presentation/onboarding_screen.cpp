/*
 * Builds the onboarding page's two views, one for claiming an invitation and one for creating a
 * pharmacy, and keeps them in step with OnboardingViewHolder. The constructor builds both once
 * into a stacked layout, and setMode() switches between them. Input goes to the holder through
 * claim() and create(); the holder's changed signal leads back to render(), which sets the widgets
 * from the holder's view, the typed texts, m_mode and m_rounding. Typing ends in render() too.
 * Until m_built is set render() does nothing, because signals can arrive while some widgets do not
 * exist yet.
 */
#include "features/onboarding/presentation/onboarding_screen.h"

#include "core/providers/provider_container.h"
#include "domain/common/bidi_text.h"
#include "features/onboarding/application/onboarding_texts.h"
#include "features/onboarding/application/onboarding_view.h"
#include "kit/auth/auth_button.h"
#include "kit/auth/auth_field.h"
#include "kit/auth/auth_inline_button.h"
#include "kit/auth/auth_line_edit.h"
#include "kit/auth/auth_note.h"
#include "kit/auth/auth_preview_row.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/signin_parts.h"
#include "kit/controls/dashed_rule.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>

namespace velora {

namespace {

using onboarding::Stage;

// An empty, hidden holder that fixes a note's place in the column when the view is built; fillSlot
// later puts the note in or takes it out.
QWidget* noteSlot(QWidget* parent, const char* name) {
    auto* slot = new QWidget(parent);
    slot->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(slot);
    box->setContentsMargins(0, 0, 0, 0);
    slot->hide();
    return slot;
}

// Replaces the note in `slot` with one of `text` (none hides the slot).
void fillSlot(QWidget* slot, QString& shown, const std::optional<QString>& text, Tone tone) {
    const QString next = text.value_or(QString());
    // Skips the rebuild when nothing changed, since render() runs on every keystroke. Visibility
    // is compared as well because an empty text and no text both become an empty string.
    // isVisibleTo the parent tells whether the slot itself is hidden, even when its whole view is
    // not the current one.
    if (next == shown && slot->isVisibleTo(slot->parentWidget()) == text.has_value()) {
        return;
    }
    shown = next;
    // findChildren returns a list of its own, so deleting inside the loop does not disturb it. The
    // slot's layout is also a child but not a widget, so it survives and can take the next note.
    for (QWidget* old : slot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    if (text) {
        auto* note = new AuthNote(*text, tone, nullptr, slot);
        slot->layout()->addWidget(note);
    }
    slot->setVisible(text.has_value());
}

// The note while onboarding waits for the connection, with its way back.
AuthNote* onboardingWaitingNote(QWidget* parent, const char* name, std::function<void()> back) {
    auto* stop = new AuthInlineButton(QStringLiteral("إيقاف الانتظار والرجوع"), std::move(back),
                                      PosIcon::chevR);
    // The button's name derives from the note's: "onboardingWaiting" gives
    // "onboardingWaitingStop".
    stop->setObjectName(QString::fromLatin1(name) + QStringLiteral("Stop"));
    auto* note = new AuthNote(onboarding::waitingText(), Tone::accent, stop, parent);
    note->setObjectName(QString::fromLatin1(name));
    note->hide();
    return note;
}

// A bordered box that takes the brand colour under the pointer.
void paintTile(QPainter& painter, const QRectF& rect, const HoverButton::Look& look,
               const QString& text) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Half of the 1.2 wide pen, 0.6, falls outside the path, so insetting by 0.5 keeps nearly all
    // of the border within the rect.
    const QRectF box = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, dp(12), dp(12));
    // Hover counts only while the button is enabled; the fill, the border and the text repeat the
    // same test and must change together.
    painter.fillPath(path, look.hovered && look.enabled ? T::brandSoft : T::white);
    painter.setPen(QPen(look.hovered && look.enabled ? T::brand : T::line, 1.2));
    painter.drawPath(path);
    painter.setPen(look.hovered && look.enabled ? T::brandDeep : T::ink);
    painter.setFont(AppText::sans(13.5).withWeight(700).font());
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

// The two rows of the creation progress.
class OnboardingScreen::Progress : public QWidget {
public:
    explicit Progress(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingProgress"));
        // addRow() appends to layout(), so this column has to exist before the first row is added.
        auto* column = new QVBoxLayout(this);
        column->setSpacing(6);
        column->setContentsMargins(0, 0, 0, 0);
        addRow(
            0, QStringLiteral("إنشاء الصيدلية"),
            QStringLiteral("الصيدلية · حسابك كمالك · المخزن الرئيسي · دليل الحسابات · الصلاحيات"));
        addRow(1, QStringLiteral("تنزيلها إلى هذا الجهاز"),
               QStringLiteral("بعدها تعيّن رمز PIN وتبدأ"));
    }
    // Shows exactly one of the spinner, the check and the empty disc in each row. Step 2 gives row
    // 0 the check and row 1 the spinner; any other step leaves row 0 spinning and row 1 waiting.
    void setStep(int step) {
        for (int i = 0; i < 2; ++i) {
            const Stage stage = onboarding::createStage(i, step);
            Row& row = m_rows[i];
            // Stored as a property on the row's box, which is where stageOf() reads the stage back
            // from.
            row.box->setProperty("stage", static_cast<int>(stage));
            row.spinner->setVisible(stage == Stage::running);
            row.check->setVisible(stage == Stage::done);
            row.empty->setVisible(stage == Stage::waiting);
            row.title->setStyle(AppText::sans(13).withWeight(800).withColor(
                stage == Stage::waiting ? T::muted : T::ink));
            // Only the running row is filled; the colour is the white that addRow() put into the
            // box's palette.
            row.box->setAutoFillBackground(stage == Stage::running);
        }
    }
    // Before the first setStep() the property is unset and toInt() gives 0, which is
    // Stage::waiting.
    Stage stageOf(int row) const {
        return static_cast<Stage>(m_rows[row].box->property("stage").toInt());
    }

private:
    struct Row {
        QWidget* box;
        PosSpinner* spinner;
        QWidget* check;
        QWidget* empty;
        TextBlock* title;
    };
    // The mark of a row that is not running: a green disc with a check when done, otherwise an
    // outlined empty one. The look is fixed at construction, so a row holds one of each and
    // switches between them.
    class Disc : public QWidget {
    public:
        Disc(bool done, QWidget* parent) : QWidget(parent), m_done(done) {
            if (done) {
                auto* layout = new QHBoxLayout(this);
                layout->setContentsMargins(0, 0, 0, 0);
                layout->addWidget(new Ic(PosIcon::check, 12, T::white, this), 0, Qt::AlignCenter);
            }
            onDisplayScale(this, [this] { setFixedSize(dpi(18), dpi(18)); });
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // The outline is 1.5 wide and half of it, 0.75, lies outside the ellipse, so an inset
            // of 1 keeps it from being cut off at the widget's edge.
            const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
            if (m_done) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(T::green);
            } else {
                painter.setPen(QPen(T::line, 1.5));
                painter.setBrush(T::soft);
            }
            painter.drawEllipse(r);
        }

    private:
        bool m_done;
    };

    // Index must be 0 or 1, the size of m_rows. The three marks sit next to each other in the
    // layout, but a hidden widget takes no room in a box layout, so after setStep() only one of
    // them counts.
    void addRow(int index, const QString& title, const QString& text) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("onboardingStage%1").arg(index));
        // Changes nothing visible by itself: the window colour is painted only once setStep()
        // turns on autoFillBackground.
        QPalette palette = box->palette();
        palette.setColor(QPalette::Window, T::white);
        box->setPalette(palette);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(dpi(10), dpi(8), dpi(10), dpi(8));
        auto* spinner = new PosSpinner(T::brand, 2, 16, box);
        auto* check = new Disc(true, box);
        auto* empty = new Disc(false, box);
        row->addWidget(spinner, 0, Qt::AlignTop);
        row->addWidget(check, 0, Qt::AlignTop);
        row->addWidget(empty, 0, Qt::AlignTop);
        row->addSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* heading =
            new TextBlock(title, AppText::sans(13).withWeight(800).withColor(T::ink), box);
        texts->addWidget(heading);
        auto* small = new TextBlock(text, AppText::sans(11).withColor(T::muted), box);
        texts->addWidget(small);
        row->addLayout(texts, 1);
        layout()->addWidget(box);
        // Plain pointers for setStep() to reach; the widgets belong to the Qt parent tree, not to
        // the Row.
        m_rows[index] = Row{box, spinner, check, empty, heading};
    }

    Row m_rows[2] = {};
};

// How the new pharmacy will head its receipts, live as the fields are typed.
class OnboardingScreen::ReceiptHeader : public QWidget {
public:
    explicit ReceiptHeader(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("onboardingReceipt"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        m_name = new TextBlock(QString(), AppText::sans(16).withWeight(800), this);
        m_name->setObjectName(QStringLiteral("receiptName"));
        m_name->setAlign(TextBlock::Align::center);
        m_name->setSingleLine(true);
        column->addWidget(m_name);
        m_city = new TextBlock(QString(), AppText::sans(12.5), this);
        m_city->setObjectName(QStringLiteral("receiptCity"));
        m_city->setAlign(TextBlock::Align::center);
        column->addWidget(m_city);
        m_licence = new TextBlock(QString(), AppText::sans(11.5).withColor(T::muted), this);
        m_licence->setObjectName(QStringLiteral("receiptLicence"));
        m_licence->setAlign(TextBlock::Align::center);
        column->addWidget(m_licence);
        column->addSpacing(6);
        column->addWidget(new DashedRule(T::line, this));
        column->addSpacing(6);
        m_day = new AuthPreviewRow(QStringLiteral("يوم العمل يبدأ"), std::nullopt, true, this);
        m_day->setObjectName(QStringLiteral("receiptDayStart"));
        column->addWidget(m_day);
        m_rounding = new AuthPreviewRow(QStringLiteral("تقريب النقد"), std::nullopt, false, this);
        m_rounding->setObjectName(QStringLiteral("receiptRounding"));
        column->addWidget(m_rounding);
    }
    void present(const QString& name, const QString& city, const QString& licence,
                 const QString& dayStart, std::int64_t rounding) {
        const QString n = name.trimmed();
        m_name->setText(n.isEmpty() ? QStringLiteral("اسم الصيدلية") : n);
        m_name->setStyle(
            AppText::sans(16).withWeight(800).withColor(n.isEmpty() ? T::thumbHover : T::ink));
        const QString c = city.trimmed();
        m_city->setText(c.isEmpty() ? QStringLiteral("المدينة") : c);
        m_city->setStyle(AppText::sans(12.5).withColor(c.isEmpty() ? T::thumbHover : T::ink2));
        const QString l = licence.trimmed();
        m_licence->setVisible(!l.isEmpty());
        // The number passes through isolate() because it can be left-to-right text inside an
        // Arabic line.
        m_licence->setText(l.isEmpty() ? QString() : QStringLiteral("إجازة رقم ") + isolate(l));
        // A time that is not valid yet gives the row no value instead of the raw text: "8:0" gives
        // none, " 08:00 " gives "08:00".
        m_day->setValue(onboarding::isDayStart(dayStart)
                            ? std::optional<QString>(dayStart.trimmed())
                            : std::nullopt);
        m_rounding->setValue(onboarding::roundingPreview(rounding));
    }

private:
    TextBlock* m_name;
    TextBlock* m_city;
    TextBlock* m_licence;
    AuthPreviewRow* m_day;
    AuthPreviewRow* m_rounding;
};

// The holder is a child of the screen and is destroyed with it. It is created first because the
// callbacks wired below all lead to it.
OnboardingScreen::OnboardingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new OnboardingViewHolder(container, this)) {
    setObjectName(QStringLiteral("onboardingScreen"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // The choose view.
    AuthScaffold::Options choose;
    choose.brandTitle = QStringLiteral("نظام الصيدلية");
    choose.brandSubtitle = QStringLiteral("ربط الحساب");
    choose.title = QStringLiteral("الحساب غير مرتبط بصيدلية");
    choose.subtitle = QStringLiteral("تم التحقّق من حسابك، لكنه غير مضاف إلى أي صيدلية بعد.");
    choose.cardWidth = 420;
    m_chooseFrame = new AuthScaffold(choose);
    m_chooseFrame->setObjectName(QStringLiteral("onboardingChoose"));
    auto* chooseBody = new QWidget;
    auto* column = new QVBoxLayout(chooseBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(dpi(12));
    column->addWidget(new AuthNote(
        QStringLiteral("إذا أرسل لك المالك دعوة على رقم هاتفك، اضغط «استلام الدعوة». أما إذا كنت "
                       "المالك وتبدأ صيدلية جديدة، فاختر «إنشاء صيدلية جديدة»."),
        Tone::danger, nullptr, chooseBody));
    m_claimSlot = noteSlot(chooseBody, "onboardingClaimMessage");
    column->addWidget(m_claimSlot);
    AuthField::Options code;
    code.label = QStringLiteral("رمز الدعوة");
    code.placeholder = QStringLiteral("H4K7M2QX");
    code.ltr = true;
    code.keyboard = Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText;
    code.icon = PosIcon::tag;
    code.letterSpacing = 1.5;
    code.rules = {AuthLineEdit::upperCase(), AuthLineEdit::maxLength(8)};
    // Enter does not go through the claim button, so the handler repeats the conditions under
    // which the button would act: nothing running and a code that normalises.
    code.onEnter = [this] {
        if (!busy() && OnboardingViewHolder::codeReady(m_code->text())) {
            claim();
        }
    };
    m_code = new AuthField(code, chooseBody);
    m_code->setObjectName(QStringLiteral("onboardingCode"));
    // Hidden until a refused claim asks for a code. render() then shows it, and nothing hides it
    // again.
    m_code->hide();
    column->addWidget(m_code);
    m_claimButton = new AuthButton(
        QStringLiteral("استلام الدعوة"), [this] { claim(); }, chooseBody);
    m_claimButton->setObjectName(QStringLiteral("onboardingClaim"));
    column->addWidget(m_claimButton);
    // Stopping the wait leaves the person in this view; the counterpart in the create view also
    // switches back here.
    m_waitingChoose =
        onboardingWaitingNote(chooseBody, "onboardingWaiting", [this] { m_view->stopWaiting(); });
    column->addWidget(m_waitingChoose);
    const QString tileText = QStringLiteral("إنشاء صيدلية جديدة");
    m_createTile = new HoverButton(chooseBody);
    m_createTile->setObjectName(QStringLiteral("onboardingCreateTile"));
    // The text is captured by value because painting happens long after the constructor's locals
    // are gone.
    m_createTile->setPainter(
        [tileText](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
            paintTile(p, r, look, tileText);
        });
    onDisplayScale(m_createTile, [tile = m_createTile] { tile->setFixedHeight(dpi(52)); });
    column->addWidget(m_createTile);
    m_chooseFrame->setBody(chooseBody);
    m_signOut =
        new signin::TextLink(QStringLiteral("الدخول بحساب آخر"), AppText::sans(13).withWeight(600),
                             T::muted, T::brandDeep, [this] { m_view->signOut(); });
    m_signOut->setObjectName(QStringLiteral("onboardingSignOut"));
    m_chooseFrame->setFooter(m_signOut);
    m_stack->addWidget(m_chooseFrame);

    // The create view.
    AuthScaffold::Options make;
    make.brandTitle = QStringLiteral("نظام الصيدلية");
    make.brandSubtitle = QStringLiteral("صيدلية جديدة");
    make.title = QStringLiteral("إنشاء صيدلية جديدة");
    make.subtitle =
        QStringLiteral("ستكون مالك هذه الصيدلية. يمكن تعديل الباقي لاحقاً من الإعدادات.");
    make.cardWidth = 420;
    make.wideWidth = 940;
    make.previewCaption = QStringLiteral("رأس الفاتورة");
    m_createFrame = new AuthScaffold(make);
    m_createFrame->setObjectName(QStringLiteral("onboardingCreate"));
    auto* body = new QWidget;
    auto* form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    // Captures only the screen and reads the three fields when Enter is pressed, so it can be
    // handed to the fields before they all exist.
    const auto enter = [this] {
        if (!busy() && onboarding::canCreate(m_name->text(), m_owner->text(), m_dayStart->text())) {
            create();
        }
    };
    // Captures by reference, which works because it is called only inside this constructor; the
    // inner textChanged handler outlives it and therefore captures just the screen.
    const auto field = [&](const char* name, const QString& label, const QString& hint,
                           std::optional<PosIcon> icon, bool ltr, bool optional) {
        AuthField::Options o;
        o.label = label;
        o.placeholder = hint;
        o.icon = icon;
        o.ltr = ltr;
        o.optional = optional;
        o.onEnter = enter;
        auto* f = new AuthField(o, body);
        f->setObjectName(QString::fromLatin1(name));
        connect(f, &AuthField::textChanged, this, [this] { render(); });
        return f;
    };
    m_name = field("onboardingName", QStringLiteral("اسم الصيدلية"), QStringLiteral("صيدلية ١٠١"),
                   PosIcon::building, false, false);
    m_name->edit()->setProperty("velora_autofocus", true);
    m_owner = field("onboardingOwner", QStringLiteral("اسمك (المالك)"), QString(), PosIcon::user,
                    false, false);
    m_licence = field("onboardingLicence", QStringLiteral("رقم الإجازة"), QString(), std::nullopt,
                      true, true);
    m_city = field("onboardingCity", QStringLiteral("المدينة"), QStringLiteral("بغداد"),
                   std::nullopt, false, true);
    m_dayStart = field("onboardingDayStart", QStringLiteral("بداية يوم العمل"),
                       QStringLiteral("08:00"), PosIcon::clock, true, false);
    // Set from code, so the form opens with a valid time and only the two names are left to fill
    // in. If this raises textChanged, render() returns at once, as the preview and the buttons are
    // not built yet.
    m_dayStart->setText(QStringLiteral("08:00"));

    // Starts stacked; arrange() turns this pair and m_pairBlocks side by side when the frame shows
    // two panes.
    m_pairNames = new QBoxLayout(QBoxLayout::TopToBottom);
    m_pairNames->setContentsMargins(0, 0, 0, 0);
    m_pairNames->addWidget(m_name, 1);
    m_pairNames->addWidget(m_owner, 1);
    form->addLayout(m_pairNames);
    // Licence and city stay side by side at either width, so this row needs no member for
    // arrange() to reach.
    auto* pairIds = new QHBoxLayout;
    pairIds->setContentsMargins(0, 0, 0, 0);
    pairIds->addWidget(m_licence, 1);
    pairIds->addWidget(m_city, 1);
    form->addLayout(pairIds);

    m_dayBlock = new QWidget(body);
    auto* day = new QVBoxLayout(m_dayBlock);
    day->setContentsMargins(0, 0, 0, 0);
    // The helper gave the field the body as its parent. Under m_dayBlock the time and its
    // explanation move as one when m_pairBlocks changes direction.
    m_dayStart->setParent(m_dayBlock);
    day->addWidget(m_dayStart);
    auto* dayNote = new TextBlock(QStringLiteral("المبيعات قبل هذا الوقت تُحسب على اليوم السابق."),
                                  AppText::sans(11).withColor(T::muted), m_dayBlock);
    day->addWidget(dayNote);
    m_roundingBlock = new QWidget(body);
    auto* rounding = new QVBoxLayout(m_roundingBlock);
    rounding->setContentsMargins(dpi(4), 0, dpi(4), 0);
    rounding->addWidget(new TextBlock(QStringLiteral("تقريب النقد"),
                                      AppText::sans(12.5).withWeight(700).withColor(T::ink2),
                                      m_roundingBlock));
    auto* choices = new QHBoxLayout;
    choices->setSpacing(dpi(8));
    // One button for each entry of kRoundingChoices, in that order; its value is captured by the
    // painter and the tap handler and also ends its object name, as in "onboardingRounding250".
    for (const std::int64_t step : onboarding::kRoundingChoices) {
        auto* choice = new HoverButton(m_roundingBlock);
        choice->setObjectName(QStringLiteral("onboardingRounding%1").arg(step));
        const QString label = step == 0 ? QStringLiteral("بدون") : QString::number(step);
        QPointer<OnboardingScreen> self(this);
        choice->setPainter([self, step, label](QPainter& p, const QRectF& r,
                                               const HoverButton::Look& look) {
            // The painter looks up m_rounding at each paint instead of keeping a chosen flag, so
            // the buttons cannot disagree with each other. Without the screen the QPointer is null
            // and the button draws as not chosen.
            const bool chosen = self && self->m_rounding == step;
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // The inset is half the pen width, 1 for the pen of 2 and 0.5 for the pen of 1, so the
            // border lies wholly inside the button whether chosen or not.
            const qreal inset = chosen ? 1 : 0.5;
            path.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), dp(10), dp(10));
            p.fillPath(path, chosen ? T::brandSoft : (look.hovered ? T::soft : T::white));
            p.setPen(QPen(chosen ? T::brand : T::line, chosen ? 2 : 1));
            p.drawPath(path);
            p.setPen(chosen ? T::brandDeep : T::ink);
            p.setFont((step == 0 ? AppText::sans(13) : AppText::mono(13)).withWeight(700).font());
            p.drawText(r, Qt::AlignCenter, label);
        });
        choice->setOnTap([this, step] { setRounding(step); });
        onDisplayScale(choice, [choice] { choice->setFixedHeight(dpi(42)); });
        choices->addWidget(choice, 1);
        // Kept so that render() can repaint the buttons after the choice has changed.
        m_roundingChoices.append(choice);
    }
    rounding->addLayout(choices);
    m_pairBlocks = new QBoxLayout(QBoxLayout::TopToBottom);
    m_pairBlocks->setContentsMargins(0, 0, 0, 0);
    m_pairBlocks->addWidget(m_dayBlock, 1);
    m_pairBlocks->addWidget(m_roundingBlock, 1);
    form->addLayout(m_pairBlocks);

    m_timeNote = new AuthNote(QStringLiteral("اكتب الوقت بصيغة 24 ساعة، مثل 08:00."), Tone::danger,
                              nullptr, body);
    m_timeNote->setObjectName(QStringLiteral("onboardingTimeNote"));
    m_timeNote->hide();
    form->addWidget(m_timeNote);
    m_failureSlot = noteSlot(body, "onboardingCreateFailure");
    form->addWidget(m_failureSlot);
    m_progress = new Progress(body);
    m_progress->hide();
    form->addWidget(m_progress);
    // Ending the wait also leaves the create view. What was typed stays in the fields, since the
    // view is only switched and not rebuilt.
    m_waitingCreate = onboardingWaitingNote(body, "onboardingCreateWaiting", [this] {
        m_view->stopWaiting();
        setMode(Mode::choose);
    });
    form->addWidget(m_waitingCreate);
    m_createFrame->setBody(body);
    // Owned by the frame even while it has no room to show it.
    m_preview = new ReceiptHeader(m_createFrame);
    m_preview->hide();
    m_createFrame->setSidePreview(m_preview);
    m_createButton = new AuthButton(QStringLiteral("إنشاء الصيدلية"), [this] { create(); });
    m_createButton->setObjectName(QStringLiteral("onboardingCreateButton"));
    m_createFrame->setPrimaryButton(m_createButton);
    m_back = new signin::TextLink(QStringLiteral("رجوع"), AppText::sans(13).withWeight(600),
                                  T::muted, T::brandDeep, [this] {
                                      // Ignored while an action runs. The old refusal is dropped
                                      // before switching, so it does not greet the person when the
                                      // create view opens again.
                                      if (!busy()) {
                                          m_view->forgetCreateFailure();
                                          setMode(Mode::choose);
                                      }
                                  });
    m_back->setObjectName(QStringLiteral("onboardingBack"));
    m_createFrame->setFooter(m_back);
    m_stack->addWidget(m_createFrame);
    // The frame decides whether there is room for two panes; the form only follows it.
    connect(m_createFrame, &AuthScaffold::arranged, this, [this] { arrange(); });

    m_createTile->setOnTap([this] {
        if (!busy()) {
            setMode(Mode::create);
        }
    });
    connect(m_code, &AuthField::textChanged, this, [this] { render(); });
    connect(m_view, &StateHolderBase::changed, this, [this] { render(); });
    // From here on render() does its work. The direct call brings the widgets in line with the
    // starting state, for which no signal will come.
    m_built = true;
    render();
}

OnboardingScreen::~OnboardingScreen() = default;

bool OnboardingScreen::busy() const {
    return m_view->state().busy;
}

bool OnboardingScreen::codeFieldShown() const {
    return m_view->state().codeShown;
}

const std::optional<QString>& OnboardingScreen::claimMessage() const {
    return m_view->state().claimMessage;
}

void OnboardingScreen::setMode(Mode mode) {
    // Set before render(), which uses it to pick the waiting note and to decide whether the
    // progress shows.
    m_mode = mode;
    m_stack->setCurrentWidget(mode == Mode::choose ? static_cast<QWidget*>(m_chooseFrame)
                                                   : m_createFrame);
    if (mode == Mode::create) {
        // Opening the create view puts the cursor in the first field; going back to the other view
        // moves no focus from here.
        m_name->edit()->setFocus(Qt::OtherFocusReason);
    }
    render();
}

void OnboardingScreen::setRounding(std::int64_t step) {
    // The running creation was given its rounding when it started, so refusing a change keeps the
    // screen showing the value that was sent.
    if (busy()) {
        return;
    }
    m_rounding = step;
    render();
}

void OnboardingScreen::arrange() {
    const bool two = m_createFrame->showsTwoPanes();
    // Side by side the pairs follow the reading direction (a box's
    // LeftToRight is mirrored in a right-to-left widget): the first of each
    // pair stands at the start edge, where the Tab begins.
    const auto direction = two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    // Both pairs are turned together, so the direction of one stands for both, and a repeated
    // signal with the same width class changes nothing.
    if (m_pairNames->direction() != direction) {
        AuthScaffold::keepingInput(this, [&] {
            m_pairNames->setDirection(direction);
            m_pairBlocks->setDirection(direction);
        });
    }
}

// Passes the text on even while the code field is hidden; the holder ignores it until the code has
// been asked for.
void OnboardingScreen::claim() {
    m_view->claim(m_code->text());
}

void OnboardingScreen::create() {
    // Five of the six arguments are strings, so a swapped pair would still compile; the order is
    // rounding, city, day start, licence, name, owner.
    m_view->create(m_rounding, m_city->text(), m_dayStart->text(), m_licence->text(),
                   m_name->text(), m_owner->text());
}

// Runs after every keystroke, mode switch and holder change, so each step sets a final state and
// may be repeated at will; a toggle would break here.
void OnboardingScreen::render() {
    if (!m_built) {
        return;
    }
    const OnboardingView& v = m_view->state();
    const bool isBusy = v.busy;
    const bool waiting = v.waitingForConnection;
    // isHidden() asks about the field itself, so the test also holds while the choose view is not
    // the current one.
    if (v.codeShown && m_code->isHidden()) {
        m_code->show();
    }
    // Both notes report the same wait, so only the one in the current view is shown.
    m_waitingChoose->setVisible(waiting && m_mode == Mode::choose);
    m_waitingCreate->setVisible(waiting && m_mode == Mode::create);
    // The choose view.
    fillSlot(m_claimSlot, m_shownClaim, v.claimMessage, Tone::accent);
    m_claimButton->setBusy(isBusy);
    // Without the code field a claim needs no input and the button is open; once the field shows,
    // the code has to normalise first.
    m_claimButton->setAllowed(!v.codeShown || OnboardingViewHolder::codeReady(m_code->text()));
    // While busy the tile gets an empty function and so has nothing to run. Naming std::function
    // in one branch gives both branches a common type.
    m_createTile->setOnTap(isBusy ? std::function<void()>() : [this] { setMode(Mode::create); });
    m_signOut->setInert(isBusy);
    // The create view.
    const bool invalid = onboarding::dayStartInvalid(m_dayStart->text());
    // An empty day start raises neither the error nor the note, but it still keeps the create
    // button closed through canCreate below.
    m_dayStart->setError(invalid);
    m_timeNote->setVisible(invalid);
    fillSlot(m_failureSlot, m_shownFailure, v.createFailure, Tone::danger);
    // Busy says only that some session action runs, not which one, so the mode decides whether
    // creation progress belongs on the screen.
    const bool showProgress = isBusy && m_mode == Mode::create;
    m_progress->setVisible(showProgress);
    if (showProgress) {
        m_progress->setStep(v.busyStep);
    }
    m_createButton->setBusy(isBusy);
    // Uses the same check as the Enter handler and the holder's create(), so the button is open
    // exactly when the input would be accepted.
    m_createButton->setAllowed(
        onboarding::canCreate(m_name->text(), m_owner->text(), m_dayStart->text()));
    m_back->setInert(isBusy);
    // The buttons read m_rounding only while painting and are not told when it changes, so they
    // must be asked to repaint.
    for (HoverButton* choice : m_roundingChoices) {
        choice->update();
    }
    // Gets the raw texts, with present() doing the trimming, so the preview follows each keystroke
    // even while the form is not yet complete.
    m_preview->present(m_name->text(), m_city->text(), m_licence->text(), m_dayStart->text(),
                       m_rounding);
}

}  // namespace velora
