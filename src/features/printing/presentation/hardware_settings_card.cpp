/*
 * Shows the printer settings and a scanner test in one card and stores each change as it is made.
 * A press on a chip or switch, or a committed target field, builds a PrinterConfig through
 * changed(), and save() keeps it in m_config before passing it to the printing service. The config
 * listener then calls refresh(), which replaces m_config and sets the controls from it, so no
 * control marks itself as selected. Probes take their own path from the scanner seam to
 * showProbe(). The listener fires as soon as it is attached, so the widgets refresh() touches must
 * exist by then.
 */
#include "features/printing/presentation/hardware_settings_card.h"
#include "kit/layout/paint_direction.h"
#include "kit/settings/setting_controls.h"
#include "kit/theme/colour_roles.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "core/providers/provider_container.h"
#include "core/utils/async.h"
#include "domain/common/bidi_text.h"
#include "domain/common/digits.h"
#include "features/printing/application/printer_providers.h"
#include "features/printing/application/printing.h"
#include "features/printing/presentation/print_button.h"
#include "kit/controls/hover_button.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/flow_layout.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

namespace velora {

namespace {

TextBlock* sectionTitle(const QString& text) {
    auto* t = new TextBlock(
        text, AppText::sans(12.5).withColor(T::brand).withWeight(800).withLineHeight(1.6));
    t->setObjectName(QStringLiteral("hardwareSectionTitle"));
    return t;
}

TextBlock* hint(const QString& text) {
    auto* t = new TextBlock(text, AppText::sans(12.5).withColor(T::muted).withLineHeight(1.7));
    t->setObjectName(QStringLiteral("hardwareHint"));
    return t;
}

// A choice chip: filled with the accent colour while selected. Every chip,
// the selected one too, runs its action when pressed.
class Chip : public HoverButton {
public:
    // The selected state is kept in a dynamic property instead of a member. It starts as false, so
    // the first setSelected(true) counts as a change and repaints.
    Chip(QString label, std::function<void()> action, QWidget* parent = nullptr)
        : HoverButton(std::move(action), parent), m_label(std::move(label)) {
        setFocusPolicy(Qt::StrongFocus);
        setProperty("selected", false);
    }
    // Repaints only on a real change, so refresh() can call this for a whole row of chips on each
    // config update.
    void setSelected(bool on) {
        if (property("selected").toBool() != on) {
            setProperty("selected", on);
            update();
        }
    }
    // Measures with the bold font even when the chip is not selected. Selecting it therefore never
    // changes its width, and the flow layout does not rearrange the row. The dp(28) leaves 14
    // units on each side of the centred label.
    QSize sizeHint() const override {
        const qreal w = QFontMetricsF(font(true)).horizontalAdvance(m_label);
        return QSize(static_cast<int>(std::ceil(w + dp(28))), dpi(34));
    }

protected:
    void paintButton(QPainter& p, const Look& look) override {
        const bool selected = property("selected").toBool();
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side, so the outline is not cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // An unselected chip with the keyboard focus gets the brand outline but not the hover
        // fill. A selected chip ignores hover and focus and keeps the accent colour.
        p.setPen(QPen(selected ? Roles::accentFill.base
                               : (look.hover > 0.5 || hasFocus() ? T::brand : T::line),
                      dp(1)));
        p.setBrush(selected ? Roles::accentFill.base
                            : (look.hover > 0.5 ? T::brandSoft : T::white));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(font(selected));
        p.setPen(selected ? T::white : T::ink);
        p.drawText(rect(), Qt::AlignCenter, m_label);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // These keys emit tapped() and stop here; all other keys go on to the base class.
        if (e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            emit tapped();
            return;
        }
        HoverButton::keyPressEvent(e);
    }

private:
    static QFont font(bool bold) { return AppText::sans(13).withWeight(bold ? 800 : 600).font(); }
    QString m_label;
};

// Builds a title, with an optional second line, next to a switch. The switch is handed back
// through `out` because refresh() needs it later. The row has no parent until the caller adds it
// to a layout.
QWidget* toggleRow(const QString& name, const QString& title, const QString& sub,
                   std::function<void()> flip, SettingSwitch** out) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, dpi(4), 0, dpi(4));
    layout->setSpacing(dpi(12));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(dpi(2));
    texts->addWidget(new TextBlock(
        title, AppText::sans(13.5).withColor(T::ink).withWeight(700).withLineHeight(1.6)));
    if (!sub.isEmpty()) {
        texts->addWidget(
            new TextBlock(sub, AppText::sans(12).withColor(T::muted).withLineHeight(1.6)));
    }
    layout->addLayout(texts, 1);
    // The settings page's one switch part.
    auto* sw = new SettingSwitch(false, [flip = std::move(flip)](bool) { flip(); });
    sw->setObjectName(name);
    layout->addWidget(sw, 0, Qt::AlignVCenter);
    *out = sw;
    return row;
}

