#include "core/engine/ins_driver.h"

#include "core/engine/ins_cdn_stage.h"
#include "core/engine/ins_choose.h"
#include "core/engine/ins_disc_reader.h"
#include "core/engine/ins_net_reader.h"
#include "core/engine/ins_run.h"
#include "core/engine/ins_unzipper.h"
#include "core/engine/ins_writer.h"
#include "core/installer/UTL_fifo.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_clock.h"
#include "core/types/UTL_string.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <unordered_map>

// Capacities of the queues of a run (the one between decompressor and writer for each writer lane), and of
// the queue between the CDN's URL stage and its reader. The results have no bound (out_fifo below).
static const int IN_FIFO_SIZE = 400;
static const int ENCODE_FIFO_SIZE = 400;
static const int DECODE_FIFO_SIZE = 32;
static const int CDN_FIFO_SIZE = 64;

// How often install_files_idle tops up the readers' queue while it sleeps, in milliseconds.
static const int IDLE_FEED_MS = 5;

// Bad downloads retried whatever the number of results, and the share of results beyond which no more
// are: a sixth bad download is retried only once more than 50 results per retried one have come back.
static const int FREE_BAD_DL_RETRIES = 5;
static const int RESULTS_PER_BAD_DL = 50;

static const err_code_t CORRUPT_DOWNLOAD = err_make(ERR_CAT_OWN, ERR_OWN_CORRUPT_DOWNLOAD);
static const err_code_t NO_SERVER = err_make(ERR_CAT_OWN, ERR_OWN_NET_NO_SERVER);

// ---- Engine state: one run at a time, main thread only ----

namespace
{
// The driver's record of one run: the record that every stage of the run is given (ins_run.h), and the
// queues and stages built on it. Made when the run starts; the pipeline exists while it does.
struct ins_install_run : ins_run
{
    ins_install_run(const ins_run_settings& run_settings, ins_data_src run_src)
        : ins_run(run_settings), src(run_src)
    {
    }
    ~ins_install_run();

    // Calls `action` with the groups of stages in pipeline order (UTL_fifo_processor.h).
    template <typename Action> void with_stages(Action action)
    {
        action(dvd_reader, cdn_stage, net_readers, decompressor, hd_writer);
    }

    const ins_data_src src;
    UTL_atomic_fifo<ins_req_file*> in_fifo{IN_FIFO_SIZE};
    UTL_atomic_fifo<ins_encoded_file*> encode_fifo{ENCODE_FIFO_SIZE};
    ins_writer_lanes decode_lanes{settings.writer_threads, DECODE_FIFO_SIZE};
    // The writer's results, which it hands on without ever waiting: the driver takes them at its next call,
    // however long the caller draws, sleeps or shows a dialog in between, so the pipeline never runs at
    // the pace of the caller's frames. One result for each ticket sent bounds it.
    UTL_unbounded_fifo<ins_file_result*> out_fifo;
    UTL_atomic_fifo<ins_req_file*> cdn_fifo{CDN_FIFO_SIZE}; // a CDN run's, between URL stage and reader

    // The stages of the run's source: one reader per server, the disc reader, or the CDN's URL stage and
    // its one reader (listed with the network readers; `src` tells the two apart).
    std::unique_ptr<ins_dvd_reader> dvd_reader;
    std::unique_ptr<ins_cdn_url_stage> cdn_stage;
    std::vector<std::unique_ptr<ins_url_reader>> net_readers;
    std::unique_ptr<ins_decompressor> decompressor;
    std::unique_ptr<ins_hd_writer> hd_writer;

    // Tickets to retry that found the input queue full, oldest first; owned.
    std::deque<ins_req_file*> retry_list;
    // A result that install_files_wait took from the output queue, for the next drain to take first. Owned.
    std::deque<ins_file_result*> waited_results;
    // The manifest's download size in kilobytes of each folder archive (by its source name,
    // suffix_for_file): the sum over every row that travels in it, whether this run fetches it or not.
    std::unordered_map<std::string, double> folder_archive_kb;
    // Where the last call of install_files left its feed cursor and for which disc, so that
    // install_files_idle can go on feeding the readers; the next call takes the cursor on from there.
    // -1 until the first call has fed.
    int idle_feed = -1;
    int idle_disc = 0;
};

// Destroys the stages in pipeline order (their timing lines come in that order, the readers last made
// first), then what is left of the tickets and results; the queues go last. The driver has stopped the
// stages (nuke_any_pipeline); stages it has not are halted and joined here first.
ins_install_run::~ins_install_run()
{
    ins_run_halt_stages(*this);
    dvd_reader.reset();
    cdn_stage.reset();
    while (!net_readers.empty())
        net_readers.pop_back();
    decompressor.reset();
    hd_writer.reset();
    for (ins_file_result* result : waited_results)
        delete result;
    for (ins_req_file* ticket : retry_list)
        delete ticket;
}
} // namespace

