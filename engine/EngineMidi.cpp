// What the engine does with the block's MIDI: notes start and strike, the pedal, the
// modulation wheel, pitch bend and the all-notes-off controllers.

#include "engine/Engine.h"

#include <algorithm>

#include "engine/ValueReading.h"
#include "sound/ChordTable.h"

namespace vorn::tarnelo
{
void Engine::handleMidi (const juce::uint8* data, int numBytes, const Values& values)
{
    if (data == nullptr || numBytes < 2)
        return;

    // The channel nibble is dropped, so all channels play alike. Masking d1 to 0..127 keeps it a
    // valid index into heldKeys.
    const int status = data[0] & 0xF0;
    const int d1 = data[1] & 0x7F;
    const int d2 = numBytes >= 3 ? (data[2] & 0x7F) : 0;

    // A note-on with velocity 0 fails this test and is taken as a note-off below.
    if (status == 0x90 && numBytes >= 3 && d2 > 0)
    {
        // Keys held and latched for the hail; counted even under the hand.
        if (heldCount == 0)
            latchCount = 0;
        // A repeated note-on for a held key must not count twice: one note-off would then leave
        // heldCount above 0, and the next phrase would add to the old latch.
        if (! heldKeys[d1])
        {
            heldKeys[d1] = true;
            ++heldCount;
        }
        if (latchCount < 16)
        {
            latch[latchCount++] = d1;
            std::sort (latch, latch + latchCount);
        }
        noteOn (d1, d2, values);
    }
    else if ((status == 0x80 || status == 0x90) && numBytes >= 3)
    {
        handleNoteOff (d1);
    }
    else if (status == 0xB0 && numBytes >= 3)
    {
        if (d1 == 64)
        {
            // On lifting, voices whose key went up under the pedal end; those with the key still
            // down carry no sustained mark and go on.
            pedal = d2 >= 64;
            if (! pedal)
                for (auto& t : tones)
                    if (t.active && t.sustained)
                        t.held = t.sustained = false;
        }
        else if (d1 == 1)
        {
            modWheel = (float) d2 / 127.0f;
        }
        else if (d1 == 120 || d1 == 123)
        {
            releaseForControllers();
        }
    }
    else if (status == 0xE0 && numBytes >= 3)
    {
        // Fourteen bits around 8192: d2 = 64 with d1 = 0 gives 0, both 0 give -2, both 127 just
        // under 2.
        bend = (float) ((d2 * 128 + d1) - 8192) / 8192.0f * 2.0f;
    }
}

void Engine::handleNoteOff (int note)
{
    if (heldKeys[note])
    {
        heldKeys[note] = false;
        heldCount = std::max (heldCount, 1) - 1;
    }

    // Matching goes by key, not pitch, so a chord's voices end together. Under the pedal held
    // stays true and the voice is only marked for the pedal's release.
    for (auto& t : tones)
    {
        if (t.active && t.key == note && t.held)
        {
            if (pedal)
                t.sustained = true;
            else
                t.held = false;
        }
    }
}

void Engine::releaseForControllers()
{
    // MIDI tones stop; the generator's chord plays on.
    pedal = false;
    std::fill (std::begin (heldKeys), std::end (heldKeys), false);
    // The latch keeps its notes, but a count of 0 makes the next note-on start a new one.
    heldCount = 0;
    for (auto& t : tones)
        if (t.key != -1)
            t.held = t.sustained = false;
}
void Engine::strikeNote (int key, int note, float velocity, juce::Point<float> point, const Values& values, bool chord)
{
    if (hand)
        return;

    const auto& offsets = getChord (chord ? choiceOf (values, pid::genChord, 0, 9) : 0);
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        const int v = toneVoices.freeTone();
        toneVoices.startVoice (v, note + offsets[i], key, (int) i, velocity, true);
        tones[v].struck = true;
        tones[v].level = 0.0f; // a struck voice starts its envelope from silence
    }

    // Kept as an offset, so placePoints leaves the exciter at this strike and still follows later
    // changes of the parameters.
    scatter = point - juce::Point<float> (values[pid::exciteX], values[pid::exciteY]);
    plate.strike (point, values[pid::toneHit] * velocity * 0.8f);
    // Strikes that fall together leave the strongest kick, not their sum: 0.5 and 0.3 give 0.5.
    kick = std::max (kick, velocity * values[pid::saltKick]);

    lastHit = point;
    hits[wrapIndex (hitCount, 16)] = point;
    ++hitCount;
}

void Engine::noteOn (int note, int velocityByte, const Values& values)
{
    if (hand)
        return;

    const float sensitivity = values[pid::toneVelocity];
    // Sensitivity 0 makes every note 1, and 1 follows the byte fully; 0.5 with byte 64 gives about
    // 0.75.
    const float velocity = 1.0f - sensitivity + sensitivity * (float) velocityByte / 127.0f;
    const juce::Point<float> point = notePoint (values);

    if (choiceOf (values, pid::toneMode, 0, 1) == 1)
    {
        strikeNote (note, note, velocity, point, values, true);
    }
    else
    {
        // BOW: the chord's voices drive the plate, nothing strikes it.
        const auto& offsets = getChord (choiceOf (values, pid::genChord, 0, 9));
        for (size_t i = 0; i < offsets.size(); ++i)
            toneVoices.startVoice (toneVoices.freeTone(), note + offsets[i], note, (int) i, velocity, true);
        scatter = point - juce::Point<float> (values[pid::exciteX], values[pid::exciteY]);
    }

    toneVoices.lastNoteHz = noteHz (note);
}

} // namespace vorn::tarnelo
