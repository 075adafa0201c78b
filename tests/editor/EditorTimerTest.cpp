// The editor's timer: the plate picture on its way to the plate view with ripples for new
// strikes, the CAMBIO captions, the preset name, the MIDI key, the RANDOM dock and which of two
// overlapping components lies in front.

#include <algorithm>
#include "EditorProbe.h"
#include "Snapshots.h"
#include "editor/ViewMenu.h"
#include "sound/FactoryPresets.h"

using namespace vorn::tarnelo;
using EditorTimer = editortest::EditorFixture;

// The running strike count, not the list of positions, tells the tick how many strikes are new.
// The count goes 0, 3, 3, 43 here, and the view holds 3, 3 and then 19 ripples.
TEST_F (EditorTimer, APictureReachesThePlateViewWithRipplesForNewStrikes)
{
    // The clock has to be replaced before the first tick, because each ripple is stamped with its
    // reading. The value behind it is static and outlives a test, so it is set here instead of
    // relying on its initial number.
    probe.useFakeClock();
    EditorProbe::now = 70000;
    // A strike's x carries its number: strike n lies at n / 100, so a ripple's position tells
    // which strike it came from. With a count of 3, entries 0 to 2 are 0.03, 0.02 and 0.01; the
    // entries after them belong to no strike and must not become ripples.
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
    // Cleared by hand, so that finding it set again below shows that the tick did it.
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
        // Exact comparison works because the expected x comes from the same division as the
        // written one. The ripples stand newest first: 0.03, 0.02, 0.01.
        EXPECT_EQ (view.ripples[(size_t) i].pos, juce::Point<float> ((3 - i) / 100.0f, 0.25f));
        EXPECT_EQ (view.ripples[(size_t) i].ms, 70000u);
    }

    // No new strike, no new ripple; more than 16 new ones give 16.
    EditorProbe::now += 100;
    probe.tick();
    EXPECT_EQ (view.ripples.size(), 3u);
    // 40 strikes are new, but the picture keeps the positions of only 16, so the view goes from 3
    // to 3 + 16 = 19. The new ones go behind the older three, which makes index 3 the newest
    // strike, 43 / 100.
    strike (3 + 40);
    probe.tick();
    ASSERT_EQ (view.ripples.size(), 19u);
    EXPECT_EQ (view.ripples[3].pos, juce::Point<float> (0.43f, 0.25f));

    // A ripple lives 600 ms.
    EditorProbe::now = 70600;
    // An age of exactly 600 still counts as alive. The first three ripples date from 70000 and go
    // at 70601; the other 16 date from 70100 and go at 70701.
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
    // The pairs sit on both sides of the limit for an editor's first picture: 7 strikes still give
    // a ripple each, while 8 give none at all, not the newest few.
    for (auto [count, ripples] : { std::pair { 7, 7u }, { 8, 0u }, { 30, 0u } })
    {
        SCOPED_TRACE (count);
        editor.reset();
        // The count is copied under its own name because a structured binding cannot be captured
        // directly in C++17.
        writePicture ([count = count] (PlatePicture& p) { p.hitCount = count; });
        editor = std::make_unique<VornTarneloEditor> (processor);
        // The fixture's probe holds a reference to the editor destroyed above, so the new editor
        // needs a probe of its own.
        EditorProbe fresh (*editor);
        fresh.tick();
        EXPECT_EQ (fresh.plateView().ripples.size(), ripples);
    }
}

