#include "core/engine/ins_manifest_zip.h"

#include "core/files/FILE_compress.h"
#include "core/files/FILE_ops.h"
#include "core/types/UTL_settings.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <stdexcept>

static const char* const MANIFEST_FILE = "directory.txt";

static err_code_t bad_download()
{
    return err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);
}

size_t info_list_body_limit()
{
    return static_cast<size_t>(std::min<uint64_t>(UTL_list_size_limit(), SIZE_MAX));
}

err_code_t info_list_request_error(err_code_t code)
{
    return code == err_make(ERR_CAT_CURL, CURLE_FILESIZE_EXCEEDED) ? bad_download() : code;
}

namespace
{
// Holds the manifest's bytes as they are unpacked, and refuses them once they pass the size limit, so that
// a member that announces less than it holds is stopped there too.
class capped_manifest_sink final : public zip_member_sink
{
public:
    explicit capped_manifest_sink(uint64_t limit) : m_limit(limit) {}

    err_code_t take(const char* bytes, size_t count) override
    {
        if (count > m_limit - m_bytes.size())
            return bad_download();
        m_bytes.insert(m_bytes.end(), bytes, bytes + count);
        return 0;
    }

    // Room for the bytes the member announces (at most the limit), so that they are not copied again and
    // again as they come; without the memory the bytes still come, as far as memory lasts.
    void reserve(uint64_t announced)
    {
        try
        {
            m_bytes.reserve(static_cast<size_t>(std::min(announced, m_limit)));
        }
        catch (const std::bad_alloc&)
        {
        }
        catch (const std::length_error&)
        {
        }
    }

    std::vector<char>& bytes() { return m_bytes; }

private:
    uint64_t m_limit;
    std::vector<char> m_bytes;
};
} // namespace

// The member is checked against the limit by its announced size before anything is held, and by its
// bytes while they come; a member that cannot be read whole has corrupt contents.
static err_code_t read_manifest_member(unzFile zip, const zip_source& source, std::vector<char>& out)
{
    const uint64_t limit = UTL_list_size_limit();
    zip_member member;
    const err_code_t found = zip_current_member(zip, member);
    if (found != 0)
        return found;
    if (member.info.uncompressed_size > limit)
        return bad_download();
    capped_manifest_sink sink(limit);
    sink.reserve(member.info.uncompressed_size);
    const err_code_t read = zip_stream_current_member(zip, member, source, sink);
    if (read == err_make(ERR_CAT_ERRNO, ENOMEM))
        return read;
    if (read != 0)
        return bad_download();
    out.swap(sink.bytes());
    return 0;
}

// The archive over `source` (an empty one cannot be opened), its manifest member written to `path`.
static err_code_t unpack_manifest(zip_source& source, const std::string& path)
{
    unzFile zip = source.size == 0 ? nullptr : unzOpen2_64("", &source);
    if (zip == nullptr)
        return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN);
    err_code_t result = 0;
    std::vector<char> bytes;
    if (unzLocateFile(zip, MANIFEST_FILE, 1) != UNZ_OK)
        result = err_make(ERR_CAT_READER, ERR_READER_CANT_OPEN);
    else
        result = read_manifest_member(zip, source, bytes);
    unzClose(zip);
    return result != 0 ? result : FILE_buffer_to_disk_uncached(path, bytes);
}

err_code_t info_unpack_manifest(const std::vector<char>& archive, const std::string& path)
{
    zip_mem_file source(archive.data(), archive.size());
    return unpack_manifest(source, path);
}

err_code_t info_unpack_manifest_file(const std::string& zip_path, const std::string& path)
{
    const int fd = open(zip_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return err_make(ERR_CAT_ERRNO, errno);
    struct stat info;
    if (fstat(fd, &info) != 0)
    {
        const int failure = errno;
        close(fd);
        return err_make(ERR_CAT_ERRNO, failure);
    }
    zip_fd_file source(fd, static_cast<uint64_t>(info.st_size));
    const err_code_t result = unpack_manifest(source, path);
    close(fd);
    return result;
}
