// libFuzzer harness: "--pref:" values from the command line, as every setting's reader takes them and as
// they end up in the addresses the installer asks for. The input is a key, a NUL and a value; the value is
// also given to the lookup and content-delivery hosts. An address handed to the HTTP client never holds
// a blank, a control character or a byte above 127.
#include "core/engine/ins_cdn_stage.h"
#include "core/files/UTL_cmdline.h"
#include "core/installer/UTL_installer_data.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_settings.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

static void check_address(std::string url)
{
    UTL_http_encode_url(url);
    if (url.compare(0, 7, "http://") != 0)
        abort();
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> parts = fuzz_split_at_nul(data, size);
    const std::string& key = parts[0];
    const std::string value = parts.size() > 1 ? parts[1] : std::string();
    const std::string arguments[] = {"--pref:" + key + "=" + value, "--pref:_lookup_host=" + value,
                                     "--pref:_cdn_host=" + value};
    std::vector<const char*> argv{"nimbrel"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    cmdline = UTL_cmdline();
    cmdline.parse_unix(static_cast<int>(argv.size()), argv.data());

    UTL_setting_text(key);
    UTL_setting_text("_support_email");
    check_address(UTL_lookup_url(LOOKUP_SERVER_LIST_PATH));
    check_address("http://" + ins_cdn_host() + "/demo/README.txt.zip");
    cmdline = UTL_cmdline();
    return 0;
}
