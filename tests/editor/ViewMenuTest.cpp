// The SKIN key's view menu: its sizes for several screens and its ticks, and what a choice does
// to the window, the look and the settings file.

#include "EditorProbe.h"
#include "editor/ViewMenu.h"
#include "ui/Palette.h"

using editortest::EditorFixture;
using vorn::tarnelo::Skin;
namespace viewmenu = vorn::tarnelo::viewmenu;

namespace
{
// Holds copies of an item's values, so the lines outlive the menu they were read from.
struct Line
{
    int id;
    juce::String text;
    bool enabled, ticked;
};

// Leaves out entries with id 0, such as headers and separators. What remains keeps the menu's
// order: three skins at 0 to 2, then nine sizes at 3 to 11.
std::vector<Line> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Line> lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            lines.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isEnabled, it.getItem().isTicked });
    return lines;
}

TEST (ViewMenu, SizesForTheScreen)
{
    struct Case
    {
        juce::Rectangle<int> area;
        float largest;
        int firstTooBig; // index of the first size the screen cannot hold, 9 for none
    };
    // The height decides in the first two cases: 64 pixels are kept back and the rest is divided
    // by the 760 of full size. For 875 that is 811 / 760, about 1.07, so 100 % (index 4) fits and
    // 115 % (index 5) does not. The result stays between 0.5 and 1.75.
    const Case cases[] = {
        { { 0, 0, 1440, 875 }, 811.0f / 760.0f, 5 },
        { { 0, 0, 1280, 775 }, 711.0f / 760.0f, 4 },
        { { 0, 0, 2560, 1415 }, 1.75f, 9 },
        { {}, 1.75f, 9 },                      // no display information
        { { 0, 0, 400, 300 }, 0.5f, 1 },       // smaller than the smallest size: 50 % still offered
    };
    const char* sizes[] = { "50 %", "60 %", "70 %", "85 %", "100 %", "115 %", "130 %", "150 %", "175 %" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.area.toString());
        EXPECT_FLOAT_EQ (viewmenu::largestSize (c.area), c.largest);
        const auto items = itemsOf (viewmenu::build (Skin::silver, 1180, c.area));
        // An assertion that stops the test, because the loop below reads up to index 11.
        ASSERT_EQ (items.size(), 12u);
        for (int i = 0; i < 9; ++i)
        {
            const auto& item = items[(size_t) i + 3];
            const bool tooBig = i >= c.firstTooBig;
            EXPECT_EQ (item.id, 10 + i);
            EXPECT_EQ (item.text, juce::String (sizes[i]) + (tooBig ? "  (BIGGER THAN THIS SCREEN)" : ""));
            EXPECT_EQ (item.enabled, ! tooBig);
        }
    }
}

TEST (ViewMenu, Ticks)
{
    const juce::Rectangle<int> screen (0, 0, 2560, 1415);
    struct Case
    {
        Skin skin;
        int width;
        int tickedSkin, tickedSize; // ids, 0 for none
    };
    // The tick allows a small deviation: 1200 is 1.7 % over 1180 and still counts as 100 % (id
    // 14), while 1259, about 107 %, lies between two steps and ticks none. 590 and 2065 are
    // exactly 50 % and 175 %.
    const Case cases[] = {
        { Skin::silver, 1180, 3, 14 }, { Skin::paper, 1200, 1, 14 }, { Skin::vorn, 1259, 2, 0 },
        { Skin::vorn, 590, 2, 10 },    { Skin::silver, 2065, 3, 18 },
    };
    for (const auto& c : cases)
    {
        const auto items = itemsOf (viewmenu::build (c.skin, c.width, screen));
        // The skins are shown in another order than their ids, which are 3, 1 and 2, so the ticks
        // below are told apart by id and not by position.
        ASSERT_EQ (items[0].text, "SILVER");
        ASSERT_EQ (items[1].text, "PAPER");
        ASSERT_EQ (items[2].text, "VORN");
        int skinTick = 0, sizeTick = 0, ticks = 0;
        for (auto& item : items)
        {
            ticks += item.ticked;
            if (item.ticked)
                (item.id < 10 ? skinTick : sizeTick) = item.id;
        }
        EXPECT_EQ (skinTick, c.tickedSkin) << c.width;
        EXPECT_EQ (sizeTick, c.tickedSize) << c.width;
        // Counting catches a second tick in the same group, which would merely overwrite skinTick
        // or sizeTick above.
        EXPECT_EQ (ticks, (c.tickedSkin != 0) + (c.tickedSize != 0));
    }

    juce::StringArray headers;
    // The menu needs a name here, since the iterator refers to its items for the whole loop. The
    // headers are read directly because itemsOf drops them.
    const auto menu = viewmenu::build (Skin::silver, 1180, screen);
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isSectionHeader)
            headers.add (it.getItem().text);
    EXPECT_EQ (headers, juce::StringArray ("SKIN", "SIZE  (or drag the bottom-right corner)"));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
