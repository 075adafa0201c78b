#pragma once

#include "processor/VornTarneloProcessor.h"
#include "pad/PadEngine.h"
#include <gtest/gtest.h>
#include <map>

namespace padtest
{
/** Counts the change gestures that begin and end on some parameters. */
struct GestureCount : juce::AudioProcessorParameter::Listener
{
    explicit GestureCount (std::vector<juce::AudioProcessorParameter*> toWatch) : watched (std::move (toWatch))
    {
        for (auto* p : watched)
            p->addListener (this);
    }
    ~GestureCount() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[index]; }

    int total (const std::map<int, int>& m) const
    {
        int n = 0;
        for (auto& [index, count] : m)
            n += count;
        return n;
    }
    /** Every parameter's gestures ended as often as they began. */
    bool balanced() const
    {
        for (auto* p : watched)
        {
            const int i = p->getParameterIndex();
            if (begins.count (i) != ends.count (i) || (begins.count (i) && begins.at (i) != ends.at (i)))
                return false;
        }
        return true;
    }

    std::vector<juce::AudioProcessorParameter*> watched;
    std::map<int, int> begins, ends;
};

/** A processor with its pad; the tick runs on a clock of the test's own (16 ms steps). */
struct PadFixture : ::testing::Test
{
    VornTarneloProcessor processor;
    vorn::pad::Engine& pad = *processor.padEngine;
    double now = 1000.0;

    void tick (double stepMs = 16.0)
    {
        now += stepMs;
        pad.tick (now);
    }

    juce::RangedAudioParameter& param (const juce::String& id) { return *processor.apvts.getParameter (id); }
    juce::RangedAudioParameter& axis (int a) { return *pad.axisParams[(size_t) a]; }
    void moveAxis (int a, float value) { axis (a).setValueNotifyingHost (value); }

    /** A pad setup without the undo manager. */
    void setPad (const juce::Identifier& key, const juce::var& value)
    {
        processor.apvts.state.getChildWithName ("PAD").setProperty (key, value, nullptr);
    }

    /** A template on four 0..1 linear parameters, so that values come back exactly. */
    static vorn::pad::Template linearTemplate (bool corners, std::array<bool, 4> down = {})
    {
        vorn::pad::Template t;
        t.name = corners ? "LINEAR CORNERS" : "LINEAR AXES";
        t.corners = corners;
        const std::array<juce::String, 4> ids { "exciteX", "exciteY", "pickLX", "pickLY" };
        (corners ? t.corner : t.axis) = ids;
        t.down = down;
        return t;
    }

    /** The four linear targets of linearTemplate, set to these normalised values. */
    void setTargets (std::array<float, 4> values)
    {
        const char* ids[] = { "exciteX", "exciteY", "pickLX", "pickLY" };
        for (size_t i = 0; i < 4; ++i)
            param (ids[i]).setValueNotifyingHost (values[i]);
    }
    std::array<float, 4> targets()
    {
        return { param ("exciteX").getValue(), param ("exciteY").getValue(), param ("pickLX").getValue(),
                 param ("pickLY").getValue() };
    }
};

} // namespace padtest
