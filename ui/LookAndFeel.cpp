/*
 * Paints the buttons, menus, combo boxes, sliders, knobs, tooltips, fields and panels of the
 * interface. The drawing methods fetch the current palette on each call, while JUCE's stock
 * drawing sees the copies that applyColours() puts into the colour ids, so that method has to run
 * again after a skin change. Most shapes have two forms: bevelled skins get white and shaded edges
 * that look raised or sunken, flat skins get plain fills and outlines. Buttons choose their form
 * through a "style" property, which background and caption read alike. Tooltip sizing and painting
 * share one layout and must agree on its margins.
 */
#include "ui/LookAndFeel.h"

#include <algorithm>
#include <cmath>
#include "ui/DialogColours.h"
#include "ui/EmbeddedTypefaces.h"
#include "ui/FontHelper.h"
#include "ui/Legible.h"

namespace vorn::tarnelo
{
namespace
{
    using juce::Colour;
    using RectF = juce::Rectangle<float>;

    // As used below: 0 window ground, 1 panel, 2 outlines and shade, 3 fields and menus, 4 button
    // and knob faces, 6 tracks and unlit marks, 7 dim text, 8 ink, 9 lamp. The index is a position
    // in the palette, so reordering the palette changes all of these.
    const Colour& col (const Palette& p, int index) { return p.colours[(size_t) index]; }

