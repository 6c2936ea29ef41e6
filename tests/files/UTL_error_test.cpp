// labels: unit
#include "core/files/UTL_error.h"

#include "core/files/UTL_cmdline.h"
#include "core/files/UTL_translate.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace
{
// One row of the packing table: the category and signed value handed to err_make, and the 32-bit
// code expected back. The rows show the category in the top four bits and the value in the low 28,
// so {5, -105} gives 0x50000000 | (0xFFFFFF97 & 0x0FFFFFFF) = 0x5FFFFF97.
struct packing_case
{
    unsigned category;
    int32_t value;
    uint32_t code;
};

// The value is read back by sign-extending bit 27, so 0x07FFFFFF is the largest positive value and
// 0x0FFFFFFF returns as -1.
const packing_case k_packing_cases[] = {
    {5, -105, 0x5FFFFF97u},       // negative zip results survive the packing
    {2, 404, 0x20000194u},        //
    {6, 0x7000E, 0x6007000Eu},    //
    {15, 5, 0xF0000005u},         // the top category must not read as negative
    {4, -1, 0x4FFFFFFFu},         // bit 27 set: sign-extended
    {7, 0x07FFFFFF, 0x77FFFFFFu}, // largest positive value
    {1, 0, 0x10000000u},
};

// Each row is checked three ways: the packed bits, then the category and the value unpacked from
// them.
TEST(ErrorCode, PacksAndUnpacksCategoryAndValue)
{
    for (const packing_case& c : k_packing_cases)
    {
        // Tags any failure with the expected code, since the loop gives every row the same source
        // line.
        SCOPED_TRACE(c.code);
        const err_code_t code = err_make(c.category, c.value);
        // The code is compared as unsigned so that category 15, whose top bit is set, matches
        // 0xF0000005.
        EXPECT_EQ(static_cast<uint32_t>(code), c.code);
        EXPECT_EQ(err_category(code), c.category);
        EXPECT_EQ(err_value(code), c.value);
    }
}

// An errno of 0 packs to a plain 0 rather than 0x40000000, and ENOENT (2) lands in category 4.
TEST(ErrorCode, MakeErrnoReadsTheThreadsErrno)
{
    errno = 0;
    EXPECT_EQ(make_errno(), 0);
    errno = ENOENT;
    EXPECT_EQ(make_errno(), 0x40000002);

    // The failed open leaves ENOENT in errno, which the next line reads.
    EXPECT_EQ(fopen("/nonexistent-folder-for-test/file", "r"), nullptr);
    EXPECT_EQ(make_errno(), err_make(ERR_CAT_ERRNO, ENOENT));
}

// Making a folder shows its error except for 0 and "File exists" (0x40000011). Deleting shows none
// of the listed codes, including ones that make_dir does show.
TEST(ErrorCode, FolderAndDeleteMessagePolicy)
{
    EXPECT_FALSE(show_make_dir_err(0));
    EXPECT_FALSE(show_make_dir_err(0x40000011));
    EXPECT_TRUE(show_make_dir_err(0x4000000D));
    EXPECT_TRUE(show_make_dir_err(0x70004E21));
    for (err_code_t code : {0, 0x40000011, 0x4000000D, 0x5FFFFF97, 0x20000194})
        EXPECT_FALSE(show_del_err(code));
}

// Message texts are the system's own output, so they are compared exactly.
class ErrorStr : public testing::Test
{
protected:
    // Resets the command line, turns the translation test mode off and empties the tables, so each
    // text is compared in plain English.
    void SetUp() override
    {
        cmdline = UTL_cmdline();
        g_debug_trans.value = 0;
        UTL_translate_clear();
    }
    // Clears again so that tables loaded by a test do not reach the next one.
    void TearDown() override { UTL_translate_clear(); }
};

struct message_case
{
    uint32_t code;
    const char* text;
};

// Codes with a row give that row's text. The rest use the general form "Error C:V", where the
// category is decimal and the value is signed decimal, as in 5:-101 and 15:5. Code 0 gives the
// empty string.
const message_case k_message_cases[] = {
    {0x00000000u, ""},
    {0x40000000u, "Error 4:0"},
    {0x40000001u, "Operation not permitted. Perhaps you do not have access to a directory or file system"},
    {0x4000000Du, "Permission denied. Perhaps you do not have access to a directory or file system"},
    {0x40000011u, "File exists"},
    {0x4000001Au, "Error 4:26"},
    {0x4000000Fu, "Error 4:15"},
    {0x4000001Cu, "No space left on device. Perhaps your hard drive is full"},
    {0x40000027u, "Directory not empty"},
    {0x40000054u, "Wide character encoding error"},
    {0x40000028u, "Error 4:40"},
    {0x5FFFFF9Cu, "end of zip archive"},
    {0x5FFFFF97u, "zip CRC error"},
    {0x5FFFFF9Bu, "Error 5:-101"},
    {0x5FFFFFFDu, "Error 5:-3"},
    {0x50004E21u, "Error 5:20001"},
    {0x60000001u, "7-Zip data error"},
    {0x6007000Eu, "7-Zip is out of memory"},
    {0x60004001u, "7-zip unimplemented operation"},
    {0x60070057u, "7-zip internal invalid argument"},
    {0x60000002u, "Error 6:2"},
    {0x70004E21u, "We were unable to open a zip file. It may be missing or damaged"},
    {0x70004E27u, "We were unable to connct to the network due to an internal reconnect error"},
    {0x70004E30u, "The downloaded file has corrupt contents."},
    {0x70004E2Du, "Error 7:20013"},
    {0x70004E31u, "The downloaded archive is packed with a method that this installer cannot unpack"},
    {0x70004E32u, "The downloaded archive is encrypted, so this installer cannot unpack it"},
    {0x70004E33u, "This folder of the installation is a symbolic link, which the installer does not follow"},
    {0x70000001u, "Error 7:1"},
    {0x80000008u, "not a valid file"},
    {0x80000003u, "the file cannot be opened"},
    {0x80000006u, "no mounted install disc was found"},
    {0x80000007u, "the install disc's version file cannot be opened"},
    {0x80000005u, "Error 8:5"},
    {0x20000194u, "Error 2:404"},
    {0x30000001u, "Error 3:1"},
    {0x00000005u, "Error 0:5"},
    {0xF0000005u, "Error 15:5"},
};

TEST_F(ErrorStr, GivesTheTextOfTheRowOrTheGeneralForm)
{
    for (const message_case& c : k_message_cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(error_str(static_cast<err_code_t>(c.code)), c.text);
    }
}

// Every errno the system names has a text; the ones it leaves out take the general form.
TEST_F(ErrorStr, ErrnoRowsCoverExactlyTheNamedValues)
{
    // Walks errno values 1 to 100. The named ones are 1 to 39 except 15 and 26, plus 84.
    for (int value = 1; value <= 100; ++value)
    {
        SCOPED_TRACE(value);
        const bool named = (value <= 39 && value != 15 && value != 26) || value == 84;
        const std::string general = "Error 4:" + std::to_string(value);
        const std::string text = error_str(err_make(ERR_CAT_ERRNO, value));
        EXPECT_FALSE(text.empty());
        // A named value must not fall back to the general form, and an unnamed one must produce
        // exactly that form.
        EXPECT_EQ(text == general, !named);
    }
}

TEST_F(ErrorStr, CurlResultsUseLibcurlsOwnText)
{
    // 0x10000007 is category 1 with value 7, which is what the libcurl result is compared with.
    EXPECT_EQ(error_str(0x10000007), curl_easy_strerror(CURLE_COULDNT_CONNECT));
    EXPECT_EQ(error_str(err_make(ERR_CAT_CURL, 0)), curl_easy_strerror(CURLE_OK));
    // Values libcurl does not know still give a non-empty text.
    EXPECT_FALSE(error_str(err_make(ERR_CAT_CURL, -1)).empty());
    // Both -1 and 100000 lie outside libcurl's result range.
    EXPECT_FALSE(error_str(err_make(ERR_CAT_CURL, 100000)).empty());
}

TEST_F(ErrorStr, RowTextsAreTranslatedButLibcurlAndGeneralFormsAreNot)
{
    const std::string curl_text = curl_easy_strerror(CURLE_COULDNT_CONNECT);
    // Rule 0 is only the plural rule; these entries go into the nominative row.
    UTL_translate_begin_load(0);
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "File exists", "Le fichier existe", nullptr);
    // An entry keyed on libcurl's own text and one keyed on the general form must both be ignored
    // by error_str.
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, curl_text, "traduit", nullptr);
    UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, "Error 2:404", "traduit", nullptr);
    UTL_translate_finish_load();

    EXPECT_EQ(error_str(0x40000011), "Le fichier existe");
    // A row text with no table entry stays English.
    EXPECT_EQ(error_str(0x4000001C), "No space left on device. Perhaps your hard drive is full");
    EXPECT_EQ(error_str(0x10000007), curl_text);
    EXPECT_EQ(error_str(0x20000194), "Error 2:404");
}
} // namespace
