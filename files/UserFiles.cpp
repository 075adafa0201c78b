#include "files/UserFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn::files
{
namespace
{
    bool isRegularFile (const juce::File& file)
    {
        struct stat info {};
        if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        return S_ISREG (info.st_mode);
    }

    void say (juce::String* whyNot, const char* text)
    {
        if (whyNot != nullptr)
            *whyNot = text;
    }
} // namespace

bool nestsDeeperThan (const char* text, size_t size, int limit)
{
    auto startsWith = [&] (size_t at, const char* word)
    {
        for (size_t k = 0; word[k] != 0; ++k)
            if (at + k >= size || text[at + k] != word[k])
                return false;
        return true;
    };
    auto skipPast = [&] (size_t at, const char* word) -> size_t
    {
        for (; at < size; ++at)
            if (startsWith (at, word))
                return at + std::strlen (word);
        return size;
    };

    int depth = 0;
    size_t i = 0;
    while (i < size)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (startsWith (i, "<!--"))
            i = skipPast (i + 4, "-->");
        else if (startsWith (i, "<![CDATA["))
            i = skipPast (i + 9, "]]>");
        else if (startsWith (i, "<?"))
            i = skipPast (i + 2, "?>");
        else if (startsWith (i, "<!"))
            i = skipPast (i + 2, ">");
        else if (startsWith (i, "</"))
        {
            depth = juce::jmax (0, depth - 1);
            i = skipPast (i + 2, ">");
        }
        else
        {
            // An opening tag: find its end outside quoted values.
            char quote = 0;
            size_t j = i + 1;
            for (; j < size; ++j)
            {
                const char c = text[j];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            const bool selfClosing = j < size && text[j - 1] == '/';
            if (! selfClosing && ++depth > limit)
                return true;
            i = j + 1;
        }
    }
    return false;
}

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, juce::String* whyNot)
{
    if (! file.exists())
    {
        say (whyNot, "FILE NOT FOUND");
        return {};
    }
    if (! isRegularFile (file))
    {
        say (whyNot, "NOT A FILE");
        return {};
    }
    if (file.getSize() > maxReadBytes)
    {
        say (whyNot, "FILE TOO LARGE");
        return {};
    }

    // Read once and check the size of what was actually read, in case the file grew meanwhile.
    juce::MemoryBlock data;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
        {
            say (whyNot, "CANNOT READ FILE");
            return {};
        }
        in.readIntoMemoryBlock (data, maxReadBytes + 1);
    }
    if ((juce::int64) data.getSize() > maxReadBytes)
    {
        say (whyNot, "FILE TOO LARGE");
        return {};
    }

    const auto* text = static_cast<const char*> (data.getData());
    if (data.getSize() > 0 && nestsDeeperThan (text, ::strnlen (text, data.getSize()), maxXmlDepth))
    {
        say (whyNot, "NOT A VALID FILE");
        return {};
    }

    auto xml = juce::parseXML (data.toString());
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

    // Hidden, and named so that no listing of presets, maps or templates ever matches it.
    juce::String tempPath;
    int fd = -1;
    juce::Random random;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        tempPath = target.getParentDirectory()
                       .getChildFile ("." + target.getFileName() + "." + juce::String::toHexString (random.nextInt64()) + ".tmp")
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
        ::unlink (tempPath.toRawUTF8());
    return ok;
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
