// The frame: the settings file's skin and scale, the first window size, the look-and-feel and
// the status sink while an editor lives, resizing, and the TEMPO knob of the standalone.

#include <cmath>
#include <filesystem>
#include "CommaLocale.h"
#include "EditorProbe.h"
#include "editor/ScreenFit.h"
#include "ui/EmbeddedTypefaces.h"

using namespace vorn::tarnelo;
using editortest::SettingsFile;

namespace
{
/** The size the first window should have for a wanted scale, on this machine's screen (the
    editor is not showing yet, so the display under the mouse decides). */
juce::Point<int> firstSize (float wanted)
{
    // Uses the fitting functions themselves, so the tests check which scale the editor starts from
    // and hold on a small screen as well, where the fitted size may be below the wanted one.
    return vorn::fit::sizeOf (vorn::fit::fitScale (wanted, vorn::fit::freeArea (nullptr)));
}

// A complete open editor for tests that don't need to prepare the settings. The order of the
// members matters: the settings have to be in place before the editor reads them, the editor needs
// the processor and the probe needs the editor. Destruction runs the other way, so the editor goes
// before the processor it refers to.
struct Opened
{
    Opened() : editor (processor), probe (editor) {}
    SettingsFile settings;
    VornTarneloProcessor processor;
    VornTarneloEditor editor;
    EditorProbe probe;
};
} // namespace

TEST (EditorSettings, SkinAndScaleOfTheFirstWindow)
{
    // The skin is one value shared by the whole process and opening an editor sets it, so it is
    // put back at the end for the tests that follow.
    const Skin before = currentSkin();
    struct Case
    {
        const char* skin;  // nullptr: no key
        const char* scale; // nullptr: no key
        Skin wantSkin;
        float wantScale; // before fitting to the screen
    };
    // A skin number out of range (7, -1) gives silver, the same as no key, while "abc" reads as 0
    // and gives vorn. A scale out of range is moved to the nearest limit, 0.2 to 0.5 and 9 to
    // 1.75. A scale that isn't wholly a finite number ("0.5abc", "nan", "inf", empty) counts as 1.
    const Case cases[] = {
        { nullptr, nullptr, Skin::silver, 1.0f }, { "0", nullptr, Skin::vorn, 1.0f },
        { "1", "0.2", Skin::paper, 0.5f },       { "2", "9", Skin::silver, 1.75f },
        { "7", "abc", Skin::silver, 1.0f },      { "-1", "nan", Skin::silver, 1.0f },
        { "abc", "1.3", Skin::vorn, 1.3f },      { "1", "inf", Skin::paper, 1.0f },
        { "1", "0.85", Skin::paper, 0.85f },     { "0", "0.5abc", Skin::vorn, 1.0f },
        { "0", "", Skin::vorn, 1.0f },
    };

    VornTarneloProcessor processor;
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("skin ") + (c.skin ? c.skin : "missing") + ", scale " + (c.scale ? c.scale : "missing"));
        // One for each case, because a key kept from the case before would spoil the rows that
        // want it missing.
        SettingsFile settings;
        if (c.skin != nullptr)
            SettingsFile::write ({ { "skin", c.skin } });
        // Written separately from the skin, yet the row with "1" and "0.2" expects both to count,
        // so this write has to keep the key of the one before.
        if (c.scale != nullptr)
            SettingsFile::write ({ { "scale", c.scale } });

        // The constructor reads the file and sets skin and size, so both keys have to be written
        // by now.
        VornTarneloEditor editor (processor);
        EXPECT_EQ (currentSkin(), c.wantSkin);
        const auto want = firstSize (c.wantScale);
        EXPECT_EQ (editor.getWidth(), want.x);
        EXPECT_EQ (editor.getHeight(), want.y);
        // The limits are 50 % and 175 % of the 1180 x 760 canvas and have to hold whatever the
        // screen allows.
        EXPECT_GE (editor.getWidth(), 590);
        EXPECT_LE (editor.getWidth(), 2065);
        EXPECT_GE (editor.getHeight(), 380);
        EXPECT_LE (editor.getHeight(), 1330);
        // Odd values fall back silently; only a file that can't be read as a whole brings up a
        // message.
        EXPECT_EQ (EditorProbe (editor).status(), juce::String()); // nothing to complain about
    }
    currentSkin() = before;
}

