/*
 * Checks how the MIDI menus are built from a map's slots and how a chosen item id changes that
 * map. Tests link slots in a Map, turn the built juce::PopupMenu into plain Items, pass an id to
 * handle or handleFor, then look at the slots, learnTarget and the lines collected in said. build
 * and handle serve one target with ids 1 to 3. buildFor and handleFor serve a list, where entry i
 * learns with 100 + 2 * i and forgets with 101 + 2 * i, while cancel stays 3. An id is judged
 * against the map as it is when handled, not as it was when the menu was built.
 */
#include "UiTestSupport.h"
#include "processor/MidiMap.h"
#include "processor/VornTarneloProcessor.h"
#include "ui/MidiMenus.h"

namespace mm = vorn::tarnelo::ui::midimenu;
using namespace uitest;

namespace
{
struct Item
{
    int id;
    juce::String text;
    bool header;
    bool operator== (const Item& o) const { return id == o.id && text == o.text && header == o.header; }
};

// GoogleTest uses this to print an Item, alone or inside a vector, when a comparison fails.
std::ostream& operator<< (std::ostream& os, const Item& i)
{
    return os << "{" << i.id << ", \"" << i.text << "\"" << (i.header ? ", header" : "") << "}";
}

// Lists the menu's top level in display order, so tests compare positions as well as content; the
// iterator enters no submenus unless asked. The expectations report without stopping, so the list
// is complete even after a failure.
std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        EXPECT_TRUE (item.isEnabled);
        EXPECT_FALSE (item.isTicked);
        EXPECT_FALSE (item.isSeparator);
        items.push_back ({ item.itemID, item.text, item.isSectionHeader });
    }
    return items;
}

const char* const tail = "  -  then move a knob or fader on your controller";

// Names targets without a processor: 93 indexes "XYZW" at 2 and gives PAD Z, and a number outside
// the two cases becomes T plus the number.
juce::String describe (int target)
{
    if (target == 14)
        return "SIZE";
    if (target >= 91 && target <= 94)
        return juce::String ("PAD ") + "XYZW"[target - 91];
    return "T" + juce::String (target);
}

/** A map with no parameters behind it: the menus only read and write its slots. */
struct Map
{
    // The file is removed first, so a test that finds it afterwards knows that the menu code wrote
    // it and not an earlier run.
    Map() : map ({}, "VORN TARNELO", 5) { map.defaultFile().deleteFile(); }
    // Channels count from 1 and controllers from 0: channel 2, CC 7 is slot 128 + 7 = 135. The
    // slot holds target + 1, so 14 is stored as 15.
    void link (int channel, int cc, int target) { map.map[(size_t) ((channel - 1) * 128 + cc)].store (target + 1); }
    int slots (int target) const
    {
        int n = 0;
        for (auto& s : map.map)
            n += s.load() == target + 1 ? 1 : 0;
        return n;
    }
    vorn::MidiMap map;
    juce::StringArray said;
    vorn::tarnelo::ui::Say say = [this] (const juce::String& s) { said.add (s); };
};
} // namespace

TEST (MidiMenus, AFreeControlOffersOnlyLearn)
{
    Map m;
    EXPECT_EQ (itemsOf (mm::build (m.map, 14, "SIZE")),
               (std::vector<Item> { { 0, "SIZE  |  MIDI", true }, { 1, juce::String ("MIDI LEARN") + tail, false } }));
    EXPECT_EQ (mm::slotOf (m.map, 14), -1);
}

TEST (MidiMenus, ForgetFreesEverySlotOfTheTargetAndSaves)
{
    Map m;
    m.link (2, 7, 14);
    m.link (5, 1, 14);
    m.link (1, 3, 20);
    // Slots 135 and 4 * 128 + 1 = 513 both hold target 14; the lower one is reported, and the
    // forget item names only that one.
    EXPECT_EQ (mm::slotOf (m.map, 14), 128 + 7);
    const auto items = itemsOf (mm::build (m.map, 14, "SIZE"));
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[2], (Item { 2, "FORGET MIDI  (CC 7, channel 2)", false }));

    // Forgetting goes by target, not by the slot named in the item, so both links of 14 go and 20
    // keeps its own.
    mm::handle (m.map, 14, "SIZE", mm::forget, m.say);
    EXPECT_EQ (m.slots (14), 0);
    EXPECT_EQ (m.slots (20), 1);
    EXPECT_EQ (m.said, juce::StringArray ({ "MIDI  |  SIZE  |  FORGOTTEN" }));
    ASSERT_TRUE (m.map.defaultFile().existsAsFile());
    auto xml = juce::XmlDocument::parse (m.map.defaultFile());
    ASSERT_NE (xml, nullptr);
    // One element for the one link left: the file was written after the slots were cleared.
    EXPECT_EQ (xml->getNumChildElements(), 1);
}

