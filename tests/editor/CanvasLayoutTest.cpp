// The canvas layout beyond the children's bounds: the panels and readout boxes, the title that
// moves the preset bar with the skin, and panels that open without moving anything else.

#include "EditorProbe.h"
#include "editor/TitleMetrics.h"

using namespace vorn::tarnelo;
using CanvasLayout = editortest::EditorFixture;

namespace
{
std::vector<juce::Rectangle<int>> boundsOfChildren (juce::Component& c)
{
    std::vector<juce::Rectangle<int>> all;
    for (auto* child : c.getChildren())
        all.push_back (child->getBounds());
    return all;
}
} // namespace

TEST_F (CanvasLayout, PanelsAndReadoutBoxes)
{
    struct Panel
    {
        const char* title;
        juce::Rectangle<int> bounds, readout;
    };
    const Panel panels[] = {
        { "02  GENERADOR", { 536, 64, 198, 216 }, { 548, 242, 174, 30 } },
        { "03  TONO", { 746, 64, 198, 216 }, { 758, 242, 174, 30 } },
        { "04  CUERPO", { 956, 64, 198, 216 }, { 968, 242, 174, 30 } },
        { "05  SAL", { 536, 292, 198, 216 }, { 548, 470, 174, 30 } },
        { "06  MOVIMIENTO", { 746, 292, 198, 216 }, { 758, 470, 174, 30 } },
        { "07  CAMBIO", { 956, 292, 198, 216 }, { 968, 470, 174, 30 } },
        { "08  ECO", { 536, 520, 198, 216 }, { 548, 698, 174, 30 } },
        { "09  ESPACIO", { 746, 520, 198, 216 }, { 758, 698, 174, 30 } },
        { "10  SALIDA", { 956, 520, 198, 216 }, { 968, 698, 174, 30 } },
        { "11  GRANIZO", { 24, 632, 500, 104 }, { 36, 692, 200, 26 } },
    };
    const auto& modules = probe.modules();
    ASSERT_EQ (modules.size(), std::size (panels));
    for (size_t i = 0; i < modules.size(); ++i)
    {
        EXPECT_EQ (modules[i].title, panels[i].title);
        EXPECT_EQ (modules[i].bounds, panels[i].bounds) << panels[i].title;
        EXPECT_EQ (modules[i].readout, panels[i].readout) << panels[i].title;
    }
    EXPECT_EQ (probe.plateArea(), juce::Rectangle<int> (24, 64, 500, 556));

    // GRANIZO keeps all six knobs on its first row; SALIDA, without a header line, starts higher.
    EXPECT_EQ (modules[9].row1.size(), 6u);
    EXPECT_TRUE (modules[9].row2.empty() && modules[9].tail.empty());
    EXPECT_TRUE (modules[8].head.empty());
    EXPECT_EQ (modules[8].row1[0]->getY(), 520 + 40);
    EXPECT_EQ (modules[8].row2[0]->getY(), 520 + 108);
}

TEST_F (CanvasLayout, TheTitleMovesThePresetBarButNotTheKeyRow)
{
    auto& content = probe.content();
    currentSkin() = Skin::silver;
    editor->layoutContent();
    const auto before = boundsOfChildren (content);
    const int widthBefore = TitleMetrics().width();

    currentSkin() = Skin::paper; // a wider display face for the title
    editor->layoutContent();
    const auto after = boundsOfChildren (content);
    const int shift = TitleMetrics().width() - widthBefore;
    ASSERT_NE (shift, 0);

    EXPECT_EQ (after[0].getWidth() - before[0].getWidth(), shift); // the thanks spot
    for (size_t i = 1; i <= 4; ++i)                                   // "<", the name, ">", SAVE
        EXPECT_EQ (after[i], before[i].translated (shift, 0)) << i;
    EXPECT_EQ (after.back(), before.back().translated (shift, 0)); // TEMPO
    for (size_t i = 5; i + 1 < after.size(); ++i)                     // everything else stays
        EXPECT_EQ (after[i], before[i]) << i;
}

TEST_F (CanvasLayout, OpeningAPanelMovesNothingElse)
{
    auto& content = probe.content();
    const auto before = boundsOfChildren (content);

    auto& dock = probe.openDock (false);
    EXPECT_EQ (dock.getBounds(), juce::Rectangle<int> (24, 560, 640, 176)); // nine chips: two rows
    auto after = boundsOfChildren (content);
    after.pop_back();
    EXPECT_EQ (after, before);

    // Laying out twice gives the same result.
    editor->layoutContent();
    auto again = boundsOfChildren (content);
    again.pop_back();
    EXPECT_EQ (again, before);
}
