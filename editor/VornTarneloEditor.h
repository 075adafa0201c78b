#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>
#include <juce_audio_processors/juce_audio_processors.h>
#include "editor/ControlBindings.h"
#include "editor/KeysAfterPopups.h"
#include "editor/Readouts.h"
#include "engine/PlatePicture.h"
#include "pad/PadPanel.h"
#include "processor/VornTarneloProcessor.h"
#include "ui/HistoryPanel.h"
#include "ui/IconKey.h"
#include "ui/Learnable.h"
#include "ui/LookAndFeel.h"
#include "ui/Palette.h"
#include "ui/NameSpot.h"
#include "ui/PlateView.h"
#include "ui/RandomDock.h"
#include "ui/SkinButton.h"
#include "ui/ThanksPage.h"

/** The instrument's own window. Everything the user sees lies on one child, Content, laid out once
    on a 1180 x 760 canvas and scaled as a whole to the window. The editor keeps only what it shows
    (its picture copy, the status line, open panels); the sound lives in the processor, which the
    editor reaches through attachments, direct calls and its 33 ms timer.

    The files of this folder hold one job each: the frame (EditorFrame.cpp), the controls and the
    module table (ControlFactory.cpp, ModuleTable.cpp, BuildModules.cpp), the layout
    (CanvasLayout.cpp), the painting (ContentPainting.cpp, ReadoutPainting.cpp), the timer
    (EditorTimer.cpp, StandaloneWindow.cpp, WindowEvents.cpp), the readouts (Readouts.cpp), the
    settings file (EditorSettings.cpp), the screen fit (ScreenFit.cpp), the side panels (SidePanels.cpp,
    RandomDockHosting.cpp with RandomRoll.cpp, ResetPanel.cpp, SoundParts.cpp), the thanks page
    (KeyRow.cpp), and the places that the input, preset, menu and pad code fills
    (KeyboardMouse.cpp, PlateWiring.cpp, PresetBar.cpp, MidiKeyMenu.cpp, ViewMenu.cpp,
    PadHosting.cpp). */
class VornTarneloEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using Knob = vorn::tarnelo::ui::Learnable<juce::Slider>;
    using Switch = vorn::tarnelo::ui::Learnable<juce::TextButton>;
    using LearnableKey = vorn::tarnelo::ui::Learnable<vorn::tarnelo::ui::IconKey>;
    using Choice = vorn::tarnelo::ui::Learnable<juce::ComboBox>;

    /** The design canvas: the parent of every control, the side panels and the thanks page. */
    class Content : public juce::Component
    {
    public:
        explicit Content (VornTarneloEditor& editor);
        ~Content() override;
        void paint (juce::Graphics&) override;
        void resized() override;

        /** The layout or the skin changed: the backdrop is drawn anew at the next paint. */
        void forgetBackdrop();

        VornTarneloEditor& owner;

    private:
        void paintBackdrop (juce::Graphics&);
        void paintBackground (juce::Graphics&);
        void paintTitle (juce::Graphics&);
        void paintStatusLine (juce::Graphics&);
        void paintPanels (juce::Graphics&);
        void paintLoad (juce::Graphics&);
        void paintCaptions (juce::Graphics&);

        juce::Image backdrop; // background, title, preset field and panels, drawn once
        const vorn::tarnelo::Palette* backdropPalette = nullptr;

        JUCE_DECLARE_NON_COPYABLE (Content)
    };

    /** One module panel: its title, where it lies, and its controls line by line (the editor's
        containers own the controls). */
    struct Module
    {
        juce::String title;
        juce::Rectangle<int> bounds;
        std::vector<std::pair<juce::Component*, int>> head;
        std::vector<Knob*> row1;
        std::vector<Knob*> row2;
        std::vector<std::pair<juce::Component*, int>> tail;
        juce::Rectangle<int> readout;
    };

    /** A panel as the mouse handler sees it, for the module menu: its title without its number,
        its rectangle on the canvas, and switches that replace the gathered ones when not empty. */
    struct ModuleZone
    {
        juce::String title;
        juce::Rectangle<int> bounds;
        std::vector<int> switches;
    };

    /** The readouts' texts as they would be painted now. */
    struct ReadoutLines
    {
        vorn::tarnelo::readouts::Line generator1, generator2; // GENERADOR
        vorn::tarnelo::readouts::Line plate1, plate2;         // CUERPO
        vorn::tarnelo::readouts::Line state, salt, mode;      // under the plate
        juce::String hail;                                    // GRANIZO's state word
    };

    explicit VornTarneloEditor (VornTarneloProcessor&);
    ~VornTarneloEditor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** Shows text on the status line now; the timer clears it after five seconds. */
    void say (const juce::String& text);

    /** Places every child of the canvas in design units; also sets plateArea and the modules'
        bounds and readout boxes. Calling it twice gives the same result. */
    void layoutContent();

    // Places that the input, preset, panel, menu and pad code fills ---------------------------
    // (Each is wired now; its own file says what it does today and what fills it.)
    void grabGesture();
    void nameGesture();
    void stepPreset (int delta);
    void showPresetMenu();
    void savePreset();
    void midiKeyClicked();
    void showMidiLinks();
    void showPlateMenu (juce::Point<int> at);
    void spillSalt();
    void showThanks();
    void closeThanks();
    void toggleRandomDock();
    void toggleResetPanel();
    void toggleHistory();
    void togglePad();
    /** The pad panel's look, from the skin in force now (PadHosting.cpp). */
    static vorn::pad::Style padStyle();
    void closeSidePanels();
    void wayBack (bool opening);
    void showViewMenu();
    void applySkin (vorn::tarnelo::Skin skin, bool store);

    // Menus: each is built by one function and answered by one handler, which takes any item id
    // (0: dismissed, and ids the menu does not hold, do nothing).
    juce::PopupMenu midiLinksMenu() const;
    void midiLinksChosen (int id);
    static juce::PopupMenu plateMenu();
    void plateMenuChosen (int id);
    void showModuleMenu (const ModuleZone& zone);
    void collectModule (const ModuleZone& zone, std::vector<int>& params, std::vector<int>& switches) const;
    juce::PopupMenu moduleMenu (const juce::String& title, const std::vector<int>& switches) const;
    void moduleMenuChosen (int id, const juce::String& title, const std::vector<int>& params,
                           const std::vector<int>& switches);
    std::optional<ModuleZone> moduleZoneAt (juce::Point<int> onCanvas) const;
    /** The preset menu over this list of the user's preset files. */
    juce::PopupMenu presetMenu (const juce::Array<juce::File>& userPresets);
    void presetMenuChosen (int id, const juce::Array<juce::File>& userPresets);

    // User preset files (PresetFiles.cpp)
    /** The user's preset files as the menu lists them. */
    static juce::Array<juce::File> listUserPresets();
    /** Loads a user preset file as one undo step; a file that cannot be read changes nothing and
        says why on the status line. Returns whether it loaded. */
    bool loadUserPreset (const juce::File& file);
    /** What the save dialog chose: the file goes into MY PRESETS under the chosen path's last
        part, named safely, ".tarnelo" appended and cut to fit a file name; an existing file is
        only replaced once the user confirms it. */
    void saveChosen (const juce::File& chosen);
    /** Writes the sound to this file (atomically) under the preset name `name` (by default the
        file's name); a failure restores the preset name and says so. Returns whether it was
        written. */
    bool writeUserPreset (const juce::File& file, const juce::String& name = {});