struct ViewChoice : EditorFixture
{
};

TEST_F (ViewChoice, ASizeResizesFittedAndStoresTheStep)
{
    // Step 3 is 85 %: 1180 and 760 times 0.85 make 1003 by 646.
    probe.chooseView (viewmenu::sizeBase + 3, { 0, 0, 1280, 775 });
    EXPECT_EQ (editor->getWidth(), 1003);
    EXPECT_EQ (editor->getHeight(), 646);
    // The step is a float widened to double. 0.85 has no exact binary form, so the expected value
    // must take the same route; 1.75 is exact and needs no cast.
    EXPECT_EQ (probe.settings()->getDoubleValue ("scale"), (double) 0.85f);

    // Fitted to the screen, but the step asked for is what is kept.
    probe.chooseView (viewmenu::sizeBase + 8, { 0, 0, 1440, 875 });
    // Step 8 asks for 175 %, but 875 - 64 leaves a height of 811, and the width follows in
    // proportion: 1180 * 811 / 760 is about 1259.
    EXPECT_EQ (editor->getWidth(), 1259);
    EXPECT_EQ (editor->getHeight(), 811);
    EXPECT_EQ (probe.settings()->getDoubleValue ("scale"), 1.75);

    probe.chooseView (viewmenu::sizeBase + 8, { 0, 0, 2560, 1415 });
    EXPECT_EQ (editor->getWidth(), 2065);
    EXPECT_EQ (editor->getHeight(), 1330);

    // Stored at once, in the file.
    juce::PropertiesFile reread (vorn::tarnelo::editorsettings::file(), vorn::tarnelo::editorsettings::options());
    EXPECT_EQ (reread.getDoubleValue ("scale"), 1.75);

    // Dismissed, or an id of nothing: no change.
    for (int id : { 0, -1, 4, 9, 19, 3000 })
        if (id < 1 || id > 3)
            probe.chooseView (id, { 0, 0, 2560, 1415 });
    // 4 and 9 fall between the skin ids and the size ids, and 19 is one past the last size.
    EXPECT_EQ (editor->getWidth(), 2065);
}

TEST_F (ViewChoice, ASkinRecoloursAndIsStored)
{
    struct Case
    {
        int id;
        Skin skin;
    };
    // The round ends on PAPER, which the reread of the file and the next editor below rely on.
    for (auto c : { Case { 1, Skin::paper }, Case { 2, Skin::vorn }, Case { 3, Skin::silver }, Case { 1, Skin::paper } })
    {
        probe.chooseView (c.id, {});
        EXPECT_EQ (vorn::tarnelo::currentSkin(), c.skin);
        EXPECT_EQ (probe.settings()->getIntValue ("skin", -1), (int) c.skin);
        EXPECT_EQ (probe.lookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                   vorn::tarnelo::getPalette (c.skin).colours[0]);
    }
    juce::PropertiesFile reread (vorn::tarnelo::editorsettings::file(), vorn::tarnelo::editorsettings::options());
    EXPECT_EQ (reread.getIntValue ("skin", -1), 1);

    // The next editor opens in it.
    vorn::tarnelo::currentSkin() = Skin::silver;
    // The shared skin was just set to SILVER, so PAPER can come back only from the settings. The
    // old editor is destroyed before its successor is built.
    editor.reset();
    editor = std::make_unique<VornTarneloEditor> (processor);
    EXPECT_EQ (vorn::tarnelo::currentSkin(), Skin::paper);
}

TEST_F (ViewChoice, AnEditorOpenedOnAnotherStoredSkinTurnsTheOpenOneToIt)
{
    // This editor shows VORN without storing it; a second instance's editor opens on the file's
    // skin (none stored: SILVER), and the first one follows, whole.
    editor->applySkin (Skin::vorn, false);
    // Makes sure the first editor really wears VORN; otherwise the SILVER check below could pass
    // without any change.
    ASSERT_EQ (probe.lookAndFeel().findColour (juce::TextButton::buttonColourId), vorn::tarnelo::getPalette (Skin::vorn).colours[4]);

    VornTarneloProcessor secondInstance;
    auto second = std::make_unique<VornTarneloEditor> (secondInstance);
    EXPECT_EQ (vorn::tarnelo::currentSkin(), Skin::silver);
    // The shared skin alone does not prove a repaint, so the first editor's own colours are
    // checked too.
    EXPECT_EQ (probe.lookAndFeel().findColour (juce::TextButton::buttonColourId), vorn::tarnelo::getPalette (Skin::silver).colours[4]);
    EXPECT_EQ (probe.settings()->getIntValue ("skin", -1), (int) Skin::silver);
}
} // namespace
