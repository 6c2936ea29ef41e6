/*
 * Keeps one scratch folder per process in s_scratch, made on first request and removed at normal
 * exit through an atexit hook. Around it sit file writing, NUL splitting and a shell hook that
 * aborts on any alert but a warning.
 */
#include "tools/fuzz/fuzz_support.h"

#include "core/types/hl_shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

// Empty until the first fuzz_scratch_folder call; remove_scratch does nothing while it is empty.
static std::string s_scratch;

static void remove_scratch()
{
    if (!s_scratch.empty())
        fuzz_remove_all(s_scratch, false);
}

const std::string& fuzz_scratch_folder()
{
    if (s_scratch.empty())
    {
        const char* tmp = getenv("TMPDIR");
        // An empty TMPDIR also falls back to /tmp; mkdtemp rewrites the XXXXXX in place, hence the
        // writable buffer.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/fuzz_XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr)
            abort();
        s_scratch = pattern + "/";
        atexit(remove_scratch);
    }
    return s_scratch;
}

void fuzz_remove_all(const std::string& folder, bool keep)
{
    // The error_code overloads make every failure silent instead of throwing.
    std::error_code ignored;
    if (!keep)
    {
        std::filesystem::remove_all(folder, ignored);
        return;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

void fuzz_write_file(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && fwrite(data, 1, size, file) != size) || fclose(file) != 0)
        abort();
}

std::vector<std::string> fuzz_split_at_nul(const uint8_t* data, size_t size)
{
    // Starting with one part gives the empty input {""} and "a\0" {"a", ""}.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    return parts;
}

static void abort_unless_warning(const alert_record& record)
{
    if (record.mode != alert_mode_warning)
        abort();
}

static void do_nothing(int) {}

static void do_nothing() {}

void fuzz_quiet_warnings()
{
    // Static so the pointer handed to hl_set_shell_hooks stays valid after return.
    static const hl_shell_hooks hooks{abort_unless_warning, do_nothing, do_nothing};
    hl_set_shell_hooks(&hooks);
}
