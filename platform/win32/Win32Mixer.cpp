/*
 * Fits the default render device's endpoint volume to the mixer interface of lines and controls.
 * Open starts COM once per object, finds the default console output and activates its
 * IAudioEndpointVolume. Every query and change goes through that pointer, and each gives nothing
 * or false while the pointer is null. Any call whose answer says the device was invalidated closes
 * the mixer through Succeeded, so the caller must Open again to reach the new default.
 */
#include "Win32Mixer.h"

#include <windows.h>
// clang-format off: the audio headers need windows.h first.
#include <audioclient.h>
#include <endpointvolume.h>
#include <mmdeviceapi.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <utility>

#include "SystemError.h"

namespace sv {

namespace {

// The one line and its two controls have fixed ids, and kFullVolume maps the scalar level from 0
// to 1 onto 0 to 65535.
constexpr std::uint32_t kSpeakersLine = 0;
constexpr std::uint32_t kVolumeControl = 0;
constexpr std::uint32_t kMuteControl = 1;
constexpr float kFullVolume = 65535.0f;

// The error text pairs the step that failed with the system's message for the HRESULT, passed as a
// DWORD.
Error Failure(const char* what, HRESULT result) {
  return Error{std::string(what) + ": " + SystemMessage(static_cast<DWORD>(result))};
}

}  // namespace

// CoUninitialize runs only when this object's Open started COM, which balances that
// CoInitializeEx.
Win32Mixer::~Win32Mixer() {
  Close();
  if (comStarted_) CoUninitialize();
}

Result<void> Win32Mixer::Open() {
  // Any earlier volume interface is released first, so Open can be called again after the device
  // went away.
  Close();
  if (!comStarted_) {
    const HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Started already on this thread, in whatever model: usable all the same.
    if (FAILED(started) && started != RPC_E_CHANGED_MODE) {
      return Failure("cannot start COM for the sound output", started);
    }
    // S_FALSE also counts as started and is balanced later. With RPC_E_CHANGED_MODE, COM is usable
    // but was not started here, so no CoUninitialize is owed.
    comStarted_ = SUCCEEDED(started);
  }
  IMMDeviceEnumerator* devices = nullptr;
  HRESULT result =
      CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                       __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices));
  if (FAILED(result)) return Failure("cannot list the sound devices", result);
  IMMDevice* device = nullptr;
  result = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device);
  // The enumerator and the device are released as soon as each is used; only the activated volume
  // interface is kept.
  devices->Release();
  if (FAILED(result)) return Failure("no default sound output", result);
  result = device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                            reinterpret_cast<void**>(&volume_));
  device->Release();
  if (FAILED(result)) {
    // Reset so that IsOpen stays false whatever Activate left in the pointer.
    volume_ = nullptr;
    return Failure("the sound output has no volume control", result);
  }
  return {};
}

bool Win32Mixer::IsOpen() { return volume_ != nullptr; }

std::optional<MixerLine> Win32Mixer::LineByComponentType(std::uint32_t componentType) {
  // Only the speakers component maps to a line, and it is the same line as destination 0.
  if (componentType != kSpeakersComponent) return std::nullopt;
  return DestinationLine(0);
}

std::optional<MixerLine> Win32Mixer::DestinationLine(std::uint32_t index) {
  if (index != 0 || volume_ == nullptr) return std::nullopt;
  UINT channels = 0;
  // A device that reports no channels gives no line.
  if (!Succeeded(volume_->GetChannelCount(&channels)) || channels == 0) return std::nullopt;
  return MixerLine{kSpeakersLine, kSpeakersComponent, channels};
}

std::optional<MixerControl> Win32Mixer::LineControl(std::uint32_t lineId,
                                                    std::uint32_t controlType) {
  if (lineId != kSpeakersLine || volume_ == nullptr) return std::nullopt;
  if (controlType == kVolumeControlType) return MixerControl{kVolumeControl, controlType};
  if (controlType == kMuteControlType) return MixerControl{kMuteControl, controlType};
  return std::nullopt;
}

std::optional<std::vector<std::int32_t>> Win32Mixer::ControlValues(std::uint32_t controlId,
                                                                   std::uint32_t channels) {
  if (volume_ == nullptr || channels == 0) return std::nullopt;
  if (controlId == kMuteControl) {
    BOOL muted = FALSE;
    if (!Succeeded(volume_->GetMute(&muted))) return std::nullopt;
    // Mute is one value for the whole device, 1 or 0, whatever channel count was asked for.
    return std::vector<std::int32_t>{muted ? 1 : 0};
  }
  if (controlId != kVolumeControl) return std::nullopt;
  UINT present = 0;
  if (!Succeeded(volume_->GetChannelCount(&present))) return std::nullopt;
  std::vector<std::int32_t> values;
  // Reads no more than the channels the device has now. For example, asking for 2 with 6 present
  // gives 2 values, and asking for 8 with 2 present gives 2.
  for (UINT channel = 0; channel < std::min<UINT>(channels, present); ++channel) {
    float level = 0;
    if (!Succeeded(volume_->GetChannelVolumeLevelScalar(channel, &level))) return std::nullopt;
    // Example: a level of 0.5 gives lround(32767.5), which is 32768.
    values.push_back(static_cast<std::int32_t>(std::lround(level * kFullVolume)));
  }
  return values;
}

bool Win32Mixer::SetControlValue(std::uint32_t controlId, std::int32_t value) {
  if (volume_ == nullptr) return false;
  // Any nonzero value mutes and zero unmutes.
  if (controlId == kMuteControl) return Succeeded(volume_->SetMute(value != 0, nullptr));
  if (controlId != kVolumeControl) return false;
  UINT channels = 0;
  if (!Succeeded(volume_->GetChannelCount(&channels))) return false;
  // One value sets every channel alike. For example, 32768 gives about 0.50001, while negative
  // values or values above 65535 are clamped to 0 or 1.
  const float level = std::clamp(static_cast<float>(value) / kFullVolume, 0.0f, 1.0f);
  for (UINT channel = 0; channel < channels; ++channel) {
    if (!Succeeded(volume_->SetChannelVolumeLevelScalar(channel, level, nullptr))) return false;
  }
  return true;
}

bool Win32Mixer::Succeeded(long result) {
  // An invalidated device closes the mixer, so every later call fails until Open succeeds.
  if (result == AUDCLNT_E_DEVICE_INVALIDATED) Close();
  return SUCCEEDED(result);
}

void Win32Mixer::Close() {
  if (volume_ != nullptr) std::exchange(volume_, nullptr)->Release();
}

}  // namespace sv