// The rounded box of the scanner test, tinted by the probe's tone.
class ToneBox : public QWidget {
public:
    void setTone(const QColor& fill, const QColor& border) {
        m_fill = fill;
        m_border = border;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_border, dp(1)));
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(12), dp(12));
    }

private:
    QColor m_fill = T::soft;
    QColor m_border = T::line;
};

// Keeps one digit after the point, so 12 is shown as 12.0. QString::number() does not follow the
// locale, so the digits stay Western.
QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

}  // namespace

// Works from the probe alone and touches no widget. The cases are tried in order: nothing
// received, characters still arriving, accepted, rejected as too slow, rejected as too short.
HardwareSettingsCard::ProbeTexts HardwareSettingsCard::probeTexts(
    const std::optional<ScanProbeView>& probe) {
    if (!probe) {
        return {QStringLiteral("بانتظار المسح…"), QString(),
                QStringLiteral("لم يصل أي حرف من القارئ بعد. إن لم يظهر شيء هنا عند المسح، فالقارئ "
                               "لا يُرسل ضغطات مفاتيح — جرّبه في المفكرة (Notepad) أولاً.")};
    }
    // An accepted probe skips this case whatever its verdict says. The code line stays empty here,
    // which makes showProbe() hide it.
    if (!probe->scanned && probe->verdict == WedgeVerdictView::buffering) {
        return {QStringLiteral("تصل حروف من القارئ (%1)").arg(probe->keystrokes), QString(),
                QStringLiteral("لم يصل بعدُ حرف الإنهاء. إن بقي العدّاد يرتفع دون نتيجة، فاضبط "
                               "القارئ ليُرسل Enter بعد كل رمز (Add CR / Enter suffix).")};
    }
    const int n = static_cast<int>(probe->text.size());
    const double duration = std::max(probe->durationMs, 0.0);
    // A text of n characters has n - 1 gaps between them, so 13 characters in 120 ms give 120 / 12
    // = 10.0 ms. With one character or none there is no gap to divide by, and 0.0 is used. A
    // negative duration has already been raised to zero.
    const QString gap = oneDecimal(n > 1 ? duration / (n - 1) : 0.0);
    if (probe->scanned) {
        // The total is cut to whole milliseconds, while the gap comes from the uncut value: 13
        // characters in 125.9 ms show 125 and 10.5.
        return {QStringLiteral("تم قبول الرمز"), probe->text,
                QStringLiteral("%1 حرف · %2 م.ث · %3 م.ث لكل حرف")
                    .arg(n)
                    .arg(static_cast<qint64>(std::floor(duration)))
                    .arg(gap)};
    }
    // The probe is already a rejected one at this point, and the length only chooses the
    // explanation: four characters or more are put down to speed, three or fewer to length.
    if (n > 3) {
        return {QStringLiteral("وصل رمز ورُفض"), probe->text,
                QStringLiteral("بطيء أكثر من قارئ — %1 م.ث لكل حرف. اضبط تأخير القارئ بين الحروف "
                               "(Inter-character delay) إلى أقل قيمة.")
                    .arg(gap)};
    }
    return {QStringLiteral("وصل رمز ورُفض"), probe->text,
            QStringLiteral("أقصر من أن يكون باركود (%1 حرف).").arg(n)};
}

