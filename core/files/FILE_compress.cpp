#include "core/files/FILE_compress.h"

#include "core/files/FILE_fd.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_md5.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_alert.h"

#include <archive.h>
#include <archive_entry.h>
#include <libdeflate.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>

// The source location that alerts and failure log lines name.
static const char* const s_source = "source_code/core/files/FILE_compress";

// Last failure location of the calling thread; only read to print log lines.
static thread_local const char* sErrFile = nullptr;
static thread_local int sErrLine = 0;

// Deflate codes at best 258 bytes in 2 bits, so no member inflates to more than 1032 times its size.
static const uint64_t s_max_deflate_ratio = 1032;

// minizip reads and writes take an unsigned count; big members go in pieces of this size.
static const uint64_t s_io_piece = 1u << 30;

static const int s_7z_data_error = 1;
static const int s_7z_crc_error = 3;
static const int s_7z_archive_error = 6;
static const int s_7z_out_of_memory = 0x7000E;

static void note_failure(int line)
{
    sErrFile = s_source;
    sErrLine = line;
}

static std::string last_failure_text()
{
    return std::string("file = ") + (sErrFile ? sErrFile : "") + " line = " + std::to_string(sErrLine);
}

static void log_line(const std::string& text)
{
    xmap_xer_write(text, true);
}

static err_code_t zip_code(int result)
{
    return err_make(ERR_CAT_ZIP, result);
}

// ---------------------------------------------------------------------------------------------------
// The in-memory file

zip_mem_file::zip_mem_file(const void* in_data, unsigned long in_size)
    : zlib_filefunc_def(), data(in_data), size(in_size), position(0)
{
    zopen_file = open_file_func;
    zread_file = read_file_func;
    zwrite_file = write_file_func;
    ztell_file = tell_file_func;
    zseek_file = seek_file_func;
    zclose_file = close_file_func;
    zerror_file = error_file_func;
    opaque = this;
}

voidpf zip_mem_file::open_file_func(voidpf opaque, const char*, int)
{
    return opaque;
}

uLong zip_mem_file::read_file_func(voidpf opaque, voidpf, void* buf, uLong len)
{
    zip_mem_file* file = static_cast<zip_mem_file*>(opaque);
    if (file->position >= file->size)
        return 0;
    const uLong count = std::min<uLong>(len, file->size - file->position);
    memcpy(buf, static_cast<const char*>(file->data) + file->position, count);
    file->position += count;
    return count;
}

uLong zip_mem_file::write_file_func(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

long zip_mem_file::tell_file_func(voidpf opaque, voidpf)
{
    return static_cast<long>(static_cast<zip_mem_file*>(opaque)->position);
}

long zip_mem_file::seek_file_func(voidpf opaque, voidpf, uLong offset, int origin)
{
    zip_mem_file* file = static_cast<zip_mem_file*>(opaque);
    if (origin == ZLIB_FILEFUNC_SEEK_SET)
        file->position = offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        file->position += offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        file->position = file->size + offset;
    return 0;
}

int zip_mem_file::close_file_func(voidpf, voidpf)
{
    return 0;
}

int zip_mem_file::error_file_func(voidpf, voidpf)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Reading one member

// A member's claimed sizes must fit the archive and what its method can produce; checked before the
// buffer is allocated, so a forged size cannot make us allocate it.
static bool member_sizes_plausible(const unz_file_info& info, uint64_t archive_size)
{
    const uint64_t packed = info.compressed_size;
    const uint64_t plain = info.uncompressed_size;
    if (packed > archive_size)
        return false;
    if (info.compression_method == Z_DEFLATED)
        return plain / s_max_deflate_ratio <= packed;
    return plain <= packed;
}

// Reads exactly `size` bytes of the open member; minizip's result when it fails, 20002 when the member
// ends early.
static err_code_t read_open_member(unzFile archive, char* dst, uint64_t size)
{
    uint64_t done = 0;
    while (done < size)
    {
        const unsigned piece = static_cast<unsigned>(std::min(size - done, s_io_piece));
        const int count = unzReadCurrentFile(archive, dst + done, piece);
        if (count < 0)
            return zip_code(count);
        if (count == 0)
            return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ);
        done += static_cast<uint64_t>(count);
    }
    return 0;
}

