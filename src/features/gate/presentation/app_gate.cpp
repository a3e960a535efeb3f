/*
 * Turns the app's session state into the one screen the user sees. AppSessionHolder reports each
 * change to show(), where keeps() decides whether the current screen can stay. If it can, update()
 * hands it the fresh values; if not, build() makes a new screen and the old one is hidden and
 * deleted later. The session stored in the gate and the screen beside it must move together,
 * because later comparisons and casts read both. The spinner page, the hook notice and the
 * first-sync progress screen are built here, while the other screens come from their own features.
 */
#include "features/gate/presentation/app_gate.h"
#include "kit/layout/paint_direction.h"
#include "kit/theme/colour_roles.h"

#include "core/providers/provider_container.h"
#include "core/session/app_session_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/logger.h"
#include "domain/common/bidi_text.h"
#include "domain/common/iqd.h"
#include "domain/common/isolated_path.h"
#include "features/gate/presentation/gate_home.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/provisioning/presentation/provision_screen.h"
#include "features/signin/application/session_commands.h"
#include "features/signin/presentation/pin_unlock_screen.h"
#include "features/signin/presentation/set_pin_screen.h"
#include "features/signin/presentation/sign_in_screen.h"
#include "features/signin/presentation/sign_up_screen.h"
#include "kit/auth/auth_gate_card.h"
#include "kit/auth/auth_scaffold.h"
#include "kit/auth/signin_parts.h"
#include "kit/controls/pos_spinner.h"
#include "kit/icon/ic.h"
#include "kit/layout/scale_hook.h"
#include "kit/text/text_block.h"
#include "kit/theme/app_text.h"
#include "kit/theme/display_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velora {

namespace {

const Logger kLog(QStringLiteral("auth.gate"));

const QString kOtherAccount = QStringLiteral("تسجيل الدخول بحساب آخر");

// The link only calls signOut and does not switch screens itself; the gate moves on when the
// session holder reports the new state. The lambda keeps a bare pointer to the container, so the
// container must outlive the link. The name sets apart the links made for different screens.
QWidget* otherAccountLink(ProviderContainer& container, const char* name) {
    ProviderContainer* c = &container;
    auto* link = new signin::TextLink(kOtherAccount, AppText::sans(12.5).withWeight(700), T::muted,
                                      T::brand, [c] { session_commands::signOut(*c); });
    link->setObjectName(QString::fromLatin1(name));
    return link;
}

// The plain page background with a small ring in its centre.
QWidget* startingScreen() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("gateStarting"));
    // A plain child widget does not paint its palette's window colour unless auto-fill is on, so
    // without this the page colour set below would not show.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, T::page);
    page->setPalette(palette);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new PosSpinner(T::brand, 2.6, 26, page), 0, Qt::AlignCenter);
    return page;
}

// The message asks the user to sign in again once the setting is turned on, so the one action
// passed to the card is the sign-out link.
QWidget* hookMissing(ProviderContainer& container) {
    auto* card = new AuthGateCard(
        QStringLiteral("إعداد ناقص على الخادم"),
        QStringLiteral("الحساب صحيح والاتصال يعمل، لكن الجلسة تصدر بلا هوية صيدلية — فلا يصل "
                       "الجهاز إلى أي بيانات.\n\nالسبب في إعداد المشروع لا في هذا الجهاز: فعّل "
                       "«Custom Access Token» على الدالة fn_custom_access_token من لوحة ") +
            isolatedPath({QStringLiteral("Supabase"), QStringLiteral("Authentication"),
                          QStringLiteral("Hooks")}) +
            QStringLiteral("، ثم أعد تسجيل الدخول."),
        PosIcon::alert, Tone::warn, otherAccountLink(container, "hookMissingSignOut"));
    card->setObjectName(QStringLiteral("gateHookMissing"));
    return card;
}

