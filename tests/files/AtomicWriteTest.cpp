// Writing the user's files: through a temporary file that no listing shows, through symbolic
// links to what they lead to, and never over something that is not a file.

#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include "TestSupport.h"
#include "files/UserFiles.h"

// Every fsync of this test program passes here on its way to the system, so that a test can see
// what was synced and what the folder held at that moment.
namespace
{
// Empty except while a test is watching. A test that sets it captures its own locals by reference,
// so it has to empty it again before it returns.
std::function<void (int fd)> onFsync;
} // namespace

// Defining the C library's own name in the program makes its calls to fsync come here. The C
// linkage is needed for the names to match.
extern "C" int fsync (int fd)
{
    if (onFsync)
        onFsync (fd);
    // Goes straight to the system call, because calling fsync here would call this function again.
    // The result and errno reach the caller as usual.
    return (int) ::syscall (SYS_fsync, fd);
}

namespace
{
using vorn::files::writeTextAtomically;

// Each test gets its own fixture and with it a new temporary folder, so the counts of entries
// start from nothing.
struct AtomicWrite : ::testing::Test
{
    testsupport::TempFolder temp;
    juce::File at (const char* name) const { return temp.folder.getChildFile (name); }

    // Makes the link at "from" and stores "to" in it as given. The target may be relative and need
    // not exist, which is how the dangling and looping links are made.
    static bool link (const juce::File& from, const juce::String& to)
    {
        return ::symlink (to.toRawUTF8(), from.getFullPathName().toRawUTF8()) == 0;
    }
    // Uses lstat, which looks at the link itself; stat would follow it and report the file behind.
    static bool isLink (const juce::File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
    }
    static juce::String linkText (const juce::File& f)
    {
        char buffer[4096] {};
        // readlink adds no terminating zero, so the length it returns is used to build the string.
        const auto n = ::readlink (f.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        return n < 0 ? juce::String() : juce::String (buffer, (size_t) n);
    }
    // The permission bits only, or -1 when the file can't be examined. It follows links.
    static int modeOf (const juce::File& f)
    {
        struct stat info {};
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }
    // Two counts that don't overlap: ordinary names first, then names starting with a dot. A
    // leftover temporary file is hidden, and the first count alone would miss it.
    int entries (const juce::File& folder) const
    {
        return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
               + folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
    }
};
} // namespace

TEST_F (AtomicWrite, ReplacesTheFileAndLeavesNothingBeside)
{
    const auto file = at ("sub/Warm.tarnelo");
    // The folder "sub" does not exist yet, so this first write also has to create it.
    ASSERT_TRUE (writeTextAtomically (file, "one"));
    ASSERT_TRUE (writeTextAtomically (file, juce::String::fromUTF8 ("zw\xc3\xb6lf\r\n")));
    EXPECT_EQ (file.loadFileAsString(), juce::String::fromUTF8 ("zw\xc3\xb6lf\r\n"));
    // z, w, l and f take one byte each, the umlaut two, and the line ending two: 8. A changed line
    // ending or encoding would alter the size.
    EXPECT_EQ (file.getSize(), 8);
    EXPECT_EQ (entries (file.getParentDirectory()), 1);

    // The user's permissions stay.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (writeTextAtomically (file, "two"));
    // The write replaces the file with a new one, which would not have this mode unless it was
    // carried over.
    EXPECT_EQ (modeOf (file), 0600);
}

TEST_F (AtomicWrite, LinksAreWrittenThroughAndStayLinks)
{
    const auto real = at ("elsewhere/Real.xml");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_TRUE (at ("here").createDirectory());

    struct Case
    {
        const char* what;
        const char* path;
        juce::String target; // as the link holds it
    };
    const Case cases[] = {
        { "absolute", "here/Abs.xml", real.getFullPathName() },
        { "relative", "here/Rel.xml", "../elsewhere/Real.xml" },
        { "a link to a link", "here/Chain.xml", "Abs.xml" },
    };
    for (const auto& c : cases)
        ASSERT_TRUE (link (at (c.path), c.target)) << c.what;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = at (c.path);
        EXPECT_EQ (vorn::files::writeTargetOf (file), real);
        ASSERT_TRUE (writeTextAtomically (file, juce::String ("through ") + c.what));
        EXPECT_TRUE (isLink (file));
        // Checked besides isLink() because a link made anew with another path to the same file
        // would pass that check.
        EXPECT_EQ (linkText (file), c.target);
        EXPECT_EQ (real.loadFileAsString(), juce::String ("through ") + c.what);
    }
    // The three links and nothing else. No temporary file may stay beside the links or beside the
    // real file.
    EXPECT_EQ (entries (at ("here")), 3);
    EXPECT_EQ (entries (at ("elsewhere")), 1);
    EXPECT_EQ (vorn::files::writeTargetOf (real), real);
}

