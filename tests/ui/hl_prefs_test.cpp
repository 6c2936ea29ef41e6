// labels: unit
// Preference files read and written in a fresh home folder (and a fresh current folder for the files kept
// under the application folder): a table of files for the reader, the exact bytes and modes of what the
// writer leaves, command-line overrides, refused values and folders that cannot be written.
#include "core/ui/hl_prefs.h"

#include "core/files/UTL_cmdline.h"
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_alert.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_reno.h"
#include "core/types/hl_wins.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

static const char* const HEADER = "I\n10 version\n";

class PreferenceFiles : public testing::Test
{
protected:
    // Each test gets its own home folder and current folder, and the globals the reader and writer
    // touch are reset.
    void SetUp() override
    {
        m_old_home = getenv("HOME");
        setenv("HOME", m_home.path().c_str(), 1);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_old_cwd = cwd;
        // The current folder becomes the application folder, so relative paths under Output/ land
        // in the test's temporary folder.
        ASSERT_EQ(chdir(m_app.path().c_str()), 0);
        // The application folder has its output folder; the file writer adds the last level.
        ASSERT_EQ(mkdir("Output", 0755), 0);
        cmdline = UTL_cmdline();
        mnw = mnw_class();
        // stg[1298] is the value the _get_beta key reads and writes, as the cases below show.
        stg[1298] = 0;
        UTL_set_proxy_host("");
        UTL_clear_analytics_choice();
        // Alerts are recorded instead of shown, so a test can count warnings.
        MACIBM_alert_set_recorder([this](const alert_record& record) { m_alerts.push_back(record); });
    }

    // wins and reno are reset too, because the screen-resolution test writes into them.
    void TearDown() override
    {
        MACIBM_alert_set_recorder(nullptr);
        cmdline = UTL_cmdline();
        UTL_set_proxy_host("");
        UTL_clear_analytics_choice();
        ASSERT_EQ(chdir(m_old_cwd.c_str()), 0);
        setenv("HOME", m_old_home.c_str(), 1);
        wins = wins_class();
        reno = reno_class();
    }

    std::string prefs_folder() const { return m_home + ".nim-brel/"; }
    std::string installer_file() const { return prefs_folder() + "Nimbrel Installer.prf"; }

    void write_installer_file(const std::string& bytes)
    {
        ASSERT_EQ(mkdir(prefs_folder().c_str(), 0700), 0);
        ASSERT_TRUE(test_write_file(installer_file(), bytes));
    }

    // The vector is taken by value, so the program name can be prepended as argv[0] before it is
    // parsed.
    static void options(std::vector<const char*> arguments)
    {
        arguments.insert(arguments.begin(), "nimbrel-installer");
        cmdline.parse_unix(static_cast<int>(arguments.size()), arguments.data());
    }

    // The names in the preference folder, hidden ones included.
    std::vector<std::string> folder_names() const
    {
        std::vector<std::string> names;
        test_folder_names(prefs_folder(), names, true);
        return names;
    }

    test_temp_dir m_home{"prefs_home"};
    test_temp_dir m_app{"prefs_app"};
    std::string m_old_home, m_old_cwd;
    std::vector<alert_record> m_alerts;
};

struct read_case
{
    const char* name;
    bool exists;
    std::string file;
    const char* message_1;
    const char* message_2;
    int get_beta;
    const char* proxy;
};

// Before each read: message 1 "old 1", message 2 "old 2", betas 7, proxy "old:1".
static const char NUL_FILE[] = "I\n10 version\n_message_1 a\0_get_beta 6\n";

