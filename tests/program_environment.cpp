// The unit tests run with the floating-point setting the program's entry
// makes: without it Windows' x87 unit rounds to 53 bits instead of 64.
#include <gtest/gtest.h>

#include "runtime/system.h"

namespace {

class ProgramFloatingPoint : public testing::Environment {
public:
    void SetUp() override { platform::Set8087CW(0x133F); }
};

const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new ProgramFloatingPoint);

}  // namespace