static err_code_t resize_for_member(std::vector<char>& bytes, uint64_t size)
{
    try
    {
        bytes.resize(static_cast<size_t>(size));
    }
    catch (const std::bad_alloc&)
    {
        return err_make(ERR_CAT_ERRNO, ENOMEM);
    }
    catch (const std::length_error&)
    {
        return err_make(ERR_CAT_ERRNO, ENOMEM);
    }
    return 0;
}

// The inflate of minizip's own reader, through zlib; minizip checks the CRC when the member closes.
static err_code_t read_member_with_zlib(unzFile archive, const unz_file_info& info, std::vector<char>& out)
{
    err_code_t err = resize_for_member(out, info.uncompressed_size);
    if (err == 0)
        err = read_open_member(archive, out.data(), out.size());
    const int closed = unzCloseCurrentFile(archive);
    if (err == 0 && closed != UNZ_OK)
        err = zip_code(closed);
    return err;
}

static err_code_t inflate_result_code(libdeflate_result result)
{
    // A stream that ends early reads short, as it does through zlib; one that runs past the announced
    // size, or garbage, is corrupt data.
    if (result == LIBDEFLATE_SHORT_OUTPUT)
        return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ);
    return zip_code(Z_DATA_ERROR);
}

// Inflates [packed, packed + packed_size) into `out`, sized to the member, in one call, and checks the
// CRC (minizip does not check it for raw reads).
static err_code_t inflate_whole(const char* packed, uint64_t packed_size, const unz_file_info& info,
                                std::vector<char>& out)
{
    err_code_t err = resize_for_member(out, info.uncompressed_size);
    if (err != 0)
        return err;
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> inflater(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (!inflater)
        return err_make(ERR_CAT_ERRNO, ENOMEM);
    const libdeflate_result result = libdeflate_deflate_decompress(
        inflater.get(), packed, static_cast<size_t>(packed_size), out.data(), out.size(), nullptr);
    if (result != LIBDEFLATE_SUCCESS)
        return inflate_result_code(result);
    if (libdeflate_crc32(0, out.data(), out.size()) != static_cast<uint32_t>(info.crc))
        return zip_code(UNZ_CRCERROR);
    return 0;
}

// The member is open raw; its deflated bytes are copied out and inflated in one call.
static err_code_t read_member_copied(unzFile archive, const unz_file_info& info, std::vector<char>& out)
{
    std::vector<char> packed;
    err_code_t err = resize_for_member(packed, info.compressed_size);
    if (err == 0)
        err = read_open_member(archive, packed.data(), packed.size());
    const int closed = unzCloseCurrentFile(archive);
    if (err == 0 && closed != UNZ_OK)
        err = zip_code(closed);
    return err != 0 ? err : inflate_whole(packed.data(), packed.size(), info, out);
}

// The member is open raw in an archive held in memory: its deflated bytes are inflated where they lie.
static err_code_t read_member_in_place(unzFile archive, const unz_file_info& info, const zip_mem_file& source,
                                       std::vector<char>& out)
{
    const uint64_t offset = unzGetCurrentFileZStreamPos64(archive);
    const int closed = unzCloseCurrentFile(archive);
    if (closed != UNZ_OK)
        return zip_code(closed);
    // Bytes running past the end of the archive: what minizip's own reads report.
    if (offset > source.size || info.compressed_size > source.size - offset)
        return zip_code(UNZ_ERRNO);
    const char* packed = static_cast<const char*>(source.data) + offset;
    return inflate_whole(packed, info.compressed_size, info, out);
}

// Deflated members are inflated whole with libdeflate: up to 3.5 times zlib's streaming inflate and never
// slower (bench/zip_bench.cpp); encrypted members stay with minizip, which reads them as it always has.
static err_code_t read_current_member(unzFile archive, const unz_file_info& info, uint64_t archive_size,
                                      const zip_mem_file* source, std::vector<char>& out)
{
    out.clear();
    const bool raw = info.compression_method == Z_DEFLATED && (info.flag & 1) == 0;
    const int opened = unzOpenCurrentFile2(archive, nullptr, nullptr, raw ? 1 : 0);
    if (opened != UNZ_OK)
        return zip_code(opened);
    err_code_t err = 0;
    if (!member_sizes_plausible(info, archive_size))
    {
        unzCloseCurrentFile(archive);
        err = zip_code(UNZ_BADZIPFILE);
    }
    else if (!raw)
        err = read_member_with_zlib(archive, info, out);
    else if (source)
        err = read_member_in_place(archive, info, *source, out);
    else
        err = read_member_copied(archive, info, out);
    if (err != 0)
        std::vector<char>().swap(out);
    return err;
}

err_code_t zip_read_current_member(unzFile archive, const unz_file_info& info, uint64_t archive_size,
                                   std::vector<char>& out)
{
    return read_current_member(archive, info, archive_size, nullptr, out);
}

err_code_t zip_read_current_member(unzFile archive, const unz_file_info& info, const zip_mem_file& source,
                                   std::vector<char>& out)
{
    return read_current_member(archive, info, source.size, &source, out);
}

// ---------------------------------------------------------------------------------------------------
// Unpacking into a folder

// A name stays inside the folder it is unpacked into: no leading "/", no backslash, no ".." component.
static bool member_name_is_safe(const std::string& name)
{
    if ((!name.empty() && name[0] == '/') || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t stop = name.find('/', start);
        if (stop == std::string::npos)
            stop = name.size();
        if (stop - start == 2 && name.compare(start, 2, "..") == 0)
            return false;
        start = stop + 1;
    }
    return true;
}

static bool is_macosx_entry(const std::string& name)
{
    return name.compare(0, 8, "__MACOSX") == 0;
}

time_t zip_date_to_time(const tm_unz& date)
{
    const time_t now = time(nullptr);
    struct tm when;
    localtime_r(&now, &when);
    when.tm_sec = static_cast<int>(date.tm_sec);
    when.tm_min = static_cast<int>(date.tm_min);
    when.tm_hour = static_cast<int>(date.tm_hour);
    when.tm_mday = static_cast<int>(date.tm_mday);
    when.tm_mon = static_cast<int>(date.tm_mon);
    when.tm_year = static_cast<int>(date.tm_year) - 1900;
    when.tm_isdst = -1;
    return mktime(&when);
}

// Stamps both times with the member's date, read as local time.
static void set_member_time(int fd, const tm_unz& date)
{
    const time_t stamp = zip_date_to_time(date);
    if (stamp == static_cast<time_t>(-1))
        return;
    const struct timespec times[2] = {{stamp, 0}, {stamp, 0}};
    futimens(fd, times);
}

// The file is created fresh, so the creation mode (which the kernel passes through the umask) is the
// member's mode. Attributes without Unix permission bits (a DOS-made archive) keep the default mode
// rather than making an unreadable file.
static err_code_t write_member_file(std::string path, const unz_file_info& info,
                                    const std::vector<char>& bytes)
{
    delete_file(path);
    set_path_to_full(path);
    const mode_t member_mode = static_cast<mode_t>((info.external_fa >> 16) & 0777);
    const mode_t create_mode = member_mode != 0 ? member_mode : 0666;
    FILE_fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, create_mode));
    if (file.get() < 0)
    {
        note_failure(__LINE__);
        return FILE_errno_or_eio();
    }
    err_code_t err = FILE_write_all(file.get(), bytes.data(), bytes.size());
    if (err != 0)
        note_failure(__LINE__);
    else if (info.external_fa != 0)
        set_member_time(file.get(), info.tmu_date);
    const err_code_t closed = file.close();
    if (closed != 0 && err == 0)
    {
        note_failure(__LINE__);
        err = closed;
    }
    return err;
}

