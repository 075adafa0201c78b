#pragma once

#include <cmath>
#include "EditorProbe.h"
#include "processor/UndoStepNames.h"

namespace editortest
{
/** An editor whose side panels are opened through their own toggles, with the sound and the
    undo history at hand. */
struct SidePanelFixture : EditorFixture
{
    vorn::tarnelo::Values sound() const
    {
        vorn::tarnelo::Values v {};
        for (int i = 0; i < vorn::tarnelo::numParams; ++i)
            v[(size_t) i] = processor.raw[(size_t) i]->load();
        return v;
    }

    /** Whether the sound is `expected`, to the rounding of the parameters' normalised values. */
    static ::testing::AssertionResult sameSound (const vorn::tarnelo::Values& actual, const vorn::tarnelo::Values& expected)
    {
        for (int i = 0; i < vorn::tarnelo::numParams; ++i)
        {
            const auto& s = vorn::tarnelo::getParamSpec (i);
            if (std::abs (actual[(size_t) i] - expected[(size_t) i]) > 1.0e-4f * (s.max - s.min))
                return ::testing::AssertionFailure() << s.id << " is " << actual[(size_t) i] << ", not " << expected[(size_t) i];
        }
        return ::testing::AssertionSuccess();
    }

    int steps() const { return processor.undoManager.getUndoDescriptions().size(); }
    juce::String newestLabel() const
    {
        return vorn::tarnelo::UndoStepNames::labelOf (processor.undoManager.getUndoDescription());
    }

    vorn::tarnelo::ui::RandomDock& openRandom()
    {
        if (probe.randomDock() == nullptr)
            editor->toggleRandomDock();
        return *probe.randomDock();
    }

    vorn::tarnelo::ui::RandomDock& openReset()
    {
        if (probe.resetPanel() == nullptr)
            editor->toggleResetPanel();
        return *probe.resetPanel();
    }

    /** Runs the message loop until `done`, at most two seconds; returns `done()`. */
    template <typename Fn>
    static bool runUntil (Fn&& done)
    {
        for (int i = 0; i < 200 && ! done(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        return done();
    }
};
} // namespace editortest