TEST_F (EditorTimer, BeforeAnyAudioThePlateDrawsNoMovedPoint)
{
    // No device, or a host that has not played yet: the engine has made no picture. MOVIMIENTO
    // with DRIFT and ORBIT (as RANDOM may leave it) must not draw the moved points from the
    // default picture, at the plate's top-left corner or on the lines from the pickups to it.
    auto& view = probe.plateView();
    for (int item : { viewmenu::vornItem, viewmenu::paperItem, viewmenu::silverItem })
    {
        SCOPED_TRACE (item);
        probe.chooseView (item, {});
        // The pass before left the movement on, so it is switched off again before the reference
        // image is taken.
        setPlain (pid::moveOn, 0.0f);
        probe.tick();
        const auto still = view.createComponentSnapshot (view.getLocalBounds());

        setPlain (pid::moveOn, 1.0f);
        setPlain (pid::moveDrift, 0.8f);
        setPlain (pid::moveOrbit, 0.1f);
        probe.tick();
        probe.tick();
        // These two checks guard the premise: there is no engine picture yet, and the drift is
        // large enough to move a point. Without them the image comparison could pass with nothing
        // to detect.
        ASSERT_FALSE (view.picture.filled);
        ASSERT_GT (view.drift(), 0.002f);
        const auto moving = view.createComponentSnapshot (view.getLocalBounds());

        const auto corner = view.toView ({ 0, 0 });
        std::vector<juce::Point<float>> places;
        for (float d : { -3.0f, 0.0f, 3.0f })
            places.push_back (corner + juce::Point<float> (d, -d));
        // Each t is a fraction of the way from a pickup to the corner, so the samples follow the
        // line that would join them. With the three places around the corner that makes 3 + 2 * 4
        // = 11 places.
        for (int i : { 1, 2 })
            for (float t : { 0.25f, 0.5f, 0.75f, 0.9f })
                places.push_back (view.toView (view.getPoint (i)) + (corner - view.toView (view.getPoint (i))) * t);
        juce::Array<juce::Point<int>> drawn;
        for (auto place : places)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                {
                    // A 3 by 3 block around each place catches a thin line that rounding puts one
                    // pixel aside. Pixels beyond the image read as transparent in both snapshots
                    // and so never count as drawn.
                    const auto at = place.toInt() + juce::Point<int> (dx, dy);
                    if (moving.getPixelAt (at.x, at.y) != still.getPixelAt (at.x, at.y))
                        drawn.add (at);
                }
        EXPECT_TRUE (drawn.isEmpty()) << drawn.size() << " pixels drawn, the first at " << drawn.getFirst().toString();
        testsupport::saveSnapshot (moving, "plate-before-audio-" + juce::String (item));
    }

    // Once audio has run, the plate view draws from the engine's picture.
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    probe.tick();
    EXPECT_TRUE (view.picture.filled);
    processor.releaseResources();
}