// The first-sync progress bar: an indeterminate accent sweep while the server
// is reached, else fixed at one half in amber.
class SyncBar : public QWidget {
public:
    explicit SyncBar(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("firstSyncBar"));
        m_sweep.setStartValue(0.0);
        m_sweep.setEndValue(1.0);
        m_sweep.setDuration(1400);
        // A loop count of -1 repeats until stop() is called. That is why both hiding the bar and
        // losing the server stop the sweep; otherwise it would go on asking for repaints with
        // nothing moving to show.
        m_sweep.setLoopCount(-1);
        connect(&m_sweep, &QVariantAnimation::valueChanged, this, [this] { update(); });
        onDisplayScale(this, [this] { setFixedHeight(dpi(6)); });
    }
    // The sweep starts here only if the bar is visible; when it is still hidden, showEvent starts
    // it from the stored flag. FirstSyncScreen::render() calls this on each refresh, which is
    // harmless, because starting a running animation does nothing and the sweep does not jump
    // back.
    void setReached(bool reached) {
        m_reached = reached;
        setProperty("indeterminate", reached);
        if (reached && isVisible()) {
            m_sweep.start();
        } else if (!reached) {
            m_sweep.stop();
        }
        update();
    }

protected:
    // Catches up with a setReached(true) that came while the bar was hidden, and restarts the
    // sweep that hideEvent stopped.
    void showEvent(QShowEvent*) override {
        if (m_reached) {
            m_sweep.start();
        }
    }
    void hideEvent(QHideEvent*) override { m_sweep.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(rect());
        const qreal r = track.height() / 2;
        QPainterPath path;
        path.addRoundedRect(track, r, r);
        painter.fillPath(path, T::line);
        const PaintDirection dir(this);
        const QRectF band(0, 0, track.width(), track.height());
        QRectF fill;
        if (m_reached) {
            const qreal part = track.width() * 0.35;
            // The piece travels from just outside one end to just outside the other, so the jump
            // between loops is not seen. On a track 400 wide the piece is 140 wide, and its offset
            // is -140 at sweep 0, 130 at 0.5 and 400 at 1.
            const qreal at = m_sweep.currentValue().toReal() * (track.width() + part) - part;
            fill = dir.mirrored(QRectF(at, 0, part, track.height()), band);
        } else {
            const qreal half = track.width() / 2;
            fill = dir.atStart(band, half);
        }
        QPainterPath bar;
        // Cutting the piece to the track keeps its rounded ends inside the bar. With an offset of
        // -70 and a width of 140 only 70 is drawn, and at either end of the sweep nothing is.
        bar.addRoundedRect(fill.intersected(track), r, r);
        painter.fillPath(bar, m_reached ? T::brand : T::orange);
    }

private:
    bool m_reached = false;
    QVariantAnimation m_sweep;
};

// The rounded square behind a row's icon.
class IconSquare : public QWidget {
public:
    IconSquare(PosIcon icon, QWidget* parent) : QWidget(parent) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_icon = new Ic(icon, 17, T::muted, this);
        layout->addWidget(m_icon, 0, Qt::AlignCenter);
        onDisplayScale(this, [this] { setFixedSize(dpi(34), dpi(34)); });
    }
    // The square turns white when active because SyncRow fills the whole row with the soft brand
    // colour at the same time, and the square has to stand out from it.
    void setActive(bool active) {
        m_active = active;
        m_icon->setColor(active ? T::brand : T::muted);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), dp(10), dp(10));
        painter.fillPath(path, m_active ? T::white : T::soft);
    }

private:
    Ic* m_icon;
    bool m_active = false;
};

// One row of the first-sync box.
class SyncRow : public QWidget {
public:
    // The index is used for the object name and to tell the first row, which draws no dividing
    // line. The spinner and the end text start without content or state, so present() must run
    // before the row means anything.
    SyncRow(int index, PosIcon icon, const QString& title, const QString& subtitle, QWidget* parent)
        : QWidget(parent), m_first(index == 0) {
        setObjectName(QStringLiteral("firstSyncRow%1").arg(index));
        auto* row = new QHBoxLayout(this);
        row->setSpacing(0);
        m_square = new IconSquare(icon, this);
        row->addWidget(m_square);
        row->addSpacing(12);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        m_title =
            new TextBlock(title, AppText::sans(13.5).withWeight(700).withColor(T::muted), this);
        m_title->setObjectName(QStringLiteral("firstSyncRowTitle"));
        m_title->setSingleLine(true);
        texts->addWidget(m_title);
        auto* sub = new TextBlock(subtitle, AppText::sans(11.5).withColor(T::muted), this);
        texts->addWidget(sub);
        row->addLayout(texts, 1);
        row->addSpacing(8);
        m_spinner = new PosSpinner(T::brand, 2, 14, this);
        row->addWidget(m_spinner, 0, Qt::AlignVCenter);
        row->addSpacing(6);
        m_end = new TextBlock(QString(), AppText::sans(12).withColor(T::muted), this);
        m_end->setObjectName(QStringLiteral("firstSyncRowEnd"));
        m_end->setSingleLine(true);
        row->addWidget(m_end, 0, Qt::AlignVCenter);
        onDisplayScale(
            this, [this] { layout()->setContentsMargins(dpi(14), dpi(12), dpi(14), dpi(12)); });
    }