struct unpack_target
{
    const std::string& out_dir;
    std::string* out_name;
    int flag;
    uint64_t archive_size;
    const zip_mem_file* source; // null for an archive read from disk
};

static err_code_t unzip_file(unzFile archive, const std::string& path, const unz_file_info& info,
                             const unpack_target& target)
{
    std::vector<char> bytes;
    err_code_t err = read_current_member(archive, info, target.archive_size, target.source, bytes);
    if (err != 0)
        note_failure(__LINE__);
    else
        err = write_member_file(path, info, bytes);
    if (err != 0)
        log_line("Zip to file failed with error " + std::to_string(err) + ". " + last_failure_text() +
                 ". inFile=" + path + ".\n");
    return err;
}

static err_code_t unpack_member(unzFile archive, const unz_file_info& info, const std::string& name,
                                bool first, const unpack_target& target)
{
    const std::string path = target.out_dir + (target.flag && target.out_name ? *target.out_name : name);
    if (first && target.out_name)
        *target.out_name = name;
    if (is_macosx_entry(name))
        return 0;
    if (!member_name_is_safe(name))
        return zip_code(UNZ_BADZIPFILE);
    if (!name.empty() && name.back() == '/')
    {
        const err_code_t err = make_folder(target.out_dir + name);
        return show_make_dir_err(err) ? err : 0;
    }
    // Unpacking into a folder never makes links: the target could point anywhere.
    const unsigned long mode = info.external_fa >> 16;
    if ((mode & 0xA000) == 0xA000)
        return zip_code(UNZ_BADZIPFILE);
    return unzip_file(archive, path, info, target);
}

