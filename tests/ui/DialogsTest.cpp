// The windows that JUCE draws for the instrument (the standalone's audio/MIDI settings, JUCE's own
// save dialog, an alert) read in every skin.
//
// Legibility is measured as the system measures it (vorn::legible::contrast): once on the colour
// ids, text against the ground it is drawn on, and once on the windows as painted, where every
// label, list row and message must hold a pixel that stands out from its ground. With
// VORN_UI_SNAPSHOTS naming a folder, the painted windows are written there as PNG.

#include "Snapshots.h"
#include "UiTestSupport.h"
#include "ui/Legible.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <map>

using namespace uitest;
using vorn::legible::contrast;

namespace
{
constexpr float textContrast = 4.5f;  // WCAG's floor for text
constexpr float markContrast = 3.0f;  // tick boxes, the caret; and the dim menu headers, as dim text is elsewhere

/** The highest contrast that any pixel of the area has with the area's commonest colour, its
    ground: a text that can be read has pixels of its own colour. */
float bestContrast (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    if (counts.empty())
        return 0.0f;
    auto ground = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > ground->second)
            ground = it;
    float best = 1.0f;
    for (const auto& [argb, n] : counts)
        best = std::max (best, contrast (juce::Colour (argb), juce::Colour (ground->first)));
    return best;
}

template <typename T>
void collect (juce::Component& root, std::vector<T*>& found)
{
    for (auto* child : root.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* t = dynamic_cast<T*> (child))
            found.push_back (t);
        collect (*child, found);
    }
}

/** The area of a component in the coordinates of one of its ancestors. */
juce::Rectangle<int> within (juce::Component& top, juce::Component& c)
{
    return top.getLocalArea (&c, c.getLocalBounds());
}

/** Every label under `root` that shows a text stands out from its ground in the painted image;
    returns how many labels there are. */
size_t expectLabelsStandOut (const juce::Image& image, juce::Component& root)
{
    std::vector<juce::Label*> labels;
    collect (root, labels);
    for (auto* label : labels)
        if (label->getText().isNotEmpty())
            EXPECT_GE (bestContrast (image, within (root, *label)), textContrast) << label->getText();
    return labels.size();
}

/** The standalone wrapper's audio/MIDI settings as it builds them for this instrument: no audio
    input, a stereo output, MIDI inputs and no MIDI output, on the window's ground. */
struct SettingsWindow : juce::Component
{
    explicit SettingsWindow (juce::AudioDeviceManager& devices) : selector (devices, 0, 0, 2, 2, true, false, true, false)
    {
        setOpaque (true);
        addAndMakeVisible (selector);
        setSize (500, 550);
    }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }
    void resized() override { selector.setBounds (getLocalBounds()); }

    juce::AudioDeviceSelectorComponent selector;
};

/** JUCE's own save dialog as the SAVE key opens it where no desktop file dialog is installed, on a
    folder of presets with one of them chosen. */
struct SaveDialog
{
    explicit SaveDialog (const juce::File& folder)
        : browser (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                   folder.getChildFile ("PRESET.tarnelo"), &filter, nullptr),
          box ("Save these settings", {}, browser, true, browser.findColour (juce::AlertWindow::backgroundColourId), &holder)
    {
        holder.setSize (600, 500);
        box.setBounds (0, 0, 600, 500);
    }

    juce::WildcardFileFilter filter { "*.tarnelo", "*", "presets" };
    juce::Component holder;
    juce::FileBrowserComponent browser;
    juce::FileChooserDialogBox box;
};

struct Dialogs : ::testing::Test
{
    void SetUp() override
    {
        // Under the test's own home folder, which starts empty.
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Music/Presets");
        ASSERT_TRUE (folder.getChildFile ("ARCHIVE").createDirectory());
        for (auto name : { "DUB ROOM.tarnelo", "GLASS BELL.tarnelo", "WORN TAPE.tarnelo" })
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("<VORN_TARNELO/>"));
    }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
};

