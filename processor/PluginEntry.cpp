#include "processor/VornTarneloProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VornTarneloProcessor();
}
