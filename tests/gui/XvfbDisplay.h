#pragma once

#include <string>

namespace windowtest
{
/** The display number that an Xvfb started with "-displayfd" writes to `fd` once it accepts
    connections (waiting up to 30 s); empty when it wrote none. Closes `fd`. */
std::string displayNumberFrom (int fd);
} // namespace windowtest
