#include "core/engine/ins_unzipper.h"

#include "core/engine/ins_stage_common.h"
#include "core/engine/ins_streamed.h"
#include "core/files/FILE_compress.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_string.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <set>

namespace
{
// Member name -> row, for one payload. Ordered by byte-wise comparison of the names.
typedef std::map<std::string, int32_t> member_map;

struct archive_reader_free
{
    void operator()(archive* reader) const { archive_read_free(reader); }
};

// What unpacking one payload works with: the run, the payload, the decoded file it fills, and the bytes
// that the decoded file's entries already hold in memory.
struct unpack_context
{
    const ins_run& run;
    const ins_encoded_file& encoded;
    ins_decoded_file& decoded;
    uint64_t held = 0;
};
} // namespace

static const uint16_t s_plain_mode = 0644;
static const size_t s_7z_first_piece = 1u << 20;
// The piece in which a file is copied or unpacked straight to disk.
static const size_t s_disk_piece = 1u << 20;

// The leaf name of a path: the part after the last "/" that is not the path's final character.
static std::string leaf_name(const std::string& path)
{
    if (path.size() < 2)
        return path;
    const size_t slash = path.rfind('/', path.size() - 2);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

static bool any_row_of_kind(const std::vector<int32_t>& rows, int32_t kind)
{
    return std::any_of(rows.begin(), rows.end(),
                       [kind](int32_t row)
                       {
                           const file_version_struct* version = ins_row(row);
                           return version != nullptr && version->payload_kind == kind;
                       });
}

static member_map map_members(const std::vector<int32_t>& rows)
{
    member_map members;
    for (int32_t row : rows)
    {
        const file_version_struct* version = ins_row(row);
        if (version != nullptr)
            members[leaf_name(version->path)] = row;
    }
    return members;
}

static uint64_t member_limit(int32_t row)
{
    const file_version_struct* version = ins_row(row);
    return ins_size_limit(version != nullptr ? version->installed_size : 0.0);
}

static std::string row_path(int32_t row)
{
    const file_version_struct* version = ins_row(row);
    return version != nullptr ? version->path : stl_printf("row %d", row);
}

static bool is_link_mode(uint16_t mode)
{
    return (mode & 0xA000) == 0xA000;
}

// A payload that a reader emptied (an answer without a status) comes without a `url`; the address the
// reader put in the error's subject still says which download was bad.
static void archive_error(ins_decoded_file& decoded, const ins_encoded_file& encoded, err_code_t code)
{
    const std::string& subject = encoded.url.empty() ? encoded.err.subject : encoded.url;
    INS_ERR_SET(decoded.err, code, subject, INS_ERR_DECOMPRESSOR);
    log_raw_payload_err(subject, encoded);
}

// A member packed in a way that is not unpacked is no damage: its entry carries the refusal too, rather
// than failing the signature check as a damaged download, so that the driver does not fetch it again.
static void member_error(unpack_context& context, one_decoded_file& entry, err_code_t code)
{
    archive_error(context.decoded, context.encoded, code);
    if (zip_member_unsupported(code))
        entry.err = context.decoded.err;
}

// ---- files straight to disk ---------------------------------------------------------------------------

// A file of `size` bytes goes straight to disk when it is above the stream threshold, or when it would
// take what the payload's entries hold in memory above it; a link never does (its data is its target).
static bool goes_to_disk(const unpack_context& context, uint64_t size, uint16_t mode)
{
    const uint64_t threshold = context.run.settings.stream_threshold;
    return !is_link_mode(mode) && (size > threshold || context.held > threshold - size);
}

// Ends a file unpacked straight to disk (`code` is what unpacking it gave): a whole file is handed over
// in the entry; a failure of the disk, or a cancelled run, becomes the entry's own error as the disk
// writer would report it; an archive failure becomes the decoded file's. On failure the temporary goes.
static void finish_on_disk(unpack_context& context, ins_stream_target& target, err_code_t code,
                           one_decoded_file& entry)
{
    if (code == 0)
        target.finish(entry.date, entry);
    else if (target.failure() == INS_ERR_CANCELLED)
        INS_ERR_SET(entry.err, INS_ERR_CANCELLED, row_path(entry.row), INS_ERR_DECOMPRESSOR);
    else if (target.failure() != 0)
        INS_ERR_SET(entry.err, target.failure(), context.run.settings.dest_dir + row_path(entry.row),
                    INS_ERR_WRITER);
    else
        member_error(context, entry, code);
}

// Copies the payload's file (a plain payload received into a file) into the target.
static err_code_t copy_payload_file(const ins_encoded_file& encoded, ins_stream_target& target)
{
    std::vector<char> piece(s_disk_piece);
    for (uint64_t done = 0; done < encoded.file_size;)
    {
        const ssize_t got =
            pread(encoded.file.get(), piece.data(),
                  std::min<uint64_t>(piece.size(), encoded.file_size - done), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0 ? err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ) : FILE_errno_or_eio();
        const err_code_t taken = target.take(piece.data(), static_cast<size_t>(got));
        if (taken != 0)
            return taken;
        done += static_cast<uint64_t>(got);
    }
    return 0;
}

static void take_plain_payload(ins_encoded_file& encoded, unpack_context& context)
{
    one_decoded_file entry;
    entry.row = encoded.rows.front();
    entry.mode = s_plain_mode;
    entry.date = zip_date_of_time(time(nullptr));
    if (encoded.file.get() < 0)
        entry.data.swap(encoded.data);
    else
    {
        ins_stream_target target(context.run, entry.row, entry.mode);
        err_code_t code = target.open();
        if (code == 0)
            code = copy_payload_file(encoded, target);
        finish_on_disk(context, target, code, entry);
    }
    context.decoded.files.push_back(std::move(entry));
}

// ---- zip ----------------------------------------------------------------------------------------------

// The archive's bytes as minizip reads them: the payload in memory, or its file.
static std::unique_ptr<zip_source> payload_source(const ins_encoded_file& encoded)
{
    if (encoded.file.get() >= 0)
        return std::make_unique<zip_fd_file>(encoded.file.get(), encoded.file_size);
    return std::make_unique<zip_mem_file>(encoded.data.data(), encoded.data.size());
}

static void read_zip_member(unzFile zip, const zip_member& member, const zip_source& source, int32_t row,
                            unpack_context& context)
{
    one_decoded_file entry;
    entry.row = row;
    entry.date = member.info.tmu_date;
    entry.mode = static_cast<uint16_t>(member.info.external_fa >> 16);
    const uint64_t size = member.info.uncompressed_size;
    if (size <= member_limit(row) && goes_to_disk(context, size, entry.mode))
    {
        ins_stream_target target(context.run, row, entry.mode);
        err_code_t code = target.open();
        if (code == 0)
            code = zip_stream_current_member(zip, member, source, target);
        finish_on_disk(context, target, code, entry);
    }
    else
    {
        err_code_t code = err_make(ERR_CAT_ZIP, UNZ_BADZIPFILE);
        if (size <= member_limit(row))
            code = zip_read_current_member(zip, member, source, entry.data);
        if (code != 0)
            member_error(context, entry, code);
        context.held += entry.data.size();
    }
    context.decoded.files.push_back(std::move(entry));
}

static void unpack_zip(const member_map& members, unpack_context& context)
{
    const ins_encoded_file& encoded = context.encoded;
    const std::unique_ptr<zip_source> source = payload_source(encoded);
    unzFile zip = source->size == 0 ? nullptr : unzOpen2_64("", source.get());
    if (zip == nullptr)
    {
        archive_error(context.decoded, encoded, err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN));
        return;
    }
    for (int more = unzGoToFirstFile(zip); more == UNZ_OK; more = unzGoToNextFile(zip))
    {
        zip_member member;
        const err_code_t described = zip_current_member(zip, member);
        if (described != 0)
        {
            archive_error(context.decoded, encoded, described);
            break;
        }
        const member_map::const_iterator found = members.find(member.name);
        if (found != members.end())
            read_zip_member(zip, member, *source, found->second, context);
    }
    unzClose(zip);
}

