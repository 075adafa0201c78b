#pragma once

#include <vector>

/** The ten module panels of the editor as data: one row per control, in creation order. */
namespace vorn::tarnelo::modules
{
/** Which line of its panel a control stands on. */
enum class Line
{
    head, // the line under the title, left to right, each with its width
    row1, // the first row of knobs
    row2, // the second row of knobs
    tail  // after the second row's knobs, on its line, each with its width
};

/** How the control is made. */
enum class Make
{
    onSwitch, // the module's ON switch: caption "ON", style "lamp", the tip gets " (OFF keeps every setting)"
    choice,   // a choice box showing the parameter's choices
    knob,     // a knob with the caption under it
    toggle    // a switch with the caption as its text, in the given style
};

struct Control
{
    Line line;
    Make make;
    int param;           // row of the parameter table, also the control's MIDI target
    const char* caption; // knob caption or switch text; "" for the rest
    int width;           // design width in the head and tail lines; 0 for knobs
    const char* tip;
    bool bipolar = false; // a knob drawn from the centre of its range
    const char* style = "";
};

struct Module
{
    const char* title; // "02  GENERADOR": the two-digit number, two blanks, the section's name
    std::vector<Control> controls;
};

/** The ten modules "02" to "11" in order of their numbers: 83 controls in all. */
const std::vector<Module>& table();
} // namespace vorn::tarnelo::modules