HardwareSettingsCard::HardwareSettingsCard(ProviderContainer& container, QueueReader readQueues,
                                           QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("hardwareSettingsCard"));
    m_scanner = container.read(scannerTestSeamProvider);
    // Read before the queue chips are built from it and not refreshed afterwards, so a queue added
    // to the system later appears when the card is built again.
    m_queues = readQueues ? readQueues() : printer_targets::systemQueues();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The spinner row and the body share the outer layout, and refresh() shows one or the other
    // depending on whether a config is there.
    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("hardwareLoading"));
    auto* loadingLayout = new QHBoxLayout(m_loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new PosSpinner(T::brand, 2.2, 18));
    loadingLayout->addStretch();
    outer->addWidget(m_loading);

    m_body = new QWidget;
    outer->addWidget(m_body);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(dpi(12));

    // The printer.
    body->addWidget(sectionTitle(QStringLiteral("الطابعة الحرارية")));
    auto* kinds = new QWidget;
    auto* kindFlow = new FlowLayout(kinds, 8, 8);
    const std::pair<PrinterKind, QString> kindLabels[] = {
        {PrinterKind::none, QStringLiteral("لا شيء")},
        {PrinterKind::network, QStringLiteral("شبكة")},
        {PrinterKind::windows, QStringLiteral("ويندوز (USB)")},
        {PrinterKind::file, QStringLiteral("ملف (تشخيص)")},
    };
    for (const auto& [kind, label] : kindLabels) {
        // A named copy for the lambda to hold by value, as not every compiler lets a structured
        // binding be captured directly.
        const PrinterKind k = kind;
        auto* chip = new Chip(label, [this, k] {
            PrinterConfig::Changes c;
            c.kind = k;
            save(changed(c));
        });
        // The object name identifies the chip. refresh() builds the same string from the config
        // and selects the chip that matches, so the prefix must stay the same in both places. The
        // queue and paper chips work the same way.
        chip->setObjectName(QStringLiteral("hardwareKind-") + nameOf(kind));
        kindFlow->addWidget(chip);
        // The header does not know Chip, so the lists hold plain QWidget pointers. refresh() casts
        // them back without a check, which means nothing but a Chip may be added to them.
        m_kindChips << chip;
    }
    body->addWidget(kinds);

    m_noneHint = hint(QStringLiteral(
        "الطباعة معطّلة على هذا الجهاز. الوصولات تبقى قابلة للطباعة لاحقاً من قائمة الوصولات."));
    body->addWidget(m_noneHint);

    // One field serves two kinds: an address for a network printer and a name for a file.
    // refresh() changes its label, placeholder and hint to suit.
    m_fieldBox = new QWidget;
    auto* field = new QVBoxLayout(m_fieldBox);
    field->setContentsMargins(0, 0, 0, 0);
    field->setSpacing(dpi(6));
    m_fieldLabel = new TextBlock(
        QString(), AppText::sans(12.5).withColor(T::ink2).withWeight(700).withLineHeight(1.6));
    m_fieldLabel->setObjectName(QStringLiteral("hardwareFieldLabel"));
    field->addWidget(m_fieldLabel);
    m_target = new QLineEdit;
    m_target->setObjectName(QStringLiteral("hardwareTarget"));
    // Addresses and file names read from left to right even in a right-to-left window.
    // AlignAbsolute keeps Qt from mirroring the left alignment.
    m_target->setLayoutDirection(Qt::LeftToRight);
    m_target->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    m_target->setFont(AppText::mono(13.5).withColor(T::ink).font());
    m_target->setFixedHeight(dpi(42));
    m_target->installEventFilter(this);
    // textEdited fires for the user's edits only, so neither the setText() below nor the one in
    // refresh() runs this handler again.
    connect(m_target, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString western = westernDigits(text);
        if (western != text) {
            // setText() moves the cursor to the end, which would disturb someone correcting the
            // middle of an address. The old position is put back unchanged, which fits as long as
            // each digit is replaced by exactly one other.
            const int at = m_target->cursorPosition();
            m_target->setText(western);
            m_target->setCursorPosition(at);
        }
    });
    connect(m_target, &QLineEdit::returnPressed, this, [this] { commitTarget(); });
    field->addWidget(m_target);
    m_portHint = hint(QString());
    m_portHint->setObjectName(QStringLiteral("hardwareFieldHint"));
    field->addWidget(m_portHint);
    body->addWidget(m_fieldBox);

    m_queueBox = new QWidget;
    auto* queueLayout = new QVBoxLayout(m_queueBox);
    queueLayout->setContentsMargins(0, 0, 0, 0);
    m_noQueues = hint(QStringLiteral("لا توجد طوابع مثبّتة على هذا الجهاز."));
    queueLayout->addWidget(m_noQueues);
    auto* queues = new QWidget;
    auto* queueFlow = new FlowLayout(queues, 8, 8);
    for (const QString& name : m_queues) {
        auto* chip = new Chip(name, [this, name] {
            PrinterConfig::Changes c;
            c.target = name;
            save(changed(c));
        });
        // The full queue name is part of the object name, so selection is an exact, case-sensitive
        // match with the stored target. A target that is not among the listed queues leaves these
        // chips unselected.
        chip->setObjectName(QStringLiteral("hardwareQueue-") + name);
        queueFlow->addWidget(chip);
        m_queueChips << chip;
    }
    queueLayout->addWidget(queues);
    m_noQueues->setVisible(m_queues.isEmpty());
    body->addWidget(m_queueBox);

    // The paper.
    body->addWidget(sectionTitle(QStringLiteral("عرض الورق")));
    auto* papers = new QWidget;
    auto* paperFlow = new FlowLayout(papers, 8, 8);
    for (int i = 0; i < PaperProfile::count; ++i) {
        // Copied into each lambda, so every chip keeps its own profile after the loop has ended.
        const PaperProfile profile = PaperProfile::all()[i];
        auto* chip = new Chip(profile.name + QStringLiteral(" · %1 نقطة").arg(profile.dots),
                              [this, profile] {
                                  PrinterConfig::Changes c;
                                  c.paper = profile;
                                  save(changed(c));
                              });
        chip->setObjectName(QStringLiteral("hardwarePaper-") + profile.name);
        paperFlow->addWidget(chip);
        m_paperChips << chip;
    }
    body->addWidget(papers);

    // The same variable receives the switch of all three rows, so each one must be stored in its
    // member before the next toggleRow() call overwrites it.
    SettingSwitch* sw = nullptr;
    body->addWidget(toggleRow(
        QStringLiteral("hardwareCut"), QStringLiteral("قطع الورق بعد الطباعة"), QString(),
        [this] {
            PrinterConfig::Changes c;
            // Reads m_config at the moment of the press, so the flip starts from the latest value,
            // including one that was just saved and has not come back from the store yet.
            c.cut = !m_config.value_or(PrinterConfig{}).cut;
            save(changed(c));
        },
        &sw));
    m_cut = sw;
    body->addWidget(toggleRow(
        QStringLiteral("hardwareDrawer"), QStringLiteral("فتح الصندوق عند البيع النقدي"),
        QStringLiteral("لا يُفتح في البيع الآجل ولا عند إعادة طباعة وصل"),
        [this] {
            PrinterConfig::Changes c;
            c.kickDrawerOnCash = !m_config.value_or(PrinterConfig{}).kickDrawerOnCash;
            save(changed(c));
        },
        &sw));
    m_drawer = sw;
    body->addWidget(toggleRow(
        QStringLiteral("hardwareAutoReceipt"), QStringLiteral("طباعة الوصل تلقائياً بعد البيع"),
        QStringLiteral("اتركه مغلقاً إذا كانت أكثر مبيعاتكم شرائط مفردة"),
        [this] {
            PrinterConfig::Changes c;
            c.autoPrintReceipt = !m_config.value_or(PrinterConfig{}).autoPrintReceipt;
            save(changed(c));
        },
        &sw));
    m_autoReceipt = sw;

    // The test page prints with what the card shows: a typed target that was
    // never committed is committed first, and the save is awaited, so the
    // page never goes to the previous target.
    ProviderContainer* c = &m_container;
    // The guard turns null when the card is destroyed. The container is held as a plain pointer
    // and has to outlive the action.
    QPointer<HardwareSettingsCard> card(this);
    m_testPage = new PrintButton(
        container, QStringLiteral("صفحة اختبار"),
        [c, card]() -> QCoro::Task<PrintResult> {
            Printing& printing = c->read(printingProvider);
            // Without a card or a loaded config there are no shown values to print with, so the
            // plain test page is used.
            if (!card || !card->m_config) {
                return printing.testPage();
            }
            return printing.testPageAsShown(card->shownConfig());
        },
        false);
    m_testPage->setObjectName(QStringLiteral("hardwareTestPage"));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_testPage);
    buttonRow->addStretch();
    body->addLayout(buttonRow);

    // The scanner.
    body->addWidget(sectionTitle(QStringLiteral("قارئ الباركود")));
    body->addWidget(hint(
        QStringLiteral("القارئ يعمل كلوحة مفاتيح ولا يحتاج إلى تحديد أي حقل. امسح أي باركود الآن — "
                       "سيظهر هنا دون أن يُضاف إلى السلة.")));
    m_probeBox = new ToneBox;
    m_probeBox->setObjectName(QStringLiteral("hardwareProbe"));
    auto* probe = new QHBoxLayout(m_probeBox);
    probe->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12));
    probe->setSpacing(dpi(12));
    m_probeIcon = new Ic(PosIcon::barcode, 22, T::muted);
    probe->addWidget(m_probeIcon, 0, Qt::AlignTop);
    auto* probeTexts = new QVBoxLayout;
    probeTexts->setSpacing(dpi(4));
    m_probeTitle = new TextBlock(
        QString(), AppText::sans(14).withColor(T::ink).withWeight(800).withLineHeight(1.6));
    m_probeTitle->setObjectName(QStringLiteral("hardwareProbeTitle"));
    m_probeCode = new TextBlock(
        QString(), AppText::mono(20).withColor(T::ink).withWeight(800).withLineHeight(1.4));
    m_probeCode->setObjectName(QStringLiteral("hardwareProbeCode"));
    m_probeCode->setLtr(true);
    m_probeNote =
        new TextBlock(QString(), AppText::sans(12.5).withColor(T::ink2).withLineHeight(1.6));
    m_probeNote->setObjectName(QStringLiteral("hardwareProbeNote"));
    probeTexts->addWidget(m_probeTitle);
    probeTexts->addWidget(m_probeCode);
    probeTexts->addWidget(m_probeNote);
    probe->addLayout(probeTexts, 1);
    body->addWidget(m_probeBox);
    // Shows the probe the seam already holds, so the box has its texts before another scan
    // arrives.
    showProbe(m_scanner->lastProbe());
    m_scanner->onProbe(this, [this](const std::optional<ScanProbeView>& p) { showProbe(p); });

    // A press on a part that takes no focus sends the target field no event at all, so presses are
    // watched across the whole application. Qt drops the filter by itself when the card is
    // destroyed.
    qApp->installEventFilter(this);
    container.listen(printerConfigProvider, this,
                     [this](const AsyncValue<PrinterConfig>& value) {
                         // A missing value becomes nullopt, which makes refresh() show the
                         // spinner. Otherwise the config is copied, so the pointer is not kept
                         // beyond this call.
                         const PrinterConfig* config = value.valueOrNull();
                         refresh(config ? std::optional<PrinterConfig>(*config) : std::nullopt);
                     },
                     {.fireImmediately = true});

    // Right after the first frame, if the card is still shown.
    QPointer<HardwareSettingsCard> self(this);
    // The card is also the timer's context object, so the call is dropped if the card is destroyed
    // first.
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_scanner) {
            self->m_captureOn = true;
            self->m_scanner->setCapture(true);
        }
    });
}

