// What the editor's canvas holds after construction: its 100 children in stacking order, each
// with its class, text, tooltip, "style", "midiTarget", "bipolar" and bounds in design units.

#include "EditorProbe.h"
#include "editor/TitleMetrics.h"
#include "ui/SkinButton.h"

namespace
{
using namespace vorn::tarnelo;

// Turns a child into the type name used in the table. The casts run from the most specific class
// to the least, because an object of a derived class also passes a cast to its base. A class added
// here has to stand above any class it derives from.
juce::String kindOf (juce::Component* c)
{
    using namespace vorn::tarnelo::ui;
    if (dynamic_cast<Learnable<juce::Slider>*> (c) != nullptr)      return "Learnable<Slider>";
    if (dynamic_cast<Learnable<juce::TextButton>*> (c) != nullptr)  return "Learnable<TextButton>";
    // Asked before the plain IconKey so that the two stay apart: the table expects UNDO to be the
    // learnable form and MIDI and PAD to be the plain one.
    if (dynamic_cast<Learnable<IconKey>*> (c) != nullptr)           return "Learnable<IconKey>";
    if (dynamic_cast<IconKey*> (c) != nullptr)                      return "IconKey";
    if (dynamic_cast<SkinButton*> (c) != nullptr)                   return "SkinButton";
    if (dynamic_cast<juce::TextButton*> (c) != nullptr)             return "TextButton";
    if (dynamic_cast<juce::ComboBox*> (c) != nullptr)               return "ComboBox";
    if (dynamic_cast<PlateView*> (c) != nullptr)                    return "PlateView";
    if (dynamic_cast<vorn::thanks::NameSpot*> (c) != nullptr)       return "NameSpot";
    // No row of the table uses this name, so a child of a class not listed above fails the
    // comparison of kinds instead of passing unnoticed.
    return "?";
}

// TooltipClient is an interface beside Component, not a base of it, so only a cast at run time
// tells whether a child has a tooltip.
juce::String tooltipOf (juce::Component* c)
{
    auto* client = dynamic_cast<juce::TooltipClient*> (c);
    // A child without a tooltip gives an empty string. Every row names a beginning that is not
    // empty, so such a child fails the check on the tooltip.
    return client != nullptr ? client->getTooltip() : juce::String();
}

// One expected child. The row's position in the table is the child's index on the canvas, so a new
// control needs its row at the place where it is added, not at the end or beside similar rows.
struct Child
{
    // Has to be spelled exactly as kindOf returns it, since the two are compared as text.
    const char* kind;
    const char* text; // a button's text, a knob's caption (a long one by its beginning, up to the
                      // trailing blank); nullptr: a choice box showing its parameter's value
    const char* tip;  // how the tooltip begins
    // An empty string stands both for a child without the property and for one whose property is
    // empty; the test can't tell these apart.
    const char* style;
    // For a choice box this number is also the parameter's index, from which the expected text is
    // looked up, so a row with a null text needs a real parameter here. The values from 100000 up
    // occur only on buttons.
    int target;       // "midiTarget", -1 for none
    // Three states, because a knob that says false differs from a control that doesn't have the
    // property. In the table FINE and TILT are 1, the TEMPO knob has none, and the other knobs are
    // 0.
    int bipolar;      // "bipolar": -1 none, 0 false, 1 true
    juce::Rectangle<int> bounds;
    // Left out in rows whose place doesn't depend on the title. With W = 100, the "<" button (1, x
    // 38) is expected at x 138, and the thanks spot (2, width 8) keeps x 20 and is 108 wide, so it
    // ends at 128, ten units before the button.
    int fromTitle = 0; // 1: x is the title's width W plus bounds.x; 2: the width is W plus bounds.w
};

// The title's width W moves the thanks spot's width and the preset bar.
const Child children[] = {
        { "NameSpot", "", "THANK YOU: the people behind this", "", -1, -1, { 20, 12, 8, 32 }, 2 },
        { "Learnable<TextButton>", "<", "The previous preset (one undo step)", "icon", 100002, -1, { 38, 16, 24, 26 }, 1 },
        { "Learnable<TextButton>", ">", "The next preset (one undo step)", "icon", 100001, -1, { 280, 16, 24, 26 }, 1 },
        { "TextButton", "", "PRESETS", "preset", -1, -1, { 88, 14, 190, 30 }, 1 },
        { "TextButton", "SAVE", "SAVE these settings", "", -1, -1, { 312, 17, 46, 24 }, 1 },
        { "IconKey", "MIDI", "MIDI", "", -1, -1, { 1104, 16, 26, 26 } },
        { "Learnable<IconKey>", "RANDOM: pick what changes ", "RANDOM", "", 100000, -1, { 948, 16, 26, 26 } },
        { "Learnable<IconKey>", "UNDO (ctrl-Z)", "UNDO (ctrl-Z)", "", -1, -1, { 974, 16, 26, 26 } },
        { "Learnable<IconKey>", "REDO (ctrl-shift-Z)", "REDO (ctrl-shift-Z)", "", -1, -1, { 1000, 16, 26, 26 } },
        { "Learnable<IconKey>", "HISTORY: every change, ", "HISTORY", "", -1, -1, { 1026, 16, 26, 26 } },
        { "Learnable<IconKey>", "RESET: choose what ", "RESET", "", -1, -1, { 1052, 16, 26, 26 } },
        { "IconKey", "PAD: the WXYZ pad. ", "PAD", "", -1, -1, { 1078, 16, 26, 26 } },
        { "SkinButton", "skin", "SKIN (PAPER / VORN)", "", -1, -1, { 1131, 16, 26, 26 } },
        { "PlateView", "", "THE PLATE", "", -1, -1, { 54, 90, 440, 440 } },
        { "Learnable<TextButton>", "MANO", "MANO", "lamp", 50, -1, { 110, 544, 62, 22 } },
        { "Learnable<TextButton>", "SPILL", "SPILL", "", 100003, -1, { 40, 544, 62, 22 } },
        { "Learnable<TextButton>", "ON", "GENERADOR", "lamp", 0, -1, { 548, 92, 34, 21 } }, // genOn
        { "ComboBox", nullptr, "ROOT", "", 1, -1, { 588, 92, 46, 22 } }, // genRoot
        { "ComboBox", nullptr, "CHORD", "", 3, -1, { 640, 92, 82, 22 } }, // genChord
        { "Learnable<Slider>", "OCTAVE", "OCTAVE", "", 2, 0, { 552, 128, 34, 34 } }, // genOctave
        { "Learnable<Slider>", "FINE", "FINE", "", 46, 1, { 595, 128, 34, 34 } }, // genFine
        { "Learnable<TextButton>", "WITH PLAY", "WITH PLAY", "pill", 45, -1, { 548, 202, 76, 21 } }, // genWithPlay
        { "ComboBox", nullptr, "MODE", "", 74, -1, { 758, 92, 70, 22 } }, // toneMode
        { "ComboBox", nullptr, "WAVE", "", 4, -1, { 834, 92, 70, 22 } }, // toneWave
        { "Learnable<Slider>", "ATTACK", "ATTACK", "", 7, 0, { 762, 128, 34, 34 } }, // toneAttack
        { "Learnable<Slider>", "DECAY", "DECAY", "", 88, 0, { 805, 128, 34, 34 } }, // toneDecay
        { "Learnable<Slider>", "SUSTAIN", "SUSTAIN", "", 89, 0, { 848, 128, 34, 34 } }, // toneSustain
        { "Learnable<Slider>", "RELEASE", "RELEASE", "", 8, 0, { 891, 128, 34, 34 } }, // toneRelease
        { "Learnable<Slider>", "LEVEL", "LEVEL", "", 5, 0, { 762, 194, 34, 34 } }, // toneLevel
        { "Learnable<Slider>", "VELOCITY", "VELOCITY", "", 48, 0, { 805, 194, 34, 34 } }, // toneVelocity
        { "Learnable<Slider>", "GLIDE", "GLIDE", "", 47, 0, { 848, 194, 34, 34 } }, // toneGlide
        { "Learnable<Slider>", "HIT", "HIT", "", 75, 0, { 891, 194, 34, 34 } }, // toneHit
        { "ComboBox", nullptr, "SHAPE", "", 12, -1, { 968, 92, 72, 22 } }, // plateShape
        { "ComboBox", nullptr, "MATERIAL", "", 13, -1, { 1046, 92, 96, 22 } }, // plateMaterial
        { "Learnable<Slider>", "SIZE", "SIZE", "", 14, 0, { 972, 128, 34, 34 } }, // plateSize
        { "Learnable<Slider>", "TRACK", "TRACK", "", 15, 0, { 1015, 128, 34, 34 } }, // plateTrack
        { "Learnable<Slider>", "RING", "RING", "", 16, 0, { 1058, 128, 34, 34 } }, // plateDecay
        { "Learnable<Slider>", "BRIGHT", "BRIGHT", "", 17, 0, { 1101, 128, 34, 34 } }, // plateBright
        { "Learnable<Slider>", "GONG", "GONG", "", 18, 0, { 972, 194, 34, 34 } }, // plateGong
        { "Learnable<Slider>", "DAMPER", "DAMPER", "", 90, 0, { 1015, 194, 34, 34 } }, // plateDamper
        { "ComboBox", nullptr, "FIGURE", "", 49, -1, { 1058, 202, 84, 22 } }, // plateFigure
        { "Learnable<TextButton>", "ON", "SAL", "lamp", 25, -1, { 548, 320, 34, 21 } }, // saltOn
        { "Learnable<TextButton>", "FRESH", "FRESH", "pill", 31, -1, { 588, 320, 48, 21 } }, // saltFresh
        { "Learnable<TextButton>", "RIM", "RIM", "pill", 30, -1, { 642, 320, 40, 21 } }, // saltRim
        { "Learnable<Slider>", "AMOUNT", "AMOUNT", "", 26, 0, { 552, 356, 34, 34 } }, // saltAmount
        { "Learnable<Slider>", "GRIP", "GRIP", "", 27, 0, { 595, 356, 34, 34 } }, // saltGrip
        { "Learnable<Slider>", "JUMP", "JUMP", "", 28, 0, { 638, 356, 34, 34 } }, // saltJump
        { "Learnable<Slider>", "TILT", "TILT", "", 29, 1, { 681, 356, 34, 34 } }, // saltTilt
        { "Learnable<Slider>", "PITCH", "PITCH", "", 32, 0, { 552, 422, 34, 34 } }, // saltPitch
        { "Learnable<Slider>", "GRAIN", "GRAIN", "", 51, 0, { 595, 422, 34, 34 } }, // saltGrain
        { "Learnable<Slider>", "TUNE", "TUNE", "", 77, 0, { 638, 422, 34, 34 } }, // saltTune
        { "Learnable<Slider>", "KICK", "KICK", "", 76, 0, { 681, 422, 34, 34 } }, // saltKick
        { "Learnable<TextButton>", "ON", "MOVIMIENTO", "lamp", 52, -1, { 758, 320, 34, 21 } }, // moveOn
        { "ComboBox", nullptr, "RATE", "", 53, -1, { 798, 320, 66, 22 } }, // moveRate
        { "ComboBox", nullptr, "SWEEP RATE", "", 10, -1, { 870, 320, 62, 22 } }, // toneSweepRate
        { "Learnable<Slider>", "ORBIT", "ORBIT", "", 54, 0, { 762, 356, 34, 34 } }, // moveOrbit
        { "Learnable<Slider>", "DRIFT", "DRIFT", "", 55, 0, { 805, 356, 34, 34 } }, // moveDrift
        { "Learnable<Slider>", "WANDER", "WANDER", "", 56, 0, { 848, 356, 34, 34 } }, // moveSize
        { "Learnable<Slider>", "ROCK", "ROCK", "", 57, 0, { 891, 356, 34, 34 } }, // moveTilt
        { "Learnable<Slider>", "SCATTER", "SCATTER", "", 78, 0, { 762, 422, 34, 34 } }, // moveScatter
        { "Learnable<Slider>", "SWEEP", "SWEEP", "", 9, 0, { 805, 422, 34, 34 } }, // toneSweep
        { "Learnable<Slider>", "BEAT", "BEAT", "", 6, 0, { 848, 422, 34, 34 } }, // toneBeat
        { "Learnable<TextButton>", "ON", "CAMBIO", "lamp", 58, -1, { 968, 320, 34, 21 } }, // fxOn
        { "ComboBox", nullptr, "TYPE", "", 59, -1, { 1008, 320, 104, 22 } }, // fxType
        { "Learnable<Slider>", "A", "A", "", 60, 0, { 972, 356, 34, 34 } }, // fxA
        { "Learnable<Slider>", "B", "B", "", 61, 0, { 1015, 356, 34, 34 } }, // fxB
        { "Learnable<Slider>", "MIX", "MIX", "", 62, 0, { 1058, 356, 34, 34 } }, // fxMix
        { "Learnable<TextButton>", "ON", "ECO", "lamp", 34, -1, { 548, 548, 34, 21 } }, // ecoOn
        { "ComboBox", nullptr, "TYPE", "", 63, -1, { 588, 548, 72, 22 } }, // ecoType
        { "ComboBox", nullptr, "TIME", "", 35, -1, { 666, 548, 56, 22 } }, // ecoTime
        { "Learnable<Slider>", "FEEDBACK", "FEEDBACK", "", 36, 0, { 552, 584, 34, 34 } }, // ecoFeedback
        { "Learnable<Slider>", "COLOUR", "COLOUR", "", 37, 0, { 595, 584, 34, 34 } }, // ecoColour
        { "Learnable<Slider>", "WOW", "WOW", "", 38, 0, { 638, 584, 34, 34 } }, // ecoWow
        { "Learnable<Slider>", "MIX", "MIX", "", 39, 0, { 681, 584, 34, 34 } }, // ecoMix
        { "Learnable<TextButton>", "PING-PONG", "PING-PONG", "pill", 64, -1, { 548, 658, 84, 21 } }, // ecoPingPong
        { "Learnable<TextButton>", "ON", "ESPACIO", "lamp", 65, -1, { 758, 548, 34, 21 } }, // spaceOn
        { "ComboBox", nullptr, "TYPE", "", 66, -1, { 798, 548, 74, 22 } }, // spaceType
        { "Learnable<TextButton>", "FREEZE", "FREEZE", "pill", 71, -1, { 878, 548, 58, 21 } }, // spaceFreeze
        { "Learnable<Slider>", "SIZE", "SIZE", "", 67, 0, { 762, 584, 34, 34 } }, // spaceSize
        { "Learnable<Slider>", "DECAY", "DECAY", "", 68, 0, { 805, 584, 34, 34 } }, // spaceDecay
        { "Learnable<Slider>", "DAMP", "DAMP", "", 69, 0, { 848, 584, 34, 34 } }, // spaceDamp
        { "Learnable<Slider>", "PREDELAY", "PREDELAY", "", 70, 0, { 891, 584, 34, 34 } }, // spacePredelay
        { "Learnable<Slider>", "MIX", "MIX", "", 72, 0, { 762, 650, 34, 34 } }, // spaceMix
        { "Learnable<Slider>", "PLATE", "PLATE", "", 40, 0, { 972, 560, 34, 34 } }, // outPlate
        { "Learnable<Slider>", "DRIVE", "DRIVE", "", 41, 0, { 1015, 560, 34, 34 } }, // outDrive
        { "Learnable<Slider>", "LOSS", "LOSS", "", 42, 0, { 1058, 560, 34, 34 } }, // outLoss
        { "Learnable<Slider>", "WIDTH", "WIDTH", "", 73, 0, { 1101, 560, 34, 34 } }, // outWidth
        { "Learnable<Slider>", "SALT", "SALT", "", 33, 0, { 972, 628, 34, 34 } }, // saltLevel
        { "Learnable<Slider>", "DIRECT", "DIRECT", "", 11, 0, { 1015, 628, 34, 34 } }, // toneDirect
        { "Learnable<Slider>", "OUTPUT", "OUTPUT", "", 43, 0, { 1058, 628, 34, 34 } }, // outOutput
        { "Learnable<TextButton>", "ON", "GRANIZO", "lamp", 79, -1, { 36, 660, 34, 21 } }, // granOn
        { "ComboBox", nullptr, "RATE", "", 80, -1, { 76, 660, 56, 22 } }, // granRate
        { "ComboBox", nullptr, "SCALE", "", 82, -1, { 138, 660, 96, 22 } }, // granScale
        { "Learnable<Slider>", "DENSITY", "DENSITY", "", 81, 0, { 253, 662, 34, 34 } }, // granDensity
        { "Learnable<Slider>", "EVOLVE", "EVOLVE", "", 84, 0, { 297, 662, 34, 34 } }, // granEvolve
        { "Learnable<Slider>", "STEPS", "STEPS", "", 85, 0, { 341, 662, 34, 34 } }, // granLength
        { "Learnable<Slider>", "SPREAD", "SPREAD", "", 83, 0, { 385, 662, 34, 34 } }, // granSpread
        { "Learnable<Slider>", "PATH", "PATH", "", 86, 0, { 429, 662, 34, 34 } }, // granPath
        { "Learnable<Slider>", "ACCENT", "ACCENT", "", 87, 0, { 473, 662, 34, 34 } }, // granAccent
        { "Learnable<Slider>", "", "TEMPO", "", 44, -1, { 374, 14, 30, 30 }, 1 },
};

// Gets the text a user would read for a child. Buttons and choice boxes hold their own; for the
// rest, such as the knobs, the probe is asked for the caption. The table expects that to be empty
// for the thanks spot, the plate and the TEMPO knob.
juce::String textOf (EditorProbe& probe, juce::Component* c)
{
    // The cast to the common base covers the text buttons, and the icon keys are expected to
    // answer here too: their rows hold long texts such as "UNDO (ctrl-Z)".
    if (auto* b = dynamic_cast<juce::Button*> (c))
        return b->getButtonText();
    if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        return box->getText();
    return probe.captionOf (c);
}
} // namespace

