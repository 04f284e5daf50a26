// One private Xvfb for a whole GoogleTest program, started before its first
// test and not when the tests are only listed. FLTK keeps its connection to
// the first display it opens, so the server lives as long as the program:
//     const auto* const Registered = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment(24));
#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/XvfbServer.h"

class XvfbEnvironment : public ::testing::Environment {
public:
    explicit XvfbEnvironment(int depth) : depth_(depth) {}
    void SetUp() override
    {
        server_ = std::make_unique<XvfbServer>(depth_);
        if (!server_->Ok()) FAIL() << server_->Error();
    }

private:
    int depth_;
    std::unique_ptr<XvfbServer> server_;
};
