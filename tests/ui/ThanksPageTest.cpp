/*
 * Drives the thanks page by calling its mouse, key and timer handlers directly and reading its
 * public state, without waiting for real events. Layout builds the item list from the size of the
 * page and clamps the scroll; the timer advances the time, which governs the fading. Tests that
 * depend on a moment set that time themselves after showOver, which resets it. The table of
 * entries is checked first, as the number of names and the row breaks expected later follow from
 * it, and the clickable name area is tested separately at the end.
 */
#include "UiTestSupport.h"
#include "ui/FontHelper.h"
#include "ui/NameSpot.h"
#include "ui/ThanksEntries.h"
#include "ui/ThanksPage.h"

using vorn::thanks::Page;
using namespace uitest;

TEST (ThanksEntries, KindsOrderAndCountsOfTheTable)
{
    const auto& e = vorn::thanks::entries;
    // One opening entry, 4 headings, 32 + 22 + 3 + 19 = 76 names and one closing entry make 82. A
    // fatal check, since front() and back() need a table that is not empty.
    ASSERT_EQ (e.size(), 82u);
    EXPECT_EQ (e.front().kind, 4);
    EXPECT_GT (juce::String (e.front().note).length(), 90);
    EXPECT_EQ (e.back().kind, 3);
    EXPECT_LT (juce::String (e.back().note).length(), 91);

    std::vector<int> groups;
    // Leaves out the first and last entries, whose kinds are tested above. A kind 0 entry opens a
    // group with a count of 0, and each kind 1 entry after it adds one.
    for (size_t i = 1; i + 1 < e.size(); ++i)
    {
        if (e[i].kind == 0)
            groups.push_back (0);
        else
        {
            ASSERT_EQ (e[i].kind, 1) << i;
            // Stops the test if a name comes before the first heading, where groups.back() would
            // have nothing to refer to.
            ASSERT_FALSE (groups.empty());
            ++groups.back();
        }
        EXPECT_TRUE (juce::String (e[i].text).isNotEmpty());
    }
    EXPECT_EQ (groups, (std::vector<int> { 32, 22, 3, 19 }));
}

namespace
{
// The order of the members matters: the look is installed before the page is built, and on the way
// out the page goes first, then its parent, then the look.
struct Shown
{
    explicit Shown (int w, int h)
    {
        // The size comes before showOver, because the page takes its bounds from the editor when
        // shown.
        editor.setSize (w, h);
        page.showOver (editor);
    }
    ScopedLook look;
    juce::Component editor;
    Page page { "VORN TARNELO" };
};

/** Groups consecutive name items sharing a y into rows. */
std::vector<std::vector<const Page::Item*>> rowsOf (const Page& page)
{
    // The pointers refer into page.items, so the rows are valid until the page lays itself out
    // again.
    std::vector<std::vector<const Page::Item*>> rows;
    for (auto& item : page.items)
    {
        if (item.style != Page::name)
            continue;
        // An exact comparison of floats works here because the names of one row share a single y
        // value. It relies on the items being stored in reading order.
        if (rows.empty() || rows.back().front()->y != item.y)
            rows.emplace_back();
        rows.back().push_back (&item);
    }
    return rows;
}
} // namespace

TEST (ThanksPage, LaysOutCentredRowsOverTheEditorCanvas)
{
    Shown s (1180, 760);
    const auto& page = s.page;
    ASSERT_EQ (page.items.size(), 86u);
    EXPECT_EQ (page.items[0].text, "THANK YOU");
    EXPECT_EQ (page.items[1].text, "VORN TARNELO exists because of these people.");
    EXPECT_FLOAT_EQ (page.items[0].x, 40.0f); // content width 1100, left edge 40
    EXPECT_FLOAT_EQ (page.items[0].width, 1100.0f);
    for (size_t i = 0; i < page.items.size(); ++i)
        EXPECT_FLOAT_EQ (page.items[i].order, (float) i);

    const float S = page.items[5].font.getHeight(); // a name
    // Gaps shrink with the names: G is 30 at size 17 and about 19.4 at size 11.
    const float k = S / 17, G = 30 * k;
    // The bottom 30 pixels are kept for the hint.
    EXPECT_LE (page.contentHeight, 760.0f - 30);
    if (S < 17.0f) // the next larger size would have overflowed
        EXPECT_GT (page.contentHeight, 0.0f);

    const auto rows = rowsOf (page);
    size_t names = 0;
    for (auto& row : rows)
    {
        names += row.size();
        float total = 0;
        // An item's box is 4 pixels wider than its text, 2 on each side. Hence the 2 in the edge
        // sums below, and the G - 4 left between neighbouring boxes.
        for (auto* item : row)
            total += item->width - 4;
        const float left = row.front()->x + 2 - 40, right = 1140 - (row.back()->x + row.back()->width - 2);
        EXPECT_NEAR (left, right, 0.01f);                        // centred; no gap before the first name
        EXPECT_LE (total + (float) (row.size() - 1) * G, 1100.01f); // fits the content width
        for (size_t i = 1; i < row.size(); ++i)
            EXPECT_NEAR (row[i]->x - (row[i - 1]->x + row[i - 1]->width), G - 4, 0.01f);
        EXPECT_NEAR (row.front()->height, 1.75f * S, 0.001f);
    }
    EXPECT_EQ (names, 76u);

    // A row is broken only where the next name would not fit.
    for (size_t r = 0; r + 1 < rows.size(); ++r)
    {
        // Consecutive order numbers mean that nothing stands between the two rows, so the break
        // can only be due to width.
        if (rows[r + 1].front()->order != rows[r].back()->order + 1)
            continue; // a heading between them
        float total = 0;
        for (auto* item : rows[r])
            total += item->width - 4;
        const float next = rows[r + 1].front()->width - 4;
        // Counts one gap per name in the row, the last being the gap before the next name. Five
        // names of 900 in total with G = 30 make 1050, so a next name must be wider than 50 to
        // justify the break.
        EXPECT_GT (total + (float) rows[r].size() * G + next, 1100.0f);
    }

    // Short content is centred vertically in the height above the hint.
    Shown tall (1180, 2000);
    // 1970 is the height of 2000 less the 30 for the hint. With a content height of 970 the spare
    // 1000 would be halved, and the title would stand at 34 + 500 = 534.
    EXPECT_NEAR (tall.page.items[0].y, 34 + (1970 - tall.page.contentHeight) / 2, 0.01f);
    EXPECT_FLOAT_EQ (tall.page.items[5].font.getHeight(), 17.0f);
    EXPECT_EQ (tall.page.hint(), "CLICK OR ESC = CLOSE");
}

