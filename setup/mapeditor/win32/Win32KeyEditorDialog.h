#pragma once

#include <windows.h>

#include <functional>

#include "KeyEditorPresenter.h"
#include "Win32Dialog.h"

namespace sv {

// The key editor (Editor) on Windows, laid out in the design's pixels at the screen's scale. Its
// capture box takes every key event, with the Windows virtual-key code the event carries and the
// modifiers held as the thread's input saw them; it never takes a typed character and leaves the
// keys no meaning of the system's (Alt opens no menu, Alt+F4 closes nothing). The keys are polled
// every 50 ms; only Apply and Cancel close it.
class Win32KeyEditorDialog final : public KeyEditorView {
 public:
  enum Control {
    kLabel8 = 100,
    kLabel11,
    kLabel2,
    kLabel1,
    kCmdApp,
    kCmdDel,
    kCaptions = 200,
  };

  Win32KeyEditorDialog(const KeyboardState& keyNames, KeyEditorHost& host, KeyEditorTarget target,
                       HWND owner);
  ~Win32KeyEditorDialog() override;

  KeyEditorPresenter& presenter() { return presenter_; }
  // Form_Load, then the dialog shows modally over its owner until Apply or Cancel.
  void ShowModal();

  void Present(const KeyEditorForm& form) override;
  void Unload() override;

  // Runs once the dialog stands on the screen, with its handle.
  std::function<void(HWND)> onShown;

 private:
  static LRESULT CALLBACK CaptureBoxProcedure(HWND box, UINT message, WPARAM w, LPARAM l,
                                              UINT_PTR id, DWORD_PTR self);
  LRESULT CaptureBoxMessage(HWND box, UINT message, WPARAM w, LPARAM l);

  Win32Dialog dialog_;
  KeyEditorPresenter presenter_;
};

}  // namespace sv
