#pragma once

#include "pad/Template.h"
#include <vector>

namespace vorn::pad
{
/** The twelve factory pad templates, in menu order; the first is what a fresh pad gets. */
std::vector<Template> padTemplates();
} // namespace vorn::pad
