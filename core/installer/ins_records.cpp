#include "core/installer/ins_records.h"

#include "core/files/UTL_md5.h"
#include "core/thread/UTL_log.h"

#include <algorithm>
#include <climits>

void ins_err::set(err_code_t new_code, const std::string& new_subject, int32_t new_kind, const char* file,
                  int32_t at_line)
{
    code = new_code;
    subject = new_subject;
    kind = new_kind;
    source_file = file;
    line = at_line;
}

ins_encoded_file::ins_encoded_file(ins_req_file& request) : err(request.err)
{
    rows.swap(request.rows);
}

ins_decoded_file::ins_decoded_file(const ins_encoded_file& encoded) : rows(encoded.rows), err(encoded.err) {}

ins_file_result::ins_file_result(const ins_decoded_file& decoded) : err(decoded.err), rows(decoded.rows) {}

ins_checksum_data::ins_checksum_data(const ins_checksum_req& request)
    : row(request.row), exists_only(request.exists_only)
{
}

ins_checksum_result::ins_checksum_result(const ins_checksum_data& data) : row(data.row), err(data.err) {}

static std::string payload_signature(const std::vector<char>& data)
{
    MD5Context ctx;
    MD5Init(&ctx);
    for (size_t done = 0; done < data.size();)
    {
        const size_t piece = std::min(data.size() - done, static_cast<size_t>(INT_MAX));
        MD5UpdateWide(&ctx, data.data() + done, static_cast<int>(piece));
        done += piece;
    }
    MD5Final(&ctx);
    return md5_sig_text(&ctx);
}

void log_raw_zip_err(const std::string& url, const std::vector<char>& data)
{
    nimbrel_log_write(3, "INS", "%s: Original DL blob size: %zd", url.c_str(),
                      static_cast<ssize_t>(data.size()));
    if (!data.empty())
        nimbrel_log_write(3, "INS", "Raw file checksum: %s\n", payload_signature(data).c_str());
}
