/*
 * Runs accepted and rejected number texts through both conversions: TryStrToInt, which reports
 * success and fills a value, and StrToInt, which returns the number or throws EConvertError.
 */
#include "platform/base/Errors.h"
#include "platform/base/StrToInt.h"

#include <gtest/gtest.h>

using namespace dz;

TEST(StrToInt, AcceptsTheRunTimesNumberForms) {
    // The sign applies to the hexadecimal magnitude, so "-$80000000" is INT32_MIN, while
    // "$80000000" without it is too large and is rejected below.
    const std::pair<const char*, int32_t> cases[] = {
        {"0", 0},          {"7", 7},         {"  7", 7},         {"-3", -3},
        {"+12", 12},       {"007", 7},       {"$FF", 255},       {"$ff", 255},
        {"x1A", 26},       {"X1a", 26},      {"0x10", 16},       {"0X10", 16},
        {"-$A", -10},      {"+0x7FFFFFFF", 2147483647},          {"-2147483648", INT32_MIN},
        {"2147483647", 2147483647},          {"-$80000000", INT32_MIN},
    };
    for (auto [text, expected] : cases) {
        // No case expects 99, so a value left unwritten shows up.
        int32_t value = 99;
        EXPECT_TRUE(TryStrToInt(text, value)) << text;
        EXPECT_EQ(value, expected) << text;
        EXPECT_EQ(StrToInt(text), expected) << text;
    }
}

TEST(StrToInt, RejectsEverythingElseWithTheConversionError) {
    const char* cases[] = {"", " ", "12a", "7 ", "1 2", "-", "+", "$", "0x", "--1", "+-1",
                           "2147483648", "-2147483649", "$80000000", "$FFFFFFFF",
                           "99999999999999999999", "1.5", "\t7", "$G", "0b1", "x-1"};
    for (const char* text : cases) {
        int32_t value = 99;
        EXPECT_FALSE(TryStrToInt(text, value)) << text;
        EXPECT_EQ(value, 99) << "untouched on failure: " << text;
        try {
            StrToInt(text);
            // Reached only if StrToInt returned instead of throwing.
            ADD_FAILURE() << "no error for " << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("'") + text + "' is not a valid integer value");
        }
    }
}
