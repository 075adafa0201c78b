/* A second LV2 plug-in, as small as one can be: one audio output that stays silent. The build
   puts it on the plug-in validator's LV2 search path beside ours, where a user's other plug-ins
   would be, so that the validator's LV2 run shows it picks ours out. */

#include <lv2/core/lv2.h>
#include <stdlib.h>
#include <string.h>

typedef struct
{
    float* out;
} Silence;

static LV2_Handle instantiate (const LV2_Descriptor* descriptor, double rate, const char* bundle,
                               const LV2_Feature* const* features)
{
    (void) descriptor;
    (void) rate;
    (void) bundle;
    (void) features;
    return calloc (1, sizeof (Silence));
}

static void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    if (port == 0)
        ((Silence*) handle)->out = (float*) data;
}

static void run (LV2_Handle handle, uint32_t samples)
{
    Silence* s = (Silence*) handle;
    if (s->out != NULL)
        memset (s->out, 0, samples * sizeof (float));
}

static void cleanup (LV2_Handle handle)
{
    free (handle);
}

static const LV2_Descriptor descriptor = {
    "urn:kelmwright:another", instantiate, connectPort, NULL, run, NULL, cleanup, NULL
};

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? &descriptor : NULL;
}