// ---- 7z -----------------------------------------------------------------------------------------------

// Reads the current entry's contents into `out`, growing it only as data arrives and never past `limit`.
static err_code_t read_7z_contents(archive* reader, archive_entry* entry, uint64_t limit,
                                   std::vector<char>& out)
{
    const bool announced = archive_entry_size_is_set(entry) != 0;
    const uint64_t size =
        announced ? static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) : 0;
    if (announced && size > limit)
        return err_make(ERR_CAT_ZIP, UNZ_BADZIPFILE);
    out.resize(static_cast<size_t>(announced ? size : std::min<uint64_t>(limit, s_7z_first_piece)));
    size_t used = 0;
    for (;;)
    {
        if (used == out.size())
        {
            if (out.size() >= limit)
            {
                char probe;
                const la_ssize_t extra = archive_read_data(reader, &probe, 1);
                if (extra != 0)
                    return err_make(ERR_CAT_ZIP, extra < 0 ? ERR_OWN_ZIP_SHORT_READ : UNZ_BADZIPFILE);
                break;
            }
            out.resize(static_cast<size_t>(std::min<uint64_t>(limit, std::max<size_t>(out.size() * 2, 1))));
        }
        const la_ssize_t count = archive_read_data(reader, out.data() + used, out.size() - used);
        if (count < 0)
            return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ);
        if (count == 0)
            break;
        used += static_cast<size_t>(count);
    }
    out.resize(used);
    return announced && used != size ? err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ) : 0;
}

