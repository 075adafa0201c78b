// The frame: construction in its fixed order, destruction, the editor's own paint and resized.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include "editor/EditorSettings.h"
#include "editor/ScreenFit.h"
#include "ui/EmbeddedTypefaces.h"
#include "ui/Palette.h"

using namespace vorn::tarnelo;

namespace
{
const char* const randomTip = "RANDOM: pick what changes (TONE, PLATE, POINTS, SALT, ECO) and how much, then ROLL. "
                              "ORIGINAL takes you back";
const char* const historyTip = "HISTORY: every change, newest at the top; click one to go back to it";
const char* const resetTip = "RESET: choose what goes back to the start, part by part. Everything else stays; "
                             "UNDO takes it back";
const char* const padTip = "PAD: the WXYZ pad. X, Y, Z and W each move a control (or four corners blend), with "
                           "TEMPLATES, HOLD, DRIVE and MIDI LEARN";
const char* const midiTip = "MIDI: what your controller is linked to. Right-click any knob or switch > MIDI LEARN; "
                            "PROGRAM CHANGE picks a preset. Every note drives the plate (CHORD on it)";
const char* const skinTip = "SKIN (PAPER / VORN) and SIZE (70 to 175 %). You can also drag the bottom-right corner.";
const char* const presetTip = "PRESETS: a preset is the whole bench: FIGURES, DUB, DATA, TONES, WORN. One undo step: "
                              "UNDO brings back what you had";
const char* const saveTip = "SAVE these settings as one of MY PRESETS (Music / Kelmwright / VORN TARNELO / Presets)";
const char* const spillTip = "SPILL: pour fresh salt, evenly, over the whole plate (FRESH does it at every start of "
                             "the transport)";
const char* const manoTip = "MANO: your hand flat on the plate. It stops in a breath, every tone lets go, new notes "
                            "wait. Lift it and the generator plays again. Double-click the plate does the same";
const char* const tempoTip = "TEMPO: the standalone's clock, for SWEEP and ECO (in a DAW they follow the song)";
const char* const plateTip = "THE PLATE: click it to strike it there. Drag the exciter (the square) or a pickup (L, R) "
                             "to move it: each one hears the plate differently. The dots are the salt: it runs out of "
                             "what moves and stops on the still lines. The grey is the plate moving. Right-click: "
                             "SPILL, the points back";
} // namespace

std::vector<VornTarneloEditor*>& VornTarneloEditor::openEditors()
{
    static std::vector<VornTarneloEditor*> editors;
    return editors;
}

VornTarneloEditor::VornTarneloEditor (VornTarneloProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      randomKey (randomTip, 0),
      historyKey (historyTip, 3),
      resetKey (resetTip, 4),
      padKey (padTip, 7)
{
    // The order below is the order in which the canvas stacks its children (the first lowest).
    //
    // The look-and-feel draws every caption in the embedded Saira face (installing it clears
    // JUCE's typeface caches) and starts from the colours of the skin in force.
    lookAndFeel.setDefaultSansSerifTypeface (EmbeddedTypefaces::getInstance()->saira());
    lookAndFeel.applyColours();

    // The look of the editor and of every window and menu while the editor exists.
    setLookAndFeel (&lookAndFeel);
    juce::Desktop::getInstance().setDefaultLookAndFeel (&lookAndFeel);
    openEditors().push_back (this);

    // The canvas, the tooltip window (drawn inside the editor) and the thanks spot.
    addAndMakeVisible (content);
    addAndMakeVisible (tooltips);
    content.addAndMakeVisible (nameSpot);

    // The thanks page opens from the title and closes itself.
    nameSpot.onClick = [this] { showThanks(); };
    thanksPage.onClose = [this] { closeThanks(); };

    // The preset bar and the MIDI key.
    for (auto* key : { &prevKey, &nextKey })
    {
        key->getProperties().set ("style", "icon");
        content.addAndMakeVisible (*key);
    }
    prevKey.setTooltip ("The previous preset (one undo step)");
    nextKey.setTooltip ("The next preset (one undo step)");
    prevKey.onClick = [this] { stepPreset (-1); };
    nextKey.onClick = [this] { stepPreset (1); };

    presetKey.getProperties().set ("style", "preset");
    presetKey.setTooltip (presetTip);
    presetKey.onClick = [this] { showPresetMenu(); };
    content.addAndMakeVisible (presetKey);

    saveKey.setTooltip (saveTip);
    saveKey.onClick = [this] { savePreset(); };
    content.addAndMakeVisible (saveKey);

    midiKey.setTooltip (midiTip);
    midiKey.onClick = [this] { midiKeyClicked(); };
    content.addAndMakeVisible (midiKey);

    // The keys that MIDI learn binds to the processor's actions.
    randomKey.getProperties().set ("midiTarget", vorn::MidiMap::actionBase + 0);
    nextKey.getProperties().set ("midiTarget", vorn::MidiMap::actionBase + 1);
    prevKey.getProperties().set ("midiTarget", vorn::MidiMap::actionBase + 2);

    // The processor's messages go to the status line.
    processor.onStatus = [this] (const juce::String& text) { say (text); };

    // The key row.
    for (juce::Component* key : { (juce::Component*) &randomKey, (juce::Component*) &undoKey, (juce::Component*) &redoKey,
                                  (juce::Component*) &historyKey, (juce::Component*) &resetKey, (juce::Component*) &padKey })
        content.addAndMakeVisible (key);
    padKey.onClick = [this] { togglePad(); };
    resetKey.onClick = [this] { toggleResetPanel(); };
    randomKey.onClick = [this] { toggleRandomDock(); };
    undoKey.onClick = [this] { processor.undoManager.undo(); };
    redoKey.onClick = [this] { processor.undoManager.redo(); };
    historyKey.onClick = [this] { toggleHistory(); };
    skinKey.setTooltip (skinTip);
    skinKey.onClick = [this] { showViewMenu(); };
    content.addAndMakeVisible (skinKey);

    // The settings file, and the skin it keeps, before anything is painted.
    openSettings();

    // The plate view with its callbacks, and the MANO switch beside it.
    content.addAndMakeVisible (plateView);
    plateView.setTooltip (plateTip);
    manoSwitch = toggle (pid::plateHand, "MANO", manoTip, "lamp");
    wirePlateView();

    // SPILL, beside MANO.
    spillKey.setTooltip (spillTip);
    spillKey.onClick = [this] { spillSalt(); };
    spillKey.getProperties().set ("midiTarget", vorn::MidiMap::actionBase + 3);
    content.addAndMakeVisible (spillKey);

    // The ten modules and their 83 controls.
    buildModules();

    // TEMPO, shown only in the standalone.
    setUpTempoKnob();

    // Resizing within 50 % to 175 % at the canvas's aspect; the mouse of every child.
    setResizable (true, true);
    setResizeLimits (590, 380, 2065, 1330);
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) vorn::fit::designWidth / vorn::fit::designHeight);
    addMouseListener (this, true);
    setWantsKeyboardFocus (true);

    // The first size, then the timer.
    setFirstSize();
    startTimer (33);
}

