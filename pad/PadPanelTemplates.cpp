// The TEMPLATES key: the factory templates and the user's own, applied as one undoable change of
// the pad's setup, deleting one of the user's, and saving the pad under a name.

#include "pad/PadPanel.h"
#include "pad/TemplatesFile.h"
#include "files/Names.h"

#include <algorithm>

namespace vorn::pad
{
namespace
{
    /** The list without any template of that exact name (case and spaces count). */
    std::vector<Template> without (std::vector<Template> list, const juce::String& name)
    {
        list.erase (std::remove_if (list.begin(), list.end(), [&] (const Template& t) { return t.name == name; }),
                    list.end());
        return list;
    }

    /** The name dialog belongs to the pad and grows with it when the editor is shown larger, but
        never draws below full size: at 50 % its text would be a few pixels high. */
    struct NameDialog : juce::AlertWindow
    {
        using AlertWindow::AlertWindow;
        float getDesktopScaleFactor() const override
        {
            return juce::jmax (AlertWindow::getDesktopScaleFactor(), juce::Desktop::getInstance().getGlobalScaleFactor());
        }
    };
} // namespace

juce::PopupMenu Panel::templatesMenu (const std::vector<Template>& yours) const
{
    const auto current = engine.templateName();
    juce::PopupMenu menu;
    menu.addSectionHeader ("PAD TEMPLATES");
    const auto& factory = engine.setup.templates;
    for (size_t i = 0; i < factory.size() && i < (size_t) (yoursBase - 1); ++i)
    {
        const auto& t = factory[i];
        menu.addItem ((int) i + 1, t.name + (t.corners ? "   (CORNERS)" : ""), true, t.name == current);
    }

    // The file holds at most templatesfile::maxTemplates (999), so these ids stay in their blocks.
    if (! yours.empty())
    {
        menu.addSectionHeader ("YOURS");
        juce::PopupMenu deleting;
        for (size_t i = 0; i < yours.size() && i < (size_t) templatesfile::maxTemplates; ++i)
        {
            menu.addItem (yoursBase + (int) i, yours[i].name, true, yours[i].name == current);
            deleting.addItem (deleteBase + (int) i, yours[i].name);
        }
        menu.addSubMenu ("DELETE ONE OF YOURS", deleting);
    }

    menu.addSeparator();
    menu.addItem (saveItem, "SAVE THIS PAD AS A TEMPLATE...");
    return menu;
}

void Panel::showTemplates()
{
    juce::String problem;
    auto yours = engine.userTemplates (&problem);
    if (problem.isNotEmpty())
        tell (problem);
    templatesMenu (yours).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&templatesKey),
        [safe = SafePointer<Panel> (this), yours] (int result) {
            if (safe != nullptr && result > 0)
                safe->templateChosen (result, yours);
        });
}

void Panel::templateChosen (int result, const std::vector<Template>& yours)
{
    const auto& factory = engine.setup.templates;
    auto apply = [this] (const Template& t) {
        engine.applyTemplate (t, true);
        tell ("PAD  |  " + engine.templateName());
        refresh();
    };

    if (result >= 1 && result < yoursBase)
    {
        if ((size_t) (result - 1) < factory.size())
            apply (factory[(size_t) (result - 1)]);
    }
    else if (result >= yoursBase && result < deleteBase)
    {
        if ((size_t) (result - yoursBase) < yours.size())
            apply (yours[(size_t) (result - yoursBase)]);
    }
    else if (result >= deleteBase && result < saveItem)
    {
        if ((size_t) (result - deleteBase) >= yours.size())
            return;
        // The file is read afresh: it may have changed while the menu was open.
        const auto name = yours[(size_t) (result - deleteBase)].name;
        juce::String problem;
        if (engine.writeUserTemplates (without (engine.userTemplates(), name), &problem))
            tell ("PAD  |  TEMPLATE DELETED");
        else
            tell (problem);
        refresh();
    }
    else if (result >= saveItem)
    {
        askTemplateName();
        refresh();
    }
}

void Panel::askTemplateName()
{
    auto* window = new NameDialog ("SAVE THE PAD", "A name for this pad template",
                                   juce::MessageBoxIconType::NoIcon, this);
    window->addTextEditor ("name", "MY PAD");
    window->addButton ("SAVE", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // The name field takes the keyboard, also when the window gets it late: a name typed at once
    // lands there and Return saves it (the window would hand the keyboard to its buttons first).
    // A paste longer than any name is cut as it lands.
    if (auto* field = window->getTextEditor ("name"))
    {
        field->setExplicitFocusOrder (1);
        field->setInputRestrictions (vorn::files::maxNameLength);
    }

    // The window deletes itself when dismissed, after this callback has read its field.
    window->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [safe = SafePointer<Panel> (this), dialog = SafePointer<juce::AlertWindow> (window)] (int result) {
                if (safe == nullptr)
                    return;
                // The keyboard comes back to the pad (Escape closes it), also where no window
                // manager hands it back when the dialog's window goes.
                if (safe->isShowing())
                    safe->grabKeyboardFocus();
                if (dialog != nullptr)
                    safe->templateNamed (result, dialog->getTextEditorContents ("name"));
            }),
        true);
}

void Panel::templateNamed (int result, const juce::String& typed)
{
    // Typed or pasted: only what XML can hold, cut as every name is (the blanks around it do not
    // count), or the templates file and the host's state could not be read again.
    const auto name = vorn::files::keptName (typed.trim()).trimEnd().toUpperCase();
    if (result != 1 || name.isEmpty())
        return;

    Template t;
    t.name = name;
    t.corners = engine.isCorners();
    for (int i = 0; i < 4; ++i)
    {
        t.axis[(size_t) i] = engine.setting ("t" + juce::String (i), juce::String()).toString();
        t.corner[(size_t) i] = engine.setting ("c" + juce::String (i), juce::String()).toString();
        t.down[(size_t) i] = engine.cornerDown (i);
    }

    // A name the user already has is replaced: the new one goes to the end of YOURS. A file
    // that could not be read whole is never written over (the write refuses and says why).
    auto list = without (engine.userTemplates(), name);
    list.push_back (t);
    juce::String problem;
    if (engine.writeUserTemplates (list, &problem))
    {
        engine.set ("template", name);
        tell ("PAD  |  SAVED AS " + name);
    }
    else
    {
        tell (problem);
    }
    refresh();
}
} // namespace vorn::pad
