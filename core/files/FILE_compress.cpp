#include "core/files/FILE_compress.h"

#include "core/files/FILE_fd.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_paths.h"
#include "core/files/UTL_md5.h"
#include "core/files/xmap.h"
#include "core/memory/UTL_memory.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_mutex.h"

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
// The archive's bytes

zip_source::zip_source(const char* in_data, int in_fd, uint64_t in_size)
    : zlib_filefunc64_def(), data(in_data), fd(in_fd), size(in_size), position(0)
{
    zopen64_file = open_file_func;
    zread_file = read_file_func;
    zwrite_file = write_file_func;
    ztell64_file = tell_file_func;
    zseek64_file = seek_file_func;
    zclose_file = close_file_func;
    zerror_file = error_file_func;
    opaque = this;
}

zip_mem_file::zip_mem_file(const void* in_data, uint64_t in_size)
    : zip_source(static_cast<const char*>(in_data), -1, in_size)
{
}

zip_fd_file::zip_fd_file(int in_fd, uint64_t in_size) : zip_source(nullptr, in_fd, in_size) {}

// Reads exactly `count` bytes at `offset` of the file; false when it ends first or a read fails.
static bool pread_all(int fd, uint64_t offset, char* out, size_t count)
{
    while (count > 0)
    {
        const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        count -= static_cast<size_t>(got);
    }
    return true;
}

bool zip_source::read_at(uint64_t offset, void* out, size_t count) const
{
    if (offset > size || count > size - offset)
        return false;
    if (data == nullptr)
        return pread_all(fd, offset, static_cast<char*>(out), count);
    if (count != 0) // an empty member's buffer may be null
        memcpy(out, data + offset, count);
    return true;
}

voidpf zip_source::open_file_func(voidpf opaque, const void*, int)
{
    return opaque;
}

uLong zip_source::read_file_func(voidpf opaque, voidpf, void* buf, uLong len)
{
    zip_source* source = static_cast<zip_source*>(opaque);
    if (source->position >= source->size)
        return 0;
    const uLong count = static_cast<uLong>(std::min<uint64_t>(len, source->size - source->position));
    if (!source->read_at(source->position, buf, count))
        return 0;
    source->position += count;
    return count;
}

uLong zip_source::write_file_func(voidpf, voidpf, const void*, uLong)
{
    return 0;
}

ZPOS64_T zip_source::tell_file_func(voidpf opaque, voidpf)
{
    return static_cast<zip_source*>(opaque)->position;
}

long zip_source::seek_file_func(voidpf opaque, voidpf, ZPOS64_T offset, int origin)
{
    zip_source* source = static_cast<zip_source*>(opaque);
    if (origin == ZLIB_FILEFUNC_SEEK_SET)
        source->position = offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        source->position += offset;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        source->position = source->size + offset;
    return 0;
}

int zip_source::close_file_func(voidpf, voidpf)
{
    return 0;
}