    Colour withAlphaByte (Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

    /** JUCE does not promise anything for negative sizes; every strip here is at least empty. */
    RectF rect (float x, float y, float w, float h) { return { x, y, std::max (0.0f, w), std::max (0.0f, h) }; }

    juce::String styleOf (const juce::Component& c)
    {
        // A component without the property yields an empty string, which ends up as "pill" like
        // any unknown style, so callers can compare against four known values.
        const auto style = c.getProperties()["style"].toString();
        return style == "preset" || style == "icon" || style == "lamp" ? style : juce::String ("pill");
    }

    /** The point at angle a (0 at twelve o'clock, clockwise) and radius r from a centre. */
    juce::Point<float> polar (float cx, float cy, float a, float r)
    {
        return { cx + r * std::sin (a), cy - r * std::cos (a) };
    }

    /** A disabled caption: dim text half-way to the panel, but never below contrast 3. */
    Colour disabledText (const Palette& p)
    {
        // Alpha is made full before the mix, so a translucent palette entry does not weaken the
        // caption. The mix goes 0.35 of the way to the panel colour.
        auto c = col (p, 7).withAlpha ((juce::uint8) 0xff).interpolatedWith (col (p, 1), 0.35f);
        if (legible::contrast (c, col (p, 1)) < 3.0f)
            c = legible::reach (c, col (p, 1), 3.0f);
        return c;
    }
} // namespace

LookAndFeel::~LookAndFeel() = default;

//==============================================================================
void LookAndFeel::applyColours()
{
    // These are copies and do not follow a later skin change. The dialog colours are set last, so
    // an id that appears in both lists ends with the dialog value.
    const auto& p = currentPalette();
    setColour (juce::ResizableWindow::backgroundColourId, col (p, 0));
    setColour (juce::PopupMenu::backgroundColourId, col (p, 3));
    setColour (juce::PopupMenu::textColourId, col (p, 8));
    setColour (juce::PopupMenu::headerTextColourId, col (p, 7));
    // The highlighted row inverts the menu: ink at 85 % as its ground and, on the next line, the
    // menu's ground colour as its text.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (col (p, 8), 0xd9));
    setColour (juce::PopupMenu::highlightedTextColourId, col (p, 3));
    setColour (juce::TooltipWindow::backgroundColourId, col (p, 3));
    setColour (juce::TooltipWindow::textColourId, col (p, 8));
    setColour (juce::AlertWindow::backgroundColourId, col (p, 1));
    setColour (juce::AlertWindow::textColourId, col (p, 8));
    setColour (juce::TextEditor::backgroundColourId, col (p, 3));
    setColour (juce::TextEditor::textColourId, col (p, 8));
    setColour (juce::TextEditor::outlineColourId, col (p, 6));
    setColour (juce::TextEditor::focusedOutlineColourId, col (p, 8));
    setColour (juce::TextButton::buttonColourId, col (p, 4));
    setColour (juce::TextButton::textColourOffId, col (p, 8));
    setColour (juce::ComboBox::textColourId, col (p, 8));
    setColour (juce::BubbleComponent::backgroundColourId, col (p, 3));
    setColour (juce::BubbleComponent::outlineColourId, col (p, 2));

    // The stock widgets of the windows JUCE draws (settings, file and alert dialogs) default to
    // light text for a dark ground.
    for (const auto& [id, colour] : dialogColours (p))
        setColour (id, colour);
}

//==============================================================================
juce::Font LookAndFeel::font (float h)
{
    // The floor means a smaller request makes no difference: 12, 12.5 and 13.5 all come out 14
    // high.
    return fonthelper::sans (std::max (14.0f, h), 0.06f);
}

juce::Font LookAndFeel::heading (float h)
{
    const auto& p = currentPalette();
    // Light and not bevelled picks the skin with the embedded face. The lower bound applies up to
    // a request of about 12: 10.5 would give 7.56 and is raised to 8.66.
    if (p.light && ! p.bevelled)
        return fonthelper::of (EmbeddedTypefaces::getInstance()->syncopate(), std::max (0.72f * h, 8.658009f), 0.2f);
    // Asking for 12 gives 15.6, but 10.5 gives 13.65, which font() then lifts to 14. From 16 on
    // the height passes unchanged.
    return font (h < 16.0f ? 1.3f * h : h);
}

bool LookAndFeel::hasMonaco()
{
    // Listing the installed typefaces is slow and fonts are requested while painting, so the
    // answer is kept. A font installed while the process runs is not noticed.
    static const bool has = juce::Font::findAllTypefaceNames().contains ("Monaco");
    return has;
}

juce::Font LookAndFeel::data (float h)
{
    // Both branches meet at a height of 10, where 0.92 * 10 = 9.2, so sizes do not jump there.
    if (currentPalette().bevelled && hasMonaco())
        return fonthelper::named ("Monaco", h < 10.0f ? 9.2f : 0.92f * h, 0.0f);
    return fonthelper::named (juce::Font::getDefaultMonospacedFontName(), std::max (10.0f, h), 0.04f);
}

juce::TextLayout LookAndFeel::tooltipLayout (const juce::String& text, float width)
{
    // The text colour is baked into the layout, so a layout kept across a skin change would show
    // the old colour; the callers here build a new one each time.
    juce::AttributedString s;
    s.append (text, font (13.5f), col (currentPalette(), 8));
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (s, width);
    return layout;
}

void LookAndFeel::drawField (juce::Graphics& g, juce::Rectangle<float> area, bool highlighted)
{
    // Flat skins take the early return with a fill and one outline; the code after it is for
    // bevelled skins.
    const auto& p = currentPalette();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (! p.bevelled)
    {
        g.setColour (highlighted ? col (p, 4).brighter (0.06f) : col (p, 3));
        g.fillRect (area);
        g.setColour (highlighted ? withAlphaByte (col (p, 8), 0x73) : col (p, 2));
        g.drawRect (area, 1.0f);
        return;
    }

    g.setColour (highlighted ? col (p, 3).darker (0.03f) : col (p, 3));
    g.fillRect (area);
    g.setColour (col (p, 2));
    // The outline lies one unit inside the area because the outermost ring is left for the shadow
    // and light lines.
    g.drawRect (rect (x + 1, y + 1, w - 2, h - 2), 1.0f);
    // Pressed into the surface: shadow on top and left, light on bottom and right.
    g.setColour (col (p, 2).brighter (0.55f));
    // The dark lines stop one unit short of the far corners and the light ones start one unit
    // late, so the top right and bottom left corners belong to neither.
    g.fillRect (rect (x, y, w - 1, 1));
    g.fillRect (rect (x, y, 1, h - 1));
    g.setColour (juce::Colours::white);
    g.fillRect (rect (x + 1, y + h - 1, w - 1, 1));
    g.fillRect (rect (x + w - 1, y + 1, 1, h - 1));
}

void LookAndFeel::drawPanel (juce::Graphics& g, juce::Rectangle<float> area, float, const juce::String& title)
{
    const auto& p = currentPalette();
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto ink = col (p, 8);

    if (p.bevelled)
    {
        // A shadow of the panel's size, shifted by one unit right and down. It goes first so that
        // the panel covers all but its right and bottom edge, which fall outside the area; the
        // caller must leave one unit free there.
        g.setColour (withAlphaByte (ink, 0x2e));
        g.fillRect (rect (x + 1, y + 1, w, h));
        g.setColour (col (p, 1));
        g.fillRect (area);
        g.setColour (col (p, 2));
        g.drawRect (area, 1.0f);

        // The bevel runs just inside the outline. White at top and left with shade at bottom and
        // right makes the panel look raised, the reverse of drawField().
        const float iw = std::max (0.0f, w - 2), ih = std::max (0.0f, h - 2);
        const auto shade = col (p, 2).brighter (0.55f);
        g.setColour (juce::Colours::white);
        g.fillRect (rect (x + 1, y + 1, iw - 1, 1));
        g.fillRect (rect (x + 1, y + 1, 1, ih - 1));
        g.setColour (shade);
        g.fillRect (rect (x + 2, y + ih, iw - 1, 1));
        g.fillRect (rect (x + iw, y + 2, 1, ih - 1));

        if (title.isEmpty())
            return;

        // Engraved band: alternating shade and light lines behind a plain patch for the title.
        const float bx = x + 5, bw = w - 10, by = y + 5;
        // Shade goes on by + 1, + 3 up to + 11 and white on by + 2, + 4 up to + 12: twelve rows,
        // six of each.
        g.setColour (shade);
        for (float ly = by + 1; ly < by + 13; ly += 2)
            g.fillRect (rect (bx, ly, bw, 1));
        g.setColour (juce::Colours::white);
        for (float ly = by + 2; ly < by + 13; ly += 2)
            g.fillRect (rect (bx, ly, bw, 1));

        const auto f = heading (10.5f);
        // The 16 extra units leave 8 of plain panel on either side of the title. The patch runs
        // from by - 1 to by + 14 and so hides all twelve lines behind it.
        const float bw2 = fonthelper::width (f, title) + 16;
        const auto box = rect (bx + bw / 2 - bw2 / 2, by - 1, bw2, 15);
        g.setColour (col (p, 1));
        g.fillRect (box);
        g.setColour (ink);
        g.setFont (f);
        g.drawText (title, box, juce::Justification::centred, true);
        return;
    }

    g.setColour (withAlphaByte (col (p, 1), 0xf5));
    g.fillRect (area);
    g.setColour (col (p, 2));
    g.drawRect (area, 1.0f);

    if (title.isEmpty())
        return;

    // "02  GENERADOR" splits at the first space into "02" and, once trimmed of the second space,
    // "GENERADOR". If the first word holds anything but digits, there is no badge and the whole
    // title is restored as the name.
    const int space = title.indexOfChar (' ');
    juce::String number = space < 0 ? title : title.substring (0, space);
    juce::String rest = space < 0 ? juce::String() : title.substring (space + 1).trim();
    const bool hasNumber = number.containsOnly ("0123456789");
    if (! hasNumber)
        rest = title;

    // With a badge, which covers x + 12 to x + 32, the name moves to x + 38; without one it starts
    // where the badge would.
    float tx = x + 12;
    const float ty = y + 10;
    if (hasNumber)
    {
        const auto badge = rect (tx, ty, 20, 13);
        g.setColour (withAlphaByte (ink, 0xd1));
        g.fillRect (badge);
        g.setColour (col (p, 3));
        g.setFont (data (10.0f));
        g.drawText (number, badge, juce::Justification::centred, true);
        tx = x + 38;
    }
    g.setColour (withAlphaByte (ink, 0xcc));
    g.setFont (heading (10.5f));
    // The name has a fixed width of 300, independent of the panel's; a longer one ends in an
    // ellipsis.
    g.drawText (rest, rect (tx, ty - 1, 300, 15), juce::Justification::centredLeft, true);
}

//==============================================================================
void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                        bool highlighted, bool down)
{
    const auto& p = currentPalette();
    const auto style = styleOf (button);
    // One less than the button's size, so that R sits half a unit in from each edge. The lower
    // bound of zero covers buttons not yet laid out.
    const float W = (float) std::max (0, button.getWidth() - 1), H = (float) std::max (0, button.getHeight() - 1);
    const RectF R (0.5f, 0.5f, W, H);
    const bool on = button.getToggleState();
    // A toggled button keeps the pressed look on bevelled skins after the mouse is released.
    const bool pressed = on || down;
    const auto ink = col (p, 8);

    // Such a button is a bare caption with no ground, in any state.
    if (style == "preset")
        return;

    // A faint tint on hover or press is all it gets; being toggled on leaves no mark here.
    if (style == "icon")
    {
        if (highlighted || down)
        {
            g.setColour (withAlphaByte (ink, 0x14));
            g.fillRect (R);
        }
        return;
    }

    const bool lamp = style == "lamp";
    if (p.bevelled)
    {
        const auto face = pressed ? col (p, 4).darker (0.18f) : highlighted ? col (p, 4).brighter (0.06f) : col (p, 4);
        // The face leaves room for the outline. With a button 60 wide, W is 59 and fw 56, so the
        // face covers 2 to 58 between outlines at 1 and 59.
        const float fw = std::max (0.0f, W - 3), fh = std::max (0.0f, H - 3);
        g.setColour (face);
        g.fillRect (rect (2, 2, fw, fh));

        const auto L = col (p, 2).brighter (0.55f);
        // Swapping the light and the shaded edges turns the raised key into a sunken one.
        g.setColour (pressed ? L : juce::Colours::white);
        g.fillRect (rect (2, 2, fw - 1, 1));
        g.fillRect (rect (2, 2, 1, fh - 1));
        g.setColour (pressed ? juce::Colours::white : L);
        g.fillRect (rect (3, fh + 1, fw - 1, 1));
        g.fillRect (rect (fw + 1, 3, 1, fh - 1));

        // An outline with open corners.
        g.setColour (col (p, 2));
        g.drawLine (3, 1, W - 2, 1, 1.0f);
        g.drawLine (3, H, W - 2, H, 1.0f);
        g.drawLine (1, 3, 1, H - 2, 1.0f);
        g.drawLine (W, 3, W, H - 2, 1.0f);

        if (lamp)
        {
            // H / 2 - 2 puts the middle of this 5-unit square at half the button's full height.
            // The lamp follows the toggle state alone, so a mere press does not light it.
            const RectF square (5.5f, H / 2 - 2, 5, 5);
            g.setColour (on ? col (p, 9) : col (p, 6));
            g.fillRect (square);
            g.setColour (col (p, 2));
            g.drawRect (square, 1.0f);
        }
        return;
    }

    // On flat skins a lamp button takes the lamp colour where others take ink. Holding the mouse
    // down changes nothing here; only the toggle state and hover do.
    const auto c = lamp ? col (p, 9) : ink;
    if (on)
    {
        g.setColour (withAlphaByte (c, 0xd9));
        g.fillRect (R);
    }
    else
    {
        drawField (g, R, highlighted);
    }
    if (lamp)
    {
        // When on, the whole key is filled with the lamp colour, so the lamp itself switches to
        // the field colour to stay visible.
        g.setColour (on ? col (p, 3) : withAlphaByte (c, 0x73));
        g.fillRect (RectF (4.5f, H / 2 - 1.5f, 4, 4));
    }
}

void LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto& p = currentPalette();
    const auto style = styleOf (button);
    const auto ink = col (p, 8);
    // Dim text is pushed to a contrast of at least 5 against the panel colour where the palette
    // allows it.
    const auto idle = legible::reach (col (p, 7), col (p, 1), 5.0f);

