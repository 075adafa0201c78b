#pragma once

#include <gtest/gtest.h>
#include <memory>
#include "TestSupport.h"
#include "editor/EditorSettings.h"
#include "editor/VornTarneloEditor.h"

/** The tests' view of what the editor keeps private. It reads and pokes; the editor's behaviour
    is only ever driven through its own operations. */
struct EditorProbe
{
    explicit EditorProbe (VornTarneloEditor& e) : editor (e) {}

    VornTarneloEditor& editor;

    juce::Component& content() { return editor.content; }
    const juce::String& status() const { return editor.status; }
    const juce::String& hint() const { return editor.hint; }
    const std::vector<std::pair<juce::Component*, juce::String>>& labels() const { return editor.labels; }
    const std::vector<VornTarneloEditor::Module>& modules() const { return editor.modules; }
    juce::Rectangle<int> plateArea() const { return editor.plateArea; }
    vorn::tarnelo::ui::PlateView& plateView() { return editor.plateView; }
    vorn::tarnelo::PlatePicture& picture() { return editor.picture; }
    vorn::tarnelo::LookAndFeel& lookAndFeel() { return editor.lookAndFeel; }
    juce::PropertiesFile* settings() { return editor.settings.get(); }
    VornTarneloEditor::Knob& tempoKnob() { return editor.tempoKnob; }
    VornTarneloEditor::Knob* fxKnobA() { return editor.fxKnobA; }
    VornTarneloEditor::Knob* fxKnobB() { return editor.fxKnobB; }
    VornTarneloEditor::Switch* manoSwitch() { return editor.manoSwitch; }
    VornTarneloEditor::Switch* freezeSwitch() { return editor.freezeSwitch; }
    juce::TextButton& presetKey() { return editor.presetKey; }
    vorn::tarnelo::ui::IconKey& midiKey() { return editor.midiKey; }
    VornTarneloEditor::ReadoutLines readouts() const { return editor.readoutLines (editor.currentValues()); }

    // The side panels (each empty while closed), their keys and the thanks page
    vorn::tarnelo::ui::RandomDock* randomDock() { return editor.randomDock.get(); }
    vorn::tarnelo::ui::RandomDock* resetPanel() { return editor.resetPanel.get(); }
    vorn::tarnelo::ui::HistoryPanel* historyPanel() { return editor.historyPanel.get(); }
    juce::Button& randomKey() { return editor.randomKey; }
    juce::Button& resetKey() { return editor.resetKey; }
    juce::Button& historyKey() { return editor.historyKey; }
    juce::Button& undoKey() { return editor.undoKey; }
    juce::Button& redoKey() { return editor.redoKey; }
    vorn::thanks::Page& thanksPage() { return editor.thanksPage; }
    vorn::thanks::NameSpot& nameSpot() { return editor.nameSpot; }

    /** The caption drawn under a knob. */
    juce::String captionOf (const juce::Component* c) const
    {
        for (auto& [component, caption] : editor.labels)
            if (component == c)
                return caption;
        return {};
    }

    void setHint (const juce::String& text) { editor.hint = text; }

    /** Where the lines under the plate and the processor's load are drawn. */
    std::array<juce::Rectangle<int>, 3> plateLineBoxes() const { return editor.plateLineBoxes(); }
    juce::Rectangle<int> loadBox() const { return editor.loadBox(); }

    /** The readouts a tick would repaint now, found as the tick finds them. */
    std::vector<juce::Rectangle<int>> readoutsToRepaint()
    {
        editor.copyPicture();
        return editor.changedReadouts();
    }

    /** One timer tick, as the 33 ms timer runs it. */
    void tick() { editor.timerCallback(); }

    /** The editor's millisecond counter is read from `now` from here on. */
    void useFakeClock() { editor.millisecondCounter = [] { return now; }; }
    static inline juce::uint32 now = 1000000;

    /** A side panel put in place as its toggle would, for the tests of what the timer and the
        layout do with an open panel. */
    vorn::tarnelo::ui::RandomDock& openDock (bool resetPanel);
    vorn::pad::Panel* padPanel() { return editor.padPanel.get(); }
    vorn::tarnelo::ui::IconKey& padKey() { return editor.padKey; }
    // The controls bound to parameters, and the docks' actions as their ROLL keys run them
    std::vector<VornTarneloEditor::Knob*> knobs() const { return all (editor.knobs); }
    std::vector<VornTarneloEditor::Switch*> switches() const { return all (editor.toggles); }
    std::vector<VornTarneloEditor::Choice*> choices() const { return all (editor.boxes); }
    void rollRandom (const juce::StringArray& parts, float amount) { editor.rollRandom (parts, amount); }
    void resetParts (const juce::StringArray& parts) { editor.resetParts (parts); }

    template <typename Control>
    static std::vector<Control*> all (const std::vector<std::unique_ptr<Control>>& owned)
    {
        std::vector<Control*> list;
        for (auto& c : owned)
            list.push_back (c.get());
        return list;
    }

    /** The view menu's answer as if chosen on a screen of the given usable area. */
    void chooseView (int id, juce::Rectangle<int> area) { editor.viewChosen (id, area); }
};

namespace editortest
{
/** Settings written for one test, removed before and after it. */
struct SettingsFile
{
    SettingsFile() { clear(); }
    ~SettingsFile() { clear(); }

    static void clear()
    {
        auto f = vorn::tarnelo::editorsettings::file();
        if (f.isDirectory())
            f.deleteRecursively();
        else
            f.deleteFile();
    }

    /** Writes the keys as the properties file stores them (every value as text). */
    static void write (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        juce::PropertiesFile props (vorn::tarnelo::editorsettings::file(), vorn::tarnelo::editorsettings::options());
        for (auto& [key, value] : values)
            props.setValue (key, juce::String (value));
        props.saveIfNeeded();
    }
};

/** A processor and an editor on it, with fresh settings and the skin put back afterwards. */
struct EditorFixture : ::testing::Test
{
    SettingsFile settingsFile;
    vorn::tarnelo::Skin skinBefore = vorn::tarnelo::currentSkin();
    VornTarneloProcessor processor;
    std::unique_ptr<VornTarneloEditor> editor = std::make_unique<VornTarneloEditor> (processor);
    EditorProbe probe { *editor };

    ~EditorFixture() override
    {
        editor.reset();
        vorn::tarnelo::currentSkin() = skinBefore;
    }

    void setPlain (int index, float value) { processor.setParameterPlain (index, value); }

    /** Writes the engine's picture as the audio thread would, under its lock. */
    template <typename Fn>
    void writePicture (Fn&& fn)
    {
        const juce::SpinLock::ScopedLockType lock (processor.engine.pictureLock);
        fn (processor.engine.picture);
    }
};
} // namespace editortest

inline vorn::tarnelo::ui::RandomDock& EditorProbe::openDock (bool resetPanel)
{
    using vorn::tarnelo::ui::RandomDock;
    std::vector<RandomDock::Chip> chips;
    for (auto* key : { "TONE", "PLATE", "POINTS", "SALT", "MOVE", "HAIL", "FX", "ECO", "SPACE" })
        chips.push_back ({ key, key });
    auto& member = resetPanel ? editor.resetPanel : editor.randomDock;
    member = std::make_unique<RandomDock> (chips, std::vector<RandomDock::Quick>(), juce::StringArray(), RandomDock::Words());
    editor.content.addAndMakeVisible (*member);
    editor.layoutContent();
    return *member;
}
