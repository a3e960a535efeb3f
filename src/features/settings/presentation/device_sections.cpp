/*
 * Builds the settings cards for this device's own choices, for opening the import and users
 * screens, and for the facts support asks for. Where a section has a view holder, the holder owns
 * the state: controls hand a choice to it through a guarded pointer, its `changed` signal runs
 * show(), and show() writes the state back into the widgets. The setup section rebuilds its body
 * on each change, while the till and about sections update theirs in place. The import page is
 * laid over the whole window by a route that fades in, keeps to the window's size and gives the
 * focus back when it closes.
 */
#include "features/settings/presentation/device_sections.h"

#include "features/navigation/presentation/screen_registry.h"
#include "features/settings/application/device_sections_view.h"
#include "kit/controls/button.h"
#include "kit/export/show_export_result.h"
#include "kit/layout/pos_layout_scope.h"
#include "kit/modal/modal_segmented.h"
#include "kit/overlay/overlay_host.h"
#include "kit/page/layout_watch_p.h"
#include "kit/page/page_card.h"
#include "kit/settings/setting_controls.h"
#include "kit/settings/setting_row.h"
#include "kit/style/kit_styles.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/colour_roles.h"
#include "kit/theme/display_scale.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace velora {

namespace {

// Used for both directions. The route is hidden and deleted in the fade's finished handler, so it
// stays on the window this long after close() is called.
constexpr int kRouteFadeMs = 150;

// Installs the layout on `box` itself, so `box->layout()` finds it later; SetupSection relies on
// that. A widget holds one layout, so call this once per widget.
QVBoxLayout* sectionColumn(QWidget* box) {
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(dpi(16));
    return layout;
}

// The card is made without a parent and belongs to whichever layout the caller adds it to. `name`
// is read as Latin-1, so keep object names plain ASCII.
PageCard* sectionCard(const QString& title, PosIcon icon, const QList<QWidget*>& parts,
                      const char* name) {
    PageCardOptions options;
    options.title = title;
    options.icon = icon;
    auto* card = new PageCard(options);
    card->setObjectName(QString::fromLatin1(name));
    for (QWidget* part : settingRows(parts))
        card->addChild(part);
    return card;
}

// `highlight` is passed straight to the row; the control joins the row and needs no other owner.
SettingRow* namedRow(const QString& label, const QString& hint, QWidget* control, const char* name,
                     bool highlight = false) {
    auto* row = new SettingRow(label, hint, control, highlight);
    row->setObjectName(QString::fromLatin1(name));
    return row;
}

// `figures` fills both of the value's last two flags. The callers set it for machine-written text
// (version, device code, log path) and leave it off for Arabic words. An empty `colour` leaves the
// choice to SettingValue.
SettingValue* namedValue(const QString& text, std::optional<QColor> colour, bool figures,
                         const char* name) {
    auto* value = new SettingValue(text, colour, figures, figures);
    value->setObjectName(QString::fromLatin1(name));
    return value;
}

// `onTap` is moved into the options, so whatever it captures must last as long as the button or be
// guarded by the caller.
Button* ghostButton(const QString& label, PosIcon icon, std::function<void()> onTap,
                    const char* name) {
    ButtonOptions options;
    options.label = label;
    options.icon = icon;
    options.onTap = std::move(onTap);
    auto* button = new Button(st::ghostButtonFit, options);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A page laid over the whole window, in a layout scope of its own, that
// follows the window's size. It fades in, and out again when closed.
class FullScreenRoute : public PosLayoutScope {
public:
    // The route is a plain child of the window and belongs to no layout, so it has to place itself
    // over the other content and follow later resizes on its own.
    FullScreenRoute(QWidget* window, QWidget* returnFocus)
        : PosLayoutScope(window), m_window(window), m_returnFocus(returnFocus) {
        setObjectName(QStringLiteral("settingsFullScreenRoute"));
        // A child widget paints no background by default; without this the settings page would
        // show through the gaps in the route.
        setAutoFillBackground(true);
        // Qt does not resize a child that is outside a layout, so the window's resize events are
        // watched instead.
        window->installEventFilter(this);
        setGeometry(window->rect());
        m_fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_fade);
    }

    // The page gets the focus so that keys go to it and not to the settings page underneath.
    // raise() puts the route above siblings that were added to the window earlier.
    void open(QWidget* page) {
        setChild(page);
        show();
        raise();
        page->setFocus(Qt::OtherFocusReason);
        // Setting a null effect deletes the current one, so the page is painted directly again
        // once it is opaque. From then until close() makes a new effect, `m_fade` must not be
        // used.
        fade(0.0, 1.0, [this] { setGraphicsEffect(nullptr); });
    }

    void close() {
        // The page stays visible while it fades, so its back action can run again. A second call
        // would start another fade and another focus change.
        if (m_closing)
            return;
        m_closing = true;
        m_fade = new QGraphicsOpacityEffect(this);
        setGraphicsEffect(m_fade);
        // The order matters. Hiding a widget that holds the focus makes Qt move the focus
        // elsewhere, so the wanted widget is focused after hide(). Deletion is deferred because
        // this runs inside a signal of the animation, which is a child of the route. The earlier
        // focus widget may have been destroyed while the page was open, hence the check.
        fade(1.0, 0.0, [this] {
            QPointer<QWidget> focus = m_returnFocus;
            hide();
            deleteLater();
            if (focus)
                focus->setFocus(Qt::OtherFocusReason);
        });
    }

protected:
    // The window already has its new size when its resize event arrives, so rect() is current.
    // Moves need no handling, as a child's position is relative to the window. The base result is
    // returned so that the window still receives the event.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::Resize)
            setGeometry(m_window->rect());
        return PosLayoutScope::eventFilter(watched, event);
    }

private:
    // Animates the effect that `m_fade` points to at the call, so the caller installs the effect
    // first. The animation deletes itself when it stops.
    void fade(qreal from, qreal to, std::function<void()> done) {
        auto* animation = new QPropertyAnimation(m_fade, "opacity", this);
        animation->setDuration(kRouteFadeMs);
        animation->setStartValue(from);
        animation->setEndValue(to);
        // `this` as the context drops the callback if the route is destroyed during the fade, for
        // example together with its window.
        connect(animation, &QPropertyAnimation::finished, this, std::move(done));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_returnFocus;
    QGraphicsOpacityEffect* m_fade = nullptr;
    bool m_closing = false;
};

}  // namespace