VornTarneloEditor::~VornTarneloEditor()
{
    processor.onStatus = nullptr;
    // The wrapper has kept the window's place by now; its window is still on the screen.
    keepStandaloneFrameOffset();

    // The default goes only while it is still this editor's own: another instance's editor,
    // opened later, keeps its own, and one opened earlier gets its own back.
    auto& editors = openEditors();
    editors.erase (std::remove (editors.begin(), editors.end(), this), editors.end());
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::Desktop::getInstance().setDefaultLookAndFeel (editors.empty() ? nullptr : &editors.back()->lookAndFeel);
    setLookAndFeel (nullptr);
}

void VornTarneloEditor::openSettings()
{
    juce::String problem;
    settings = editorsettings::open (problem);
    const auto stored = editorsettings::skin (settings.get());
    const bool changed = stored != currentSkin();
    currentSkin() = stored;
    lookAndFeel.applyColours();
    // Editors already open (other instances) show the skin this one found, whole.
    if (changed)
        showSkinInOtherEditors();
    if (problem.isNotEmpty())
        say (problem);
}

void VornTarneloEditor::setUpTempoKnob()
{
    tempoKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    tempoKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    tempoKnob.setPopupDisplayEnabled (true, true, nullptr, 2000);
    tempoKnob.setTooltip (tempoTip);
    tempoKnob.getProperties().set ("midiTarget", (int) pid::tempo);
    bindings.bind (tempoKnob, getParamSpec (pid::tempo).id);
    content.addChildComponent (tempoKnob);
    tempoKnob.setVisible (isStandalone());
}

void VornTarneloEditor::setFirstSize()
{
    // Not showing yet, so the display under the mouse pointer decides.
    const float s = vorn::fit::fitScale (editorsettings::scale (settings.get()), vorn::fit::freeArea (this));
    const auto size = vorn::fit::sizeOf (s);
    setSize (size.x, size.y);
}

bool VornTarneloEditor::isStandalone() const
{
    return processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

float VornTarneloEditor::plain (int index) const
{
    return processor.raw[(size_t) juce::jlimit (0, numParams - 1, index)]->load();
}

void VornTarneloEditor::paint (juce::Graphics& g)
{
    g.fillAll (currentPalette().colours[0]);
}

void VornTarneloEditor::resized()
{
    const float s = (float) getWidth() / (float) vorn::fit::designWidth;
    content.setBounds (0, 0, vorn::fit::designWidth, vorn::fit::designHeight);
    // A scale of 0 has no inverse, which every mouse position would be taken through.
    if (s > 0.0f)
        content.setTransform (juce::AffineTransform::scale (s));
}
