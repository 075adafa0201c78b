// The module menu, the plate's callbacks and menu, and the MIDI key's menu, through the
// functions that build each menu and the handlers that answer it.

#include "HandFixture.h"

using namespace vorn::tarnelo;
using editortest::linesOf;
using Menus = editortest::HandFixture;

namespace
{
// Drives the editor's menus as data: a test reads a menu's lines through linesOf, passes an item
// id straight to the matching handler, and then checks parameter values, undo steps and the status
// text. Tests that count undo steps clear the history or note the count first, so their own setup
// is not counted. zoneOf supplies the panel for the module tests. It matches on the end of a
// panel's title but returns the searched title, which the expected labels are built from. With no
// match, the zone is empty.
VornTarneloEditor::ModuleZone zoneOf (EditorProbe& probe, const juce::String& title)
{
    for (auto& m : probe.modules())
        if (m.title.endsWith (title))
            return { title, m.bounds, {} };
    return {};
}
} // namespace

TEST_F (Menus, ModuleResetIsOneUndoStepThatUndoTakesBack)
{
    const auto zone = zoneOf (probe, "GENERADOR");
    std::vector<int> params, switches;
    editor->collectModule (zone, params, switches);
    ASSERT_EQ (switches, std::vector<int> { pid::genOn });
    EXPECT_NE (std::find (params.begin(), params.end(), (int) pid::genFine), params.end());

    // The panel's switch is off and its settings moved.
    setPlain (pid::genOn, 0.0f);
    setPlain (pid::genFine, 33.0f);
    setPlain (pid::genOctave, 4.0f);
    // copyState first flushes the parameters into the state tree, recording the moves above in the
    // undo manager. Clearing the history after that leaves only the reset to be counted.
    processor.apvts.copyState();
    const auto before = values();
    processor.undoManager.clearUndoHistory();

    // genOn is 0 here, so the switch line offers TURN ON. The menu words that line from the
    // parameter's current value.
    auto lines = linesOf (editor->moduleMenu (zone.title, switches));
    ASSERT_EQ (lines.size(), 3u);
    EXPECT_EQ (lines[0].text, "GENERADOR");
    EXPECT_EQ (lines[1].text, "TURN ON");
    EXPECT_EQ (lines[2].text, "RESET GENERADOR  (back to the start; UNDO takes it back)");

    // Item 1 is the reset. It writes every gathered parameter and the switch, yet must leave a
    // single undo step.
    editor->moduleMenuChosen (1, zone.title, params, switches);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (undoLabel(), "RESET  GENERADOR");
    EXPECT_EQ (probe.status(), "RESET  GENERADOR   (UNDO TAKES IT BACK)");
    EXPECT_EQ (value (pid::genOn), 1.0f); // switched on, though its default is off
    // genOn is left out because the reset turns it on instead of giving it its default.
    for (int p : params)
        if (p != pid::genOn)
            EXPECT_NEAR (value (p), getParamSpec (p).defaultValue, 1.0e-4f) << getParamSpec (p).id;
    EXPECT_EQ (value (pid::toneLevel), before[pid::toneLevel]); // another panel's value stays

    processor.undoManager.undo();
    // The tolerance grows with the value: a parameter at 1500 may differ by 0.15, one at 0.5 by
    // 0.0001.
    for (int i = 0; i < numParams; ++i)
        EXPECT_NEAR (value (i), before[(size_t) i], 1.0e-4f * std::max (1.0f, std::abs (before[(size_t) i])))
            << getParamSpec (i).id;
}

