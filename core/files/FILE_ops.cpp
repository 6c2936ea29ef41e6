/*
 * Carries out the file and folder operations with POSIX calls, and each public path first goes
 * through path_to_full_helper. Whole-file writes and copies go through FILE_replacement:
 * create_file makes the new file, the bytes go to its descriptor, and commit is handed the write's
 * result. Whole-file reads take the length first (from fstat or from a seek to the end) and then
 * let read_all loop over short reads. The memory variant opens without following a final link and,
 * on ELOOP, reads the link's text instead. Recursive copy and delete walk folders through
 * opensave_getitems and stop at the first error; the launch functions start another process and
 * then end this one.
 */
#include "core/files/FILE_ops.h"

#include "core/files/FILE_fd.h"
#include "core/files/FILE_launch.h"
#include "core/files/FILE_list.h"
#include "core/files/FILE_paths.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// One MiB, allocated once per copy_bytes call; each read takes at most this many bytes.
static const size_t s_copy_buffer_size = 1048576;
// readlink fills at most this many bytes and adds no terminating zero, so its returned length is
// used as is; a longer stored text comes back cut to 499 bytes.
static const size_t s_link_target_max = 499;

// Builds the code from the value given, not from the current errno, so a cause that set no errno
// (a file ending early) can still be reported as EIO or ENOMEM.
static err_code_t errno_code(int value)
{
    return err_make(ERR_CAT_ERRNO, value);
}

static std::string full_path(const std::string& path)
{
    return path_to_full_helper(path);
}

static void remove_trailing_slash(std::string& path)
{
    // Only one slash goes: "a//" becomes "a/".
    if (!path.empty() && path.back() == '/')
        path.pop_back();
}