// A key's value starts after the blanks that follow the key and keeps its trailing spaces. CRLF,
// blank lines, leading blanks and a byte order mark are all accepted. A line starting with UNSAFE
// or AUTO_UPDATE sets nothing, and a later key overrides an earlier one. A key with no value gives
// an empty text. Numbers take their leading signed digits, so "-12abc" gives -12 and "yes" gives
// 0. A NUL ends a line, and the rest is read as the next line.
static const read_case s_read_cases[] = {
    {"missing_file", false, "", "old 1", "old 2", 7, "old:1"},
    {"empty_file", true, "", "old 1", "old 2", 7, "old:1"},
    {"not_a_header", true, "hello\n_get_beta 1\n", "old 1", "old 2", 7, "old:1"},
    {"other_version", true, "I\n9 version\n_get_beta 1\n", "old 1", "old 2", 7, "old:1"},
    {"every_key", true,
     "I\n10 version\n_message_1 Hi there  \n_message_2 two\n_get_beta 1\n_proxy_host p:8\n", "Hi there  ",
     "two", 1, "p:8"},
    {"crlf_blank_lines_and_blanks", true,
     "I\r\n10 version\r\n\r\n   _message_1 \t  one\r\n\n\t_get_beta\t2\r\n", "one", "old 2", 2, "old:1"},
    {"byte_order_mark_and_A", true,
     "\xEF\xBB\xBF"
     "A\n10 version\n_get_beta 3\n",
     "old 1", "old 2", 3, "old:1"},
    {"markers_set_nothing", true, "I\n10 version\nUNSAFE _get_beta 4\nAUTO_UPDATE _message_1 x\n", "old 1",
     "old 2", 7, "old:1"},
    {"later_key_wins", true, "I\n10 version\n_get_beta 1\n_get_beta 5\n", "old 1", "old 2", 5, "old:1"},
    {"key_without_value", true, "I\n10 version\n_message_2\n_proxy_host\n", "old 1", "", 7, ""},
    {"leading_digits", true, "I\n10 version\n_get_beta  -12abc\n", "old 1", "old 2", -12, "old:1"},
    {"no_digits_give_0", true, "I\n10 version\n_get_beta yes\n", "old 1", "old 2", 0, "old:1"},
    {"unknown_keys_ignored", true, "I\n10 version\n_other 1\nword\n_message_1 m\n", "m", "old 2", 7, "old:1"},
    {"nul_byte_ends_a_line", true, std::string(NUL_FILE, sizeof NUL_FILE - 1), "a", "old 2", 6, "old:1"},
};

// Each case gets a fresh home, so a file from one case cannot leak into the next. Calling IO_set
// with 0 reads.
TEST_F(PreferenceFiles, ReaderTakesWhatTheFileHoldsAndKeepsTheRest)
{
    for (const read_case& c : s_read_cases)
    {
        SCOPED_TRACE(c.name);
        const test_temp_dir home("case_home");
        // The new home replaces the fixture's home only for this case.
        setenv("HOME", home.path().c_str(), 1);
        if (c.exists)
        {
            ASSERT_EQ(mkdir((home + ".nim-brel").c_str(), 0700), 0);
            ASSERT_TRUE(test_write_file(home + ".nim-brel/Nimbrel Installer.prf", c.file));
        }
        mnw.message_1 = "old 1";
        mnw.message_2 = "old 2";
        stg[1298] = 7;
        UTL_set_proxy_host("old:1");
        pref.IO_set(pref_installer, 0, false, false);
        EXPECT_EQ(mnw.message_1, c.message_1);
        EXPECT_EQ(mnw.message_2, c.message_2);
        EXPECT_EQ(stg[1298], c.get_beta);
        std::string proxy;
        UTL_get_proxy_host(proxy);
        EXPECT_EQ(proxy, c.proxy);
    }
    EXPECT_TRUE(m_alerts.empty()) << "reading never complains";
}

struct override_case
{
    const char* name;
    std::vector<const char*> arguments;
    int get_beta;
    const char* proxy;
};

TEST_F(PreferenceFiles, CommandLineOverridesWinOverTheFile)
{
    // An override takes the form --pref:key=value. Given without a value, it sets 0 for _get_beta
    // and an empty text for _proxy_host. An unknown key, or an option without the --pref: prefix,
    // leaves the file's own 0 in place.
    const override_case cases[] = {
        {"betas_wanted_for_this_run", {"--pref:_get_beta=1"}, 1, "stored:1"},
        {"override_without_value_gives_0", {"--pref:_get_beta"}, 0, "stored:1"},
        {"empty_proxy", {"--pref:_proxy_host"}, 0, ""},
        {"other_keys_untouched", {"--pref:_other=3", "--get_beta=4"}, 0, "stored:1"},
    };
    write_installer_file(std::string(HEADER) + "_get_beta 0\n_proxy_host stored:1\n");
    for (const override_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The command line is reset for each case so an earlier override does not linger.
        cmdline = UTL_cmdline();
        options(c.arguments);
        // The value 9 is set so a case whose file value of 0 wins cannot pass by a leftover.
        stg[1298] = 9;
        pref.IO_set(pref_installer, 0, false, false);
        EXPECT_EQ(stg[1298], c.get_beta);
        std::string proxy;
        UTL_get_proxy_host(proxy);
        EXPECT_EQ(proxy, c.proxy);
    }
}