TEST_F (Menus, ModuleSwitchesTurnOffAndOnKeepingEverythingElse)
{
    const auto zone = zoneOf (probe, "SAL");
    std::vector<int> params, switches;
    editor->collectModule (zone, params, switches);
    ASSERT_EQ (switches, std::vector<int> { pid::saltOn });
    // Starts switched on, so that the first choice below turns it off and the second turns it on
    // again.
    setPlain (pid::saltOn, 1.0f);
    const auto before = values();

    EXPECT_EQ (linesOf (editor->moduleMenu (zone.title, switches))[1].text, "TURN OFF  (every setting stays)");
    // Ids from 100 address the gathered switches, so 100 is the first and here the only one.
    editor->moduleMenuChosen (100, zone.title, params, switches);
    EXPECT_EQ (value (pid::saltOn), 0.0f);
    EXPECT_EQ (undoLabel(), "SAL  OFF");
    EXPECT_EQ (probe.status(), "SAL  OFF   (EVERY SETTING STAYS)");
    for (int i = 0; i < numParams; ++i)
        if (i != pid::saltOn)
            EXPECT_EQ (value (i), before[(size_t) i]);

    // The same id turns it back on: the handler goes by the switch's present value, so neither the
    // menu nor the switch list needs to be gathered again.
    editor->moduleMenuChosen (100, zone.title, params, switches);
    EXPECT_EQ (value (pid::saltOn), 1.0f);
    EXPECT_EQ (probe.status(), "SAL  ON   (UNDO TAKES IT BACK)");

    // Dismissed, or an item the menu did not hold: nothing.
    const int steps = undoSteps();
    // 0 is what a dismissed popup returns, 101 lies past a list of one switch, and 2 and -1 belong
    // to no item.
    for (int id : { 0, 101, 2, -1 })
        editor->moduleMenuChosen (id, zone.title, params, switches);
    EXPECT_EQ (undoSteps(), steps);
}

TEST_F (Menus, TheModuleGatheringSkipsHiddenControlsAndActions)
{
    // The plate panel holds MANO and SPILL (an action) but only MANO's parameter counts; the
    // hidden TEMPO knob takes part nowhere.
    const VornTarneloEditor::ModuleZone plate { "LA PLACA", probe.plateArea(), {} };
    std::vector<int> params, switches;
    editor->collectModule (plate, params, switches);
    EXPECT_NE (std::find (params.begin(), params.end(), (int) pid::plateHand), params.end());
    // plateHand is gathered as a setting and not as a switch, so the plate's list of switches
    // stays empty.
    EXPECT_TRUE (switches.empty());
    for (auto& m : probe.modules())
    {
        // The same two vectors serve every panel in turn. What counts for each is that TEMPO is
        // absent and that no index reaches numParams, where the pad axes begin.
        editor->collectModule ({ m.title, m.bounds, {} }, params, switches);
        EXPECT_EQ (std::find (params.begin(), params.end(), (int) pid::tempo), params.end()) << m.title;
        for (int p : params)
            EXPECT_LT (p, numParams);
    }

    // A zone's own switches replace the gathered ones.
    editor->collectModule ({ "X", probe.plateArea(), { pid::ecoOn, pid::fxOn } }, params, switches);
    EXPECT_EQ (switches, (std::vector<int> { pid::ecoOn, pid::fxOn }));
    const auto lines = linesOf (editor->moduleMenu ("X", switches));
    // Only the start and the name are compared, since ON or OFF depends on ecoOn's current value.
    // The first switch in the zone's list gets the first line.
    EXPECT_TRUE (lines[1].text.startsWith ("TURN ") && lines[1].text.contains (" ECO"));
}

TEST_F (Menus, TheWheelTurnsSizeWithinItsRange)
{
    auto& view = probe.plateView();
    struct Case
    {
        float from, delta, to;
    };
    // The wheel scales by ratio: a delta of 2 doubles 100 to 200 and -2 halves it to 50. The
    // result is held between 8 and 1500, so 1000 turned by 4 stops at 1500, and a size already at
    // either end stays there.
    for (auto c : { Case { 1500, 1, 1500 }, Case { 8, -1, 8 }, Case { 100, 2, 200 }, Case { 100, -2, 50 }, Case { 1000, 4, 1500 } })
    {
        // Each case sets its own starting size, so none depends on where the one before it ended.
        setPlain (pid::plateSize, c.from);
        view.wheel (c.delta);
        EXPECT_NEAR (value (pid::plateSize), c.to, c.to * 1.0e-4f) << c.from << " by " << c.delta;
    }
}