bool file_exists(const std::string& path)
{
    struct stat info;
    // stat follows links, so a dangling link fails stat and gives false, while a link to a file
    // gives true.
    return stat(full_path(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool dir_exists(const std::string& path)
{
    std::string folder = path;
    remove_trailing_slash(folder);
    struct stat info;
    return stat(full_path(folder).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool is_sim_link(const std::string& path, std::string* target)
{
    char buffer[s_link_target_max];
    const ssize_t length = readlink(full_path(path).c_str(), buffer, sizeof(buffer));
    if (length < 0)
        return false;
    if (target != nullptr)
        target->assign(buffer, static_cast<size_t>(length));
    return true;
}

err_code_t FILE_buffer_to_disk_uncached(const std::string& path, const std::vector<char>& bytes)
{
    const std::string full = full_path(path);
    FILE_replacement file(AT_FDCWD, full);
    const err_code_t created = file.create_file(0660);
    if (created != 0)
        return created;
    // A file that is replaced keeps its permission bits, as it would when truncated and rewritten.
    struct stat old;
    // Checked after the replacement is made; a missing or non-regular target leaves the new file
    // with 0660 less the umask.
    if (stat(full.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        fchmod(file.fd(), old.st_mode & 0777);
    // commit receives the write's result, so one call settles both success and failure.
    return file.commit(FILE_write_all(file.fd(), bytes.data(), bytes.size()));
}

static void release(std::vector<char>& bytes)
{
    // Swapping with an empty vector frees the capacity, which clear would keep.
    std::vector<char>().swap(bytes);
}

// Reads exactly `length` bytes, looping over short reads; a file that ends early gives EIO.
static err_code_t read_all(int fd, char* bytes, size_t length)
{
    while (length > 0)
    {
        const ssize_t got = read(fd, bytes, length);
        // An interrupted read is retried without moving on.
        if (got < 0 && errno == EINTR)
            continue;
        // A zero read means the file ended early: with length 100 and a file shrunk to 60 bytes,
        // the second read gives 0 and so EIO.
        if (got <= 0)
            return got == 0 ? errno_code(EIO) : FILE_errno_or_eio();
        bytes += got;
        length -= static_cast<size_t>(got);
    }
    return 0;
}

// The file's length from a seek to its end, and the read position put back at the start.
static err_code_t file_length(int fd, size_t max, size_t& length)
{
    struct stat info;
    // A failed fstat is not fatal here; a folder is refused before any seek.
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
        return errno_code(EISDIR);
    const off_t end = lseek(fd, 0, SEEK_END);
    // The position goes back to 0 so read_all starts at the first byte.
    if (end < 0 || lseek(fd, 0, SEEK_SET) < 0)
        return FILE_errno_or_eio();
    // Compared as 64 bits before the cast, so a size beyond `max` gives ENOMEM instead of being
    // cut.
    if (static_cast<uint64_t>(end) > max)
        return errno_code(ENOMEM);
    length = static_cast<size_t>(end);
    return 0;
}

static err_code_t read_open_file(int fd, std::vector<char>& bytes)
{
    size_t length = 0;
    const err_code_t result = file_length(fd, bytes.max_size(), length);
    if (result != 0)
        return result;
    try
    {
        // resize zero-fills the new bytes; length is already bounded by max_size, so only
        // bad_alloc is expected.
        bytes.resize(length);
    }
    catch (const std::bad_alloc&)
    {
        return errno_code(ENOMEM);
    }
    return read_all(fd, bytes.data(), length);
}

err_code_t FILE_disk_to_buffer_uncached(const std::string& path, std::vector<char>& bytes)
{
    // clear keeps the capacity for the next read into the same vector.
    bytes.clear();
    FILE_fd file(open(full_path(path).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return FILE_errno_or_eio();
    err_code_t result = read_open_file(file.get(), bytes);
    const err_code_t closed = file.close();
    // A close failure counts only when the read itself succeeded.
    if (result == 0)
        result = closed;
    if (result != 0)
        release(bytes);
    return result;
}

// The path as set_path_to_full makes it, but without its letter-case correction.
static std::string absolute_path(const std::string& path)
{
    return is_path_full(path) ? path : app_path + path;
}

// Opens the path read-only without following a final link; when nothing is there, the letter-case
// corrected path. `opened` receives the path tried last.
static int open_no_follow(const std::string& path, std::string& opened)
{
    opened = absolute_path(path);
    const int fd = open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR))
        return fd;
    // Saved because full_path may run calls that change errno.
    const int missing = errno;
    std::string corrected = full_path(path);
    // When the correction changes nothing there is no second open, and errno is restored so the
    // caller still sees ENOENT or ENOTDIR.
    if (corrected == opened)
    {
        errno = missing;
        return -1;
    }
    opened.swap(corrected);
    return open(opened.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

// A regular file's length from its status; anything else as file_length finds it.
static err_code_t open_file_length(int fd, size_t& length)
{
    // The length is bounded by PTRDIFF_MAX and not by a vector's limit, since no vector is
    // involved.
    const size_t max = static_cast<size_t>(PTRDIFF_MAX);
    struct stat info;
    // A pipe, device or folder, or a failed fstat, goes through the seek, which is where a folder
    // gives EISDIR.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return file_length(fd, max, length);
    if (static_cast<uint64_t>(info.st_size) > max)
        return errno_code(ENOMEM);
    length = static_cast<size_t>(info.st_size);
    return 0;
}

static err_code_t read_link_to_memory(const std::string& path, const FILE_reserve_fn& reserve)
{
    char target[s_link_target_max];
    // readlink on something that is not a link fails with EINVAL.
    const ssize_t length = readlink(path.c_str(), target, sizeof(target));
    if (length < 0)
        return FILE_errno_or_eio();
    // reserve is called even for an empty text, with 0; null is then accepted.
    char* memory = reserve(static_cast<size_t>(length));
    if (memory == nullptr && length > 0)
        return errno_code(ENOMEM);
    if (length > 0)
        memcpy(memory, target, static_cast<size_t>(length));
    return 0;
}

static err_code_t read_open_file_to_memory(int fd, const FILE_reserve_fn& reserve)
{
    size_t length = 0;
    const err_code_t result = open_file_length(fd, length);
    if (result != 0)
        return result;
    // Called once, before any byte is read; the memory is filled only by read_all and never
    // zeroed.
    char* memory = reserve(length);
    if (memory == nullptr && length > 0)
        return errno_code(ENOMEM);
    return read_all(fd, memory, length);
}

err_code_t FILE_disk_to_memory_uncached(const std::string& path, const FILE_reserve_fn& reserve,
                                        bool& is_link)
{
    // Reset first so that every return leaves a defined value.
    is_link = false;
    std::string opened;
    FILE_fd file(open_no_follow(path, opened));
    if (file.get() < 0)
    {
        // O_NOFOLLOW refuses a final link with ELOOP; too many links on the way give it too, and then
        // reading the link fails the same way.
        if (errno != ELOOP)
            return FILE_errno_or_eio();
        is_link = true;
        const err_code_t result = read_link_to_memory(opened, reserve);
        // is_link stays true only when the text was copied, so an ELOOP caused by too many links
        // reports false.
        if (result != 0)
            is_link = false;
        return result;
    }
    // A throwing `reserve` leaves through the guard, which closes the file.
    const err_code_t result = read_open_file_to_memory(file.get(), reserve);
    const err_code_t closed = file.close();
    // A read failure takes precedence over a close failure.
    return result != 0 ? result : closed;
}

err_code_t FILE_link_to_memory(const std::string& path, const FILE_reserve_fn& reserve)
{
    return read_link_to_memory(absolute_path(path), reserve);
}

// Copies everything from `in` to `out` through one buffer.
static err_code_t copy_bytes(int in, int out)
{
    std::vector<char> buffer(s_copy_buffer_size);
    for (;;)
    {
        const ssize_t got = read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // A zero read is the end of the source.
        if (got == 0)
            return 0;
        if (got < 0)
            return FILE_errno_or_eio();
        const err_code_t result = FILE_write_all(out, buffer.data(), static_cast<size_t>(got));
        if (result != 0)
            return result;
    }
}

err_code_t copy_file(const std::string& source, const std::string& destination)
{
    const std::string from = full_path(source);
    const std::string to = full_path(destination);
    const FILE_fd in(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    FILE_replacement out(AT_FDCWD, to);
    // Either failure gives ENOENT; when the source fails, create_file is not reached.
    if (in.get() < 0 || out.create_file(0660) != 0)
        return errno_code(ENOENT);
    const err_code_t result = copy_bytes(in.get(), out.fd());
    struct stat info;
    // The source's bits come from its open descriptor, applied once the bytes are written.
    if (fstat(in.get(), &info) == 0)
        fchmod(out.fd(), info.st_mode & 0777);
    return out.commit(result);
}

err_code_t copy_file_recursive(const std::string& source, const std::string& destination)
{
    // A file, a missing path and anything else that is not a folder go to copy_file.
    if (!dir_exists(source))
        return copy_file(source, destination);
    // The slashes let entry names be appended directly below.
    const std::string from = source + "/";
    const std::string to = destination + "/";
    // Its result is not checked, so an existing destination folder (EEXIST) does not stop the copy
    // into it.
    make_folder(to);
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(from, file_type_everything, names, kinds, std::string());
    for (const std::string& name : names)
    {
        // Each entry decides for itself through dir_exists whether it is a folder.
        const err_code_t result = copy_file_recursive(from + name, to + name);
        if (result != 0)
            return result;
    }
    return 0;
}

err_code_t delete_file(const std::string& path)
{
    // Without this check full_path would turn the empty path into the application folder itself.
    if (path.empty())
        return errno_code(ENOENT);
    std::string full = full_path(path);
    // "cache/" becomes an rmdir of the full "cache" path; rmdir removes only an empty folder.
    if (!full.empty() && full.back() == '/')
    {
        full.pop_back();
        return rmdir(full.c_str()) == 0 ? 0 : FILE_errno_or_eio();
    }
    return unlink(full.c_str()) == 0 ? 0 : FILE_errno_or_eio();
}

err_code_t recursive_delete_folder(const std::string& folder)
{
    std::vector<std::string> names;
    std::vector<file_type_t> kinds;
    opensave_getitems(folder, file_type_everything, names, kinds, std::string());
    for (size_t i = 0; i < names.size(); ++i)
    {
        // folder ends in "/", so the name is appended directly.
        const std::string entry = folder + names[i];
        // A link to a folder is removed itself: the walk never leaves the tree.
        const bool walk_into = kinds[i] == file_type_folder && !is_sim_link(entry, nullptr);
        // A walked folder gets its "/" back to keep that rule; anything else, a link to a folder
        // included, is given without "/" and so unlinked.
        const err_code_t result = walk_into ? recursive_delete_folder(entry + "/") : delete_file(entry);
        if (result != 0)
            return result;
    }
    // The folder's own trailing "/" makes delete_file use rmdir once its contents are gone.
    return delete_file(folder);
}

err_code_t make_folder(const std::string& path)
{
    std::string folder = path;
    remove_trailing_slash(folder);
    return mkdir(full_path(folder).c_str(), 0755) == 0 ? 0 : FILE_errno_or_eio();
}

err_code_t rename_file(const std::string& folder, const std::string& old_name, const std::string& new_name)
{
    const std::string from = full_path(folder + old_name);
    const std::string to = full_path(folder + new_name);
    // The target usually does not exist yet, so its letter-case correction fixes only the folders
    // leading to it.
    return rename(from.c_str(), to.c_str()) == 0 ? 0 : FILE_errno_or_eio();
}

err_code_t make_file_executable(const std::string& path)
{
    return chmod(full_path(path).c_str(), 0755) == 0 ? 0 : FILE_errno_or_eio();
}

static uint32_t little_endian(const unsigned char* bytes, int count)
{
    // Bytes are taken from the last to the first: {0x34, 0x12} with count 2 gives 0x1234.
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Sets the flag in the PE header of the open file; the caller closes it.
static err_code_t patch_pe_header(FILE* file)
{
    static const uint16_t s_large_address_aware = 0x0020;
    unsigned char dos[64];
    // The 64-byte DOS header; its 4 bytes at offset 60 give the offset of the PE signature.
    if (fread(dos, 1, sizeof(dos), file) != sizeof(dos))
        return errno_code(EIO);
    if (little_endian(dos, 2) != 0x5A4D)
        return err_make(ERR_CAT_OWN, ERR_OWN_EXE_NOT_MZ);
    const long pe_offset = static_cast<long>(little_endian(dos + 60, 4));
    if (fseek(file, pe_offset, SEEK_SET) != 0)
        return FILE_errno_or_eio();
    // The 4-byte signature followed by the 20-byte COFF header, whose flags field sits at bytes 22
    // and 23.
    unsigned char pe[24];
    if (fread(pe, 1, sizeof(pe), file) != sizeof(pe))
        return errno_code(EIO);
    if (memcmp(pe, "PE\0\0", 4) != 0)
        return err_make(ERR_CAT_OWN, ERR_OWN_EXE_NOT_PE);
    // OR keeps the other flags; a file that already has the flag gets the same bytes written back.
    const uint32_t flags = little_endian(pe + 22, 2) | s_large_address_aware;
    pe[22] = static_cast<unsigned char>(flags & 0xFF);
    pe[23] = static_cast<unsigned char>(flags >> 8 & 0xFF);
    // Seeking back is needed both to overwrite the bytes just read and because C streams require a
    // positioning call between a read and a write.
    if (fseek(file, pe_offset, SEEK_SET) != 0)
        return FILE_errno_or_eio();
    if (fwrite(pe, 1, sizeof(pe), file) != sizeof(pe))
        return errno_code(EIO);
    return 0;
}

err_code_t make_file_large_address_aware(const std::string& path)
{
    // "r+" updates in place without truncating, and the glibc "e" flag opens with close-on-exec.
    FILE* file = fopen(full_path(path).c_str(), "r+be");
    if (file == nullptr)
        return FILE_errno_or_eio();
    const err_code_t result = patch_pe_header(file);
    // fclose flushes the written bytes, so its failure is reported when patching itself succeeded.
    if (fclose(file) != 0 && result == 0)
        return FILE_errno_or_eio();
    return result;
}

err_code_t get_free_space(const std::string& path, uint64_t* total, uint64_t* free_bytes)
{
    std::string folder;
    // The folder part: "/data/games/" gives "/data/", and "/data/file.bin" gives "/data/" too.
    get_path_with_path(folder, path);
    struct statfs info;
    if (statfs(full_path(folder).c_str(), &info) != 0)
        return FILE_errno_or_eio();
    if (total != nullptr)
        *total = static_cast<uint64_t>(info.f_bsize) * info.f_blocks;
    if (free_bytes != nullptr)
        *free_bytes = static_cast<uint64_t>(info.f_bsize) * info.f_bfree;
    return 0;
}

err_code_t get_file_system_space(const std::string& path, file_system_space* space)
{
    std::string folder;
    get_path_with_path(folder, path);
    struct statvfs info;
    if (statvfs(full_path(folder).c_str(), &info) != 0)
        return FILE_errno_or_eio();
    // The counts are in fragments; where a file system gives none, its block stands for them.
    const uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    space->total = unit * info.f_blocks;
    space->available = unit * info.f_bavail;
    space->block = unit;
    return 0;
}

void eject_dvd(const std::string&) {}

int launch_app(const std::string& app, const std::string& argument, int save_prefs, int)
{
    std::string full = app;
    remove_trailing_slash(full);
    set_path_to_full(full);
    {
        UTL_log_lock hold;
        xer << "Launching: " << full << " with " << argument << "\n";
    }
    // execv-style arguments need non-const char*, so the values are copied into locals that
    // outlive the call.
    std::string path_option = "-path";
    std::string value = argument;
    char* args[] = {path_option.data(), value.data(), nullptr};
    if (!WIN_launch_app(full.c_str(), argument.empty() ? nullptr : args))
        return -1;
    // Reached only after a successful start; exit never returns, so -1 is the only value this
    // function gives back.
    hl_shell_finishup(save_prefs != 0 ? 1 : 0);
    exit(0);
}

int launch_app_lowlevel(const char* path, char* const argv[], int save_prefs)
{
    const pid_t child = fork();
    if (child < 0)
        return errno;
    if (child == 0)
    {
        // Runs in the child, before execv, so the new program does not receive this process's
        // other descriptors.
        FILE_close_inherited_descriptors(-1);
        execv(path, argv);
        // A failed exec ends the child with errno as its status; _exit skips the exit handlers and
        // stdio buffers copied from the parent.
        _exit(errno);
    }
    // The parent ends at once here, without the shell's shutdown.
    if (save_prefs == 0)
        _exit(1);
    hl_shell_finishup(1);
    exit(0);
}
