/*
 * Turns the user's templates into XML and back, and guards the file against being overwritten with
 * less than it holds. Reading is lenient and stops at the limit, while writing first parses what
 * is on disk and refuses if that fails or exceeds the limit. Both directions build their attribute
 * names with the same helper, so a change to it also affects files already saved.
 */
#include "pad/TemplatesFile.h"
#include "files/Names.h"
#include "files/UserFiles.h"

#include <filesystem>

namespace vorn::pad::templatesfile
{
namespace
{
    const juce::String key (const char* letter, int i) { return letter + juce::String (i); }

    // The text is set only on failure, so a caller can start with an empty string and test whether
    // it was filled.
    void say (juce::String* whyNot, const juce::String& text)
    {
        if (whyNot != nullptr)
            *whyNot = text;
    }

    bool isEmptyRegularFile (const juce::File& file)
    {
        std::error_code error;
        const std::filesystem::path path (file.getFullPathName().toStdString());
        // The error_code overloads do not throw; a query that fails makes the file count as not
        // empty, and write() then has to parse it.
        return std::filesystem::is_regular_file (path, error) && std::filesystem::file_size (path, error) == 0 && ! error;
    }

    /** The root's child elements; text between them is no template. */
    std::vector<const juce::XmlElement*> templateElements (const juce::XmlElement& root)
    {
        std::vector<const juce::XmlElement*> elements;
        for (auto* child : root.getChildIterator())
            if (! child->isTextElement())
                elements.push_back (child);
        return elements;
    }

    /** Names and ids are cut as they enter, so that the file written with them reads back. */
    Template fromElement (const juce::XmlElement& e)
    {
        Template t;
        t.name = vorn::files::keptName (e.getStringAttribute ("name"));
        t.corners = e.getBoolAttribute ("corners");
        for (int i = 0; i < 4; ++i)
        {
            t.axis[(size_t) i] = vorn::files::keptId (e.getStringAttribute (key ("t", i)));
            t.corner[(size_t) i] = vorn::files::keptId (e.getStringAttribute (key ("c", i)));
            t.down[(size_t) i] = e.getBoolAttribute (key ("d", i));
        }
        return t;
    }
} // namespace

std::vector<Template> read (const juce::File& file, juce::String* whyNot)
{
    std::vector<Template> list;
    if (! file.exists())
        return list;

    juce::String reason;
    const auto xml = vorn::files::readXml (file, &reason);
    if (xml == nullptr)
    {
        say (whyNot, "TEMPLATES FILE  |  " + reason);
        return list;
    }
    for (auto* child : templateElements (*xml))
    {
        // Elements past the limit are dropped without a message, which is why write() counts those
        // on disk itself.
        if ((int) list.size() == maxTemplates)
            break;
        list.push_back (fromElement (*child));
    }
    return list;
}

juce::String toText (const std::vector<Template>& list)
{
    juce::XmlElement root ("PADTEMPLATES");
    for (const auto& t : list)
    {
        auto* e = root.createNewChildElement ("TEMPLATE");
        e->setAttribute ("name", t.name);
        // Switches are stored as 1 or 0, which getBoolAttribute() reads back as true or false.
        e->setAttribute ("corners", t.corners ? 1 : 0);
        for (int i = 0; i < 4; ++i)
        {
            e->setAttribute (key ("t", i), t.axis[(size_t) i]);
            e->setAttribute (key ("c", i), t.corner[(size_t) i]);
            e->setAttribute (key ("d", i), t.down[(size_t) i] ? 1 : 0);
        }
    }
    return root.toString();
}

bool write (const juce::File& file, const std::vector<Template>& list, juce::String* whyNot)
{
    if ((int) list.size() > maxTemplates)
    {
        say (whyNot, juce::String (maxTemplates) + " TEMPLATES AT MOST  |  NOTHING SAVED");
        return false;
    }

    // What is there must have been read whole, or writing the list would lose the rest.
    if (file.exists() && ! isEmptyRegularFile (file))
    {
        juce::String reason;
        const auto xml = vorn::files::readXml (file, &reason);
        if (xml == nullptr)
        {
            say (whyNot, "TEMPLATES FILE  |  " + reason + "  |  NOTHING SAVED");
            return false;
        }
        // The count comes from the elements themselves, as read() would report 999 for a file of
        // 1000 and the last one would be lost. Exactly 999 passes.
        if ((int) templateElements (*xml).size() > maxTemplates)
        {
            say (whyNot, "TEMPLATES FILE  |  MORE THAN " + juce::String (maxTemplates) + " TEMPLATES  |  NOTHING SAVED");
            return false;
        }
    }

    if (! vorn::files::writeTextAtomically (file, toText (list)))
    {
        say (whyNot, "TEMPLATES NOT SAVED  |  CANNOT WRITE FILE");
        return false;
    }
    return true;
}
} // namespace vorn::pad::templatesfile
