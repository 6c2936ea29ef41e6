#include "core/engine/ins_driver.h"

#include "core/engine/ins_cdn_stage.h"
#include "core/engine/ins_choose.h"
#include "core/engine/ins_disc_reader.h"
#include "core/engine/ins_engine_side.h"
#include "core/engine/ins_net_reader.h"
#include "core/engine/ins_run.h"
#include "core/engine/ins_stage_common.h"
#include "core/engine/ins_unzipper.h"
#include "core/engine/ins_writer.h"
#include "core/installer/UTL_fifo.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_mutex.h"
#include "core/types/UTL_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>

// Capacities of the queues of a run (the one between decompressor and writer for each writer lane), and of
// the queue between the CDN's URL stage and its reader. The results have no bound (out_fifo below).
static const int IN_FIFO_SIZE = 400;
static const int ENCODE_FIFO_SIZE = 400;
static const int DECODE_FIFO_SIZE = 32;
static const int CDN_FIFO_SIZE = 64;

// The manifest's download size in kilobytes of each folder archive, by its source name (suffix_for_file).
using folder_archive_sizes = std::unordered_map<std::string, double>;

// How long the engine thread waits for a result before it tops up the readers' queue and looks at the
// calls' news anyway, in milliseconds.
static const int ENGINE_WAIT_MS = 5;

// Bad downloads retried whatever the number of results, and the share of results beyond which no more
// are: a sixth bad download is retried only once more than 50 results per retried one have come back.
static const int FREE_BAD_DL_RETRIES = 5;
static const int RESULTS_PER_BAD_DL = 50;

static const err_code_t CORRUPT_DOWNLOAD = err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);
static const err_code_t NO_SERVER = err_make(ERR_CAT_OWN, ERR_OWN_NET_NO_SERVER);

// ---- What runs leave behind, and the record of one run ----

namespace
{
// What the runs leave for the caller past their end: the last failure, kept until the caller clears it
// or a new one replaces it, and the statistics of the run last torn down. A run reports into it from
// whichever thread drives it; the caller reads it on the main thread.
struct ins_install_outcome
{
    UTL_mutex lock;
    err_code_t err_num NIM_GUARDED_BY(lock) = 0;
    std::string err_msg NIM_GUARDED_BY(lock);
    // What the last failure happened to (an address, a disc path or a target path) and the step that
    // recorded it; empty and -1 when it came from no single record.
    std::string err_subject NIM_GUARDED_BY(lock);
    int32_t err_kind NIM_GUARDED_BY(lock) = -1;
    dl_stats last_stats NIM_GUARDED_BY(lock);
    // The kilobytes written and to write of the run last torn down.
    float last_down_now NIM_GUARDED_BY(lock) = 0;
    float last_down_tot NIM_GUARDED_BY(lock) = 0;
};

// The driver's record of one run: the record that every stage of the run is given (ins_run.h), the queues
// and stages built on it, and everything the driver counts and decides while the run is up. Made when the
// run starts; the pipeline exists while it does.
//
// Two threads drive it, each under `lock` (ins_engine_side.h): the run's engine thread (engine_main), which
// takes every result as it comes, counts it, retries it and tops up the readers' queue, and the caller of
// install_files, whose calls do the same turn (without taking from the result queue) and read what the engine
// counted. When a turn reaches an answer other than busy (a failure, every reader parked, the next disc, the
// end), the engine holds it and does nothing more until a call has told it and the next call lets it go on:
// the caller decides (asks the user, changes the disc) before the run goes on.
struct ins_install_run : ins_run, ins_engine_side
{
    ins_install_run(const ins_run_settings& run_settings, ins_data_src run_src, ins_install_outcome& into)
        : ins_run(run_settings), src(run_src), outcome(into)
    {
    }
    ~ins_install_run();

    // Calls `action` with the groups of stages in pipeline order (UTL_fifo_processor.h).
    template <typename Action> void with_stages(Action action)
    {
        action(dvd_reader, cdn_stage, net_readers, decompressor, hd_writer);
    }

