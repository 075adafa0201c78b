// Thousands of random, truncated, mutated and hostile state blobs: the processor never crashes,
// never holds a parameter that is not finite or out of its range, and a blob that is not its
// own state leaves it exactly as it was.

#include "ProcessorFixture.h"
#include "files/XmlGate.h"
#include <gtest/gtest.h>

using namespace testsupport;
using vorn::tarnelo::getParamSpec;

namespace
{
struct Fuzzer
{
    explicit Fuzzer (juce::int64 seed) : rng (seed)
    {
        for (int i = 0; i < 91; ++i)
            ids.add (getParamSpec (i).id);
        ids.addArray ({ "padX", "padY", "padZ", "padW", "", "PLATESIZE", "plateSize ", "pad", "id", "\xc3\xa9t\xc3\xa9" });
    }

    juce::String pick (const juce::StringArray& list) { return list[rng.nextInt (list.size())]; }

    juce::String number()
    {
        static const juce::StringArray nasty { "nan", "NaN", "-nan", "inf", "-inf", "Infinity", "1e999", "-1e999", "1e38",
                                               "3.5e38", "-3.5e38", "1e300", "-1e300", "abc", "", "  12", "0x10",
                                               "99999999999999999999", "-99999999999999999999", "1.5", "-0.0", "1e-320",
                                               "true", "&<>\"'", "\xf0\x9f\x98\x80", "12abc", "--5", ".", "1e", "+7" };
        switch (rng.nextInt (4))
        {
            case 0: return pick (nasty);
            case 1: return juce::String (rng.nextInt ({ -200, 200 }));
            case 2: return juce::String ((rng.nextDouble() - 0.5) * 40000.0, 6);
            default: return juce::String (rng.nextDouble(), 9);
        }
    }

    juce::String text()
    {
        juce::String s;
        const int n = rng.nextInt (12);
        for (int i = 0; i < n; ++i)
            s << juce::String::charToString ((juce::juce_wchar) (rng.nextBool() ? rng.nextInt ({ 32, 127 }) : rng.nextInt ({ 0xa0, 0x3000 })));
        return s;
    }

    void maybe (juce::XmlElement& e, const char* name, std::function<juce::String()> value, int percent = 60)
    {
        if (rng.nextInt (100) < percent)
            e.setAttribute (name, value());
    }

    std::unique_ptr<juce::XmlElement> element (int depth)
    {
        static const juce::StringArray types { "PARAM", "PARAM", "PARAM", "PARAM", "PARAM", "PARAM", "PAD",
                                               "MIDI_MAP", "MIDI_SETTINGS", "LINK", "FOO", "VORN_TARNELO" };
        auto e = std::make_unique<juce::XmlElement> (pick (types));
        if (e->hasTagName ("MIDI_MAP"))
        {
            const int links = rng.nextInt (8);
            for (int i = 0; i < links; ++i)
            {
                auto* link = e->createNewChildElement (rng.nextInt (5) == 0 ? "JUNK" : "LINK");
                maybe (*link, "channel", [this] { return number(); }, 80);
                maybe (*link, "cc", [this] { return number(); }, 80);
                if (rng.nextBool())
                    maybe (*link, "param", [this] { return pick (ids); }, 90);
                else
                    maybe (*link, "action", [this] { return number(); }, 90);
            }
        }
        else if (e->hasTagName ("MIDI_SETTINGS"))
        {
            for (auto key : { "channel", "programChange", "thru", "outChannel" })
                maybe (*e, key, [this] { return number(); });
        }
        else
        {
            maybe (*e, "id", [this] { return pick (ids); }, 90);
            maybe (*e, "value", [this] { return number(); }, 85);
            if (depth < 5 && rng.nextInt (10) == 0)
                e->addChildElement (element (depth + 1).release());
        }
        return e;
    }

