/*
 * Defines the engine's three globals and builds the HTTP addresses of the lookup endpoint, the
 * download servers and each request. Hosts go through host_part, which only turns blanks into
 * "%20", while every path goes through UTL_url_encode_path. scheme_length decides whether a
 * request text is a whole address, which UTL_request_url then splits into host and path at the
 * first "/" after the scheme.
 */
#include "core/installer/UTL_installer_data.h"

#include "core/types/UTL_settings.h"
#include "core/types/UTL_string.h"

#include <algorithm>
#include <strings.h>

sim_info_struct sim_info;
UTL_server_info_list server_list;
std::string dest_dir_path;

void sim_info_struct::clear()
{
    version = 0;
    data_src = INS_SRC_NONE;
    disc_path.clear();
    release_dir.clear();
    files.clear();
    product = 0;
}

// ASCII only: the C library's classification would follow the locale.
static bool is_unreserved_or_slash(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

std::string UTL_url_encode_path(const std::string& path)
{
    return UTL_percent_encode(path, is_unreserved_or_slash);
}

static size_t scheme_length(const std::string& url)
{
    if (strncasecmp(url.c_str(), "http://", 7) == 0)
        return 7;
    if (strncasecmp(url.c_str(), "https://", 8) == 0)
        return 8;
    return 0;
}

bool UTL_url_is_absolute(const std::string& url)
{
    return scheme_length(url) != 0;
}

// A host (or host:port) from a server list or a setting goes into the address as it is, except that a
// blank is sent as "%20" like every other blank of an address.
static std::string host_part(const std::string& host)
{
    std::string out;
    for (char c : host)
    {
        if (c == ' ')
            out += "%20";
        else
            out += c;
    }
    return out;
}

std::string UTL_lookup_url(const std::string& path)
{
    return "http://" + host_part(UTL_lookup_host()) + UTL_url_encode_path(path);
}

std::string UTL_server_base_url(const UTL_server_info& server)
{
    return "http://" + host_part(server.host) + UTL_url_encode_path(server.path);
}

std::string UTL_manifest_url(const UTL_server_info& server, const std::string& release_dir)
{
    // The release folder and the manifest name are encoded together, so a blank in release_dir
    // becomes "%20" while its "/" separators stay as they are.
    return UTL_server_base_url(server) + UTL_url_encode_path(release_dir + "/" + RELEASE_MANIFEST_NAME);
}

std::string UTL_request_url(const std::string& base_url, const std::string& url)
{
    const size_t scheme = scheme_length(url);
    // Relative text is appended with no separator added, so any "/" between the base and the path
    // must come from one of the two texts.
    if (scheme == 0)
        return base_url + UTL_url_encode_path(url);
    const size_t path_start = std::min(url.find('/', scheme), url.size());
    return url.substr(0, scheme) + host_part(url.substr(scheme, path_start - scheme)) +
           UTL_url_encode_path(url.substr(path_start));
}