    // Sets everything in the row that can change, so it can be called again with any mix of
    // values. With the server reached, a count of 0 reads as waiting and a count of 1200 shows the
    // number, a spinner and the tinted background. With the server lost, 0 reads as waiting for
    // the connection in amber, while 1200 stays visible without spinner or tint. There is no
    // finished state: a row with records looks active for as long as the server is reached.
    void present(std::int64_t count, bool reached) {
        const bool active = reached && count > 0;
        setProperty("active", active);
        m_active = active;
        m_square->setActive(active);
        m_title->setStyle(
            AppText::sans(13.5).withWeight(700).withColor(count != 0 ? T::ink : T::muted));
        if (count <= 0) {
            m_spinner->hide();
            // The same text block shows either Arabic words or a number, so both branches set the
            // direction as well as the text and style. Leaving it out of one would let the
            // direction of the previous call carry over.
            m_end->setLtr(false);
            m_end->setText(reached ? QStringLiteral("في الانتظار")
                                   : QStringLiteral("بانتظار الاتصال"));
            m_end->setStyle(
                AppText::sans(12).withWeight(600).withColor(reached ? T::muted : T::orangeDeep));
        } else {
            m_spinner->setVisible(reached);
            m_end->setLtr(true);
            m_end->setText(Iqd::format(count));
            m_end->setStyle(AppText::mono(12.5).withWeight(700).withColor(T::ink));
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_active) {
            painter.fillRect(rect(), T::brandSoft);
        }
        // The line sits on the top edge of each row but the first, so four rows get three dividers
        // and none touches the top of the box.
        if (!m_first) {
            painter.fillRect(QRectF(0, 0, width(), 1), T::line);
        }
    }

private:
    bool m_first;
    bool m_active = false;
    IconSquare* m_square;
    TextBlock* m_title;
    PosSpinner* m_spinner;
    TextBlock* m_end;
};