private:
    void timerCallback() override;

    // The control factory and the module table
    Knob* knob (int param, const juce::String& label, const juce::String& tip, bool bipolar);
    juce::ComboBox* choice (int param, const juce::String& tip);
    Switch* toggle (int param, const juce::String& label, const juce::String& tip, const juce::String& style);
    void buildModules();

    // Construction steps that need more than a line
    void openSettings();
    void wirePlateView();
    void setUpTempoKnob();
    void setFirstSize();

    // The view menu's answer, for the given usable screen area (ViewMenu.cpp)
    void viewChosen (int id, juce::Rectangle<int> area);

    // The skin in force, shown whole: by this editor, and by every other one open in the process
    // (ViewMenu.cpp)
    void showSkin();
    void showSkinInOtherEditors();
    /** Every editor open in the process (each instance has its own), oldest first. */
    static std::vector<VornTarneloEditor*>& openEditors();

    // A choice box changed: a pick from the list its press opened names that press's step
    // (KeyboardMouse.cpp)
    void choicePicked (const juce::ComboBox& box);

    // The Escape key's chain; one switch set as one named undo step (KeyboardMouse.cpp)
    void escapeStep();
    /** One of the editor's dialogs is closing: the keyboard comes back to the editor. */
    void takeKeyboardBack();
    void setInNamedStep (int param, float value, const juce::String& label);

    // Plate view callbacks (PlateWiring.cpp)
    juce::Point<float> platePoint (int index) const;
    void movePlatePoint (int index, juce::Point<float> p);
    void strikePlate (juce::Point<float> p);
    void toggleMano();
    void wheelPlateSize (float deltaY);
    float orbitRadius() const;
    float driftAmount() const;

    // Painting helpers
    void paintReadouts (juce::Graphics&);
    ReadoutLines readoutLines (const vorn::tarnelo::Values& v) const;
    /** Where the three lines under the plate are drawn: what it does, the salt, the modes. */
    std::array<juce::Rectangle<int>, 3> plateLineBoxes() const;
    /** Where the processor's load is drawn, and the percentage it shows. */
    juce::Rectangle<int> loadBox() const;
    juce::int64 loadPercent() const;
    vorn::tarnelo::Values currentValues() const;
    const Module* granizo() const;
    void repaintStatusStrip();
    float plain (int index) const;
    bool isStandalone() const;

    // Side panels (SidePanels.cpp, RandomDockHosting.cpp, ResetPanel.cpp)
    /** A panel's own close: a call posted to the message loop that closes the panel through
        `toggle`, once its key or key handler has returned, unless the editor or that panel is
        gone by then. */
    std::function<void()> closeLater (juce::Component& panel, void (VornTarneloEditor::*toggle)());
    void showPanel (juce::Component& panel, juce::Button& key);
    void keepDockState (const char* settingsKey, const vorn::tarnelo::ui::RandomDock& dock);
    void restoreDockState (const char* settingsKey, vorn::tarnelo::ui::RandomDock& dock);
    void rollRandom (const juce::StringArray& parts, float amount);
    void randomWayBack();
    void resetParts (const juce::StringArray& parts);

    // Timer steps (EditorTimer.cpp, StandaloneWindow.cpp)
    void setUpStandaloneWindow();
    /** The standalone application's window, when the editor is shown in one; otherwise null. */
    juce::DocumentWindow* standaloneWindow();
    /** After a size choice: the standalone's window moves as far as it must to lie on its screen. */
    void keepStandaloneWindowOnScreen();
    /** As the editor closes: how far the window manager's frame puts the standalone's window in,
        kept for the next start (see setUpStandaloneWindow). */
    void keepStandaloneFrameOffset();
    void showPadKeyState();
    void showPresetName();
    void serveRandomDock();
    void showMidiKeyState();
    void keepSwitchesInFront();
    void copyPicture();
    void feedPlateView();
    void repaintLiveParts();
    std::vector<juce::Rectangle<int>> changedReadouts();
    void relabelFxKnobs();
    void chooseHint();
    void expireStatus();
    bool padWorksAlone() const;

    // Members, in the order of construction ----------------------------------------------------
    VornTarneloProcessor& processor;
    vorn::tarnelo::LookAndFeel lookAndFeel;
    Content content { *this };
    Switch prevKey { "<" };
    Switch nextKey { ">" };
    juce::TextButton presetKey;
    juce::TextButton saveKey { "SAVE" };
    vorn::tarnelo::ui::IconKey midiKey { "MIDI", 5 };
    SkinButton skinKey { "skin" };
    LearnableKey randomKey;
    // The names of the keys that work here: ctrl is the command key on Linux.
    LearnableKey undoKey { "UNDO (ctrl-Z)", 1 };
    LearnableKey redoKey { "REDO (ctrl-shift-Z)", 2 };
    LearnableKey historyKey;
    LearnableKey resetKey;
    vorn::tarnelo::ui::IconKey padKey;
    std::unique_ptr<vorn::pad::Panel> padPanel; // the pad panel while open
    Knob tempoKnob;
    vorn::tarnelo::ui::PlateView plateView;
    juce::Rectangle<int> plateArea;
    Switch spillKey { "SPILL" };
    Switch* manoSwitch = nullptr;
    Switch* freezeSwitch = nullptr;
    Knob* fxKnobA = nullptr;
    Knob* fxKnobB = nullptr;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<Switch>> toggles;
    std::vector<std::unique_ptr<Choice>> boxes;
    std::vector<Module> modules;
    ControlBindings bindings { processor.apvts }; // after the controls: it goes before them
    std::vector<std::pair<juce::Component*, juce::String>> labels;
    std::unique_ptr<vorn::tarnelo::ui::RandomDock> randomDock;
    std::unique_ptr<vorn::tarnelo::ui::RandomDock> resetPanel;
    std::unique_ptr<vorn::tarnelo::ui::HistoryPanel> historyPanel;
    juce::TooltipWindow tooltips { nullptr, 650 };
    vorn::thanks::NameSpot nameSpot;
    vorn::thanks::Page thanksPage { "VORN TARNELO" };
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<juce::FileChooser> chooser;
    vorn::tarnelo::KeysAfterPopups keysAfterPopups { *this, [this] { takeKeyboardBack(); } };
    std::array<float, vorn::tarnelo::numParams> grabValues {};
    int gestureCount = 0;
    const juce::ComboBox* gestureBox = nullptr; // the box whose press began the gesture, until its pick is named
    juce::String status;
    juce::uint32 statusTime = 0;
    vorn::tarnelo::PlatePicture picture;
    juce::String hint;

    /** What the readouts and the load were last asked to show: recorded at each tick, forgotten
        when a paint draws other values (EditorTimer.cpp, ReadoutPainting.cpp). */
    struct ShownReadouts
    {
        vorn::tarnelo::Values values {};
        ReadoutLines lines;
        std::array<float, 16> hailLevels {};
        int hailStep = -1;
        juce::int64 load = 0;
    };
    std::optional<ShownReadouts> shownReadouts;

    /** The millisecond counter the status line and the ripples are timed by (tests replace it). */
    juce::uint32 (*millisecondCounter)() = &juce::Time::getMillisecondCounter;

    friend struct EditorProbe;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VornTarneloEditor)
};
