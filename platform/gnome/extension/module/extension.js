// The entry file of GNOME Shell 45 and later, which load extensions as modules. The shared logic
// is a plain script, loaded through the legacy importer that modules can still reach.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';

export default class SonavistaExtension extends Extension {
  enable() {
    imports.searchPath.unshift(this.path);
    try {
      this._bridge = new imports.bridge.Bridge(Main);
    } finally {
      imports.searchPath.shift();
    }
    this._bridge.enable();
  }

  disable() {
    this._bridge.disable();
    this._bridge = null;
  }
}