TEST (MidiMenus, LearnArmsAndMovesAnArmedLearnAndCancelDisarms)
{
    Map m;
    mm::handle (m.map, 14, "SIZE", mm::learn, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), 14);
    EXPECT_EQ (m.said[0], "MIDI LEARN  |  SIZE  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");

    // Another control's menu still offers to cancel, and its learn replaces the armed one.
    const auto items = itemsOf (mm::build (m.map, 100003, "SPILL SALT"));
    // Target 100003 has no link, hence no forget item: header, learn and cancel.
    ASSERT_EQ (items.size(), 3u);
    EXPECT_EQ (items[2], (Item { 3, "CANCEL MIDI LEARN", false }));
    mm::handle (m.map, 100003, "SPILL SALT", mm::learn, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), 100003);

    mm::handle (m.map, 100003, "SPILL SALT", mm::cancel, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), -1);
    // said[1] belongs to the second learn; replacing an armed learn adds no cancel line of its
    // own.
    EXPECT_EQ (m.said[2], "MIDI LEARN  |  CANCELLED");
    EXPECT_FALSE (m.map.defaultFile().exists()); // learning and cancelling save nothing

    // Dismissed or unknown ids do nothing.
    for (int id : { 0, 4, -1, 100, 101 })
        mm::handle (m.map, 14, "SIZE", id, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), -1);
    EXPECT_EQ (m.said.size(), 3);
}

TEST (MidiMenus, CancelAfterTheLearnHasCompletedSaysNothing)
{
    // The menu was built while the learn was armed; the audio thread completed it meanwhile.
    Map m;
    mm::handle (m.map, 14, "SIZE", mm::learn, m.say);
    m.map.learnTarget.store (-1);
    mm::handle (m.map, 14, "SIZE", mm::cancel, m.say);
    mm::handleFor (m.map, { 14 }, mm::cancel, describe, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), -1);
    // The one line comes from the learn. A cancel that finds -1 in learnTarget must not announce
    // that it cancelled something.
    EXPECT_EQ (m.said.size(), 1);
}

TEST (MidiMenus, ThePadsMenuListsEachAxis)
{
    Map m;
    m.link (1, 20, 91);
    const std::vector<int> axes { 91, 92, 93, 94 };
    // Only 91 is linked, so 101 is present while 103, 105 and 107 are left out; the gaps keep each
    // id tied to its axis.
    const auto items = itemsOf (mm::buildFor (m.map, axes, "THE PAD", describe));
    const std::vector<Item> expected { { 0, "THE PAD  |  MIDI", true },
                                       { 100, juce::String ("MIDI LEARN PAD X") + tail, false },
                                       { 101, "FORGET MIDI PAD X  (CC 20, channel 1)", false },
                                       { 102, juce::String ("MIDI LEARN PAD Y") + tail, false },
                                       { 104, juce::String ("MIDI LEARN PAD Z") + tail, false },
                                       { 106, juce::String ("MIDI LEARN PAD W") + tail, false } };
    EXPECT_EQ (items, expected);

    mm::handleFor (m.map, axes, 104, describe, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), 93);
    EXPECT_EQ (m.said[0], "MIDI LEARN  |  PAD Z  |  MOVE A KNOB OR FADER ON YOUR CONTROLLER");
    EXPECT_EQ (itemsOf (mm::buildFor (m.map, axes, "THE PAD", describe)).back(), (Item { 3, "CANCEL MIDI LEARN", false }));

    // 101 is the forget of axes[0]. The learn armed for 93 survives it, as the check after the
    // loop shows.
    mm::handleFor (m.map, axes, 101, describe, m.say);
    EXPECT_EQ (m.slots (91), 0);
    EXPECT_EQ (m.said[1], "MIDI  |  PAD X  |  FORGOTTEN");

    // Ids whose index lies outside the list, and the dismissed menu, do nothing.
    m.link (1, 21, 94);
    // 108 and 109 would be entry 4 of a list of four, and 1 and 2 belong to the single-target
    // menu. The link on 94 would show up a forget that went to the last axis by mistake.
    for (int id : { 0, 1, 2, 99, 108, 109, 150 })
        mm::handleFor (m.map, axes, id, describe, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), 93);
    EXPECT_EQ (m.slots (94), 1);
    EXPECT_EQ (m.said.size(), 2);

    mm::handleFor (m.map, axes, mm::cancel, describe, m.say);
    EXPECT_EQ (m.map.learnTarget.load(), -1);
}

TEST (MidiMenus, AnEmptySinkStillActs)
{
    Map m;
    m.link (3, 9, 14);
    mm::handle (m.map, 14, "SIZE", mm::learn, {});
    EXPECT_EQ (m.map.learnTarget.load(), 14);
    mm::handle (m.map, 14, "SIZE", mm::cancel, {});
    EXPECT_EQ (m.map.learnTarget.load(), -1);
    mm::handleFor (m.map, { 14 }, 101, describe, {});
    EXPECT_EQ (m.slots (14), 0);
}

TEST (MidiMenus, NamesComeFromTheProcessor)
{
    VornTarneloProcessor processor;
    ASSERT_NE (processor.midiMap, nullptr);
    auto& map = *processor.midiMap;
    const auto name = processor.describeMidiTarget (14);
    EXPECT_EQ (itemsOf (mm::build (map, 14, name)).front().text, name + "  |  MIDI");
    const vorn::tarnelo::ui::Describe fromProcessor = [&] (int t) { return processor.describeMidiTarget (t); };
    // The second target's learn sits at index 2 only while 91 is unlinked; a forget item would
    // otherwise come between them.
    const auto items = itemsOf (mm::buildFor (map, { 91, 100000 }, "KEYS", fromProcessor));
    EXPECT_EQ (items[1].text, juce::String ("MIDI LEARN PAD X") + tail);
    EXPECT_EQ (items[2].text, juce::String ("MIDI LEARN RANDOM") + tail);
}