HardwareSettingsCard::~HardwareSettingsCard() {
    // A card destroyed before its timer ran has never turned capture on. It must then leave
    // capture as it is, since someone else may be using it.
    if (m_captureOn && m_scanner) {
        m_scanner->setCapture(false);
    }
}

// Writes the field's text into m_config without calling save(), so a change made afterwards also
// builds on the typed target. It can be used while the field is hidden, because refresh() fills
// the field with the target for every kind.
PrinterConfig HardwareSettingsCard::shownConfig() {
    PrinterConfig::Changes c;
    c.target = m_target->text();
    m_config = changed(c);
    return *m_config;
}

// Returns a copy and stores nothing. Without a loaded config the changes are applied to a default
// one.
PrinterConfig HardwareSettingsCard::changed(const PrinterConfig::Changes& changes) const {
    return m_config.value_or(PrinterConfig{}).copyWith(changes);
}

void HardwareSettingsCard::save(const PrinterConfig& next) {
    // The next change builds on this one even before the stored value comes
    // back (a committed address followed at once by a paper chip).
    m_config = next;
    Printing& printing = m_container.read(printingProvider);
    // The save is not awaited, so the card stays responsive. The controls are redrawn when the
    // listener reports a value, not here.
    runUnawaited(printing.save(next));
}

