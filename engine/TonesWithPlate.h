#pragma once

namespace vorn::tarnelo
{
class PlateModes;
class ToneVoices;

/** The tone voices and the plate's modes through `count` samples in one pass, the voices side by
    side in eight lanes: the plate's step waits for the previous sample's GONG feedback, and the
    voices' work fills that wait. The same numbers as ToneVoices::run followed by PlateModes::run;
    only for waves that draw nothing (not NOISE) and where the processor has eight-lane registers. */
void runTonesWithPlate (ToneVoices& voices, PlateModes& plate, int count, float* heard, float* drive, float* plateL,
                        float* plateR) noexcept;
} // namespace vorn::tarnelo