static err_code_t unpack_members(unzFile archive, const unpack_target& target)
{
    // A member name is at most 65535 bytes long.
    std::vector<char> name(65536);
    unzGoToFirstFile(archive);
    for (bool first = true;; first = false)
    {
        unz_file_info info;
        const int got =
            unzGetCurrentFileInfo(archive, &info, name.data(), name.size(), nullptr, 0, nullptr, 0);
        if (got != UNZ_OK)
        {
            log_line("unzGetCurrentFileInfo err != UNZ_OK! err=" + std::to_string(got) + "\n");
            note_failure(__LINE__);
            return zip_code(got);
        }
        const err_code_t err = unpack_member(archive, info, name.data(), first, target);
        if (err != 0)
        {
            log_line("UNZIP zip_to_file failed with err=" + std::to_string(err) + "\n");
            note_failure(__LINE__);
            return err;
        }
        const int next = unzGoToNextFile(archive);
        if (next == UNZ_END_OF_LIST_OF_FILE)
            return 0;
        if (next != UNZ_OK)
        {
            note_failure(__LINE__);
            return zip_code(next);
        }
    }
}

static void log_open_failure(const std::string& path)
{
    log_line("OK I am about to report that I could not open a zip file for extraction!\n");
    log_line("That incoming file is " + path + "\n");
    log_line("In c-form, it is " + path + "\n");
    log_line("The size is " + std::to_string(path.size()) + "\n");
}

static uint64_t archive_file_size(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

err_code_t zip_to_file_common(const std::string* zip_path, const void* data, unsigned long size,
                              const std::string& out_dir, std::string* out_name, int flag)
{
    std::string path;
    if (zip_path)
    {
        path = *zip_path;
        set_path_to_full(path);
    }
    zip_mem_file memory(data, size);
    unzFile archive = zip_path ? unzOpen(path.c_str()) : unzOpen2("", &memory);
    err_code_t err = 0;
    if (archive == nullptr)
    {
        log_open_failure(path);
        note_failure(__LINE__);
        err = err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN);
    }
    else
    {
        const unpack_target target{out_dir, out_name, flag, zip_path ? archive_file_size(path) : size,
                                   zip_path ? nullptr : &memory};
        err = unpack_members(archive, target);
        unzClose(archive);
    }
    if (err != 0)
        log_line("Zip to file failed with error err = " + std::to_string(err) + ". " + last_failure_text() +
                 ". zip_file=" + path + ", out_dir=" + out_dir + ".\n");
    return err;
}

