/*
 * Pins the exact wording of error messages and the arithmetic that throws one of them instead of
 * wrapping around. The message factories are called directly and read through what(), so a changed
 * word, quote or placeholder fails a test. errorBoxText then takes a finished message and decides
 * on a closing full stop by its last character.
 */
#include "core/files/Failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

using namespace zarvel::core;

TEST(ErrorBoxText, AppendsFullStopOnlyAfterCharactersAboveTheDot)
{
    // Character codes decide: '7' (0x37) lies above '.' (0x2E) and gets a full stop, while ')'
    // (0x29), a blank (0x20) and the dot itself do not. An empty message stays empty.
    const struct { const char* message; const char* shown; } cases[] = {
        {"Bitmap image is not valid", "Bitmap image is not valid."},
        {"List index out of bounds (3)", "List index out of bounds (3)"},
        {"ends with dot.", "ends with dot."},
        {"ends with blank ", "ends with blank "},
        {"digit 7", "digit 7."},
        {"slash/", "slash/."},   // '/' is above '.'
        {"comma,", "comma,"},    // ',' is below '.'
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message;
}

TEST(FailureTexts, CarryTheirPlaceholders)
{
    EXPECT_STREQ(failures::listIndexOutOfBounds(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(failures::notValidInteger(" 12 ").what(), "' 12 ' is not a valid integer value");
    EXPECT_STREQ(failures::unknownPictureExtension("").what(), "Unknown picture file extension (.)");
    // The reason after the path is the system's text for the errno value, so these expectations
    // need English system messages.
    EXPECT_STREQ(failures::cannotOpenFile("/no/such/liste.txt", ENOENT).what(),
                 "Cannot open file \"/no/such/liste.txt\". No such file or directory");
    EXPECT_STREQ(failures::cannotCreateFile("/ro/item.bmp", EACCES).what(),
                 "Cannot create file \"/ro/item.bmp\". Permission denied");
}

TEST(FailureTexts, QuoteAtMostTwoHundredCharactersOfFileContent)
{
    const std::string e = "\xc3\xa9"; // one character, two bytes
    // The limit counts characters, not bytes: 199 'a' and the two-byte character make 200
    // characters in 201 bytes, which stay whole, and only the "b" gives way to "...". With 198 'a'
    // the total is exactly 200 and nothing is cut.
    const struct { std::string value; std::string quoted; } cases[] = {
        {std::string(200, '7'), std::string(200, '7')},
        {std::string(201, '7'), std::string(200, '7') + "..."},
        {std::string(1 << 20, ' '), std::string(200, ' ') + "..."},
        {std::string(199, 'a') + e + "b", std::string(199, 'a') + e + "..."},
        {std::string(198, 'a') + e + "b", std::string(198, 'a') + e + "b"},
        {std::string(300, '\x80'), std::string(200, '\x80') + "..."}, // stray bytes count one each
    };
    for (const auto& c : cases)
        EXPECT_EQ(failures::notValidInteger(c.value).what(), "'" + c.quoted + "' is not a valid integer value")
            << c.value.size();
}

TEST(FailureTexts, RelativePathsAreMadeAbsolute)
{
    const std::string text = failures::cannotOpenFile("rel/liste.txt", ENOENT).what();
    // The working directory differs from run to run, so only the leading slash and the tail of the
    // path are compared.
    EXPECT_EQ(text.find("Cannot open file \"/"), 0u) << text;
    EXPECT_NE(text.find("/rel/liste.txt\". "), std::string::npos) << text;
}

TEST(CheckedArithmetic, FailsOutsideThe32BitRange)
{
    EXPECT_EQ(checkedSub(121, 40), 81);
    EXPECT_EQ(checkedAdd(INT_MAX - 1, 1), INT_MAX);
    EXPECT_THROW(checkedAdd(INT_MAX, 1), Failure);
    EXPECT_THROW(checkedSub(INT_MIN, 1), Failure);
    // 0 - INT_MIN would be 2147483648, one more than INT_MAX.
    try {
        checkedSub(0, INT_MIN);
        FAIL();
    } catch (const Failure& f) {
        EXPECT_STREQ(f.what(), "Integer overflow");
    }
}