// The bordered, rounded box that holds the rows.
class RowsBox : public QWidget {
public:
    explicit RowsBox(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("firstSyncRows"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset keeps a pen of width 1, which is centred on its path, wholly inside
        // the widget instead of half cut off at the edge.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), dp(14), dp(14));
        painter.setPen(QPen(T::line, 1));
        painter.drawPath(path);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), dp(14), dp(14));
        // The rows are child widgets that fill their full rectangles, so the rounded path painted
        // by the box cannot hold them back. The mask cuts the corners of the first and last row
        // too. It is fixed to the widget's size and so is built again on each resize.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

// What the device shows while the first pull fills its tables.
class FirstSyncScreen : public QWidget {
public:
    // Builds the fixed parts once and leaves all changing text, colours and visibility to
    // render(). The starting connection state comes from the session; later changes arrive through
    // setServerReached().
    FirstSyncScreen(ProviderContainer& container, bool serverReached) : m_reached(serverReached) {
        setObjectName(QStringLiteral("gateFirstSync"));
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        AuthScaffold::Options options;
        options.cardWidth = 420;
        options.wideWidth = 860;
        options.brandTitle = QStringLiteral("نظام الصيدلية");
        options.brandSubtitle = QStringLiteral("المزامنة الأولى");
        m_scaffold = new AuthScaffold(options, this);
        outer->addWidget(m_scaffold);

        // The badge holds both the ring and the alert icon, and render() shows exactly one of
        // them, depending on whether the server is reached.
        auto* badge = new QWidget;
        badge->setObjectName(QStringLiteral("firstSyncBadge"));
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(0, 0, 0, 0);
        m_ring = new PosSpinner(T::brand, 2.6, 26, badge);
        m_alert = new Ic(PosIcon::alert, 26, T::orangeDeep, badge);
        badgeLayout->addWidget(m_ring);
        badgeLayout->addWidget(m_alert);
        badgeLayout->addStretch(1);

        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_bar = new SyncBar(body);
        column->addWidget(m_bar);
        column->addSpacing(10);
        auto* status = new QHBoxLayout;
        status->setSpacing(6);
        m_status =
            new TextBlock(QString(), AppText::sans(12).withWeight(600).withColor(T::muted), body);
        m_status->setObjectName(QStringLiteral("firstSyncStatus"));
        m_status->setSingleLine(true);
        status->addWidget(m_status);
        m_received =
            new TextBlock(QString(), AppText::sans(12).withWeight(700).withColor(T::ink), body);
        m_received->setObjectName(QStringLiteral("firstSyncReceived"));
        m_received->setSingleLine(true);
        status->addWidget(m_received);
        status->addStretch(1);
        column->addLayout(status);
        column->addSpacing(16);
        auto* box = new RowsBox(body);
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        // The order here is tied to render(), which fills the rows by position: products, staff,
        // permissions, batches. Moving an entry without moving its call there would put a count
        // under the wrong title. A fifth entry also needs a larger m_rows and loop bound.
        const struct {
            PosIcon icon;
            const char* title;
            const char* subtitle;
        } kRows[] = {
            {PosIcon::box, "المواد", "الأسماء والأسعار والباركود"},
            {PosIcon::users, "الموظفون", "الحسابات ورموز PIN"},
            {PosIcon::lock, "الصلاحيات", "الأدوار وما يسمح به كل دور"},
            {PosIcon::building, "المخزون", "الأرصدة وتواريخ الصلاحية"},
        };
        for (int i = 0; i < 4; ++i) {
            auto* row = new SyncRow(i, kRows[i].icon, QString::fromUtf8(kRows[i].title),
                                    QString::fromUtf8(kRows[i].subtitle), box);
            rows->addWidget(row);
            m_rows[i] = row;
        }
        column->addWidget(box);
        column->addSpacing(16);
        column->addWidget(otherAccountLink(container, "firstSyncSignOut"), 0, Qt::AlignHCenter);
        m_scaffold->setBody(body);
        m_scaffold->setBadge(badge);

        // The subscription asks to be fired immediately, so render() may run before the
        // constructor ends. The widgets and all four rows therefore have to exist before this
        // point. The guarded pointer turns a call that comes after the screen is gone into a
        // no-op.
        QPointer<FirstSyncScreen> self(this);
        container.listen(firstSyncCountsProvider, this,
                         [self](const AsyncValue<FirstSyncCounts>& counts) {
                             if (self) {
                                 const FirstSyncCounts* value = counts.valueOrNull();
                                 // The counts are copied so that render() can use them after this
                                 // callback returns. When the provider has no value the old counts
                                 // are dropped, not kept on screen.
                                 self->m_counts =
                                     value ? std::optional<FirstSyncCounts>(*value) : std::nullopt;
                                 self->render();
                             }
                         },
                         {.fireImmediately = true});
        render();
    }

    // AppGate::update() calls this for each syncing session that keeps the screen, so an unchanged
    // value is ignored and only a real change redraws.
    void setServerReached(bool reached) {
        if (reached != m_reached) {
            m_reached = reached;
            render();
        }
    }

private:
    // Sets the whole screen from m_reached and m_counts alone, so it can run at any time and in
    // any order. Code that changes either field must call it afterwards, since nothing else
    // carries the change to the widgets.
    void render() {
        m_scaffold->setTitle(m_reached ? QStringLiteral("جارٍ تحميل بيانات الصيدلية")
                                       : QStringLiteral("لا يوجد اتصال"));
        m_scaffold->setSubtitle(
            m_reached ? QStringLiteral("أول مزامنة فقط: المواد، الموظفون، الصلاحيات والمخزون. "
                                       "بعدها يعمل الجهاز دون إنترنت.")
                      : QStringLiteral("أول تشغيل يحتاج اتصالاً واحداً لتحميل بيانات الصيدلية. "
                                       "تحقّق من الاتصال — ستبدأ المزامنة تلقائياً."));
        m_status->setText(m_reached ? QStringLiteral("لا تغلق التطبيق أثناء التحميل")
                                    : QStringLiteral("متوقفة — بانتظار الاتصال"));
        m_bar->setReached(m_reached);
        m_ring->setVisible(m_reached);
        m_alert->setVisible(!m_reached);
        // Until the provider has delivered a value, a default FirstSyncCounts stands in, so the
        // rows can be filled from the very first call.
        const FirstSyncCounts counts = m_counts.value_or(FirstSyncCounts{});
        // One figure covers all four tables: 1200 products, 8 staff, 40 permissions and 1500
        // batches give 2748 records received. A total of 0 hides the text.
        const std::int64_t total =
            counts.products + counts.staff + counts.permissions + counts.batches;
        m_received->setVisible(total > 0);
        m_received->setText(total > 0 ? QStringLiteral("تم استلام ") + isolate(Iqd::format(total)) +
                                            QStringLiteral(" سجلاً")
                                      : QString());
        m_rows[0]->present(counts.products, m_reached);
        m_rows[1]->present(counts.staff, m_reached);
        m_rows[2]->present(counts.permissions, m_reached);
        m_rows[3]->present(counts.batches, m_reached);
    }

