// Renders every widget in every skin. With VORN_UI_SNAPSHOTS naming a folder, the pictures are
// written there as PNG for a person to look at; nothing here compares them.
#include "Snapshots.h"
#include "UiTestSupport.h"
#include "ui/HistoryPanel.h"
#include "ui/IconKey.h"
#include "ui/PlateView.h"
#include "ui/RandomDock.h"
#include "ui/SkinButton.h"
#include "ui/ThanksPage.h"

#include <cmath>

using namespace uitest;
namespace ui = vorn::tarnelo::ui;

namespace
{
/** A picture like the engine's: a (3, 2) mode's motion, grains on its still lines. */
void fillPicture (vorn::tarnelo::PlatePicture& p, int shape)
{
    p.shape = shape;
    const float pi = juce::MathConstants<float>::pi;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c)
        {
            // Samples the middle of each cell: column 0 is x = 0.0156 and column 31 is 0.984.
            // Sampling the edge itself would give still rows and columns, as the sines are zero
            // there.
            const float x = ((float) c + 0.5f) / 32, y = ((float) r + 0.5f) / 32;
            // The (3, 2) product less 0.4 of its mirrored (2, 3) product, without the sign. At the
            // centre both products contain sin (pi), so the amplitude there is zero.
            p.amplitude[r][c] = std::abs (std::sin (3 * pi * x) * std::sin (2 * pi * y) - 0.4f * std::sin (2 * pi * x) * std::sin (3 * pi * y));
        }
    // A fixed seed gives the same grains on each run and in each skin, so pictures of one shape
    // can be compared between skins.
    juce::Random random (7);
    int n = 0;
    // Rejected points do not advance n, so the loop draws until exactly 1800 grains lie on still
    // lines. The grains array must have room for that many.
    while (n < 1800)
    {
        const float x = random.nextFloat(), y = random.nextFloat();
        const float m = std::abs (std::sin (3 * pi * x) * std::sin (2 * pi * y) - 0.4f * std::sin (2 * pi * x) * std::sin (3 * pi * y));
        // Keeps points where the plate hardly moves. Shape 1 also needs a squared distance from
        // the centre below 0.24, a radius of about 0.49: (0.1, 0.1) gives 0.16 + 0.16 = 0.32 and
        // is dropped.
        if (m < 0.06f && (shape != 1 || (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) < 0.24f))
            p.grains[n++] = { x, y };
    }
    p.grainCount = n;
    p.exciter = { 0.36f, 0.42f };
    p.pickupL = { 0.22f, 0.7f };
    p.pickupR = { 0.8f, 0.66f };
    p.filled = true;
}

// One page of samples. The constructor lays out real controls in the upper part, and paint calls
// the look-and-feel's drawing methods directly for panels, fields, a menu and a tooltip below
// them. The look-and-feel is borrowed and must outlive the gallery.
struct Gallery : public juce::Component
{
    explicit Gallery (vorn::tarnelo::LookAndFeel& l) : lnf (l)
    {
        setSize (1180, 760);
        int x = 20;
        for (auto style : { "pill", "lamp", "preset", "icon" })
            for (bool on : { false, true })
            {
                auto& b = *keys.add (new juce::TextButton (juce::String (style).toUpperCase() + (on ? " ON" : "")));
                // The style travels as a component property, so plain TextButtons serve for all
                // four. The DISABLED key sets none and shows the default drawing.
                b.getProperties().set ("style", style);
                b.setToggleState (on, juce::dontSendNotification);
                b.setBounds (x, 20, 100, 26);
                addAndMakeVisible (b);
                x += 110;
            }
        // Four styles, off and on, take 8 x 110 = 880 pixels, so this key runs from x 900 to 1000,
        // inside the width of 1180.
        auto& disabled = *keys.add (new juce::TextButton ("DISABLED"));
        disabled.setBounds (x, 20, 100, 26);
        disabled.setEnabled (false);
        addAndMakeVisible (disabled);

        x = 20;
        for (int icon : { 0, 1, 2, 3, 4, 5, 7 })
            for (bool on : { false, true })
            {
                auto& k = *icons.add (new ui::IconKey ("K", icon));
                k.setToggleState (on, juce::dontSendNotification);
                k.setBounds (x, 60, 30, 30);
                addAndMakeVisible (k);
                x += 36;
            }
        // Fourteen icon keys at 36 pixels bring x to 524, and the extra 10 sets this button apart
        // from them.
        skin.setBounds (x + 10, 60, 30, 30);
        addAndMakeVisible (skin);

        x = 20;
        // The bipolar knobs stand at 0.25, below the middle of the range, and at 0.5, exactly on
        // it, where there is no deflection to either side.
        for (auto [bipolar, value, enabled] : { std::tuple { false, 0.7, true }, { true, 0.25, true }, { true, 0.5, true }, { false, 0.4, false } })
        {
            auto& k = *knobs.add (new juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox));
            k.setRange (0, 1);
            k.setValue (value);
            k.getProperties().set ("bipolar", bipolar);
            k.setEnabled (enabled);
            k.setBounds (x, 110, 60, 60);
            addAndMakeVisible (k);
            x += 70;
        }
        // The same value 0.5 sits halfway along the first slider, but three quarters along the
        // second, whose range crosses zero.
        for (double minimum : { 0.0, -1.0 })
        {
            auto& s = *knobs.add (new juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
            s.setRange (minimum, 1);
            s.setValue (0.5);
            s.setBounds (x, 125, 140, 30);
            addAndMakeVisible (s);
            x += 150;
        }
        combo.addItem ("SQUARE", 1);
        combo.addItem ("ROUND", 2);
        combo.setSelectedId (2);
        combo.setBounds (x, 125, 140, 26);
        addAndMakeVisible (combo);

        // Has to follow the last addAndMakeVisible: a child added later would miss the
        // look-and-feel.
        for (auto* c : getChildren())
            c->setLookAndFeel (&lnf);
    }