    const ins_data_src src;
    ins_install_outcome& outcome;
    UTL_atomic_fifo<ins_req_file*> in_fifo{IN_FIFO_SIZE};
    UTL_atomic_fifo<ins_encoded_file*> encode_fifo{ENCODE_FIFO_SIZE};
    ins_writer_lanes decode_lanes{settings.writer_threads, DECODE_FIFO_SIZE};
    // The writer's results, which it hands on without ever waiting. Only the engine thread takes them
    // while it runs (so they are counted in the order they came), the tear-down after it has stopped. One
    // result for each ticket sent bounds it.
    UTL_unbounded_fifo<ins_file_result*> out_fifo;
    UTL_atomic_fifo<ins_req_file*> cdn_fifo{CDN_FIFO_SIZE}; // a CDN run's, between URL stage and reader

    // The servers of a network run, which its readers take in turn (ins_net_reader.h); made with them.
    std::unique_ptr<ins_server_rota> rota;
    // The stages of the run's source: a reader for each of the first servers, the disc reader, or the CDN's
    // URL stage and its one reader (listed with the network readers; `src` tells the two apart).
    std::unique_ptr<ins_dvd_reader> dvd_reader;
    std::unique_ptr<ins_cdn_url_stage> cdn_stage;
    std::vector<std::unique_ptr<ins_url_reader>> net_readers;
    std::unique_ptr<ins_decompressor> decompressor;
    std::unique_ptr<ins_hd_writer> hd_writer;

    // The manifest's download size in kilobytes of each folder archive (by its source name,
    // suffix_for_file): the sum over every row that travels in it, whether this run fetches it or not.
    // Filled before the engine thread starts; read only afterwards.
    folder_archive_sizes folder_archive_kb;
    std::string release_dir; // sim_info's `release_dir` when the run started
    float start_time = 0;    // frame-clock seconds when the pipeline was built

    int32_t tickets_in NIM_GUARDED_BY(lock) = 0;      // tickets written into in_fifo, retries included
    int32_t tickets_out NIM_GUARDED_BY(lock) = 0;     // results counted
    int32_t installed_files NIM_GUARDED_BY(lock) = 0; // rows of successful results marked `fetch`
    int32_t bad_dl NIM_GUARDED_BY(lock) = 0;          // bad downloads retried
    int32_t bad_net NIM_GUARDED_BY(lock) = 0;         // bad-network results (all retried)
    float down_tot NIM_GUARDED_BY(lock) = 0;          // KB of every row marked `fetch` at the start
    float down_now NIM_GUARDED_BY(lock) = 0;          // KB of the rows written so far

    // Tickets to retry that found the input queue full, oldest first; owned.
    std::deque<ins_req_file*> retry_list NIM_GUARDED_BY(lock);
    // Results the engine thread took from out_fifo and has not counted yet (it counts them at once unless
    // an answer is held); owned.
    std::deque<ins_file_result*> taken NIM_GUARDED_BY(lock);

    // The cursors (install_files' `next_feed` and `next_done`), the disc in the drive and where it is
    // mounted, as the last call gave them.
    int next_feed NIM_GUARDED_BY(lock) = 0;
    int next_done NIM_GUARDED_BY(lock) = 0;
    int disc NIM_GUARDED_BY(lock) = -1;
    std::string disc_path NIM_GUARDED_BY(lock);

    // The engine reached the end and is stopping the stages (the writer's last worker syncs the disk);
    // the end is held once they have stopped.
    bool stopping_stages NIM_GUARDED_BY(lock) = false;
};

// Destroys the stages in pipeline order (their timing lines come in that order, the readers last made
// first), then what is left of the tickets and results; the queues go last. The driver has stopped the
// engine thread and the stages (nuke_any_pipeline); stages it has not are halted and joined here first.
ins_install_run::~ins_install_run()
{
    ins_run_halt_stages(*this);
    dvd_reader.reset();
    cdn_stage.reset();
    while (!net_readers.empty())
        net_readers.pop_back();
    decompressor.reset();
    hd_writer.reset();
    UTL_lock_guard hold(lock);
    for (ins_file_result* result : taken)
        delete result;
    for (ins_req_file* ticket : retry_list)
        delete ticket;
}
} // namespace

static ins_install_outcome s_outcome;
// The run under way, owned; null while none is. The caller's thread alone sets and reads it. A run still
// up at exit is left alone, like the threads it holds.
static ins_install_run* s_run = nullptr;

// ---- Small helpers ----

static int row_count()
{
    return static_cast<int>(sim_info.files.size());
}

static file_version_struct& row_of(int row)
{
    return sim_info.files[static_cast<size_t>(row)].row();
}