TEST_F (EditorTimer, CambioKnobsAreNamedAfterTheEffect)
{
    // The position in this table is the value of the effect parameter, so the order of the pairs
    // matters.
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
        // Setting the parameter is not enough: the caption is looked up in the editor's label
        // list, and the tick is what renames it there.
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
    // A target of 0 or more means a parameter is waiting to be learned, and -1 means none is. The
    // key only mirrors this at the next tick.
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
    // The recording callback stands in for a real roll, so the test sees which parts the dock asks
    // for without changing any values.
    dock.onRoll = [&] (const juce::StringArray& keys, float) { rolled = keys; };

    probe.tick();
    EXPECT_TRUE (rolled.isEmpty());
    EXPECT_FALSE (dock.originalKey.isVisible());

    processor.randomRequested = true;
    // The memory is read, changed and written back whole, so its other fields keep what they held.
    auto memory = processor.getRandomMemory();
    memory.randomOriginal = Values {};
    memory.atRandomOriginal = true;
    processor.setRandomMemory (memory);
    probe.tick();
    // The roll uses the parts picked in the dock, and the request flag is cleared with it, so one
    // request does not roll again on the next tick.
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
    // A later child is painted over an earlier one, so the higher index lies in front.
    auto inFront = [&] (juce::Component* a, juce::Component* b) {
        return content.getIndexOfChildComponent (a) > content.getIndexOfChildComponent (b);
    };

    auto& dock = probe.openDock (false);
    // The order only means something where the two overlap, hence the check first. The dock was
    // added last and therefore starts in front.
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

namespace
{
using Areas = std::vector<juce::Rectangle<int>>;

/** The readout boxes of GENERADOR, TONO, CUERPO and GRANIZO, in the order the timer repaints them. */
Areas readoutBoxes (const EditorProbe& probe)
{
    Areas boxes;
    // The first three modules are taken by position, and later ones only if their title starts
    // with "11". The test below relies on this giving four boxes.
    for (auto& m : probe.modules())
        if (boxes.size() < 3 || m.title.startsWith ("11"))
            boxes.push_back (m.readout);
    return boxes;
}
} // namespace

TEST_F (EditorTimer, AReadoutIsRepaintedWhenWhatItShowsChanges)
{
    const auto boxes = readoutBoxes (probe);
    ASSERT_EQ (boxes.size(), 4u);
    const auto generador = boxes[0], granizo = boxes[3];
    const auto [state, salt, mode] = probe.plateLineBoxes();
    const auto load = probe.loadBox();
    // The comparison is between ordered lists, so this is also the expected order: the module
    // boxes, the three lines under the plate, then the load.
    auto all = boxes;
    all.insert (all.end(), { state, salt, mode, load });

    setPlain (pid::genOn, 1);
    setPlain (pid::genWithPlay, 1);
    setPlain (pid::granOn, 1);
    EXPECT_EQ (probe.readoutsToRepaint(), all); // the first tick draws them all
    EXPECT_EQ (probe.readoutsToRepaint(), Areas());

    // The write is wrapped for later, so it happens when its case runs and not while the table is
    // built. The change is captured by value because it outlives this call.
    auto inPicture = [this] (auto change) { return [this, change] { writePicture (change); }; };
    // The cases build on each other and must keep their order. Lifting the hand is a change only
    // because the case before laid it down, and a load of 0.4204 repaints nothing because 0.42
    // already showed 42 percent. A parameter change repaints all four module boxes, whichever
    // module it belongs to.
    const struct
    {
        const char* what;
        std::function<void()> change;
        Areas repainted;
    } cases[] = {
        { "the salt", inPicture ([] (PlatePicture& p) { p.grainCount = 500; }), { salt } },
        { "the hand on the plate", inPicture ([] (PlatePicture& p) { p.hand = true; }), { generador, state } },
        { "the hand lifted", inPicture ([] (PlatePicture& p) { p.hand = false; }), { generador, state } },
        { "the song playing", inPicture ([] (PlatePicture& p) { p.running = true; }), { generador, granizo } },
        { "a hail step's level", inPicture ([] (PlatePicture& p) { p.hailLevels[3] = 0.5f; }), { granizo } },
        { "the hail's current step", inPicture ([] (PlatePicture& p) { p.hailStep = 3; }), { granizo } },
        { "a mode ringing",
          inPicture ([] (PlatePicture& p) {
              p.topMode = 2, p.topM = 1, p.topN = 2, p.topLevel = 0.5f, p.topFreq = 300.0f;
          }),
          { state } },
        { "a tone driving the plate", inPicture ([] (PlatePicture& p) { p.toneCount = 1, p.toneFreqs[0] = 220.0f; }), { mode } },
        { "the load", inPicture ([] (PlatePicture& p) { p.cpu = 0.42f; }), { load } },
        { "the load within the same percent", inPicture ([] (PlatePicture& p) { p.cpu = 0.4204f; }), {} },
        { "TONO's attack", [this] { setPlain (pid::toneAttack, 400); }, boxes },
        { "CUERPO's figure", [this] { setPlain (pid::plateFigure, 2); }, boxes },
        { "GRANIZO's steps", [this] { setPlain (pid::granLength, 5); }, boxes },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        EXPECT_EQ (probe.readoutsToRepaint(), c.repainted);
        EXPECT_EQ (probe.readoutsToRepaint(), Areas()); // and only once
    }
}

TEST_F (EditorTimer, AValuePaintedBetweenTicksAndMovedBackIsRepaintedAtTheNextTick)
{
    auto& content = probe.content();
    // An empty canvas would paint nothing in the snapshots below, and the test would lose its
    // point.
    ASSERT_FALSE (content.getLocalBounds().isEmpty());
    setPlain (pid::toneAttack, 10);
    // Only the side effect matters here: the boxes are now recorded with an attack of 10.
    probe.readoutsToRepaint();

    // Something else repaints the canvas while TONO's attack is briefly elsewhere: the envelope
    // on the screen shows that attack until the boxes are repainted.
    setPlain (pid::toneAttack, 900);
    // The image is thrown away; taking it runs the real painting, now with an attack of 900.
    // Comparing one tick with the next would find 10 both times and leave the 900 on the screen,
    // so the paint has to count as well.
    content.createComponentSnapshot (content.getLocalBounds());
    setPlain (pid::toneAttack, 10);
    const auto repainted = probe.readoutsToRepaint();
    // Only the presence of the four module boxes is required; other areas may be repainted with
    // them.
    for (auto box : readoutBoxes (probe))
        EXPECT_NE (std::find (repainted.begin(), repainted.end(), box), repainted.end());

    // A paint of what the last tick recorded changes nothing.
    content.createComponentSnapshot (content.getLocalBounds());
    EXPECT_EQ (probe.readoutsToRepaint(), Areas());
}