//==============================================================================
TEST_F (Dialogs, EveryTextColourStandsOutFromItsGroundInEverySkin)
{
    vorn::tarnelo::LookAndFeel lnf;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        lnf.applyColours();
        auto id = [&] (int colourId) { return lnf.findColour (colourId); };
        // A translucent ground (a highlight) lies over the ground of its list.
        auto over = [&] (int top, int under) { return id (under).overlaidWith (id (top)); };

        const auto window = id (juce::ResizableWindow::backgroundColourId);
        const auto alert = id (juce::AlertWindow::backgroundColourId);
        const auto list = id (juce::ListBox::backgroundColourId);
        const auto field = id (juce::TextEditor::backgroundColourId);
        const auto menu = id (juce::PopupMenu::backgroundColourId);

        const struct
        {
            const char* what;
            juce::Colour text, ground;
            float floor;
        } pairs[] = {
            { "settings: labels", id (juce::Label::textColourId), window, textContrast },
            { "settings: switches", id (juce::ToggleButton::textColourId), window, textContrast },
            { "settings: MIDI inputs", id (juce::ListBox::textColourId), list, textContrast },
            { "settings: chosen MIDI input", id (juce::ListBox::textColourId),
              list.overlaidWith (id (juce::TextEditor::highlightColourId).withMultipliedAlpha (0.3f)), textContrast },
            { "settings: tick", id (juce::ToggleButton::tickColourId), list, markContrast },
            { "settings: tick box on a list", id (juce::ToggleButton::tickDisabledColourId), list, markContrast },
            { "settings: tick box on the window", id (juce::ToggleButton::tickDisabledColourId), window, markContrast },
            { "save dialog: title", id (juce::FileChooserDialogBox::titleTextColourId), alert, textContrast },
            { "save dialog: label", id (juce::Label::textColourId), alert, textContrast },
            { "save dialog: files", id (juce::DirectoryContentsDisplayComponent::textColourId), list, textContrast },
            { "save dialog: chosen file", id (juce::DirectoryContentsDisplayComponent::highlightedTextColourId),
              over (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::ListBox::backgroundColourId), textContrast },
            { "save dialog: folder box", id (juce::FileBrowserComponent::currentPathBoxTextColourId),
              id (juce::FileBrowserComponent::currentPathBoxBackgroundColourId), textContrast },
            { "save dialog: name field", id (juce::FileBrowserComponent::filenameBoxTextColourId),
              id (juce::FileBrowserComponent::filenameBoxBackgroundColourId), textContrast },
            { "typing", id (juce::TextEditor::textColourId), field, textContrast },
            { "typing: selected", id (juce::TextEditor::highlightedTextColourId),
              over (juce::TextEditor::highlightColourId, juce::TextEditor::backgroundColourId), textContrast },
            { "typing: caret", id (juce::CaretComponent::caretColourId), field, markContrast },
            { "combo boxes", id (juce::ComboBox::textColourId), field, textContrast },
            { "keys", id (juce::TextButton::textColourOffId), id (juce::TextButton::buttonColourId), textContrast },
            { "alerts", id (juce::AlertWindow::textColourId), alert, textContrast },
            { "menus", id (juce::PopupMenu::textColourId), menu, textContrast },
            { "menus: highlighted row", id (juce::PopupMenu::highlightedTextColourId),
              over (juce::PopupMenu::highlightedBackgroundColourId, juce::PopupMenu::backgroundColourId), textContrast },
            { "menus: headers", id (juce::PopupMenu::headerTextColourId), menu, markContrast },
            { "tooltips", id (juce::TooltipWindow::textColourId), id (juce::TooltipWindow::backgroundColourId), textContrast },
        };
        for (const auto& p : pairs)
            EXPECT_GE (contrast (p.text, p.ground), p.floor)
                << p.what << ": " << p.text.toDisplayString (true) << " on " << p.ground.toDisplayString (true);
    }
}