    // The caption has to match what drawButtonBackground() painted. On flat skins a toggled button
    // is filled with ink or lamp colour, so its text takes the field colour; a bevelled face stays
    // near its own colour, so ink serves both states.
    Colour colour;
    if (style == "icon")
        colour = highlighted ? ink : idle;
    else if (style == "preset")
        colour = highlighted ? ink : withAlphaByte (ink, 0xe6);
    else if (p.bevelled)
        colour = ink;
    else
        colour = button.getToggleState() ? col (p, 3) : highlighted ? ink : idle;

    if (! button.isEnabled()) // false also when a parent is disabled
        colour = disabledText (p);

    // The pill and lamp captions ask for 12 but are drawn at the 14 minimum of font().
    const auto f = style == "preset" ? font (15.5f) : style == "icon" ? font (16.0f) : font (12.0f);

    auto area = button.getLocalBounds();
    // Taking the strip off the left moves the centred caption away from the lamp by half that
    // amount, 4.5 or 3 units.
    if (style == "lamp")
        area.removeFromLeft (std::min (button.getWidth(), p.bevelled ? 9 : 6));

    g.setColour (colour);
    g.setFont (f);
    // A single line that may be squeezed to 75 % of its width before it is shortened.
    g.drawFittedText (button.getButtonText(), area, juce::Justification::centred, 1, 0.75f);
}