    ~Gallery() override
    {
        // The look-and-feel must not be in use when it is destroyed. The members still exist while
        // this body runs, so getChildren() reaches all the controls.
        for (auto* c : getChildren())
            c->setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        const auto& p = vorn::tarnelo::currentPalette();
        g.fillAll (p.colours[0]);
        vorn::tarnelo::LookAndFeel::drawPanel (g, { 20, 200, 360, 160 }, 0, "02  GENERADOR");
        vorn::tarnelo::LookAndFeel::drawPanel (g, { 400, 200, 360, 160 }, 0, "GRANIZO");
        vorn::tarnelo::LookAndFeel::drawPanel (g, { 780, 200, 120, 160 }, 0, "11  A TITLE TOO LONG FOR ITS PANEL");
        vorn::tarnelo::LookAndFeel::drawField (g, { 40, 250, 140, 24 }, false);
        vorn::tarnelo::LookAndFeel::drawField (g, { 200, 250, 140, 24 }, true);
        g.setColour (p.colours[8]);
        g.setFont (vorn::tarnelo::LookAndFeel::data (13));
        g.drawText ("440.0 HZ", juce::Rectangle<float> (46, 250, 130, 24), juce::Justification::centredLeft);
        g.setFont (vorn::tarnelo::LookAndFeel::heading (24));
        g.drawText ("VORN TARNELO", juce::Rectangle<float> (420, 250, 320, 40), juce::Justification::centredLeft);

        // A menu and a tooltip, drawn the way JUCE's windows would.
        {
            // The saved state undoes both the shifted origin and the clip at the end of the block,
            // so the tooltip below starts again from page coordinates.
            juce::Graphics::ScopedSaveState s (g);
            g.setOrigin (20, 390);
            g.reduceClipRegion (0, 0, 300, 130); // a menu fills its own window
            lnf.drawPopupMenuBackground (g, 300, 130);
            lnf.drawPopupMenuSectionHeader (g, { 4, 4, 292, 24 }, "SIZE  |  MIDI");
            lnf.drawPopupMenuItem (g, { 4, 30, 292, 26 }, false, true, true, false, false, "MIDI LEARN", {}, nullptr, nullptr);
            lnf.drawPopupMenuItem (g, { 4, 56, 292, 26 }, false, true, false, false, false, "FORGET MIDI  (CC 7, channel 2)", {}, nullptr, nullptr);
            lnf.drawPopupMenuItem (g, { 4, 82, 292, 26 }, false, true, false, false, false, "CANCEL MIDI LEARN", {}, nullptr, nullptr);
        }
        {
            juce::Graphics::ScopedSaveState s (g);
            const juce::String tip ("ROLL (RETURN): roll again. Every roll is one undo step");
            // getTooltipBounds picks size and place from the text, the pointer position and the
            // page area. drawTooltip then paints from (0, 0), so the origin has to be moved to the
            // box first.
            const auto box = lnf.getTooltipBounds (tip, { 360, 390 }, { 0, 0, 1180, 760 });
            g.setOrigin (box.getPosition());
            lnf.drawTooltip (g, tip, box.getWidth(), box.getHeight());
        }
    }

    vorn::tarnelo::LookAndFeel& lnf;
    // The arrays own the controls; being added as a child gives the gallery no ownership.
    juce::OwnedArray<juce::TextButton> keys;
    juce::OwnedArray<ui::IconKey> icons;
    juce::OwnedArray<juce::Slider> knobs;
    SkinButton skin { "skin" };
    juce::ComboBox combo;
};
} // namespace

