#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

// Names a table's test after its row, whose first member is the row's name.
template<typename Row> std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    return info.param.name;
}

} // namespace testsupport