err_code_t mem_to_file(const void* data, unsigned long size, const std::string& out_dir,
                       std::string* out_name, int flag)
{
    return zip_to_file_common(nullptr, data, size, out_dir, out_name, flag);
}

err_code_t zip_to_file(const std::string& zip_path, const std::string& out_dir, std::string* out_name,
                       int flag)
{
    return zip_to_file_common(&zip_path, nullptr, 0, out_dir, out_name, flag);
}

// ---------------------------------------------------------------------------------------------------
// Packing files into a zip

static void assert_alert(const char* line1, int line)
{
    __MACIBM_alert(0, line1, "", "", "", alert_mode_assert, s_source, line);
}

static void report_alert(int line)
{
    __MACIBM_alert(
        0, "rel_assert Error! Possibly an out of range vector! Attach the debugger and see who called this!",
        "err == 0", "file_to_zip", "Please report this to Corvane Research.", alert_mode_assert, s_source,
        line);
}

// The member name: the text after the last "/" that is not the path's final character.
static std::string member_name_of(const std::string& path)
{
    const size_t slash = path.size() > 1 ? path.rfind('/', path.size() - 2) : std::string::npos;
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Date and attributes of a packed file; a link whose target is missing gives its own.
static zip_fileinfo member_info_of(const std::string& full)
{
    zip_fileinfo info;
    memset(&info, 0, sizeof info);
    struct stat status;
    if (stat(full.c_str(), &status) != 0 && lstat(full.c_str(), &status) != 0)
        return info;
    struct tm when;
    localtime_r(&status.st_mtime, &when);
    info.tmz_date.tm_sec = static_cast<uInt>(when.tm_sec);
    info.tmz_date.tm_min = static_cast<uInt>(when.tm_min);
    info.tmz_date.tm_hour = static_cast<uInt>(when.tm_hour);
    info.tmz_date.tm_mday = static_cast<uInt>(when.tm_mday);
    info.tmz_date.tm_mon = static_cast<uInt>(when.tm_mon);
    info.tmz_date.tm_year = static_cast<uInt>(when.tm_year + 1900);
    info.external_fa = static_cast<uLong>(status.st_mode) << 16;
    return info;
}

static int write_member_bytes(zipFile zip, const char* bytes, uint64_t size)
{
    for (uint64_t done = 0; done < size;)
    {
        const unsigned piece = static_cast<unsigned>(std::min(size - done, s_io_piece));
        const int err = zipWriteInFileInZip(zip, bytes + done, piece);
        if (err != ZIP_OK)
            return err;
        done += piece;
    }
    return ZIP_OK;
}

static void add_link_member(zipFile zip, const std::string& name, zip_fileinfo info,
                            const std::string& target)
{
    info.external_fa = static_cast<uLong>(S_IFLNK | 0755) << 16;
    if (zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0,
                            Z_DEFAULT_COMPRESSION) != ZIP_OK)
        assert_alert("err.", __LINE__);
    if (zipWriteInFileInZip(zip, target.data(), static_cast<unsigned>(target.size())) != ZIP_OK)
        assert_alert("err.", __LINE__);
    if (zipCloseFileInZip(zip) != ZIP_OK)
        assert_alert("err.", __LINE__);
}

// A source of 4 GiB or more needs the archive's 64-bit records.
static void add_file_member(zipFile zip, const std::string& name, const zip_fileinfo& info,
                            const xmap_class& src)
{
    const uint64_t size = static_cast<uint64_t>(src.end - src.start);
    if (zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, size >= 0xFFFFFFFFu ? 1 : 0) != ZIP_OK)
        assert_alert("err.", __LINE__);
    if (write_member_bytes(zip, src.start, size) != ZIP_OK)
    {
        assert_alert("err.", __LINE__);
        report_alert(__LINE__);
    }
    if (zipCloseFileInZip(zip) != ZIP_OK)
    {
        assert_alert("err.", __LINE__);
        report_alert(__LINE__);
    }
}