// With every field at its default, only _get_beta is written. The file gets mode 0600 and the
// folder 0700.
TEST_F(PreferenceFiles, DefaultsWriteOnlyTheBetasKeyInAPrivateFile)
{
    pref.save_prefs();
    EXPECT_EQ(test_read_file(installer_file()), std::string(HEADER) + "_get_beta 0\n");
    struct stat info;
    ASSERT_EQ(stat(installer_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(prefs_folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"Nimbrel Installer.prf"}) << "no temporary file left";
}

// Calling IO_set with 1 writes. An empty message_2 is left out, and the keys come in a fixed
// order: the messages, then _get_beta, then _proxy_host.
TEST_F(PreferenceFiles, EveryKeyIsWrittenInOrderAndReadsBackExactly)
{
    mnw.message_1 = "first  ";
    mnw.message_3 = "third one";
    mnw.message_4 = "fourth";
    stg[1298] = 1;
    UTL_set_proxy_host("proxy.example:3128");
    pref.IO_set(pref_installer, 1, false, false);
    EXPECT_EQ(test_read_file(installer_file()),
              std::string(HEADER) + "_message_1 first  \n_message_3 third one\n_message_4 fourth\n"
                                    "_get_beta 1\n_proxy_host proxy.example:3128\n");
    std::string proxy;
    UTL_get_proxy_host(proxy);
    EXPECT_EQ(proxy, "proxy.example:3128") << "handed back unchanged";

    // Everything is cleared before the read, so every value seen afterwards came from the file.
    mnw = mnw_class();
    stg[1298] = 0;
    UTL_set_proxy_host("");
    pref.IO_set(pref_installer, 0, false, false);
    EXPECT_EQ(mnw.message_1, "first  ");
    EXPECT_EQ(mnw.message_2, "");
    EXPECT_EQ(mnw.message_3, "third one");
    EXPECT_EQ(stg[1298], 1);
    UTL_get_proxy_host(proxy);
    EXPECT_EQ(proxy, "proxy.example:3128");
}

// Links planted at the names a save could give its temporary file, this process's id being known to
// anyone who can list processes: the save goes through whole and the file they point at stays as it was.
TEST_F(PreferenceFiles, LinksPlantedAtTemporaryNamesAreNeverWrittenThrough)
{
    const test_temp_dir elsewhere("prefs_elsewhere");
    const std::string victim = elsewhere + "precious.txt";
    ASSERT_TRUE(test_write_file(victim, "precious text\n"));
    ASSERT_EQ(mkdir(prefs_folder().c_str(), 0700), 0);
    const std::string pid = std::to_string(getpid());
    // Links are planted at both temporary name forms checked here: the .pid.tmp name next to the
    // file, and 200 hidden names with serials 0 to 199.
    std::vector<std::string> planted{installer_file() + "." + pid + ".tmp"};
    for (int serial = 0; serial < 200; ++serial)
        planted.push_back(prefs_folder() + ".Nimbrel Installer.prf.tmp-" + pid + "-" +
                          std::to_string(serial));
    for (const std::string& name : planted)
        ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0) << name;

    stg[1298] = 1;
    pref.save_prefs();
    // The target the links point at must be unchanged. The file must be a regular file with mode
    // 0600 and the full contents, and each link must still be a link.
    EXPECT_EQ(test_read_file(victim), "precious text\n");
    struct stat info;
    ASSERT_EQ(lstat(installer_file().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(test_read_file(installer_file()), std::string(HEADER) + "_get_beta 1\n");
    EXPECT_TRUE(m_alerts.empty());
    for (const std::string& name : planted)
    {
        ASSERT_EQ(lstat(name.c_str(), &info), 0) << name;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << name;
    }
}

TEST_F(PreferenceFiles, AnOverrideGivenOnceEndsUpStored)
{
    // The file says 0 and the command line says 1. After a read and a save, the file holds the
    // overridden 1.
    write_installer_file(std::string(HEADER) + "_get_beta 0\n");
    options({"--pref:_get_beta=1"});
    pref.IO_set(pref_installer, 0, false, false);
    pref.save_prefs();
    EXPECT_EQ(test_read_file(installer_file()), std::string(HEADER) + "_get_beta 1\n");
}

TEST_F(PreferenceFiles, TheUsageDataChoiceIsStoredOnlyOnceMadeAndReadBack)
{
    // With no choice made, _send_analytics is left out of the file.
    pref.save_prefs();
    EXPECT_EQ(test_read_file(installer_file()), std::string(HEADER) + "_get_beta 0\n") << "no choice, no key";

    for (int choice : {0, 1})
    {
        SCOPED_TRACE(choice);
        // Both 0 and 1 are written, and both survive a clear followed by a read.
        UTL_set_analytics_choice(choice);
        pref.save_prefs();
        EXPECT_EQ(test_read_file(installer_file()),
                  std::string(HEADER) + "_get_beta 0\n_send_analytics " + std::to_string(choice) + "\n");
        UTL_clear_analytics_choice();
        pref.IO_set(pref_installer, 0, false, false);
        EXPECT_EQ(UTL_analytics_choice(), choice) << "the next start honours it";
    }
}

TEST_F(PreferenceFiles, AValueWithAControlCharacterIsNeverWritten)
{
    // LF, CR, tab, NUL and DEL each keep their key out of the file. The rest of the file is still
    // written.
    const std::string values[] = {"two\nlines", "cr\r", "tab\there", std::string("nul\0x", 5), "del\x7f"};
    for (const std::string& value : values)
    {
        SCOPED_TRACE(value);
        mnw.message_1 = "fine";
        mnw.message_2 = value;
        UTL_set_proxy_host(value);
        pref.save_prefs();
        EXPECT_EQ(test_read_file(installer_file()), std::string(HEADER) + "_message_1 fine\n_get_beta 0\n");
    }
}

TEST_F(PreferenceFiles, AFolderThatCannotBeWrittenKeepsTheOldFile)
{
    const std::string old_file = std::string(HEADER) + "_get_beta 1\n";
    write_installer_file(old_file);
    // Mode 0500 makes the folder readable but not writable. It is set back to 0700 before the
    // folder is listed.
    ASSERT_EQ(chmod(prefs_folder().c_str(), 0500), 0);
    stg[1298] = 0;
    pref.save_prefs();
    ASSERT_EQ(chmod(prefs_folder().c_str(), 0700), 0);
    EXPECT_EQ(folder_names(), std::vector<std::string>{"Nimbrel Installer.prf"}) << "no temporary file left";
    if (geteuid() == 0)
    {
        // Permission bits do not bind the superuser: the write went through, whole.
        EXPECT_EQ(test_read_file(installer_file()), std::string(HEADER) + "_get_beta 0\n");
    }
    else
    {
        EXPECT_EQ(test_read_file(installer_file()), old_file);
        ASSERT_EQ(m_alerts.size(), 1u) << "the file writer's warning";
        EXPECT_EQ(m_alerts[0].mode, alert_mode_warning);
    }
    // A failed save leaves memory as it was. Only the file is kept.
    EXPECT_EQ(stg[1298], 0) << "the values in memory are unaffected";
}

TEST_F(PreferenceFiles, APreferenceFolderThatIsAFileGivesTheWarningOnly)
{
    // A plain file at the folder's name gets one warning and is never overwritten. A read
    // afterwards leaves the value in memory alone.
    ASSERT_TRUE(test_write_file(m_home + ".nim-brel", "not a folder"));
    stg[1298] = 1;
    pref.save_prefs();
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_EQ(m_alerts[0].mode, alert_mode_warning);
    EXPECT_EQ(test_read_file(m_home + ".nim-brel"), "not a folder");
    EXPECT_EQ(stg[1298], 1);
    pref.IO_set(pref_installer, 0, false, false);
    EXPECT_EQ(stg[1298], 1);
}

TEST_F(PreferenceFiles, WithoutHomeTheFileLivesUnderTheApplicationFolder)
{
    // Without HOME, the path is relative to the current folder, which here is the application's
    // temporary folder.
    unsetenv("HOME");
    std::string path;
    pref.get_path_for_main_settings(path);
    EXPECT_EQ(path, "Output/preferences/Nimbrel Installer.prf");
    stg[1298] = 1;
    pref.save_prefs();
    EXPECT_EQ(test_read_file(m_app + "Output/preferences/Nimbrel Installer.prf"),
              std::string(HEADER) + "_get_beta 1\n");
}

TEST_F(PreferenceFiles, ScreenResolutionFileCarriesItsValuesAndBoundsTheWindow)
{
    wins.x_res_wind = 1280;
    wins.y_res_wind = 1000;
    wins.x_res_full = 1920;
    wins.y_res_full = 1080;
    wins.hz_full = 60;
    wins.is_full = 1;
    reno.use_vsync = 1;
    reno.alias_req = 2;
    mnw.lang = 3;
    // Calling IO_set with 1 and true writes the screen file and sets prefs_found.
    pref.IO_set(pref_screen_res, 1, true, false);
    EXPECT_EQ(mnw.prefs_found, 1);
    const std::string path = m_app + "Output/preferences/Nimbrel Screen Res.prf";
    const std::string written = test_read_file(path);
    // The header is 13 bytes and the UNSAFE line is 7, so the first 20 bytes hold exactly those
    // two lines.
    EXPECT_EQ(written.substr(0, 20), std::string(HEADER) + "UNSAFE\n");
    EXPECT_NE(written.find("_x_res_wind_ALL 1280\n_y_res_wind_ALL 1000\n_x_res_full_ALL 1920\n"),
              std::string::npos);
    EXPECT_NE(written.find("_is_full_ALL 1\n_hz_full_ALL 60\n_use_vsync1 1\n_alias_req 2\n_lang 3\n"),
              std::string::npos);
    EXPECT_NE(written.find("_sec_mon_inuse 0\n"), std::string::npos);

    // The globals are cleared before the read back, so each restored value came from the file.
    wins = wins_class();
    reno = reno_class();
    mnw = mnw_class();
    pref.IO_set(pref_screen_res, 0, false, false);
    EXPECT_EQ(wins.x_res_wind, 1280);
    EXPECT_EQ(wins.y_res_wind, 1000);
    EXPECT_EQ(wins.x_res_full, 1920);
    EXPECT_EQ(wins.hz_full, 60);
    EXPECT_EQ(wins.is_full, 1);
    EXPECT_EQ(reno.alias_req, 2);
    EXPECT_EQ(mnw.lang, 3);
    EXPECT_EQ(mnw.prefs_found, 1);

    // Each axis is checked on its own. A width outside 600 to 9999 becomes 1024, and a height
    // outside that same range becomes 768. For example, 599 by 600 reads as 1024 by 600.
    const struct
    {
        int width, height, want_width, want_height;
    } bounds[] = {
        {599, 600, 1024, 600}, {10000, 9999, 1024, 9999}, {800, 599, 800, 768}, {600, 10000, 600, 768}};
    for (const auto& b : bounds)
    {
        ASSERT_TRUE(test_write_file(path, std::string(HEADER) + "_x_res_wind_ALL " + std::to_string(b.width) +
                                              "\n_y_res_wind_ALL " + std::to_string(b.height) + "\n"));
        pref.IO_set(pref_screen_res, 0, false, false);
        EXPECT_EQ(wins.x_res_wind, b.want_width) << b.width;
        EXPECT_EQ(wins.y_res_wind, b.want_height) << b.height;
    }
}

TEST_F(PreferenceFiles, CalibrationWritesTheHeaderAloneAndTheFolderCallReadsNothing)
{
    // The calibration file is written with the header alone.
    pref.IO_set(pref_calibration, 1, true, false);
    EXPECT_EQ(test_read_file(m_app + "Output/preferences/Nimbrel Calibration.prf"), HEADER);
    stg[1298] = 4;
    // A read for pref_folder leaves stg[1298] at 4, and IO_sta with sta_none returns 0.
    pref.IO_set(pref_folder, 0, false, false);
    EXPECT_EQ(stg[1298], 4);
    EXPECT_EQ(pref.IO_sta(sta_none, 1, "x"), 0);
}

TEST(PreferenceOptionLog, ProxyCredentialsAreHidden)
{
    const struct
    {
        const char* key;
        const char* value;
        const char* shown;
    } cases[] = {
        {"--pref:_proxy_host", "proxy.example:3128", "proxy.example:3128"},
        {"--pref:_proxy_host", "joe:secret@proxy.example:3128", "***@proxy.example:3128"},
        {"--pref:_proxy_host", "http://joe:s@cret@proxy:1", "http://***@proxy:1"},
        {"--pref:_proxy_host", "socks5://joe@proxy", "socks5://***@proxy"},
        {"--pref:_lookup_host", "a:b@c", "a:b@c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pref_option_for_log(c.key, c.value), c.shown) << c.value;
}
