// The entry file of GNOME Shell 43 and 44, which load extensions as scripts.
'use strict';

const ExtensionUtils = imports.misc.extensionUtils;
const Main = imports.ui.main;

class SonavistaExtension {
  enable() {
    const {Bridge} = ExtensionUtils.getCurrentExtension().imports.bridge;
    this._bridge = new Bridge(Main);
    this._bridge.enable();
  }

  disable() {
    this._bridge.disable();
    this._bridge = null;
  }
}

function init() {
  return new SonavistaExtension();
}