//==============================================================================
bool LookAndFeel::shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options& options)
{
    // At 50 % a menu would shrink to text 5 px high, and the view menu is the way back to 100 %.
    const auto* target = options.getTargetComponent();
    // A target shown at 0.5 returns false, which leaves the menu at full size; at 1.5 the menu
    // grows with it. Without a target there is no scale to guard against.
    return target == nullptr || juce::Component::getApproximateScaleFactorForComponent (target) >= 1.0f;
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto& p = currentPalette();
    const auto ink = col (p, 8);
    g.fillAll (col (p, 3));
    g.setColour (withAlphaByte (ink, p.bevelled ? 0xe6 : 0x4c));
    g.drawRect (0, 0, width, height, 1);
    if (p.bevelled)
    {
        // The menu cannot draw outside its own bounds, so this shadow goes over the right and
        // bottom outline. Starting 2 units in gives it the offset of a cast shadow.
        g.setColour (withAlphaByte (ink, 0x40));
        g.fillRect (rect ((float) width - 1, 2, 1, (float) height - 2));
        g.fillRect (rect (2, (float) height - 1, (float) width - 2, 1));
    }
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return font (15.0f);
}

int LookAndFeel::getPopupMenuBorderSize()
{
    return 4;
}

//==============================================================================
void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& p = currentPalette();
    const RectF R (0.5f, 0.5f, (float) std::max (0, width - 1), (float) std::max (0, height - 1));
    // The argument true counts child components too. The box's text label covers most of it, and
    // without this the highlight would go out when the pointer is over the text.
    drawField (g, R, box.isMouseOver (true));

    // R.getWidth() + 0.5 is the right edge of the field, and the arrow is centred 9 units left of
    // it: at 90.5 in a box 100 wide.
    const float cx = R.getWidth() + 0.5f - 9, cy = R.getHeight() / 2 + 0.5f;
    juce::Path arrow;
    arrow.addTriangle (cx - 3, cy - 1.5f, cx + 3, cy - 1.5f, cx, cy + 2);
    g.setColour (box.isEnabled() ? withAlphaByte (col (p, 8), 0x99) : withAlphaByte (col (p, 7), 0x66));
    g.fillPath (arrow);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return font (12.5f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keeps the text off the arrow: a box 100 wide has its label from 4 to 88.
    label.setBounds (4, 0, box.getWidth() - 16, box.getHeight());
    label.setFont (getComboBoxFont (box));
    // The label stores this colour, so after a skin change it stays as it is until this method
    // runs again, unlike the parts fetched from the palette on each paint.
    label.setColour (juce::Label::textColourId, col (currentPalette(), 8));
    label.setJustificationType (juce::Justification::centredLeft);
}