// The holder is a child of the card, and both controls take their first values from its state as
// they are built, so no show() call is needed at the end.
TillDisplayCard::TillDisplayCard(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new TillDisplayViewHolder(container, this)) {
    setObjectName(QStringLiteral("settingsTillDisplay"));
    // The callbacks capture a guarded pointer, so one that runs after the holder is destroyed does
    // nothing.
    QPointer<TillDisplayViewHolder> holder(m_view);
    const TillDisplayView& v = m_view->state();
    m_mode =
        new ModalSegmented<SellMode>(v.mode,
                                     {{SellMode::full, QStringLiteral("كاملة"), PosIcon::grid},
                                      {SellMode::simple, QStringLiteral("مبسّطة"), PosIcon::cart}},
                                     [holder](SellMode mode) {
                                         if (holder)
                                             holder->chooseMode(mode);
                                     });
    m_mode->setObjectName(QStringLiteral("settingsSellMode"));
    m_mode->setFixedWidth(dpi(200));
    m_pad = new SettingSwitch(v.tenderPad, [holder](bool on) {
        if (holder)
            holder->setTenderPad(on);
    });
    m_pad->setObjectName(QStringLiteral("settingsTenderPad"));
    auto* column = sectionColumn(this);
    column->addWidget(sectionCard(
        QStringLiteral("عرض نقطة البيع على هذا الجهاز"), PosIcon::sell,
        {namedRow(QStringLiteral("شاشة البيع"),
                  QStringLiteral("المبسّطة: السلة تأخذ ثلثي الشاشة، والإدخال بالبحث والباركود "
                                 "فقط، والأعداد والخصم بلوحة أرقام. نفس السلة ونفس الفواتير ونفس "
                                 "الترحيل — تتغيّر الشاشة وحدها. لا تعمل على الهاتف."),
                  m_mode, "settingsSellModeRow"),
         namedRow(QStringLiteral("لوحة المدفوع والباقي"),
                  QStringLiteral("خانة «المدفوع» وأزرار الفئات النقدية و«الباقي / المتبقي على "
                                 "الزبون» أسفل الإجمالي. أوقفها إذا كنت تحسب الباقي بنفسك — تكسب "
                                 "مساحة أكبر لأسطر الفاتورة، ولا يتغيّر شيء في ما يُسجَّل: هذه "
                                 "اللوحة حساب يُقرأ بصوت عالٍ ولا تصل إلى الدفتر."),
                  m_pad, "settingsTenderPadRow")},
        "settingsTillDisplayCard"));
    auto* note = new SettingNote(
        QStringLiteral("يُحفظ فور تغييره، وهو خاص بهذا الجهاز وحده ولا يُزامَن إلى بقية نقاط "
                       "البيع."),
        PosIcon::check, Tone::accent);
    note->setObjectName(QStringLiteral("settingsTillDisplayNote"));
    column->addWidget(note);
    // Connected once both controls exist, since show() uses them without a null check.
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
}

