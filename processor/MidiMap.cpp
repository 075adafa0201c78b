/*
 * Keeps a table with one atomic slot for each channel and controller, where 0 means no link and
 * any other value is the target plus one. A controller message looks up its slot and moves a
 * parameter or leaves an action for the message thread; while a learn is armed, it rewrites the
 * table instead. The table is saved and restored as a ValueTree, written as XML. The reason
 * loadDefault keeps for an unreadable file makes saveDefault refuse to write over it.
 */
#include "processor/MidiMap.h"
#include "files/UserFiles.h"

#include <sys/stat.h>

namespace vorn
{
namespace
{
    // These names are the stored format: with one renamed, maps already saved would no longer load
    // in full.
    const juce::Identifier midiMapType ("MIDI_MAP");
    const juce::Identifier linkType ("LINK");
    const juce::Identifier channelId ("channel");
    const juce::Identifier ccId ("cc");
    const juce::Identifier paramId ("param");
    const juce::Identifier actionId ("action");

    bool isEmptyRegularFile (const juce::File& file)
    {
        // stat follows links, so a link to an empty file counts too. S_ISREG leaves out folders
        // and devices, which may also report a size of 0.
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && info.st_size == 0;
    }

    /** The map file's root element. nullptr when there is none, with why in `reason`, which stays
        empty when there is nothing there to lose (no file, or an empty one). */
    std::unique_ptr<juce::XmlElement> readMapFile (const juce::File& file, juce::String& reason)
    {
        reason = {};
        // exists() follows the link, so a dangling one would otherwise pass for no file at all and
        // give no reason.
        if (file.isSymbolicLink() && ! file.exists())
        {
            reason = "A LINK THAT LEADS NOWHERE";
            return {};
        }
        if (! file.exists() || isEmptyRegularFile (file))
            return {};

        auto xml = files::readXml (file, &reason);
        if (xml == nullptr)
        {
            // An empty reason means there is nothing to lose, so a failed read must carry some
            // text or saveDefault would go ahead and replace the file.
            if (reason.isEmpty())
                reason = "CANNOT READ FILE";
            return {};
        }
        if (! xml->hasTagName (midiMapType.toString()))
        {
            reason = "NOT A MIDI MAP";
            return {};
        }
        return xml;
    }
} // namespace

MidiMap::MidiMap (std::vector<juce::RangedAudioParameter*> targets, juce::String productName, int numActions)
    : params (std::move (targets)), name (std::move (productName)), actionCount (juce::jmax (0, numActions))
{
    for (auto& slot : map)
        slot.store (0, std::memory_order_relaxed);
}

std::vector<MidiMap::Link> MidiMap::getLinks() const
{
    std::vector<Link> links;
    for (int slot = 0; slot < numSlots; ++slot)
    {
        // Slot 135 is channel 2, controller 7: 135 / 128 + 1 = 2 and 135 % 128 = 7.
        auto value = map[(size_t) slot].load (std::memory_order_relaxed);
        if (value != 0)
            links.push_back ({ slot / 128 + 1, slot % 128, value - 1 });
    }
    return links;
}

juce::ValueTree MidiMap::toTree() const
{
    juce::ValueTree tree (midiMapType);
    for (auto& link : getLinks())
    {
        juce::ValueTree child (linkType);
        child.setProperty (channelId, link.channel, nullptr);
        child.setProperty (ccId, link.cc, nullptr);
        // A parameter is stored by its ID, so its link survives a change in the order of params;
        // an action is stored by its number.
        if (link.target >= actionBase)
            child.setProperty (actionId, link.target - actionBase, nullptr);
        else if (link.target >= 0 && link.target < (int) params.size() && params[(size_t) link.target] != nullptr)
            child.setProperty (paramId, params[(size_t) link.target]->getParameterID(), nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

int MidiMap::targetOfLink (const juce::ValueTree& link) const
{
    if (link.hasProperty (actionId))
    {
        // Only the actions that exist; anything else would wrap into parameter numbers.
        auto n = files::toIntSaturated (link.getProperty (actionId), -1);
        return (n >= 0 && n < actionCount) ? actionBase + n : -1;
    }

    auto id = link.getProperty (paramId).toString();
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] != nullptr && params[i]->getParameterID() == id)
            return (int) i;
    return -1;
}

void MidiMap::fromTree (const juce::ValueTree& tree, bool save)
{
    if (! tree.isValid() || ! tree.hasType (midiMapType))
        return;

    for (auto& slot : map)
        slot.store (0, std::memory_order_relaxed);

    for (const auto& child : tree)
    {
        // Numbers out of range are clamped, not dropped: channel 20 becomes 16. Of several links
        // that land on one slot, the last with a known target wins.
        auto channel = juce::jlimit (1, 16, files::toIntSaturated (child.getProperty (channelId, 1), 1));
        auto cc = juce::jlimit (0, 127, files::toIntSaturated (child.getProperty (ccId, 0), 0));
        auto target = targetOfLink (child);
        if (target >= 0)
            map[(size_t) ((channel - 1) * 128 + cc)].store (target + 1, std::memory_order_relaxed);
    }

    if (save)
        saveDefault();
}

juce::File MidiMap::defaultFile() const
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Kelmwright")
        .getChildFile (name)
        .getChildFile ("MIDI Map.xml");
}

bool MidiMap::saveDefault (juce::String* whyNot) const
{
    auto refuse = [whyNot] (const juce::String& text)
    {
        if (whyNot != nullptr)
            *whyNot = text;
        return false;
    };

    // Links in a file that could not be read would be lost by writing ours over them: at start
    // (this map never read them) or now (something else put it there since).
    juce::String reason = unreadable;
    // Read only for the reason: an absent or empty file gives none, so a first save goes through.
    if (reason.isEmpty())
        readMapFile (defaultFile(), reason);
    if (reason.isNotEmpty())
        return refuse ("MIDI MAP NOT SAVED  |  " + reason + "  |  THE FILE IS LEFT AS IT IS");

    const auto xml = toTree().createXml();
    if (xml == nullptr || ! files::writeTextAtomically (defaultFile(), xml->toString()))
        return refuse ("MIDI MAP NOT SAVED  |  CANNOT WRITE FILE");
    return true;
}

bool MidiMap::loadDefault()
{
    const auto xml = readMapFile (defaultFile(), unreadable);
    problemTold = unreadable.isEmpty();
    if (xml == nullptr)
        return false;
    fromTree (files::valueTreeOf (*xml), false);
    return true;
}

juce::String MidiMap::takeUntoldProblem()
{
    // The exchange hands the text out once, even if two callers ask together.
    if (problemTold.exchange (true))
        return {};
    return "MIDI MAP  |  " + unreadable + "  |  NOT LOADED, AND LEFT AS IT IS";
}

void MidiMap::handleMessage (const std::uint8_t* data, int size) noexcept
{
    if (data == nullptr || size < 2)
        return;
    auto status = data[0];
    if (status >= 0xB0 && status <= 0xBF)
    {
        if (size >= 3)
            handleController ((status & 0x0F) + 1, data[1] & 0x7F, data[2] & 0x7F);
    }
    else if (status >= 0xC0 && status <= 0xCF)
    {
        // The size check at the top already covers a program change's two bytes; only a controller
        // change needs a third.
        handleProgram (data[1] & 0x7F);
    }
}

void MidiMap::handleController (int channel, int cc, int value) noexcept
{
    if (channel < 1 || channel > 16)
        return;
    cc &= 0x7F;
    value &= 0x7F;
    auto slot = (channel - 1) * 128 + cc;
    // Kept for unlinked and learning messages too, so a button learned while held at 127 must drop
    // below 64 before it can trigger.
    auto old = last[(size_t) slot];
    last[(size_t) slot] = (std::uint8_t) value;

    auto t = learnTarget.load();
    if (t >= 0)
    {
        // The target keeps only this controller; the learning message itself moves nothing.
        for (auto& s : map)
            if (s.load (std::memory_order_relaxed) == t + 1)
                s.store (0, std::memory_order_relaxed);
        // The link is stored before learnedSlot announces it, so whoever sees the new number finds
        // the link in place. The number is the slot plus one, because slot 0 is a real slot.
        map[(size_t) slot].store (t + 1);
        learnedSlot.store (slot + 1);
        learnTarget.store (-1);
        return;
    }

    auto m = map[(size_t) slot].load (std::memory_order_relaxed);
    if (m <= 0)
        return;
    // Only crossing 64 upwards counts as a press: 40 then 90 triggers, 90 then 100 does not.
    bool rising = value >= 64 && old < 64;

    // Action 0 is target 100000 and is stored as 100001, hence the strict comparison and the extra
    // 1 taken off below.
    if (m > actionBase)
    {
        auto action = m - actionBase - 1;
        if (rising && action < actionCount)
            pendingAction.store (action);
        return;
    }

    auto index = m - 1;
    if (index >= (int) params.size())
        return;
    auto* param = params[(size_t) index];
    if (param == nullptr)
        return;

    // A two-state parameter flips on each press and ignores the release, so a momentary button
    // works as a switch.
    if (param->isBoolean() || param->getNumSteps() == 2)
    {
        if (rising)
            param->setValueNotifyingHost (param->getValue() >= 0.5f ? 0.0f : 1.0f);
        return;
    }
    // Dividing by 127 reaches both ends: 0 gives 0.0, 127 gives 1.0, and 64 gives about 0.504.
    param->setValueNotifyingHost ((float) value / 127.0f);
}

void MidiMap::handleProgram (int program) noexcept
{
    pendingProgram.store (program & 0x7F);
}
} // namespace vorn
