// Runs inside KWin for the agent: lists the windows, reports the active one, and restores and
// activates one on request. The agent's commands come as the answers to a call this script keeps
// waiting at the agent; the next call carries the state after the command. Every change of the
// windows is sent too, unasked. Works with the names of KWin 5 (clients) and KWin 6 (windows).
var agent = {
  service: "@AGENT_SERVICE@",
  path: "@AGENT_PATH@",
  iface: "@AGENT_INTERFACE@"
};

var kwin6 = typeof workspace.windowList === "function";
var revision = @FIRST_REVISION@; // goes on from the copy this one replaces
var activations = {}; // window id: the count of activations when it was last activated
var activationCount = 0;

function allWindows() {
  return kwin6 ? workspace.windowList() : workspace.clientList();
}

function activeWindow() {
  return kwin6 ? workspace.activeWindow : workspace.activeClient;
}

function idOf(window) {
  return String(window.internalId);
}

function state(serial) {
  var windows = [];
  var all = allWindows();
  for (var i = 0; i < all.length; ++i) {
    var window = all[i];
    if (window.specialWindow) continue; // panels, the desktop, notifications
    windows.push({
      id: idOf(window),
      className: String(window.resourceClass),
      title: String(window.caption),
      minimised: Boolean(window.minimized),
      transient: Boolean(window.transient),
      x11Window: window.windowId ? Number(window.windowId) : 0, // XWayland's windows only
      activated: activations[idOf(window)] || 0
    });
  }
  var active = activeWindow();
  return JSON.stringify({
    serial: serial,
    revision: ++revision,
    active: active ? idOf(active) : "",
    windows: windows
  });
}

function find(id) {
  var all = allWindows();
  for (var i = 0; i < all.length; ++i) {
    if (idOf(all[i]) === id) return all[i];
  }
  return null;
}

function run(text) {
  var command = JSON.parse(text);
  if (command.op === "wait") return "";
  var window = command.id ? find(command.id) : null;
  if (window && (command.op === "restore" || command.op === "activate")) {
    if (window.minimized) window.minimized = false;
    if (command.op === "activate") {
      if (kwin6) workspace.activeWindow = window;
      else workspace.activeClient = window;
    }
  }
  return state(command.serial);
}

function next(answer) {
  callDBus(agent.service, agent.path, agent.iface, "Next", answer, function (command) {
    next(run(command));
  });
}

function push() {
  callDBus(agent.service, agent.path, agent.iface, "Update", state(0));
}

function watch(window) {
  if (!window) return;
  if (window.captionChanged) window.captionChanged.connect(push);
  if (window.minimizedChanged) window.minimizedChanged.connect(push);
}

function activated(window) {
  if (window) activations[idOf(window)] = ++activationCount;
  push();
}

function added(window) {
  watch(window);
  push();
}

function removed(window) {
  if (window) delete activations[idOf(window)];
  push();
}

(kwin6 ? workspace.windowAdded : workspace.clientAdded).connect(added);
(kwin6 ? workspace.windowRemoved : workspace.clientRemoved).connect(removed);
(kwin6 ? workspace.windowActivated : workspace.clientActivated).connect(activated);
var existing = allWindows();
for (var i = 0; i < existing.length; ++i) watch(existing[i]);
if (activeWindow()) activations[idOf(activeWindow())] = ++activationCount;
next("");