// Owned; null while no run is up. A run still up at exit is left alone, like the threads it holds.
static ins_install_run* s_run = nullptr;

static int32_t s_tickets_in = 0;
static int32_t s_tickets_out = 0;
static int32_t s_installed_files = 0;
static int32_t s_bad_dl = 0;
static int32_t s_bad_net = 0;
static float s_down_tot = 0;
static float s_down_now = 0;
static float s_start_time = 0;
static dl_stats s_last_stats;

static err_code_t install_err_num = 0;
static std::string install_err_msg;
// What the last failure happened to (an address, a disc path or a target path) and the step that
// recorded it; empty and -1 when it came from no single record.
static std::string install_err_subject;
static int32_t install_err_kind = -1;

// ---- Small helpers ----

static int row_count()
{
    return static_cast<int>(sim_info.files.size());
}

static file_version_struct& row_of(int row)
{
    return sim_info.files[static_cast<size_t>(row)].row();
}

static void set_install_error(err_code_t code)
{
    install_err_num = code;
    install_err_msg = error_str(code);
    install_err_subject.clear();
    install_err_kind = -1;
}

static void set_install_error(const ins_err& err)
{
    set_install_error(err.code);
    if (err.code == 0)
        return;
    install_err_subject = err.subject;
    install_err_kind = err.kind;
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
// network or CDN run (disc -1), or the whole path on the mounted disc.
static std::string ticket_url(int row, int disc)
{
    const std::string url = sim_info.release_dir + "/" + suffix_for_file(row_of(row).path, row);
    return disc == -1 ? url : sim_info.disc_path + url;
}

// Every row of a folder archive counts towards the archive's size: its body is the whole folder, whichever
// of its files a ticket asks for.
static void size_folder_archives(ins_install_run& run)
{
    for (int row = 0; row < row_count(); ++row)
    {
        const file_version_struct& version = row_of(row);
        if (version.payload_kind == INS_PAYLOAD_FOLDER_ZIP && version.download_size > 0)
            run.folder_archive_kb[suffix_for_file(version.path, row)] += version.download_size;
    }
}

static ins_req_file* make_ticket(const std::vector<int32_t>& rows, int disc)
{
    ins_req_file* ticket = new ins_req_file;
    ticket->rows = rows;
    const int first = *std::min_element(rows.begin(), rows.end());
    ticket->url = ticket_url(first, disc);
    if (row_of(first).payload_kind == INS_PAYLOAD_FOLDER_ZIP)
    {
        const auto found = s_run->folder_archive_kb.find(suffix_for_file(row_of(first).path, first));
        if (found != s_run->folder_archive_kb.end())
            ticket->payload_kb = found->second;
    }
    return ticket;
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

static dl_stats running_stats(const ins_install_run& run)
{
    dl_stats stats;
    stats.file_count = s_installed_files;
    stats.file_chunk_count = s_tickets_out;
    stats.total_download_size_kb = s_down_now;
    stats.download_time_secs = xtim.elapsed.load() - s_start_time;
    stats.retry_count = s_bad_net + s_bad_dl;
    pool_reader_rates(run, stats);
    return stats;
}

// ---- Construction ----

static size_t readers_for(ins_data_src src)
{
    switch (src)
    {
    case INS_SRC_NET:
        return server_list.servers.size();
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
        for (const UTL_server_info& server : server_list.servers)
            run.net_readers.push_back(std::make_unique<ins_url_reader>(run, &run.in_fifo, &run.encode_fifo,
                                                                       UTL_server_base_url(server)));
        break;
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

// The run takes its installation folder and timing from the globals as they are now.
static void build_pipeline()
{
    printf("Start time: %f\n", static_cast<double>(xtim.elapsed.load()));
    s_run = new ins_install_run(ins_run_settings_from_globals(), sim_info.data_src);
    ins_install_run& run = *s_run;
    size_folder_archives(run);
    make_readers(run);
    run.decompressor = std::make_unique<ins_decompressor>(run, &run.encode_fifo, &run.decode_lanes);
    run.hd_writer = std::make_unique<ins_hd_writer>(run, run.decode_lanes, &run.out_fifo);
    run.with_stages([](auto&... groups) { UTL_fifo_start_stages(groups...); });

    s_tickets_in = s_tickets_out = s_installed_files = s_bad_dl = s_bad_net = 0;
    s_down_now = s_down_tot = 0;
    for (const file_history_struct& file : sim_info.files)
        if (file.row().fetch)
            s_down_tot += file.row().download_size;
    s_start_time = xtim.elapsed.load();
}

// ---- Results ----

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

static bool no_reader_fetching()
{
    if (s_run->cdn_stage && !s_run->cdn_stage->is_in_penalty_box_now())
        return false;
    return std::all_of(s_run->net_readers.begin(), s_run->net_readers.end(),
                       [](const std::unique_ptr<ins_url_reader>& reader)
                       { return reader->is_in_penalty_box_now(); });
}

static void send_ticket(ins_req_file* ticket)
{
    if (s_run->in_fifo.write(ticket, 0))
        ++s_tickets_in;
    else
        s_run->retry_list.push_back(ticket);
}

// Sends the result's rows again. Answers INS_RUN_ALL_PARKED when no reader is left to fetch them.
static int requeue(ins_file_result* result, int disc)
{
    if (!result->rows.empty())
        send_ticket(make_ticket(result->rows, disc));
    const bool parked = no_reader_fetching();
    if (parked)
        set_install_error(result->err);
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

static void count_installed(const ins_file_result& result, int& next_done)
{
    for (const one_file_result& one : result.results)
    {
        if (one.row < 0 || one.row >= row_count() || row_of(one.row).fetch == 0)
            continue;
        s_down_now += row_of(one.row).download_size;
        next_done = std::max(next_done, one.row + 1);
        ++s_installed_files;
    }
}

// One result of the drain. Answers INS_RUN_BUSY to go on draining, else what install_files answers.
static int handle_result(ins_file_result* result, int& next_done, int disc)
{
    ++s_tickets_out;
    const bool may_retry = s_bad_dl < FREE_BAD_DL_RETRIES || s_bad_dl * RESULTS_PER_BAD_DL < s_tickets_out;
    if (result->err.code != 0 && UTL_http_is_error_bad_net(result->err.code))
    {
        log_err(result->err);
        ++s_bad_net;
        return requeue(result, disc);
    }
    const bool bad_download = is_bad_download(*result);
    if (bad_download && may_retry)
    {
        log_err(result->err);
        nimbrel_log_write(3, "INS", "We will retry the file to see if we can get a clean download.");
        ++s_bad_dl;
        return requeue(result, disc);
    }
    log_all_errors(*result);
    if (const ins_err* failure = first_failure(*result))
    {
        if (bad_download)
            nimbrel_log_write(3, "INS", "Halting on our %d bad DL of %d tickets.\n", s_bad_dl, s_tickets_out);
        set_install_error(*failure);
        delete result;
        return INS_RUN_FAILED;
    }
    count_installed(*result, next_done);
    delete result;
    return INS_RUN_BUSY;
}

// ---- Tear-down ----

// A result that arrives while the pipeline is stopped: its errors are logged, and it is answered.
static void dispose_result(ins_file_result* result)
{
    log_all_errors(*result);
    delete result;
    ++s_tickets_out;
}

// Takes every result still due, stops the stages, keeps the run's statistics and frees the run.
static void nuke_any_pipeline()
{
    if (!s_run)
        return;
    ins_install_run& run = *s_run;
    for (ins_file_result* result : run.waited_results)
        dispose_result(result);
    run.waited_results.clear();
    const int32_t due = s_tickets_in - s_tickets_out;
    ins_file_result* none = nullptr;
    ins_run_stop_stages(run, run.out_fifo, none, due, dispose_result);
    s_last_stats = running_stats(run);
    delete s_run;
    s_run = nullptr;
}

// ---- One call of install_files ----

static void send_retries()
{
    std::deque<ins_req_file*>& retries = s_run->retry_list;
    while (!retries.empty() && s_run->in_fifo.write(retries.front(), 0))
    {
        retries.pop_front();
        ++s_tickets_in;
    }
}

static void feed(int& next_feed, int disc)
{
    while (next_feed < row_count() && row_of(next_feed).disc == disc)
    {
        if (row_of(next_feed).fetch == 0)
        {
            ++next_feed;
            continue;
        }
        std::vector<int> rows;
        const int after = get_slot_set(next_feed, rows);
        if (rows.empty())
            rows.push_back(next_feed);
        ins_req_file* ticket = make_ticket(rows, disc);
        if (!s_run->in_fifo.write(ticket, 0))
        {
            delete ticket;
            return;
        }
        ++s_tickets_in;
        next_feed = std::max(after, next_feed + 1);
    }
}

// Takes the result that install_files_wait took from the output queue first, then the queue's.
static bool next_result(ins_file_result*& result, int timeout_ms)
{
    if (!s_run->waited_results.empty())
    {
        result = s_run->waited_results.front();
        s_run->waited_results.pop_front();
        return true;
    }
    return s_run->out_fifo.read(result, timeout_ms);
}

static int drain(int& next_done, int disc)
{
    ins_file_result* result = nullptr;
    while (next_result(result, 0))
    {
        const int answer = handle_result(result, next_done, disc);
        if (answer != INS_RUN_BUSY)
            return answer;
    }
    return INS_RUN_BUSY;
}

// Results the pipeline still owes: tickets sent, neither drained nor waiting to be.
static int32_t results_due()
{
    return s_tickets_in - s_tickets_out - static_cast<int32_t>(s_run->waited_results.size());
}

static bool all_answered()
{
    return s_tickets_in == s_tickets_out && s_run->retry_list.empty();
}

static int finish_call(int next_feed, int disc)
{
    if (next_feed == row_count())
    {
        if (!all_answered())
            return INS_RUN_BUSY;
        printf("end time: %f\n", static_cast<double>(xtim.elapsed.load()));
        nuke_any_pipeline();
        return INS_RUN_DONE;
    }
    // A ticket waiting for a retry still belongs to this disc: the next one is asked for only after it.
    if (next_feed < row_count() && all_answered() && row_of(next_feed).disc != disc)
        return row_of(next_feed).fetch ? INS_RUN_NEXT_DISC : INS_RUN_BUSY;
    return INS_RUN_BUSY;
}

int install_files(int& next_feed, int disc, int& next_done)
{
    if (!s_run)
    {
        if (readers_for(sim_info.data_src) == 0 && any_row_to_fetch())
        {
            nimbrel_log_write(3, "INS", "No reader can be made for data source %d; the run cannot start.",
                              static_cast<int>(sim_info.data_src));
            set_install_error(NO_SERVER);
            return INS_RUN_FAILED;
        }
        build_pipeline();
    }
    send_retries();
    if (s_run->idle_feed > next_feed)
        next_feed = s_run->idle_feed;
    skip_unfetched(next_feed);
    skip_unfetched(next_done);
    feed(next_feed, disc);
    s_run->idle_feed = next_feed;
    s_run->idle_disc = disc;
    const int drained = drain(next_done, disc);
    if (drained != INS_RUN_BUSY)
        return drained;
    skip_unfetched(next_done);
    return finish_call(next_feed, disc);
}

// ---- Cancel, errors, progress ----

int install_files_kill()
{
    if (!s_run)
        return 1;
    s_run->cancelled = 1;
    for (const std::unique_ptr<ins_url_reader>& reader : s_run->net_readers)
        reader->cancel();
    if (s_run->cdn_stage)
        s_run->cdn_stage->cancel();
    if (s_run->dvd_reader)
        s_run->dvd_reader->cancel();
    nuke_any_pipeline();
    return 1;
}

void install_files_wait(int timeout_ms)
{
    ins_file_result* result = nullptr;
    if (s_run && s_run->waited_results.empty() && results_due() > 0 &&
        s_run->out_fifo.read(result, timeout_ms))
        s_run->waited_results.push_back(result);
}

void install_files_idle(int ms)
{
    const double end = UTL_monotonic_seconds() + ms / 1000.0;
    for (;;)
    {
        const int left = static_cast<int>(std::ceil((end - UTL_monotonic_seconds()) * 1000.0));
        if (left <= 0)
            return;
        if (s_run && s_run->idle_feed >= 0)
        {
            send_retries();
            feed(s_run->idle_feed, s_run->idle_disc);
        }
        if (!s_run || results_due() == 0)
        {
            UTL_sleep(left);
            return;
        }
        // Short naps, so that the readers' queue is topped up again soon.
        UTL_sleep(std::min(left, IDLE_FEED_MS));
    }
}

err_code_t install_files_get_error(std::string& msg, bool clear)
{
    msg = install_err_msg;
    const err_code_t code = install_err_num;
    if (clear)
        set_install_error(0);
    return code;
}

err_code_t install_files_get_error_subject(std::string& subject, int32_t& kind)
{
    subject = install_err_subject;
    kind = install_err_kind;
    return install_err_num;
}

void install_get_download_stats(dl_stats& stats)
{
    stats = s_run ? running_stats(*s_run) : s_last_stats;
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
    kb_done = s_down_now;
    kb_total = s_down_tot;
    if (!s_run)
        return;
    const std::vector<std::unique_ptr<ins_url_reader>>& readers = s_run->net_readers;
    if (s_run->src == INS_SRC_CDN && !readers.empty())
    {
        const bool parked = s_run->cdn_stage->is_in_penalty_box_now() || readers[0]->is_in_penalty_box_now();
        servers.emplace_back(s_run->settings.cdn_host, parked ? -1.0f : readers[0]->get_dl_rate_now());
        return;
    }
    for (size_t i = 0; i < readers.size(); ++i)
    {
        const std::string name = i < server_list.servers.size() ? server_list.servers[i].name : "";
        servers.emplace_back(name, reader_rate(readers[i].get()));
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
