// The pad panel as the editor shows it, in every skin, in AXES mode with the drive's figure and a
// trail and in CORNERS mode. With VORN_UI_SNAPSHOTS naming a folder the pictures are written there
// as PNG for a person to look at; the test itself checks only a few pixels.

#include "EditorProbe.h"
#include "Snapshots.h"
#include "editor/ViewMenu.h"
#include "ui/Palette.h"

using editortest::EditorFixture;
using vorn::tarnelo::Skin;

namespace
{
struct PadSnapshots : EditorFixture
{
    vorn::pad::Engine& pad = *processor.padEngine;

    void moveDot (float x, float y)
    {
        pad.axisParams[0]->setValueNotifyingHost (x);
        pad.axisParams[1]->setValueNotifyingHost (y);
    }
};

TEST_F (PadSnapshots, EveryPadInEverySkin)
{
    const struct
    {
        int id;
        Skin skin;
        const char* name;
    } skins[] = { { 3, Skin::silver, "silver" }, { 1, Skin::paper, "paper" }, { 2, Skin::vorn, "vorn" } };

    editor->togglePad();
    for (const auto& s : skins)
    {
        probe.chooseView (s.id, {});
        auto* panel = probe.padPanel();
        ASSERT_NE (panel, nullptr);

        // AXES, with a trail, the drive's figure and a readout.
        pad.applyTemplate (pad.setup.templates[0], false);
        moveDot (0.3f, 0.4f);
        pad.axisParams[2]->setValueNotifyingHost (0.6f);
        pad.axisParams[3]->setValueNotifyingHost (0.3f);
        pad.setDrive (true);
        for (int k = 0; k < 12; ++k)
        {
            moveDot (0.3f + 0.03f * (float) k, 0.4f + 0.02f * (float) k);
            panel->timerCallback();
        }
        auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 2.0f);
        testsupport::saveSnapshot (image, juce::String ("pad-axes-") + s.name);

        const auto& c = vorn::tarnelo::getPalette (s.skin).colours;
        const auto field = panel->getPadArea().getTopLeft().translated (20, 160) * 2;
        EXPECT_EQ (image.getPixelAt (field.x, field.y), c[3]) << s.name;

        // CORNERS, the pad off in the last one.
        pad.setDrive (false);
        pad.applyTemplate (pad.setup.templates[11], false);
        moveDot (0.7f, 0.75f);
        panel->timerCallback();
        image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 2.0f);
        testsupport::saveSnapshot (image, juce::String ("pad-corners-") + s.name);

        pad.set ("on", false);
        panel->timerCallback();
        testsupport::saveSnapshot (panel->createComponentSnapshot (panel->getLocalBounds(), true, 2.0f), juce::String ("pad-off-") + s.name);
        pad.set ("on", true);
    }
}
} // namespace
