/*
 * Keeps one body widget on screen and swaps it as the app's state changes. Provider and preference
 * changes go through a queued rebuild, which applies the global formatting first, then picks the
 * launcher, the simple sell host or the shell, and replaces the widget only when that choice
 * differs from the last. The simple sell host repeats the pattern one level down, by width. Back
 * presses change the same providers, so navigation comes round to the rebuild as well.
 */
#include "features/shell/presentation/pos_home.h"

#include "core/providers/provider_container.h"
#include "core/scanner/scan_capture_providers.h"
#include "core/session/permission_providers.h"
#include "core/session/session_providers.h"
#include "core/utils/async.h"
#include "domain/catalogue/dosage_form.h"
#include "domain/common/iqd.h"
#include "features/navigation/application/navigation_providers.h"
#include "features/navigation/presentation/screen_registry.h"
#include "features/scanner/application/barcode_wedge_listener.h"
#include "features/scanner/application/scan_router.h"
#include "features/scanner/application/scan_routing.h"
#include "features/shell/application/shell_sources.h"
#include "features/shell/presentation/app_shell.h"
#include "features/shell/presentation/go_home.h"
#include "features/shell/presentation/launcher_screen.h"
#include "features/shell/presentation/owner_push_host.h"
#include "features/shell/presentation/plain_page.h"
#include "features/shell/presentation/shell_pages.h"
#include "kit/layout/pos_layout_scope.h"

#include <QKeyEvent>
#include <QMetaObject>