TEST_F (Menus, ADoubleClickLaysManoOnThePlateAndLiftsIt)
{
    auto& view = probe.plateView();
    processor.undoManager.clearUndoHistory();
    view.doubleClick();
    EXPECT_EQ (value (pid::plateHand), 1.0f);
    EXPECT_EQ (undoLabel(), "MANO ON THE PLATE");
    EXPECT_EQ (probe.status(), "MANO  |  THE HAND IS ON THE PLATE: IT STOPS  |  DOUBLE-CLICK AGAIN TO LIFT IT");
    // The same gesture lifts the hand because it goes by plateHand's current value. Each
    // double-click is an undo step of its own, which makes two in the end.
    view.doubleClick();
    EXPECT_EQ (value (pid::plateHand), 0.0f);
    EXPECT_EQ (undoLabel(), "MANO LIFTED");
    EXPECT_EQ (probe.status(), "MANO  |  LIFTED: THE PLATE RINGS AGAIN");
    EXPECT_EQ (undoSteps(), 2);
}

TEST_F (Menus, ADragOfAPointIsOneStepAndTapsAskTheEngine)
{
    auto& view = probe.plateView();
    const auto start = view.getPoint (1);
    processor.undoManager.clearUndoHistory();
    // Everything between grab and release belongs to one gesture, so the two moves below merge
    // into one undo step that leads back to the point before the grab.
    view.grab();
    view.movePoint (1, { 0.6f, 0.5f });
    view.movePoint (1, { 0.7f, 0.6f });
    view.release();
    EXPECT_EQ (view.getPoint (1), juce::Point<float> (0.7f, 0.6f));
    EXPECT_EQ (undoSteps(), 1);
    // A point is two parameters. The label names the first, pickLX, and counts the other as "1
    // MORE".
    EXPECT_EQ (undoLabel(), getParamSpec (pid::pickLX).name.toUpperCase() + " + 1 MORE");
    processor.undoManager.undo();
    EXPECT_NEAR (view.getPoint (1).x, start.x, 1.0e-5f);
    EXPECT_NEAR (view.getPoint (1).y, start.y, 1.0e-5f);

    // Two taps before the next block: the later point, the count two ahead; no step, no text.
    auto& engine = processor.engine;
    // The counters only ever rise in this test, so they are read beforehand and compared by
    // difference.
    const int taps = engine.tapCount.load(), spills = engine.spillCount.load();
    // The engine keeps one tap position and a count. A second tap before the engine has run
    // overwrites the position, but the count still tells that there were two.
    view.strike ({ 0.1f, 0.2f });
    view.strike ({ 0.3f, 0.4f });
    EXPECT_EQ (engine.tapCount.load(), taps + 2);
    EXPECT_EQ (engine.tapX.load(), 0.3f);
    EXPECT_EQ (engine.tapY.load(), 0.4f);
    EXPECT_EQ (probe.status(), juce::String());

    editor->plateMenuChosen (1);
    EXPECT_EQ (engine.spillCount.load(), spills + 1);
    EXPECT_EQ (probe.status(), "SAL  |  FRESH SALT, EVENLY  |  THE PLATE FINDS ITS FIGURE AGAIN");
}