static void add_path_member(zipFile zip, const std::string& path)
{
    const std::string full = path_to_full_helper(path);
    const std::string name = member_name_of(path);
    const zip_fileinfo info = member_info_of(full);
    char target[500];
    const ssize_t length = readlink(full.c_str(), target, 499);
    if (length >= 0)
    {
        add_link_member(zip, name, info, std::string(target, static_cast<size_t>(length)));
        return;
    }
    xmap_class src(full);
    if (src.start == nullptr)
    {
        assert_alert("!srcFile.exists()", __LINE__);
        return;
    }
    add_file_member(zip, name, info, src);
}

err_code_t file_to_zip(const std::vector<std::string>& files, const std::string& zip_path)
{
    zipFile zip = zipOpen(path_to_full_helper(zip_path).c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return err_make(ERR_CAT_OWN, ERR_OWN_ZIP_CREATE);
    for (const std::string& path : files)
        add_path_member(zip, path);
    if (zipClose(zip, nullptr) != ZIP_OK)
        report_alert(__LINE__);
    return 0;
}

err_code_t file_to_zip(const std::string& file, const std::string& zip_path)
{
    const std::string full = path_to_full_helper(file);
    xmap_class src(full);
    if (src.start == nullptr)
    {
        assert_alert("!srcFile.exists()", __LINE__);
        return err_make(ERR_CAT_OWN, ERR_OWN_FILE_OPEN_READ);
    }
    zipFile zip = zipOpen(path_to_full_helper(zip_path).c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
    {
        assert_alert("archive == NULL", __LINE__);
        return err_make(ERR_CAT_OWN, ERR_OWN_ZIP_CREATE);
    }
    const uint64_t size = static_cast<uint64_t>(src.end - src.start);
    const zip_fileinfo info = member_info_of(full);
    if (zipOpenNewFileInZip64(zip, member_name_of(file).c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, size >= 0xFFFFFFFFu ? 1 : 0) != ZIP_OK ||
        write_member_bytes(zip, src.start, size) != ZIP_OK || zipCloseFileInZip(zip) != ZIP_OK)
        assert_alert("err.", __LINE__);
    const int closed = zipClose(zip, nullptr);
    if (closed == ZIP_OK)
        return 0;
    const err_code_t err = zip_code(closed);
    note_failure(__LINE__);
    assert_alert("err.", __LINE__);
    log_line("file_to_zip failed with error " + std::to_string(err) + ".\n" + last_failure_text() + "\n");
    return err;
}

// ---------------------------------------------------------------------------------------------------
// 7z archives

int SzFileReadImp(void* stream, void* buf, size_t size, size_t* processed)
{
    size_t count = 0;
    if (size != 0)
        count = fread(buf, 1, size, static_cast<p7z_file_stream*>(stream)->file);
    if (processed)
        *processed = count;
    return 0;
}

int SzFileSeekImp(void* stream, unsigned long long pos)
{
    if (pos > static_cast<unsigned long long>(INT64_MAX) ||
        fseeko(static_cast<p7z_file_stream*>(stream)->file, static_cast<off_t>(pos), SEEK_SET) != 0)
        return 0x4005;
    return 0;
}

namespace
{
// What the archive reader reads from: the stream, its size (for seeks from the end) and a read buffer.
struct p7z_source
{
    p7z_file_stream stream{nullptr};
    int64_t size = 0;
    int64_t position = 0;
    std::vector<char> buffer = std::vector<char>(64 * 1024);
};

// Closes the stdio file and frees the archive reader on every way out.
struct p7z_session
{
    p7z_source source;
    archive* reader = nullptr;

    ~p7z_session()
    {
        if (reader)
            archive_read_free(reader);
        if (source.stream.file)
            fclose(source.stream.file);
    }
};
} // namespace

static la_ssize_t p7z_read(archive* reader, void* client, const void** buffer)
{
    p7z_source* source = static_cast<p7z_source*>(client);
    size_t count = 0;
    SzFileReadImp(&source->stream, source->buffer.data(), source->buffer.size(), &count);
    if (count == 0 && ferror(source->stream.file))
    {
        archive_set_error(reader, EIO, "read error");
        return -1;
    }
    source->position += static_cast<int64_t>(count);
    *buffer = source->buffer.data();
    return static_cast<la_ssize_t>(count);
}

static la_int64_t p7z_seek(archive*, void* client, la_int64_t offset, int whence)
{
    p7z_source* source = static_cast<p7z_source*>(client);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = source->position;
    else if (whence == SEEK_END)
        base = source->size;
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset))
        return ARCHIVE_FATAL;
    const int64_t target = base + offset;
    if (SzFileSeekImp(&source->stream, static_cast<unsigned long long>(target)) != 0)
        return ARCHIVE_FATAL;
    source->position = target;
    return target;
}