// The state does not say which setting changed, so both controls are written each time.
void TillDisplayCard::show(const TillDisplayView& v) {
    m_mode->setValue(v.mode);
    m_pad->setValue(v.tenderPad);
}

// Keeps a reference to the container for later, because the import page is built on demand and not
// with the section. The container must therefore outlive the section.
CatalogueSection::CatalogueSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("settingsCatalogue"));
    auto* open = ghostButton(
        QStringLiteral("فتح الاستيراد"), PosIcon::download, [this] { openImport(); },
        "settingsOpenImport");
    sectionColumn(this)->addWidget(sectionCard(
        QStringLiteral("استيراد الكتالوج"), PosIcon::barcode,
        {namedRow(QStringLiteral("إضافة مواد من ملف إكسل"),
                  QStringLiteral("لإدخال عدد كبير من المواد وباركوداتها دفعة واحدة — عند تجهيز "
                                 "صيدلية جديدة، أو عند وصول قائمة أسعار من مجهّز. يعرض الملف قبل "
                                 "حفظ أي شيء منه."),
                  open, "settingsImportRow")},
        "settingsCatalogueCard"));
}

void CatalogueSection::openImport() {
    // The pointer clears itself when the page is destroyed, so the button works again without any
    // reset here. Until then, the closing fade included, another tap does nothing.
    if (m_import)
        return;
    const AccountPageFactory factory = catalogueImportPageFactory();
    // With no page factory registered there is nothing to show, and the tap ends here before a
    // route is made.
    if (!factory)
        return;
    // The focus widget is read now because open() moves the focus to the page; read later, it
    // would be the page and not the control to return to.
    auto* route = new FullScreenRoute(window(), QApplication::focusWidget());
    // The page may keep its back callback longer than the route lives, so the callback holds a
    // guarded pointer and not the raw one.
    QPointer<FullScreenRoute> guard(route);
    QWidget* page = factory(m_container, [guard] {
        if (guard)
            guard->close();
    });
    // Recorded before the page is shown, so importPage() already answers while open() runs.
    m_import = page;
    route->open(page);
}

// `hardware` may be null, in which case the card keeps its title and has no content. Otherwise the
// layout reparents the widget and this section owns it from here on.
DevicesSection::DevicesSection(QWidget* hardware, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsDevices"));
    auto* column = sectionColumn(this);
    auto* note = new SettingNote(
        QStringLiteral("تُحفظ إعدادات الأجهزة فور تغييرها — لا حاجة لزر حفظ في هذا القسم. وهي خاصة "
                       "بهذا الجهاز وحده ولا تُزامَن إلى بقية النقاط."),
        PosIcon::check, Tone::accent);
    note->setObjectName(QStringLiteral("settingsDevicesNote"));
    column->addWidget(note);
    PageCardOptions options;
    options.title = QStringLiteral("الطابعة والماسح");
    options.icon = PosIcon::print;
    auto* card = new PageCard(options);
    card->setObjectName(QStringLiteral("settingsDevicesCard"));
    if (hardware) {
        auto* inset = new QWidget;
        auto* insetLayout = new QVBoxLayout(inset);
        insetLayout->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(16));
        insetLayout->addWidget(hardware);
        card->addChild(inset);
    }
    column->addWidget(card);
}

