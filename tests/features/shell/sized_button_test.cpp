// The shell's painted surfaces are the kit's Button drawn by their own
// painter: by state, in both directions, the painter alone draws and sees the
// surface's flags, the size is the hint's and a tap runs the action.

#include "features/shell/presentation/shell_paint_p.h"
#include "kit/controls/kit_motion.h"
#include "kit/theme/tokens.h"
#include "support/wait.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>

#include <memory>
#include <optional>

namespace velora {
namespace {

// What is done to the button before it is painted. `inert` means it has no tap action, which is
// what disables it.
enum class SizedState { rest, hovered, pressed, focused, inert };

// Sends the event straight to the widget at its centre, so the result is there on return and the
// real mouse position plays no part.
void sizedPointer(QWidget& w, QEvent::Type type) {
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    // Qt delivers entering as a QEnterEvent, which carries positions; a plain mouse event of that
    // type would not do.
    if (type == QEvent::Enter) {
        QEnterEvent e(at, at, w.mapToGlobal(at));
        QCoreApplication::sendEvent(&w, &e);
        return;
    }
    QMouseEvent e(type, at, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

TEST(SizedButton, IsAButtonThatItsPainterDrawsInEveryState) {
    // Transitions jump to their end for the length of the test, so the colours read below are
    // final ones and not a blend.
    kit_motion::InstantScope instant;
    for (const Qt::LayoutDirection direction : {Qt::RightToLeft, Qt::LeftToRight}) {
        for (const SizedState state : {SizedState::rest, SizedState::hovered, SizedState::pressed,
                                       SizedState::focused, SizedState::inert}) {
            SCOPED_TRACE(::testing::Message()
                         << "direction " << direction << ", state " << static_cast<int>(state));
            // A new window and button for each of the ten runs, so no hover, press or focus
            // carries over from the state before.
            auto window = std::make_unique<QWidget>();
            window->setLayoutDirection(direction);
            window->resize(200, 100);
            window->show();
            QApplication::setActiveWindow(window.get());
            testing::drainEvents(3);

            int taps = 0;
            // Empty until the painter has run, which tells a painter that was never called from
            // one that saw all flags off.
            std::optional<HoverButton::Look> seen;
            auto* button = new SizedButton(window.get());
            button->setHint({60, 30});
            button->setPainter([&](QPainter& p, const QRectF& r, const HoverButton::Look& look) {
                seen = look;
                p.fillRect(r, look.hovered ? T::brand : T::ink);
            });
            const bool enabled = state != SizedState::inert;
            if (enabled) {
                button->setOnTap([&] { ++taps; });
            }
            EXPECT_EQ(button->sizeHint(), QSize(60, 30));
            EXPECT_EQ(button->minimumSizeHint(), QSize(60, 30));
            EXPECT_EQ(button->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
            button->setGeometry(10, 10, 60, 30);
            button->show();
            // The inert button is entered too, to prove that it reports no hover. A press needs
            // the pointer inside first, as with a real mouse.
            if (state == SizedState::hovered || state == SizedState::pressed ||
                state == SizedState::inert) {
                sizedPointer(*button, QEvent::Enter);
            }
            if (state == SizedState::pressed) {
                sizedPointer(*button, QEvent::MouseButtonPress);
            }
            if (state == SizedState::focused) {
                // Focus arrives as if by the Tab key, in the window made active above.
                button->setFocus(Qt::TabFocusReason);
                testing::drainEvents(3);
            }
            button->settle();
            EXPECT_EQ(button->isEnabledButton(), enabled);

            QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
            // Transparent to begin with, so a pixel the painter missed cannot pass for one of its
            // two colours.
            image.fill(Qt::transparent);
            button->render(&image);
            // Fatal, because the checks below read through `seen`.
            ASSERT_TRUE(seen);
            EXPECT_EQ(seen->enabled, enabled);
            const bool over = state == SizedState::hovered || state == SizedState::pressed;
            EXPECT_EQ(seen->hovered, over);
            EXPECT_EQ(seen->pressed, state == SizedState::pressed);
            // Only the painter's fill: no button face over it (a corner
            // and the middle), and the ring only while focused.
            const QColor painted = over ? T::brand : T::ink;
            // The middle of the 60 by 30 surface. Brand appears only if the painter was told of
            // the hover, so the colour also proves that the flags reached it.
            EXPECT_EQ(image.pixelColor(30, 15).rgb(), painted.rgb());
            EXPECT_EQ(button->showsFocusRing(), state == SizedState::focused);
            // The corner is left out while focused, because the ring may be drawn there.
            if (state != SizedState::focused) {
                EXPECT_EQ(image.pixelColor(0, 0).rgb(), painted.rgb());
            }

            // The pressed run gets a second press without a release between them, and still only
            // one tap may count. The inert button must count none.
            sizedPointer(*button, QEvent::MouseButtonPress);
            sizedPointer(*button, QEvent::MouseButtonRelease);
            EXPECT_EQ(taps, enabled ? 1 : 0);
        }
    }
}

}  // namespace
}  // namespace velora