    juce::String structuredXml()
    {
        static const juce::StringArray roots { "PRESET", "vorn_tarnelo", "MIDI_MAP", "VORN_TARNELOX" };
        juce::XmlElement root (rng.nextInt (100) < 85 ? juce::String ("VORN_TARNELO") : pick (roots));
        maybe (root, "presetName", [this] { return text(); });
        maybe (root, "factory", [this] { return number(); });
        maybe (root, "held", [this] { return number(); });
        maybe (root, "version", [this] { return number(); }, 30);
        const int children = rng.nextInt (120);
        for (int i = 0; i < children; ++i)
            root.addChildElement (element (0).release());
        return root.toString (juce::XmlElement::TextFormat().singleLine());
    }

    juce::MemoryBlock mutated (const juce::MemoryBlock& base)
    {
        juce::MemoryBlock b (base);
        auto* bytes = static_cast<char*> (b.getData());
        const int size = (int) b.getSize();
        switch (rng.nextInt (4))
        {
            case 0: // a few bytes of the text changed
                for (int i = rng.nextInt ({ 1, 8 }); --i >= 0;)
                    bytes[rng.nextInt ({ 8, size })] = (char) rng.nextInt (256);
                break;
            case 1: // the text's characters swapped for XML-ish ones
                for (int i = rng.nextInt ({ 1, 8 }); --i >= 0;)
                    bytes[rng.nextInt ({ 8, size })] = "<>/\"=! \x01"[rng.nextInt (8)];
                break;
            case 2: // the length field
                reinterpret_cast<juce::uint32*> (bytes)[1] = (juce::uint32) rng.nextInt();
                break;
            default: // a random slice of the text repeated inside it
            {
                const int from = rng.nextInt ({ 8, size });
                const int length = rng.nextInt (juce::jmin (400, size - from) + 1);
                juce::MemoryBlock slice (bytes + from, (size_t) length);
                b.insert (slice.getData(), slice.getSize(), (size_t) rng.nextInt ({ 8, size }));
                break;
            }
        }
        return b;
    }

    juce::MemoryBlock randomBytes()
    {
        juce::MemoryBlock b ((size_t) rng.nextInt (600));
        for (size_t i = 0; i < b.getSize(); ++i)
            b[i] = (char) rng.nextInt (256);
        if (b.getSize() >= 8 && rng.nextBool())
            reinterpret_cast<juce::uint32*> (b.getData())[0] = 0x21324356;
        return b;
    }

    juce::Random rng;
    juce::StringArray ids;
};

/** Everything about the instance that a restore can change. */
struct Fingerprint
{
    explicit Fingerprint (VornTarneloProcessor& p)
        : state (saveState (p)), held (p.getHeld()), history (p.undoManager.getUndoDescriptions()),
          spills (p.engine.spillCount.load()), memory (p.getRandomMemory().randomOriginal.has_value()), atOriginal (p.getRandomMemory().atRandomOriginal),
          mapFile (midiMapFile().loadFileAsString())
    {
    }

    bool operator== (const Fingerprint& o) const
    {
        return state == o.state && held.name == o.held.name && held.program == o.held.program && held.held == o.held.held
               && history == o.history && spills == o.spills && memory == o.memory && atOriginal == o.atOriginal
               && mapFile == o.mapFile;
    }