TEST (EditorSettings, AFileThatCannotBeReadIsRefusedAndLeftAlone)
{
    const Skin before = currentSkin();
    const auto file = editorsettings::file();

    // Plain text instead of XML. Its skin=1 would mean paper if it were taken, so the silver
    // expected below shows that it was not.
    auto garbage = [&] { file.replaceWithText ("skin=1\nscale=1.5\n"); };
    // Well-formed XML with a valid skin, so only its size can get it refused: 120000 lines of 37
    // characters make 4440000, above the 4194304 bytes of 4 MiB.
    auto huge = [&] {
        juce::String big ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n<VALUE name=\"skin\" val=\"1\"/>\n");
        big << juce::String::repeatedString ("<!-- filler filler filler filler -->\n", 120000) << "</PROPERTIES>\n";
        file.replaceWithText (big);
    };
    auto folder = [&] { file.createDirectory(); };
    // The link is made at the settings file's place and points to a sibling that doesn't exist.
    auto dangling = [&] { file.getSiblingFile ("nowhere").createSymbolicLink (file, true); };

    VornTarneloProcessor processor;
    for (auto& [name, make] : { std::pair<const char*, std::function<void()>> { "not a properties file", garbage },
                                { "larger than 4 MiB", huge }, { "a folder", folder }, { "a dangling link", dangling } })
    {
        SCOPED_TRACE (name);
        SettingsFile settings;
        // The makers put their file, folder or link straight into this directory, so it has to
        // exist first.
        file.getParentDirectory().createDirectory();
        make();
        const auto sizeBefore = file.getSize();
        const bool wasFolder = file.isDirectory();
        {
            // Lives in a block of its own, so that anything written while the editor closes has
            // happened before the file is looked at again.
            VornTarneloEditor editor (processor);
            EditorProbe probe (editor);
            EXPECT_EQ (probe.status(), "SETTINGS  |  VORN TARNELO.SETTINGS CANNOT BE READ  |  SKIN AND SIZE ARE NOT KEPT");
            EXPECT_EQ (currentSkin(), Skin::silver);
            EXPECT_EQ (editor.getWidth(), firstSize (1.0f).x);
            ASSERT_NE (probe.settings(), nullptr); // the docks may still keep their state for the session
            // Changes a value, so that saveIfNeeded really has something to save; the file on disk
            // must stay as it was all the same.
            probe.settings()->setValue ("skin", 0);
            probe.settings()->saveIfNeeded();
        }
        EXPECT_EQ (file.getSize(), sizeBefore);
        EXPECT_EQ (file.isDirectory(), wasFolder);
    }
    currentSkin() = before;
}

TEST (EditorSettings, TheScaleReadsAndWritesTheSameInACommaDecimalLocale)
{
    SettingsFile clean;
    testsupport::CommaLocale comma;
    // Without such a locale installed, the rest would pass without having tested anything, so the
    // test stops here.
    ASSERT_TRUE (comma.active) << testsupport::CommaLocale::missing();

    juce::String problem;
    {
        // The block closes this object before the file is opened again, so the scale read below
        // comes from the disk.
        auto settings = editorsettings::open (problem);
        editorsettings::storeScale (settings.get(), 0.85f);
        ASSERT_TRUE (settings->saveIfNeeded());
    }
    // These are the digits of the float 0.85 widened to a double. The decimal point has to be
    // there although the locale writes a comma, or the file would read differently on another
    // system.
    EXPECT_TRUE (editorsettings::file().loadFileAsString().contains ("val=\"0.8500000238418579\""));
    auto settings = editorsettings::open (problem);
    EXPECT_EQ (problem, juce::String());
    EXPECT_EQ (editorsettings::scale (settings.get()), 0.85f);

    settings->setValue ("scale", "1.3");
    EXPECT_EQ (editorsettings::scale (settings.get()), 1.3f);
    settings->setValue ("scale", "1,3");
    EXPECT_EQ (editorsettings::scale (settings.get()), 1.0f) << "no number, counts as missing";
}

