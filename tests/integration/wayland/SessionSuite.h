#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "../Support.h"
#include "LineChild.h"
#include "SessionBackend.h"

namespace sv {

// A suite of tests on one session backend's services, opened once for the whole suite, as the
// agent keeps one connection for its run.
template <SessionServices (*Open)(bool withInput)>
class SessionSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { services_ = new SessionServices(Open(true)); }
  static void TearDownTestSuite() {
    delete services_;
    services_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(services_->status.ok()) << services_->status.error().message;
  }

  WindowSystem& windows() { return *services_->windows; }
  InputSynth& input() { return *services_->input; }

  // The window of this title, once the backend lists it.
  WindowId Listed(const std::string& title) {
    WindowId found = 0;
    test::WaitUntil([&] { return (found = windows().FindByTitle(title)) != 0; });
    return found;
  }

  // Activates the window and waits until the compositor says it has the focus.
  bool Focus(WindowId window) {
    windows().Activate(window);
    return windows().WaitForFocus(window, std::chrono::seconds(5));
  }

  void Type(std::initializer_list<KeyRecord> records) {
    const std::vector<KeyRecord> batch(records);
    input().SendKeys(batch);
  }

  // The window `client` shows is listed with its app id and title, by one handle, until the
  // client ends; then it is gone.
  void ExpectListedUntilItCloses(test::Child& client, const std::string& appId,
                                 const std::string& title) {
    const WindowId window = Listed(title);
    ASSERT_NE(window, 0u);
    const auto facts = windows().Describe(window);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->className, appId);
    EXPECT_EQ(facts->title, title);
    EXPECT_TRUE(facts->visible);
    EXPECT_FALSE(facts->hasParent);
    EXPECT_EQ(windows().IsMinimised(window), false);
    const auto all = windows().TopLevelWindows();
    EXPECT_NE(std::find(all.begin(), all.end(), window), all.end());
    EXPECT_EQ(windows().FindByTitle(title), window) << "the handle stays the same";

    client.End();
    EXPECT_TRUE(test::WaitUntil([&] { return !windows().Describe(window); }));
    EXPECT_EQ(windows().IsMinimised(window), std::nullopt);
    EXPECT_EQ(windows().FindByTitle(title), 0u);
    EXPECT_FALSE(windows().HasFocus(window));
  }

  static inline SessionServices* services_ = nullptr;
};

}  // namespace sv