using EditorContent = editortest::EditorFixture;

// Compares the canvas with the table index by index. JUCE paints child 0 first and the last one on
// top, so the order is part of what is checked: two swapped children fail in both of their rows.
TEST_F (EditorContent, HoldsItsHundredChildrenInStackingOrder)
{
    auto& content = probe.content();
    // This one has to stop the test, because the loop below runs over the canvas's children and
    // would read past the end of the table if there were more of them than rows.
    ASSERT_EQ (content.getNumChildComponents(), (int) std::size (children));
    // Pins the number itself; without it, a child and its row removed together would go unnoticed.
    ASSERT_EQ (std::size (children), 100u);
    // Measured when the test runs, so the table holds only distances from the title and no width
    // that depends on the font.
    const int W = TitleMetrics().width();

    for (int i = 0; i < content.getNumChildComponents(); ++i)
    {
        auto* c = content.getChildComponent (i);
        const auto& want = children[i];
        // Names the row in each failure message. The null text of a choice box is replaced first,
        // since adding a null pointer to a std::string is undefined.
        SCOPED_TRACE ("child " + std::to_string (i) + " (" + want.kind + " " + (want.text ? want.text : "choice") + ")");

        EXPECT_EQ (kindOf (c), want.kind);
        EXPECT_TRUE (tooltipOf (c).startsWith (want.tip)) << tooltipOf (c);
        // Reading a property that isn't there gives a void var, whose text is empty, so a row with
        // "" matches a child without a style.
        EXPECT_EQ (c->getProperties()["style"].toString(), juce::String (want.style));

        const auto& props = c->getProperties();
        // Presence is asked first, because a missing property would read as 0, and 0 is a real
        // target: the ON switch of GENERADOR has it.
        EXPECT_EQ (props.contains ("midiTarget") ? (int) props["midiTarget"] : -1, want.target);
        // The same care as above: a missing flag would read as false and look like a knob that has
        // the flag set to false.
        EXPECT_EQ (props.contains ("bipolar") ? ((bool) props["bipolar"] ? 1 : 0) : -1, want.bipolar);

        // A copy, because the table is const and the title's width is added only for this
        // comparison.
        auto bounds = want.bounds;
        if (want.fromTitle == 1)
            bounds.setX (W + bounds.getX());
        if (want.fromTitle == 2)
            bounds.setWidth (W + bounds.getWidth());
        // Bounds are relative to the canvas and leave out its transform, so they stay in design
        // units whatever the size of the window.
        EXPECT_EQ (c->getBounds(), bounds);

        const auto text = textOf (probe, c);
        // Picks one of three comparisons. A trailing blank in the row means that only the
        // beginning has to match, as with "HISTORY: every change, "; other texts have to match
        // whole, the empty ones included. With a null text, the parameter's raw value is rounded
        // to a whole number and used as the index into its list of choices, so the row stays right
        // if a default changes.
        if (want.text != nullptr && juce::String (want.text).endsWithChar (' '))
            EXPECT_TRUE (text.startsWith (want.text)) << text;
        else if (want.text != nullptr)
            EXPECT_EQ (text, juce::String (want.text));
        else // a choice box shows its parameter's current value
            EXPECT_EQ (text, getParamSpec ((int) props["midiTarget"]).choices[(int) std::nearbyint (
                                 processor.raw[(size_t) (int) props["midiTarget"]]->load())]);
        // The TEMPO knob is shown or hidden depending on the kind of plug-in wrapper, so either
        // state passes for it. isVisible reports the child's own flag and doesn't need a window on
        // the screen.
        EXPECT_TRUE (c->isVisible() || c == &probe.tempoKnob());
    }
}
