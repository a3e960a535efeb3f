// The scanner listener's cost on an ordinary key press (a person typing, no
// burst), against the same key press through an application event filter that
// does nothing. Each press is delivered as the platform delivers it: a
// ShortcutOverride to the focus widget, then the KeyPress through the window.
// The focus sits three containers deep, on a button or on a full line edit
// (which takes nothing), so the press itself changes nothing between rounds.
#include "features/scanner/application/barcode_wedge_listener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpontaneKeyEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

class EmptyFilter : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override { return false; }
};

struct Screen {
    QWidget window;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    ulong timestamp = 0;

    Screen() {
        QWidget* parent = &window;
        for (int depth = 0; depth < 3; ++depth) {
            auto* inner = new QWidget(parent);
            auto* layout = new QVBoxLayout(parent);
            layout->addWidget(inner);
            parent = inner;
        }
        auto* layout = new QVBoxLayout(parent);
        button = new QPushButton(QStringLiteral("زر"), parent);
        field = new QLineEdit(parent);
        field->setMaxLength(4);
        field->setText(QStringLiteral("full"));
        layout->addWidget(button);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        QApplication::processEvents();
    }

    // The A key on a Linux keyboard (XKB key code 38).
    void press() {
        ++timestamp;
        QWidget* focus = QApplication::focusWidget();
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier, 38, 0, 0,
                           QStringLiteral("a"));
        override.setTimestamp(timestamp);
        override.ignore();
        QApplication::sendEvent(focus, &override);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0, 0, QStringLiteral("a"));
        down.setTimestamp(timestamp);
        QSpontaneKeyEvent::setSpontaneous(&down);
        qApp->notify(window.windowHandle(), &down);
    }
};

Screen& screen() {
    static Screen s;
    return s;
}

void focusOn(int which) {
    QWidget* target = which == 0 ? static_cast<QWidget*>(screen().button) : screen().field;
    target->setFocus(Qt::OtherFocusReason);
}

void BM_KeyPressEmptyFilter(benchmark::State& state) {
    focusOn(static_cast<int>(state.range(0)));
    EmptyFilter filter;
    qApp->installEventFilter(&filter);
    for (auto _ : state) {
        screen().press();
    }
    qApp->removeEventFilter(&filter);
}
BENCHMARK(BM_KeyPressEmptyFilter)->Arg(0)->Arg(1)->ArgName("field");

void BM_KeyPressWedgeListener(benchmark::State& state) {
    focusOn(static_cast<int>(state.range(0)));
    int probes = 0;
    velora::BarcodeWedgeListener listener([](const QString&, velora::WedgeDuration) {},
                                          [&probes](const velora::WedgeProbe&) { ++probes; });
    // A person's pace: every key starts a burst of its own.
    velora::WedgeInstant now{};
    listener.setClock([&now] { return now += std::chrono::milliseconds(200); });
    for (auto _ : state) {
        screen().press();
    }
    benchmark::DoNotOptimize(probes);
}
BENCHMARK(BM_KeyPressWedgeListener)->Arg(0)->Arg(1)->ArgName("field");

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
