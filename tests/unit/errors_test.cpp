/*
 * Builds errors from fixed codes, paths and texts, with no real file involved, and compares the
 * messages exactly, so a change of wording or punctuation fails here.
 */
#include "platform/base/Errors.h"

#include <gtest/gtest.h>

using namespace dz;

TEST(Errors, IoErrorMessagesFollowTheRunTimeTable) {
    // The last row is a code with no wording of its own: 32 gives "I/O error 32".
    const std::pair<int, const char*> cases[] = {
        {2, "File not found"},         {3, "Invalid filename"},       {4, "Too many open files"},
        {5, "File access denied"},     {100, "Read beyond end of file"}, {101, "Disk full"},
        {106, "Invalid numeric input"}, {32, "I/O error 32"},
    };
    for (auto [code, message] : cases) {
        EInOutError error(code);
        // Every row fails on this same line, so the code is printed to tell which.
        EXPECT_EQ(error.Message(), message) << code;
        EXPECT_EQ(error.ErrorCode, code);
    }
}

TEST(Errors, FileErrorsQuoteThePathAndTheSystemText) {
    // The system text brings its own full stop; only the one after the quoted path is added.
    EXPECT_EQ(EFOpenError("/tmp/a b.txt", "No such file or directory.").Message(),
              "Cannot open file \"/tmp/a b.txt\". No such file or directory.");
    EXPECT_EQ(EFCreateError("/x", "Permission denied.").Message(),
              "Cannot create file \"/x\". Permission denied.");
    EXPECT_EQ(EConvertError::InvalidInteger("12a").Message(), "'12a' is not a valid integer value");
    EXPECT_THROW(Abort(), EAbort);
}
