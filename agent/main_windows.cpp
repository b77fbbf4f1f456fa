// The agent on Windows: the same agent and presenters as on Linux, over the Windows services,
// with the Win32 tray form; the thread's message loop runs it.
#include <windows.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Agent.h"
#include "AgentCommandLine.h"
#include "BuildVersion.h"
#include "ProgramStart.h"
#include "VirtualReceiverPipe.h"
#include "Win32Files.h"
#include "Win32Platform.h"
#include "Win32TrayForm.h"

namespace {

// Not read in this file: the text goes into ImmediateTasks with the program name and version line,
// for FinishImmediately to use.
constexpr std::string_view kUsage =
    "Usage: sonavista [OPTION]...\n"
    "The Sonavista 100 remote-control agent: lives in the notification area and turns the\n"
    "remote's buttons into actions on the desktop, as its configuration says: config\\ beside\n"
    "this program, or the user's own copy of it in %APPDATA%\\Sonavista\\ when that config\\ is\n"
    "not writable.\n"
    "\n"
    "  --virtual-receiver NAME  read the receiver from the virtual remote's pipe NAME (see\n"
    "                           sonavista-remote) instead of the USB receiver\n"
    "  --verbose                print each button that acts, each receiver link change and\n"
    "                           each message shown\n"
    "  --check                  read the configuration as start-up does, print it and exit\n"
    "  --check-value V1 ... V7  print the config.ini check value for lines 1 to 7\n"
    "  --quit                   end the agent running on this desktop, as its Exit does\n"
    "  --help                   show this help and exit\n"
    "  --version                show the version and exit\n";

// Asks the running copy's tray form to unload as Exit does, and waits until the copy has ended.
int QuitRunningCopy() {
  // The running copy is found by its tray form's window class. No such window on this desktop
  // means there is nothing to quit, and the exit status is 1.
  HWND form = FindWindowW(sv::Win32TrayForm::kWindowClass, nullptr);
  if (!form) {
    std::cerr << "sonavista: not running on this desktop\n";
    return 1;
  }
  DWORD id = 0;
  GetWindowThreadProcessId(form, &id);
  // The process is opened, for waiting only, before the close message is posted, so the handle is
  // held while the copy ends. If it cannot be opened, the message is still posted and the quit
  // counts as done without waiting.
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  PostMessageW(form, sv::Win32TrayForm::kCloseMessage, 0, 0);
  if (!process) return 0;
  // 10,000 ms, which is the ten seconds the message below names.
  constexpr DWORD kPatience = 10'000;
  const DWORD waited = WaitForSingleObject(process, kPatience);
  CloseHandle(process);
  // Only WAIT_OBJECT_0 means the process has ended; a time-out and a failed wait both report that
  // it has not.
  if (waited == WAIT_OBJECT_0) return 0;
  std::cerr << "sonavista: process " << id << " has not ended within 10 seconds\n";
  return 1;
}

int RunAgent(const sv::AgentCommandLine& line) {
  sv::Win32PlatformOptions options;
  if (line.virtualReceiver) {
    // The name given on the command line becomes the pipe's path here.
    options.virtualReceiverPipe = sv::VirtualReceiverPipePath(*line.virtualReceiver);
  }
  sv::Platform platform = sv::MakeWin32Platform(options);

  sv::AgentHooks hooks;
  hooks.notice = [](std::string_view notice) { std::cerr << "sonavista: " << notice << std::endl; };
  if (line.verbose) hooks.log = [](std::string_view entry) { std::cerr << entry << std::endl; };

  sv::Win32TrayForm tray(platform);
  sv::Agent agent(platform, tray.presenter(), tray.presenter(), hooks);
  tray.Attach(agent);
  // When start-up gives up, the status is 0 if the tray form was unloaded meanwhile (as Exit or
  // --quit do) and 1 otherwise.
  if (!agent.Start()) return tray.presenter().Unloaded() ? 0 : 1;
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop, and both give status 0.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace

int main() {
  sv::WriteToParentConsole();
  const std::vector<std::string> arguments = sv::ProgramArguments();
  // The views point into `arguments`, which lives until main returns.
  const std::vector<std::string_view> args(arguments.begin(), arguments.end());
  const auto line = sv::ParseAgentCommandLine(args, "a NAME: the virtual remote's pipe");
  std::optional<sv::Win32Files> files;
  const sv::ImmediateTasks tasks{"sonavista", kUsage, "sonavista " SV_VERSION,
                                 [&files]() -> sv::Files& { return files.emplace(); },
                                 QuitRunningCopy};
  // Any status from FinishImmediately ends main with it; without one, the parsed command line runs
  // the agent.
  if (auto status = sv::FinishImmediately(line, tasks, std::cout, std::cerr)) return *status;
  return RunAgent(*line);
}