// Hands the current entry's contents to `target` piece by piece, with the checks of read_7z_contents.
static err_code_t copy_7z_contents(archive* reader, archive_entry* entry, uint64_t limit,
                                   ins_stream_target& target)
{
    const bool announced = archive_entry_size_is_set(entry) != 0;
    const uint64_t size =
        announced ? static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) : 0;
    if (announced && size > limit)
        return err_make(ERR_CAT_ZIP, UNZ_BADZIPFILE);
    std::vector<char> piece(s_disk_piece);
    uint64_t used = 0;
    for (;;)
    {
        const la_ssize_t count = archive_read_data(reader, piece.data(), piece.size());
        if (count < 0)
            return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ);
        if (count == 0)
            break;
        if (static_cast<uint64_t>(count) > limit - used)
            return err_make(ERR_CAT_ZIP, UNZ_BADZIPFILE);
        used += static_cast<uint64_t>(count);
        const err_code_t taken = target.take(piece.data(), static_cast<size_t>(count));
        if (taken != 0)
            return taken;
    }
    return announced && used != size ? err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ) : 0;
}

// The contents of a file entry, in memory or straight to disk (a size that the archive does not announce
// counts as the most the manifest allows). A failure is recorded here; its code is returned.
static err_code_t read_7z_file(archive* reader, archive_entry* entry, unpack_context& context,
                               one_decoded_file& one)
{
    const uint64_t limit = member_limit(one.row);
    const bool announced = archive_entry_size_is_set(entry) != 0;
    const uint64_t size =
        announced ? static_cast<uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0)) : limit;
    if (!goes_to_disk(context, std::min(size, limit), one.mode))
    {
        const err_code_t code = read_7z_contents(reader, entry, limit, one.data);
        if (code != 0)
        {
            ins_release_bytes(one.data);
            archive_error(context.decoded, context.encoded, code);
        }
        context.held += one.data.size();
        return code;
    }
    ins_stream_target target(context.run, one.row, one.mode);
    err_code_t code = target.open();
    if (code == 0)
        code = copy_7z_contents(reader, entry, limit, target);
    finish_on_disk(context, target, code, one);
    return code;
}

// False when the member could not be read: the reader is then unusable for the members after it.
static bool read_7z_member(archive* reader, archive_entry* entry, int32_t row, unpack_context& context)
{
    one_decoded_file one;
    one.row = row;
    one.mode = static_cast<uint16_t>(archive_entry_mode(entry) & 0xFFFF);
    one.date = zip_date_of_time(archive_entry_mtime(entry));
    err_code_t code = 0;
    if (archive_entry_filetype(entry) == AE_IFLNK)
    {
        const char* link = archive_entry_symlink(entry);
        one.data.assign(link, link + (link != nullptr ? strlen(link) : 0));
    }
    else
        code = read_7z_file(reader, entry, context, one);
    context.decoded.files.push_back(std::move(one));
    return code == 0;
}

static int open_7z(archive* reader, const ins_encoded_file& encoded)
{
    if (encoded.file.get() < 0)
        return encoded.data.empty()
                   ? ARCHIVE_FATAL
                   : archive_read_open_memory(reader, encoded.data.data(), encoded.data.size());
    // The reader reads the file from its position on; a received payload was left at its end.
    if (encoded.file_size == 0 || lseek(encoded.file.get(), 0, SEEK_SET) != 0)
        return ARCHIVE_FATAL;
    return archive_read_open_fd(reader, encoded.file.get(), s_disk_piece);
}

