// Whether an action fails with a given error: the description the user
// would be shown and, where it matters, the in/out error number.
#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "runtime/errors.h"

// Other exceptions pass through, for the test to report as they are.
template <class Error = platform::EInOutError, class Action>
testing::AssertionResult FailsWith(const std::string& description, Action&& action,
                                   std::optional<int> errorCode = std::nullopt) {
    try {
        action();
    } catch (const Error& error) {
        if (error.Message() != description)
            return testing::AssertionFailure() << "failed with \"" << error.Message() << "\"";
        if constexpr (requires { error.ErrorCode; }) {
            if (errorCode && error.ErrorCode != *errorCode)
                return testing::AssertionFailure() << "failed with error number " << error.ErrorCode;
        }
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "did not fail";
}