static void set_outcome_error(ins_install_outcome& outcome, err_code_t code)
{
    UTL_lock_guard hold(outcome.lock);
    outcome.err_num = code;
    outcome.err_msg = error_str(code);
    outcome.err_subject.clear();
    outcome.err_kind = -1;
}

static void set_outcome_error(ins_install_outcome& outcome, const ins_err& err)
{
    set_outcome_error(outcome, err.code);
    if (err.code == 0)
        return;
    UTL_lock_guard hold(outcome.lock);
    outcome.err_subject = err.subject;
    outcome.err_kind = err.kind;
}

static bool any_row_to_fetch()
{
    return std::any_of(sim_info.files.begin(), sim_info.files.end(),
                       [](const file_history_struct& file) { return file.row().fetch != 0; });
}

static void skip_unfetched(int& row)
{
    while (row < row_count() && row_of(row).fetch == 0)
        ++row;
}

// Where the payload of the ticket whose first row is `row` lies: below a server's base address for a
// network or CDN run (disc -1), or the whole path on the disc mounted where the last call said.
static std::string ticket_url(const ins_install_run& run, int row) NIM_REQUIRES(run.lock)
{
    const std::string url = run.release_dir + "/" + suffix_for_file(row_of(row).path, row);
    return run.disc == -1 ? url : run.disc_path + url;
}

// Every row of a folder archive counts towards the archive's size: its body is the whole folder, whichever
// of its files a ticket asks for.
static folder_archive_sizes size_folder_archives()
{
    folder_archive_sizes sizes;
    for (int row = 0; row < row_count(); ++row)
    {
        const file_version_struct& version = row_of(row);
        if (version.payload_kind == INS_PAYLOAD_FOLDER_ZIP && version.download_size > 0)
            sizes[suffix_for_file(version.path, row)] += version.download_size;
    }
    return sizes;
}

// The manifest's size of the whole payload of a ticket for `rows` when it is a folder archive, else 0.
static double payload_kb_of(const folder_archive_sizes& archives, const std::vector<int32_t>& rows)
{
    const int first = *std::min_element(rows.begin(), rows.end());
    if (row_of(first).payload_kind != INS_PAYLOAD_FOLDER_ZIP)
        return 0;
    const auto found = archives.find(suffix_for_file(row_of(first).path, first));
    return found != archives.end() ? found->second : 0;
}

static ins_req_file* make_ticket(ins_install_run& run, const std::vector<int32_t>& rows)
    NIM_REQUIRES(run.lock)
{
    ins_req_file* ticket = new ins_req_file;
    ticket->rows = rows;
    ticket->url = ticket_url(run, *std::min_element(rows.begin(), rows.end()));
    ticket->payload_kb = payload_kb_of(run.folder_archive_kb, rows);
    return ticket;
}

// The rows of the ticket that starts at row `row` (marked `fetch`), and the row after them.
static int ticket_rows(int row, std::vector<int>& rows)
{
    const int after = get_slot_set(row, rows);
    if (rows.empty())
        rows.push_back(row);
    return std::max(after, row + 1);
}

// ---- Payload files ----

size_t ins_payload_files_at_most(const ins_run_settings& settings, ins_data_src src)
{
    // The most readers of the source, not those of the server list as it is now: the list may be read
    // again before the run starts.
    const size_t readers = src == INS_SRC_NET ? INS_MAX_NET_READERS : src == INS_SRC_CDN ? 1 : 0;
    if (readers == 0)
        return 0;
    // A reader holds a payload file from the start of its transfer until the payload queue takes it, one
    // for each of its transfers in flight: it starts no transfer while a finished one waits for room in
    // the queue. The payload budget counts such a file as 0 and bounds nothing; the queue's capacity does.
    // Each decompressor worker then holds one while it unpacks it, and closes it before it passes the
    // unpacked files on.
    const size_t transfers = static_cast<size_t>(std::max(settings.transfers_per_server, 1));
    return readers * transfers + static_cast<size_t>(ENCODE_FIFO_SIZE) +
           static_cast<size_t>(ins_stage_worker_count());
}

std::vector<uint64_t> ins_payload_files(const ins_run_settings& settings, ins_data_src src)
{
    std::vector<uint64_t> limits;
    const size_t most = ins_payload_files_at_most(settings, src);
    if (most == 0)
        return limits;
    const folder_archive_sizes archives = size_folder_archives();
    std::vector<int> rows;
    for (int row = 0; row < row_count();)
    {
        if (row_of(row).fetch == 0)
        {
            ++row;
            continue;
        }
        const int after = ticket_rows(row, rows);
        const uint64_t limit = ins_payload_limit(rows, payload_kb_of(archives, rows));
        if (limit > settings.stream_threshold)
            limits.push_back(limit);
        row = after;
    }
    std::sort(limits.begin(), limits.end(), std::greater<uint64_t>());
    if (limits.size() > most)
        limits.resize(most);
    return limits;
}

