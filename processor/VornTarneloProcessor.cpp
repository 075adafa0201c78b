#include "processor/VornTarneloProcessor.h"
#include "editor/VornTarneloEditor.h"
#include "processor/MidiFilter.h"
#include "sound/FactoryPresets.h"
#include "pad/PadAxes.h"
#include "pad/PadTemplates.h"

#include <cmath>

using vorn::tarnelo::getParamSpec;
using vorn::tarnelo::numParams;

VornTarneloProcessor::VornTarneloProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, &undoManager.recorder(), "VORN_TARNELO", createLayout())
{
    for (int i = 0; i < numParams; ++i)
    {
        const auto& id = getParamSpec (i).id;
        params[(size_t) i] = apvts.getParameter (id);
        raw[(size_t) i] = apvts.getRawParameterValue (id);
        jassert (params[(size_t) i] != nullptr && raw[(size_t) i] != nullptr);
    }
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = getParamSpec (i).defaultValue;

    // Set before any timer of ours runs (the pad's starts with it), which may be at once on the
    // message thread while a host builds the instance on its own.
    undoManager.catchUpWithHost = [this] { return apvts.catchUp(); };
    undoManager.walkWhole = [this] (const std::function<bool()>& walk) { return walkHistory (walk); };
    apvts.takeInHostCalls = [this] { return takeInHostCalls(); };
    apvts.afterTheChange = [this]
    {
        if (programToTell.exchange (false))
            updateHostDisplay (ChangeDetails().withProgramChanged (true));
    };

    vorn::pad::Engine::Setup setup;
    for (auto row : padTargetRows())
        setup.params.push_back (params[(size_t) row]);
    setup.sectionOf = [targets = setup.params] (int i) -> juce::String
    {
        if (i < 0 || i >= (int) targets.size() || targets[(size_t) i] == nullptr)
            return {};
        return sectionOfId (targets[(size_t) i]->getParameterID());
    };
    setup.templates = vorn::pad::padTemplates();
    setup.templatesFile = getUserPresetFolder().getParentDirectory().getChildFile ("Pad Templates.xml");
    setup.allowRandom = true;
    setup.prefix = "pad";
    setup.catchUp = [this] { apvts.catchUp(); };
    padEngine = std::make_unique<vorn::pad::Engine> (apvts, std::move (setup));

    std::vector<juce::RangedAudioParameter*> targets (params.begin(), params.end());
    for (auto* axis : padEngine->axisParams)
        targets.push_back (axis);
    midiMap = std::make_unique<vorn::MidiMap> (std::move (targets), "VORN TARNELO", numMidiActions);
    midiMap->loadDefault();

    const auto& presets = vorn::tarnelo::getFactoryPresets();
    if (! presets.empty())
        for (int i = 0; i < numParams; ++i)
            params[(size_t) i]->setValueNotifyingHost (params[(size_t) i]->convertTo0to1 (presets.front().values[(size_t) i]));

    // Push the values into the tree now, so that no flush has anything of them left to write.
    apvts.flush();
    undoManager.clearUndoHistory();

    apvts.startFlushing();
    startTimer (100);
}

VornTarneloProcessor::~VornTarneloProcessor()
{
    // A host may destroy us on its own thread: nothing of ours may run on the message thread
    // while the parts go away.
    teardownHold.hold();
    stopTimer();
    // The history outlives the tree it catches up with.
    undoManager.catchUpWithHost = nullptr;
    undoManager.walkWhole = nullptr;
}

const juce::String VornTarneloProcessor::getName() const { return "VORN TARNELO"; }

void VornTarneloProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that is no finite positive number, or above the highest that audio hardware offers,
    // is odd host input: refused, nothing changes (the engine sizes its delay lines by the rate,
    // and would take an infinite or absurd one as it stands).
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || sampleRate > maxSampleRate)
        return;
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = raw[(size_t) i]->load (std::memory_order_relaxed);
    engine.prepare (sampleRate);
}

