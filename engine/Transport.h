#pragma once

namespace vorn::tarnelo
{
/** What the engine knows of the song for one block; the processor fills it from the play head. */
struct Transport
{
    bool hosted = false;        ///< a plug-in host drives the song (false in the standalone)
    bool playing = false;       ///< the host's transport runs
    double bpm = 120.0;         ///< the host's tempo
    double ppqPosition = 0.0;   ///< the host's position in quarter notes
    int beatsPerBar = 4;        ///< time signature numerator; below 1 counts as 1
};
} // namespace vorn::tarnelo