// ---- Statistics ----

// Pooled over every network reader. With no finished transfer the mean has no divisor, and with at most
// one per reader the deviation has none: both are then 0.
static void pool_reader_rates(const ins_install_run& run, dl_stats& stats)
{
    double samples = 0, weighted = 0, m2 = 0;
    for (const std::unique_ptr<ins_url_reader>& reader : run.net_readers)
    {
        const ins_url_reader::rate_stats rates = reader->get_rate_stats();
        samples += rates.n;
        weighted += static_cast<double>(rates.mean) * rates.n;
        m2 += rates.m2;
    }
    const double degrees = samples - static_cast<double>(run.net_readers.size());
    stats.download_rate_kbps = samples > 0 ? static_cast<float>(weighted / samples) : 0.0f;
    stats.download_rate_deviation_kbps =
        degrees > 0 && m2 > 0 ? static_cast<float>(std::sqrt(m2 / degrees)) : 0.0f;
}

static dl_stats running_stats(ins_install_run& run) NIM_REQUIRES(run.lock)
{
    dl_stats stats;
    stats.file_count = run.installed_files;
    stats.file_chunk_count = run.tickets_out;
    stats.total_download_size_kb = run.down_now;
    stats.download_time_secs = xtim.elapsed.load() - run.start_time;
    stats.retry_count = run.bad_net + run.bad_dl;
    pool_reader_rates(run, stats);
    return stats;
}

// ---- Construction ----

static size_t readers_for(ins_data_src src)
{
    switch (src)
    {
    case INS_SRC_NET:
        return std::min(server_list.servers.size(), INS_MAX_NET_READERS);
    case INS_SRC_DVD:
    case INS_SRC_CDN:
        return 1;
    default:
        return 0;
    }
}

static void make_readers(ins_install_run& run)
{
    switch (run.src)
    {
    case INS_SRC_NET:
    {
        std::vector<std::string> base_urls;
        for (const UTL_server_info& server : server_list.servers)
            base_urls.push_back(UTL_server_base_url(server));
        run.rota = std::make_unique<ins_server_rota>(std::move(base_urls));
        for (size_t i = 0; i < readers_for(INS_SRC_NET); ++i)
            run.net_readers.push_back(
                std::make_unique<ins_url_reader>(run, &run.in_fifo, &run.encode_fifo, *run.rota));
        break;
    }
    case INS_SRC_DVD:
        run.dvd_reader = std::make_unique<ins_dvd_reader>(run, &run.in_fifo, &run.encode_fifo);
        break;
    case INS_SRC_CDN:
        run.cdn_stage = std::make_unique<ins_cdn_url_stage>(run, &run.in_fifo, &run.cdn_fifo);
        run.net_readers.push_back(std::make_unique<ins_url_reader>(run, &run.cdn_fifo, &run.encode_fifo, ""));
        break;
    default:
        break;
    }
}

// The run takes its installation folder from the caller, its timing from the globals as they are now, and
// the caller's cursors; the engine thread starts after the first call's turn (ins_engine_start).
static void build_pipeline(const std::string& dest_dir, int next_feed, int next_done)
{
    printf("Start time: %f\n", static_cast<double>(xtim.elapsed.load()));
    s_run = new ins_install_run(ins_run_settings_from_globals(dest_dir), sim_info.data_src, s_outcome);
    ins_install_run& run = *s_run;
    run.release_dir = sim_info.release_dir;
    run.folder_archive_kb = size_folder_archives();
    make_readers(run);
    run.decompressor = std::make_unique<ins_decompressor>(run, &run.encode_fifo, &run.decode_lanes);
    run.hd_writer = std::make_unique<ins_hd_writer>(run, run.decode_lanes, &run.out_fifo);
    run.with_stages([](auto&... groups) { UTL_fifo_start_stages(groups...); });

    UTL_lock_guard hold(run.lock);
    for (const file_history_struct& file : sim_info.files)
        if (file.row().fetch)
            run.down_tot += file.row().download_size;
    run.next_feed = next_feed;
    run.next_done = next_done;
    run.start_time = xtim.elapsed.load();
}

