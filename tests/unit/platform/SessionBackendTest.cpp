/*
 * Checks how ChooseSessionBackend walks a table of session backends. Each entry's open function is
 * called in table order, and a named entry is tried before the others. A backend that declines
 * adds its problems to the choice. When none serves, the last entry is kept together with its
 * error status. The open functions record their names in a shared list so each test can see which
 * were tried.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SessionBackend.h"
#include "SimInput.h"
#include "SimKeyboard.h"
#include "SimWindows.h"

namespace sv {
namespace {

// The backends below write here which of them were opened.
std::vector<std::string> opened;
// Read by OpenLastResort: false makes it return full services with an error status, as a session
// without a display would.
bool displayThere = true;

// Input is made only when the caller asks for it, which lets a test check that the setup tool gets
// none.
SessionServices Made(bool withInput) {
  SessionServices services;
  if (withInput) services.input = std::make_unique<SimInput>();
  services.windows = std::make_unique<SimWindows>();
  services.keyboard = std::make_unique<SimKeyboard>();
  return services;
}

// A Wayland compositor that lacks a protocol: it declines and says what would not work.
SessionServices OpenLacking(bool) {
  opened.push_back("lacking");
  SessionServices services;
  services.status = Error{"the compositor lacks a protocol"};
  services.problems = {"no virtual keyboard: key strokes reach only XWayland windows"};
  return services;
}

// Leaves the status as constructed, which counts as serving, so the walk stops when it reaches
// this entry.
SessionServices OpenServing(bool withInput) {
  opened.push_back("serving");
  SessionServices services = Made(withInput);
  services.description = "the serving one";
  return services;
}

// Like X11: serves every session, inertly without a display.
SessionServices OpenLastResort(bool withInput) {
  opened.push_back("last");
  SessionServices services = Made(withInput);
  // The services are built before the error is set, so the chosen backend still has input, windows
  // and keyboard while saying why it is inert.
  if (!displayThere) services.status = Error{"cannot open display :9"};
  services.description = "the last resort";
  return services;
}

// Order matters: with no name given, the lacking entry is opened before the serving one.
const SessionBackend kBackends[] = {
    {"lacking", OpenLacking}, {"serving", OpenServing}, {"last", OpenLastResort}};
// Without a serving entry, only the last resort is left once the lacking one declines.
const SessionBackend kWithoutServing[] = {{"lacking", OpenLacking}, {"last", OpenLastResort}};

class SessionBackendChoice : public ::testing::Test {
 protected:
  // The shared list and flag outlive each test, so they are reset here; otherwise names opened in
  // one test would turn up in the next test's expectations.
  void SetUp() override {
    opened.clear();
    displayThere = true;
  }
};

TEST_F(SessionBackendChoice, TheFirstThatServesIsUsedAfterTheDeclinedOnesSaidWhatIsMissing) {
  SessionChoice choice = ChooseSessionBackend(kBackends, true, "");
  EXPECT_EQ(choice.name, "serving");
  EXPECT_EQ(choice.services.description, "the serving one");
  EXPECT_TRUE(choice.services.input && choice.services.windows && choice.services.keyboard);
  // The walk stops at the first backend that serves, so the last resort is never opened.
  EXPECT_EQ(opened, (std::vector<std::string>{"lacking", "serving"}));
  EXPECT_EQ(choice.problems, std::vector<std::string>{
                                 "no virtual keyboard: key strokes reach only XWayland windows"});

  // The setup tool sends nothing: no input is made.
  EXPECT_FALSE(ChooseSessionBackend(kBackends, false, "").services.input);
}

TEST_F(SessionBackendChoice, TheNamedBackendIsTriedBeforeTheOthers) {
  SessionChoice choice = ChooseSessionBackend(kBackends, true, "last");
  EXPECT_EQ(choice.name, "last");
  EXPECT_EQ(opened, std::vector<std::string>{"last"});
  // The named backend served at once, so nothing declined and no problem was gathered.
  EXPECT_TRUE(choice.problems.empty());
}

TEST_F(SessionBackendChoice, ANamedBackendThatCannotServeSaysWhyAndTheOthersAreTried) {
  SessionChoice choice = ChooseSessionBackend(kBackends, true, "lacking");
  EXPECT_EQ(choice.name, "serving");
  EXPECT_EQ(opened, (std::vector<std::string>{"lacking", "serving"}));
  // The declining backend's own problem comes first, then a line giving the named value, the
  // reason it gave and what happens next.
  EXPECT_EQ(choice.problems,
            (std::vector<std::string>{
                "no virtual keyboard: key strokes reach only XWayland windows",
                "SONAVISTA_SESSION_BACKEND=lacking: the compositor lacks a protocol; the next "
                "backend that serves this session is used"}));
}

TEST_F(SessionBackendChoice, AnUnknownNameIsSaidAndTheListIsWalkedInOrder) {
  // The unknown name is told along with the known names in table order, and the walk then goes on
  // as if no name had been given.
  SessionChoice choice = ChooseSessionBackend(kBackends, true, "kwin");
  EXPECT_EQ(choice.name, "serving");
  EXPECT_EQ(opened, (std::vector<std::string>{"lacking", "serving"}));
  ASSERT_FALSE(choice.problems.empty());
  EXPECT_EQ(choice.problems.front(),
            "SONAVISTA_SESSION_BACKEND=kwin names no session backend (lacking, serving, last): "
            "the first that serves this session is used");
}

TEST_F(SessionBackendChoice, WhenNoneServesTheLastResortIsUsedInertWithItsReason) {
  displayThere = false;
  SessionChoice choice = ChooseSessionBackend(kWithoutServing, true, "");
  EXPECT_EQ(choice.name, "last");
  EXPECT_TRUE(choice.services.input && choice.services.windows && choice.services.keyboard);
  // The status holds an error, yet this backend is still the choice, and its services are kept.
  ASSERT_FALSE(choice.services.status);
  EXPECT_EQ(choice.services.status.error().message, "cannot open display :9");
  EXPECT_EQ(choice.problems, std::vector<std::string>{
                                 "no virtual keyboard: key strokes reach only XWayland windows"});
}

}  // namespace
}  // namespace sv
