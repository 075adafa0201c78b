#pragma once

#include "engine/fx/InsertFx.h"
#include "engine/fx/SpaceReverb.h"
#include "engine/fx/TapeEcho.h"
#include "sound/ParamSpec.h"

namespace vorn::tarnelo
{
/** The effects after the mix: CAMBIO on the dry signal (resting after two seconds of silence),
    then ECO and ESPACIO, whose wet outputs go to the effects buffers. */
class Effects
{
public:
    /** Prepares the three for the rate; a sub-block never exceeds `maxBlock` samples. */
    void prepare (double sampleRate, int maxBlock);

    /** The paths without eight-lane registers (false) or with them. */
    void setWide (bool wide) noexcept;

    /** The block's settings; an effect switched on after a block off starts from silence. */
    void settings (const Values& values, double tempo, double sampleRate);

    /** CAMBIO on the dry buffers, in place. */
    void insertOn (float* dryL, float* dryR, int length);

    /** ECO and ESPACIO on the dry signal: their wet outputs (times their mixes) into fxL and fxR;
        the reverb hears the dry signal and the echo (reverbInL and reverbInR hold its input). */
    void returns (const float* dryL, const float* dryR, float* fxL, float* fxR, float* reverbInL, float* reverbInR,
                  int length);

    vorn::InsertFx insert;
    vorn::TapeEcho echo;
    vorn::SpaceReverb reverb;
    bool echoWasOn = true, spaceWasOn = true; ///< ECO / ESPACIO were on in the last block
    int silentSamples = 0;       ///< consecutive samples whose mix stayed under 1e-6

private:
    // The block's settings
    bool fxOn = false, ecoOn = false, spaceOn = false;
    float fxMixRaw = 0.0f;
    int fxCode = 0;
    float fxA = 0.0f, fxB = 0.0f, fxMix = 0.0f;
    double samplesPerBeat = 1.0;
    int silenceLimit = 0;
    vorn::TapeEcho::Params echoParams;
    vorn::SpaceReverb::Params spaceParams;
};
} // namespace vorn::tarnelo