// ---- Results ----

// Only damage is worth a new download: an archive member that is encrypted or packed with another method
// (its own category-7 codes) comes back the same however often it is fetched.
static bool is_corrupt(const ins_err& err)
{
    return err.code == CORRUPT_DOWNLOAD || err_category(err.code) == ERR_CAT_ZIP;
}

static bool is_bad_download(const ins_file_result& result)
{
    return is_corrupt(result.err) ||
           std::any_of(result.results.begin(), result.results.end(),
                       [](const one_file_result& one) { return is_corrupt(one.err); });
}

static bool no_reader_fetching(const ins_install_run& run)
{
    if (run.cdn_stage && !run.cdn_stage->is_in_penalty_box_now())
        return false;
    return std::all_of(run.net_readers.begin(), run.net_readers.end(),
                       [](const std::unique_ptr<ins_url_reader>& reader)
                       { return reader->is_in_penalty_box_now(); });
}

// Every server of a network or CDN run has given up (ins_net_reader.h; a reader gives up only when no
// server of the list is left for it to move on to): a network failure is then the run's failure rather
// than one more retry. A run without network readers (a disc run) never is.
static bool every_server_gave_up(const ins_install_run& run)
{
    return !run.net_readers.empty() &&
           std::all_of(run.net_readers.begin(), run.net_readers.end(),
                       [](const std::unique_ptr<ins_url_reader>& reader) { return reader->has_given_up(); });
}

static void send_ticket(ins_install_run& run, ins_req_file* ticket) NIM_REQUIRES(run.lock)
{
    if (run.in_fifo.write(ticket, 0))
        ++run.tickets_in;
    else
        run.retry_list.push_back(ticket);
}

// Sends the result's rows again. Answers INS_RUN_ALL_PARKED when no reader is left to fetch them.
static int requeue(ins_install_run& run, ins_file_result* result) NIM_REQUIRES(run.lock)
{
    if (!result->rows.empty())
        send_ticket(run, make_ticket(run, result->rows));
    const bool parked = no_reader_fetching(run);
    if (parked)
        set_outcome_error(run.outcome, result->err);
    delete result;
    return parked ? INS_RUN_ALL_PARKED : INS_RUN_BUSY;
}

static void log_all_errors(const ins_file_result& result)
{
    log_err(result.err);
    for (const one_file_result& one : result.results)
        log_err(one.err);
}

static const ins_err* first_failure(const ins_file_result& result)
{
    if (result.err.code != 0)
        return &result.err;
    for (const one_file_result& one : result.results)
        if (one.err.code != 0)
            return &one.err;
    return nullptr;
}

static void count_installed(ins_install_run& run, const ins_file_result& result) NIM_REQUIRES(run.lock)
{
    for (const one_file_result& one : result.results)
    {
        if (one.row < 0 || one.row >= row_count() || row_of(one.row).fetch == 0)
            continue;
        run.down_now += row_of(one.row).download_size;
        run.next_done = std::max(run.next_done, one.row + 1);
        ++run.installed_files;
    }
}

// One result of the drain. Answers INS_RUN_BUSY to go on draining, else what the turn answers.
static int handle_result(ins_install_run& run, ins_file_result* result) NIM_REQUIRES(run.lock)
{
    ++run.tickets_out;
    const bool may_retry =
        run.bad_dl < FREE_BAD_DL_RETRIES || run.bad_dl * RESULTS_PER_BAD_DL < run.tickets_out;
    if (result->err.code != 0 && UTL_http_is_error_bad_net(result->err.code))
    {
        log_err(result->err);
        ++run.bad_net;
        if (!every_server_gave_up(run))
            return requeue(run, result);
        nimbrel_log_write(3, "INS", "Halting: no download server is left that answers.\n");
        set_outcome_error(run.outcome, result->err);
        delete result;
        return INS_RUN_FAILED;
    }
    const bool bad_download = is_bad_download(*result);
    if (bad_download && may_retry)
    {
        log_err(result->err);
        nimbrel_log_write(3, "INS", "We will retry the file to see if we can get a clean download.");
        ++run.bad_dl;
        return requeue(run, result);
    }
    log_all_errors(*result);
    if (const ins_err* failure = first_failure(*result))
    {
        if (bad_download)
            nimbrel_log_write(3, "INS", "Halting on our %d bad DL of %d tickets.\n", run.bad_dl,
                              run.tickets_out);
        set_outcome_error(run.outcome, *failure);
        delete result;
        return INS_RUN_FAILED;
    }
    count_installed(run, *result);
    delete result;
    return INS_RUN_BUSY;
}