UsersSection::UsersSection(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settingsUsers"));
    // The callback needs a pointer: capturing the reference parameter by value would copy the
    // container. The container must outlive the button.
    ProviderContainer* c = &container;
    auto* open = ghostButton(
        QStringLiteral("فتح شاشة المستخدمين"), PosIcon::users,
        [c] { device_sections::openUsers(*c); }, "settingsOpenUsers");
    auto* note = new SettingNote(
        QStringLiteral("إضافة موظف تتم بدعوة تُرسل إلى رقم هاتفه ويقبلها على جهازه برقمه المُوثَّق "
                       "— وهي تحتاج اتصالاً بالإنترنت."),
        PosIcon::alert, Tone::accent, QMargins(dpi(16), dpi(12), dpi(16), dpi(14)));
    note->setObjectName(QStringLiteral("settingsUsersNote"));
    // The note is passed as a part of the card, under the row, and not added below the card as in
    // the other sections; hence its own margins.
    sectionColumn(this)->addWidget(sectionCard(
        QStringLiteral("المستخدمون والصلاحيات"), PosIcon::users,
        {namedRow(QStringLiteral("حسابات الموظفين"),
                  QStringLiteral("الأدوار والصلاحيات ورمز الدخول السريع — يبدأ الحساب من صلاحيات "
                                 "دوره، ثم يُفرد عنه بما تختاره."),
                  open, "settingsUsersRow"),
         note},
        "settingsUsersCard"));
}

SetupSection::SetupSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new SetupViewHolder(container, this)) {
    setObjectName(QStringLiteral("settingsSetup"));
    // The returned layout is not kept; show() reaches it through layout(). It must exist before
    // the first show() call below.
    sectionColumn(this);
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    show(m_view->state());
}

