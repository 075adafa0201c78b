// The pad in a real window, driven by real X input: the PAD key opens it, a drag moves the dot
// and the targets follow; HOLD decides whether they spring back at the release.

#include <gtest/gtest.h>
#include "WindowHarness.h"

using windowtest::EditorWindow;
using windowtest::waitUntil;

namespace
{
/** Within a pixel or two of the pointer. */
bool near (float a, float b) { return std::abs (a - b) < 0.02f; }
bool same (float a, float b) { return std::abs (a - b) < 1.0e-4f; }

TEST (PadWindow, ThePadKeyOpensThePadAndADragMovesTheDotAndItsTargets)
{
    EditorWindow w;
    ASSERT_TRUE (w.isReady()) << w.lastError;
    auto& pad = *w.processor.padEngine;
    auto& x = *pad.axisParams[0];
    auto& y = *pad.axisParams[1];
    auto& across = *w.processor.apvts.getParameter (pad.setup.params[(size_t) pad.axisTarget (0)]->getParameterID());
    auto& down = *w.processor.apvts.getParameter (pad.setup.params[(size_t) pad.axisTarget (1)]->getParameterID());

    auto* panel = w.openPad();
    ASSERT_NE (panel, nullptr) << w.lastError;

    // Where pad values lie on the screen.
    auto at = [&] (float u, float v) {
        const auto a = panel->getPadArea().toFloat();
        return w.screenPoint (*panel, { a.getX() + 8 + u * (a.getWidth() - 16), a.getBottom() - 8 - v * (a.getHeight() - 16) });
    };

    const float startX = x.getValue(), startY = y.getValue();
    const float acrossBefore = across.getValue(), downBefore = down.getValue();

    // Held: the dot follows the pointer and each target takes its axis's value.
    ASSERT_TRUE (w.moveTo (at (0.5f, 0.5f)) && w.press()) << w.lastError;
    for (int i = 1; i <= 4; ++i)
        ASSERT_TRUE (w.moveTo (at (0.5f + 0.075f * (float) i, 0.5f - 0.0625f * (float) i))) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return near (x.getValue(), 0.8f) && near (y.getValue(), 0.25f); }))
        << x.getValue() << ", " << y.getValue();
    EXPECT_TRUE (waitUntil ([&] { return same (across.getValue(), x.getValue()) && same (down.getValue(), y.getValue()); }))
        << across.getValue() << ", " << down.getValue();
    EXPECT_TRUE (pad.grabbed);

    // Let go with HOLD off: the dot and the targets spring back.
    ASSERT_TRUE (w.release()) << w.lastError;
    EXPECT_FALSE (pad.grabbed);
    EXPECT_EQ (x.getValue(), startX);
    EXPECT_EQ (y.getValue(), startY);
    EXPECT_TRUE (waitUntil ([&] { return same (across.getValue(), acrossBefore) && same (down.getValue(), downBefore); }));

    // HOLD on: after the release the dot and the targets stay where the hand left them.
    ASSERT_TRUE (w.click (w.screenPoint (panel->holdKey))) << w.lastError;
    ASSERT_TRUE (waitUntil ([&] { return pad.isHold(); }));
    ASSERT_TRUE (w.drag (at (0.5f, 0.5f), at (0.2f, 0.9f), 4)) << w.lastError;
    EXPECT_TRUE (near (x.getValue(), 0.2f) && near (y.getValue(), 0.9f)) << x.getValue() << ", " << y.getValue();
    EXPECT_TRUE (waitUntil ([&] { return same (across.getValue(), x.getValue()) && same (down.getValue(), y.getValue()); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (near (x.getValue(), 0.2f) && same (across.getValue(), x.getValue()));

    // The key closes it again; the pad keeps its setup.
    auto* padKey = windowtest::find<juce::Button> (*w.editor, [] (juce::Button& b) { return b.getName().startsWith ("PAD:"); });
    ASSERT_NE (padKey, nullptr);
    ASSERT_TRUE (w.click (w.screenPoint (*padKey))) << w.lastError;
    EXPECT_TRUE (waitUntil ([&] {
        return windowtest::find<vorn::pad::Panel> (*w.editor, [] (vorn::pad::Panel&) { return true; }) == nullptr;
    }));
    EXPECT_TRUE (pad.isHold());
}
} // namespace
