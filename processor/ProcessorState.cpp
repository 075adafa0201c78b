// The plug-in state that a host keeps with its project, and the tree of the sound that user
// presets are made of.

#include "processor/VornTarneloProcessor.h"
#include "processor/NormalisedFor.h"
#include "processor/ParamNodeKeys.h"
#include "files/UserFiles.h"
#include "files/XmlGate.h"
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

/** A stored number; nothing when it is missing or not finite (those count as missing). */
std::optional<double> readNumber (const juce::ValueTree& tree, const juce::Identifier& key)
{
    const auto* v = tree.getPropertyPointer (key);
    if (v == nullptr)
        return {};
    const auto d = (double) *v;
    if (! std::isfinite (d))
        return {};
    return d;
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
    return { text, ::strnlen (text, size) }; // the text ends at its first zero byte
}
} // namespace

juce::ValueTree VornTarneloProcessor::makeStateTree()
{
    // A host may save on its own thread while the pad's tick writes its settings.
    auto tree = [this]
    {
        const juce::ScopedLock padLock (padEngine->getTreeLock());
        return apvts.copyState();
    }();
    const auto identity = getHeld();
    tree.setProperty (presetNameKey, identity.name, nullptr);
    tree.setProperty (factoryKey, identity.program, nullptr);
    tree.setProperty (heldKey, identity.held, nullptr);
    tree.setProperty (versionKey, stateVersion, nullptr);
    return tree;
}

void VornTarneloProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto tree = makeStateTree();
    tree.appendChild (midiMap->toTree(), nullptr);

    juce::ValueTree settings (midiSettingsType);
    settings.setProperty (channelKey, midiSettings.channel.load(), nullptr);
    settings.setProperty (programChangeKey, midiSettings.programChange.load(), nullptr);
    settings.setProperty (thruKey, midiSettings.thru.load(), nullptr);
    settings.setProperty (outChannelKey, midiSettings.outChannel.load(), nullptr);
    tree.appendChild (settings, nullptr);

    if (auto xml = tree.createXml())
        copyXmlToBinary (*xml, destData);
}

void VornTarneloProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Anything that is not our own state changes nothing at all, not even the MIDI settings.
    if (data == nullptr || sizeInBytes <= 0)
        return;
    // The text that getXmlFromBinary would parse, read through the XML gate instead.
    const auto [text, textSize] = wrappedText (data, sizeInBytes);
    if (text == nullptr)
        return;
    auto xml = vorn::files::parseCheckedXml (text, textSize);
    if (xml == nullptr || xml->getTagName() != rootType.toString()) // case matters
        return;

    restoreState (juce::ValueTree::fromXml (*xml));
}

void VornTarneloProcessor::restoreState (juce::ValueTree tree)
{
    if (! tree.hasType (rootType))
        return;

    // Take the children apart: the first "MIDI_MAP" and "MIDI_SETTINGS" are the MIDI side's (every
    // further copy is dropped, or a stale one would win at the next save and restore), the
    // first child that names a parameter counts for it (the parameter tree would otherwise follow
    // the last one), and everything else passes through untouched.
    std::unordered_map<juce::String, int> indexOfId;
    for (int i = 0; i < numParams; ++i)
        indexOfId.emplace (getParamSpec (i).id, i);
    for (int a = 0; a < 4; ++a)
        if (auto* axis = padEngine->axisParams[(size_t) a])
            indexOfId.emplace (axis->getParameterID(), numParams + a);

    juce::ValueTree mapTree, settingsTree;
    std::array<juce::ValueTree, numParams + 4> childOf;
    std::vector<juce::ValueTree> kept;
    kept.reserve ((size_t) tree.getNumChildren());

    for (auto child : tree)
    {
        if (child.hasType (midiMapType) || child.hasType (midiSettingsType))
        {
            auto& first = child.hasType (midiMapType) ? mapTree : settingsTree;
            if (! first.isValid())
                first = child;
            continue;
        }

        const auto* id = child.getPropertyPointer (idKey);
        const auto found = id == nullptr ? indexOfId.end() : indexOfId.find (id->toString());
        if (found != indexOfId.end())
        {
            auto& slot = childOf[(size_t) found->second];
            if (slot.isValid())
                continue;
            if (! child.hasType (paramType))
            {
                // The parameter tree follows later edits (undo) only on children of its own type.
                juce::ValueTree param (paramType);
                param.copyPropertiesFrom (child, nullptr);
                child = param;
            }
            slot = child;
        }
        kept.push_back (child);
    }

    tree.removeAllChildren (nullptr);
    for (auto& child : kept)
        tree.appendChild (child, nullptr);
    kept.clear();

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

    // The shown identity.
    Held identity;
    identity.name = tree.hasProperty (presetNameKey) ? tree.getProperty (presetNameKey).toString() : juce::String ("INIT");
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
        if (! childOf[(size_t) i].isValid())
            continue;
        if (auto number = readNumber (childOf[(size_t) i], valueKey))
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
            tree.appendChild (child, nullptr);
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
            tree.appendChild (child, nullptr);
        }
        const auto number = readNumber (child, valueKey);
        const auto value = number ? toFiniteFloat (*number) : axis->convertFrom0to1 (axis->getDefaultValue());
        child.setProperty (valueKey, (double) value, nullptr);
    }

    // The identity is the processor's own; makeStateTree writes it afresh.
    tree.removeAllProperties (nullptr);

    {
        // The pad's tick works on the tree and the targets on the message thread: it waits while
        // the restored values and tree go in, and then takes them as a whole.
        const juce::ScopedLock padLock (padEngine->getTreeLock());

        // Set the parameters first, each so that it holds exactly the stored value: the tree then
        // finds nothing to change and the next save writes the same bytes.
        for (int i = 0; i < numParams + 4; ++i)
        {
            auto* param = i < numParams ? params[(size_t) i] : padEngine->axisParams[(size_t) (i - numParams)];
            const auto& child = childOf[(size_t) i];
            if (param != nullptr && child.isValid())
                param->setValueNotifyingHost (vorn::tarnelo::normalisedFor (*param, (float) child.getProperty (valueKey)));
        }

        apvts.replaceState (tree); // also clears the undo history
    }
    setHeld (identity);

    letRandomOriginalGo();
    engine.spillCount.fetch_add (1);

    if (mapTree.isValid())
        midiMap->fromTree (mapTree, true);
}
