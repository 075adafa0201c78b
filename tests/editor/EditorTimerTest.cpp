// The editor's timer: the plate picture on its way to the plate view with ripples for new
// strikes, the CAMBIO captions, the preset name, the MIDI key, the RANDOM dock and which of two
// overlapping components lies in front.

#include "EditorProbe.h"
#include "sound/FactoryPresets.h"

using namespace vorn::tarnelo;
using EditorTimer = editortest::EditorFixture;

TEST_F (EditorTimer, APictureReachesThePlateViewWithRipplesForNewStrikes)
{
    probe.useFakeClock();
    EditorProbe::now = 70000;
    auto strike = [this] (int count) {
        writePicture ([count] (PlatePicture& p) {
            p.hitCount = count;
            for (int i = 0; i < 16; ++i)
                p.hits[i] = { (float) (count - i) / 100.0f, 0.25f }; // newest first
        });
    };

    writePicture ([] (PlatePicture& p) {
        p.grainCount = 2;
        p.grains[0] = { 0.1f, 0.2f };
        p.grains[1] = { 0.7f, 0.9f };
        p.baseFreq = 123.0f;
    });
    strike (3);
    processor.engine.pictureWanted = false;
    probe.tick();

    auto& view = probe.plateView();
    EXPECT_TRUE (processor.engine.pictureWanted.load()); // the engine may write the next one
    EXPECT_EQ (view.picture.grainCount, 2);
    EXPECT_EQ (view.picture.grains[1], juce::Point<float> (0.7f, 0.9f));
    EXPECT_EQ (view.picture.baseFreq, 123.0f);
    EXPECT_EQ (probe.picture().hitCount, 3);
    ASSERT_EQ (view.ripples.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (view.ripples[(size_t) i].pos, juce::Point<float> ((3 - i) / 100.0f, 0.25f));
        EXPECT_EQ (view.ripples[(size_t) i].ms, 70000u);
    }

    // No new strike, no new ripple; more than 16 new ones give 16.
    EditorProbe::now += 100;
    probe.tick();
    EXPECT_EQ (view.ripples.size(), 3u);
    strike (3 + 40);
    probe.tick();
    ASSERT_EQ (view.ripples.size(), 19u);
    EXPECT_EQ (view.ripples[3].pos, juce::Point<float> (0.43f, 0.25f));

    // A ripple lives 600 ms.
    EditorProbe::now = 70600;
    probe.tick();
    EXPECT_EQ (view.ripples.size(), 19u);
    EditorProbe::now = 70601;
    probe.tick();
    EXPECT_EQ (view.ripples.size(), 16u);
    EditorProbe::now = 70701;
    probe.tick();
    EXPECT_TRUE (view.ripples.empty());
}

TEST_F (EditorTimer, AnEditorOpeningOnALongStrikingEngineShowsNoOldStrikes)
{
    for (auto [count, ripples] : { std::pair { 7, 7u }, { 8, 0u }, { 30, 0u } })
    {
        SCOPED_TRACE (count);
        editor.reset();
        writePicture ([count = count] (PlatePicture& p) { p.hitCount = count; });
        editor = std::make_unique<VornTarneloEditor> (processor);
        EditorProbe fresh (*editor);
        fresh.tick();
        EXPECT_EQ (fresh.plateView().ripples.size(), ripples);
    }
}

