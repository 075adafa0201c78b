// The plug-in state that a host keeps with its project, and the tree of the sound that user
// presets are made of.

#include "processor/VornTarneloProcessor.h"
#include "processor/NormalisedFor.h"
#include "processor/ParamNodeKeys.h"
#include "files/Names.h"
#include "files/Numbers.h"
#include "files/UserFiles.h"
#include "files/XmlGate.h"
#include "pad/PadSettingKeys.h"
#include "sound/FactoryPresets.h"
#include "sound/LegacyFill.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

using vorn::tarnelo::getParamSpec;
using vorn::tarnelo::numParams;
using vorn::tarnelo::idKey;
using vorn::tarnelo::paramType;
using vorn::tarnelo::valueKey;
using vorn::pad::settingkeys::padType;

namespace
{
const juce::Identifier rootType ("VORN_TARNELO");
const juce::Identifier midiMapType ("MIDI_MAP");
const juce::Identifier midiSettingsType ("MIDI_SETTINGS");

const juce::Identifier presetNameKey ("presetName");
const juce::Identifier factoryKey ("factory");
const juce::Identifier heldKey ("held");
const juce::Identifier versionKey ("version");

const juce::Identifier channelKey ("channel");
const juce::Identifier programChangeKey ("programChange");
const juce::Identifier thruKey ("thru");
const juce::Identifier outChannelKey ("outChannel");

/** A stored number, read as every file's numbers are; nothing when it is missing, no number or
    not finite (those count as missing). */
std::optional<double> finiteProperty (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto* v = tree.getPropertyPointer (key);
    return v == nullptr ? std::nullopt : vorn::files::finiteNumber (*v);
}

/** Narrowed to float without overflowing into infinity; the parameter clamps it into its range. */
float toFiniteFloat (double d)
{
    return (float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX, d);
}

bool readBool (const juce::ValueTree& tree, const juce::Identifier& key, bool fallback)
{
    const auto* v = tree.getPropertyPointer (key);
    if (v == nullptr)
        return fallback;
    if (v->isString())
    {
        const auto text = v->toString().trim();
        return vorn::files::toIntSaturated (*v, 0) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
    }
    return (bool) *v;
}

int readInt (const juce::ValueTree& tree, const juce::Identifier& key, int fallback)
{
    const auto* v = tree.getPropertyPointer (key);
    return v == nullptr ? fallback : vorn::files::toIntSaturated (*v, fallback);
}

/** The text that juce::AudioProcessor::getXmlFromBinary would parse, as a byte range (JUCE 7 wraps
    only XML text). */
std::pair<const char*, size_t> wrappedText (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // JUCE's XML state wrapper
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return { nullptr, 0 };
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return { nullptr, 0 };
    const auto* text = static_cast<const char*> (data) + 8;
    const auto size = (size_t) juce::jmin (sizeInBytes - 8, length);
    // The text ends at its first zero byte; one longer than a file may be is refused unread.
    return { text, ::strnlen (text, juce::jmin (size, (size_t) vorn::files::maxReadBytes + 1)) };
}
} // namespace

juce::ValueTree VornTarneloProcessor::makeStateTree()
{
    // The values and the identity of one moment: no whole change is halfway while they are read.
    const vorn::tarnelo::ParameterTree::Moment moment (apvts);
    auto tree = apvts.copyOfTheMoment();
    const auto identity = getHeld();
    tree.setProperty (presetNameKey, identity.name, nullptr);
    tree.setProperty (factoryKey, identity.program, nullptr);
    tree.setProperty (heldKey, identity.held, nullptr);
    tree.setProperty (versionKey, stateVersion, nullptr);
    return tree;
}

void VornTarneloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree tree;
    {
        // The sound, the MIDI map and the settings of one moment.
        const vorn::tarnelo::ParameterTree::Moment moment (apvts);
        tree = makeStateTree();
        tree.appendChild (midiMap->toTree(), nullptr);

        juce::ValueTree settings (midiSettingsType);
        settings.setProperty (channelKey, midiSettings.channel.load(), nullptr);
        settings.setProperty (programChangeKey, midiSettings.programChange.load(), nullptr);
        settings.setProperty (thruKey, midiSettings.thru.load(), nullptr);
        settings.setProperty (outChannelKey, midiSettings.outChannel.load(), nullptr);
        tree.appendChild (settings, nullptr);
    }

    // Numbers as text of our own: JUCE would format them through the process's locale, which a
    // host may have set to one with a decimal comma.
    if (auto xml = vorn::files::withNumbersAsText (tree).createXml())
        copyXmlToBinary (*xml, destData);
}

void VornTarneloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not our own state changes nothing at all, not even the MIDI settings.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // The text that getXmlFromBinary would parse, read by the XML gate instead, which builds the
    // tree (a host state is bounded as a file is).
    const auto [text, textSize] = wrappedText (data, sizeInBytes);
    if (text == nullptr)
        return;
    auto xml = vorn::files::parseCheckedXml (text, textSize);
    if (xml == nullptr || xml->getTagName() != rootType.toString()) // case matters
        return;

    restoreState (vorn::files::valueTreeOf (*xml));
}

