#pragma once

#include "sound/Preset.h"

#include <initializer_list>
#include <vector>

namespace vorn::tarnelo
{
/** The 125 factory presets in program order (a preset's index is its program number).
    Built once on the first call, then read-only; callers bound their index themselves. */
const std::vector<Preset>& getFactoryPresets();

/** One preset under construction: the parameter defaults plus the preset's own values. */
class Builder
{
public:
    /** Starts from every parameter's default. */
    Builder (const char* name, const char* category);

    /** One of the preset's own values, by table row (rows outside 0..90 are ignored). */
    Builder& set (int index, float value);

    /** Sets `plateSize` so that plate mode (m, n) sounds at the root note of `genRoot` and
        `genOctave`, for the preset's shape and material. Call it after those four are set.
        When the shape has no such mode (a kind -1 mode never matches) nothing changes. */
    void tuneTo (int m, int n);

    Preset take() const { return { name, category, values }; }

    juce::String name;
    juce::String category;
    Values values {};
};

namespace presets
{
    /** One value of a preset's own settings. */
    struct Setting
    {
        int index;
        float value;
    };

    /** A plate mode that the preset is tuned to; m < 0 means not tuned. */
    struct Tuning
    {
        int m = -1;
        int n = -1;
    };

    /** Builds one preset from its own settings (applied over the defaults in order), tunes it
        when asked, and appends it to the list. */
    void add (std::vector<Preset>& list, const char* name, const char* category,
              std::initializer_list<Setting> settings, Tuning tuning = {});

    /** The same, with settings that the preset shares with its group applied first. */
    void add (std::vector<Preset>& list, const char* name, const char* category,
              std::initializer_list<Setting> shared, std::initializer_list<Setting> settings,
              Tuning tuning = {});

    // The groups, each appending its presets in program order.
    void addInit (std::vector<Preset>& list);
    void addFigures (std::vector<Preset>& list);
    void addDub (std::vector<Preset>& list);
    void addData (std::vector<Preset>& list);
    void addTones (std::vector<Preset>& list);
    void addWorn (std::vector<Preset>& list);
    void addGranizo (std::vector<Preset>& list);

    /** The two passes that even out the groups and cap the salt level. */
    void applyGroupPass (std::vector<Preset>& list);
    void applySaltPass (std::vector<Preset>& list);
} // namespace presets
} // namespace vorn::tarnelo