TEST (EditorSettings, TheWindowFramesOffsetReadsBackAndOnlyAsAFrameCanBe)
{
    struct Case
    {
        const char* left; // nullptr: no key
        const char* top;
        juce::Point<int> want;
    };
    // Each side is held within 0 to 256, so -4 becomes 0 and both 300 and 4096 become 256. Text is
    // read up to its first character that isn't a digit: "7x" gives 7, "abc" and an empty value
    // give 0. That is looser than for the scale, where "0.5abc" is dropped whole.
    const Case cases[] = {
        { nullptr, nullptr, { 0, 0 } }, { "1", "20", { 1, 20 } },  { "0", "19", { 0, 19 } },   { "-4", "300", { 0, 256 } },
        { "abc", "", { 0, 0 } },        { "2", nullptr, { 2, 0 } }, { "4096", "7x", { 256, 7 } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("left ") + (c.left ? c.left : "missing") + ", top " + (c.top ? c.top : "missing"));
        juce::PropertySet settings;
        if (c.left != nullptr)
            settings.setValue ("frameLeft", c.left);
        if (c.top != nullptr)
            settings.setValue ("frameTop", c.top);
        EXPECT_EQ (editorsettings::frameOffset (&settings), c.want);
    }
    juce::PropertySet settings;
    editorsettings::storeFrameOffset (&settings, { 1, 20 });
    EXPECT_EQ (editorsettings::frameOffset (&settings), juce::Point<int> (1, 20));
    // Without any settings the offset is zero, so a caller needn't check the pointer first.
    EXPECT_EQ (editorsettings::frameOffset (nullptr), juce::Point<int>());
}

TEST (EditorSettings, ALinkedSettingsFileIsSavedWhereItLeadsAndStaysALink)
{
    SettingsFile clean;
    const auto file = editorsettings::file();
    // Lies in a folder beside the settings folder, so it is removed by hand at the end.
    const auto real = file.getParentDirectory().getSiblingFile ("dotfiles").getChildFile ("tarnelo.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    {
        juce::PropertiesFile props (real, editorsettings::options());
        props.setValue ("skin", 1);
        ASSERT_TRUE (props.saveIfNeeded());
    }
    ASSERT_TRUE (real.createSymbolicLink (file, true));

    juce::String problem;
    {
        // Opened through the link: paper proves that the value came from the file behind it.
        auto settings = editorsettings::open (problem);
        EXPECT_EQ (problem, juce::String());
        EXPECT_EQ (editorsettings::skin (settings.get()), Skin::paper);
        settings->setValue ("skin", 0);
        ASSERT_TRUE (settings->saveIfNeeded());
    }
    // Saving by swapping in a new file at the link's own path would replace the link and leave the
    // real file with its old skin.
    EXPECT_TRUE (file.isSymbolicLink());
    juce::PropertiesFile reread (real, editorsettings::options());
    EXPECT_EQ (reread.getIntValue ("skin"), 0);
    real.getParentDirectory().deleteRecursively();
}

TEST (EditorSettings, StoredInTheApplicationDataFolder)
{
    EXPECT_EQ (editorsettings::file(), juce::File ("~/.config/Kelmwright/VORN TARNELO.settings"));
}

