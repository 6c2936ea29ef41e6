// labels: unit
#include "core/installer/UTL_installer_data.h"

#include "core/types/UTL_settings.h"

#include <gtest/gtest.h>

// Runs before any test changes the globals (tests of one program run in file order).
TEST(InstallerGlobals, StartEmpty)
{
    // Every installer global must be at its zero state here: version 0, source INS_SRC_NONE,
    // product 0, and every list and path empty.
    EXPECT_EQ(sim_info.version, 0);
    EXPECT_EQ(sim_info.data_src, INS_SRC_NONE);
    EXPECT_TRUE(sim_info.files.empty());
    EXPECT_TRUE(sim_info.disc_path.empty());
    EXPECT_TRUE(sim_info.release_dir.empty());
    EXPECT_EQ(sim_info.product, 0);
    EXPECT_EQ(server_list.version, 0);
    EXPECT_TRUE(server_list.servers.empty());
    EXPECT_TRUE(server_list.final_dir.empty());
    EXPECT_TRUE(dest_dir_path.empty());
}

TEST(SimInfo, ClearForgetsTheReleaseAndItsSource)
{
    sim_info_struct info;
    info.version = 1004;
    info.data_src = INS_SRC_DVD;
    info.disc_path = "/media/cdrom/";
    info.release_dir = "demo 10";
    info.product = 1;
    file_history_struct file;
    file.versions.resize(3);
    file.versions.back().sig_want = "GONE";
    info.files.push_back(file);
    // row() gives the last of the versions. resize made three, only versions.back() got "GONE",
    // and row() reports that value.
    EXPECT_EQ(info.files[0].row().sig_want, "GONE");

    // clear() must reset every field set above, the file table included, so a reused
    // sim_info_struct carries nothing over from an earlier release or source.
    info.clear();
    EXPECT_EQ(info.version, 0);
    EXPECT_EQ(info.data_src, INS_SRC_NONE);
    EXPECT_TRUE(info.disc_path.empty());
    EXPECT_TRUE(info.release_dir.empty());
    EXPECT_TRUE(info.files.empty());
    EXPECT_EQ(info.product, 0);
}

struct EncodeCase
{
    const char* path;
    const char* encoded;
};

TEST(Addresses, PathBytesOutsideTheUnreservedSetArePercentEncoded)
{
    // Unreserved ASCII and "/" pass through. Every other byte, "%" itself included, becomes "%"
    // plus two upper-case hex digits: the "+" of tile names, each byte of a multibyte UTF-8
    // character, and a tab, which becomes %09.
    const EncodeCase cases[] = {
        {"Resources/a b.txt", "Resources/a%20b.txt"},
        {"AZaz09-._~/", "AZaz09-._~/"},
        {"100%#1?x=y&z", "100%25%231%3Fx%3Dy%26z"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"tab\there\x7f", "tab%09here%7F"},
        {"+34-118.dsf", "%2B34-118.dsf"},
        {"", ""},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(UTL_url_encode_path(c.path), c.encoded) << c.path;
}

TEST(Addresses, OnlyHttpAndHttpsAddressesAreWhole)
{
    // The scheme is matched without regard to case and must be followed at once by "://". A path
    // that merely starts with "http" stays relative.
    const struct
    {
        const char* url;
        bool absolute;
    } cases[] = {
        {"http://cdn.example/a", true}, {"https://cdn.example/a", true},
        {"HTTP://cdn.example/a", true}, {"http:/cdn.example/a", false},
        {"httpfiles/a.zip", false},     {"ht", false},
        {"ftp://cdn.example/a", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UTL_url_is_absolute(c.url), c.absolute) << c.url;
}

TEST(Addresses, RequestAddressesFromTicketPaths)
{
    const std::string base = "http://dl.example:8080/nim/";
    // Relative paths are encoded and appended to the base, which is used as given. Whole addresses
    // keep their scheme and host:port and only their path is encoded; one without a path comes
    // back unchanged.
    const EncodeCase cases[] = {
        {"demo 10/Resources/a b.txt.zip", "http://dl.example:8080/nim/demo%2010/Resources/a%20b.txt.zip"},
        {"httpdocs/x#1.zip", "http://dl.example:8080/nim/httpdocs/x%231.zip"},
        {"https://cdn.example/rel 1/a b.zip", "https://cdn.example/rel%201/a%20b.zip"},
        {"HTTP://cdn.example:81/%/x", "HTTP://cdn.example:81/%25/x"},
        {"http://cdn.example", "http://cdn.example"},
    };
    for (const EncodeCase& c : cases)
        EXPECT_EQ(UTL_request_url(base, c.path), c.encoded) << c.path;
}

TEST(Addresses, ServerBaseAndManifest)
{
    const UTL_server_info server = {"dl.example:8080", "/nim rel/", "Main"};
    // The host is used as given and the path is encoded. The manifest sits under the encoded
    // release folder as directory.txt.zip, and the server's third field never appears in either
    // address.
    EXPECT_EQ(UTL_server_base_url(server), "http://dl.example:8080/nim%20rel/");
    EXPECT_EQ(UTL_manifest_url(server, "demo 10"),
              "http://dl.example:8080/nim%20rel/demo%2010/directory.txt.zip");
}

TEST(Addresses, LookupEndpointFollowsTheSetting)
{
    EXPECT_EQ(UTL_lookup_url(LOOKUP_SERVER_LIST_PATH),
              "http://lookup.nimbrel.example/_lookup_10_/server_list_10.txt");
    // The _lookup_host setting replaces only the host. UTL_settings_reset afterwards restores the
    // default for later tests.
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    EXPECT_EQ(UTL_lookup_url(LOOKUP_NO_MEM_PATH), "http://127.0.0.1:18080/_lookup_10_/no_mem.html");
    UTL_settings_reset();
}