// ---- The engine thread ----

// Lets the engine thread end and waits for it. Without one it does nothing.
// ---- Tear-down ----

// A result that arrives while the pipeline is stopped: its errors are logged, and it is answered.
static void dispose_result(ins_file_result* result, int32_t& disposed)
{
    log_all_errors(*result);
    delete result;
    ++disposed;
}

// Takes the `due` results still to come, then stops the stages in pipeline order (once stopped, again
// does nothing). Returns how many results it took. Blocks until the stages have ended. The thread that
// drives the run alone: the engine thread once it reached the end, else the caller's.
static int32_t stop_stages(ins_install_run& run, int32_t due)
{
    int32_t disposed = 0;
    ins_file_result* none = nullptr;
    ins_run_stop_stages(run, run.out_fifo, none, due,
                        [&disposed](ins_file_result* result) { dispose_result(result, disposed); });
    return disposed;
}

// Takes every result still due, stops the stages, keeps the run's statistics and frees the run. The
// engine thread has ended.
static void nuke_any_pipeline()
{
    if (!s_run)
        return;
    ins_install_run& run = *s_run;
    int32_t due = 0;
    {
        UTL_lock_guard hold(run.lock);
        int32_t disposed = 0;
        for (ins_file_result* result : run.taken)
            dispose_result(result, disposed);
        run.taken.clear();
        run.tickets_out += disposed;
        due = run.tickets_in - run.tickets_out;
    }
    const int32_t disposed = stop_stages(run, due);
    {
        UTL_lock_guard hold(run.lock);
        run.tickets_out += disposed;
        const dl_stats stats = running_stats(run);
        UTL_lock_guard keep(s_outcome.lock);
        s_outcome.last_stats = stats;
        s_outcome.last_down_now = run.down_now;
        s_outcome.last_down_tot = run.down_tot;
    }
    delete s_run;
    s_run = nullptr;
}

// ---- One turn of the run ----

static void send_retries(ins_install_run& run) NIM_REQUIRES(run.lock)
{
    std::deque<ins_req_file*>& retries = run.retry_list;
    while (!retries.empty() && run.in_fifo.write(retries.front(), 0))
    {
        retries.pop_front();
        ++run.tickets_in;
    }
}

static void feed(ins_install_run& run) NIM_REQUIRES(run.lock)
{
    int& next_feed = run.next_feed;
    while (next_feed < row_count() && row_of(next_feed).disc == run.disc)
    {
        if (row_of(next_feed).fetch == 0)
        {
            ++next_feed;
            continue;
        }
        std::vector<int> rows;
        const int after = ticket_rows(next_feed, rows);
        ins_req_file* ticket = make_ticket(run, rows);
        if (!run.in_fifo.write(ticket, 0))
        {
            delete ticket;
            return;
        }
        ++run.tickets_in;
        next_feed = after;
    }
}

// Counts the results taken, then, on the engine thread (`from_queue`), those waiting in the queue.
static int drain(ins_install_run& run, bool from_queue) NIM_REQUIRES(run.lock)
{
    for (;;)
    {
        ins_file_result* result = nullptr;
        if (!ins_engine_next_result(run.taken, run.out_fifo, from_queue, result))
            return INS_RUN_BUSY;
        const int answer = handle_result(run, result);
        if (answer != INS_RUN_BUSY)
            return answer;
    }
}

static bool all_answered(ins_install_run& run) NIM_REQUIRES(run.lock)
{
    return run.tickets_in == run.tickets_out && run.retry_list.empty();
}

static int finish_turn(ins_install_run& run) NIM_REQUIRES(run.lock)
{
    const int next_feed = run.next_feed;
    if (next_feed == row_count())
    {
        if (!all_answered(run))
            return INS_RUN_BUSY;
        printf("end time: %f\n", static_cast<double>(xtim.elapsed.load()));
        return INS_RUN_DONE;
    }
    // A ticket waiting for a retry still belongs to this disc: the next one is asked for only after it.
    if (next_feed < row_count() && all_answered(run) && row_of(next_feed).disc != run.disc)
        return row_of(next_feed).fetch ? INS_RUN_NEXT_DISC : INS_RUN_BUSY;
    return INS_RUN_BUSY;
}