TEST (EditorFrame, LookAndFeelIsTheDefaultOnlyWhileTheEditorLives)
{
    {
        Opened opened;
        auto& lnf = opened.probe.lookAndFeel();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &lnf);
        EXPECT_EQ (&opened.editor.getLookAndFeel(), &lnf);
        EXPECT_EQ (&opened.probe.content().getLookAndFeel(), &lnf);
        // Captions are drawn in the embedded face.
        EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (14.0f)), EmbeddedTypefaces::getInstance()->saira());
    }
    // Checks the type and not the address, because the editor's object is gone by now and JUCE
    // supplies a default of its own.
    EXPECT_EQ (dynamic_cast<vorn::tarnelo::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST (EditorFrame, ClosingOneOfTwoInstancesEditorsLeavesTheOtherItsLook)
{
    // A component without a parent and without a look of its own (as alerts, menus and dialogs
    // are) takes the desktop's default.
    auto alertLook = [] {
        juce::Component alone;
        return &alone.getLookAndFeel();
    };

    // Both orders are needed. If the first closes, the default has to stay with the second; if the
    // second closes, it has to go back to the first, which is still open.
    for (const bool firstCloses : { true, false })
    {
        SCOPED_TRACE (firstCloses ? "the first opened closes first" : "the last opened closes first");
        auto first = std::make_unique<Opened>();
        auto second = std::make_unique<Opened>();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->probe.lookAndFeel());

        // References to the two pointers, so that reset destroys the chosen instance itself.
        auto& closing = firstCloses ? first : second;
        auto& staying = firstCloses ? second : first;
        closing.reset();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &staying->probe.lookAndFeel());
        EXPECT_EQ (alertLook(), &staying->probe.lookAndFeel());

        staying.reset();
        EXPECT_EQ (dynamic_cast<vorn::tarnelo::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    }
}

TEST (EditorFrame, ProcessorMessagesReachOnlyAnOpenEditor)
{
    SettingsFile settings;
    VornTarneloProcessor processor;
    // An empty function means that nobody listens. The editor fills it while it lives and has to
    // empty it when it goes, or a later message would call into a destroyed editor.
    EXPECT_FALSE (processor.onStatus);
    {
        VornTarneloEditor editor (processor);
        ASSERT_TRUE (processor.onStatus);
        processor.onStatus ("MIDI  |  PROGRAM 3  |  X");
        EXPECT_EQ (EditorProbe (editor).status(), "MIDI  |  PROGRAM 3  |  X");
    }
    EXPECT_FALSE (processor.onStatus);

    // The next editor starts with an empty line and shows only what comes later.
    VornTarneloEditor next (processor);
    EXPECT_EQ (EditorProbe (next).status(), juce::String());
    processor.onStatus ("MIDI  |  LATER");
    EXPECT_EQ (EditorProbe (next).status(), "MIDI  |  LATER");
}

TEST (EditorFrame, ResizingOnlyScalesTheCanvas)
{
    Opened opened;
    auto& editor = opened.editor;
    const auto before = opened.probe.modules()[4].bounds;
    for (int width : { 590, 1180, 1770, 2065 })
    {
        SCOPED_TRACE (width);
        // Keeps the canvas's aspect: the widths give heights of 380, 760, 1140 and 1330.
        editor.setSize (width, (int) std::lround (width * 760.0 / 1180.0));
        auto& content = opened.probe.content();
        // The canvas keeps its design size and only its transform changes, so the layout inside
        // never has to be computed again.
        EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 1180, 760));
        const float s = (float) width / 1180.0f;
        EXPECT_EQ (content.getTransform(), juce::AffineTransform::scale (s));
        EXPECT_EQ (opened.probe.modules()[4].bounds, before);
    }
    // A window of no width keeps the last scale rather than one without an inverse.
    editor.setSize (0, 0);
    // The last width in the loop was 2065, so the scale stays at 1.75.
    EXPECT_EQ (opened.probe.content().getTransform(), juce::AffineTransform::scale (2065.0f / 1180.0f));

    // The corner and the host may resize within 50 % and 175 % at the canvas's aspect.
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 590);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1330);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1180.0 / 760.0);
    EXPECT_TRUE (editor.isResizable());
}