void VornTarneloProcessor::restoreState (const juce::ValueTree& tree)
{
    if (! tree.hasType (rootType))
        return;

    // Keep only what the state format defines: the first child that names each parameter (as a
    // "PARAM" child with its id and value) and the first "PAD" child with the pad's settings; the
    // first "MIDI_MAP" and "MIDI_SETTINGS" are the MIDI side's. Anything else would be saved again
    // with every later save, and cost every one of them its time.
    std::unordered_map<juce::String, int> indexOfId;
    for (int i = 0; i < numParams; ++i)
        indexOfId.emplace (getParamSpec (i).id, i);
    for (int a = 0; a < 4; ++a)
        if (auto* axis = padEngine->axisParams[(size_t) a])
            indexOfId.emplace (axis->getParameterID(), numParams + a);

    juce::ValueTree mapTree, settingsTree, padTree;
    std::array<juce::ValueTree, numParams + 4> given, childOf;
    std::vector<juce::ValueTree> kept;

    for (const auto& child : tree)
    {
        if (child.hasType (midiMapType) || child.hasType (midiSettingsType))
        {
            auto& first = child.hasType (midiMapType) ? mapTree : settingsTree;
            if (! first.isValid())
                first = child;
            continue;
        }

        if (child.hasType (padType))
        {
            if (padTree.isValid())
                continue;
            padTree = juce::ValueTree (padType);
            for (int k = 0; k < child.getNumProperties(); ++k)
                if (const auto key = child.getPropertyName (k); vorn::pad::settingkeys::isSettingKey (key))
                    padTree.setProperty (key, vorn::pad::settingkeys::keptSetting (key, child.getProperty (key)), nullptr);
            kept.push_back (padTree);
            continue;
        }

        // The first child that names a parameter counts for it, whatever its type (the parameter
        // tree would otherwise follow the last one).
        const auto* id = child.getPropertyPointer (idKey);
        const auto found = id == nullptr ? indexOfId.end() : indexOfId.find (id->toString());
        if (found == indexOfId.end() || given[(size_t) found->second].isValid())
            continue;
        given[(size_t) found->second] = child;
        auto& param = childOf[(size_t) found->second];
        param = juce::ValueTree (paramType);
        param.setProperty (idKey, found->first, nullptr);
        kept.push_back (param);
    }

    juce::ValueTree restored (rootType);
    for (auto& child : kept)
        restored.appendChild (child, nullptr);
    kept.clear();

    // The shown identity (the processor's own: makeStateTree writes it afresh).
    Held identity;
    identity.name = tree.hasProperty (presetNameKey) ? vorn::files::keptName (tree.getProperty (presetNameKey).toString())
                                                     : juce::String ("INIT");
    identity.program = juce::jlimit (0, juce::jmax (0, getNumPrograms() - 1), readInt (tree, factoryKey, 0));
    if (tree.hasProperty (heldKey))
        identity.held = readInt (tree, heldKey, -1);
    else
        identity.held = identity.name == getProgramName (identity.program) ? identity.program : -1;

    // The parameters: a value that is missing or not finite counts as missing.
    vorn::tarnelo::Values stored {};
    vorn::tarnelo::ValueMask present {};
    for (int i = 0; i < numParams; ++i)
    {
        if (! given[(size_t) i].isValid())
            continue;
        if (auto number = finiteProperty (given[(size_t) i], valueKey))
        {
            stored[(size_t) i] = toFiniteFloat (*number);
            present[(size_t) i] = true;
        }
    }

    vorn::tarnelo::fillLegacy (stored, present);

    // Every table parameter gets a child with a usable value, so that the next save writes it.
    for (int i = 0; i < numParams; ++i)
    {
        auto& child = childOf[(size_t) i];
        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, getParamSpec (i).id, nullptr);
            restored.appendChild (child, nullptr);
        }
        child.setProperty (valueKey, (double) stored[(size_t) i], nullptr);
    }
    // A pad axis that the state does not give (or gives as no finite number) starts from its
    // default, as the parameter tree would set it, and the default is written into its child so
    // that the next save carries it.
    for (int a = 0; a < 4; ++a)
    {
        auto& child = childOf[(size_t) (numParams + a)];
        auto* axis = padEngine->axisParams[(size_t) a];
        if (axis == nullptr)
            continue;
        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, axis->getParameterID(), nullptr);
            restored.appendChild (child, nullptr);
        }
        const auto number = finiteProperty (given[(size_t) (numParams + a)], valueKey);
        const auto value = number ? toFiniteFloat (*number) : axis->convertFrom0to1 (axis->getDefaultValue());
        child.setProperty (valueKey, (double) value, nullptr);
    }

    // The parameters take the restored state now, on whatever thread this is, so that the host and
    // the audio thread have the restored sound at once, with the MIDI settings and map (a save is
    // of one moment). On the message thread the tree and the identity go in now too. From a host's
    // thread the identity is what everybody reads from now on, and the message thread takes the
    // tree and the identity in at its next turn, before anything there next works on the state
    // (the pad's tick included, which then takes the restored pad values as they are: no target
    // moves on their account, nor by the settings the restore replaces).
    int shownBefore = identity.program;
    bool onHostThread = false;
    {
        vorn::tarnelo::ParameterTree::HostCall call (apvts, vorn::tarnelo::ParameterTree::HostCall::Kind::restore);
        onHostThread = call.onHostThread();
        padEngine->resetPending.store (true);
        call.restore (restored);
        restoreMidiSettings (settingsTree);
        if (mapTree.isValid())
            midiMap->fromTree (mapTree, false);
        if (onHostThread)
        {
            // A restore ends the history: whatever waited before it goes with it.
            shownBefore = getHeld().program;
            const juce::ScopedLock lock (heldLock);
            hostChange = HostChange { identity, identity, std::nullopt, {}, {} };
        }
        else
        {
            setHeld (identity);
        }
    }
    if (onHostThread)
        tellHostOfProgram (shownBefore, identity.program);

    letRandomOriginalGo();
    engine.spillCount.fetch_add (1);

    // A restored state's map replaces the shared map file (a file is no whole change's business).
    if (mapTree.isValid())
        midiMap->saveDefault();
}

void VornTarneloProcessor::restoreMidiSettings (const juce::ValueTree& settingsTree)
{
    if (settingsTree.isValid())
    {
        midiSettings.channel.store (juce::jlimit (0, 16, readInt (settingsTree, channelKey, 0)));
        midiSettings.programChange.store (readBool (settingsTree, programChangeKey, true));
        midiSettings.thru.store (readBool (settingsTree, thruKey, false));
        midiSettings.outChannel.store (juce::jlimit (1, 16, readInt (settingsTree, outChannelKey, 1)));
    }
    else
    {
        midiSettings.channel.store (0);
        midiSettings.programChange.store (true);
        midiSettings.thru.store (false);
        midiSettings.outChannel.store (1);
    }
}