TEST_F (Dialogs, TheSettingsWindowReadsInEverySkin)
{
    ScopedLook look;
    juce::AudioDeviceManager devices;
    devices.initialise (0, 2, nullptr, true); // no sound card needed: the window lists what there is

    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        look.lnf.applyColours();
        SettingsWindow window (devices);
        window.sendLookAndFeelChange();
        const auto image = snapshot (window);
        testsupport::saveSnapshot (image, juce::String ("settings-") + skinName (s));

        EXPECT_GE (expectLabelsStandOut (image, window), 2u) << "the window has its labels";
        std::vector<juce::Button*> buttons;
        collect (window, buttons);
        for (auto* button : buttons)
            if (button->getButtonText().isNotEmpty() && button->isEnabled()) // a disabled key is dimmed on purpose
                EXPECT_GE (bestContrast (image, within (window, *button)), textContrast) << button->getButtonText();
    }
}

TEST_F (Dialogs, TheSaveDialogReadsInEverySkin)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        look.lnf.applyColours();
        SaveDialog dialog (folder);

        // The browser reads the folder on a thread of its own.
        std::vector<juce::FileListComponent*> lists;
        collect (dialog.box, lists);
        ASSERT_EQ (lists.size(), 1u);
        auto& list = *lists.front();
        auto rows = [&] { return list.getModel()->getNumRows(); };
        const auto chosen = folder.getChildFile ("GLASS BELL.tarnelo");
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        while ((rows() < 4 || list.getSelectedFile() != chosen) && juce::Time::getMillisecondCounter() < end)
        {
            if (rows() == 4)
                list.setSelectedFile (chosen); // once read: a first reading clears any choice
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        ASSERT_EQ (rows(), 4) << "the folder ARCHIVE and three presets";
        ASSERT_EQ (list.getSelectedFile(), chosen);

        const auto image = snapshot (dialog.box);
        testsupport::saveSnapshot (image, juce::String ("save-dialog-") + skinName (s));

        // The title, above the browser.
        EXPECT_GE (bestContrast (image, { 0, 0, 600, within (dialog.box, dialog.browser).getY() }), textContrast);

        expectLabelsStandOut (image, dialog.box);
        std::vector<juce::TextEditor*> fields;
        collect (dialog.box, fields);
        for (auto* field : fields)
            EXPECT_GE (bestContrast (image, within (dialog.box, *field).reduced (3)), textContrast) << field->getText();

        // Every row, and the size and date of each file, the chosen one's too.
        for (int row = 0; row < rows(); ++row)
        {
            auto* rowComponent = list.getComponentForRowNumber (row);
            ASSERT_NE (rowComponent, nullptr) << row;
            const auto area = within (dialog.box, *rowComponent);
            ASSERT_GT (area.getWidth(), 450) << "wide enough to show sizes and dates";
            const auto name = area.withTrimmedLeft (32).withTrimmedRight (area.getWidth() * 4 / 10); // past the icon
            EXPECT_GE (bestContrast (image, name), textContrast) << "name, row " << row;
            if (row > 0)
                EXPECT_GE (bestContrast (image, area.withTrimmedLeft (area.getWidth() * 7 / 10)), textContrast) << "size and date, row " << row;
        }
    }
}

TEST_F (Dialogs, AnAlertReadsInEverySkin)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        SCOPED_TRACE (skinName (s));
        ScopedSkin skin (s);
        look.lnf.applyColours();
        // An alert window is a window of its own.
        testsupport::tolerateXErrors();
        juce::AlertWindow alert ("Replace GLASS BELL.tarnelo?",
                                 "A preset of that name is already in MY PRESETS. Replace it with these settings?",
                                 juce::MessageBoxIconType::QuestionIcon);
        alert.addButton ("REPLACE", 1);
        alert.addButton ("CANCEL", 0);
        const auto image = snapshot (alert);
        testsupport::saveSnapshot (image, juce::String ("alert-") + skinName (s));

        // The message's area (where the window keeps its label for screen readers), right of the icon.
        std::vector<juce::Label*> labels;
        collect (alert, labels);
        ASSERT_FALSE (labels.empty());
        const auto text = within (alert, *labels.front());
        EXPECT_GE (bestContrast (image, text.withTrimmedLeft (text.getWidth() / 3)), textContrast);
    }
}
} // namespace