// Retries, feeding, counting and the end: what the engine thread does whenever it wakes, and each call.
// An answer other than INS_RUN_BUSY is held (ins_engine_hold) before anything more is done.
static int turn(ins_install_run& run, bool from_queue) NIM_REQUIRES(run.lock)
{
    send_retries(run);
    skip_unfetched(run.next_feed);
    skip_unfetched(run.next_done);
    feed(run);
    const int drained = drain(run, from_queue);
    if (drained != INS_RUN_BUSY)
        return drained;
    skip_unfetched(run.next_done);
    return finish_turn(run);
}

// The engine thread of a run: waits for a result (a few milliseconds at most, so that the readers' queue
// is topped up even while none comes) and takes its turn, until told to stop; while an answer is held it
// waits for the calls.
static void* engine_main(void* arg)
{
    ins_install_run& run = *static_cast<ins_install_run*>(arg);
    for (;;)
    {
        {
            UTL_lock_guard hold(run.lock);
            if (!ins_engine_wait_while_held(run))
                return nullptr;
        }
        ins_file_result* result = nullptr;
        const bool came = run.out_fifo.read(result, ENGINE_WAIT_MS);
        int answer = INS_RUN_BUSY;
        {
            UTL_lock_guard hold(run.lock);
            if (came)
                run.taken.push_back(result);
            if (run.stop)
                return nullptr;
            if (run.held != INS_RUN_BUSY)
                continue;
            answer = turn(run, true);
            if (answer == INS_RUN_DONE)
                run.stopping_stages = true;
            else
                ins_engine_hold(run, answer, false);
            if (!came && answer == INS_RUN_BUSY)
                continue;
        }
        if (answer == INS_RUN_DONE)
        {
            // Every ticket is answered: the stages end here, the disk's sync included, rather than in
            // the frame of the call that tells the end.
            const int32_t disposed = stop_stages(run, 0);
            UTL_lock_guard hold(run.lock);
            run.tickets_out += disposed;
            run.stopping_stages = false;
            ins_engine_hold(run, INS_RUN_DONE, false);
        }
        run.changed.notify_all();
        // Results that come during a short nap are taken together: the writer's hand-over of each result
        // then seldom wakes this thread, which would cost the stages' threads a switch each time.
        if (came)
            UTL_sleep(UTL_FIFO_NAP_MS);
    }
}

// One call's part under the run's lock: tells a held answer, or lets the engine go on and takes a turn.
// While the engine stops the stages after the end, calls answer busy: the end is told by the first call
// after.
static int call_turn(ins_install_run& run, int& next_feed, int disc, int& next_done) NIM_REQUIRES(run.lock)
{
    run.next_feed = std::max(run.next_feed, next_feed);
    run.next_done = std::max(run.next_done, next_done);
    int answer = INS_RUN_BUSY;
    if (!ins_engine_tell_held(run, answer) && !run.stopping_stages)
    {
        // A call after the one that told the answer: the caller has decided, the run goes on.
        run.held = INS_RUN_BUSY;
        run.disc = disc;
        run.disc_path = sim_info.disc_path;
        answer = turn(run, false);
        ins_engine_hold(run, answer, true);
    }
    next_feed = run.next_feed;
    next_done = run.next_done;
    return answer;
}

int install_files(const std::string& dest_dir, int& next_feed, int disc, int& next_done)
{
    if (!s_run)
    {
        if (readers_for(sim_info.data_src) == 0 && any_row_to_fetch())
        {
            nimbrel_log_write(3, "INS", "No reader can be made for data source %d; the run cannot start.",
                              static_cast<int>(sim_info.data_src));
            set_outcome_error(s_outcome, NO_SERVER);
            return INS_RUN_FAILED;
        }
        build_pipeline(dest_dir, next_feed, next_done);
    }
    ins_install_run& run = *s_run;
    int answer = INS_RUN_BUSY;
    {
        UTL_lock_guard hold(run.lock);
        answer = call_turn(run, next_feed, disc, next_done);
    }
    if (answer == INS_RUN_DONE)
    {
        ins_engine_stop(run);
        nuke_any_pipeline();
        return answer;
    }
    ins_engine_start(run, &engine_main, &run);
    run.changed.notify_all();
    return answer;
}

// ---- Cancel, errors, progress ----

