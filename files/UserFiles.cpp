#include "files/UserFiles.h"
#include "files/XmlGate.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::files
{
namespace
{
    void say (juce::String* whyNot, const char* text)
    {
        if (whyNot != nullptr)
            *whyNot = text;
    }

    /** The bytes of a regular file of at most maxReadBytes. What is checked is what is read: the
        file is looked at before it is opened (opening a FIFO would wait for a writer), opened
        without waiting and looked at again through the descriptor, in case something else took
        its place meanwhile. */
    std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::String* whyNot)
    {
        const auto* path = file.getFullPathName().toRawUTF8();
        struct stat info {};
        if (::stat (path, &info) != 0)
        {
            say (whyNot, errno == ENOENT || errno == ENOTDIR ? "FILE NOT FOUND"
                         : errno == EACCES                   ? "CANNOT READ FILE"
                                                             : "NOT A FILE");
            return {};
        }
        if (! S_ISREG (info.st_mode))
        {
            say (whyNot, "NOT A FILE");
            return {};
        }

        const int fd = ::open (path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
        {
            say (whyNot, "CANNOT READ FILE");
            return {};
        }
        struct Closer
        {
            int fd;
            ~Closer() { ::close (fd); }
        } closer { fd };

        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            say (whyNot, "NOT A FILE");
            return {};
        }
        if (info.st_size > maxReadBytes)
        {
            say (whyNot, "FILE TOO LARGE");
            return {};
        }

        // The size is checked on what was actually read, in case the file grew meanwhile.
        juce::MemoryBlock data;
        char buffer[16384];
        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                say (whyNot, "CANNOT READ FILE");
                return {};
            }
            if (got == 0)
                return data;
            data.append (buffer, (size_t) got);
            if ((juce::int64) data.getSize() > maxReadBytes)
            {
                say (whyNot, "FILE TOO LARGE");
                return {};
            }
        }
    }
} // namespace

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::String* whyNot, XmlReader reader)
{
    const auto data = readRegularFile (file, whyNot);
    if (! data.has_value())
        return {};

    auto xml = parseCheckedXml (static_cast<const char*> (data->getData()), data->getSize(), reader);
    if (xml == nullptr)
        say (whyNot, "NOT A VALID FILE");
    return xml;
}

bool writeTextAtomically (const juce::File& file, const juce::String& text)
{
    if (! file.getParentDirectory().createDirectory())
        return false;

    // A link is written through, so that it stays a link; what it leads to must be a file.
    const auto target = writeTargetOf (file);
    if (target == juce::File())
        return false;
    const auto targetPath = target.getFullPathName();
    struct stat existing {};
    const bool exists = ::stat (targetPath.toRawUTF8(), &existing) == 0;
    if (exists && ! S_ISREG (existing.st_mode))
        return false;

    // Hidden, and named so that no listing of presets, maps or templates ever matches it; its
    // length does not grow with the target's, so any name the file system takes can be saved.
    const auto folder = target.getParentDirectory();
    juce::String tempPath;
    int fd = -1;
    juce::Random random;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        tempPath = folder.getChildFile (".saving-" + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16) + ".tmp")
                       .getFullPathName();
        fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // The file keeps the permissions the user gave it.
    bool ok = ! exists || ::fchmod (fd, existing.st_mode & 0777) == 0;
    const char* data = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();
    while (ok && left > 0)
    {
        const auto written = ::write (fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
        {
            data += written;
            left -= (size_t) written;
        }
    }
    ok = ok && ::fsync (fd) == 0;
    ok = ::close (fd) == 0 && ok;
    ok = ok && ::rename (tempPath.toRawUTF8(), targetPath.toRawUTF8()) == 0;
    if (! ok)
    {
        ::unlink (tempPath.toRawUTF8());
        return false;
    }

    // Until the folder itself is synced, a power cut can bring the old entry back. The file is in
    // place whatever this gives (some file systems cannot sync a folder): no failure of the write.
    if (const int dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
    return true;
}

int toIntSaturated (const juce::var& value, int fallback)
{
    constexpr auto lo = (double) std::numeric_limits<int>::min();
    constexpr auto hi = (double) std::numeric_limits<int>::max();

    if (value.isVoid() || value.isUndefined())
        return fallback;
    if (value.isInt() || value.isBool())
        return (int) value;
    if (value.isInt64())
        return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, (juce::int64) value);
    if (value.isDouble())
    {
        auto d = (double) value;
        if (std::isnan (d))
            return 0;
        return (int) juce::jlimit (lo, hi, d);
    }
    if (value.isString())
    {
        auto t = value.toString().getCharPointer();
        t.incrementToEndOfWhitespace();
        bool negative = false;
        if (*t == '-' || *t == '+')
        {
            negative = (*t == '-');
            ++t;
        }
        juce::int64 n = 0;
        while (t.isDigit())
        {
            n = std::min<juce::int64> (n * 10 + (t.getAndAdvance() - '0'), (juce::int64) hi + 1);
        }
        if (negative)
            n = -n;
        return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, n);
    }
    return 0;
}

juce::File writeTargetOf (const juce::File& file)
{
    struct stat info {};
    const auto path = file.getFullPathName();
    if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
        return file;
    std::error_code error;
    const auto resolved = std::filesystem::canonical (std::filesystem::path (path.toStdString()), error);
    if (error)
        return {};
    return juce::File (juce::String (resolved.string()));
}
} // namespace vorn::files