TEST (ThanksPage, SmallPagesKeepSize11AndScrollWithinTheClamp)
{
    Shown s (420, 300);
    auto& page = s.page;
    EXPECT_FLOAT_EQ (page.items[5].font.getHeight(), 11.0f);
    EXPECT_EQ (page.hint(), "SCROLL = MOVE   CLICK OR ESC = CLOSE");
    // The furthest scroll is the part of the content that does not fit above the hint: its height
    // less 270.
    const float limit = page.contentHeight - (300 - 30);
    ASSERT_GT (limit, 0.0f);

    // A step of 0.25 moves 40 pixels, so -100 asks for 16000 and is certain to run into the lower
    // clamp.
    juce::MouseWheelDetails wheel { 0, -100.0f, false, false, false };
    page.mouseWheelMove (mouse (page, { 10, 10 }), wheel);
    EXPECT_FLOAT_EQ (page.scroll, limit);
    wheel.deltaY = 0.25f;
    page.mouseWheelMove (mouse (page, { 10, 10 }), wheel);
    EXPECT_FLOAT_EQ (page.scroll, limit - 40);

    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::pageUpKey)));
    // The 40 pixels already scrolled back and two page steps of 500 make 1040; a shorter content
    // stops at 0.
    EXPECT_FLOAT_EQ (page.scroll, std::max (0.0f, limit - 1040));
    page.scroll = 0;
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_FLOAT_EQ (page.scroll, std::min (limit, 120.0f));
    EXPECT_TRUE (page.keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_FLOAT_EQ (page.scroll, 0.0f);

    // Growing the page clamps the scroll again.
    page.scroll = limit;
    s.editor.setSize (1180, 4000);
    // At 4000 pixels the whole content fits, so the only scroll position left is 0.
    page.setSize (1180, 4000);
    EXPECT_FLOAT_EQ (page.scroll, 0.0f);
}

TEST (ThanksPage, ZeroSizeKeepsTheLayout)
{
    Shown s (800, 600);
    const auto count = s.page.items.size();
    const auto firstY = s.page.items[0].y;
    // Both calls leave one side at zero, first the width and then the height. The page must keep
    // its old items instead of laying out into no space.
    s.page.setSize (0, 600);
    s.page.setSize (800, 0);
    EXPECT_EQ (s.page.items.size(), count);
    EXPECT_EQ (s.page.items[0].y, firstY);
}