void VornTarneloProcessor::releaseResources() {}

void VornTarneloProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // A VST3 host hears a program change's values with this block's output changes, as they stand
    // now that its own changes for the block are in.
    apvts.tellFromTheAudioThread();

    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = raw[(size_t) i]->load (std::memory_order_relaxed);

    // Channel and program-change filter, in the host's buffer itself.
    const int listen = midiSettings.channel.load (std::memory_order_relaxed);
    const bool takePrograms = midiSettings.programChange.load (std::memory_order_relaxed);
    if (listen != 0 || ! takePrograms)
        vorn::tarnelo::filterMidi (midi, listen, takePrograms);

    for (const auto event : midi)
        midiMap->handleMessage (event.data, event.numBytes);

    vorn::tarnelo::Transport transport;
    transport.hosted = wrapperType != juce::AudioProcessor::wrapperType_Standalone;
    transport.playing = false;
    transport.bpm = 120.0;
    transport.ppqPosition = 0.0;
    transport.beatsPerBar = 4;
    if (auto* head = getPlayHead())
    {
        if (auto position = head->getPosition())
        {
            // A host value that is not a number counts as not given: a NaN tempo or position
            // would otherwise reach the engine's movement and sweep phases and its plate points.
            if (auto bpm = position->getBpm(); bpm && std::isfinite (*bpm))
                transport.bpm = *bpm;
            if (auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq))
                transport.ppqPosition = *ppq;
            if (auto signature = position->getTimeSignature())
                transport.beatsPerBar = juce::jmax (1, signature->numerator);
            transport.playing = position->getIsPlaying();
        }
    }

    const double chosen = transport.hosted ? transport.bpm : (double) values[vorn::tarnelo::pid::tempo];
    padEngine->bpm.store (chosen > 1.0 ? chosen : 120.0, std::memory_order_relaxed);
    padEngine->ppq.store (transport.ppqPosition, std::memory_order_relaxed);
    padEngine->playing.store (transport.hosted && transport.playing, std::memory_order_relaxed);

    engine.process (values, buffer, midi, transport);

    midi.clear();
}

double VornTarneloProcessor::getTailLengthSeconds() const { return 12.0; }
bool VornTarneloProcessor::acceptsMidi() const { return true; }
bool VornTarneloProcessor::producesMidi() const { return false; }
bool VornTarneloProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* VornTarneloProcessor::createEditor()
{
    return new VornTarneloEditor (*this);
}

bool VornTarneloProcessor::hasEditor() const { return true; }

bool VornTarneloProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.outputBuses.isEmpty())
        return false;
    const auto main = layouts.getMainOutputChannelSet();
    return main == juce::AudioChannelSet::stereo() || main == juce::AudioChannelSet::mono();
}

juce::String VornTarneloProcessor::describeMidiTarget (int target) const
{
    if (target >= 0 && target < numParams)
        return getParamSpec (target).name.toUpperCase();
    if (target >= numParams && target < numParams + 4)
        return juce::String ("PAD ") + vorn::pad::axisLetter (target - numParams);
    if (target >= vorn::MidiMap::actionBase && target < vorn::MidiMap::actionBase + numMidiActions)
        return getMidiActionName (target - vorn::MidiMap::actionBase);
    return {};
}

juce::String VornTarneloProcessor::getMidiActionName (int n)
{
    static const char* const names[numMidiActions] = { "RANDOM", "NEXT PRESET", "PREVIOUS PRESET", "SPILL SALT",
                                                       "TAP THE PLATE" };
    return (n >= 0 && n < numMidiActions) ? juce::String (names[n]) : juce::String();
}

juce::File VornTarneloProcessor::getUserPresetFolder()
{
    return juce::File::getSpecialLocation (juce::File::userMusicDirectory)
        .getChildFile ("Kelmwright")
        .getChildFile ("VORN TARNELO")
        .getChildFile ("Presets");
}
