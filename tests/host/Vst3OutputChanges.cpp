/*
 * Plays silent blocks straight through a VST3 instance's own audio processor and collects the
 * parameter values the plug-in reports back. The processor is reached by querying the component
 * that JUCE exposes for the instance. Each block gets a fresh set of change queues, which the
 * plug-in fills during the process call and the loop reads straight after it. The ids in those
 * queues are then translated to the host's parameter indexes, and later blocks overwrite earlier
 * values in the caller's map.
 */
#include "Vst3OutputChanges.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <vector>

namespace hostview
{
namespace
{
using namespace Steinberg;

/** Reference counting is left to the stack: these live for one block. */
#define HOSTVIEW_PLAIN_FUNKNOWN(Interface)                                                          \
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override                        \
    {                                                                                               \
        if (FUnknownPrivate::iidEqual (iid, Interface::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid)) \
        {                                                                                           \
            *obj = this;                                                                            \
            return kResultOk;                                                                       \
        }                                                                                           \
        *obj = nullptr;                                                                             \
        return kNoInterface;                                                                        \
    }                                                                                               \
    uint32 PLUGIN_API addRef() override { return 1; }                                              \
    uint32 PLUGIN_API release() override { return 1; }

/** One parameter's points in a block. */
struct Queue : Vst::IParamValueQueue
{
    explicit Queue (Vst::ParamID i) : id (i) {}

    HOSTVIEW_PLAIN_FUNKNOWN (Vst::IParamValueQueue)

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }

    tresult PLUGIN_API getPoint (int32 index, int32& offset, Vst::ParamValue& value) override
    {
        // A refused index leaves `offset` and `value` untouched. With two points, 0 and 1 pass
        // while -1 and 2 are refused.
        if (index < 0 || index >= (int32) points.size())
            return kInvalidArgument;
        offset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultOk;
    }

    tresult PLUGIN_API addPoint (int32 offset, Vst::ParamValue value, int32& index) override
    {
        // Taken before the append, so the size is the new point's own index: 0 for the first, 1
        // for the second. Points stay in the order they were added and are not sorted by offset.
        index = (int32) points.size();
        points.emplace_back (offset, value);
        return kResultOk;
    }

    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

/** A block's parameter changes. */
struct Changes : Vst::IParameterChanges
{
    HOSTVIEW_PLAIN_FUNKNOWN (Vst::IParameterChanges)

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }

    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
    }

    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // An id that already has a queue gets that one back, so a block holds one queue per
        // parameter. Ids 7, 9, 7 give indexes 0, 1, 0.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i].id == id)
            {
                index = (int32) i;
                return &queues[i];
            }
        index = (int32) queues.size();
        return &queues.emplace_back (id);
    }

    std::vector<Queue> queues;
};

#undef HOSTVIEW_PLAIN_FUNKNOWN

Vst::IComponent* componentOf (juce::AudioPluginInstance& instance)
{
    // JUCE calls the visit method that fits the instance's format, so `component` stays null for
    // anything but VST3.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}
} // namespace

bool playTakingOutputChanges (juce::AudioPluginInstance& instance, int blocks, HeardValues& heard)
{
    auto* component = componentOf (instance);
    Vst::IAudioProcessor* processor = nullptr;
    // The null test must come first, as the query goes through the pointer. A successful query
    // hands over a reference, which the release after the loop gives back.
    if (component == nullptr || component->queryInterface (Vst::IAudioProcessor::iid, (void**) &processor) != kResultOk)
        return false;

    // The host's parameters by the plug-in's ids (JUCE's hosting names a VST3 parameter by its id).
    std::map<Vst::ParamID, int> indexOfId;
    // The id arrives as decimal text and is read as 64 bits before narrowing, because a ParamID is
    // unsigned 32-bit: 3000000000 would not fit a signed int.
    for (auto* param : instance.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            indexOfId[(Vst::ParamID) hosted->getParameterID().getLargeIntValue()] = param->getParameterIndex();

    constexpr int samples = 512;
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance.getTotalNumOutputChannels()), samples);
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        Vst::AudioBusBuffers output;
        output.numChannels = buffer.getNumChannels();
        // JUCE returns a pointer to const channel pointers, while the VST3 struct wants them
        // non-const; the samples are writable either way.
        output.channelBuffers32 = const_cast<Vst::Sample32**> (buffer.getArrayOfWritePointers());
        // Made anew for each block, so points from one block can't be read again as the next
        // one's.
        Changes outputChanges;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = samples;
        data.numOutputs = 1;
        data.outputs = &output;
        data.outputParameterChanges = &outputChanges;
        processor->process (data);

        // Ids the host doesn't list and queues without points are passed over. Of several points
        // the last added wins: 0.2 and then 0.8 leaves 0.8 in `heard`.
        for (auto& queue : outputChanges.queues)
            if (const auto found = indexOfId.find (queue.id); found != indexOfId.end() && ! queue.points.empty())
                heard[found->second] = (float) queue.points.back().second;
    }
    processor->release();
    return true;
}
} // namespace hostview