static void unpack_7z(const member_map& members, unpack_context& context)
{
    const ins_encoded_file& encoded = context.encoded;
    ins_decoded_file& decoded = context.decoded;
    std::unique_ptr<archive, archive_reader_free> reader(archive_read_new());
    if (!reader)
        throw std::bad_alloc();
    archive_read_support_format_7zip(reader.get());
    if (open_7z(reader.get(), encoded) != ARCHIVE_OK)
    {
        archive_error(decoded, encoded, err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN));
        return;
    }
    for (;;)
    {
        archive_entry* entry = nullptr;
        const int result = archive_read_next_header(reader.get(), &entry);
        if (result == ARCHIVE_EOF)
            break;
        if (result < ARCHIVE_WARN)
        {
            archive_error(decoded, encoded, err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_OPEN));
            break;
        }
        const char* name = archive_entry_pathname(entry);
        const member_map::const_iterator found = members.find(name != nullptr ? name : "");
        const bool file_or_link =
            archive_entry_filetype(entry) == AE_IFREG || archive_entry_filetype(entry) == AE_IFLNK;
        if (found != members.end() && file_or_link &&
            !read_7z_member(reader.get(), entry, found->second, context))
            break;
    }
}

// ---- checks -------------------------------------------------------------------------------------------

static void check_signatures(ins_decoded_file& decoded)
{
    for (one_decoded_file& entry : decoded.files)
    {
        if (entry.err.code != 0)
            continue;
        const file_version_struct* version = ins_row(entry.row);
        const std::string have = entry.written ? entry.written->signature : ins_md5_text(entry.data);
        if (version != nullptr && have == version->sig_want)
            continue;
        ins_release_bytes(entry.data);
        entry.written.reset(); // its temporary goes with it
        const std::string path = version != nullptr ? version->path : stl_printf("row %d", entry.row);
        INS_ERR_SET(entry.err, err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD), path + "-" + have,
                    INS_ERR_DECOMPRESSOR);
    }
}

// A row the request asked for must come back: an archive without its member is a bad download, never a
// silent success.
static void check_every_row_delivered(ins_decoded_file& decoded)
{
    if (decoded.err.code != 0)
        return;
    std::set<int32_t> delivered;
    for (const one_decoded_file& entry : decoded.files)
        delivered.insert(entry.row);
    for (int32_t row : decoded.rows)
    {
        if (delivered.count(row) != 0)
            continue;
        const file_version_struct* version = ins_row(row);
        const std::string path = version != nullptr ? version->path : stl_printf("row %d", row);
        INS_ERR_SET(decoded.err, err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD), path, INS_ERR_DECOMPRESSOR);
        return;
    }
}

static void unpack(const ins_run& run, ins_encoded_file& encoded, ins_decoded_file& decoded)
{
    if (encoded.err.code != 0)
        return;
    unpack_context context{run, encoded, decoded};
    if (any_row_of_kind(encoded.rows, INS_PAYLOAD_FILE))
        take_plain_payload(encoded, context);
    else if (any_row_of_kind(encoded.rows, INS_PAYLOAD_7Z))
        unpack_7z(map_members(encoded.rows), context);
    else
        unpack_zip(map_members(encoded.rows), context);
    check_signatures(decoded);
    check_every_row_delivered(decoded);
}

static uint64_t unpacked_bytes(const ins_decoded_file& decoded)
{
    uint64_t bytes = 0;
    for (const one_decoded_file& entry : decoded.files)
        bytes += entry.data.size();
    return bytes;
}

ins_decompressor::ins_decompressor(ins_run& run, UTL_atomic_fifo<ins_encoded_file*>* in,
                                   UTL_fifo_sink<ins_decoded_file*>* out)
    : UTL_fifo_processor(
          std::vector<UTL_atomic_fifo<ins_encoded_file*>*>(static_cast<size_t>(ins_stage_worker_count()), in),
          1, out, nullptr, "Decompress", run.settings.penalty_box_ms_per_second),
      m_run(run)
{
    // A run's first payload is worked on while the others are still on their way: the rest of the
    // workers start as payloads queue up behind it, and a run of a few files needs only a few.
    grow_on_demand();
}

ins_decompressor::~ins_decompressor()
{
    join_workers();
}

float ins_decompressor::process(ins_encoded_file* const& encoded, ins_decoded_file*& out)
{
    std::unique_ptr<ins_encoded_file> owned(encoded);
    const uint64_t payload_bytes = encoded->data.size();
    out = new ins_decoded_file(*encoded);
    try
    {
        unpack(m_run, *encoded, *out);
    }
    catch (...)
    {
        out->files.clear();
        ins_err_from_exception(out->err, encoded->url, INS_ERR_DECOMPRESSOR, __FILE__, __LINE__);
    }
    owned.reset();
    m_run.payload_budget.release(payload_bytes);
    m_run.unpacked_budget.acquire(unpacked_bytes(*out), nullptr);
    return 0;
}