namespace velora {

namespace {

// The simple sell screens, chosen by the width they are given: the wide one
// above 900, the phone one otherwise, each from the screen registry (a plain
// page under the screen's name where none is registered).
class SimpleSellHost : public PosLayoutScope {
public:
    explicit SimpleSellHost(ProviderContainer& container) : m_container(container) {
        setObjectName(QStringLiteral("simpleSellHost"));
        connect(this, &PosLayoutScope::changed, this, [this](const PosLayout&) { choose(); });
        // The first choice is made here so that a screen exists before any layout change is
        // signalled.
        choose();
    }

private:
    void choose() {
        const bool wide = layout().width() > 900;
        // The screen is rebuilt only when the width crosses 900, so going from 950 to 1200 keeps
        // it and whatever has been typed in it. Exactly 900 counts as phone. The empty optional
        // equals neither value, so the first call builds.
        if (m_wide == wide && child()) {
            return;
        }
        m_wide = wide;
        const SimpleSellForm form = wide ? SimpleSellForm::wide : SimpleSellForm::phone;
        QWidget* screen = nullptr;
        if (const ScreenFactory factory = simpleSellScreenFactory(form)) {
            screen = factory(m_container);
        } else {
            screen = new PlainPage(Destination::sell, QStringLiteral("البيع المبسّط"));
            screen->setObjectName(wide ? QStringLiteral("simpleSellScreen")
                                       : QStringLiteral("simpleSellMobileScreen"));
        }
        setChild(screen);
    }
    ProviderContainer& m_container;
    std::optional<bool> m_wide;
};

}  // namespace

PosHome::PosHome(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_prefs(new ShellPreferences(container, this)) {
    setObjectName(QStringLiteral("posHome"));
    // A click on the bare home takes the focus from a field; Tab never stops
    // here, since nothing shows that the home has it.
    setFocusPolicy(Qt::ClickFocus);
    m_push = new OwnerPushHost(this);

    // Guarded pointers, because the listener's callbacks can run long after this read; each
    // becomes null if its object is destroyed.
    QPointer<ScanRouter> router = &container.read(scanRouterProvider);
    QPointer<LastWedgeProbe> probes = &container.read(lastWedgeProbeProvider);
    m_listener = new BarcodeWedgeListener(
        [router](const QString& code, WedgeDuration) { scan_routing::handle(router, code); },
        [probes](const WedgeProbe& probe) {
            if (probes) {
                probes->set(probe);
            }
        },
        kWedgeTuning, this);
    m_listener->setEnabled(true);

    auto again = [this](const auto&) { scheduleRebuild(); };
    container.listen(postingGateProvider, this, again);
    container.listen(pharmacyProvider, this, again);
    container.listen(activeDestinationProvider, this, again);
    container.listen(cartSheetOpenProvider, this, again);
    container.listen(atHomeProvider, this, again);
    connect(m_prefs, &StateHolderBase::changed, this, [this] { scheduleRebuild(); });
    // Runs directly and not through the queue, so the body is in place when the constructor
    // returns.
    rebuild();
}

PosHome::~PosHome() = default;

QWidget* PosHome::bodyWidget() const {
    return m_push->child();
}

// Folds a burst of changes into one rebuild: if three providers change before the event loop runs
// again, only the first queues a call. Queuing also lets the code that raised the change return
// before its own widget may be replaced.
void PosHome::scheduleRebuild() {
    if (m_pending) {
        return;
    }
    m_pending = true;
    QMetaObject::invokeMethod(
        this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void PosHome::rebuild() {
    // Cleared before any work, so a change raised during the rebuild queues another pass and is
    // not lost.
    m_pending = false;
    const PostingGate gate = m_container.read(postingGateProvider);

    const auto pharmacy = m_container.read(pharmacyProvider);
    const auto* loaded = pharmacy.valueOrNull();
    // Set before a body is built, so that new widgets format with the current value. Grouping
    // stays on while the pharmacy is loading or absent.
    Iqd::groupThousands = loaded && loaded->has_value() ? (*loaded)->groupThousands : true;

    const ShellPreferencesState& prefs = m_prefs->state();
    dosage_form::applyCatalogue(prefs.forms);

    const Destination active = m_container.read(activeDestinationProvider).state();
    const bool atHome = m_container.read(atHomeProvider).state();
    const SellMode mode = prefs.sellMode;
    const bool simple =
        postingPossible(gate) && active == Destination::sell && mode == SellMode::simple;

    const Body body = atHome ? Body::launcher : simple ? Body::simpleSell : Body::shell;
    // m_body starts as shell, so without m_built a first choice of shell would look unchanged and
    // nothing would be created.
    if (!m_built || body != m_body) {
        m_built = true;
        m_body = body;
        QWidget* widget = nullptr;
        switch (body) {
            case Body::launcher:
                widget = new LauncherScreen(m_container);
                break;
            case Body::simpleSell:
                widget = new SimpleSellHost(m_container);
                break;
            case Body::shell: {
                ProviderContainer* container = &m_container;
                auto* shell = new AppShell(m_container, [container](Destination d) {
                    // The gate is read when a page is built, not captured, so a page opened later
                    // gets the gate of that moment.
                    return buildPage(*container, d, container->read(postingGateProvider));
                });
                m_shell = shell;
                widget = shell;
                break;
            }
        }
        m_push->setChild(widget);
    }
    // Runs on every pass, because a gate change can leave the shell in place and still has to add
    // or drop its cart panel.
    if (m_shell && m_body == Body::shell) {
        m_shell->setHasCartPanel(postingPossible(gate));
    }
}

// Undoes one layer per press, and the order matters: with the cart sheet open on sell, the first
// press closes the sheet and the next one starts going home. Pages outside the rail step to lists,
// other rail pages to sell.
bool PosHome::back() {
    if (m_container.read(atHomeProvider).state()) {
        return false;
    }
    CartSheetOpen& sheet = m_container.read(cartSheetOpenProvider);
    ActiveDestination& active = m_container.read(activeDestinationProvider);
    if (sheet.state()) {
        sheet.set(false);
    } else if (!destinations::info(active.state()).inRail) {
        active.select(Destination::lists);
    } else if (active.state() == Destination::sell) {
        // Not waited for, so true is returned before the move home has finished.
        runUnawaited(goHome(this, &m_container));
    } else {
        active.select(Destination::sell);
    }
    return true;
}

void PosHome::keyPressEvent(QKeyEvent* event) {
    // Only the platform's back key: Escape clears a field or closes a popup
    // and never changes the page.
    if (event->key() == Qt::Key_Back && event->modifiers() == Qt::NoModifier && back()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PosHome::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The push host is in no layout, so its size has to follow the window here.
    m_push->setGeometry(rect());
}

// The widget is returned without a parent, so the caller has to take ownership.
QWidget* buildHome(ProviderContainer& container) {
    return new PosHome(container);
}

}  // namespace velora