// Opens the 7z archive at the full path; the errno code when the file cannot be opened, zip-category
// 20001 when it is no 7z archive.
static err_code_t p7z_open(const std::string& full, p7z_session& session)
{
    session.source.stream.file = fopen(full.c_str(), "rb");
    if (session.source.stream.file == nullptr)
        return FILE_errno_or_eio();
    struct stat status;
    if (fstat(fileno(session.source.stream.file), &status) == 0)
        session.source.size = status.st_size;
    session.reader = archive_read_new();
    if (session.reader == nullptr)
        return err_make(ERR_CAT_7ZIP, s_7z_out_of_memory);
    archive_read_support_format_7zip(session.reader);
    archive_read_set_read_callback(session.reader, p7z_read);
    archive_read_set_seek_callback(session.reader, p7z_seek);
    archive_read_set_callback_data(session.reader, &session.source);
    if (archive_read_open1(session.reader) != ARCHIVE_OK)
        return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN);
    return 0;
}

// The next entry; null at the end of the archive. A damaged header list gives 20001.
static archive_entry* p7z_next(p7z_session& session, err_code_t& err)
{
    archive_entry* entry = nullptr;
    const int result = archive_read_next_header(session.reader, &entry);
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN)
        return entry;
    if (result != ARCHIVE_EOF)
        err = err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN);
    return nullptr;
}

static err_code_t p7z_unpack_error(archive* reader)
{
    if (archive_errno(reader) == ENOMEM)
        return err_make(ERR_CAT_7ZIP, s_7z_out_of_memory);
    const char* text = archive_error_string(reader);
    if (text && strstr(text, "CRC"))
        return err_make(ERR_CAT_7ZIP, s_7z_crc_error);
    return err_make(ERR_CAT_7ZIP, s_7z_data_error);
}

// A growing buffer from malloc_retry: it only grows as unpacked bytes arrive, up to the announced size.
struct p7z_block
{
    char* bytes = nullptr;
    uint64_t used = 0;
    uint64_t capacity = 0;

    ~p7z_block() { free(bytes); }

    void grow(uint64_t wanted)
    {
        char* larger = static_cast<char*>(malloc_retry(static_cast<size_t>(std::max<uint64_t>(wanted, 1))));
        if (used)
            memcpy(larger, bytes, static_cast<size_t>(used));
        free(bytes);
        bytes = larger;
        capacity = wanted;
    }
};

static err_code_t p7z_read_entry(archive* reader, uint64_t announced, uint64_t first_guess, p7z_block& block)
{
    block.grow(std::min(announced, first_guess));
    for (;;)
    {
        if (block.used == block.capacity)
        {
            if (block.capacity == announced)
            {
                char probe;
                const la_ssize_t extra = archive_read_data(reader, &probe, 1);
                if (extra < 0)
                    return p7z_unpack_error(reader);
                return extra == 0 ? 0 : err_make(ERR_CAT_7ZIP, s_7z_data_error);
            }
            block.grow(std::min(announced, std::max<uint64_t>(block.capacity * 2, 1)));
        }
        const la_ssize_t count = archive_read_data(reader, block.bytes + block.used,
                                                   static_cast<size_t>(block.capacity - block.used));
        if (count < 0)
            return p7z_unpack_error(reader);
        if (count == 0)
            return block.used == announced ? 0 : err_make(ERR_CAT_7ZIP, s_7z_data_error);
        block.used += static_cast<uint64_t>(count);
    }
}

