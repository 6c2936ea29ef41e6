// The write floor of an install: what it costs this machine only to write an unpacked tree, for the
// install benchmark (bench/install_bench) to set the engine against. Copies every regular file of a
// source tree (on tmpfs, so reading it costs little) into a destination folder the way the installer
// writes: the folders first, then N threads, each taking whole folders, write every file to a temporary
// name in its folder with the source's mode, give it the source's time and rename it over its final
// name; one syncfs at the end. Prints one line of figures. A benchmark, not a test.
//
//     write_floor <source folder> <destination folder> [threads]

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct folder_files
{
    std::string path; // relative to both roots, "" or ending in "/"
    std::vector<std::string> names;
};

[[noreturn]] void fail(const std::string& what)
{
    fprintf(stderr, "write_floor: %s: %s\n", what.c_str(), strerror(errno));
    exit(1);
}

// Every folder below `root` + `relative` (itself first) with its regular files.
void list_tree(const std::string& root, const std::string& relative, std::vector<folder_files>& out)
{
    DIR* dir = opendir((root + relative).c_str());
    if (dir == nullptr)
        fail(root + relative);
    out.push_back({relative, {}});
    const size_t mine = out.size() - 1;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        if (lstat((root + relative + name).c_str(), &info) != 0)
            fail(root + relative + name);
        if (S_ISDIR(info.st_mode))
            folders.push_back(name);
        else if (S_ISREG(info.st_mode))
            out[mine].names.push_back(name);
    }
    closedir(dir);
    for (const std::string& folder : folders)
        list_tree(root, relative + folder + "/", out);
}

void write_all(int fd, const char* bytes, size_t length, const std::string& what)
{
    while (length > 0)
    {
        const ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(what);
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

// Reads the file whole, as an installer holds it before writing.
void read_all(int folder, const std::string& name, std::vector<char>& bytes, struct stat& info)
{
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &info) != 0)
        fail(name);
    bytes.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            fail(name);
        done += static_cast<size_t>(got);
    }
    close(fd);
}

uint64_t write_folder(const std::string& source, const std::string& dest, const folder_files& folder,
                      std::vector<char>& bytes)
{
    const int from = open((source + folder.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int to = open((dest + folder.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (from < 0 || to < 0)
        fail(dest + folder.path);
    uint64_t written = 0;
    for (const std::string& name : folder.names)
    {
        struct stat info;
        read_all(from, name, bytes, info);
        const std::string temp = "." + name + ".tmp";
        const int fd = openat(to, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              info.st_mode & 0777);
        if (fd < 0)
            fail(dest + folder.path + temp);
        write_all(fd, bytes.data(), bytes.size(), dest + folder.path + temp);
        const timespec times[2] = {info.st_mtim, info.st_mtim};
        futimens(fd, times);
        if (close(fd) != 0 || renameat(to, temp.c_str(), to, name.c_str()) != 0)
            fail(dest + folder.path + name);
        written += bytes.size();
    }
    close(from);
    close(to);
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        fprintf(stderr, "use: write_floor <source folder> <destination folder> [threads]\n");
        return 2;
    }
    const std::string source = std::string(argv[1]) + "/";
    const std::string dest = std::string(argv[2]) + "/";
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::max(1, atoi(argv[3])))
                                      : std::max(1u, std::thread::hardware_concurrency());
    const auto began = std::chrono::steady_clock::now();

    std::vector<folder_files> folders;
    list_tree(source, "", folders);
    for (const folder_files& folder : folders)
        if (mkdir((dest + folder.path).c_str(), 0755) != 0 && errno != EEXIST)
            fail(dest + folder.path);

    std::atomic<size_t> next{0};
    std::atomic<uint64_t> bytes{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < threads; ++i)
        workers.emplace_back(
            [&]
            {
                std::vector<char> buffer;
                for (size_t at = next++; at < folders.size(); at = next++)
                    bytes += write_folder(source, dest, folders[at], buffer);
            });
    for (std::thread& worker : workers)
        worker.join();
    const int root = open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0 || syncfs(root) != 0)
        fail("syncfs " + dest);
    close(root);

    size_t files = 0;
    for (const folder_files& folder : folders)
        files += folder.names.size();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    printf("write_floor: %zu files, %.1f MB, %u threads, %.3f s\n", files, static_cast<double>(bytes) / 1e6,
           threads, seconds);
    return 0;
}
