#include "SimPlatform.h"

namespace sv {

namespace {

template <typename Sim, typename Interface>
Sim& Own(std::unique_ptr<Interface>& slot) {
  auto service = std::make_unique<Sim>();
  Sim& simulated = *service;
  slot = std::move(service);
  return simulated;
}

}  // namespace

SimPlatform::SimPlatform()
    : files(Own<SimFiles>(platform.files)),
      version(Own<SimVersionInfo>(platform.version)),
      keyboard(Own<SimKeyboard>(platform.keyboard)) {}

}  // namespace sv
