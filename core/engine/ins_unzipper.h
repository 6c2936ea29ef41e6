#pragma once

#include "core/engine/ins_run.h"
#include "core/installer/UTL_fifo_processor.h"
#include "core/installer/ins_records.h"

// The middle stage of an install run: P worker threads (the processor count clamped to 1-8) take each
// payload that a reader fetched, unpack it in memory, match its members to the rows the request asked for,
// check every file's MD5 signature against the manifest and pass the files on to the disk writer as one
// ins_decoded_file (into the writer lane of its folder, ins_writer.h). It never asks for a pause. The
// workers share the payload queue as one lane each (UTL_fifo_processor.h), taking one payload at a time,
// so that a reader queues payloads without waking an idle worker for each.
//
// Payloads by the payload kind of the request's rows:
// - kind 0 (any row): the payload is the file itself: one entry for the first row, mode 0644, dated now.
// - kind 0x80 (any row): a 7z archive;
// - otherwise a zip archive (one member per file, or the members of a whole folder).
// Archive members are matched to rows by the leaf name of the row's path (a later row with the same leaf
// name takes the member); members that no row names are skipped. A payload comes in memory, or in a file
// when it is too large for that (ins_encoded_file::file); zip members are read through minizip's 64-bit
// interface, so members with zip64 sizes and offsets are read like any other.
//
// Files too large to hold in memory: a file (not a link) above the run's stream threshold, or one that
// would take the bytes that the payload's entries hold in memory above it, is unpacked straight into a
// new temporary file in its target folder (ins_stream_target, ins_streamed.h), its MD5 signature computed
// as the bytes pass; the entry then carries that file (`written`) instead of `data`, and the disk writer
// renames it into place. Nothing else is written to disk. A temporary whose file fails (an archive error,
// a signature mismatch) is removed at once. A failure of the disk while such a file is written becomes
// the entry's own error as the disk writer would report it (errno code, kind 3, subject the target
// path); a cancelled run (`cancelled` of the run) stops such a file with 0x4000007D on the entry.
//
// Errors (the decoded file carries the last archive error met; an entry carries its own):
// - the request failed earlier: passed on unchanged, no entries;
// - an archive that cannot be opened (also an empty payload): 0x50004E21;
// - a zip member that fails to open, read or close: 0x50000000 OR the zip result (0x5FFFFF97 for a CRC
//   error, 0x50004E22 when it ends early); a 7z member that fails to read: 0x50004E22;
// - a zip member that is encrypted (0x70004E32) or packed with a method other than stored or deflated
//   (0x70004E31), refused before it is read: the same code on its entry too, so that it never reads as
//   damaged;
// - a member larger than the manifest's installed size of its row allows (ins_size_limit): 0x5FFFFF99,
//   refused before its memory is allocated;
// - a requested row that the archive has no member for: 0x70004E30 with the row's path as subject, on the
//   decoded file when it carries no archive error already, so the driver repeats the download;
// - an entry whose MD5 differs from the row's sig_want: 0x70004E30 on the entry, its data dropped, subject
//   the row's path, "-" and the computed signature.
// Archive errors are logged with log_raw_zip_err. All of these but the encrypted or other-method members
// are bad downloads for the driver; those cannot become good by a new download, and end the run.
//
// Memory: the payload's bytes are released from the run's payload budget when the payload is freed, and
// the unpacked files' bytes acquired from its unpacked budget before the decoded file is queued (waiting
// while the writer is behind) (core/engine/ins_run.h). A payload in a file and a file written to
// disk count 0; a worker holds at most a few megabytes for them (pieces of 1 MiB and the inflate state), so
// no decoded file holds more than the stream threshold in memory whatever the file sizes.
//
// Threads: the workers run process() on different payloads at once, each with its own archive handles.
// They read rows of sim_info without a lock (nothing changes them during a run).
class ins_decompressor final : public UTL_fifo_processor<ins_encoded_file*, ins_decoded_file*>
{
public:
    // `run` outlives the stage. The workers start with start() (UTL_fifo_processor.h): the first at once,
    // the others as payloads wait behind those taken (one per processor, at most 8, in all).
    ins_decompressor(ins_run& run, UTL_atomic_fifo<ins_encoded_file*>* in_fifo,
                     UTL_fifo_sink<ins_decoded_file*>* out_fifo);
    // Halts and joins the workers (see UTL_fifo_processor).
    ~ins_decompressor();

protected:
    float process(ins_encoded_file* const& encoded, ins_decoded_file*& out) override;

private:
    ins_run& m_run;
};
