#pragma once

#include <string>
#include <sys/types.h>

namespace windowtest
{
/** An X server of the test's own: Xvfb on a free display, with one screen of the given size. */
struct Xvfb
{
    pid_t pid = -1;      // -1 when it could not be started
    std::string display; // ":N" once it accepts connections; empty when it did not come up
};

/** Starts Xvfb and waits (up to 30 s) until it accepts connections. It ends with the test process
    also when that crashes; stopXvfb ends it before. */
Xvfb startXvfb (int width, int height);

void stopXvfb (Xvfb& server);
} // namespace windowtest
