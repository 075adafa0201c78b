// A click on a switch or a pick from a box that comes after a host's restore on its own thread,
// before the message thread has taken the restore in: the person's change stays, and the restore
// holds for everything else.

#include "HandFixture.h"
#include "processor/HostThreadFixture.h"
#include "sound/FactoryPresets.h"
#include <cmath>
#include <thread>

using namespace vorn::tarnelo;
using editortest::HandFixture;

namespace
{
struct ClicksAfterHostCalls : HandFixture
{
    template <typename Control>
    Control* controlOf (const std::vector<Control*>& controls, int param)
    {
        for (auto* c : controls)
            if (c->getProperties()["midiTarget"] == juce::var (param))
                return c;
        return nullptr;
    }

    static juce::MouseEvent leftButtonOn (juce::Component& c)
    {
        const auto at = c.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f,
                 0.0f, 0.0f, &c, &c, now, at, now, 1, false };
    }

    // As JUCE hands a press and a release over: the control's own handler, then the editor, which
    // hears the mouse of every child.
    void press (juce::Component& c)
    {
        c.mouseDown (leftButtonOn (c));
        editor->mouseDown (leftButtonOn (c));
    }
    void release (juce::Component& c)
    {
        c.mouseUp (leftButtonOn (c));
        editor->mouseUp (leftButtonOn (c));
    }

    /** Runs what waits in the message queue now (the timers' calls among it) and returns at once
        after it, so that what is posted next is the first thing the next turn runs. */
    static void runWhatWaits()
    {
        bool reached = false;
        juce::MessageManager::callAsync ([&reached] { reached = true; });
        const auto until = juce::Time::getMillisecondCounter() + 2000;
        while (! reached && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
        ASSERT_TRUE (reached);
    }

    /** A host's restore on a thread of its own, which returns before the message thread turns. */
    void hostRestores (const juce::MemoryBlock& state)
    {
        std::thread ([&] { testsupport::restoreState (processor, state); }).join();
    }
};

/** What the restore gives every parameter, and the state the host keeps. */
struct HostState
{
    Values values {};
    juce::MemoryBlock block;
};

HostState hostStateOf (int preset, std::initializer_list<std::pair<int, float>> changes)
{
    VornTarneloProcessor source;
    source.loadFactoryPreset (preset);
    for (auto [index, plain] : changes)
        source.setParameterPlain (index, plain);
    HostState state;
    for (int i = 0; i < numParams; ++i)
        state.values[(size_t) i] = testsupport::plainOf (*source.params[(size_t) i]);
    state.block = testsupport::saveState (source);
    return state;
}

bool near (float a, float b)
{
    return std::abs (a - b) <= 1.0e-4f * std::max (1.0f, std::abs (b));
}
} // namespace