TEST_F (Menus, ThePlateMenuPutsThePointsBack)
{
    processor.loadFactoryPreset (7);
    setPlain (pid::exciteX, 0.9f);
    setPlain (pid::exciteY, 0.1f);
    setPlain (pid::pickLX, 0.15f);
    setPlain (pid::pickLY, 0.85f);
    processor.apvts.copyState();
    const auto before = values();

    struct Case
    {
        int id;
        const char* label;
        std::vector<std::pair<int, float>> want; // every other value stays
    };
    // Item 5 moves the right pickup onto the left one, which stands at 0.15, 0.85 from the setup
    // above. The last entry repeats it without a restore, so the pickups already coincide and only
    // the text is left to check.
    const Case cases[] = {
        { 2, "THE EXCITER BACK", { { pid::exciteX, 0.38f }, { pid::exciteY, 0.44f } } },
        { 3, "THE EXCITER TO THE CENTRE", { { pid::exciteX, 0.5f }, { pid::exciteY, 0.5f } } },
        { 4, "THE PICKUPS BACK", { { pid::pickLX, 0.22f }, { pid::pickLY, 0.3f }, { pid::pickRX, 0.78f }, { pid::pickRY, 0.7f } } },
        { 5, "THE PICKUPS TOGETHER", { { pid::pickRX, 0.15f }, { pid::pickRY, 0.85f } } },
        { 5, "THE PICKUPS TOGETHER", { { pid::pickRX, 0.15f }, { pid::pickRY, 0.85f } } }, // nothing moves, still said
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Compares addresses to recognise the repeated last entry, which works because the loop
        // takes its entries by reference.
        if (&c != &cases[4])
        {
            for (int i = 0; i < numParams; ++i)
                setPlain (i, before[(size_t) i]);
            processor.apvts.copyState();
        }
        // Clears the status first. The repeated case would otherwise find the same text left over
        // from the case before it.
        editor->say ({});
        editor->plateMenuChosen (c.id);
        auto want = &c == &cases[4] ? values() : before;
        for (auto [p, v] : c.want)
            want[(size_t) p] = v;
        for (int i = 0; i < numParams; ++i)
            EXPECT_NEAR (value (i), want[(size_t) i], 1.0e-5f * std::max (1.0f, std::abs (want[(size_t) i]))) << getParamSpec (i).id;
        EXPECT_EQ (probe.status(), juce::String (c.label) + "  |  UNDO TAKES IT BACK");
    }

    // One undo puts the exciter back where the menu found it.
    setPlain (pid::exciteX, 0.9f);
    // Undo works on the state tree, so the tree has to hold 0.9 before the menu moves the exciter.
    processor.apvts.copyState();
    editor->plateMenuChosen (2);
    EXPECT_EQ (undoLabel(), "THE EXCITER BACK");
    processor.undoManager.undo();
    EXPECT_NEAR (value (pid::exciteX), 0.9f, 1.0e-5f);

    // Dismissed: nothing, not even a text.
    editor->say ({});
    const auto now = values();
    editor->plateMenuChosen (0);
    EXPECT_EQ (values(), now);
    EXPECT_EQ (probe.status(), juce::String());

    const auto lines = linesOf (VornTarneloEditor::plateMenu());
    // The header, the salt item, a separator and the four point items make seven, so item 5 stands
    // at index 6.
    ASSERT_EQ (lines.size(), 7u);
    EXPECT_EQ (lines[0].text, "THE PLATE");
    EXPECT_TRUE (lines[2].separator);
    EXPECT_EQ (lines[6].text, "THE PICKUPS TOGETHER  (mono)");
}

