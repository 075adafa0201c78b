// The canvas layout: every child of Content gets its rectangle in design units (1180 x 760).
// Positions are fixed numbers except where a width depends on the title's text or on how many
// controls or chips a group holds.

#include "editor/VornTarneloEditor.h"

#include <algorithm>
#include "editor/TitleMetrics.h"

using namespace vorn::tarnelo;

namespace
{
using Rect = juce::Rectangle<int>;

int heightOf (juce::Component* c) { return dynamic_cast<juce::ComboBox*> (c) != nullptr ? 22 : 21; }

/** A line of controls with their widths, from x, 6 units apart. */
void placeLine (const std::vector<std::pair<juce::Component*, int>>& line, int x, int y)
{
    for (auto& [c, width] : line)
    {
        c->setBounds (x, y, width, heightOf (c));
        x += width + 6;
    }
}

/** Step and inset of a row of n knobs 34 units wide in the 174 units of a grid panel. */
struct KnobSpacing
{
    explicit KnobSpacing (int n) : step (174 / std::max (n, 4)), inset ((step - 34) / 2) {}
    int step, inset;
};

void placeKnobRow (const std::vector<VornTarneloEditor::Knob*>& row, int left, int y)
{
    const KnobSpacing s ((int) row.size());
    for (size_t j = 0; j < row.size(); ++j)
        row[j]->setBounds (left + s.inset + (int) j * s.step, y, 34, 34);
}

/** The RANDOM dock and the RESET panel rise from the bottom edge at 736, one row for every
    seven chips. */
void placeDock (juce::Component* dock, int chips)
{
    if (dock == nullptr)
        return;
    const int rows = (chips + 6) / 7;
    dock->setBounds (24, 620 - 30 * rows, 640, 116 + 30 * rows);
}
} // namespace

void VornTarneloEditor::layoutContent()
{
    // 1. The thanks spot over the title.
    const int W = TitleMetrics().width();
    nameSpot.setBounds (20, 12, W + 8, 32);

    // 2. The preset bar, each key from the right edge of the one before.
    prevKey.setBounds (W + 38, 16, 24, 26);
    presetKey.setBounds (prevKey.getRight() + 26, 14, 190, 30);
    nextKey.setBounds (presetKey.getRight() + 2, 16, 24, 26);
    saveKey.setBounds (nextKey.getRight() + 8, 17, 46, 24);
    tempoKnob.setBounds (saveKey.getRight() + 16, 14, 30, 30);

    // 3. The key row.
    const std::pair<juce::Component*, int> keyRow[] = { { &randomKey, 948 }, { &undoKey, 974 },   { &redoKey, 1000 },
                                                        { &historyKey, 1026 }, { &resetKey, 1052 }, { &padKey, 1078 },
                                                        { &midiKey, 1104 },  { &skinKey, 1131 } };
    for (auto& [key, x] : keyRow)
        key->setBounds (x, 16, 26, 26);

    // 4. The plate column.
    plateArea = { 24, 64, 500, 556 };
    plateView.setBounds (54, 90, 440, 440);
    spillKey.setBounds (plateArea.getX() + 16, plateView.getBottom() + 14, 62, 22);
    if (manoSwitch != nullptr)
        manoSwitch->setBounds (spillKey.getRight() + 8, spillKey.getY(), 62, 22);

    // 5. The modules: GRANIZO ("11") under the plate, the others three to a row beside it.
    for (size_t i = 0; i < modules.size(); ++i)
    {
        auto& m = modules[i];
        if (m.title.substring (0, 2) == "11")
        {
            m.bounds = { plateArea.getX(), plateArea.getBottom() + 12, plateArea.getWidth(), 724 - plateArea.getBottom() };
            placeLine (m.head, m.bounds.getX() + 12, m.bounds.getY() + 28);
            const int n = (int) m.row1.size();
            for (int j = 0; j < n; ++j)
                m.row1[(size_t) j]->setBounds (m.bounds.getRight() - 44 * n - 7 + 44 * j, m.bounds.getY() + 30, 34, 34);
            m.readout = { m.bounds.getX() + 12, m.bounds.getY() + 60, m.bounds.getWidth() - 44 * n - 36, 26 };
            continue;
        }

        const int c = (int) i % 3, r = (int) i / 3;
        m.bounds = { plateArea.getRight() + 12 + 210 * c, 64 + 228 * r, 198, 216 };
        const int left = m.bounds.getX() + 12, top = m.bounds.getY();
        const bool noHead = m.head.empty();

        placeLine (m.head, left, top + 28);
        placeKnobRow (m.row1, left, top + (noHead ? 40 : 64));
        placeKnobRow (m.row2, left, top + (noHead ? 108 : 130));

        // The tail follows the second row's knobs, 4 units further when there are any.
        const int pad = m.row2.empty() ? 0 : 4;
        int x = left + (int) m.row2.size() * KnobSpacing ((int) m.row2.size()).step;
        for (auto& [control, width] : m.tail)
        {
            control->setBounds (x + pad, top + (noHead ? 116 : 138), width, heightOf (control));
            x = control->getRight() + 6;
        }

        m.readout = { left, top + 178, 174, 30 };
    }

    // 6. Whichever side panel is open.
    if (randomDock != nullptr)
        placeDock (randomDock.get(), (int) randomDock->chips.size());
    if (resetPanel != nullptr)
        placeDock (resetPanel.get(), (int) resetPanel->chips.size());
    if (historyPanel != nullptr)
        historyPanel->setBounds (836, 64, 320, 400);
    if (padPanel != nullptr)
        padPanel->setBounds (240, 436, 700, 300);

    content.forgetBackdrop();
}

void VornTarneloEditor::Content::resized()
{
    owner.layoutContent();
}