void HardwareSettingsCard::commitTarget() {
    // Before the config has loaded, a commit would build on default values and save those over the
    // stored settings.
    if (!m_config) {
        return;
    }
    PrinterConfig::Changes c;
    c.target = m_target->text();
    save(changed(c));
}

// The commit does not consume the event, so the press still reaches the part under the pointer.
// The filter runs first, so a chip pressed straight after typing builds on a config that already
// holds the new target. Losing the focus by the Tab key does not commit the text.
bool HardwareSettingsCard::eventFilter(QObject* watched, QEvent* event) {
    // The pointer going down outside the field while it has the focus
    // commits it: a press on a part that takes the focus arrives here as the
    // field's loss of focus, a press on any other part as the press itself.
    if (watched == m_target && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
        commitTarget();
    } else if (event->type() == QEvent::MouseButtonPress && m_target->hasFocus()) {
        // The filter is also offered events of objects that are not widgets, such as native window
        // objects; the cast gives null for those and they are skipped. Presses inside the field
        // itself or in another window do not commit either.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget != m_target && !m_target->isAncestorOf(widget) &&
            widget->window() == window()) {
            commitTarget();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HardwareSettingsCard::refresh(const std::optional<PrinterConfig>& config) {
    m_config = config;
    m_loading->setVisible(!config);
    m_body->setVisible(config.has_value());
    if (!config) {
        return;
    }
    // Compared first because setText() moves the cursor to the end and clears the undo history. An
    // update to some other setting then leaves the field alone when its text already matches.
    if (m_target->text() != config->target) {
        m_target->setText(config->target);
    }
    for (QWidget* chip : m_kindChips) {
        static_cast<Chip*>(chip)->setSelected(
            chip->objectName() == QStringLiteral("hardwareKind-") + nameOf(config->kind));
    }
    const PrinterKind kind = config->kind;
    m_noneHint->setVisible(kind == PrinterKind::none);
    m_fieldBox->setVisible(kind == PrinterKind::network || kind == PrinterKind::file);
    m_queueBox->setVisible(kind == PrinterKind::windows);
    // For the other kinds the texts are left as they were, since the whole field box is hidden.
    if (kind == PrinterKind::network) {
        m_fieldLabel->setText(QStringLiteral("عنوان الطابعة"));
        m_target->setPlaceholderText(QStringLiteral("192.168.1.50"));
        m_portHint->setText(QStringLiteral("المنفذ %1 — المنفذ القياسي للطباعة الخام عبر الشبكة.")
                                .arg(config->port));
        m_portHint->show();
    } else if (kind == PrinterKind::file) {
        // A name only: the file goes into the diagnostics folder.
        m_fieldLabel->setText(QStringLiteral("اسم الملف"));
        m_target->setPlaceholderText(QString::fromLatin1(kFilePlaceholder));
        // The path runs from left to right inside an Arabic sentence; isolating it keeps its parts
        // from being reordered by the text around it.
        m_portHint->setText(QStringLiteral("اسم فقط، دون مجلد — يُكتب الملف في المجلد ") +
                            isolate(QDir::toNativeSeparators(printer_targets::fileFolder())));
        m_portHint->show();
    }
    for (QWidget* chip : m_queueChips) {
        static_cast<Chip*>(chip)->setSelected(chip->objectName() ==
                                              QStringLiteral("hardwareQueue-") + config->target);
    }
    for (QWidget* chip : m_paperChips) {
        static_cast<Chip*>(chip)->setSelected(
            chip->objectName() == QStringLiteral("hardwarePaper-") + config->paper.name);
    }
    // The members are plain QWidget pointers. The casts hold because the constructor assigns them
    // only from toggleRow(), which creates a SettingSwitch.
    static_cast<SettingSwitch*>(m_cut)->setValue(config->cut);
    static_cast<SettingSwitch*>(m_drawer)->setValue(config->kickDrawerOnCash);
    static_cast<SettingSwitch*>(m_autoReceipt)->setValue(config->autoPrintReceipt);
}

// Checks acceptance before the verdict, in the same order as probeTexts(), so the colour and icon
// always agree with the wording. Without a probe the muted defaults stay.
void HardwareSettingsCard::showProbe(const std::optional<ScanProbeView>& probe) {
    const ProbeTexts texts = probeTexts(probe);
    QColor tone = T::muted;
    QColor soft = T::soft;
    PosIcon icon = PosIcon::barcode;
    if (probe && probe->scanned) {
        tone = T::green;
        soft = T::greenSoft;
        icon = PosIcon::check;
    } else if (probe && probe->verdict == WedgeVerdictView::buffering) {
        tone = T::brand;
        soft = T::brandSoft;
    } else if (probe) {
        tone = T::orange;
        soft = T::orangeSoft;
        icon = PosIcon::warn;
    }
    m_probeIcon->setIcon(icon);
    m_probeIcon->setColor(tone);
    static_cast<ToneBox*>(m_probeBox)->setTone(soft, T::withAlpha(tone, 90));
    m_probeTitle->setText(texts.title);
    m_probeCode->setText(texts.code);
    // Hidden when empty, so the layout leaves no blank line between the title and the note.
    m_probeCode->setVisible(!texts.code.isEmpty());
    m_probeNote->setText(texts.note);
}

}  // namespace velora