TEST (ThanksPage, KeysCloseOrScrollOnlyWithoutModifiers)
{
    Shown s (420, 300);
    int closes = 0;
    // Setting onClose replaces the default hiding, so one page can take several closing keys and
    // the calls can be counted.
    s.page.onClose = [&] { ++closes; };
    for (int code : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey, juce::KeyPress::spaceKey })
        EXPECT_TRUE (s.page.keyPressed (juce::KeyPress (code)));
    EXPECT_EQ (closes, 3);

    // A false result tells JUCE that the key was not used, so it can travel on to other
    // components. Shift takes even Escape away from the page.
    for (int code : { juce::KeyPress::downKey, juce::KeyPress::upKey, juce::KeyPress::escapeKey, juce::KeyPress::pageDownKey })
        EXPECT_FALSE (s.page.keyPressed (juce::KeyPress (code, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (s.page.keyPressed (juce::KeyPress ('q')));
    EXPECT_FALSE (s.page.keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
    EXPECT_EQ (closes, 3);
    EXPECT_FLOAT_EQ (s.page.scroll, 0.0f);

    // A right click closes as well; the page does not ask which button was released.
    s.page.mouseUp (mouse (s.page, { 5, 5 }, rightButton));
    EXPECT_EQ (closes, 4);
}

TEST (ThanksPage, OpeningAgainReplaysFromTheTopAndTheDefaultCloseHides)
{
    Shown s (420, 300);
    auto& page = s.page;
    EXPECT_TRUE (page.isVisible());
    EXPECT_EQ (page.getParentComponent(), &s.editor);
    EXPECT_EQ (page.getBounds(), s.editor.getLocalBounds());

    page.timerCallback();
    EXPECT_NEAR (page.time, 0.033f, 1e-6f);
    page.scroll = 50;
    page.showOver (s.editor);
    EXPECT_EQ (page.time, 0.0f);
    EXPECT_EQ (page.scroll, 0.0f);
    // Showing the page again must reuse the same child and not add a second one.
    EXPECT_EQ (s.editor.getNumChildComponents(), 1);

    page.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (page.isVisible());
}

TEST (ThanksPage, TimerSlowsDownOnceEveryLineHasFadedIn)
{
    Shown s (420, 300);
    auto& page = s.page;
    page.time = 2.99f;
    page.timerCallback(); // 3.023: past 3, the period becomes 66 ms
    EXPECT_NEAR (page.time, 3.023f, 1e-4f);
    // Each tick adds the period in force, so the page's clock keeps its pace with half as many
    // callbacks: 3.023 + 0.066 = 3.089.
    page.timerCallback();
    EXPECT_NEAR (page.time, 3.089f, 1e-4f);
}

TEST (ThanksPage, HoverFollowsNameItemsOnly)
{
    Shown s (1180, 760);
    auto& page = s.page;
    const auto it = std::find_if (page.items.begin(), page.items.end(), [] (auto& i) { return i.style == Page::name; });
    ASSERT_NE (it, page.items.end());
    const int index = (int) std::distance (page.items.begin(), it);

    // Item and mouse positions can be compared directly because the scroll is still 0.
    page.mouseMove (mouse (page, { it->x + 1, it->y + 1 }));
    EXPECT_EQ (page.hover, index);
    page.mouseMove (mouse (page, { it->x - 1, it->y + 1 })); // just left of its box
    EXPECT_EQ (page.hover, -1);
    page.mouseMove (mouse (page, { page.items[0].x + 10, page.items[0].y + 5 })); // the title is no name
    EXPECT_EQ (page.hover, -1);
    // Hovers once more, so that mouseExit has something to clear.
    page.mouseMove (mouse (page, { it->x + 1, it->y + 1 }));
    page.mouseExit (mouse (page, { 0, 0 }));
    EXPECT_EQ (page.hover, -1);
}

TEST (ThanksPage, PaintsTheGroundGroovesAndFadesLinesIn)
{
    Shown s (400, 300);
    auto& page = s.page;
    page.time = 0;
    const auto early = snapshot (page);
    // The dark ground, with a groove at W / 4 darker than its neighbour.
    EXPECT_LT (early.getPixelAt (100, 150).getBrightness(), early.getPixelAt (97, 150).getBrightness());
    EXPECT_LT (early.getPixelAt (200, 5).getBrightness(), 0.12f);
    // Takes the brightest pixel, because thin letters on a dark ground would hardly move an
    // average.
    auto brightest = [] (const juce::Image& image, juce::Rectangle<int> area) {
        float b = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                b = std::max (b, image.getPixelAt (x, y).getBrightness());
        return b;
    };
    // The hint fades in from 1.5 s.
    const juce::Rectangle<int> hintBand (0, 300 - 24, 400, 16);
    EXPECT_LT (brightest (early, hintBand), 0.12f);
    page.time = 2.5f;
    EXPECT_GT (brightest (snapshot (page), hintBand), 0.15f);
    page.time = 0;
    // Nothing is lettered before a quarter of a second.
    const auto title = page.items[0];
    const juce::Rectangle<int> titleBox ((int) title.x, (int) title.y, (int) title.width, (int) title.height);
    EXPECT_LT (brightest (early, titleBox), 0.2f);
    page.time = 3;
    EXPECT_GT (brightest (snapshot (page), titleBox), 0.25f);
}

TEST (NameSpot, OnlyAPlainClickInsideOpens)
{
    vorn::thanks::NameSpot spot;
    spot.setBounds (20, 12, 120, 32);
    int clicks = 0;
    // Calling an empty std::function would throw, so the spot has to test for a handler first.
    spot.mouseUp (mouse (spot, { 5, 5 }, leftButton)); // no handler yet: nothing happens
    spot.onClick = [&] { ++clicks; };
    spot.mouseUp (mouse (spot, { 5, 5 }, rightButton));
    spot.mouseUp (mouse (spot, { 5, 5 }, ctrlLeft));
    // Positions are local to the spot, which is 120 wide, so x 150 lies outside wherever the spot
    // stands in its parent.
    spot.mouseUp (mouse (spot, { 150, 5 }, leftButton)); // released outside
    EXPECT_EQ (clicks, 0);
    spot.mouseUp (mouse (spot, { 5, 5 }, leftButton));
    EXPECT_EQ (clicks, 1);
}