TEST_F (Menus, TheMidiKeyMenuListsAtMost48Links)
{
    auto& map = *processor.midiMap;
    // Empties every slot, then fills the first `count`. A slot holds its target plus one, so 0 can
    // mean no link. By turns the slots get target 92 (PAD Y), the action for the next preset, and
    // target 15.
    auto link = [&map] (int count) {
        for (auto& slot : map.map)
            slot.store (0);
        for (int i = 0; i < count; ++i)
            map.map[(size_t) i].store (1 + (i % 3 == 0 ? 92 : i % 3 == 1 ? vorn::MidiMap::actionBase + 1 : 15)); // target + 1
    };
    auto texts = [this] {
        juce::StringArray t;
        for (auto& line : linesOf (editor->midiLinksMenu()))
            t.add (line.text);
        return t;
    };

    link (0);
    auto lines = linesOf (editor->midiLinksMenu());
    EXPECT_EQ (lines[0].text, "Right-click any knob or switch > MIDI LEARN");
    EXPECT_EQ (lines[1].text, "Nothing learned yet");
    EXPECT_FALSE (lines[1].enabled);
    // Looked up by id because its place in the menu shifts with the number of links listed above
    // it.
    const auto forget = std::find_if (lines.begin(), lines.end(), [] (auto& l) { return l.id == 1; });
    ASSERT_NE (forget, lines.end());
    EXPECT_FALSE (forget->enabled);

    link (48);
    auto t = texts();
    EXPECT_EQ (t[1], "CC 0  ch 1   >   PAD Y");
    EXPECT_EQ (t[2], "CC 1  ch 1   >   NEXT PRESET");
    EXPECT_EQ (t[48], "CC 47  ch 1   >   " + processor.describeMidiTarget (15));
    EXPECT_FALSE (t.joinIntoString ("\n").contains ("... and"));
    EXPECT_FALSE (t.contains ("Nothing learned yet"));

    // One link over the limit: the list still ends with CC 47 and the line after it counts the one
    // left out.
    link (49);
    t = texts();
    EXPECT_EQ (t[49], "... and 1 more");
    EXPECT_TRUE (t[48].startsWith ("CC 47"));

    // Forget all.
    editor->midiLinksChosen (1);
    EXPECT_TRUE (map.getLinks().empty());
    EXPECT_EQ (probe.status(), "MIDI LEARN  |  ALL LINKS FORGOTTEN");
}

TEST_F (Menus, TheMidiKeyMenuSetsTheChannelAndProgramChanges)
{
    auto& settings = processor.midiSettings;
    // Ids 1000 to 1016 carry the channel as id - 1000: 1016 sets channel 16, and 1000 sets 0,
    // shown as OMNI.
    editor->midiLinksChosen (1016);
    EXPECT_EQ (settings.channel.load(), 16);
    EXPECT_EQ (probe.status(), "MIDI  |  CHANNEL 16  |  PROGRAM CHANGE ON");
    const auto lines = linesOf (editor->midiLinksMenu(), true);
    const auto sub = std::find_if (lines.begin(), lines.end(), [] (auto& l) { return l.submenu; });
    ASSERT_NE (sub, lines.end());
    EXPECT_EQ (sub->text, "LISTENS ON:  16");
    for (auto& l : lines)
        if (l.id >= 1000 && l.id <= 1016)
            EXPECT_EQ (l.ticked, l.id == 1016) << l.text;
    const auto ports = std::find_if (lines.begin(), lines.end(), [] (auto& l) { return l.id == 1063; });
    ASSERT_NE (ports, lines.end()); // not the standalone
    EXPECT_FALSE (ports->enabled);

    editor->midiLinksChosen (1000);
    // 1020 flips program change, which the status above showed as ON.
    editor->midiLinksChosen (1020);
    EXPECT_EQ (settings.channel.load(), 0);
    EXPECT_FALSE (settings.programChange.load());
    EXPECT_EQ (probe.status(), "MIDI  |  CHANNEL OMNI  |  PROGRAM CHANGE OFF");

    editor->say ({});
    // 999 and 1017 lie just outside the channel ids, and 1063 is the entry shown disabled. None
    // may change the channel or write a text.
    for (int id : { 0, 999, 1017, 1063, -1 })
        editor->midiLinksChosen (id);
    EXPECT_EQ (probe.status(), juce::String());
    EXPECT_EQ (settings.channel.load(), 0);
}

TEST_F (Menus, TheMidiKeyCancelsAnArmedLearnInsteadOfOpening)
{
    // Any target from 0 up means a learn is armed; -1 means none is.
    processor.midiMap->learnTarget = 33;
    editor->midiKeyClicked();
    EXPECT_EQ (processor.midiMap->learnTarget.load(), -1);
    EXPECT_EQ (probe.status(), "MIDI LEARN  |  CANCELLED");
    // A JUCE popup menu counts as a modal component while it is open, so none here means the click
    // only cancelled.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