// Rebuilds the whole body because the state decides which rows exist and which note is shown. With
// no delivery there is one row; after a delivery there are two.
void SetupSection::show(const SetupView& v) {
    if (m_body) {
        // Deletion waits for the event loop, so the old body is hidden at once to take no space
        // beside the new one. It is not deleted directly because the change may come from the
        // switch inside it, whose callback could still be running.
        m_body->hide();
        // Until the old body is really deleted, both trees are children of the section. Clearing
        // the old names makes a lookup by object name find the new widgets only.
        for (QObject* old : m_body->findChildren<QObject*>())
            old->setObjectName(QString());
        m_body->deleteLater();
    }
    m_body = new QWidget;
    auto* column = sectionColumn(m_body);
    QList<QWidget*> rows;
    // `delivered` picks the hint, the value and its colour together: true gives the working state
    // in the accent colour, false the setup state in the warning colour.
    rows.append(namedRow(
        QStringLiteral("حالة الصيدلية"),
        v.delivered ? QStringLiteral("وصلت قوائم شراء إلى النظام، أي أن الإعداد الأولي انتهى — "
                                     "ولذلك لا يظهر «رصيد افتتاحي» في صفحة الشراء.")
                    : QStringLiteral("لم تصل أي قائمة شراء بعد. «رصيد افتتاحي» متاح في صفحة "
                                     "الشراء، ويختفي من تلقاء نفسه بعد أول قائمة."),
        namedValue(v.delivered ? QStringLiteral("تعمل") : QStringLiteral("قيد الإعداد"),
                   v.delivered ? Roles::accent.base : Roles::warn.base, false,
                   "settingsPharmacyState"),
        "settingsPharmacyStateRow"));
    // Before the first delivery the opening balance is available anyway, as the row above says, so
    // the switch that brings it back is added only afterwards.
    if (v.delivered) {
        QPointer<SetupViewHolder> holder(m_view);
        auto* allow =
            new SettingSwitch(v.unlocked, v.editable ? std::function<void(bool)>([holder](bool on) {
                                  if (holder)
                                      holder->setUnlocked(on);
                              })
                                                     : std::function<void(bool)>());
        allow->setObjectName(QStringLiteral("settingsAllowOpening"));
        rows.append(namedRow(
            QStringLiteral("السماح بترحيل رصيد افتتاحي"),
            QStringLiteral("أعدها للظهور في صفحة الشراء عند العثور على بضاعة قديمة لم تُسجَّل. "
                           "الرصيد الافتتاحي يُدخل بضاعة بلا مذخر وبلا دفع — أوقفه فور الانتهاء. "
                           "خاص بهذا الجهاز وحده ولا يُزامَن."),
            allow, "settingsAllowOpeningRow", true));
    }
    column->addWidget(
        sectionCard(QStringLiteral("الرصيد الافتتاحي"), PosIcon::box, rows, "settingsSetupCard"));
    auto* note =
        v.editable
            ? new SettingNote(QStringLiteral("ترحيل الرصيد الافتتاحي متاح لأصحاب صلاحية «إعدادات "
                                             "النظام» فقط، ولا يظهر لأمين المخزن."),
                              PosIcon::check, Tone::accent)
            : new SettingNote(QStringLiteral("حسابك يطّلع على هذه الحالة ولا يغيّرها."),
                              PosIcon::lock, Tone::warn);
    note->setObjectName(QStringLiteral("settingsSetupNote"));
    column->addWidget(note);
    // The body is built without a parent and joins the section in one step when it is complete.
    layout()->addWidget(m_body);
}

