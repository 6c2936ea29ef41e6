// labels: unit
#include "core/files/UTL_base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::string decode(const std::string& text)
{
    std::vector<char> bytes;
    base64_decode(text, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// The test vectors of RFC 4648, section 10.
TEST(UTL_base64, Rfc4648VectorsRoundTrip)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& v : vectors)
    {
        EXPECT_EQ(base64_encode(v.first), v.second) << v.first;
        EXPECT_EQ(decode(v.second), v.first) << v.second;
    }
}

TEST(UTL_base64, EncodesEveryByteValueOnOneLine)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    const std::string text =
        base64_encode(reinterpret_cast<const unsigned char*>(all.data()), static_cast<unsigned>(all.size()));
    EXPECT_EQ(text.size(), 344u);
    EXPECT_EQ(text.find_first_of("\r\n "), std::string::npos);
    EXPECT_EQ(text.substr(0, 8), "AAECAwQF");
    EXPECT_EQ(text.substr(text.size() - 8), "/P3+/w==");
    EXPECT_EQ(decode(text), all);
    EXPECT_EQ(base64_encode(std::string("\xFB\xFF", 2)), "+/8=");
}

TEST(UTL_base64, DecodingStopsAtPaddingOrForeignCharacter)
{
    const std::pair<const char*, std::string> cases[] = {
        {"Zm9vYmE", "fooba"},      // padding absent
        {"Zm9vYg", "foob"},        // padding absent
        {"Zm9vY", "foo"},          // a lone character gives no byte
        {"Zm9v\nYmFy", "foo"},     // a line end stops the decoding
        {"Zm9vYm FyYg==", "foob"}, // two characters before a blank give one byte
        {"Zm9vYmE-Zm8=", "fooba"}, // three characters before a foreign one give two bytes
        {"Zg==Zm9v", "f"},         // everything after "=" is ignored
        {"=Zm9v", ""},
        {"Zh==", "f"},        // padding bits set by a careless encoder are ignored
        {"\xC3\xA9Zm9v", ""}, // a byte above 0x7F is outside the alphabet
    };
    for (const auto& c : cases)
        EXPECT_EQ(decode(c.first), c.second) << c.first;
}

TEST(UTL_base64, DecodingAppendsToTheVector)
{
    std::vector<char> bytes = {'x', 'y'};
    base64_decode("Zm8=", bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "xyfo");
}
