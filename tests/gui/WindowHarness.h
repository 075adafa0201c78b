#pragma once

#include <functional>
#include <memory>
#include <juce_gui_basics/juce_gui_basics.h>
#include "editor/VornTarneloEditor.h"
#include "pad/PadPanel.h"

/** Tests in a real window: the editor of a fresh processor shown in a desktop window on a
    1920 x 1080 screen of the test process's own (an Xvfb server it starts), driven by real X input
    from xdotool, a child process, and then checked through the processor.

    Every action waits for a condition, never for a fixed time alone: a pointer move returns once
    the editor has seen the pointer there, a press or release once the editor has seen it. What a
    click does is the test's to wait for, with waitUntil. Each action returns false when what it
    waited for did not come within the timeout, and `lastError` says what was missing. */
namespace windowtest
{
/** Generous enough for a loaded 2-core machine; a passing test never waits this long. */
constexpr int defaultTimeoutMs = 20000;

/** Runs the message loop until `done` returns true or the time is up; returns `done()`. */
bool waitUntil (const std::function<bool()>& done, int timeoutMs = defaultTimeoutMs);

/** Runs xdotool with these arguments on the test's screen while the message loop keeps running;
    true when it ended within the time and without error. */
bool xdotool (const juce::StringArray& args, int timeoutMs = defaultTimeoutMs);

/** What the screen shows in an area now, as the X server holds it (what the windows last drew,
    not what their components would paint now). Null when the screen cannot be read. */
juce::Image screenImage (juce::Rectangle<int> area);

/** The first component at or below `root` (depth first, in child order) of type T that `accept`
    takes. */
template <typename T>
T* find (juce::Component& root, const std::function<bool (T&)>& accept)
{
    if (auto* t = dynamic_cast<T*> (&root); t != nullptr && accept (*t))
        return t;
    for (auto* child : root.getChildren())
        if (auto* found = find<T> (*child, accept))
            return found;
    return nullptr;
}

/** The control whose "midiTarget" property is `target`. */
template <typename T>
T* findByTarget (juce::Component& root, int target)
{
    return find<T> (root, [target] (T& c) {
        return c.getProperties().contains ("midiTarget") && (int) c.getProperties()["midiTarget"] == target;
    });
}

/** While it exists the process counts as a standalone application (as JUCE's standalone wrapper
    makes it), so that an editor shown in a document window takes charge of it as it does of the
    wrapper's window. */
struct StandaloneStandIn
{
    StandaloneStandIn();
    ~StandaloneStandIn();
};

/** Where an editor is shown: its window's top-left corner on the screen, and whether the editor
    is the window itself or the content of a document window as in the standalone application
    (which then needs a StandaloneStandIn). */
struct Placement
{
    int left = 24, top = 24;
    bool inDocumentWindow = false;
};

/** A processor and its editor, shown at a known place in a window of its own that holds the
    keyboard focus. */
class EditorWindow
{
public:
    explicit EditorWindow (Placement placement = {});
    ~EditorWindow();

    /** Whether the window is on the screen, has the keyboard focus and hears the pointer. */
    bool isReady() const { return ready; }

    /** Where a point of a component lies on the screen, in X's pixels (default: its centre). */
    juce::Point<int> screenPoint (const juce::Component& c) const;
    juce::Point<int> screenPoint (const juce::Component& c, juce::Point<float> local) const;

    bool moveTo (juce::Point<int> screen);
    /** Puts the pointer on the screen's bottom-right corner, where the windows of these tests do
        not reach. (Where X has the keyboard with no window, on the screen itself, it sends keys
        to the window under the pointer.) */
    bool moveAway();
    bool press (int button = 1);
    bool release (int button = 1);
    bool click (juce::Point<int> screen, int button = 1);
    /** Presses at `from`, moves in `steps` even steps to `to` (each seen), releases there. */
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 6);
    /** Keys as xdotool names them, e.g. "ctrl+z" or "Escape". */
    bool key (const juce::String& keys);

    /** The popup menu or dialog open now in a window of its own, waiting for one to open;
        nullptr when none did. */
    juce::Component* waitForModal();
    /** Clicks item `index` of the open menu (its components in order, section headers
        included) and waits until the menu has closed. */
    bool pickMenuItem (int index);
    /** Clicks the key row's PAD key and waits for the pad's panel to show; nullptr when it did not. */
    vorn::pad::Panel* openPad();

    juce::String lastError;

    VornTarneloProcessor processor;
    std::unique_ptr<VornTarneloEditor> editor;

    /** The document window that holds the editor, with Placement::inDocumentWindow; else null. */
    std::unique_ptr<juce::DocumentWindow> window;

private:
    struct Seen;
    bool fail (const juce::String& what);

    std::unique_ptr<Seen> seen;
    bool ready = false;
};
} // namespace windowtest