TEST_F (ClicksAfterHostCalls, AClickOrAPickAfterAHostsRestoreStaysAndTheRestoreHoldsForEverythingElse)
{
    testsupport::NoMapFile noMap;
    auto* rim = controlOf (probe.switches(), pid::saltRim);
    auto* material = controlOf (probe.choices(), pid::plateMaterial);
    ASSERT_NE (rim, nullptr);
    ASSERT_NE (material, nullptr);

    enum class When
    {
        beforeThePress,          // the restore returns, then the whole click
        whileHeld,               // the press, the restore returns, the release
        asTheKeysClickWaits,     // return on the focused switch queues its click, the restore returns, the loop turns
        whileTheListIsOpen,      // the press that opens the box's list, the restore returns, the pick
        asThePickWaitsForItsTurn // the pick from the list is queued, the restore returns, the loop turns
    };
    struct Case
    {
        const char* what;
        int param;
        When when;
    };
    const Case cases[] = {
        { "a switch clicked after the restore", pid::saltRim, When::beforeThePress },
        { "a switch released after a restore while it was held", pid::saltRim, When::whileHeld },
        { "a switch's click from the keyboard queued as the restore returns", pid::saltRim, When::asTheKeysClickWaits },
        { "a box's pick after a restore while its list was open", pid::plateMaterial, When::whileTheListIsOpen },
        { "a box's pick queued as the restore returns", pid::plateMaterial, When::asThePickWaitsForItsTurn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.loadFactoryPreset (5);
        testsupport::turnTheMessageLoop (20);
        auto& param = *processor.params[(size_t) c.param];

        // The restore keeps the switch as it is (so that its click differs from both) and gives
        // the box a third material; the plate's size shows that everything else came back.
        const float rimNow = value (pid::saltRim);
        const int materialNow = (int) value (pid::plateMaterial);
        const int materialRestored = (materialNow + 1) % 5, materialPicked = (materialNow + 2) % 5;
        const auto state = hostStateOf (40, { { pid::plateSize, 333.0f },
                                              { pid::saltRim, rimNow },
                                              { pid::plateMaterial, (float) materialRestored } });
        ASSERT_NE (value (pid::plateSize), 333.0f);

        float clicked = 0.0f;
        if (c.param == pid::saltRim)
        {
            clicked = 1.0f - rimNow;
            if (c.when == When::asTheKeysClickWaits)
            {
                runWhatWaits();
                // Return on the focused switch: the click comes at the next turn.
                EXPECT_TRUE (static_cast<juce::Component&> (*rim).keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
                hostRestores (state.block);
            }
            else
            {
                if (c.when == When::beforeThePress)
                    hostRestores (state.block);
                press (*rim);
                if (c.when == When::whileHeld)
                    hostRestores (state.block);
                release (*rim);
            }
        }
        else
        {
            clicked = (float) materialPicked;
            // The press that opens the list, as the editor hears it (the list's window itself is
            // left shut: the pick comes as the list hands it over).
            editor->mouseDown (leftButtonOn (*material));
            editor->mouseUp (leftButtonOn (*material));
            if (c.when == When::whileTheListIsOpen)
            {
                hostRestores (state.block);
                material->setSelectedItemIndex (materialPicked, juce::sendNotificationSync);
            }
            else
            {
                runWhatWaits();
                material->setSelectedItemIndex (materialPicked); // delivered at the next turn, as the list's pick is
                hostRestores (state.block);
            }
        }

        testsupport::turnTheMessageLoop (50);
        processor.apvts.flush();

        EXPECT_NEAR (testsupport::plainOf (param), clicked, 1.0e-6f);
        EXPECT_EQ (value (c.param), clicked) << "what plays";
        if (c.param == pid::saltRim)
            EXPECT_EQ (rim->getToggleState(), clicked >= 0.5f);
        else
            EXPECT_EQ (material->getSelectedItemIndex(), materialPicked);

        const auto saved = testsupport::stateXml (testsupport::saveState (processor));
        ASSERT_NE (saved, nullptr);
        juce::StringArray notRestored, savedOtherwise;
        for (int i = 0; i < numParams; ++i)
        {
            const auto& id = getParamSpec (i).id;
            const auto* child = saved->getChildByAttribute ("id", id);
            const float savedValue = child == nullptr ? NAN : (float) child->getDoubleAttribute ("value");
            const float expected = i == c.param ? clicked : state.values[(size_t) i];
            if (i != c.param && (! near (testsupport::plainOf (*processor.params[(size_t) i]), expected) || ! near (value (i), expected)))
                notRestored.add (id + " " + juce::String (value (i)) + " (restored " + juce::String (expected) + ")");
            if (! near (savedValue, expected))
                savedOtherwise.add (id + " " + juce::String (savedValue) + " (expected " + juce::String (expected) + ")");
        }
        EXPECT_TRUE (notRestored.isEmpty()) << notRestored.joinIntoString (", ");
        EXPECT_TRUE (savedOtherwise.isEmpty()) << "the next save: " << savedOtherwise.joinIntoString (", ");
    }
}