err_code_t p7z_to_mem(const std::string& path, char*& begin, char*& end)
{
    begin = end = nullptr;
    p7z_session session;
    err_code_t err = p7z_open(path_to_full_helper(path), session);
    if (err != 0)
        return err;
    archive_entry* entry = p7z_next(session, err);
    if (entry == nullptr || archive_entry_filetype(entry) != AE_IFREG)
        return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN);
    const uint64_t announced =
        archive_entry_size_is_set(entry) ? static_cast<uint64_t>(archive_entry_size(entry)) : UINT64_MAX;
    // The first allocation is bounded by the archive's own size; more only as data really comes.
    const uint64_t first_guess = static_cast<uint64_t>(session.source.size) * 16 + 64 * 1024;
    p7z_block block;
    err = p7z_read_entry(session.reader, announced, first_guess, block);
    if (err != 0)
        return err;
    if (p7z_next(session, err) != nullptr || err != 0)
        return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN);
    begin = block.bytes;
    end = begin + block.used;
    block.bytes = nullptr;
    return 0;
}

static err_code_t p7z_copy_entry(archive* reader, FILE* out)
{
    std::vector<char> buffer(64 * 1024);
    for (;;)
    {
        const la_ssize_t count = archive_read_data(reader, buffer.data(), buffer.size());
        if (count < 0)
            return p7z_unpack_error(reader);
        if (count == 0)
            return 0;
        if (fwrite(buffer.data(), 1, static_cast<size_t>(count), out) != static_cast<size_t>(count))
            return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_WRITE);
    }
}

static err_code_t p7z_write_entry(archive* reader, const std::string& out_path)
{
    FILE* out = fopen(out_path.c_str(), "wb+");
    if (out == nullptr)
        return FILE_errno_or_eio();
    err_code_t err = p7z_copy_entry(reader, out);
    if (fclose(out) != 0 && err == 0)
        err = FILE_errno_or_eio();
    return err;
}

static const char* p7z_entry_name(archive_entry* entry)
{
    const char* name = archive_entry_pathname_utf8(entry);
    return name ? name : archive_entry_pathname(entry);
}

err_code_t p7z_to_file(const std::string& path, const std::string& out_dir, std::string* out_name, int flag)
{
    const std::string folder = path_to_full_helper(out_dir);
    p7z_session session;
    err_code_t err = p7z_open(path_to_full_helper(path), session);
    while (err == 0)
    {
        archive_entry* entry = p7z_next(session, err);
        if (entry == nullptr)
            break;
        if (archive_entry_filetype(entry) == AE_IFDIR)
            continue;
        const char* name = p7z_entry_name(entry);
        // Only plain files, and only inside the folder: a link or a name leaving it is refused.
        if (name == nullptr || archive_entry_filetype(entry) != AE_IFREG || !member_name_is_safe(name))
            return err_make(ERR_CAT_7ZIP, s_7z_archive_error);
        const std::string out_path = folder + (flag && out_name ? *out_name : std::string(name));
        if (out_name)
            *out_name = out_path;
        err = p7z_write_entry(session.reader, out_path);
    }
    return err;
}

// ---------------------------------------------------------------------------------------------------
// File signature

err_code_t calc_file_md5(const std::string& path, std::string& out)
{
    xmap_class file(path_to_full_helper(path));
    if (file.start == nullptr)
        return err_make(ERR_CAT_OWN, ERR_OWN_FILE_OPEN_READ);
    MD5Context ctx;
    MD5Init(&ctx);
    const int piece = 1 << 30;
    for (const char* at = file.start; at < file.end;)
    {
        const int length = static_cast<int>(std::min<int64_t>(file.end - at, piece));
        MD5UpdateWide(&ctx, at, length);
        at += length;
    }
    MD5Final(&ctx);
    out = md5_sig_text(&ctx);
    return 0;
}