TEST_F (AtomicWrite, WhatIsNoFileIsNeverWrittenOver)
{
    ASSERT_TRUE (at ("folder.xml").createDirectory());
    ASSERT_TRUE (at ("folder.xml/inside").create());
    // Merely opening a pipe for writing waits until someone reads from it, so the write has to see
    // what it is before opening it.
    ASSERT_EQ (::mkfifo (at ("pipe.xml").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (link (at ("dangling.xml"), "nowhere.xml"));
    // A link to itself never leads anywhere; following it has to end in a refusal, not in an
    // endless loop.
    ASSERT_TRUE (link (at ("loop.xml"), "loop.xml"));
    ASSERT_TRUE (link (at ("tofolder.xml"), "folder.xml"));

    for (const char* name : { "folder.xml", "pipe.xml", "dangling.xml", "loop.xml", "tofolder.xml" })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (writeTextAtomically (at (name), "text"));
    }
    EXPECT_TRUE (at ("folder.xml").isDirectory());
    EXPECT_EQ (at ("folder.xml").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (linkText (at ("dangling.xml")), "nowhere.xml");
    EXPECT_FALSE (at ("nowhere.xml").exists());
    // An empty File stands for "nothing to write to".
    EXPECT_EQ (vorn::files::writeTargetOf (at ("dangling.xml")), juce::File());
    // The five entries are the folder, the pipe and the three links.
    EXPECT_EQ (entries (temp.folder), 5) << "no temporary file left behind";
}

TEST_F (AtomicWrite, AWriteKilledHalfwayLeavesTheFileAndOnlyAHiddenTemporaryFile)
{
    const auto file = at ("Warm.tarnelo");
    ASSERT_TRUE (file.replaceWithText ("the user's preset"));
    // 29 bytes repeated 4000 times make 116000, far beyond the limit of 1000 set in the child.
    const juce::String big = juce::String::repeatedString ("<PARAM id=\"x\" value=\"0.5\"/>\r\n", 4000);

    // The child dies of SIGXFSZ in the middle of its write, as a process killed mid-save would.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // Set after the fork, so the limit holds for the child alone and the test program can go
        // on writing files.
        const rlimit small { 1000, 1000 };
        ::setrlimit (RLIMIT_FSIZE, &small);
        writeTextAtomically (file, big);
        ::_exit (0);
    }
    int status = 0;
    // Asks every 10 ms, up to 1000 times, so a child that hangs holds the test up for about ten
    // seconds and not for good.
    for (int waited = 0; waited < 1000 && ::waitpid (child, &status, WNOHANG) == 0; ++waited)
        ::usleep (10000);
    if (! WIFSIGNALED (status) && ! WIFEXITED (status))
    {
        ::kill (child, SIGKILL);
        ::waitpid (child, &status, 0);
        FAIL() << "the writing child did not finish";
    }
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGXFSZ) << "the child was to die mid-write";

    // The data goes to the temporary file first, so the preset is untouched until the whole text
    // is written.
    EXPECT_EQ (file.loadFileAsString(), "the user's preset");
    const auto left = temp.folder.findChildFiles (juce::File::findFiles, false, ".*");
    ASSERT_EQ (left.size(), 1) << "the half-written temporary file";
    EXPECT_TRUE (left[0].getFileName().startsWith (".saving-"));
    EXPECT_TRUE (left[0].getFileName().endsWith (".tmp"));
    // Not empty, which shows that the child died during the write and not before it.
    EXPECT_GT (left[0].getSize(), 0);
    // A listing by extension shows the preset only; the leftover has another extension and a
    // hidden name.
    EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "*.tarnelo"), juce::Array<juce::File> ({ file }));
}

TEST_F (AtomicWrite, TheFolderIsSyncedOnceTheNewFileIsInPlace)
{
    const auto file = at ("Warm.tarnelo");
    ASSERT_TRUE (file.replaceWithText ("old"));

    // Until the folder is synced, a power cut can bring the old entry back.
    const auto folderId = file.getParentDirectory().getFileIdentifier();
    int folderSyncs = 0;
    juce::String heldThen;
    onFsync = [&] (int fd) {
        // The temporary file may be synced through the same hook, so only a folder with the right
        // inode number is counted.
        struct stat info {};
        if (::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) && (juce::uint64) info.st_ino == folderId)
        {
            ++folderSyncs;
            // Read at the moment of the sync: if the rename came later, this would still be "old".
            heldThen = file.loadFileAsString();
        }
    };
    const bool written = writeTextAtomically (file, "new");
    // Emptied before the first assertion, since a failing ASSERT returns at once and would leave
    // the hook pointing at dead locals.
    onFsync = nullptr;

    ASSERT_TRUE (written);
    EXPECT_EQ (folderSyncs, 1);
    EXPECT_EQ (heldThen, "new") << "the folder is synced after the rename";
}

TEST_F (AtomicWrite, AnyNameTheFileSystemTakesCanBeSaved)
{
    // The temporary file's name is as long for every target: a target name of 255 bytes, the most
    // a file system takes (123 Cyrillic letters of two bytes and one of one, and the extension), saves.
    const auto longest = juce::String::repeatedString (juce::String::fromUTF8 ("\xd1\x8f"), 123) + "a.tarnelo";
    ASSERT_EQ (longest.getNumBytesAsUTF8(), 255u);
    for (const auto& name : { juce::String ("W.tarnelo"), longest })
    {
        SCOPED_TRACE (name.getNumBytesAsUTF8());
        const auto file = temp.folder.getChildFile (name);
        ASSERT_TRUE (writeTextAtomically (file, "one"));
        // The second save replaces an existing file, while the first one creates it; both have to
        // work with the longest name.
        ASSERT_TRUE (writeTextAtomically (file, "two"));
        EXPECT_EQ (file.loadFileAsString(), "two");
        EXPECT_EQ (file.getFileName(), name);
    }
    EXPECT_EQ (entries (temp.folder), 2) << "no temporary file left behind";
}