    bool m_reached;
    std::optional<FirstSyncCounts> m_counts;
    AuthScaffold* m_scaffold;
    PosSpinner* m_ring;
    Ic* m_alert;
    SyncBar* m_bar;
    TextBlock* m_status;
    TextBlock* m_received;
    SyncRow* m_rows[4] = {};
};

// Two levels can be empty: the provider may have no value yet, and the value it has may hold no
// pharmacy. Both give no name. The local copy of the read value must live until the name is taken,
// because the pointer refers into it. This is a single read; later changes come through the
// listener in the AppGate constructor.
std::optional<QString> appGatePharmacyNameOf(ProviderContainer& container) {
    const auto value = container.read(pharmacyProvider);
    const std::optional<Pharmacy>* pharmacy = value.valueOrNull();
    if (pharmacy && *pharmacy) {
        return (*pharmacy)->name;
    }
    return std::nullopt;
}

}  // namespace

AppGate::AppGate(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("appGate"));
    // Child widgets inherit the layout direction unless they set their own, so this one call makes
    // the screens placed in the gate run right to left.
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<AppGate> self(this);
    auto* session = new AppSessionHolder(container, this);
    // The signal reports only later changes, so the state the holder already has is shown by the
    // direct call that follows. Without it the gate would stay blank until the session first
    // changed.
    connect(session, &StateHolderBase::changed, this, [this, session] { show(session->state()); });
    show(session->state());
    // The pharmacy's name reaches a lock screen already shown.
    container.listen(pharmacyProvider, this,
                     [self](const AsyncValue<std::optional<Pharmacy>>& value) {
                         // The provider can report at any time, so the gate may be gone or showing
                         // something else by then. A name that arrives in another state is
                         // dropped, since build() reads the current one when it next makes a lock
                         // screen.
                         if (!self || !std::holds_alternative<SessionLocked>(self->m_session)) {
                             return;
                         }
                         if (auto* lock = qobject_cast<PinUnlockScreen*>(self->m_screen.data())) {
                             const std::optional<Pharmacy>* pharmacy = value.valueOrNull();
                             lock->setPharmacyName(pharmacy && *pharmacy
                                                       ? std::optional<QString>((*pharmacy)->name)
                                                       : std::nullopt);
                         }
                     });
}

AppGate::~AppGate() {
    // Deletes the screen while the gate's own members still exist. Left to QWidget's destructor,
    // it would be destroyed only after them, in turn with the other children, among them the
    // session holder.
    delete m_screen;
}

// Tells whether the screen on show can also serve the next state, which saves what the user has
// typed from being lost on a mere refresh. The kinds must match first; the std::get calls below
// depend on that check, as they would throw on a different kind.
bool AppGate::keeps(const AppSession& next) const {
    if (!m_shown || !m_screen || next.index() != m_session.index()) {
        return false;
    }
    if (const auto* pin = std::get_if<SessionNeedsPin>(&next)) {
        // A PIN belongs to one profile, so a change from profile A to profile B needs a new
        // screen, while a repeated state for A keeps the half-entered PIN.
        return pin->profileId == std::get<SessionNeedsPin>(m_session).profileId;
    }
    if (const auto* terminal = std::get_if<SessionNeedsTerminal>(&next)) {
        const auto& shown = std::get<SessionNeedsTerminal>(m_session);
        // The used codes are left out of the comparison on purpose of the flow: when only they
        // differ the screen stays, and update() passes them on.
        return terminal->profileId == shown.profileId && terminal->role == shown.role &&
               terminal->pharmacyId == shown.pharmacyId;
    }
    return true;
}

