#include "processor/VornTarneloProcessor.h"
#include "editor/DeviceSettings.h"

#if JucePlugin_Build_Standalone
 #include <juce_audio_devices/juce_audio_devices.h>
 #include <juce_audio_utils/juce_audio_utils.h>
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
   #if JucePlugin_Build_Standalone
    // The MIDI key's PORTS item opens the wrapper's device settings (there is a wrapper only
    // when the code runs as the standalone application).
    vorn::standalone::deviceSettings() = [] {
        if (auto* holder = juce::StandalonePluginHolder::getInstance())
            holder->showAudioSettingsDialog();
    };
   #endif
    return new VornTarneloProcessor();
}