//==============================================================================
void LookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float,
                                    float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto& p = currentPalette();
    // The drawing treats the slider as horizontal whatever its style: a thin track, a bar for the
    // value and an upright thumb.
    const float cy = (float) y + (float) height / 2;
    g.setColour (col (p, 6));
    g.fillRect (rect ((float) x, cy - 0.5f, (float) width, 1));

    // A slider whose minimum is below zero fills from the middle. The middle stands for zero when
    // the range is symmetric, such as -12 to 12. With x = 0, width 100 and the thumb at 30, the
    // bar runs from 30 to 50.
    const float anchor = slider.getMinimum() < 0.0 ? (float) x + (float) width / 2 : (float) x;
    g.setColour (withAlphaByte (col (p, 8), 0xcc));
    g.fillRect (rect (std::min (sliderPos, anchor), cy - 1.5f, std::abs (sliderPos - anchor), 3));
    g.fillRect (rect (sliderPos - 1, cy - 5.5f, 2, 11));
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                    float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& p = currentPalette();
    const auto ink = col (p, 8);
    const auto box = rect ((float) x + 2, (float) y + 2, (float) width - 4, (float) height - 4);
    const float cx = box.getCentreX(), cy = box.getCentreY();
    const float d = std::min (box.getWidth(), box.getHeight());
    const float r = d / 2;
    const bool enabled = slider.isEnabled();

    const float a = startAngle + position * (endAngle - startAngle);
    // Unlike the linear slider, a knob fills from the middle when its "bipolar" property is set,
    // not by its range. A missing property reads as false.
    const bool bipolar = (bool) slider.getProperties()["bipolar"];
    const float anchor = bipolar ? (startAngle + endAngle) / 2 : startAngle;
    // Sorted because a bipolar value may lie on either side of the anchor.
    const float lo = std::min (a, anchor), hi = std::max (a, anchor);

    const int n = d > 44.0f ? 28 : 20;
    const auto unlit = p.light ? col (p, 6).darker (0.12f) : col (p, 6).brighter (0.3f);
    for (int k = 0; k < n; ++k)
    {
        // Marks sit in the middle of n equal slices, so none falls on an end angle. With 20 marks,
        // position 0 lights none and 0.5 lights the first ten; a bipolar knob at 0.75 lights five,
        // k = 10 to 14.
        const float t = startAngle + ((float) k + 0.5f) * (endAngle - startAngle) / (float) n;
        // A disabled knob lights no marks, so just its faded pointer still shows the value.
        const bool lit = enabled && t >= lo && t <= hi;
        const auto p0 = polar (cx, cy, t, r - 1);
        // Both kinds start at the same outer radius; lit marks reach 5 units inwards, unlit ones
        // 2.5.
        const auto p1 = polar (cx, cy, t, lit ? r - 6 : r - 3.5f);
        g.setColour (lit ? withAlphaByte (ink, 0xd9) : unlit);
        g.drawLine ({ p0, p1 }, lit ? 2.0f : 1.0f);
    }

    // The lit marks end at r - 6, so the face keeps a gap of 3 to them. It needs d above 18, which
    // means an area of more than 22 on its shorter side.
    const float rf = r - 9;
    const RectF face (cx - rf, cy - rf, 2 * rf, 2 * rf);
    const bool hovered = slider.isMouseOverOrDragging();
    if (p.bevelled)
    {
        g.setColour (col (p, 4));
        g.fillEllipse (face);
        const float ra = rf - 1.5f;
        // The two arcs meet at 0.75 and again near -2.4, as 3.9 is almost a full turn on from
        // there. The white half is centred on the upper left, the side the light comes from on
        // panels and buttons too.
        juce::Path lit, shade;
        lit.addCentredArc (cx, cy, ra, ra, 0.0f, -2.4f, 0.75f, true);
        shade.addCentredArc (cx, cy, ra, ra, 0.0f, 0.75f, 3.9f, true);
        g.setColour (juce::Colours::white);
        g.strokePath (lit, juce::PathStrokeType (1.2f));
        g.setColour (col (p, 2).brighter (0.55f));
        g.strokePath (shade, juce::PathStrokeType (1.2f));
        g.setColour (hovered ? ink : col (p, 2));
        g.drawEllipse (face, 1.0f);
    }
    else
    {
        g.setColour (col (p, 3));
        g.fillEllipse (face);
        g.setColour (hovered ? withAlphaByte (ink, 0x99) : col (p, 2).brighter (0.2f));
        g.drawEllipse (face, 1.0f);
    }

    g.setColour (withAlphaByte (ink, enabled ? 0xf2 : 0x59));
    // Uses the same angle a as the marks, so the pointer always ends at the edge of the lit run.
    g.drawLine ({ polar (cx, cy, a, 0.25f * rf), polar (cx, cy, a, 0.92f * rf) }, 1.6f);
}

