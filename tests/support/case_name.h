// Gives each case of a table of test cases its own name as the test's name.
#pragma once

#include <gtest/gtest.h>
#include <string>

struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
