// The pad panel's menus and whole-pad keys: what an axis or corner moves, the drive's shape and
// rate lists and its size, RESET and RANDOM.

#include "pad/PadPanel.h"
#include "pad/DriveFigures.h"

#include <map>

namespace vorn::pad
{
namespace
{
    juce::PopupMenu::Options at (juce::Component& key)
    {
        return juce::PopupMenu::Options().withTargetComponent (&key);
    }

    const char* const axisHints[4] = { " (left / right)", " (down / up)", " (scroll, Alt-drag)",
                                       " (Shift+scroll, Shift-drag)" };
} // namespace

// Targets -------------------------------------------------------------------------------------

juce::PopupMenu Panel::targetMenu (int i) const
{
    const bool corners = engine.isCorners();
    juce::PopupMenu menu;
    if (corners)
    {
        menu.addSectionHeader ("CORNER " + juce::String (cornerLetter (i)));
    }
    else
    {
        const juce::String letter = axisLetter (i);
        menu.addSectionHeader (letter + axisHints[juce::jlimit (0, 3, i)]);
        menu.addItem (midiLearnItem, "MIDI LEARN " + letter + "  -  right-click the pad for all four");
    }

    // A negative target means this axis or corner drives nothing, and NOTHING then carries the
    // tick.
    const int current = engine.target (i);
    menu.addItem (nothingItem, "NOTHING", true, current < 0);
    menu.addSeparator();

    // The targets grouped by the module they belong to, in the order the modules are first met.
    std::vector<juce::String> order;
    // The map sorts its sections by name, so the vector beside it keeps the order in which they
    // were first met.
    std::map<juce::String, juce::PopupMenu> sections;
    const auto& params = engine.setup.params;
    for (int p = 0; p < (int) params.size(); ++p)
    {
        // An empty slot gets no item, but p still counts it, so the ids below stay in step with
        // the parameter list.
        if (params[(size_t) p] == nullptr)
            continue;
        const auto section = engine.setup.sectionOf ? engine.setup.sectionOf (p) : juce::String();
        if (sections.count (section) == 0)
            order.push_back (section);
        // The id is the index plus one, because a dismissed menu returns 0: parameter 0 has id 1,
        // and targetChosen() subtracts the one again.
        sections[section].addItem (p + 1, targetName (p), true, p == current);
    }

    // When no parameter has a section name, the items go straight into the menu instead of under a
    // lone OTHER.
    if (order.size() == 1 && order.front().isEmpty())
    {
        for (juce::PopupMenu::MenuItemIterator it (sections[order.front()]); it.next();)
            menu.addItem (it.getItem());
        return menu;
    }
    for (const auto& section : order)
        menu.addSubMenu (section.isEmpty() ? "OTHER" : section, sections[section]);
    return menu;
}

void Panel::showTargetMenu (int i)
{
    auto& key = targetKeys[(size_t) juce::jlimit (0, 3, i)];
    // The menu returns at once and answers later, when the panel may be gone; the safe pointer is
    // then null and the choice is dropped.
    targetMenu (i).showMenuAsync (at (key), [safe = SafePointer<Panel> (this), i] (int result) {
        if (safe != nullptr && result > 0)
            safe->targetChosen (i, result);
    });
}

void Panel::targetChosen (int i, int result)
{
    if (result <= 0 || i < 0 || i > 3)
        return;
    // The special ids are handled before the subtraction below, which would read them as parameter
    // indices.
    if (result == midiLearnItem)
    {
        if (midiMenu)
            midiMenu ({ i }, "PAD " + juce::String (axisLetter (i)), &targetKeys[(size_t) i]);
        return;
    }

    // A result of 8 picks params[7]. NOTHING gives -1, which fails the range test below, so an
    // empty id is stored.
    const int t = result == nothingItem ? -1 : result - 1;
    // An open touch holds the old targets with their start values and gestures. It is closed
    // first, so that the next touch collects the new target.
    engine.endTouch();
    const auto& params = engine.setup.params;
    const bool valid = t >= 0 && t < (int) params.size() && params[(size_t) t] != nullptr;
    engine.set ((engine.isCorners() ? "c" : "t") + juce::String (i),
                valid ? params[(size_t) t]->getParameterID() : juce::String());
    // The pad no longer matches the template it was set from, so the name goes and the templates
    // menu ticks none.
    engine.set ("template", juce::String());
    refresh();
}

// The drive column ----------------------------------------------------------------------------

juce::PopupMenu Panel::choiceMenu (const juce::String& title, int current, int count, const char* (*nameOf) (int))
{
    juce::PopupMenu menu;
    menu.addSectionHeader (title);
    for (int k = 0; k < count; ++k)
        menu.addItem (k + 1, nameOf (k), true, k == current);
    return menu;
}

void Panel::showChoice (juce::Button& key, const juce::String& title, int current, int count,
                        const char* (*nameOf) (int), std::function<void (int)> onPick)
{
    choiceMenu (title, current, count, nameOf)
        .showMenuAsync (at (key), [safe = SafePointer<Panel> (this), onPick = std::move (onPick)] (int result) {
            // onPick runs only while the panel still exists, so a callback may use the panel it
            // came from.
            if (safe == nullptr || result <= 0)
                return;
            onPick (result - 1);
            safe->refresh();
        });
}

void Panel::pickRate (int rate)
{
    engine.set ("rate", juce::jlimit (0, numDriveRates - 1, rate));
}

void Panel::pickShape (int shape)
{
    engine.set ("shape", juce::jlimit (0, numDriveShapes - 1, shape));
    engine.driftQuarter = -1; // DRIFT draws a fresh point at once
}

// RESET and RANDOM --------------------------------------------------------------------------

void Panel::resetPad()
{
    // With the drive left on, the next tick would move the dot away from the middle again.
    engine.setDrive (false);
    // This closes the touch without the spring back that release() does, so the targets keep the
    // values they have now.
    engine.endTouch();
    // The targets stay where they are: the pad does not act on these writes. Each is the hand's
    // own change, in a gesture of its own, so that UNDO takes it back.
    const float home[4] = { 0.5f, 0.5f, 0.0f, 0.0f };
    for (int a = 0; a < 4; ++a)
    {
        auto* p = engine.axisParams[(size_t) a];
        if (p == nullptr)
            continue;
        p->beginChangeGesture();
        // The quiet write also stores the new value and clears the moved flag, so collectMoves()
        // finds nothing to carry to the targets.
        engine.setAxisQuietly (a, home[a]);
        p->endChangeGesture();
    }
    engine.endTouch();
    tell ("PAD  |  RESET  |  THE DOT IN THE MIDDLE, Z / W AT 0, DRIVE OFF");
    refresh();
}

void Panel::randomTargets()
{
    juce::StringArray names;
    const auto& params = engine.setup.params;
    if (engine.setup.allowRandom)
    {
        // Coarse parameters (switches, choices, small integer ranges) are never drawn.
        std::vector<int> pool;
        // The limit is 17 steps: a parameter with 16 is left out, one with 17 can be drawn.
        for (int p = 0; p < (int) params.size(); ++p)
            if (params[(size_t) p] != nullptr && params[(size_t) p]->getNumSteps() >= 17)
                pool.push_back (p);

        // Four different targets are needed. With fewer candidates nothing is changed and no
        // status is shown.
        if (pool.size() >= 4)
        {
            // A full shuffle: each place from the end swaps with a random one at or before it
            // (nextInt (k + 1) gives 0 to k). The pool holds each index once, so its first four
            // entries are four different parameters.
            for (int k = (int) pool.size() - 1; k >= 1; --k)
                std::swap (pool[(size_t) k], pool[(size_t) random.nextInt (k + 1)]);

            engine.endTouch();
            const bool corners = engine.isCorners();
            for (int k = 0; k < 4; ++k)
            {
                auto* p = params[(size_t) pool[(size_t) k]];
                // Only the keys of the current mode are written, "c0" to "c3" or "t0" to "t3"; the
                // other mode keeps its targets.
                engine.set ((corners ? "c" : "t") + juce::String (k), p->getParameterID());
                if (corners)
                    engine.set ("d" + juce::String (k), random.nextBool());
                names.add (targetName (pool[(size_t) k]));
            }
            engine.set ("template", juce::String());
        }
    }

    if (! names.isEmpty())
        tell ("PAD  |  RANDOM  |  " + names.joinIntoString (" / "));
    refresh();
}
} // namespace vorn::pad