TEST (EditorFrame, TempoKnobShowsOnlyInTheStandalone)
{
    SettingsFile settings;
    for (bool standalone : { false, true })
    {
        SCOPED_TRACE (standalone ? "standalone" : "plug-in");
        // The processor takes its wrapper type from this setting when it is constructed, so it is
        // set just before and put back right after, or later processors would count as standalone
        // too.
        juce::AudioProcessor::setTypeOfNextNewPlugin (standalone ? juce::AudioProcessor::wrapperType_Standalone
                                                                 : juce::AudioProcessor::wrapperType_Undefined);
        VornTarneloProcessor processor;
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        VornTarneloEditor editor (processor);
        auto& tempo = EditorProbe (editor).tempoKnob();
        EXPECT_EQ (tempo.isVisible(), standalone);
        EXPECT_EQ ((int) tempo.getProperties()["midiTarget"], 44);

        // Bound either way: the knob follows the parameter.
        processor.setParameterPlain (pid::tempo, 90.0f);
        EXPECT_NEAR (tempo.getValue(), 90.0, 1e-3);
    }
}

TEST (EditorFrame, ModuleOnSwitchesSayThatOffKeepsEverySetting)
{
    Opened opened;
    int onSwitches = 0;
    for (auto& m : opened.probe.modules())
        for (auto& [c, width] : m.head)
            if (auto* b = dynamic_cast<juce::TextButton*> (c); b != nullptr && b->getButtonText() == "ON")
            {
                ++onSwitches;
                const auto tip = b->getTooltip();
                EXPECT_TRUE (tip.endsWith (" (OFF keeps every setting)")) << tip;
                // The check above would also pass with two blanks before the bracket; this one
                // makes sure there is exactly one.
                EXPECT_FALSE (tip.endsWith ("  (OFF keeps every setting)")) << tip;
                EXPECT_EQ (b->getProperties()["style"].toString(), "lamp");
                EXPECT_TRUE (b->getClickingTogglesState());
            }
    // The loop would pass without finding any switch, so the count is checked too: one each for
    // GENERADOR, SAL, MOVIMIENTO, CAMBIO, ECO, ESPACIO and GRANIZO.
    EXPECT_EQ (onSwitches, 7);
}

TEST (EditorFrame, ControlsFollowTheirParameters)
{
    Opened opened;
    auto& p = opened.processor;
    auto& content = opened.probe.content();
    // Finds a control by its parameter. Presence is asked first, since a missing property would
    // read as 0 and match the first parameter. The callers use the result at once, so ask only for
    // parameters that have a control on the canvas.
    auto find = [&] (int target) -> juce::Component* {
        for (auto* c : content.getChildren())
            if (c->getProperties().contains ("midiTarget") && (int) c->getProperties()["midiTarget"] == target)
                return c;
        return nullptr;
    };

    // Choices count from 0, so 2 is the third root after C and C sharp.
    p.setParameterPlain (pid::genRoot, 2);
    EXPECT_EQ (dynamic_cast<juce::ComboBox*> (find (pid::genRoot))->getText(), "D");
    p.setParameterPlain (pid::saltOn, 0);
    EXPECT_FALSE (dynamic_cast<juce::Button*> (find (pid::saltOn))->getToggleState());
    p.setParameterPlain (pid::plateSize, 440);
    EXPECT_NEAR (dynamic_cast<juce::Slider*> (find (pid::plateSize))->getValue(), 440.0, 1e-3);

    // OCTAVE and STEPS stop on whole numbers; ROOT lists C to B with ids 1 to 12.
    EXPECT_EQ (dynamic_cast<juce::Slider*> (find (pid::genOctave))->getInterval(), 1.0);
    EXPECT_EQ (dynamic_cast<juce::Slider*> (find (pid::granLength))->getInterval(), 1.0);
    auto* root = dynamic_cast<juce::ComboBox*> (find (pid::genRoot));
    EXPECT_EQ (root->getNumItems(), 12);
    EXPECT_EQ (root->getItemText (0), "C");
    // Ids are one above the index, because a JUCE ComboBox keeps id 0 for "nothing selected".
    EXPECT_EQ (root->getItemId (11), 12);
}