int zip_source::error_file_func(voidpf, voidpf)
{
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// A member's description

static const uint64_t s_zip32_full = 0xFFFFFFFFu;
static const unsigned s_zip64_extra_id = 0x0001;
static const uint32_t s_local_header_signature = 0x04034b50;
static const uint64_t s_local_header_size = 30;

static uint64_t little_endian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// The zip64 extra field holds, in this order, the uncompressed size, the compressed size and the local
// header's offset, each only when the 32-bit field stands at 0xFFFFFFFF, then perhaps a 4-byte disk
// number. minizip left the sizes at 0xFFFFFFFF, which says which of them are there; an offset is there
// when 8 more bytes follow them.
static void apply_zip64_field(const unsigned char* field, size_t length, zip_member& member)
{
    size_t at = 0;
    if (member.info.uncompressed_size == s_zip32_full && at + 8 <= length)
    {
        member.info.uncompressed_size = little_endian(field + at, 8);
        at += 8;
    }
    if (member.info.compressed_size == s_zip32_full && at + 8 <= length)
    {
        member.info.compressed_size = little_endian(field + at, 8);
        at += 8;
    }
    if (at + 8 <= length)
    {
        member.header_in_zip64 = true;
        member.header_offset = little_endian(field + at, 8);
    }
}

static void apply_extra_fields(const std::vector<unsigned char>& extra, zip_member& member)
{
    size_t at = 0;
    while (at + 4 <= extra.size())
    {
        const unsigned id = static_cast<unsigned>(little_endian(&extra[at], 2));
        const size_t length = static_cast<size_t>(little_endian(&extra[at + 2], 2));
        if (length > extra.size() - at - 4)
            return;
        if (id == s_zip64_extra_id)
            apply_zip64_field(&extra[at + 4], length, member);
        at += 4 + length;
    }
}

err_code_t zip_current_member(unzFile archive, zip_member& out)
{
    out = zip_member();
    int result = unzGetCurrentFileInfo64(archive, &out.info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (result != UNZ_OK)
        return zip_code(result);
    std::vector<char> name(static_cast<size_t>(out.info.size_filename) + 1);
    std::vector<unsigned char> extra(static_cast<size_t>(out.info.size_file_extra));
    result = unzGetCurrentFileInfo64(archive, &out.info, name.data(), static_cast<uLong>(name.size()),
                                     extra.data(), static_cast<uLong>(extra.size()), nullptr, 0);
    if (result != UNZ_OK)
        return zip_code(result);
    out.name.assign(name.data(), static_cast<size_t>(out.info.size_filename));
    apply_extra_fields(extra, out);
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// Reading one member

// A member's claimed sizes must fit the archive and what its method can produce; checked before the
// buffer is allocated, so a forged size cannot make us allocate it.
static bool member_sizes_plausible(const unz_file_info64& info, uint64_t archive_size)
{
    const uint64_t packed = info.compressed_size;
    const uint64_t plain = info.uncompressed_size;
    if (packed > archive_size)
        return false;
    if (info.compression_method == Z_DEFLATED)
        return plain / s_max_deflate_ratio <= packed;
    return plain <= packed;
}

// Only stored and deflated members without encryption are unpacked. Any other is refused by what it is
// before a byte of it is read: minizip would hand over an encrypted member's or a bzip2 member's packed
// bytes as they are, which then fail as damaged data although the archive is intact.
static err_code_t check_member_supported(const unz_file_info64& info)
{
    if ((info.flag & 1) != 0)
        return err_make(ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED);
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
        return err_make(ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD);
    return 0;
}

bool zip_member_unsupported(err_code_t code)
{
    return code == err_make(ERR_CAT_OWN, ERR_OWN_ZIP_ENCRYPTED) ||
           code == err_make(ERR_CAT_OWN, ERR_OWN_ZIP_UNSUPPORTED_METHOD);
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

static err_code_t check_crc(const std::vector<char>& bytes, const unz_file_info64& info)
{
    if (libdeflate_crc32(0, bytes.data(), bytes.size()) != static_cast<uint32_t>(info.crc))
        return zip_code(UNZ_CRCERROR);
    return 0;
}

// A stored member through minizip's own reads. minizip checks the CRC when the member closes, but not
// for a zip64 member (it counts down from the 32-bit size), so it is checked here as well.
static err_code_t read_member_with_zlib(unzFile archive, const unz_file_info64& info, std::vector<char>& out)
{
    err_code_t err = resize_for_member(out, info.uncompressed_size);
    if (err == 0)
        err = read_open_member(archive, out.data(), out.size());
    const int closed = unzCloseCurrentFile(archive);
    if (err == 0 && closed != UNZ_OK)
        err = zip_code(closed);
    return err != 0 ? err : check_crc(out, info);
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
static err_code_t inflate_whole(const char* packed, uint64_t packed_size, const unz_file_info64& info,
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
    return check_crc(out, info);
}

// The member is open raw; its deflated bytes are copied out and inflated in one call.
static err_code_t read_member_copied(unzFile archive, const unz_file_info64& info, std::vector<char>& out)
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

// Where the member's data begins: after its local header, which minizip finds (and checks) when it opens
// the member raw, or which is read here when only the zip64 extra field says where it is.
static err_code_t member_data_offset(unzFile archive, const zip_member& member, const zip_source& source,
                                     uint64_t& offset)
{
    if (!member.header_in_zip64)
    {
        const int opened = unzOpenCurrentFile2(archive, nullptr, nullptr, 1);
        if (opened != UNZ_OK)
            return zip_code(opened);
        offset = unzGetCurrentFileZStreamPos64(archive);
        const int closed = unzCloseCurrentFile(archive);
        return closed == UNZ_OK ? 0 : zip_code(closed);
    }
    unsigned char header[s_local_header_size];
    if (!source.read_at(member.header_offset, header, sizeof header) ||
        little_endian(header, 4) != s_local_header_signature)
        return zip_code(UNZ_BADZIPFILE);
    offset = member.header_offset + s_local_header_size + little_endian(header + 26, 2) +
             little_endian(header + 28, 2);
    return 0;
}

// The bytes to read of a member: all its packed bytes when deflated, its uncompressed size when stored.
static uint64_t bytes_to_read(const unz_file_info64& info)
{
    return info.compression_method == 0 ? info.uncompressed_size : info.compressed_size;
}

// The member's bytes must lie inside the archive: bytes running past its end fail as minizip's own reads
// report them.
static err_code_t check_packed_range(const zip_source& source, uint64_t offset, const unz_file_info64& info)
{
    if (offset > source.size || bytes_to_read(info) > source.size - offset)
        return zip_code(UNZ_ERRNO);
    return 0;
}

// A stored or deflated member read by position: inflated where it lies when the archive is in memory,
// else read into a buffer first.
static err_code_t read_member_by_position(const zip_source& source, uint64_t offset,
                                          const unz_file_info64& info, std::vector<char>& out)
{
    err_code_t err = check_packed_range(source, offset, info);
    if (err != 0)
        return err;
    if (info.compression_method == 0)
    {
        err = resize_for_member(out, info.uncompressed_size);
        if (err == 0 && !source.read_at(offset, out.data(), out.size()))
            err = zip_code(UNZ_ERRNO);
        return err != 0 ? err : check_crc(out, info);
    }
    if (source.data != nullptr)
        return inflate_whole(source.data + offset, info.compressed_size, info, out);
    std::vector<char> packed;
    err = resize_for_member(packed, info.compressed_size);
    if (err == 0 && !source.read_at(offset, packed.data(), packed.size()))
        err = zip_code(UNZ_ERRNO);
    return err != 0 ? err : inflate_whole(packed.data(), packed.size(), info, out);
}

static err_code_t read_with_source(unzFile archive, const zip_member& member, const zip_source& source,
                                   std::vector<char>& out)
{
    const unz_file_info64& info = member.info;
    uint64_t offset = 0;
    err_code_t err = member_data_offset(archive, member, source, offset);
    if (err == 0 && !member_sizes_plausible(info, source.size))
        err = zip_code(UNZ_BADZIPFILE);
    return err != 0 ? err : read_member_by_position(source, offset, info, out);
}

// Deflated members are inflated whole with libdeflate: up to 3.5 times zlib's streaming inflate and never
// slower (bench/zip_bench.cpp).
static err_code_t read_through_minizip(unzFile archive, const zip_member& member, uint64_t archive_size,
                                       std::vector<char>& out)
{
    const unz_file_info64& info = member.info;
    const bool raw = info.compression_method == Z_DEFLATED;
    if (member.header_in_zip64)
        return zip_code(UNZ_BADZIPFILE);
    const int opened = unzOpenCurrentFile2(archive, nullptr, nullptr, raw ? 1 : 0);
    if (opened != UNZ_OK)
        return zip_code(opened);
    if (!member_sizes_plausible(info, archive_size))
    {
        unzCloseCurrentFile(archive);
        return zip_code(UNZ_BADZIPFILE);
    }
    return raw ? read_member_copied(archive, info, out) : read_member_with_zlib(archive, info, out);
}

err_code_t zip_read_current_member(unzFile archive, const zip_member& member, const zip_source& source,
                                   std::vector<char>& out)
{
    out.clear();
    err_code_t err = check_member_supported(member.info);
    if (err == 0)
        err = read_with_source(archive, member, source, out);
    if (err != 0)
        std::vector<char>().swap(out);
    return err;
}

err_code_t zip_read_current_member(unzFile archive, const zip_member& member, uint64_t archive_size,
                                   std::vector<char>& out)
{
    out.clear();
    err_code_t err = check_member_supported(member.info);
    if (err == 0)
        err = read_through_minizip(archive, member, archive_size, out);
    if (err != 0)
        std::vector<char>().swap(out);
    return err;
}

// ---------------------------------------------------------------------------------------------------
// Streaming one member

// The piece in which a streamed member's bytes are read and handed on.
static const size_t s_stream_piece = 1u << 20;
// The least room that inflating a member is given at a time, whatever size it announces.
static const size_t s_stream_room_min = 4096;

// The room in which a member that announces `size` bytes is inflated or read a piece at a time: no more
// than the member needs, since every fresh page costs a fault.
static size_t stream_room(uint64_t size)
{
    return static_cast<size_t>(std::clamp<uint64_t>(size, s_stream_room_min, s_stream_piece));
}

namespace
{
// The packed bytes of a member read by position, piece by piece: straight from memory, or through a
// buffer from a file.
struct packed_reader
{
    const zip_source& source;
    uint64_t at;
    uint64_t left;
    std::vector<char> buffer;

    // The next piece of at most s_stream_piece bytes and its length; null at the end (count 0) or when
    // the file cannot be read (count not 0).
    const char* next(size_t& count)
    {
        count = static_cast<size_t>(std::min<uint64_t>(left, s_stream_piece));
        if (count == 0)
            return nullptr;
        const char* piece = source.data != nullptr ? source.data + at : nullptr;
        if (piece == nullptr)
        {
            // The first piece is the largest: a small member needs no buffer of a whole piece.
            if (buffer.size() < count)
                buffer.resize(count);
            if (!source.read_at(at, buffer.data(), count))
                return nullptr;
            piece = buffer.data();
        }
        at += count;
        left -= count;
        return piece;
    }
};

struct inflater_end
{
    void operator()(z_stream* stream) const { inflateEnd(stream); }
};
} // namespace

static err_code_t stream_stored(packed_reader& packed, const unz_file_info64& info, zip_member_sink& sink)
{
    uint32_t crc = 0;
    for (;;)
    {
        size_t count = 0;
        const char* piece = packed.next(count);
        if (piece == nullptr && count != 0)
            return zip_code(UNZ_ERRNO);
        if (piece == nullptr)
            return crc == static_cast<uint32_t>(info.crc) ? 0 : zip_code(UNZ_CRCERROR);
        crc = libdeflate_crc32(crc, piece, count);
        const err_code_t taken = sink.take(piece, count);
        if (taken != 0)
            return taken;
    }
}

// Hands one piece of inflated bytes on; more bytes than the member announced are corrupt data, as they
// are for the whole read.
static err_code_t hand_on(const char* bytes, size_t count, uint64_t& produced, uint32_t& crc,
                          const unz_file_info64& info, zip_member_sink& sink)
{
    if (count > info.uncompressed_size - produced)
        return zip_code(Z_DATA_ERROR);
    produced += count;
    crc = libdeflate_crc32(crc, bytes, count);
    return count != 0 ? sink.take(bytes, count) : 0;
}

// How a stream that stopped without an error ended, judged as the whole read judges it: cut off before
// its end is corrupt data, ended before the announced size reads short.
static err_code_t inflate_end_code(int status, uint64_t produced, uint32_t crc, const unz_file_info64& info)
{
    if (status != Z_STREAM_END)
        return zip_code(Z_DATA_ERROR);
    if (produced < info.uncompressed_size)
        return err_make(ERR_CAT_ZIP, ERR_OWN_ZIP_SHORT_READ);
    return crc == static_cast<uint32_t>(info.crc) ? 0 : zip_code(UNZ_CRCERROR);
}

static err_code_t stream_deflated(packed_reader& packed, const unz_file_info64& info, zip_member_sink& sink)
{
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return err_make(ERR_CAT_ERRNO, ENOMEM);
    const std::unique_ptr<z_stream, inflater_end> ending(&stream);
    // Not zeroed: inflate writes every byte before it is handed on.
    const size_t room = stream_room(info.uncompressed_size);
    const std::unique_ptr<char[]> out(new char[room]);
    uint64_t produced = 0;
    uint32_t crc = 0;
    int status = Z_OK;
    bool input_ended = false;
    while (status != Z_STREAM_END)
    {
        if (stream.avail_in == 0 && !input_ended)
        {
            size_t count = 0;
            const char* piece = packed.next(count);
            if (piece == nullptr && count != 0)
                return zip_code(UNZ_ERRNO);
            input_ended = piece == nullptr;
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece));
            stream.avail_in = static_cast<uInt>(count);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.get());
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR)
            return err_make(ERR_CAT_ERRNO, ENOMEM);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return zip_code(Z_DATA_ERROR);
        const size_t count = room - stream.avail_out;
        const err_code_t err = hand_on(out.get(), count, produced, crc, info, sink);
        if (err != 0)
            return err;
        // With all input given and nothing more coming out, the stream was cut off.
        if (input_ended && count == 0 && status != Z_STREAM_END)
            break;
    }
    return inflate_end_code(status, produced, crc, info);
}

err_code_t zip_stream_current_member(unzFile archive, const zip_member& member, const zip_source& source,
                                     zip_member_sink& sink)
{
    const unz_file_info64& info = member.info;
    err_code_t err = check_member_supported(info);
    if (err != 0)
        return err;
    uint64_t offset = 0;
    err = member_data_offset(archive, member, source, offset);
    if (err == 0 && !member_sizes_plausible(info, source.size))
        err = zip_code(UNZ_BADZIPFILE);
    if (err == 0)
        err = check_packed_range(source, offset, info);
    if (err != 0)
        return err;
    packed_reader packed{source, offset, bytes_to_read(info), {}};
    return info.compression_method == 0 ? stream_stored(packed, info, sink)
                                        : stream_deflated(packed, info, sink);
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

// The C library keeps one time-zone state for the whole process, which a local-time conversion may
// update, and its own lock around it is invisible to the thread checker: every conversion between a zip
// date and an instant takes this one lock instead.
static UTL_mutex s_zip_date_lock;

time_t zip_date_to_time(const tm_unz& date)
{
    UTL_lock_guard guard(s_zip_date_lock);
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

tm_unz zip_date_of_time(time_t when)
{
    struct tm local
    {
    };
    {
        UTL_lock_guard guard(s_zip_date_lock);
        localtime_r(&when, &local);
    }
    tm_unz date{};
    date.tm_sec = static_cast<uInt>(local.tm_sec);
    date.tm_min = static_cast<uInt>(local.tm_min);
    date.tm_hour = static_cast<uInt>(local.tm_hour);
    date.tm_mday = static_cast<uInt>(local.tm_mday);
    date.tm_mon = static_cast<uInt>(local.tm_mon);
    date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    return date;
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
static err_code_t write_member_file(std::string path, const unz_file_info64& info,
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
    const zip_source* source; // null for an archive read from disk
};

static err_code_t unzip_file(unzFile archive, const std::string& path, const zip_member& member,
                             const unpack_target& target)
{
    std::vector<char> bytes;
    err_code_t err = target.source ? zip_read_current_member(archive, member, *target.source, bytes)
                                   : zip_read_current_member(archive, member, target.archive_size, bytes);
    if (err != 0)
        note_failure(__LINE__);
    else
        err = write_member_file(path, member.info, bytes);
    if (err != 0)
        log_line("Zip to file failed with error " + std::to_string(err) + ". " + last_failure_text() +
                 ". inFile=" + path + ".\n");
    return err;
}

// The name is taken up to its first NUL byte, if any.
static err_code_t unpack_member(unzFile archive, const zip_member& member, const std::string& name,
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
    const unsigned long mode = member.info.external_fa >> 16;
    if ((mode & 0xA000) == 0xA000)
        return zip_code(UNZ_BADZIPFILE);
    return unzip_file(archive, path, member, target);
}

static err_code_t unpack_members(unzFile archive, const unpack_target& target)
{
    unzGoToFirstFile(archive);
    for (bool first = true;; first = false)
    {
        zip_member member;
        const err_code_t got = zip_current_member(archive, member);
        if (got != 0)
        {
            log_line("unzGetCurrentFileInfo err != UNZ_OK! err=" + std::to_string(err_value(got)) + "\n");
            note_failure(__LINE__);
            return got;
        }
        const err_code_t err = unpack_member(archive, member, member.name.c_str(), first, target);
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
    unzFile archive = zip_path ? unzOpen64(path.c_str()) : unzOpen2_64("", &memory);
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
    const tm_unz when = zip_date_of_time(status.st_mtime);
    info.tmz_date.tm_sec = when.tm_sec;
    info.tmz_date.tm_min = when.tm_min;
    info.tmz_date.tm_hour = when.tm_hour;
    info.tmz_date.tm_mday = when.tm_mday;
    info.tmz_date.tm_mon = when.tm_mon;
    info.tmz_date.tm_year = when.tm_year;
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
    session.source.stream.file = fopen(full.c_str(), "rbe");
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
    FILE* out = fopen(out_path.c_str(), "wb+e");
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