TEST_F (EditorTimer, CambioKnobsAreNamedAfterTheEffect)
{
    const std::pair<const char*, const char*> names[] = {
        { "DRIVE", "TONE" },  { "FOLD", "BIAS" },     { "BITS", "RATE" },   { "SPEED", "DEPTH" }, { "SPEED", "FEEDBK" },
        { "SPEED", "FEEDBK" }, { "FREQ", "SHAPE" },   { "LENGTH", "REPEAT" }, { "PITCH", "DECAY" }, { "TIME", "STOP" },
        { "SHIFT", "FEEDBK" }, { "CUTOFF", "RESO" }, { "LP <> HP", "RESO" },
    };
    EXPECT_EQ (probe.captionOf (probe.fxKnobA()), "A"); // until the first tick
    for (int type = 0; type < 13; ++type)
    {
        SCOPED_TRACE (getParamSpec (pid::fxType).choices[type]);
        setPlain (pid::fxType, (float) type);
        probe.tick();
        EXPECT_EQ (probe.captionOf (probe.fxKnobA()), names[type].first);
        EXPECT_EQ (probe.captionOf (probe.fxKnobB()), names[type].second);
    }
    // The other captions stay.
    EXPECT_EQ (probe.captionOf (probe.labels().front().first), "OCTAVE");
}

TEST_F (EditorTimer, PresetNameAndMidiKeyFollowTheProcessor)
{
    EXPECT_EQ (probe.presetKey().getButtonText(), juce::String());
    probe.tick();
    EXPECT_EQ (probe.presetKey().getButtonText(), "INIT");
    processor.loadFactoryPreset (7);
    probe.tick();
    EXPECT_EQ (probe.presetKey().getButtonText(), getFactoryPresets()[7].name);

    EXPECT_FALSE (probe.midiKey().getToggleState());
    processor.midiMap->learnTarget = 3;
    probe.tick();
    EXPECT_TRUE (probe.midiKey().getToggleState());
    processor.midiMap->learnTarget = -1;
    probe.tick();
    EXPECT_FALSE (probe.midiKey().getToggleState());
}

TEST_F (EditorTimer, AMidiRandomRollsTheOpenDock)
{
    auto& dock = probe.openDock (false);
    dock.pick ({ "PLATE" });
    juce::StringArray rolled;
    dock.onRoll = [&] (const juce::StringArray& keys, float) { rolled = keys; };

    probe.tick();
    EXPECT_TRUE (rolled.isEmpty());
    EXPECT_FALSE (dock.originalKey.isVisible());

    processor.randomRequested = true;
    auto memory = processor.getRandomMemory();
    memory.randomOriginal = Values {};
    memory.atRandomOriginal = true;
    processor.setRandomMemory (memory);
    probe.tick();
    EXPECT_EQ (rolled, juce::StringArray ("PLATE"));
    EXPECT_FALSE (processor.randomRequested);
    EXPECT_TRUE (dock.originalKey.isVisible());
    EXPECT_EQ (dock.originalKey.getButtonText(), "BACK TO RANDOM");
}

TEST_F (EditorTimer, ASwitchThatIsOnLiesAboveThePanelThatCoversIt)
{
    auto& content = probe.content();
    auto* mano = probe.manoSwitch();
    auto* freeze = probe.freezeSwitch();
    auto inFront = [&] (juce::Component* a, juce::Component* b) {
        return content.getIndexOfChildComponent (a) > content.getIndexOfChildComponent (b);
    };

    auto& dock = probe.openDock (false);
    ASSERT_TRUE (mano->getBounds().intersects (dock.getBounds()));
    EXPECT_TRUE (inFront (&dock, mano));
    setPlain (pid::plateHand, 1);
    probe.tick();
    EXPECT_TRUE (inFront (mano, &dock));
    setPlain (pid::plateHand, 0);
    probe.tick();
    EXPECT_TRUE (inFront (&dock, mano));

    editor->togglePad();
    auto* pad = probe.padPanel();
    ASSERT_NE (pad, nullptr);
    EXPECT_EQ (pad->getBounds(), juce::Rectangle<int> (240, 436, 700, 300));
    ASSERT_TRUE (freeze->getBounds().intersects (pad->getBounds()));
    setPlain (pid::spaceFreeze, 1);
    probe.tick();
    EXPECT_TRUE (inFront (freeze, pad));
    setPlain (pid::spaceFreeze, 0);
    probe.tick();
    EXPECT_TRUE (inFront (pad, freeze));
}