//==============================================================================
juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& text, juce::Point<int> pos,
                                                    juce::Rectangle<int> area)
{
    const auto layout = tooltipLayout (text, 300.0f);
    // Rounded up because drawTooltip() lays the text out again in exactly this width; losing a
    // fraction could push a word onto another line.
    const int tw = (int) std::ceil (layout.getWidth()), th = (int) std::ceil (layout.getHeight());
    // Past the middle of the area the tooltip goes to the other side of the pointer. In an area 0
    // to 800 wide, a pointer at 500 with text 120 wide gives x = 346 and a right edge at 488, 12
    // short of the pointer.
    const int x = pos.x > area.getX() + area.getWidth() / 2 ? pos.x - tw - 34 : pos.x + 16;
    const int y = pos.y > area.getY() + area.getHeight() / 2 ? pos.y - th - 24 : pos.y + 20;
    // The 22 and 16 are the margins drawTooltip() uses, 11 at each side and 8 above and below;
    // change them in both places.
    return juce::Rectangle<int> (x, y, tw + 22, th + 16).constrainedWithin (area);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto& p = currentPalette();
    const auto ink = col (p, 8);
    g.setColour (col (p, 3));
    g.fillRect (0, 0, width, height);
    g.setColour (withAlphaByte (ink, p.bevelled ? 0xe6 : 0x66));
    g.drawRect (0, 0, width, height, 1);
    if (! p.bevelled)
    {
        g.setColour (withAlphaByte (ink, 0x66));
        // The stripe fits in the 11-unit left margin, so it does not touch the text.
        g.fillRect (0, 0, 3, height);
    }
    tooltipLayout (text, (float) width - 22).draw (g, rect (11, 8, (float) width - 22, (float) height - 16));
}
} // namespace vorn::tarnelo
