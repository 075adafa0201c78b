#pragma once

#include <array>

namespace vorn::thanks
{
/** One line of the thanks page. Kinds: 0 a group heading, 1 a name, 3 the closing line,
    4 the dedication; only the closing line and the dedication use their note. */
struct Entry
{
    int kind;
    const char* text;
    const char* note;
};

/** The page's content: the dedication, four groups (a heading, then its names) and the
    closing line, in the order they are shown. */
extern const std::array<Entry, 82> entries;
} // namespace vorn::thanks