AboutSection::AboutSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_view(new AboutViewHolder(container, this)) {
    setObjectName(QStringLiteral("settingsAbout"));
    const AboutView& v = m_view->state();
    QPointer<AboutViewHolder> holder(m_view);

    QList<ModalSegmented<int>::Option> scales;
    // The number is both the option's value and its label: 125, for instance, would read "125%".
    // The options have no icon.
    for (int percent : device_sections::kScales)
        scales.append({percent, QString::number(percent) + QStringLiteral("%"), std::nullopt});
    m_scale = new ModalSegmented<int>(v.scale, scales, [holder](int percent) {
        if (holder)
            holder->chooseScale(percent);
    });
    m_scale->setObjectName(QStringLiteral("settingsDisplayScale"));
    m_scale->setFixedWidth(dpi(210));
    // The hint depends on the layout width, and the section may not be in its final place yet.
    // This is a first text; the layout watch below rewrites it.
    auto* scaleRow = namedRow(QStringLiteral("حجم العرض"),
                              device_sections::scaleHint(PosLayout::resolve(this).width()), m_scale,
                              "settingsDisplayScaleRow");
    m_scaleHint = scaleRow->hintText();
    m_scaleHint->setObjectName(QStringLiteral("settingsDisplayScaleHint"));

    // An empty host for the device code. The show() call at the end of the constructor fills it,
    // and later calls replace its content.
    m_code = new QWidget;
    auto* codeLayout = new QHBoxLayout(m_code);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    m_saveLog = ghostButton(
        QStringLiteral("حفظ السجل للإرسال"), PosIcon::download, [this] { saveLog(); },
        "settingsSaveSupportLog");
    auto* buttonBox = new QWidget;
    auto* buttonLayout = new QHBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(dpi(16), dpi(12), dpi(16), dpi(14));
    buttonLayout->addWidget(m_saveLog);
    // The stretch takes the spare width, so the button keeps its own size.
    buttonLayout->addStretch(1);

    auto* column = sectionColumn(this);
    // A missing log path is shown as a quiet-coloured "not available" text without the figures
    // style; a present path uses the figures style and the default colour.
    column->addWidget(sectionCard(
        QStringLiteral("عن النظام"), PosIcon::settings,
        {namedRow(QStringLiteral("الإصدار"), QString(),
                  namedValue(v.version, std::nullopt, true, "settingsVersion"),
                  "settingsVersionRow"),
         namedRow(QStringLiteral("رمز الجهاز"), QStringLiteral("اذكره عند الاتصال بالدعم الفني"),
                  m_code, "settingsTerminalCodeRow"),
         namedRow(QStringLiteral("تشفير قاعدة البيانات"),
                  QStringLiteral("البيانات المحلية تشمل أسماء العملاء وأرقامهم وبصمات رموز الدخول"),
                  namedValue(QStringLiteral("مُفعّل"), Roles::ok.base, false, "settingsEncryption"),
                  "settingsEncryptionRow"),
         namedRow(QStringLiteral("اللغة والمظهر"),
                  QStringLiteral("النظام بالعربية بمظهر واحد فاتح"),
                  namedValue(QStringLiteral("العربية"), std::nullopt, false, "settingsLanguage"),
                  "settingsLanguageRow"),
         scaleRow,
         namedRow(QStringLiteral("سجل الأخطاء"),
                  QStringLiteral("ملف نصي على هذا الجهاز لا يُرسل تلقائياً — احفظه وأرسله للدعم "
                                 "عند الطلب"),
                  namedValue(v.logPath.value_or(QStringLiteral("غير متاح")),
                             v.logPath ? std::nullopt : std::optional<QColor>(Roles::quiet.base),
                             v.logPath.has_value(), "settingsLogPath"),
                  "settingsLogPathRow"),
         buttonBox},
        "settingsAboutCard"));
    auto* note = new SettingNote(
        QStringLiteral("النظام يعمل بدون إنترنت. تُحفظ كل عملية على هذا الجهاز فوراً وتُرفع إلى "
                       "الخادم عند عودة الاتصال."),
        PosIcon::check, Tone::accent);
    note->setObjectName(QStringLiteral("settingsAboutNote"));
    column->addWidget(note);

    // The text is set on the label taken from the row, so the row itself is never rebuilt when the
    // width changes.
    m_watch = new LayoutWatch(this, [this](const PosLayout& layout) {
        m_scaleHint->setText(device_sections::scaleHint(layout.width()));
    });
    connect(m_view, &StateHolderBase::changed, this, [this] { show(m_view->state()); });
    // The export's result is a one-time event and not part of the state, so it has a signal of its
    // own. The messenger is looked up when the result arrives, as the section may not be in a
    // window while it is being built.
    connect(m_view, &AboutViewHolder::exported, this, [this](const ExportResult& result) {
        showExportResult(FloatingMessenger::of(this), result);
    });
    show(v);
}

void AboutSection::show(const AboutView& v) {
    m_scale->setValue(v.scale);
    // The outer optional says whether anything was shown, the inner whether the device has a code.
    // On the first call the outer is empty, so the value is built even without a code. A second
    // call without a code finds an inner empty value equal to the state and keeps the widget.
    if (!m_codeShown || *m_codeShown != v.terminalCode) {
        m_codeShown = v.terminalCode;
        // takeAt() hands over the item, and deleting a layout item does not delete its widget, so
        // both are deleted.
        while (QLayoutItem* item = m_code->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        m_code->layout()->addWidget(
            namedValue(v.terminalCode.value_or(QStringLiteral("غير مُهيّأ")),
                       v.terminalCode ? std::nullopt : std::optional<QColor>(Roles::quiet.base),
                       v.terminalCode.has_value(), "settingsTerminalCode"));
    }
    // Label and busy mark both come from `saving`, so the button returns to normal with the next
    // state after saving ends, whether it succeeded or not.
    m_saveLog->setLabel(v.saving ? QStringLiteral("جارٍ الحفظ…")
                                 : QStringLiteral("حفظ السجل للإرسال"));
    m_saveLog->setBusy(v.saving);
}

// Only starts the work. Progress comes back through the state's `saving`, and the outcome through
// the exported signal.
void AboutSection::saveLog() {
    m_view->startSupportLog();
}

}  // namespace velora