TEST (Snapshots, RenderEveryWidgetInEverySkin)
{
    ScopedLook look;
    for (auto s : allSkins())
    {
        ScopedSkin skin (s);
        // Refills the stored colours for this skin before a widget is drawn with them.
        look.lnf.applyColours();
        // The skin's name ends each file name; otherwise the next skin's pictures would have the
        // same names.
        const juce::String suffix = juce::String ("-") + skinName (s);

        Gallery gallery (look.lnf);
        testsupport::saveSnapshot (snapshot (gallery), "gallery" + suffix);

        for (int shape : { 0, 1, 2 })
        {
            ui::PlateView view;
            view.setBounds (0, 0, 440, 440);
            fillPicture (view.picture, shape);
            view.picture.hand = shape == 2;
            // Answers for indices 0 to 2. The array index is not checked, so the view must not ask
            // for a fourth point.
            view.getPoint = [] (int i) { return std::array { juce::Point<float> (0.3f, 0.4f), juce::Point<float> (0.2f, 0.75f), juce::Point<float> (0.78f, 0.7f) }[(size_t) i]; };
            view.orbit = [] { return 0.08f; };
            view.drift = [] { return 0.5f; };
            view.hovered = 1;
            // Dated 150 ms back, so the ripple is caught on its way instead of at its very start.
            // It is measured against the running clock, so its look may vary slightly between
            // runs.
            view.ripples.push_back ({ { 0.62f, 0.3f }, juce::Time::getMillisecondCounter() - 150 });
            testsupport::saveSnapshot (snapshot (view), "plate-" + juce::String (shape) + suffix);
        }

        std::vector<ui::RandomDock::Chip> chips;
        for (auto key : { "PLATE", "POINTS", "TONE", "SALT", "MOVE", "FX", "ECO", "SPACE", "GRANIZO" })
            chips.push_back ({ key, juce::String ("Roll ") + key });
        ui::RandomDock dock (chips, { { "ALL", { "PLATE", "POINTS", "TONE", "SALT", "MOVE", "FX", "ECO", "SPACE", "GRANIZO" } }, { "SOUND", { "TONE", "ECO" } } },
                             { "PLATE", "SALT" }, {});
        dock.setLookAndFeel (&look.lnf);
        dock.setBounds (0, 0, 600, 170);
        dock.setOriginal (true, false);
        testsupport::saveSnapshot (snapshot (dock), "random-dock" + suffix);
        dock.note = "RANDOM  PLATE SALT   (ON KEYS, FRESH, RIM, THE MIX LEVELS, TEMPO AND OUTPUT NEVER CHANGE)";
        // The second picture combines the long note with a width cut from 600 to 460.
        dock.setSize (460, 200);
        testsupport::saveSnapshot (snapshot (dock), "random-dock-narrow" + suffix);
        dock.setLookAndFeel (nullptr);

        vorn::tarnelo::UndoHistory undo { 30000, 50 };
        juce::ValueTree tree ("T");
        for (auto [label, v] : { std::pair { "PRESET  GLASS BELL", 1 }, { "RANDOM", 2 }, { "", 3 }, { "RESET", 4 } })
        {
            // An empty label ends at its first character, so that step gets an unnamed transaction
            // and the panel has to show a step without a name.
            undo.beginNewTransaction (*label ? ui::HistoryPanel::name (label) : juce::String());
            // The value differs at each step, because setting a property to the value it already
            // has records nothing to undo.
            tree.setProperty ("v", v, &undo.recorder());
        }
        // Takes back RESET, so v returns from 4 to 3 and the list holds a step that can be redone
        // beside those still done.
        undo.undo();
        ui::HistoryPanel history (undo);
        history.setLookAndFeel (&look.lnf);
        history.setBounds (0, 0, 320, 400);
        testsupport::saveSnapshot (snapshot (history), "history" + suffix);
        history.setLookAndFeel (nullptr);
    }

    juce::Component editor;
    editor.setSize (1180, 760);
    vorn::thanks::Page page ("VORN TARNELO");
    page.showOver (editor);
    // Set after showOver, which puts the time back to 0. At 4 seconds the lines have finished
    // fading in.
    page.time = 4;
    page.hover = 20;
    testsupport::saveSnapshot (snapshot (page), "thanks");
    page.setSize (700, 420);
    // Set after the resize, because a new size clamps the scroll position.
    page.scroll = 200;
    testsupport::saveSnapshot (snapshot (page), "thanks-small");
}
