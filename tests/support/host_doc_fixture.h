// A fresh stand-in host with one document that is not in the host's list, for the host's own tests.
#pragma once
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/testing.h"

namespace kelvo_test {

class HostDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    doc_ = host::Document::Alloc();
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    host::Document::Free(doc_);
    host::test::Reset();
  }

  host::Document* doc_ = nullptr;
};

}  // namespace kelvo_test
