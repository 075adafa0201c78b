// The texts that name keys name the keys that work here: ctrl where a Mac would say cmd, alt
// where it would say option.

#include <regex>
#include "HandFixture.h"
#include "pad/PadPanel.h"

using KeyNames = editortest::EditorFixture;

namespace
{
/** Every name, caption and tooltip at or below c. */
void collectTexts (juce::Component& c, juce::StringArray& texts)
{
    texts.add (c.getName());
    if (auto* button = dynamic_cast<juce::Button*> (&c))
        texts.add (button->getButtonText());
    if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
        texts.add (tip->getTooltip());
    for (auto* child : c.getChildren())
        collectTexts (*child, texts);
}

void collectTexts (const juce::PopupMenu& menu, juce::StringArray& texts)
{
    for (auto& line : editortest::linesOf (menu, true))
        texts.add (line.text);
}
} // namespace

TEST_F (KeyNames, TextsNameTheKeysOfThisPlatform)
{
    // What the editor and the pad panel show, their tooltips and their menus.
    vorn::pad::Panel pad (*processor.padEngine, {}, {}, {});
    juce::StringArray texts;
    collectTexts (*editor, texts);
    collectTexts (pad, texts);
    texts.add (vorn::pad::Panel::hintText);
    for (int axis = 0; axis < 4; ++axis)
        collectTexts (pad.targetMenu (axis), texts);
    collectTexts (editor->midiLinksMenu(), texts);
    collectTexts (VornTarneloEditor::plateMenu(), texts);
    texts.removeEmptyStrings();
    texts.removeDuplicates (false);

    // No key of another platform is named.
    const std::regex otherKeys (R"(\b(cmd|command|opt|option)\b)", std::regex::icase);
    for (auto& text : texts)
    {
        EXPECT_FALSE (std::regex_search (text.toStdString(), otherKeys)) << text;
        EXPECT_FALSE (text.containsChar (0x2318) || text.containsChar (0x2325)) << text; // the Mac's key symbols
    }

    // The texts that name keys, each with the key that does it here.
    const std::regex keyName (R"(\b(ctrl|alt)-)", std::regex::icase);
    juce::StringArray naming;
    for (auto& text : texts)
        if (std::regex_search (text.toStdString(), keyName))
            naming.add (text);
    for (const auto* expected : { "UNDO (ctrl-Z)", "REDO (ctrl-shift-Z)", "ALT-DRAG Z", "Z (scroll, Alt-drag)" })
    {
        bool found = false;
        for (auto& text : naming)
            found = found || text.contains (expected);
        EXPECT_TRUE (found) << expected << " among: " << naming.joinIntoString (" / ");
    }
}