int install_files_kill()
{
    if (!s_run)
        return 1;
    ins_install_run& run = *s_run;
    ins_engine_stop(run);
    run.cancelled = 1;
    for (const std::unique_ptr<ins_url_reader>& reader : run.net_readers)
        reader->cancel();
    if (run.cdn_stage)
        run.cdn_stage->cancel();
    if (run.dvd_reader)
        run.dvd_reader->cancel();
    nuke_any_pipeline();
    return 1;
}

void install_files_wait(int timeout_ms)
{
    if (s_run)
        ins_engine_wait_for_answer(*s_run, timeout_ms);
}

err_code_t install_files_get_error(std::string& msg, bool clear)
{
    err_code_t code = 0;
    {
        UTL_lock_guard hold(s_outcome.lock);
        msg = s_outcome.err_msg;
        code = s_outcome.err_num;
    }
    if (clear)
        set_outcome_error(s_outcome, 0);
    return code;
}

err_code_t install_files_get_error_subject(std::string& subject, int32_t& kind)
{
    UTL_lock_guard hold(s_outcome.lock);
    subject = s_outcome.err_subject;
    kind = s_outcome.err_kind;
    return s_outcome.err_num;
}

void install_get_download_stats(dl_stats& stats)
{
    if (s_run)
    {
        UTL_lock_guard hold(s_run->lock);
        stats = running_stats(*s_run);
        return;
    }
    UTL_lock_guard hold(s_outcome.lock);
    stats = s_outcome.last_stats;
}

void install_print_stats(const dl_stats& stats, bool complete, int fatal_errors)
{
    if (stats.file_count < 1 || sim_info.data_src == INS_SRC_DVD)
        return;
    printf("Files: %d\n", stats.file_count);
    printf("Chunks: %d\n", stats.file_chunk_count);
    printf("Total kbytes: %f\n", static_cast<double>(stats.total_download_size_kb));
    printf("DL Time: %f\n", static_cast<double>(stats.download_time_secs));
    printf("DL Rate: %f\n", static_cast<double>(stats.download_rate_kbps));
    printf("DL deviation: %f\n", static_cast<double>(stats.download_rate_deviation_kbps));
    printf("Retries: %d\n", stats.retry_count);
    printf("Source: %d\n", static_cast<int>(sim_info.data_src));
    printf("Product: %d\n", sim_info.product);
    printf("Complete: %s\n", complete ? "yes" : "no");
    printf("Fatal Errors: %d\n", fatal_errors);
    fflush(stdout);
}

static float reader_rate(const ins_url_reader* reader)
{
    return reader->is_in_penalty_box_now() ? -1.0f : reader->get_dl_rate_now();
}

void install_get_download_rates(std::vector<std::pair<std::string, float>>& servers, float& kb_done,
                                float& kb_total)
{
    if (!s_run)
    {
        UTL_lock_guard hold(s_outcome.lock);
        kb_done = s_outcome.last_down_now;
        kb_total = s_outcome.last_down_tot;
        return;
    }
    {
        UTL_lock_guard hold(s_run->lock);
        kb_done = s_run->down_now;
        kb_total = s_run->down_tot;
    }
    const std::vector<std::unique_ptr<ins_url_reader>>& readers = s_run->net_readers;
    if (s_run->src == INS_SRC_CDN && !readers.empty())
    {
        const bool parked = s_run->cdn_stage->is_in_penalty_box_now() || readers[0]->is_in_penalty_box_now();
        servers.emplace_back(s_run->settings.cdn_host, parked ? -1.0f : readers[0]->get_dl_rate_now());
        return;
    }
    for (const std::unique_ptr<ins_url_reader>& reader : readers)
    {
        const long index = reader->server_index();
        const bool listed = index >= 0 && static_cast<size_t>(index) < server_list.servers.size();
        servers.emplace_back(listed ? server_list.servers[static_cast<size_t>(index)].name : "",
                             reader_rate(reader.get()));
    }
}

void log_err(const ins_err& err)
{
    if (err.code == 0 || err.code == INS_ERR_CANCELLED)
        return;
    const std::string message = error_str(err.code);
    nimbrel_log_write(3, "INS", "%s",
                      stl_printf("Error processing %s: %s (%s:%d)", err.subject.c_str(), message.c_str(),
                                 err.source_file ? err.source_file : "", err.line)
                          .c_str());
    nimbrel_log_flush();
}