    juce::MemoryBlock state;
    VornTarneloProcessor::Held held;
    juce::StringArray history;
    int spills;
    bool memory, atOriginal;
    juce::String mapFile;
};

bool isOurState (const juce::MemoryBlock& blob)
{
    // What getXmlFromBinary would parse (the text after the header, up to its length or a zero),
    // as the XML gate takes it.
    const auto* header = static_cast<const juce::uint32*> (blob.getData());
    if (blob.getSize() <= 8 || juce::ByteOrder::swapIfBigEndian (header[0]) != 0x21324356)
        return false;
    const auto stored = (int) juce::ByteOrder::swapIfBigEndian (header[1]);
    if (stored <= 0)
        return false;
    const auto* text = static_cast<const char*> (blob.getData()) + 8;
    const auto size = ::strnlen (text, juce::jmin (blob.getSize() - 8, (size_t) stored));
    auto xml = vorn::files::parseCheckedXml (text, size);
    return xml != nullptr && xml->getTagName() == "VORN_TARNELO";
}

void expectSane (VornTarneloProcessor& p, const char* what, int round)
{
    for (auto* param : p.getParameters())
    {
        const auto v = param->getValue();
        ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << what << " " << round;
    }
    for (int i = 0; i < 91; ++i)
    {
        const auto plain = p.raw[(size_t) i]->load();
        const auto& row = getParamSpec (i);
        ASSERT_TRUE (std::isfinite (plain) && plain >= row.min && plain <= row.max) << what << " " << round << " " << row.id;
    }
    ASSERT_TRUE (p.midiSettings.channel >= 0 && p.midiSettings.channel <= 16);
    ASSERT_TRUE (p.midiSettings.outChannel >= 1 && p.midiSettings.outChannel <= 16);
    ASSERT_TRUE (p.getHeld().program >= 0 && p.getHeld().program < p.getNumPrograms());
    for (auto& link : p.midiMap->getLinks())
        ASSERT_TRUE ((link.target >= 0 && link.target < 95) || (link.target >= vorn::MidiMap::actionBase && link.target < vorn::MidiMap::actionBase + 5));
}
} // namespace

TEST (StateFuzz, NoBlobCrashesCorruptsOrPartlyApplies)
{
    NoMapFile noMap;
    VornTarneloProcessor p;
    Fuzzer fuzz (20261216);

    // A rich base state to truncate and mutate.
    p.loadFactoryPreset (21);
    p.midiSettings.channel = 4;
    p.midiMap->learnTarget = 14;
    p.midiMap->handleController (2, 5, 0);
    p.midiMap->learnTarget = vorn::MidiMap::actionBase + 1;
    p.midiMap->handleController (1, 6, 0);
    const auto base = saveState (p);

    int accepted = 0, refused = 0;
    auto feed = [&] (const juce::MemoryBlock& blob, const char* what, int round)
    {
        // Give the instance an undo history and a RANDOM memory that a refused blob must keep.
        if (! p.undoManager.canUndo())
        {
            p.loadFactoryPreset (fuzz.rng.nextInt (p.getNumPrograms()));
            rememberRolls (p);
        }
        const bool ours = isOurState (blob);
        const Fingerprint before (p);

        p.setStateInformation (blob.getData(), (int) blob.getSize());

        expectSane (p, what, round);
        if (ours)
        {
            ++accepted;
            EXPECT_FALSE (p.undoManager.canUndo()) << what << " " << round;
            EXPECT_FALSE (p.getRandomMemory().randomOriginal.has_value());
            if (round % 10 == 0)
            {
                // Whatever was accepted saves and restores to the same bytes.
                const auto saved = saveState (p);
                restoreState (p, saved);
                EXPECT_EQ (saveState (p), saved) << what << " " << round;
            }
        }
        else
        {
            ++refused;
            EXPECT_TRUE (Fingerprint (p) == before) << what << " " << round;
        }
    };

    for (int round = 0; round < 1200; ++round)
        feed (wrapXml (fuzz.structuredXml()), "structured", round);
    for (int round = 0; round < 800; ++round)
        feed (fuzz.mutated (base), "mutated", round);
    for (int round = 0; round < 400; ++round)
        feed (juce::MemoryBlock (base.getData(), (size_t) fuzz.rng.nextInt ((int) base.getSize())), "truncated", round);
    for (int round = 0; round < 400; ++round)
        feed (fuzz.randomBytes(), "random", round);

    // Both kinds were met in numbers.
    EXPECT_GT (accepted, 800);
    EXPECT_GT (refused, 800);
}