// The first call finds no screen, so keeps() returns false and the screen is built without a log
// line. After that, only a change that replaces the screen is logged, and refreshes of a kept
// screen are silent.
void AppGate::show(const AppSession& session) {
    if (keeps(session)) {
        // Stored even though the screen stays, so that the next comparison and the pharmacy
        // listener work from the latest state.
        m_session = session;
        update(session);
        return;
    }
    if (m_shown) {
        kLog.info(QStringLiteral("Gate: ") + appSessionName(m_session) + QStringLiteral(" -> ") +
                  appSessionName(session));
    }
    m_session = session;
    m_shown = true;
    QWidget* next = build(session);
    if (m_screen) {
        layout()->removeWidget(m_screen);
        m_screen->hide();
        // The session change may have been set off by a click inside this very screen, such as its
        // sign-out link. Deleting it at once would destroy a widget whose handler is still
        // running, so it is hidden now and freed when control returns to the event loop.
        m_screen->deleteLater();
    }
    m_screen = next;
    // The screens are built without a parent; adding one to the layout makes it a child of the
    // gate.
    layout()->addWidget(next);
    next->show();
}

// Runs only after keeps() has accepted the state, so the screen should match its kind; the casts
// still turn a mismatch into a no-op. Kinds with no branch here keep their screen exactly as it
// is.
void AppGate::update(const AppSession& session) {
    if (const auto* terminal = std::get_if<SessionNeedsTerminal>(&session)) {
        if (auto* screen = qobject_cast<ProvisionScreen*>(m_screen.data())) {
            screen->setRegisteredCodes(terminal->usedCodes);
        }
    }
    // The lock and sign-in screens are kept across a pull: what changed in
    // the staff and the device reaches them.
    if (const auto* locked = std::get_if<SessionLocked>(&session)) {
        if (auto* screen = qobject_cast<PinUnlockScreen*>(m_screen.data())) {
            screen->setStaff(locked->staff, locked->lastProfileId);
        }
    }
    if (const auto* signIn = std::get_if<SessionNeedsSignIn>(&session)) {
        if (auto* screen = qobject_cast<SignInScreen*>(m_screen.data())) {
            screen->setNoPinOnDevice(signIn->noPinOnDevice);
        }
    }
    if (const auto* syncing = std::get_if<SessionSyncing>(&session)) {
        // FirstSyncScreen does not declare Q_OBJECT, which qobject_cast requires, so this branch
        // uses dynamic_cast.
        if (auto* screen = dynamic_cast<FirstSyncScreen*>(m_screen.data())) {
            screen->setServerReached(syncing->serverReached);
        }
    }
}

QWidget* AppGate::build(const AppSession& session) {
    ProviderContainer& c = m_container;
    // Picks the screen at compile time for each kind of session. The explicit QWidget pointer
    // return type is needed because std::visit wants one type from all branches. The last branch
    // takes whatever is not named above, so a newly added kind would compile and show the starting
    // spinner until it gets a branch of its own.
    return std::visit(
        [&c](const auto& state) -> QWidget* {
            using S = std::decay_t<decltype(state)>;
            if constexpr (std::is_same_v<S, SessionReady>) {
                return makeGateHome(c);
            } else if constexpr (std::is_same_v<S, SessionNeedsTerminal>) {
                return new ProvisionScreen(c, state.pharmacyId, state.pharmacyName, state.profileId,
                                           state.role, state.usedCodes);
            } else if constexpr (std::is_same_v<S, SessionNeedsPin>) {
                return new SetPinScreen(c, state.profileId, state.fullName);
            } else if constexpr (std::is_same_v<S, SessionLocked>) {
                // The pharmacy's name may not be loaded yet and is then passed as empty; the
                // listener in the constructor fills it in later.
                return new PinUnlockScreen(c, state.staff, state.lastProfileId,
                                           appGatePharmacyNameOf(c));
            } else if constexpr (std::is_same_v<S, SessionNeedsPharmacy>) {
                return new OnboardingScreen(c);
            } else if constexpr (std::is_same_v<S, SessionHookMissing>) {
                return hookMissing(c);
            } else if constexpr (std::is_same_v<S, SessionSyncing>) {
                return new FirstSyncScreen(c, state.serverReached);
            } else if constexpr (std::is_same_v<S, SessionNeedsSignIn>) {
                return new SignInScreen(c, state.noPinOnDevice);
            } else {
                return startingScreen();
            }
        },
        session);
}

}  // namespace velora
