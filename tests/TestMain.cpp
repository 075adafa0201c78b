#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

// Every test process gets its own empty HOME (the processor and editor write files under it)
// and a fixed time zone, and initialises JUCE once.
int main (int argc, char** argv)
{
    auto base = std::filesystem::temp_directory_path() / ("tarnelo-test-" + std::to_string (::getpid()));
    std::filesystem::remove_all (base);
    std::filesystem::create_directories (base);
    ::setenv ("HOME", base.c_str(), 1);
    ::setenv ("TZ", "UTC", 1);
    ::tzset();

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all (base, ignored);
    return result;
}
