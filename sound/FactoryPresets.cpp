/*
 * Builds the factory list once and hands it out read-only. Each preset starts in a Builder filled
 * with the parameter defaults, takes its settings, is tuned if asked, and is appended; two passes
 * then rewrite a few rows across the finished list. A value written in a group's list may
 * therefore differ from the one a caller gets. The passes find presets by category and name, so
 * those strings act as keys.
 */
#include "sound/FactoryPresets.h"

#include "sound/MaterialTable.h"
#include "sound/ShapeTable.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vorn::tarnelo
{
namespace
{
    /** Choice values are read as the engine reads them: nearest integer, halves to even. */
    int choiceOf (float value, int lo, int hi)
    {
        return juce::jlimit (lo, hi, (int) std::nearbyint (value));
    }

    std::vector<Preset> build()
    {
        std::vector<Preset> list;
        list.reserve (125);
        presets::addInit (list);
        presets::addFigures (list);
        presets::addDub (list);
        presets::addData (list);
        presets::addTones (list);
        presets::addWorn (list);
        presets::addGranizo (list);
        // Both passes need the full list: a preset appended after them would keep its raw values.
        presets::applyGroupPass (list);
        presets::applySaltPass (list);
        return list;
    }
} // namespace

Builder::Builder (const char* presetName, const char* presetCategory)
    : name (presetName), category (presetCategory)
{
    // A row that a preset doesn't set takes the default read here, so changing a default in the
    // table also changes those presets, unless a pass overwrites the row.
    for (int i = 0; i < numParams; ++i)
        values[(size_t) i] = getParamSpec (i).defaultValue;
}

Builder& Builder::set (int index, float value)
{
    if (index >= 0 && index < numParams)
        values[(size_t) index] = value;
    return *this;
}

void Builder::tuneTo (int m, int n)
{
    const auto& table = getShapeTable (choiceOf (values[pid::plateShape], 0, 2));
    const auto& material = getMaterial (choiceOf (values[pid::plateMaterial], 0, 4));

    const ShapeTable::Mode* found = nullptr;
    for (const auto& mode : table.modes)
    {
        if (mode.m == m && mode.n == n && (mode.kind == 0 || mode.kind == 1))
        {
            found = &mode;
            break;
        }
    }
    if (found == nullptr)
        return;

    const auto& first = table.modes[0];
    const float split = material.pairSplit;
    // The material bends the mode's frequency ratio: a ratio of 4 stays 4 at dispersion 2 but
    // becomes 2 at dispersion 1.
    const float h = std::pow (found->freq / first.freq, material.dispersion / 2.0f);
    const int root = (int) std::nearbyint (values[pid::genRoot]);
    const int octave = (int) std::nearbyint (values[pid::genOctave]);
    // Root 9 in octave 4 gives 9 + 48 - 57 = 0, hence 440 Hz; root 0 in octave 3 gives -21
    // semitones, about 130.8 Hz.
    const float note = 440.0f * std::pow (2.0f, (float) (root + 12 * octave - 57) / 12.0f);
    const float ratio = (1.0f + (float) found->kind * split) * h / (1.0f + (float) first.kind * split);
    // Dividing by the ratio puts the chosen mode, not the first one, on the note: 130.8 Hz at
    // ratio 4 gives a size of 32.7. When the clamp takes hold, the mode misses the note.
    values[pid::plateSize] = juce::jlimit (8.0f, 1500.0f, note / ratio);
}

namespace presets
{
    void add (std::vector<Preset>& list, const char* name, const char* category,
              std::initializer_list<Setting> settings, Tuning tuning)
    {
        // Six arguments fit only the other overload, so this doesn't call itself.
        add (list, name, category, {}, settings, tuning);
    }

    void add (std::vector<Preset>& list, const char* name, const char* category,
              std::initializer_list<Setting> shared, std::initializer_list<Setting> settings,
              Tuning tuning)
    {
        Builder b (name, category);
        for (const auto& s : shared)
            b.set (s.index, s.value);
        for (const auto& s : settings)
            b.set (s.index, s.value);
        // Tuning reads the shape, material, root and octave just set; nothing writes the
        // size after it.
        if (tuning.m >= 0)
            b.tuneTo (tuning.m, tuning.n);
        list.push_back (b.take());
    }

    void applyGroupPass (std::vector<Preset>& list)
    {
        for (auto& p : list)
        {
            auto& v = p.values;
            const bool dub = p.category == "DUB";
            const bool data = p.category == "DATA";
            if (dub || data || p.category == "WORN" || p.category == "INIT")
            {
                v[pid::toneSustain] = data ? 0.25f : 0.45f;
                v[pid::plateDamper] = dub ? 0.6f : 0.75f;
                // Sustain and damper are overwritten, but the release is only lowered: in DUB 3000
                // becomes 2500, while 1200 stays.
                v[pid::toneRelease] = std::min (v[pid::toneRelease], dub ? 2500.0f : 900.0f);
            }
            else if (p.category == "GRANIZO")
            {
                v[pid::toneSustain] = 0.0f;
                v[pid::plateDamper] = 0.0f;
            }
        }
    }

    void applySaltPass (std::vector<Preset>& list)
    {
        static const char* const loud[] = { "CRACKLE FIELD", "GRAIN DATA", "SALT STORM",
                                            "FAX PLATE", "LINE NOISE", "STATIC" };
        for (auto& p : list)
        {
            const bool isLoud = std::any_of (std::begin (loud), std::end (loud),
                                             [&] (const char* n) { return p.name == n; });
            auto& level = p.values[pid::saltLevel];
            // FAX PLATE asks for 0.6 and gets 0.45. A loud preset renamed without its entry above
            // falls to the 0.3 cap.
            level = std::min (level, isLoud ? 0.45f : 0.3f);
        }
    }

    void addInit (std::vector<Preset>& list)
    {
        using namespace pid;
        add (list, "INIT", "INIT", {
            { toneDirect, 0.144f }, { saltLevel, 0.3f }, { outPlate, 0.96f }, { outOutput, 0.2f },
        });
    }
} // namespace presets

const std::vector<Preset>& getFactoryPresets()
{
    static const std::vector<Preset> presets = build();
    return presets;
}
} // namespace vorn::tarnelo
